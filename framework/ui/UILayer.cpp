/*
 * Turns a form's position among the layer's children into canvas and renderer sorting orders, and
 * tracks which full form is current and which ones it covers. Ordering is deferred: the setters
 * only start a coroutine that applies the orders from the end of the frame on. Raising a form
 * changes just its sibling position, so the orders have to be renewed afterwards.
 */
#include "framework/ui/UILayer.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Render.h"
#include "framework/ui/UIForm.h"

namespace Framework::UI {

void UILayer::SetAllSortingOrder() {
    Engine::Transform* t = GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        Engine::GameObject* child = t->GetChild(i)->GetGameObject();
        auto* form = child->GetComponent<BaseUIForm>();
        if (!form || !child->ActiveSelf()) continue;
        SetSortingOrder(form, i);
    }
}

void UILayer::SetSortingOrder(BaseUIForm* form, int slot) {
    if (!form) return;
    StartCoroutine(SortRoutine(Engine::Ref<BaseUIForm>(form), slot));
}

// Takes the form as a Ref because it may be destroyed while the routine waits. With SortingOrder
// 100 and slot 3 the canvas gets 130 and the renderers 135, below the 140 of slot 4.
Engine::Routine UILayer::SortRoutine(Engine::Ref<BaseUIForm> form, int slot) {
    co_await Engine::WaitForEndOfFrame{};
    if (!form) co_return;
    Engine::GameObject* go = form->GetGameObject();
    auto* canvas = go->GetComponent<Engine::UI::Canvas>();
    if (!canvas) canvas = go->AddComponent<Engine::UI::Canvas>();
    if (!go->GetComponent<Engine::UI::GraphicRaycaster>()) go->AddComponent<Engine::UI::GraphicRaycaster>();
    bool changed = false;
    if (!canvas->OverrideSorting()) {
        canvas->SetOverrideSorting(true);
        changed = true;
    }
    if (canvas->SortingLayerID() != SortingLayerID) {
        canvas->SetSortingLayerID(SortingLayerID);
        changed = true;
    }
    if (canvas->SortingOrder() != SortingOrder + 10 * slot) {
        canvas->SetSortingOrder(SortingOrder + 10 * slot);
        changed = true;
    }
    int rendererOrder = canvas->SortingOrder() + 5;
    // Refs, not raw pointers: the loop handles one live renderer per frame, and later ones may be
    // destroyed meanwhile.
    std::vector<Engine::Ref<Engine::UI::Renderer>> renderers;
    for (auto* r : go->GetComponentsInChildren<Engine::UI::Renderer>(true))
        renderers.emplace_back(r);
    for (auto& r : renderers) {
        if (!r) continue;
        r->SetSortingLayerID(SortingLayerID);
        r->SetSortingOrder(rendererOrder);
        co_await Engine::WaitForFrame{};
    }
    if (changed && form) form->Refresh();
}

void UILayer::AddForm(BaseUIForm* form) {
    if (!form) return;
    UIFormInfo& info = form->Info();
    if (!info.Layer) info.Layer = this;
    form->SetLayer(this);
    form->GetTransform()->SetParent(GetTransform(), false);
}

// With A current, pushing B stacks A, makes B current and returns A; pushing B again changes
// nothing and returns nullptr.
BaseUIForm* UILayer::PushForm(BaseUIForm* form) {
    if (!IsStackLayer) return nullptr;
    BaseUIForm* previous = nullptr;
    if (_current && _current.Get() != form) {
        previous = _current.Get();
        while (!_uiStack.empty() && !_uiStack.back())
            _uiStack.pop_back();
        _uiStack.emplace_back(previous);
    }
    _current = form;
    return previous;
}

// Takes stacked forms from the top, passing over destroyed ones and the form being hidden, which
// may itself have been stacked earlier. With B over A, the first call returns A and the next
// clears the current form.
BaseUIForm* UILayer::PopForm() {
    if (!IsStackLayer) return _current.Get();
    BaseUIForm* hiding = _current.Get();
    while (!_uiStack.empty()) {
        Engine::Ref<BaseUIForm> top = _uiStack.back();
        _uiStack.pop_back();
        if (top && top.Get() != hiding) {
            _current = top;
            return _current.Get();
        }
    }
    // Nothing left to uncover: the form being hidden stops being current.
    _current = nullptr;
    return nullptr;
}

BaseUIForm* UILayer::Current() const {
    return _current.Get();
}

void UILayer::SetFormToTop(BaseUIForm* form) {
    if (form) form->GetTransform()->SetAsLastSibling();
}

}  // namespace Framework::UI
