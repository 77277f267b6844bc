// The game phase's Lua path in process: App::StartupGame starts the Lua host on
// the main thread and runs the entry script in its own table with this and
// self; start runs once, onGamePause follows the focus, over runs at shutdown.
#include <thread>

#include "api/gameprocess/IGameProcess.h"
#include "engine/core/Time.h"
#include "framework/app/App.h"
#include "framework/core/Services.h"
#include "tests/lua/LuaHostFixture.h"

using namespace LuaHostTest;
using Engine::Lua::Table;

namespace {

class LuaGameTest : public LuaHost {
protected:
    // The entry component without its phases.
    Framework::Core::App* MakeApp(const std::string& script) {
        // The object stays inactive while the component is added and its script name is set, so
        // the App already has the name when SetActive(true) wakes it.
        Engine::GameObject* go = Inactive("App");
        auto* app = go->AddComponent<Framework::Core::TestApp>();
        app->_startScriptName = script;
        go->SetActive(true);
        // This comes after SetActive so that a manager registered during activation is removed as
        // well.
        Framework::Core::Services::RemoveServices<Framework::GameProcess::IGameProcessManager>();
        return app;
    }
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        // Lua arrays count from 1. IsAlive is tested before Length, so a missing events table
        // gives an empty list.
        Table t = _lua->Get<Table>("events");
        for (std::int64_t i = 1; t.IsAlive() && i <= t.Length(); ++i)
            out.push_back(t.Get<std::string>(i));
        return out;
    }
};

// The script runs in its own table, so it creates events through _G, where the host can read it.
// note looks up sink at each call, so a sink set later still gets the events after it. rawget
// shows that this is stored in the script's table itself and not found through the global
// fallback.
const char* kEntry = R"(
_G.events = {}
local function note(e) events[#events + 1] = e; if sink then sink(e) end end
note("top this=" .. tostring(rawget(this, "this") == this) .. " self=" .. self._startScriptName ..
     " frame=" .. Engine.Time.frameCount)
function start() note("start") end
function onGamePause(focused) note("pause " .. tostring(focused)) end
function over() note("over") end
)";

TEST_F(LuaGameTest, StartupGameRunsTheEntryScriptOnTheMainThreadAndForwardsFocusAndShutdown) {
    UseScripts({{"game/main.lua", kEntry}});
    Manager();
    Framework::Core::App* app = MakeApp("main");
    _runtime->Step(0.1f);
    const int frame = Engine::Time::FrameCount();
    // The join means StartupGame has returned before the check below. The request only takes
    // effect in the next Step, on the thread that drives the runtime.
    std::thread([app] { app->StartupGame(); }).join();  // any thread may ask
    EXPECT_FALSE(_lua->IsStarted()) << "nothing runs inside StartupGame";
    _runtime->Step(0.1f);
    ASSERT_TRUE(_lua->IsStarted());
    // The script's top level runs one frame after the recorded one: with frame at 1, the note
    // reads frame=2. start follows in the same Step.
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "top this=true self=main frame=" + std::to_string(frame + 1), "start"}));
    EXPECT_TRUE(_lua->Get<Engine::Lua::Value>("start").IsNil()) << "its functions live in its own table";
    // Seen from the host from here on: the state closes with the App.
    std::vector<std::string> seen;
    // The events table goes with the Lua state, so Events() could not show what over wrote. The
    // sink copies each event into a C++ vector that outlives the state.
    _lua->Set("sink",
              std::function<void(std::string)>([&seen](std::string e) { seen.push_back(std::move(e)); }));
    _runtime->SetFocus(false);
    _runtime->SetFocus(true);
    // These extra frames must add no event, which shows that start does not run again.
    _runtime->RunFrames(3, 0.1f);
    Engine::Object::DestroyImmediate(app->GetGameObject());
    EXPECT_EQ(seen, (std::vector<std::string>{"pause false", "pause true", "over"}));
    EXPECT_FALSE(_lua->IsStarted()) << "the registry's teardown closed the state";
    EXPECT_TRUE(_console->Errors().empty());
}

TEST_F(LuaGameTest, AnEntryScriptWithoutItsFunctionsRunsItsTopLevelOnly) {
    UseScripts({{"game/bare.lua", "_G.ran = (_G.ran or 0) + 1"}});
    Manager();
    Framework::Core::App* app = MakeApp("bare");
    app->StartupGame();
    _runtime->Step(0.1f);
    // A second run of the top level would make this 2.
    EXPECT_EQ(_lua->Get<int>("ran"), 1);
    _runtime->SetFocus(false);
    _runtime->SetFocus(true);
    Engine::Object::DestroyImmediate(app->GetGameObject());
    EXPECT_TRUE(_console->Errors().empty());
}

TEST_F(LuaGameTest, AMissingEntryScriptIsReportedAndNothingElseRuns) {
    UseScripts({{"game/other.lua", "_G.ran = true"}});
    Manager();
    Framework::Core::App* app = MakeApp("main");
    app->StartupGame();
    _runtime->Step(0.1f);
    EXPECT_EQ(_console->Count("no script 'main' in the script loaders"), 1u);
    // other.lua is in the bundle and could be loaded, so a nil here means no other script was
    // taken in place of the missing one.
    EXPECT_TRUE(_lua->Get<Engine::Lua::Value>("ran").IsNil());
}

}  // namespace
