/*
 * Drives the application entry component through creation, frame events, focus changes, shutdown
 * and the start of its phases, with fake services standing in for the UI and the script host. The
 * fakes append to one call list that the fixture publishes through a global pointer, so tests can
 * compare the order of events across services. Work that the App posts or defers shows up after a
 * `Step`, which is why many checks come in pairs around one. The channel tests capture the SDK's
 * report callback and call it by hand to choose when initialisation succeeds or fails.
 */
#include <gtest/gtest.h>

#include <thread>

#include "api/gameprocess/IGameProcess.h"
#include "api/lua/ILuaManager.h"
#include "api/ui/IDialogPresenter.h"
#include "api/ui/IUIManager.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "framework/config/AppConst.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/thread/ThreadUtilitys.h"
#include "tests/core/Fixture.h"

using namespace Framework::Core;
using FoundationTest::SceneTest;

namespace {

// Points at the running fixture's list. The fakes are owned by the service registry and have no
// link to the fixture, so they write through this.
std::vector<std::string>* g_calls = nullptr;

class FakeUI : public Service, public Framework::UI::IUIManager, public IServerUninitHandler {
public:
    Framework::UI::IUILodingForm* LodingForm() override { return nullptr; }
    Engine::Transform* MainCanvas() override { return nullptr; }
    void Uninit() override { g_calls->push_back("uninit ui"); }
};

// Writes its name on teardown and can then throw, to show whether one failing service stops the
// others. The entry is made before the throw, so a failing teardown still appears in the list.
class Recorder : public Service, public IServerUninitHandler {
public:
    explicit Recorder(std::string n, bool fail = false) : name(std::move(n)), fail(fail) {}
    std::string name;
    bool fail;
    void Uninit() override {
        g_calls->push_back("uninit " + name);
        if (fail) throw std::runtime_error("teardown of " + name + " failed");
    }
};

class FakeLua : public ComponentService, public Framework::Lua::ILuaManager {
public:
    int startups = 0;
    // Set inside `Startup`, so it tells which thread ran the call, not which one asked for it.
    bool onMain = false;
    void Startup() override {
        ++startups;
        onMain = Engine::MainThread::IsMainThread();
    }
    std::shared_ptr<Framework::Lua::ILuaTable> NewTableAtGlobal() override { return nullptr; }
    void DoFile(const std::string&, Framework::Lua::ILuaTable&) override {}
    void Uninit() override {}
};

class AppTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        g_calls = &calls;
    }
    void TearDown() override {
        // The base teardown runs while `g_calls` is still set, so an `Uninit` called during it has
        // a list to write to.
        SceneTest::TearDown();
        g_calls = nullptr;
    }
    std::vector<std::string> calls;
};

// Checks that the static accessors and the component agree on one App, one main object and one
// facade, and that the phase manager is already registered with its four phases before any frame
// has run.
TEST_F(AppTest, CreationMakesTheSingleEntryPoint) {
    App* app = MakeApp();
    EXPECT_EQ(App::Instance(), app);
    EXPECT_EQ(Global::App(), app);
    EXPECT_EQ(app->GetGameObject()->Name(), "[Main]");
    EXPECT_TRUE(app->GetGameObject()->IsDontDestroyOnLoad());
    EXPECT_EQ(Engine::Application::TargetFrameRate(), 30);
    EXPECT_EQ(Global::MainObject(), app->GetGameObject());
    EXPECT_EQ(Global::GameFacade(), app->GameFacade());
    EXPECT_EQ(App::Channel(), "c");
    EXPECT_EQ(App::Area(), "a");
    auto* pm = Services::GetService<Framework::GameProcess::IGameProcessManager>();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->ProcessCount(), 4);
}

TEST_F(AppTest, ASecondEntryComponentIsRefusedAndGone) {
    App* first = MakeApp();
    // `Ref` tracks the object's lifetime, which a raw pointer could not: the second App is refused
    // at once but is seen as gone only after the next `Step`.
    Engine::Ref<App> second(Engine::GameObject::Create("other")->AddComponent<App>());
    auto ex = _console->Texts(Engine::LogType::Exception);
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_NE(ex[0].find("存在多个App组件对象，请确保只有唯一一个入口"), std::string::npos) << ex[0];
    Step();
    EXPECT_FALSE(second) << "the second App is destroyed";
    EXPECT_EQ(App::Instance(), first);
    EXPECT_EQ(Global::App(), first);
    int managers = 0;
    // A refused App that had registered its services before noticing the first one would show up
    // here as a second manager.
    for (auto* s : Services::AllService())
        if (dynamic_cast<Framework::GameProcess::IGameProcessManager*>(s)) ++managers;
    EXPECT_EQ(managers, 1) << "the phase machine is registered once";
}

TEST_F(AppTest, FrameEventsFollowTheEngineHooks) {
    App* app = MakeApp();
    Step();  // the phases start and settle
    std::vector<std::string> order;
    app->AddOnGameUpdateEvent([&] { order.push_back("update1"); });
    auto id = app->AddOnGameUpdateEvent([&] { order.push_back("update2"); });
    app->AddOnGameLateUpdateEvent([&] { order.push_back("late"); });
    app->AddOnGameFixedUpdateEvent([&] { order.push_back("fixed"); });
    Step(1, 0.05f);  // two physics steps of 0.02 s fit in 0.05 s (plus what was left over)
    // Physics steps may number two or more, depending on time left over from earlier frames.
    // Cutting that many entries off the front leaves the expected list only if all of them came
    // before the updates.
    int fixed = static_cast<int>(std::count(order.begin(), order.end(), "fixed"));
    EXPECT_GE(fixed, 2);
    std::vector<std::string> rest(order.begin() + fixed, order.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"update1", "update2", "late"}));
    order.clear();
    app->RemoveOnGameUpdateEvent(id);
    // A frame of zero length adds no physics time, so just the update and late handlers run.
    Step(1, 0.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"update1", "late"}));
}

TEST_F(AppTest, FocusChangesReachThePauseCallbackAndItsErrorsAreDiscarded) {
    App* app = MakeApp();
    Step();
    std::vector<bool> seen;
    _runtime->SetFocus(false);  // nothing set: nothing happens
    // Throws after recording, so the second focus change also shows that one failure does not
    // disconnect the callback.
    app->_onGamePause = [&](bool f) {
        seen.push_back(f);
        throw std::runtime_error("script error");
    };
    _runtime->SetFocus(true);
    _runtime->SetFocus(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(_console->Count("script error"), 0u);
}

TEST_F(AppTest, ShutdownTellsTheScriptRemovesTheUIAndTearsDownInReverse) {
    App* app = MakeApp();
    Step();
    // The registration order is first, UI, failing, last. Teardown is expected in reverse, with
    // the throwing service in the middle so that "first" proves the loop went on.
    Services::AddService(std::make_shared<Recorder>("first"));
    Services::AddService<Framework::UI::IUIManager>(std::make_shared<FakeUI>());
    Services::AddService(std::make_shared<Recorder>("failing", true));
    Services::AddService(std::make_shared<Recorder>("last"));
    int overs = 0;
    app->_over = [&] {
        ++overs;
        calls.push_back("over");
        throw std::runtime_error("over failed");
    };
    app->_onGamePause = [&](bool) { calls.push_back("pause"); };
    app->AddOnGameUpdateEvent([&] { calls.push_back("update"); });
    // Deactivation alone runs the script's `over` callback and takes out the UI service; the other
    // services wait for the destruction below.
    app->GetGameObject()->SetActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"over", "uninit ui"}));
    EXPECT_EQ(_console->Count("over failed"), 1u) << "the script's error is logged";
    EXPECT_EQ(Global::UIManager(), nullptr);
    Engine::Object::DestroyImmediate(app->GetGameObject());
    EXPECT_EQ(overs, 1);
    // Neither "over" nor "uninit ui" appears twice, so the destruction does not repeat what
    // deactivation did. "pause" and "update" are missing because neither callback ran.
    EXPECT_EQ(calls, (std::vector<std::string>{"over", "uninit ui", "uninit last", "uninit failing",
                                               "uninit first"}));
    EXPECT_EQ(_console->Count("teardown of failing failed"), 1u);
    EXPECT_EQ(Services::Count(), 0u);
    EXPECT_EQ(App::Instance(), nullptr);
}

TEST_F(AppTest, StartupGameStartsTheLuaHostOnTheMainThreadInTheNextDrain) {
    App* app = MakeApp();
    Step();
    app->StartupGame();  // no Lua manager: says so
    Step();
    EXPECT_EQ(_console->Count("no Lua manager"), 1u);
    auto* lua = app->GetGameObject()->AddComponent<FakeLua>();
    Services::AddService<Framework::Lua::ILuaManager>(lua);
    // Joining first means that `StartupGame` has returned before the count is read. Zero then
    // shows that the call queued the start instead of running it on the calling thread.
    std::thread([app] { app->StartupGame(); }).join();
    EXPECT_EQ(lua->startups, 0) << "posted, not run";
    Step();
    EXPECT_EQ(lua->startups, 1);
    EXPECT_TRUE(lua->onMain);
}

}  // namespace

namespace {

// Records the dialogs and presses the first button when told to.
class HeldDialogs : public Framework::UI::IDialogPresenter {
public:
    // Just stores the request; the test calls the button's handler itself, so it can look at the
    // state before the press.
    void Present(const Framework::UI::DialogRequest& r) override { shown.push_back(r); }
    std::vector<Framework::UI::DialogRequest> shown;
};

class PcChannelTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        AppConst::GameAgencyId = AppConst::GameAgencyType::QUILLMERE_PC_ID;
        // Keeps the report function instead of starting an SDK, so the test decides when a result
        // arrives and what it says.
        App::SetChannelSdkInit([this](App::ChannelSdkReport r) { report = std::move(r); });
    }
    void TearDown() override {
        // The hook captures the fixture and lives in static state, so it has to be cleared before
        // the fixture goes away. The agency id is restored for the same reason: later tests would
        // inherit it.
        App::SetChannelSdkInit(nullptr);
        Framework::UI::DialogPresenter::SetPresenter(nullptr);
        AppConst::GameAgencyId = AppInfo::GameAgencyId;
        AppTest::TearDown();
    }
    // The manager exists before the phases run, so a current phase is the sign that they have
    // started.
    bool PhasesStarted() {
        auto* pm = Services::GetService<Framework::GameProcess::IGameProcessManager>();
        return pm && pm->Current();
    }
    App::ChannelSdkReport report;
};

}  // namespace

TEST_F(PcChannelTest, ThePhasesStartOnlyOnASuccessfulInitReport) {
    MakeApp();
    Step();
    ASSERT_TRUE(report) << "the App handed the SDK its hook";
    EXPECT_FALSE(PhasesStarted());
    // A successful report of another kind, so the App has to check the name as well as the flag.
    report("Login", true, "");
    Step();
    EXPECT_FALSE(PhasesStarted()) << "other reports are ignored";
    report("Init", true, "初始化成功");
    Step();
    EXPECT_TRUE(PhasesStarted());
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
}

TEST_F(PcChannelTest, AFailedInitShowsADialogAndQuitsWithItsOwnStatus) {
    auto dialogs = std::make_shared<HeldDialogs>();
    Framework::UI::DialogPresenter::SetPresenter(dialogs);
    // Counted apart from the presenter, because the fatal event is a separate channel from the
    // dialog itself.
    int fatal = 0;  // what a headless run counts as a failed run
    auto sub = Framework::UI::DialogPresenter::OnFatalShown().Subscribe(
        [&](const Framework::UI::DialogRequest&) { ++fatal; });
    MakeApp();
    Step();
    report("Init", false, "cannot open library x.so");
    Step();
    // The handler refers to the local `fatal`, so it must be removed before the test returns.
    Framework::UI::DialogPresenter::OnFatalShown().Unsubscribe(sub);
    EXPECT_EQ(fatal, 1);
    EXPECT_FALSE(PhasesStarted());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].text.find("cannot open library x.so"), std::string::npos);
    EXPECT_FALSE(Engine::Application::IsQuitRequested()) << "the player reads the dialog first";
    ASSERT_EQ(dialogs->shown[0].buttons.size(), 1u);
    // Pressing the button is what requests the quit, with the exit code that marks a failed
    // channel SDK.
    dialogs->shown[0].buttons[0].onClick();
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    EXPECT_EQ(Engine::Application::ExitCode(), App::kExitChannelSdkFailed);
    report("Init", true, "");
    Step();
    EXPECT_FALSE(PhasesStarted()) << "a late success does not start a quitting game";
}

TEST_F(PcChannelTest, WithoutADialogPresenterAFailedInitQuitsAtOnce) {
    MakeApp();
    Step();
    report("Init", false, "GameEngine_Init_f failed");
    // Checked without a `Step`: with nobody to press a button, the quit is requested during the
    // report call itself.
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    EXPECT_EQ(Engine::Application::ExitCode(), App::kExitChannelSdkFailed);
    // With no presenter the message goes to the console, so the reason for the quit is still on
    // record.
    EXPECT_EQ(_console->Count("[Dialog] 提示: 平台初始化失败"), 1u);
}
