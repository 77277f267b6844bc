// The entry component as scripts see it: Framework.Core.App and Global.App.
// The app library sits above the Lua host, so it adds these to the host classes.
#include "framework/app/BindApp.h"

#include <memory>

#include "engine/lua/Lua.h"
#include "framework/app/App.h"
#include "framework/core/Global.h"
#include "framework/lua/HostClasses.h"
#include "framework/lua/LuaBound.h"
#include "framework/thread/CoroutineUitlitys.h"

namespace Framework::AppCore {

namespace {

namespace L = Engine::Lua;
using namespace Framework::Core;
using L::Bind;

// Frame callbacks from Lua: an error is logged and the other subscribers still
// run; once the Lua state that owns the function is gone the callback does nothing.
App::Callback FrameCallback(L::Function fn) {
    // The closure owns the moved-in Lua function, so the function stays referenced for as long as
    // the event holds the handler. It is let go when the subscription is removed by its id.
    return [fn = std::move(fn)] { Lua::CallIfAliveLogged(fn); };
}

// The three Add methods go through lambdas because a script passes an L::Function while App takes
// a std::function, and FrameCallback bridges the two. The id that comes back is what the matching
// Remove method needs, so a script has to keep it: a handler cannot be removed by passing the
// function again.
void BindApp() {
    Bind<Global>("Framework.Core.Global").StaticProperty("App", &Global::App, "The application object.");

    // GameFacade hands out a raw pointer, so ownership stays with the App. CreateCoroutineUitlitys
    // is the opposite case: its unique_ptr is turned into a shared_ptr, which passes ownership to
    // the script side.
    Bind<App>("Framework.Core.App")
        .Summary("The application object: start, quit, frame handlers.")
        .Base<Engine::MonoBehaviour>()
        .Property("_startScriptName", &App::_startScriptName, "Name of the first script.")
        .Property("_channelName", &App::_channelName, "Channel name setting.")
        .Property("_target", &App::_target, "Target setting.")
        .Property("_mode", &App::_mode, "Mode setting.")
        .Property("_area", &App::_area, "Area setting.")
        .Property("_isNewWelfare", &App::_isNewWelfare, "Welfare setting.")
        .Property("GameFacade", &App::GameFacade, "The game facade.")
        .StaticProperty("Channel", &App::Channel, "Channel.")
        .StaticProperty("Target", &App::Target, "Target.")
        .StaticProperty("Mode", &App::Mode, "Mode.")
        .StaticProperty("Area", &App::Area, "Area.")
        .StaticProperty("IsNewWelfare", &App::IsNewWelfare, "Welfare flag.")
        .Method(
            "AddOnGameUpdateEvent",
            [](App& a, L::Function fn) { return a.AddOnGameUpdateEvent(FrameCallback(std::move(fn))); },
            "fn: fun()", "Adds a handler run every frame; returns its id.")
        .Method("RemoveOnGameUpdateEvent", &App::RemoveOnGameUpdateEvent, "id",
                "Removes a frame handler by id.")
        .Method(
            "AddOnGameLateUpdateEvent",
            [](App& a, L::Function fn) { return a.AddOnGameLateUpdateEvent(FrameCallback(std::move(fn))); },
            "fn: fun()", "Adds a handler run late every frame; returns its id.")
        .Method("RemoveOnGameLateUpdateEvent", &App::RemoveOnGameLateUpdateEvent, "id",
                "Removes a late-frame handler by id.")
        .Method(
            "AddOnGameFixedUpdateEvent",
            [](App& a, L::Function fn) { return a.AddOnGameFixedUpdateEvent(FrameCallback(std::move(fn))); },
            "fn: fun()", "Adds a handler run every fixed step; returns its id.")
        .Method("RemoveOnGameFixedUpdateEvent", &App::RemoveOnGameFixedUpdateEvent, "id",
                "Removes a fixed-step handler by id.")
        .Method("StartupGame", &App::StartupGame, "Starts the game.")
        .Method("QuitGame", &App::QuitGame, "Quits the game.")
        .Method(
            "CreateCoroutineUitlitys",
            [](App& a) { return std::shared_ptr<Common::ICoroutineUitlitys>(a.CreateCoroutineUitlitys()); },
            "A new registry of routines the script starts and stops by handle.");
}

}  // namespace

// Hands BindApp to the host as a binder and does not call it here. There is no flag in this
// function, so the promise that repeated calls are harmless rests on AddHostClassBinder being
// given the same function address each time.
void RegisterLuaClasses() {
    Framework::Lua::AddHostClassBinder(&BindApp);
}

}  // namespace Framework::AppCore
