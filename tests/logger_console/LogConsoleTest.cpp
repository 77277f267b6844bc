// The in-game log console: filters, the kinds it never lists, the refresh that
// keeps a view at the bottom, recycled rows, selection, and the feed from the
// engine console and the loggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/lua/Lua.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "framework/core/LogManager.h"
#include "framework/logger/console/LogConsolrForm.h"
#include "framework/logger/console/LuaLogConsole.h"
#include "framework/lua/HostClasses.h"
#include "framework/ui/DynamicInfinityList.h"
#include "tests/support/ConsoleCapture.h"

namespace {

using Engine::LogType;
using Framework::Logger::LogConsolrForm;
using Framework::UI::DynamicInfinityItem;

// Must match the height the console gives its rows, since the tests turn scroll offsets into entry
// indexes with it.
constexpr float kRowHeight = 40;

// Reads the filtered list, in the order the console shows it. Logs() is the full list, which also
// holds the hidden entries.
std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < LogConsolrForm::ShowedCount(); ++i)
        out.push_back(LogConsolrForm::ShowedAt(i).message);
    return out;
}

// The text child of a row.
const std::string& RowText(const DynamicInfinityItem* item) {
    // Child 0 is the text; children 1 to 3 are the error, warning and log icons.
    return item->GetTransform()->GetChild(0)->GetGameObject()->GetComponent<Engine::UI::Text>()->GetText();
}

// The first entry in view: the content is moved up by whole rows from the top.
int FirstVisibleIndex(const LogConsolrForm* form) {
    // An offset of 3672 gives 91.8 and so entry 91, which is then the partly cut row at the top
    // edge.
    return static_cast<int>(std::floor(form->_scrollRect->content->AnchoredPosition().y / kRowHeight));
}

// The entries, filters, feed and on/off switch are static members of the console and outlive the
// runtime. The fixture therefore puts them back both before and after each test.
class LogConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Engine output is swallowed here, so the errors these tests log on purpose do not fill
        // the test output.
        Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
        // The row and pointer numbers below depend on this size: the console takes the lower half,
        // 360, less 32, which leaves a list 328 high.
        Engine::Screen::SetResolution(1280, 720);
        runtime = std::make_unique<Engine::Runtime>();
        // Detached before clearing, so that no engine line can slip into the emptied list.
        LogConsolrForm::DetachFeed();
        LogConsolrForm::SetLogVisible(true);
        LogConsolrForm::SetWarnVisible(true);
        LogConsolrForm::SetErrorVisible(true);
        LogConsolrForm::Clear();
        // Each test starts with the console switched off; Open switches it on.
        LogConsolrForm::SetEnabled(false);
    }
    void TearDown() override {
        LogConsolrForm::DetachFeed();
        // The runtime goes first and takes any open form with it, so the static lists are cleared
        // with no form left to refresh.
        runtime.reset();
        LogConsolrForm::Clear();
        LogConsolrForm::SetEnabled(false);
        Engine::Console::ResetSink();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            runtime->Step(1.0f / 30);
    }
    // The built-in console, open and set up.
    LogConsolrForm* OpenConsole() {
        LogConsolrForm* form = LogConsolrForm::Open();
        Step(2);
        // A fatal assertion needs a function returning void, so this helper can only use EXPECT.
        EXPECT_TRUE(form->IsInit());
        return form;
    }
    // The number in the message equals the entry's index when the list starts empty, so a row's
    // text can be checked against its Index.
    static void AddMany(int count, const std::string& prefix = "line ") {
        for (int i = 0; i < count; ++i)
            LogConsolrForm::AddLog(prefix + std::to_string(i), "", 3);
    }
    std::unique_ptr<Engine::Runtime> runtime;
};

// The last argument is the kind: 0 error, 2 warning, 3 log. The filters must work on the full
// list, because hidden entries have to return to their old places.
TEST_F(LogConsoleTest, WarningsOffThenOnAgainComeBackInTheirArrivalOrder) {
    LogConsolrForm::AddLog("l1", "", 3);
    LogConsolrForm::AddLog("w1", "", 2);
    LogConsolrForm::AddLog("e1", "", 0);
    LogConsolrForm::AddLog("w2", "", 2);
    LogConsolrForm::AddLog("l2", "", 3);
    LogConsolrForm::AddLog("w3", "", 2);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"l1", "w1", "e1", "w2", "l2", "w3"}));

    LogConsolrForm::SetWarnVisible(false);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"l1", "e1", "l2"}));
    // Entries keep arriving while the filter is off.
    LogConsolrForm::AddLog("w4", "", 2);
    LogConsolrForm::AddLog("e2", "", 0);
    // w4 is kept but not shown, while e2 passes its own filter and is appended.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"l1", "e1", "l2", "e2"}));

    LogConsolrForm::SetWarnVisible(true);
    // w4 comes back between w3 and e2. Appending the hidden warnings at the end would give a
    // different order, so the shown list has to be rebuilt from the full one.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"l1", "w1", "e1", "w2", "l2", "w3", "w4", "e2"}));
}

TEST_F(LogConsoleTest, EachFilterHidesOnlyItsKind) {
    const std::vector<std::pair<std::string, int>> entries = {{"l", 3}, {"w", 2}, {"e", 0}};
    for (const auto& [m, k] : entries)
        LogConsolrForm::AddLog(m, "", k);
    struct Case {
        bool log, warn, error;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {true, true, true, {"l", "w", "e"}}, {false, true, true, {"w", "e"}}, {true, false, true, {"l", "e"}},
        {true, true, false, {"l", "w"}},     {false, false, true, {"e"}},     {false, false, false, {}},
    };
    // All three filters are set for each case, so nothing carries over from the case before. The
    // lists in between are not checked, only the final one.
    for (const Case& c : cases) {
        LogConsolrForm::SetLogVisible(c.log);
        LogConsolrForm::SetWarnVisible(c.warn);
        LogConsolrForm::SetErrorVisible(c.error);
        EXPECT_EQ(Shown(), c.shown) << c.log << c.warn << c.error;
    }
}

// Kind 1 is an assert and kind 4 an exception. Neither belongs to a filter, and the error filter
// does not let them in.
TEST_F(LogConsoleTest, AssertsAndExceptionsAreNeverListed) {
    LogConsolrForm::AddLog("error", "", 0);
    LogConsolrForm::AddLog("assert", "", 1);
    LogConsolrForm::AddLog("exception", "at Boom()", 4);
    LogConsolrForm::AddLog("log", "", 3);
    EXPECT_EQ(LogConsolrForm::Logs().size(), 4u) << "every entry is kept";
    EXPECT_EQ(Shown(), (std::vector<std::string>{"error", "log"}));
    // Rebuilding with every filter set again does not bring them in either.
    LogConsolrForm::SetErrorVisible(true);
    LogConsolrForm::SetLogVisible(true);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"error", "log"}));
}

TEST_F(LogConsoleTest, ARefreshAtTheBottomStaysThereAndOneAtTheTopDoesNotMove) {
    LogConsolrForm* form = OpenConsole();
    Engine::UI::ScrollRect* scroll = form->_scrollRect.Get();
    ASSERT_NE(scroll, nullptr);
    AddMany(100);
    Step();
    // Position 0 is the bottom of the list and 1 the top.
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4) << "a new console follows the newest entries";

    // At the bottom: new entries keep the view at the bottom, showing the newest.
    AddMany(20, "more ");
    Step();
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4);
    // The pool is in no promised order, since rows are reused while scrolling, so the last entry
    // is found by the highest Index.
    const DynamicInfinityItem* last = nullptr;
    for (const DynamicInfinityItem* item : form->List()->Items())
        if (!last || item->Index > last->Index) last = item;
    ASSERT_NE(last, nullptr);
    // 100 entries plus 20 make 119 the last index, and that entry is "more 19". The newline after
    // the message stays even with an empty stack trace.
    EXPECT_EQ(last->Index, 119);
    EXPECT_EQ(RowText(last), "more 19\n");

    // At the top: a refresh leaves it there.
    scroll->SetVerticalNormalizedPosition(1);
    // The frame lets the list bind its rows to the new position before more entries arrive.
    Step();
    ASSERT_NEAR(scroll->VerticalNormalizedPosition(), 1, 1e-4);
    AddMany(20, "late ");
    Step();
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1, 1e-4);
    // Called directly, the refresh has no new entries to show and must still leave the view alone.
    form->UpdateLogItem();
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1, 1e-4);
    EXPECT_EQ(FirstVisibleIndex(form), 0);

    // Half a row above the bottom still counts as the bottom; two rows above does not.
    float n = static_cast<float>(LogConsolrForm::ShowedCount());
    // There are 140 entries now, so the content is 5600 high and can scroll by 5272. 0.4 / 140 of
    // that is about 15 units, less than half a row, and the refresh snaps it to 0.
    scroll->SetVerticalNormalizedPosition(0.4f / n);
    form->UpdateLogItem();
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4);
    // 2 / 140 of the scroll range is about 75 units, close to two rows. A reader that far up must
    // not be pulled down by a refresh.
    scroll->SetVerticalNormalizedPosition(2.0f / n);
    form->UpdateLogItem();
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 2.0f / n, 1e-4);
}

TEST_F(LogConsoleTest, RowsAreRecycledAndShowTheirEntry) {
    LogConsolrForm* form = OpenConsole();
    Engine::UI::ScrollRect* scroll = form->_scrollRect.Get();
    AddMany(1000);
    Step();
    // The view is 360 - 32 = 328 high, rows 40: nine rows in view, one spare.
    float viewHeight = scroll->ViewRect()->GetRect().height;
    // 328 / 40 is 8.2, rounded up to 9, plus one makes 10 rows for 1000 entries. The spare is
    // needed when the top row is cut by more than 32 units, because then ten rows touch the view.
    const std::size_t pool = static_cast<std::size_t>(std::ceil(viewHeight / kRowHeight)) + 1;
    EXPECT_EQ(form->List()->Items().size(), pool);
    EXPECT_EQ(form->List()->AllItemCount(), 1000);
    // Runs from the top to the bottom, so the same ten rows have to be bound to new entries at
    // each stop.
    for (float p : {1.0f, 0.5f, 0.25f, 0.0f}) {
        scroll->SetVerticalNormalizedPosition(p);
        Step();
        int first = FirstVisibleIndex(form), shown = 0;
        for (const DynamicInfinityItem* item : form->List()->Items()) {
            int index = item->Index;
            // A negative Index marks a row that is bound to no entry at the moment.
            if (index < 0) continue;
            ++shown;
            EXPECT_EQ(RowText(item), "line " + std::to_string(index) + "\n");
            EXPECT_GE(index, first);
            // The bound rows must form one window that starts at the first visible entry and is no
            // longer than the pool.
            EXPECT_LE(index, first + static_cast<int>(pool) - 1);
            // A row stands on its cell's lower-left corner.
            auto* rt = static_cast<Engine::UI::RectTransform*>(item->GetTransform());
            // Positions count downwards from the top of the content, hence the minus sign. Entry 0
            // has its lower edge at -40 and entry 24 at -1000.
            EXPECT_FLOAT_EQ(rt->AnchoredPosition().y, -kRowHeight * static_cast<float>(index + 1));
        }
        // One row may be the unused spare, but with fewer than nine a gap would be visible.
        EXPECT_GE(shown, static_cast<int>(pool) - 1) << "the view is covered at " << p;
    }
    EXPECT_EQ(form->List()->Items().size(), pool) << "scrolling makes no new rows";
}

TEST_F(LogConsoleTest, AResizedViewSetsTheListUpAgainWithEnoughRows) {
    LogConsolrForm* form = OpenConsole();
    AddMany(200);
    Step();
    const std::size_t before = form->List()->Items().size();
    // A taller screen: the lower half grows from 328 to 518 units of list.
    Engine::Screen::SetResolution(1280, 1100);
    Step(2);
    Engine::UI::ScrollRect* scroll = form->_scrollRect.Get();
    float viewHeight = scroll->ViewRect()->GetRect().height;
    ASSERT_NEAR(viewHeight, 1100.0f / 2 - 32, 0.5f);
    // 518 / 40 is 12.95, rounded up to 13, plus one makes 14 rows, where the smaller view had 10.
    const std::size_t pool = static_cast<std::size_t>(std::ceil(viewHeight / kRowHeight)) + 1;
    EXPECT_GT(pool, before);
    EXPECT_EQ(form->List()->Items().size(), pool);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4) << "still at the bottom";
    // Every entry in view has its row, the last one included.
    std::vector<bool> has(200, false);
    for (const DynamicInfinityItem* item : form->List()->Items())
        if (item->Index >= 0) has[static_cast<std::size_t>(item->Index)] = true;
    // At the bottom the offset is 8000 - 518 = 7482, so the first visible entry is 187, and 13
    // rows are needed to reach 199.
    int firstVisible = FirstVisibleIndex(form);
    for (int i = firstVisible; i < 200; ++i)
        EXPECT_TRUE(has[static_cast<std::size_t>(i)]) << i;
    // Scrolling over the taller view never runs out of rows: the frame would
    // catch the list's "Error：GetNullDynmicItem" and log it.
    TestSupport::ConsoleCapture console;
    for (float p : {1.0f, 0.37f, 0.0f}) {
        scroll->SetVerticalNormalizedPosition(p);
        Step();
        // Cleared at each position, or rows bound at an earlier stop would hide a gap at this one.
        std::fill(has.begin(), has.end(), false);
        for (const DynamicInfinityItem* item : form->List()->Items())
            if (item->Index >= 0) has[static_cast<std::size_t>(item->Index)] = true;
        const int first = FirstVisibleIndex(form);
        // Thirteen entries from the first visible one, capped at the last index: at the bottom 187
        // + 12 is exactly 199.
        const int last = std::min(199, first + static_cast<int>(std::ceil(viewHeight / kRowHeight)) - 1);
        for (int i = std::max(0, first); i <= last; ++i)
            EXPECT_TRUE(has[static_cast<std::size_t>(i)]) << "position " << p << ", entry " << i;
    }
    EXPECT_TRUE(console.Texts(Engine::LogType::Exception).empty());
    EXPECT_TRUE(console.Texts(Engine::LogType::Error).empty());
}

TEST_F(LogConsoleTest, RowIconsFollowTheKindAndSelectionFillsTheDetailView) {
    LogConsolrForm* form = OpenConsole();
    LogConsolrForm::AddLog("an error", "at A()", 0);
    LogConsolrForm::AddLog("a warning", "", 2);
    LogConsolrForm::AddLog("a line", "", 3);
    Step();
    struct Want {
        bool error, warn, log;
    };
    // Indexed by entry, so the order must match the AddLog calls above: error, warning, log.
    // Exactly one icon is active in each row.
    const Want wants[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (DynamicInfinityItem* item : form->List()->Items()) {
        int index = item->Index;
        if (index < 0) continue;
        ASSERT_LT(index, 3);
        Engine::Transform* row = item->GetTransform();
        EXPECT_EQ(row->GetChild(1)->GetGameObject()->ActiveSelf(), wants[index].error) << index;
        EXPECT_EQ(row->GetChild(2)->GetGameObject()->ActiveSelf(), wants[index].warn) << index;
        EXPECT_EQ(row->GetChild(3)->GetGameObject()->ActiveSelf(), wants[index].log) << index;
        if (index == 0) {
            // Press triggers the button without a pointer or an event system. The detail view then
            // shows the message, a newline and the stack trace.
            item->GetComponent<Engine::UI::Button>()->Press();
            EXPECT_EQ(form->_logInfo->GetText(), "an error\nat A()");
        }
    }
}

TEST_F(LogConsoleTest, TheFormsSwitchesFollowTheFiltersAndSetThem) {
    LogConsolrForm* form = OpenConsole();
    LogConsolrForm::AddLog("w", "", 2);
    LogConsolrForm::AddLog("l", "", 3);
    // The static setter has to reach the toggle of the open form, and below the toggle has to
    // reach the static filter. Both directions are checked because scripts and the form can each
    // change a filter.
    LogConsolrForm::SetWarnVisible(false);
    EXPECT_FALSE(form->_warnToggle->IsOn());
    form->_warnToggle->SetIsOn(true);
    EXPECT_TRUE(LogConsolrForm::WarnVisible());
    form->_logToggle->SetIsOn(false);
    // The filtered list changes at once; the row count is checked after a frame.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"w"}));
    Step();
    EXPECT_EQ(form->List()->AllItemCount(), 1);
}

TEST_F(LogConsoleTest, TheFeedListsWhatTheLoggersWriteAndWhatOtherThreadsLog) {
    LogConsolrForm::AttachFeed();
    LogConsolrForm::AttachFeed();  // once only
    // A separate manager is enough, as its loggers write through the engine console that the feed
    // listens to.
    Framework::Logger::LogManager loggers;
    loggers.GetLogger("Asset").Warn("找不到指定资源:x");
    loggers.GlobalLogger().Info("hello");
    Engine::Console::LogException("boom", "at Boom()");
    std::thread([] { Engine::Console::LogError("from a worker"); }).join();
    // Three lines were logged on this thread: the warning, the info and the exception. A feed
    // attached twice would have listed each of them twice.
    ASSERT_EQ(LogConsolrForm::Logs().size(), 3u) << "the worker's line waits for the main thread";
    Step();
    const auto& logs = LogConsolrForm::Logs();
    ASSERT_EQ(logs.size(), 4u);
    EXPECT_EQ(logs[0].type, 2);
    // The search starts after the time stamp, which comes from the real clock here. The message
    // carries the coloured level tag, not the bare name.
    EXPECT_NE(logs[0].message.find("-[<color=#FFFF00>WARN</color>] Asset - 找不到指定资源:x"),
              std::string::npos)
        << logs[0].message;
    EXPECT_EQ(logs[1].type, 3);
    EXPECT_EQ(logs[2].type, 4);
    EXPECT_EQ(logs[2].stackTrace, "at Boom()");
    EXPECT_EQ(logs[3].message, "from a worker");
    // The worker's error arrives last and as kind 0, so both its kind and its text survive the
    // hand-over between threads.
    EXPECT_EQ(logs[3].type, 0);
    EXPECT_EQ(LogConsolrForm::ShowedCount(), 3u) << "the exception is kept but not listed";

    LogConsolrForm::DetachFeed();
    Engine::Console::Log("after");
    // After detaching, engine lines no longer reach the list, while the entries collected so far
    // stay.
    EXPECT_EQ(LogConsolrForm::Logs().size(), 4u);
}

TEST_F(LogConsoleTest, TheOldestEntriesGoBeyondTheLimit) {
    LogConsolrForm::AddLog("first", "", 3);
    // An assert is kept in the full list but not shown, so dropping it later must not take a shown
    // entry along.
    LogConsolrForm::AddLog("hidden", "", 1);
    // Starts at 2 because two entries are already there; the list is then full but nothing has
    // been dropped.
    for (std::size_t i = 2; i < LogConsolrForm::MAX_LOGS; ++i)
        LogConsolrForm::AddLog("x", "", 3);
    ASSERT_EQ(LogConsolrForm::Logs().size(), LogConsolrForm::MAX_LOGS);
    LogConsolrForm::AddLog("newest", "", 3);
    LogConsolrForm::AddLog("newest2", "", 3);
    EXPECT_EQ(LogConsolrForm::Logs().size(), LogConsolrForm::MAX_LOGS);
    EXPECT_EQ(LogConsolrForm::Logs().front().message, "x");
    // Before the overflow MAX_LOGS - 1 entries are shown. "newest" pushes out "first", which was
    // shown, so the count stays. "newest2" pushes out "hidden", which was not, so the count grows
    // to MAX_LOGS.
    ASSERT_EQ(LogConsolrForm::ShowedCount(), LogConsolrForm::MAX_LOGS);
    EXPECT_EQ(LogConsolrForm::ShowedAt(0).message, "x");
    EXPECT_EQ(LogConsolrForm::ShowedAt(LogConsolrForm::ShowedCount() - 1).message, "newest2");
}

TEST_F(LogConsoleTest, AConsoleMadeWhileSwitchedOffRemovesItself) {
    // Build makes the form without switching the console on, and the fixture has left it off. Such
    // a form never becomes Current and is gone after one frame.
    LogConsolrForm* form = LogConsolrForm::Build();
    // The reference turns false once the object is destroyed; a plain pointer could not be tested
    // after that.
    Engine::Ref<Engine::GameObject> go(form->GetGameObject());
    EXPECT_EQ(LogConsolrForm::Current(), nullptr);
    Step();
    EXPECT_FALSE(go) << "the console's object is gone";
    // Switched on, the next one stays.
    LogConsolrForm* open = LogConsolrForm::Open();
    Step();
    EXPECT_EQ(LogConsolrForm::Current(), open);
    // A second Open returns the existing form, so callers may repeat it. Opening also attaches the
    // feed, which the fixture had detached.
    EXPECT_EQ(LogConsolrForm::Open(), open) << "one built-in console";
    EXPECT_TRUE(LogConsolrForm::FeedAttached());
}

TEST_F(LogConsoleTest, ClearEmptiesBothListsAndTheRows) {
    LogConsolrForm* form = OpenConsole();
    AddMany(5);
    Step();
    EXPECT_EQ(form->List()->AllItemCount(), 5);
    LogConsolrForm::Clear();
    EXPECT_TRUE(LogConsolrForm::Logs().empty());
    EXPECT_EQ(LogConsolrForm::ShowedCount(), 0u);
    // No frame is stepped after Clear, so the open form must be updated at once. The rows stay in
    // the pool, switched off, ready for the next entries.
    EXPECT_EQ(form->List()->AllItemCount(), 0);
    for (const DynamicInfinityItem* item : form->List()->Items())
        EXPECT_FALSE(item->GetGameObject()->ActiveSelf());
}

TEST_F(LogConsoleTest, ScriptsSetTheFiltersAndReadTheLabels) {
    // The host classes are registered first, then the console's own, and the Lua state is made
    // after both.
    Framework::Lua::RegisterHostClasses();
    Framework::Logger::Console::RegisterLuaClasses();
    Engine::Lua::State lua;
    LogConsolrForm::AddLog("w", "", 2);
    LogConsolrForm::AddLog("l", "", 3);
    // Setters are called with a dot because they are static, while counts, filters and labels are
    // read as plain fields. The results are indexed from 0.
    auto r = lua.DoString(
        "local C = Framework.Logger.LogConsolrForm\n"
        "C.SetWarnVisible(false)\n"
        "return C.ShowedCount, C.WarnVisible, C.YELLOW, C.RED, C.WHITE");
    // With warnings hidden only "l" is left, so the script sees the effect of its own call in the
    // same chunk.
    EXPECT_EQ(r[0].AsInteger(), 1);
    EXPECT_FALSE(r[1].AsBool());
    EXPECT_EQ(r[2].AsString(), "[<color=#FFFF00>WARN</color>]");
    EXPECT_EQ(r[3].AsString(), "[<color=#FF0000>ERROR</color>]");
    EXPECT_EQ(r[4].AsString(), "[<color=#A0A0A0>LOG</color>]");
    lua.DoString(
        "Framework.Logger.LogConsolrForm.SetWarnVisible(true); Framework.Logger.LogConsolrForm.Clear()");
    EXPECT_TRUE(LogConsolrForm::WarnVisible());
    EXPECT_TRUE(LogConsolrForm::Logs().empty());
}

TEST_F(LogConsoleTest, AConsoleOpenedAsAViewLetsThePointerThrough) {
    auto* esGo = Engine::GameObject::Create("EventSystem");
    auto* es = esGo->AddComponent<Engine::UI::EventSystem>();
    LogConsolrForm* form = OpenConsole();
    AddMany(3);
    Step();
    Engine::UI::PointerEventData data;
    // Screen positions count from the bottom. The list's top edge is at 328, so 300 lies 28 units
    // below it, inside the first row.
    data.position = {200, 300};  // over the list's first rows
    // Asks for the hits anew on each call, as the result changes when the console is reopened in
    // the other mode.
    auto frontmost = [&]() -> Engine::GameObject* {
        std::vector<Engine::UI::RaycastResult> hits;
        es->RaycastAll(data, hits);
        return hits.empty() ? nullptr : hits.front().gameObject.Get();
    };
    Engine::GameObject* hit = frontmost();
    ASSERT_NE(hit, nullptr);
    EXPECT_NE(hit->GetComponent<DynamicInfinityItem>(), nullptr) << hit->Name() << " is a row";
    // Opening again with false keeps the same form on screen but takes it out of pointer hits, so
    // the game below it can be used. Opening with true brings the hits back.
    LogConsolrForm::Open(false);
    EXPECT_FALSE(form->CatchInput());
    EXPECT_EQ(frontmost(), nullptr);
    LogConsolrForm::Open(true);
    EXPECT_NE(frontmost(), nullptr);
}

TEST_F(LogConsoleTest, TheWheelScrollsTheListAndAClickSelectsTheRowUnderThePointer) {
    // Input state is static, so a button or wheel value left by another test could scroll or click
    // here. It is reset again at the end for the same reason.
    Engine::Input::Reset();
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::UI::EventSystem>();
    LogConsolrForm* form = OpenConsole();
    AddMany(100);
    Step();
    auto* content = form->_scrollRect->content.Get();
    // At the bottom the content is moved up by its height less the view's: 4000 - 328.
    ASSERT_NEAR(content->AnchoredPosition().y, 3672, 0.5f);
    EXPECT_EQ(FirstVisibleIndex(form), 91);

    // Five wheel steps up over the list: 5 x 20 units, two and a half rows.
    Engine::Input::SetMousePosition({200, 200, 0});
    Engine::Input::SetMouseScrollDelta({0, 5});
    Step();
    // The delta stays set until it is changed, so it is zeroed before the next frame; otherwise
    // that frame would scroll another 100 units.
    Engine::Input::SetMouseScrollDelta({0, 0});
    Step();
    EXPECT_NEAR(content->AnchoredPosition().y, 3572, 0.5f);
    EXPECT_EQ(FirstVisibleIndex(form), 89);
    // The wheel moves the content through the event system, not through a position set by the
    // test, and the rows must follow that as well.
    for (const DynamicInfinityItem* item : form->List()->Items()) {
        if (item->Index < 0) continue;
        EXPECT_EQ(RowText(item), "line " + std::to_string(item->Index) + "\n");
    }

    // The row under the pointer: the list's top edge is at 328 on the screen.
    float fromTop = (328 - 200) + content->AnchoredPosition().y;
    // 128 + 3572 is 3700, and 3700 / 40 is 92.5, so the pointer is over entry 92.
    int under = static_cast<int>(fromTop / kRowHeight);
    // Press and release need a frame each, as the event system compares the button between frames
    // to recognise a click.
    Engine::Input::SetMouseButton(0, true);
    Step();
    Engine::Input::SetMouseButton(0, false);
    Step();
    EXPECT_EQ(form->_logInfo->GetText(), "line " + std::to_string(under) + "\n");
    Engine::Input::Reset();
}

}  // namespace
