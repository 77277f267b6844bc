#pragma once
// The scene list tests and benchmarks share: a canvas with a 400 x 400 scroll
// view (viewport stretched over it, content anchored at its top with pivot
// top-left) and an inactive item template anchored at the content's top-left
// with pivot bottom-left, carrying a DynamicInfinityItem. Header-only.
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/DynamicInfinityList.h"

namespace TestSupport {

struct ListScene {
    Engine::UI::Canvas* canvas = nullptr;
    Engine::UI::RectTransform* viewport = nullptr;
    Engine::UI::RectTransform* content = nullptr;
    Engine::UI::ScrollRect* scroll = nullptr;
    Engine::UI::RectTransform* itemRect = nullptr;
    Framework::UI::DynamicInfinityItem* item = nullptr;

    ListScene() {
        canvas = Rect("Canvas", nullptr)->GetGameObject()->AddComponent<Engine::UI::Canvas>();
        Engine::UI::RectTransform* view = Rect("Scroll View", canvas->GetTransform());
        view->SetSizeDelta({400, 400});
        viewport = Rect("Viewport", view);
        viewport->SetAnchorMin({0, 0});
        viewport->SetAnchorMax({1, 1});
        viewport->SetSizeDelta({0, 0});
        content = Rect("Content", viewport);
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta({0, 0});
        scroll = view->GetGameObject()->AddComponent<Engine::UI::ScrollRect>();
        scroll->content = content;
        scroll->viewport = viewport;
        itemRect = Rect("Item", canvas->GetTransform());
        itemRect->GetGameObject()->SetActive(false);
        itemRect->SetAnchorMin({0, 1});
        itemRect->SetAnchorMax({0, 1});
        itemRect->SetPivot({0, 0});
        item = itemRect->GetGameObject()->AddComponent<Framework::UI::DynamicInfinityItem>();
    }

    // A list of type T on the content: 100 px cells, 10 px gaps, 2 columns, the item template.
    template <typename T = Framework::UI::DynamicInfinityListRender>
    T* AddList() const {
        T* list = content->GetGameObject()->AddComponent<T>();
        list->CellSize = {100, 100};
        list->SpacingSize = {10, 10};
        list->ColumnCount = 2;
        list->RenderGO = item;
        return list;
    }

    static Engine::UI::RectTransform* Rect(const char* name, Engine::Transform* parent) {
        auto* go = Engine::GameObject::CreateWith<Engine::UI::RectTransform>(name);
        if (parent) go->GetTransform()->SetParent(parent, false);
        return static_cast<Engine::UI::RectTransform*>(go->GetTransform());
    }
};

}  // namespace TestSupport
