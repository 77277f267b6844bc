/*
 * Drives the game's start-up phases frame by frame and checks which phase is entered, in what
 * order, and what stops the walk from SETAKPDATA through INIT and UPDATE to GAME. Fake managers
 * and a tracing phase append to one shared call list, so the order of work across objects can be
 * compared as a whole. The fixture writes the built-in UI templates as files, and stored
 * preferences decide whether INIT waits for consent. Factories, templates and preferences must
 * therefore be in place before MakeApp. The permission routine and a hand-driven phase machine are
 * also tested on their own.
 */
#include <gtest/gtest.h>

#include "api/lua/ILuaManager.h"
#include "api/ui/IUIManager.h"
#include "api/updater/IUpdaterManager.h"
#include "engine/core/Application.h"
#include "framework/app/GameProcessManager.h"
#include "framework/app/Processes.h"
#include "framework/app/UserInstructionForm.h"
#include "framework/core/BaseBehaviour.h"
#include "tests/core/Fixture.h"

using namespace Framework::GameProcess;
using FoundationTest::SceneTest;
using Framework::Core::Services;

namespace {

// Points at the call list of the running PhaseTest. The fakes use it without a null check, so they
// may record only between the fixture's SetUp and the end of its TearDown.
std::vector<std::string>* g_calls = nullptr;

// A UI manager living in the "[UISystem]" template, with a loading form.
class FakeUIManager : public Framework::Core::ComponentService,
                      public Framework::UI::IUIManager,
                      public Framework::UI::IUILodingForm {
public:
    // The registered name is what the "[UISystem]" template written by WriteBuiltins refers to, so
    // the two strings must stay the same.
    EMBER_COMPONENT(FakeUIManager, "FoundationTest.FakeUIManager");
    Framework::UI::IUILodingForm* LodingForm() override { return this; }
    Engine::Transform* MainCanvas() override { return GetTransform()->Find("Canvas"); }
    void Show() override { g_calls->push_back("show"); }
    std::string Title() const override { return _title; }
    void SetTitle(std::string t) override {
        _title = t;
        g_calls->push_back("title " + t);
    }
    std::string Text() const override { return {}; }
    void SetText(std::string) override {}
    float Progress1() const override { return 0; }
    void SetProgress1(float) override {}
    float Progress2() const override { return 0; }
    void SetProgress2(float) override {}

private:
    std::string _title;
};

class FakeUpdater : public Framework::Core::Service, public Framework::Updater::IUpdaterManager {
public:
    bool appIsOld = false;
    int defaultFrames = 0;
    bool CheckUpdateApp() override {
        g_calls->push_back("check");
        return appIsOld;
    }
    Engine::Routine UpdateAppVersion() override {
        g_calls->push_back("store dialog");
        co_return;
    }
    // The frame between the two entries exposes a caller that does not wait: the next step would
    // then be recorded before "file infos done".
    Engine::Routine UpdateFileInfos() override {
        g_calls->push_back("file infos");
        co_await Engine::WaitForFrame{};
        g_calls->push_back("file infos done");
    }
    Engine::Routine StartMustUpdate() override {
        g_calls->push_back("must");
        co_await Engine::WaitForFrame{};
        g_calls->push_back("must done");
    }
    // This routine never ends, so a caller that waited for it would never reach GAME. The counter
    // shows whether it is still being run.
    Engine::Routine StartDefaultUpdate() override {
        g_calls->push_back("background");
        for (;;) {
            ++defaultFrames;
            co_await Engine::WaitForFrame{};
        }
    }
    void Uninit() override {}
};

class FakeLua : public Framework::Core::ComponentService, public Framework::Lua::ILuaManager {
public:
    void Startup() override { g_calls->push_back("lua startup"); }
    std::shared_ptr<Framework::Lua::ILuaTable> NewTableAtGlobal() override {
        g_calls->push_back("lua table");
        return nullptr;
    }
    void DoFile(const std::string&, Framework::Lua::ILuaTable&) override {}
    void Uninit() override {}
};

class PhaseTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        g_calls = &calls;
        WriteBuiltins(false);
    }
    // The list is detached only after the base has torn down the scene, because routines and
    // components may still record until then.
    void TearDown() override {
        SceneTest::TearDown();
        g_calls = nullptr;
    }
    // The component fragment carries its own trailing comma, so the JSON is valid with and without
    // it. Loaded resources are dropped at the end so that a template rewritten by a second call is
    // read afresh.
    void WriteBuiltins(bool withUIManager) {
        auto res = _dir / "builtin" / "Resources";
        std::string ui =
            withUIManager ? R"("components": [ { "type": "FoundationTest.FakeUIManager" } ],)" : "";
        FoundationTest::WriteFile(res / "[UISystem].json", R"({ "name": "ui-template", )" + ui +
                                                               R"( "children": [ { "name": "Canvas" } ] })");
        FoundationTest::WriteFile(
            res / "UserInstructionsForm.json",
            R"({ "name": "form", "components": [ { "type": "UserInstructionForm" } ] })");
        Engine::Resources::UnloadAll();
    }
    IGameProcessManager* Machine() { return Services::GetService<IGameProcessManager>(); }
    std::string Current() {
        auto c = Machine() ? Machine()->Current() : nullptr;
        return c ? c->Name() : "";
    }
    // Rebuilds the path from the console: "EnterProcess:INIT" yields "INIT". Clearing the console
    // therefore also restarts this list.
    std::vector<std::string> Entered() {
        std::vector<std::string> out;
        for (auto& l : _console->Containing("EnterProcess:"))
            out.push_back(l.substr(l.find(':') + 1));
        return out;
    }
    UserInstructionForm* Form() {
        auto forms = Engine::GameObject::FindObjectsOfType<UserInstructionForm>();
        return forms.empty() ? nullptr : forms.front();
    }
    std::vector<std::string> calls;
};

// Without stored consent the walk stays in INIT even after five frames. Agreeing hides the form,
// stores 1 under "UnlimitWar" and lets the next three frames run through UPDATE to GAME.
TEST_F(PhaseTest, FirstRunWaitsInInitForConsentAndASecondRunSkipsTheForm) {
    MakeApp();
    Step(5);
    EXPECT_EQ(Entered(), (std::vector<std::string>{"SETAKPDATA", "INIT"}));
    EXPECT_EQ(Current(), "INIT");
    EXPECT_EQ(_console->Count("用户隐私协议--------1-------------"), 1u);
    UserInstructionForm* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetGameObject()->Name(), "UserInstructionsForm");
    EXPECT_EQ(form->GetTransform()->Parent()->GetGameObject()->Name(), "[UISystem]")
        << "without a UI manager the form goes under the UI root";
    EXPECT_EQ(Engine::Screen::GetSleepTimeout(), Engine::SleepTimeout::NeverSleep);
    form->OnClickAgree();
    EXPECT_FALSE(form->GetGameObject()->ActiveSelf());
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("UnlimitWar"), 1);
    EXPECT_EQ(_console->Count("用户隐私协议---------2------------"), 1u);
    Step(3);
    EXPECT_EQ(Entered(), (std::vector<std::string>{"SETAKPDATA", "INIT", "UPDATE", "GAME"}));
    // The index operator returns a reference; casting its address gives null for a wrong type,
    // where a reference cast would throw.
    auto* game = dynamic_cast<PlayGameProcess*>(&(*Machine())["GAME"]);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->EnteredFrom(), "UPDATE");
    EXPECT_EQ(Machine()->LastProcess()->Name(), "UPDATE");
    EXPECT_EQ(_console->Count("no Lua manager"), 1u) << "GAME with no Lua manager says so and stops there";

    // The stored consent has to survive the restart. The console is cleared so that the entries
    // counted below belong to the second run alone.
    Restart();
    _console->Clear();
    MakeApp();
    Step(3);
    EXPECT_EQ(Entered(), (std::vector<std::string>{"SETAKPDATA", "INIT", "UPDATE", "GAME"}));
    EXPECT_EQ(Form(), nullptr) << "consent is remembered in the data folder";
    EXPECT_EQ(_console->Count("用户隐私协议"), 0u);
}

TEST_F(PhaseTest, SwitchToTheCurrentPhaseOrAnUnknownOneStartsNothing) {
    Engine::PlayerPrefs::SetInt("UnlimitWar", 1);
    MakeApp();
    Step(3);
    ASSERT_EQ(Current(), "GAME");
    _console->Clear();
    Machine()->Switch("GAME");
    Step(2);
    EXPECT_TRUE(Entered().empty()) << "no leave, no enter, no line";
    Machine()->Switch("NOPE");
    Step(2);
    EXPECT_TRUE(Entered().empty());
    EXPECT_EQ(Current(), "GAME");
    EXPECT_THROW((*Machine())["NOPE"], std::out_of_range);
    auto names = Machine()->Processes();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2]->Name(), "UPDATE");
}

TEST_F(PhaseTest, ManagersAreMadeInOrderAndTheUpdateStepsRunBeforeGame) {
    // The UI manager comes from the template, not from a factory, so the template has to be
    // rewritten before MakeApp loads it.
    WriteBuiltins(true);
    Engine::PlayerPrefs::SetInt("UnlimitWar", 1);
    auto updater = std::make_shared<FakeUpdater>();
    auto& f = ManagerFactories::Current();
    f.updaterManager = [&] { return updater; };
    f.luaManager = [](Engine::GameObject& main) -> Framework::Lua::ILuaManager* {
        return main.AddComponent<FakeLua>();
    };
    MakeApp();
    Step();
    ASSERT_NE(Framework::Core::Global::UIManager(), nullptr);
    ASSERT_NE(Framework::Core::Global::UpdaterManager(), nullptr);
    EXPECT_NE(_console->Count("skipped: asset bundle manager, asset manager"), 0u);
    Step(6);
    EXPECT_EQ(Current(), "GAME");
    // Each "done" comes before the next step, so UPDATE waits for the file infos and the mandatory
    // update. "background" has no such end: UPDATE starts it and moves on, and the Lua calls
    // follow once the title has changed.
    std::vector<std::string> expected = {"show",
                                         "title 检测游戏版本...",
                                         "check",
                                         "file infos",
                                         "file infos done",
                                         "must",
                                         "must done",
                                         "background",
                                         "title 初始化游戏...",
                                         "lua startup",
                                         "lua table"};
    EXPECT_EQ(calls, expected);
    EXPECT_GT(updater->defaultFrames, 2) << "the background update keeps running after the switch";
    // The registry order follows the phase's list.
    auto all = Services::AllService();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(dynamic_cast<IGameProcessManager*>(all[0]));
    EXPECT_TRUE(dynamic_cast<Framework::Updater::IUpdaterManager*>(all[1]));
    EXPECT_TRUE(dynamic_cast<Framework::Lua::ILuaManager*>(all[2]));
    EXPECT_TRUE(dynamic_cast<Framework::UI::IUIManager*>(all[3]));
}

TEST_F(PhaseTest, AnAppOlderThanTheContentNeverReachesGame) {
    Engine::PlayerPrefs::SetInt("UnlimitWar", 1);
    auto updater = std::make_shared<FakeUpdater>();
    updater->appIsOld = true;
    ManagerFactories::Current().updaterManager = [&] { return updater; };
    MakeApp();
    // Ten frames would be ample to reach GAME. The list stops at the store dialog, so the file
    // infos are not even requested.
    Step(10);
    EXPECT_EQ(Current(), "UPDATE");
    EXPECT_EQ(calls, (std::vector<std::string>{"check", "store dialog"}));
}

// Phases of one's own: leave runs to its end before enter, which gets the last name.
class TracePhase : public GameProcess,
                   public IGameProcessEnterHandler,
                   public IGameProcessLeaveHandler,
                   public IGameProcessUpdateHandler {
public:
    TracePhase(IGameProcessManager* m, std::string n) : GameProcess(m, std::move(n)) {}
    // Records on both sides of a one-frame wait, so a phase that is still entering can be told
    // from one that has entered.
    Engine::Routine OnEnter(std::string last) override {
        g_calls->push_back(Name() + " enter from '" + last + "'");
        co_await Engine::WaitForFrame{};
        g_calls->push_back(Name() + " entered");
    }
    Engine::Routine OnLeave() override {
        g_calls->push_back(Name() + " leave");
        co_await Engine::WaitForFrame{};
        g_calls->push_back(Name() + " left");
    }
    void OnUpdate() override { ++updates; }
    int updates = 0;
};

TEST_F(PhaseTest, LeaveThenEnterAndTheUpdateHandlerOfTheCurrentPhase) {
    MakeApp();
    Step();
    // A second machine, apart from the app's own, that starts with no phases. The test calls its
    // Update by hand while Step advances the enter and leave routines, so the two can be
    // interleaved exactly.
    GameProcessManager m{GameProcessManager::Empty{}};
    auto a = std::make_shared<TracePhase>(&m, "A");
    auto b = std::make_shared<TracePhase>(&m, "B");
    m.AddProcess(a);
    m.AddProcess(b);
    EXPECT_THROW(m.AddProcess(std::make_shared<TracePhase>(&m, "A")), std::invalid_argument);
    m.Startup();
    Step(2);
    m.Update();
    EXPECT_EQ(a->updates, 1);
    // A's leave routine starts here and then waits for a frame. No Step has run before the next
    // Update, so A is still current and its count goes from 1 to 2.
    m.Switch("B");
    m.Update();
    EXPECT_EQ(a->updates, 2) << "the leaving phase updates until its leave routine ends";
    Step();
    // By now A has left and B is in the middle of its enter routine. Summing both counters shows
    // that neither phase was updated.
    m.Update();
    EXPECT_EQ(a->updates + b->updates, 2) << "no update handler while B enters";
    Step(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"A enter from ''", "A entered", "A leave", "A left",
                                               "B enter from 'A'", "B entered"}));
    m.Update();
    EXPECT_EQ(b->updates, 1);
    // A switch interrupted by another abandons the first.
    calls.clear();
    // No frame runs between the two calls, so the second arrives before the first switch can
    // finish, and the machine must end in B.
    m.Switch("A");
    m.Switch("B");
    Step(3);
    EXPECT_EQ(m.Current()->Name(), "B");
}

struct PermissionCase {
    std::string name;
    std::optional<std::string> stored;  // "Permissions" before the start
    bool grantAll;
    std::vector<std::string> requested;  // in order, over the whole walk
    std::string storedAfter;
    std::size_t skipLines;  // "already asked" lines
};

TEST_F(PhaseTest, PermissionRoutineTable) {
    const auto& list = InitGameProcess::PermissionList();
    ASSERT_EQ(list.size(), 11u);
    // A stored string holds one flag per permission, and its length sets how many are walked:
    // "0,0" asks for the first two, and extra entries stay as they were. With "1,0,..." the first
    // is skipped and ten are requested. Text that cannot be parsed counts as a fresh install. The
    // "already asked" line also appears for permissions requested in the same walk, hence 11 lines
    // on a fresh install.
    std::vector<PermissionCase> cases = {
        {"all granted", std::nullopt, true, {}, "", 0},
        {"fresh install", std::nullopt, false, list, "1,1,1,1,1,1,1,1,1,1,1", 11},
        {"asked before", std::string("1,1,1,1,1,1,1,1,1,1,1"), false, {}, "1,1,1,1,1,1,1,1,1,1,1", 11},
        {"first asked before", std::string("1,0,0,0,0,0,0,0,0,0,0"), false,
         std::vector<std::string>(list.begin() + 1, list.end()), "1,1,1,1,1,1,1,1,1,1,1", 11},
        {"unreadable", std::string("1,x,0"), false, list, "1,1,1,1,1,1,1,1,1,1,1", 11},
        {"shorter", std::string("0,0"), false, {list[0], list[1]}, "1,1", 2},
        {"longer", std::string("1,1,1,1,1,1,1,1,1,1,1,0,0"), false, {}, "1,1,1,1,1,1,1,1,1,1,1,0,0", 11},
    };
    for (const auto& k : cases) {
        // Grants, the request log and the preferences outlast a row, so they are cleared before
        // the row's own values are set.
        Engine::Permission::Reset();
        Engine::PlayerPrefs::DeleteAll();
        if (k.stored) Engine::PlayerPrefs::SetString("Permissions", *k.stored);
        if (k.grantAll)
            for (auto& p : list)
                Engine::Permission::SetGranted(p, true);
        _console->Clear();
        // The routine runs without a phase machine, so null will do here. The phase must outlive
        // its routine; the host is destroyed first, at the end of the row.
        InitGameProcess init(nullptr);
        auto* host = Engine::GameObject::Create("host")->AddComponent<Framework::Core::BaseBehaviour>();
        auto h = host->StartCoroutine(init.AskForPermissions());
        int frames = 0;
        while (h.IsRunning() && frames < 100) {
            Step();
            ++frames;
        }
        EXPECT_FALSE(h.IsRunning()) << k.name;
        EXPECT_EQ(Engine::Permission::RequestLog(), k.requested) << k.name;
        EXPECT_EQ(Engine::PlayerPrefs::GetString("Permissions"), k.storedAfter) << k.name;
        EXPECT_EQ(_console->Count("代表权限已经申请了或者玩家自己拒绝了无需操作了:   "), k.skipLines)
            << k.name;
        EXPECT_EQ(_console->Count("unreadable"), k.name == "unreadable" ? 1u : 0u) << k.name;
        if (k.name == "all granted") {
            EXPECT_GE(frames, 10) << "one entry per frame";
        }
        Engine::Object::DestroyImmediate(host->GetGameObject());
    }
}

TEST_F(PhaseTest, AgreementFormButtons) {
    MakeApp();
    Step();
    UserInstructionForm* form = Form();
    ASSERT_NE(form, nullptr);
    form->OnClickBtn1();
    form->OnClickBtn2();
    auto urls = Engine::Application::OpenedURLs();
    ASSERT_EQ(urls.size(), 2u);
    // Only the end of the address is checked, so the location of the documents may change without
    // breaking the test.
    EXPECT_TRUE(urls[0].ends_with("/UserProtocol.txt")) << urls[0];
    EXPECT_TRUE(urls[1].ends_with("/UserPrivacyProtocol.txt")) << urls[1];
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
    form->OnClickCancle();
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    EXPECT_EQ(Current(), "INIT") << "declining never moves on";
}

}  // namespace
