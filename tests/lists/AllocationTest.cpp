// Recycling list items that carry UI entities allocates nothing once warm:
// the registry keeps the keys and lists that leave it for the keys that come
// next, and entities format their keys into buffers they keep.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "framework/ui/DynamicInfinityList.h"
#include "framework/ui/UIEntitys.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/ListScene.h"

namespace {

using Engine::GameObject;
using Engine::UI::RectTransform;
using namespace Framework::UI;

constexpr int kEntries = 10000;

class ListAllocations : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
        Engine::Screen::SetResolution(1280, 720);
        runtime = std::make_unique<Engine::Runtime>();
        UIEntitys::Clear();
    }
    void TearDown() override {
        UIEntitys::Clear();
        runtime.reset();
        Engine::Console::ResetSink();
    }
    // A 400 x 400 viewport, 100 px cells with 10 px gaps in 2 columns: 10
    // items, each with a UI entity and a child entity whose keys are longer
    // than a short string holds.
    void Build() {
        TestSupport::ListScene scene;
        content = scene.content;
        RectTransform* tpl = scene.itemRect;
        auto* entity = tpl->GetGameObject()->AddComponent<DynamicUIEntity>();
        entity->_rawcommand = "item_{0}";
        auto* child =
            TestSupport::ListScene::Rect("Icon", tpl)->GetGameObject()->AddComponent<DynamicUIEntityChild>();
        child->_rawcommand = "tutorial_bag_slot_icon_{0}";
        entity->childs.emplace_back(child);
        list = scene.AddList();
        ASSERT_TRUE(list->InitRendererList({}, {}));
        list->SetDataCount(kEntries);
        list->UpdateRender();
    }
    // One viewport further down, back to the top after the end; the engine
    // frame in between is not counted (its UI pass has allocations of its own).
    void Frame(bool count) {
        float y = content->AnchoredPosition().y + 400;
        if (y > 110.0f * kEntries / 2 - 400) y = 0;
        {
            std::optional<TestSupport::AllocationProbe> probe;
            if (count) probe.emplace();
            content->SetAnchoredPosition({0, y});
            list->UpdateRender();
            if (probe) allocations += probe->Count();
        }
        runtime->Step(1.0f / 30);
    }
    std::unique_ptr<Engine::Runtime> runtime;
    long allocations = 0;
    RectTransform* content = nullptr;
    DynamicInfinityListRender* list = nullptr;
};

TEST_F(ListAllocations, RecyclingItemsWithUIEntitiesAllocatesNothingOnceWarm) {
    Build();
    const int pass = 110 * kEntries / 2 / 400 + 2;
    for (int i = 0; i < pass; ++i)
        Frame(false);
    allocations = 0;
    for (int i = 0; i < 2 * pass; ++i)
        Frame(true);
    EXPECT_EQ(allocations, 0);

    // And the registry still answers: each shown entry n (from 1) under its keys.
    int shown = 0;
    for (DynamicInfinityItem* item : list->Items()) {
        if (item->Index < 0) continue;
        ++shown;
        const std::string n = std::to_string(item->Index + 1);
        EXPECT_EQ(UIEntitys::GetEntity("item_" + n), item->GetTransform()) << n;
        EXPECT_EQ(UIEntitys::GetEntity("tutorial_bag_slot_icon_" + n), item->GetTransform()->GetChild(0))
            << n;
    }
    EXPECT_GE(shown, 8);
    EXPECT_EQ(UIEntitys::KeyCount(), static_cast<std::size_t>(2 * shown)) << "keys that left are gone";
}

}  // namespace
