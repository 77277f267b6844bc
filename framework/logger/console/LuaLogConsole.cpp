#include "framework/logger/console/LuaLogConsole.h"

#include "engine/lua/Lua.h"
#include "framework/logger/console/LogConsolrForm.h"

namespace Framework::Logger::Console {

void RegisterLuaClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;

    Engine::Lua::Bind<LogConsolrForm>("Framework.Logger.LogConsolrForm")
        .Base<Engine::MonoBehaviour>()
        .Constant("RED", LogConsolrForm::RED)
        .Constant("WHITE", LogConsolrForm::WHITE)
        .Constant("YELLOW", LogConsolrForm::YELLOW)
        .Static("SetLogVisible", &LogConsolrForm::SetLogVisible)
        .Static("SetWarnVisible", &LogConsolrForm::SetWarnVisible)
        .Static("SetErrorVisible", &LogConsolrForm::SetErrorVisible)
        .Static("Clear", &LogConsolrForm::Clear)
        .Static("Open", [] { return LogConsolrForm::Open(); })
        .StaticProperty("LogVisible", &LogConsolrForm::LogVisible)
        .StaticProperty("WarnVisible", &LogConsolrForm::WarnVisible)
        .StaticProperty("ErrorVisible", &LogConsolrForm::ErrorVisible)
        .StaticProperty("LogCount", [] { return static_cast<int>(LogConsolrForm::Logs().size()); })
        .StaticProperty("ShowedCount", [] { return static_cast<int>(LogConsolrForm::ShowedCount()); });
}

}  // namespace Framework::Logger::Console
