// Virtualised lists on a live scene: a scroll view with a viewport and a
// content rectangle, items copied from a template, frames stepped by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/ui/Controls.h"
#include "framework/ui/DynamicInfinityList.h"
#include "framework/ui/UIEntitys.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/ui/UITestSupport.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Framework::UI;

// Follows its item the way UI entities do, recording what it hears.
class ItemProbe : public MonoBehaviour, public IDynamicInfinityItem {
public:
    // Holds the numbers in the order heard. They count from 1, so the item showing data index 2
    // leaves a 3 here.
    std::vector<int> indexes;
    int selected = 0;
    // Goes up on each activation. An unchanged count across a refresh therefore shows that the
    // item was not switched off and on again in between.
    int enabled = 0;
    void OnIndexChange(int index) override { indexes.push_back(index); }
    void OnSelected() override { ++selected; }
    EMBER_COMPONENT(ItemProbe, "Tests.ItemProbe");

protected:
    void OnEnable() override { ++enabled; }
};

namespace {

// One call of the update callback: the data index asked for and the Id of the item that was to
// show it.
struct Fill {
    int index;
    int id;
};

// Builds canvas, scroll view, viewport and content, with the item template beside them on the
// canvas. A test adds a list with MakeList, sets it up with InitRendererList, gives it a count,
// moves the content with ScrollTo, renders, and then reads the result through Showing or the
// recorded fills.
class ListsTest : public UITest::UIFixture {
protected:
    Canvas* canvas = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* viewport = nullptr;
    RectTransform* content = nullptr;
    DynamicInfinityItem* itemTemplate = nullptr;
    std::vector<Fill> fills;
    std::unique_ptr<TestSupport::ConsoleCapture> console;

    void SetUp() override {
        UIFixture::SetUp();
        console = std::make_unique<TestSupport::ConsoleCapture>();
        UIEntitys::Clear();
        canvas = MakeCanvas("Canvas");
        RectTransform* view = MakeBox("Scroll View", canvas->GetTransform(), {0, 0}, {400, 400});
        viewport = Stretched("Viewport", view);
        content = MakeRect("Content", viewport);
        // The content spans the viewport's width and hangs from its top edge, with its pivot at
        // the top left. Rows therefore lie at negative y inside it, and a positive content y
        // scrolls down: y 220 brings row 2 to the viewport's top.
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta({0, 0});
        content->SetAnchoredPosition({0, 0});
        scroll = view->GetGameObject()->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->viewport = viewport;
        // Neither bounds nor inertia may move the content after ScrollTo, because the tests
        // compare what shows with the exact y they set, some of them far outside the content.
        scroll->movementType = ScrollRect::MovementType::Unrestricted;
        scroll->inertia = false;
        // The item template: inactive, anchored at the content's top-left, pivot bottom-left.
        RectTransform* tpl = MakeBox("Item", canvas->GetTransform(), {0, 0}, {100, 100});
        // Switched off before the components are added, so that the template itself does not
        // register an entity key or count an activation.
        tpl->GetGameObject()->SetActive(false);
        tpl->SetAnchorMin({0, 1});
        tpl->SetAnchorMax({0, 1});
        // With the pivot at the bottom left, an item's position is the lower left corner of its
        // cell. Row 0 of 100 px cells thus sits at y -100, not 0.
        tpl->SetPivot({0, 0});
        itemTemplate = tpl->GetGameObject()->AddComponent<DynamicInfinityItem>();
        tpl->GetGameObject()->AddComponent<DynamicUIEntity>()->_rawcommand = "item_{0}";
        tpl->GetGameObject()->AddComponent<ItemProbe>();
    }
    void TearDown() override {
        // The registry is static and would otherwise carry keys, and pointers to this scene's
        // transforms, into the next test.
        UIEntitys::Clear();
        console.reset();
        UIFixture::TearDown();
    }
    // With the anchors in the parent's corners and no size delta, the rectangle always equals its
    // parent's, so the viewport follows every resize of the scroll view.
    RectTransform* Stretched(const char* name, RectTransform* parent) {
        RectTransform* rt = MakeRect(name, parent);
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({0, 0});
        return rt;
    }
    // Adds the list to the content object but does not set it up, so a test can still change its
    // settings before InitRendererList. The defaults give a pitch of 110 px on both axes. The
    // template is read from itemTemplate at this point, so a test with its own template must
    // assign it first.
    template <typename T = DynamicInfinityListRender>
    T* MakeList(int columns = 2, Vector2 cell = {100, 100}, Vector2 spacing = {10, 10}) {
        T* list = content->GetGameObject()->AddComponent<T>();
        list->CellSize = cell;
        list->SpacingSize = spacing;
        list->ColumnCount = columns;
        list->RenderGO = itemTemplate;
        return list;
    }
    // Appends to fills and never clears it; a test that wants the fills of a single render clears
    // the vector beforehand.
    DynamicItemHandler Recorder() {
        return [this](int index, DynamicInfinityItem* item) { fills.push_back({index, item->Id}); };
    }
    // Only moves the content. The tests render afterwards to see the new rows.
    void ScrollTo(float y) { content->SetAnchoredPosition({0, y}); }
    // Data index -> item, of the items showing one.
    static std::map<int, DynamicInfinityItem*> Showing(const DynamicInfinityListRender& list) {
        // Besides collecting, this checks two rules on every call: an item is active exactly when
        // it has an index of 0 or more, and no entry is shown by two items, since emplace reports
        // a key that is already there.
        std::map<int, DynamicInfinityItem*> out;
        for (DynamicInfinityItem* item : list.Items()) {
            EXPECT_EQ(item->Index >= 0, item->GetGameObject()->ActiveSelf()) << item->Id;
            if (item->Index >= 0) {
                EXPECT_TRUE(out.emplace(item->Index, item).second) << "shown twice";
            }
        }
        return out;
    }
    // What a 400 x 400 viewport at content y shows of a 2-column grid of 110 px
    // rows, straight from the overlap rule: the cell's maximum above the
    // viewport's minimum and the other way round, on both axes.
    static std::set<int> Expected(float y, int count) {
        std::set<int> out;
        // The viewport in the content's coordinates: y 0 gives -400 to 0, y 220 gives -620 to
        // -220.
        const float vMin = -400 - y, vMax = -y;
        // Ten rows starting three above the topmost one are more than enough, as a 400 px viewport
        // touches at most five rows of 110 px. The overlap test below discards the surplus.
        int row0 = std::max(0, static_cast<int>(y / 110) - 3);
        for (int r = row0; r < row0 + 10; ++r)
            for (int c = 0; c < 2; ++c) {
                int i = r * 2 + c;
                float cMin = -110.0f * static_cast<float>(r) - 100, cMax = -110.0f * static_cast<float>(r);
                float xMin = 110.0f * static_cast<float>(c);
                // The comparisons are strict, so a cell that merely touches an edge does not
                // count. At y 100 the viewport's maximum is -100 and so is row 0's minimum: row 0
                // is out, while row 4 with its top at -440 is above -500 and in. The check against
                // count drops the empty cells of a half-filled last row.
                if (i < count && cMax > vMin && vMax > cMin && xMin + 100 > 0 && 400 > xMin) out.insert(i);
            }
        return out;
    }
};

TEST_F(ListsTest, GridGeometryPoolAndContentFollowTheCellFormulas) {
    auto* list = MakeList();
    ASSERT_TRUE(list->InitRendererList({}, {}));
    EXPECT_EQ(list->RendererCount(), 10);  // 2 x ceil(400 / 110 + 1)
    EXPECT_EQ(list->Items().size(), 10u);
    // Set-up creates the whole pool, but no item is active or has an entry until a render gives it
    // one.
    for (DynamicInfinityItem* item : list->Items()) {
        EXPECT_FALSE(item->GetGameObject()->ActiveSelf());
        EXPECT_EQ(item->Index, -1);
        EXPECT_EQ(item->GetTransform()->Parent(), content);
    }
    // Pool items start at the cells of their own number.
    UITest::ExpectNear(list->Items()[3]->Rect()->AnchoredPosition3D(), {110, -210, 0});
    // Ids count from 1 while cells count from 0: the item with Id 4 waits in cell 3, which is row
    // 1, column 1, hence x 110 and y -110 - 100.
    EXPECT_EQ(list->Items()[3]->Id, 4);
    EXPECT_FLOAT_EQ(list->GetBlockSizeX(), 110);
    EXPECT_FLOAT_EQ(list->GetBlockSizeY(), 110);

    // Seven entries need 4 rows of 110 px, the gap after the last row included. 440 exceeds the
    // viewport's 400, so vertical scrolling is on; six entries need 3 rows, 330 px, and it goes
    // off.
    list->SetDataCount(7);
    EXPECT_FLOAT_EQ(content->GetRect().height, 440);
    EXPECT_TRUE(scroll->vertical);
    list->SetDataCount(6);
    EXPECT_FLOAT_EQ(content->GetRect().height, 330);
    EXPECT_FALSE(scroll->vertical);

    // At y 0 rows 0 to 3 show; row 4's top edge lies on the viewport's bottom edge.
    list->SetDataCount(20);
    list->UpdateRender();
    auto shown = Showing(*list);
    EXPECT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.begin()->first, 0);
    EXPECT_EQ(shown.rbegin()->first, 7);
    UITest::ExpectNear(shown.at(3)->Rect()->AnchoredPosition3D(), {110, -210, 0});
    EXPECT_FLOAT_EQ(shown.at(3)->DRect.Rect.x, 110);
    EXPECT_FLOAT_EQ(shown.at(3)->DRect.Rect.y, -210);
    // A data change frees every item.
    list->RefreshDataProvider();
    EXPECT_TRUE(Showing(*list).empty());
    // Content flung far off (or broken) shows nothing.
    for (float y : {1e12f, -1e12f, std::numeric_limits<float>::quiet_NaN()}) {
        ScrollTo(y);
        list->UpdateRender();
        EXPECT_TRUE(Showing(*list).empty()) << y;
    }
}

// Steps the content down 37 px at a time, about a third of a row, so that no row can pass the
// viewport unseen. Every step compares the shown entries with the overlap rule, the fills with the
// entries that are new, and the registry with both.
TEST_F(ListsTest, ScrollingTenThousandEntriesFillsEachEntryOnceAsItComesIntoView) {
    auto* list = MakeList();
    ASSERT_TRUE(list->InitRendererList({}, Recorder()));
    const int count = 10000;
    list->SetDataCount(count);
    // Counted after set-up, so that equality at the end proves that scrolling reused the pool and
    // created no objects.
    const std::size_t objects = runtime->ObjectCount();
    list->UpdateRender();
    // 5000 rows of 110 px less the viewport: 549600. In steps of 37 that takes a little under
    // 15000 frames.
    const float end = 110.0f * count / 2 - 400;
    std::map<int, DynamicInfinityItem*> before;
    std::size_t entries = 0;
    int frames = 0;
    // The min makes the last step land exactly on the end, where the break at the bottom of the
    // loop stops it; otherwise the last entry might not be checked.
    for (float y = 0;; y = std::min(end, y + 37)) {
        if (y > 0) {
            fills.clear();
            ScrollTo(y);
            list->UpdateRender();
            runtime->Step(1.0f / 30.0f);
        } else {
            before.clear();
        }
        auto now = Showing(*list);
        std::set<int> expected = Expected(y, count);
        std::set<int> got;
        for (auto& [index, item] : now)
            got.insert(index);
        ASSERT_EQ(got, expected) << "at y " << y;
        // Exactly the entries that came into view were filled, once each.
        std::multiset<int> filled;
        for (const Fill& f : fills)
            filled.insert(f.index);
        std::multiset<int> entered;
        // New means shown now but not one step earlier. Both sides are multisets, so an entry
        // filled twice in one render would fail the comparison.
        for (int i : got)
            if (!before.count(i)) entered.insert(i);
        if (y > 0) {
            ASSERT_EQ(filled, entered) << "at y " << y;
        }
        entries += entered.size();
        for (auto& [index, item] : now) {
            // Items that stayed kept their entry and their place.
            if (before.count(index)) {
                ASSERT_EQ(before.at(index), item);
            }
            UITest::ExpectNear(
                item->Rect()->AnchoredPosition3D(),
                {110.0f * static_cast<float>(index % 2), -110.0f * static_cast<float>(index / 2) - 100, 0});
            // The key counts from 1: the item showing index 0 is found as item_1.
            ASSERT_EQ(UIEntitys::GetEntity("item_" + std::to_string(index + 1)), item->GetTransform());
        }
        for (auto& [index, item] : before)
            if (!now.count(index)) {
                // An entry that left must not be found under its old key any more, even though its
                // item may already show another entry.
                ASSERT_EQ(UIEntitys::GetEntity("item_" + std::to_string(index + 1)), nullptr);
            }
        before = now;
        ++frames;
        if (y >= end) break;
    }
    EXPECT_GT(frames, 14000);
    EXPECT_EQ(before.rbegin()->first, count - 1);
    // Summed over all steps, at least as many entries came into view as the list has. Together
    // with the comparison at each step this rules out skipped ones.
    EXPECT_GE(entries, static_cast<std::size_t>(count));
    EXPECT_EQ(runtime->ObjectCount(), objects);
    EXPECT_EQ(list->Items().size(), 10u);
    EXPECT_TRUE(console->Texts(LogType::Error).empty());
}

TEST_F(ListsTest, CallbacksCountFromZeroFollowersFromOne) {
    std::vector<std::pair<int, int>> selects;
    auto* list = MakeList();
    ASSERT_TRUE(list->InitRendererList(
        [&](int index, DynamicInfinityItem* item) { selects.emplace_back(index, item->Id); }, Recorder()));
    list->SetDataCount(4);
    ScrollTo(0);
    list->UpdateRender();
    auto shown = Showing(*list);
    ASSERT_EQ(shown.size(), 4u);
    DynamicInfinityItem* third = shown.at(2);
    auto* probe = third->GetComponent<ItemProbe>();
    // Exactly one message so far: the render gave the item its index once, and the follower heard
    // 2 as 3.
    EXPECT_EQ(probe->indexes, std::vector<int>{3});
    int subscribed = 0, indexSeen = -1;
    third->OnSelected.Subscribe([&] { ++subscribed; });
    third->OnIndexChange.Subscribe([&](int i) { indexSeen = i; });
    // Select(false) raises OnSelected for subscribers and followers but does not reach the list's
    // select callback. Select(true) and Select() do both, even when the item is already on, which
    // is why selects ends with two equal pairs and subscribed with 3.
    third->Select(false);
    EXPECT_TRUE(selects.empty());
    EXPECT_EQ(subscribed, 1);
    EXPECT_EQ(probe->selected, 1);
    EXPECT_FALSE(third->IsOn);
    third->Select(true);
    EXPECT_TRUE(third->IsOn);
    third->Select();
    EXPECT_EQ(selects, (std::vector<std::pair<int, int>>{{2, third->Id}, {2, third->Id}}));
    EXPECT_EQ(subscribed, 3);
    // One SetData, two counts: subscribers of the item's event get the 3 as passed, component
    // followers get 4.
    third->SetData(3);
    EXPECT_EQ(indexSeen, 3);
    EXPECT_EQ(probe->indexes.back(), 4);
}

// A list needs at least one column and a row pitch, cell height plus vertical spacing, above 0.
// The last two cases give 0 + 0 and 50 - 60 = -10.
TEST_F(ListsTest, UnusableSettingsAreRefusedAtSetUp) {
    struct Case {
        int columns;
        Vector2 cell, spacing;
        const char* what;
    };
    for (const Case& c :
         {Case{0, {100, 100}, {10, 10}, "ColumnCount 0"}, Case{-2, {100, 100}, {10, 10}, "ColumnCount -2"},
          Case{2, {100, 0}, {10, 0}, "row of 0"}, Case{2, {100, 50}, {10, -60}, "row below 0"}}) {
        // The old capture goes before the new one is made. A plain assignment would construct the
        // new one first, and for a moment both would exist.
        console.reset();
        console = std::make_unique<TestSupport::ConsoleCapture>();
        auto* list = MakeList(c.columns, c.cell, c.spacing);
        // Counted with the list component already added, so that the comparison shows that a
        // refusal comes before any item is created.
        const std::size_t objects = runtime->ObjectCount();
        EXPECT_FALSE(list->InitRendererList({}, {})) << c.what;
        EXPECT_FALSE(list->HasInited()) << c.what;
        EXPECT_EQ(runtime->ObjectCount(), objects) << c.what;
        ASSERT_EQ(console->Texts(LogType::Error).size(), 1u) << c.what;
        EXPECT_NE(console->Texts(LogType::Error)[0].find("InitRendererList refused"), std::string::npos);
        // A refused list must tolerate the usual calls that follow set-up, since a caller may not
        // look at the result.
        list->SetDataCount(5);
        list->UpdateRender();  // inert
        list->LocateRenderItemAtIndex(3, 0);
        // All cases share one content object, so each list has to go before the next is added.
        Object::DestroyImmediate(list);
    }
}

TEST_F(ListsTest, SetUpMeasuresTheViewportAsThisFrameLaysItOut) {
    // A scroll view over the whole canvas; the screen grows in the same frame
    // as the set-up, before the UI pass has resized the canvas.
    RectTransform* view = scroll->GetGameObject()->GetComponent<RectTransform>();
    view->SetAnchorMin({0, 0});
    view->SetAnchorMax({1, 1});
    view->SetSizeDelta({0, 0});
    EXPECT_FLOAT_EQ(viewport->GetRect().height, 720);
    Screen::SetResolution(1280, 1100);
    auto* list = MakeList();
    ASSERT_TRUE(list->InitRendererList({}, {}));
    // Measured after the new resolution. The old height of 720 would have given only 2 x ceil(720
    // / 110 + 1) = 16 items.
    EXPECT_FLOAT_EQ(list->MaskSize().y, 1100);
    EXPECT_EQ(list->RendererCount(), 22);  // 2 x ceil(1100 / 110 + 1)
    list->SetDataCount(100);
    // Half a row down the viewport covers -1155 to -55 and touches rows 0 to 10. Those 11 rows
    // need all 22 items, so a pool sized from the old height would run out and throw.
    ScrollTo(55);
    EXPECT_NO_THROW(list->UpdateRender());
    EXPECT_EQ(Showing(*list).size(), 22u);
}

TEST_F(ListsTest, MoreVisibleCellsThanItemsRaiseGetNullDynmicItemAfterShowingThoseBefore) {
    // Cells taller than their rows (negative spacing) overlap: rows 1 to 10
    // show where the pool was sized for 9.
    auto* list = MakeList(1, {100, 100}, {0, -50});
    // The row pitch is 100 - 50 = 50, which gives ceil(400 / 50 + 1) = 9 items in one column.
    ASSERT_TRUE(list->InitRendererList({}, Recorder()));
    ASSERT_EQ(list->RendererCount(), 9);
    list->SetDataCount(30);
    // The viewport now covers -525 to -125. Row 1 reaches down to -150 and row 10 starts at -500,
    // so ten cells overlap it.
    ScrollTo(125);
    try {
        list->UpdateRender();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error：GetNullDynmicItem");
    }
    // The error comes at the tenth cell, after nine have taken their items; row 10 is the one left
    // out.
    auto shown = Showing(*list);
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown.begin()->first, 1);
    EXPECT_EQ(shown.rbegin()->first, 9);
}

TEST_F(ListsTest, AResizeKeepsTheItemsWhoseEntryIsStillThereAndARefreshFillsThemAgain) {
    auto* list = MakeList();
    ASSERT_TRUE(list->InitRendererList({}, Recorder()));
    list->SetDataCount(20);
    list->UpdateRender();
    const auto before = Showing(*list);
    ASSERT_EQ(before.size(), 8u);  // rows 0 to 3
    std::map<int, int> enables;
    // Taken before the resize, so that the check at the end covers both the resize and the
    // refresh.
    for (const auto& [index, item] : before)
        enables[index] = item->GetComponent<ItemProbe>()->enabled;

    fills.clear();
    // The resize adjusts the content at once, here to 3 rows or 330 px, and frees the items whose
    // index is now 5 or more. The entries that remain are filled only by the later RefreshRender.
    list->ResizeDataCount(5);
    EXPECT_EQ(list->AllItemCount(), 5);
    EXPECT_FLOAT_EQ(content->GetRect().height, 330);
    EXPECT_FALSE(scroll->vertical);
    EXPECT_TRUE(fills.empty()) << "a resize fills nothing";
    auto kept = Showing(*list);
    ASSERT_EQ(kept.size(), 5u) << "entries 5 to 7 are gone, their items freed";
    for (const auto& [index, item] : kept)
        EXPECT_EQ(item, before.at(index)) << index;

    list->RefreshRender();
    std::map<int, int> filled;
    for (const Fill& f : fills) {
        ++filled[f.index];
        EXPECT_EQ(f.id, before.at(f.index)->Id) << "filled in the item that kept it";
    }
    // Unlike UpdateRender, which fills only entries coming into view, RefreshRender fills every
    // shown entry again, each once.
    EXPECT_EQ(filled, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    for (const auto& [index, item] : Showing(*list)) {
        EXPECT_EQ(item, before.at(index));
        EXPECT_EQ(item->GetComponent<ItemProbe>()->enabled, enables.at(index)) << "never deactivated";
        EXPECT_FLOAT_EQ(item->Rect()->AnchoredPosition().y, item->DRect.Rect.y);
    }
}

TEST_F(ListsTest, ALogThatGrowsAtItsEndWhileTheViewFollowsItShowsEachEntryInItsCell) {
    auto* list = MakeList();
    ASSERT_TRUE(list->InitRendererList({}, Recorder()));
    list->SetDataCount(8);
    list->UpdateRender();
    // Two entries (one row) arrive per frame and the view stays at the end.
    for (int count = 10; count <= 200; count += 2) {
        // Recorded before the resize, so that the comparison below spans the resize, the scroll
        // and the refresh together.
        auto before = Showing(*list);
        fills.clear();
        list->ResizeDataCount(count);
        // The content is 55 px high per entry here: 10 entries give 550 and an end at 150, and
        // each further pair moves it by one row.
        float end = std::max(0.0f, content->GetRect().height - 400);
        ScrollTo(end);
        list->RefreshRender();
        auto shown = Showing(*list);
        std::set<int> indexes;
        for (const auto& [index, item] : shown) {
            indexes.insert(index);
            EXPECT_FLOAT_EQ(item->Rect()->AnchoredPosition().x, item->DRect.Rect.x);
            EXPECT_FLOAT_EQ(item->Rect()->AnchoredPosition().y,
                            -110.0f * static_cast<float>(index / 2) - 100);
            if (auto it = before.find(index); it != before.end()) {
                EXPECT_EQ(item, it->second) << "an entry that stays in view keeps its item";
            }
        }
        ASSERT_EQ(indexes, Expected(end, count)) << count;
        std::multiset<int> filled;
        for (const Fill& f : fills)
            filled.insert(f.index);
        EXPECT_EQ(filled, std::multiset<int>(indexes.begin(), indexes.end())) << "each shown entry once";
    }
}

// A new cell width also moves entries that were laid out before, so the resize may not just add
// cells 10 and 11. Column 1 goes from x 110 to 150 + 10 = 160.
TEST_F(ListsTest, AResizeAfterTheGridChangedLaysEveryCellOutAgain) {
    auto* list = MakeList();
    ASSERT_TRUE(list->InitRendererList({}, Recorder()));
    list->ResizeDataCount(10);
    list->UpdateRender();
    list->CellSize.x = 150;
    fills.clear();
    list->ResizeDataCount(12);
    list->RefreshRender();
    auto shown = Showing(*list);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(fills.size(), 8u) << "each shown entry filled once";
    for (const auto& [index, item] : shown) {
        float x = index % 2 == 0 ? 0.0f : 160.0f;
        EXPECT_FLOAT_EQ(item->DRect.Rect.x, x) << index;
        EXPECT_FLOAT_EQ(item->DRect.Rect.width, 150) << index;
        EXPECT_FLOAT_EQ(item->Rect()->AnchoredPosition().x, x) << index;
    }
}

TEST_F(ListsTest, TheEntityRegistryKeepsTheKeysThatLeaveItUpToItsLimit) {
    auto* go = MakeRect("Element", canvas->GetTransform())->GetGameObject();
    Engine::Transform* t = go->GetTransform();
    // 44 more than the limit, so that releasing all of them has to discard some.
    const int keys = static_cast<int>(UIEntitys::SPARE_KEYS) + 44;
    for (int i = 0; i < keys; ++i)
        UIEntitys::EnableEntity("a_rather_long_entity_key_" + std::to_string(i), t);
    ASSERT_EQ(UIEntitys::KeyCount(), static_cast<std::size_t>(keys));
    EXPECT_EQ(UIEntitys::SpareCount(), 0u);
    for (int i = 0; i < keys; ++i)
        UIEntitys::DisableEntity("a_rather_long_entity_key_" + std::to_string(i), t);
    EXPECT_EQ(UIEntitys::KeyCount(), 0u) << "a key leaves with its last element";
    EXPECT_EQ(UIEntitys::SpareCount(), UIEntitys::SPARE_KEYS) << "kept up to the limit";
    EXPECT_FALSE(UIEntitys::HasEntity("a_rather_long_entity_key_3"));
    EXPECT_EQ(UIEntitys::GetEntity("a_rather_long_entity_key_3"), nullptr);

    // A kept key takes its new name and starts with an empty list.
    UIEntitys::EnableEntity("b", t);
    // The new key used up one of the spares instead of adding to them.
    EXPECT_EQ(UIEntitys::SpareCount(), UIEntitys::SPARE_KEYS - 1);
    EXPECT_EQ(UIEntitys::KeyCount(), 1u);
    EXPECT_EQ(UIEntitys::GetEntity("b"), t);
    go->SetActive(false);
    // The lookup itself does the dropping: it finds the element inactive, answers null and hands
    // the key back to the spares, as the next line shows.
    EXPECT_EQ(UIEntitys::GetEntity("b"), nullptr) << "an inactive element is dropped with its key";
    EXPECT_EQ(UIEntitys::SpareCount(), UIEntitys::SPARE_KEYS);
    go->SetActive(true);
    // Gives Clear both a key in use and spare ones to remove.
    UIEntitys::EnableEntity("c", t);
    UIEntitys::Clear();
    EXPECT_EQ(UIEntitys::KeyCount(), 0u);
    EXPECT_EQ(UIEntitys::SpareCount(), 0u);
}

TEST_F(ListsTest, EntityKeysAreFormattedAtEveryPlaceholder) {
    // The nest case passes the placeholder itself as the value: inserted text must not be searched
    // again, or the replacement would never end. A pattern without a placeholder comes back
    // unchanged, and an empty one stays empty.
    const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
        {{"item_{0}", "7"}, "item_7"},
        {{"{0}", "12"}, "12"},
        {{"slot_{0}_icon_{0}", "3"}, "slot_3_icon_3"},
        {{"plain", "3"}, "plain"},
        {{"nest_{0}", "{0}"}, "nest_{0}"},
        {{"", "1"}, ""},
    };
    // Starts out longer than any result and is reused for every case, so characters left over from
    // earlier content would show up.
    std::string into = "some earlier and longer key that leaves room";
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(FormatKey(in.first, in.second), want) << in.first;
        FormatKeyInto(into, in.first, in.second);
        EXPECT_EQ(into, want) << in.first;
    }
}

// Locates run as routines, so these tests step the runtime and then read the content's y.
class LocateTest : public ListsTest {
protected:
    DynamicInfinityListRender* list = nullptr;
    // Returns nothing because ASSERT_TRUE needs a void function. A failure there leaves Init only,
    // not the test that called it.
    void Init(int count) {
        list = MakeList();
        ASSERT_TRUE(list->InitRendererList({}, {}));
        list->SetDataCount(count);
    }
    float Y() const { return content->AnchoredPosition().y; }
};

TEST_F(LocateTest, IndexNineOfTenTargetsRowTwoAndStopsAtTheContentEnd) {
    Init(10);
    // a = min(9, 10 + 2 - 10 + 2) = 4: row 2 (y 220), not row 4 (y 440). The
    // content is 550 high in a 400 viewport, so the scroll stops at 150.
    EXPECT_EQ(list->LocateTarget(9), Vector2(0, 150));
    list->LocateRenderItemAtIndex(9, 0);
    runtime->Step(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(Y(), 150);
    list->UpdateRender();
    EXPECT_TRUE(Showing(*list).count(9));
    // Content taller than its entries (a footer): row 2 itself.
    content->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 800);
    // 800 px of content leave 400 to scroll, so 220 is reached without being cut off at 150.
    list->LocateRenderItemAtTarget(9, 0);
    runtime->Step(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(Y(), 220);
    // Row 1 of 100 entries is within reach: no clamp.
    list->SetDataCount(100);
    // min(3, 100 + 2 - 10 + 2) = 3, which is row 1. The new count has also replaced the height of
    // 800 with 5500.
    EXPECT_EQ(list->LocateTarget(3), Vector2(0, 110));
    // Outside 0 .. count - 1: nothing.
    list->LocateRenderItemAtIndex(100, 0);
    list->LocateRenderItemAtIndex(-1, 0);
    EXPECT_FALSE(list->IsLocating());
}

TEST_F(LocateTest, ALocateMovesLinearlyOverItsDelay) {
    Init(10);
    list->LocateRenderItemAtIndex(9, 0.5f);
    EXPECT_FLOAT_EQ(Y(), 0);  // nothing before the end of the frame
    runtime->Step(0.25f);
    // Half of the 0.5 s has passed, so the content is half-way to 150.
    EXPECT_FLOAT_EQ(Y(), 75);
    EXPECT_TRUE(list->IsLocating());
    runtime->Step(0.25f);
    EXPECT_FLOAT_EQ(Y(), 150);
    EXPECT_FALSE(list->IsLocating());
}

TEST_F(LocateTest, ASecondLocateStopsTheFirst) {
    Init(100);
    list->LocateRenderItemAtIndex(80, 1.0f);  // row 40: y 4400
    runtime->Step(0.25f);
    // A quarter of the way to 4400. The second locate starts from here, not from 0, and is
    // half-way between 1100 and 550 after its first step.
    EXPECT_FLOAT_EQ(Y(), 1100);
    list->LocateRenderItemAtIndex(10, 0.5f);  // row 5: y 550, from 1100
    runtime->Step(0.25f);
    EXPECT_FLOAT_EQ(Y(), 825);
    runtime->Step(0.25f);
    EXPECT_FLOAT_EQ(Y(), 550);
    // Two more seconds, well past the first locate's 1 s. Were it still running, it would pull the
    // content away towards 4400.
    for (int i = 0; i < 40; ++i)
        runtime->Step(0.05f);
    EXPECT_FLOAT_EQ(Y(), 550);
    EXPECT_EQ(runtime->RoutineCount(), 0u);
}

// While items fly in, the list is locked: the mask is active, the scroll view disabled and the
// move state set. All three have to change together, both on the way in and on the way out.
class MoveRenderTest : public ListsTest {
protected:
    UIScorllViewMoveRender* list = nullptr;
    GameObject* mask = nullptr;
    void SetUp() override {
        ListsTest::SetUp();
        mask = MakeRect("Mask", canvas->GetTransform())->GetGameObject();
        mask->SetActive(false);
        list = MakeList<UIScorllViewMoveRender>();
        list->maskObj = mask;
        list->scrollRect = scroll;
        ASSERT_TRUE(list->InitRendererList({}, Recorder()));
        list->SetDataCount(40);
    }
    // Not simply the opposite of Unlocked: if only some of the three signs have changed, both
    // return false and the test fails either way.
    bool Locked() const { return mask->ActiveSelf() && !scroll->Enabled() && list->CurMoveState(); }
    bool Unlocked() const { return !mask->ActiveSelf() && scroll->Enabled() && !list->CurMoveState(); }
};

// The n-th item placed in a render, counting from 1, takes n x 0.1 s. Index 4 is the fifth and
// lands after 0.5 s, index 7 the eighth after 0.8 s. The lock ends with the last landing.
TEST_F(MoveRenderTest, ItemsFlyInFromTwoViewportsBelowTimedByTheirPlaceInTheRender) {
    list->UpdateRender(true);
    EXPECT_TRUE(Locked());
    EXPECT_EQ(list->FlyInCount(), 8);
    auto shown = Showing(*list);
    RectTransform* four = shown.at(4)->Rect();
    // Its cell is row 2, y -220 - 100 = -320, and the start lies two viewport heights of 400 below
    // that.
    UITest::ExpectNear(four->AnchoredPosition3D(), {0, -320 - 800, 0});
    for (int i = 0; i < 4; ++i)
        runtime->Step(0.1f);
    EXPECT_LT(four->AnchoredPosition3D().y, -320.5f);  // 0.4 s: on its way
    runtime->Step(0.1f);
    UITest::ExpectNear(four->AnchoredPosition3D(), {0, -320, 0});  // 0.5 s: arrived
    UITest::ExpectNear(shown.at(0)->Rect()->AnchoredPosition3D(), {0, -100, 0});
    EXPECT_TRUE(Locked());  // index 7 takes 0.8 s
    for (int i = 0; i < 3; ++i)
        runtime->Step(0.1f);
    UITest::ExpectNear(shown.at(7)->Rect()->AnchoredPosition3D(), {110, -430, 0});
    EXPECT_EQ(list->FlyInCount(), 0);
    EXPECT_TRUE(Unlocked());
    // Scrolled two rows: entries 8 to 11 fly in, timed 0.1 to 0.4 s by their
    // place in this render (by data index, 11 would take 1.2 s).
    ScrollTo(220);
    list->UpdateRender(true);
    // Rows 2 to 5 are in view now. Entries 4 to 7 were already shown and stay put; only the four
    // new ones fly.
    EXPECT_EQ(list->FlyInCount(), 4);
    RectTransform* eleven = Showing(*list).at(11)->Rect();
    for (int i = 0; i < 3; ++i)
        runtime->Step(0.1f);
    EXPECT_TRUE(Locked());
    runtime->Step(0.1f);
    UITest::ExpectNear(eleven->AnchoredPosition3D(), {110, -650, 0});
    EXPECT_TRUE(Unlocked());
}

TEST_F(MoveRenderTest, HorizontalFlyInsStartOneViewportToTheLeft) {
    list->isVertical = false;
    list->UpdateRender(true);
    // Only x is shifted, by the viewport's width of 400; y is that of the cell from the start.
    UITest::ExpectNear(Showing(*list).at(3)->Rect()->AnchoredPosition3D(), {110 - 400, -210, 0});
}

TEST_F(MoveRenderTest, ARenderDuringAFlyInIsRefused) {
    list->UpdateRender(true);
    runtime->Step(0.1f);
    fills.clear();
    // Row 4 would come to the top here. If any of the three renders got through, the first entry
    // shown would be 8 instead of 0.
    ScrollTo(440);
    list->UpdateRender(true);
    list->UpdateRender(false);
    list->UpdateRender();
    // One error for each refused call: the lock also holds for renders that ask for no movement.
    EXPECT_EQ(console->Texts(LogType::Error), (std::vector<std::string>(3, "正在进行动画播放无法滑动")));
    EXPECT_TRUE(fills.empty());
    EXPECT_EQ(Showing(*list).begin()->first, 0);
    EXPECT_TRUE(Locked());
}

TEST_F(MoveRenderTest, AMoveRenderThatPlacesNothingUnlocksAtOnce) {
    list->UpdateRender(false);
    EXPECT_EQ(Showing(*list).size(), 8u);
    list->UpdateRender(true);  // every visible entry is already shown
    // Landing items normally end the lock. With none on the way, the render has to release it
    // itself, or the view would stay blocked.
    EXPECT_EQ(list->FlyInCount(), 0);
    EXPECT_TRUE(Unlocked());
    // Scrolled, outside move state: the new row is placed directly.
    ScrollTo(220);
    list->UpdateRender(false);
    UITest::ExpectNear(Showing(*list).at(9)->Rect()->AnchoredPosition3D(), {110, -540, 0});
    EXPECT_TRUE(console->Texts(LogType::Error).empty());
}

TEST_F(MoveRenderTest, AnItemDestroyedMidFlightStillEndsTheMoveState) {
    list->UpdateRender(true);
    // None of the eight flights can reach its cell any more, yet each must still count as
    // finished, or the mask would stay up.
    for (DynamicInfinityItem* item : list->Items())
        Object::DestroyImmediate(item->GetGameObject());
    runtime->Step(0.1f);
    EXPECT_TRUE(Unlocked());
}

TEST_F(MoveRenderTest, ItsLocateCallsBackOnArrivalBeforeTheFinalPosition) {
    std::vector<float> at;
    list->LocateRenderItemAtIndex(10, 0.2f, [&] { at.push_back(content->AnchoredPosition().y); });
    runtime->Step(0.1f);
    EXPECT_TRUE(at.empty());
    runtime->Step(0.1f);
    // The callback runs in the last step, while the content is still where the first step left it:
    // 275, half of 550. Code that needs the final position cannot read it there.
    EXPECT_EQ(at, std::vector<float>{275});  // half-way, then the target
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 550);
}

TEST_F(ListsTest, TheSampleOwnerAndItemShowIndexesAndLogClicksAndSelections) {
    // A template whose item is the sample item, with a text and a button.
    RectTransform* tpl = MakeBox("SampleItem", canvas->GetTransform(), {0, 0}, {100, 100});
    tpl->GetGameObject()->SetActive(false);
    tpl->SetAnchorMin({0, 1});
    tpl->SetAnchorMax({0, 1});
    tpl->SetPivot({0, 0});
    auto* sample = tpl->GetGameObject()->AddComponent<DynamicItem>();
    sample->text = MakeRect("Label", tpl)->GetGameObject()->AddComponent<Text>();
    sample->button = MakeRect("Button", tpl)->GetGameObject()->AddComponent<Button>();
    // Has to come before MakeList, which copies this pointer into the list.
    itemTemplate = sample;
    auto* list = MakeList();
    // The count is in place before the owner's Start runs, which happens in the step below.
    content->GetGameObject()->AddComponent<SetLoopList>()->dataCount = 30;
    runtime->Step(1.0f / 30.0f);  // Start sets the list up
    auto shown = Showing(*list);
    ASSERT_EQ(shown.size(), 8u);
    // The copy must refer to its own label and button, not the template's: the label reads 3 and
    // the click logs Click3, both counted from 0.
    auto* three = dynamic_cast<DynamicItem*>(shown.at(3));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->text->GetText(), "3");
    three->button->onClick.Invoke();
    three->Select(true);
    auto logs = console->Texts(LogType::Log);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Click3"), logs.end());
    EXPECT_NE(std::find(logs.begin(), logs.end(), "ON Select" + three->Name()), logs.end());
    // The scroll view's notification renders the rows coming in.
    scroll->SetVerticalNormalizedPosition(0);
    // 30 entries make 1650 px, so the bottom is at y 1250 and row 14 with entry 29 is in view. The
    // test did not call UpdateRender for this.
    EXPECT_TRUE(Showing(*list).count(29));
}

TEST_F(ListsTest, AClearedToolsListSetsUpAgainWithItsOwnItems) {
    auto* list = MakeList<DynamicInfinityListRenderTools>();
    ASSERT_TRUE(list->InitRendererList({}, {}));
    list->SetDataCount(20);
    list->UpdateRender();
    // A copy of the pointers, so that the comparison after the second set-up is with the old items
    // and not with the list's current ones.
    std::vector<DynamicInfinityItem*> first = list->Items();
    const std::size_t objects = runtime->ObjectCount();
    list->Clear();
    std::vector<int> created;
    ASSERT_TRUE(
        list->InitRendererList({}, Recorder(), [&](int id, DynamicInfinityItem*) { created.push_back(id); }));
    EXPECT_EQ(runtime->ObjectCount(), objects);
    EXPECT_EQ(list->Items(), first);
    // The creation callback runs for reused items too, in the order of their Ids.
    EXPECT_EQ(created, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(Showing(*list).empty());
    // Item 5 is back in its own cell, row 2 and column 1, whatever it showed before.
    UITest::ExpectNear(first[5]->Rect()->AnchoredPosition3D(), {110, -320, 0});
    list->UpdateRender();
    // No count was set after Clear: the earlier one still applies and fills rows 0 to 3.
    EXPECT_EQ(fills.size(), 8u);  // the new update callback
}

}  // namespace
