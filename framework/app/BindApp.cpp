// The entry component as scripts see it: Framework.Core.App and Global.App.
// The app library sits above the Lua host, so it adds these to the host classes.
#include "framework/app/BindApp.h"

#include <memory>

#include "engine/core/Console.h"
#include "engine/lua/Lua.h"
#include "framework/app/App.h"
#include "framework/core/Global.h"
#include "framework/lua/HostClasses.h"
#include "framework/thread/CoroutineUitlitys.h"

namespace Framework::AppCore {

namespace {

namespace L = Engine::Lua;
using namespace Framework::Core;
using L::Bind;

// Frame callbacks from Lua: an error is logged and the other subscribers still
// run; once the Lua state that owns the function is gone the callback does nothing.
App::Callback FrameCallback(L::Function fn) {
    return [fn = std::move(fn)] {
        if (!fn.IsAlive()) return;
        try {
            fn.Action();
        } catch (const std::exception& e) {
            Engine::Console::LogException(e);
        }
    };
}

void BindApp() {
    Bind<Global>("Framework.Core.Global").StaticProperty("App", &Global::App);

    Bind<App>("Framework.Core.App")
        .Base<Engine::MonoBehaviour>()
        .Property("_startScriptName", &App::_startScriptName)
        .Property("_channelName", &App::_channelName)
        .Property("_target", &App::_target)
        .Property("_mode", &App::_mode)
        .Property("_area", &App::_area)
        .Property("_isNewWelfare", &App::_isNewWelfare)
        .Property("GameFacade", &App::GameFacade)
        .StaticProperty("Channel", &App::Channel)
        .StaticProperty("Target", &App::Target)
        .StaticProperty("Mode", &App::Mode)
        .StaticProperty("Area", &App::Area)
        .StaticProperty("IsNewWelfare", &App::IsNewWelfare)
        .Method("AddOnGameUpdateEvent",
                [](App& a, L::Function fn) { return a.AddOnGameUpdateEvent(FrameCallback(std::move(fn))); })
        .Method("RemoveOnGameUpdateEvent", &App::RemoveOnGameUpdateEvent)
        .Method(
            "AddOnGameLateUpdateEvent",
            [](App& a, L::Function fn) { return a.AddOnGameLateUpdateEvent(FrameCallback(std::move(fn))); })
        .Method("RemoveOnGameLateUpdateEvent", &App::RemoveOnGameLateUpdateEvent)
        .Method(
            "AddOnGameFixedUpdateEvent",
            [](App& a, L::Function fn) { return a.AddOnGameFixedUpdateEvent(FrameCallback(std::move(fn))); })
        .Method("RemoveOnGameFixedUpdateEvent", &App::RemoveOnGameFixedUpdateEvent)
        .Method("StartupGame", &App::StartupGame)
        .Method("QuitGame", &App::QuitGame)
        // CreateCoroutineUitlitys() -> a routine registry of the scripts' own
        .Method("CreateCoroutineUitlitys", [](App& a) {
            return std::shared_ptr<Common::ICoroutineUitlitys>(a.CreateCoroutineUitlitys());
        });
}

}  // namespace

void RegisterLuaClasses() {
    Framework::Lua::AddHostClassBinder(&BindApp);
}

}  // namespace Framework::AppCore
