/*
 * Publishes the built-in log console to Lua as one class made of constants, static calls and
 * static properties, so a script can work the console's shared filters and entry lists without
 * holding a form object.
 */
#include "framework/logger/console/LuaLogConsole.h"

#include "engine/lua/Lua.h"
#include "framework/logger/console/LogConsolrForm.h"

namespace Framework::Logger::Console {

// The function-local flag is set before the binding starts, so a repeated call returns at once and
// the class is bound a single time.
void RegisterLuaClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;

    // Scripts find the class by this string, so its spelling must stay as it is even if the C++
    // name changes. The two counts are worked out on each read: with 10 entries kept and 4 passing
    // the filters, LogCount gives 10 and ShowedCount 4.
    Engine::Lua::Bind<LogConsolrForm>("Framework.Logger.LogConsolrForm")
        .Base<Engine::MonoBehaviour>()
        .Constant("RED", LogConsolrForm::RED)
        .Constant("WHITE", LogConsolrForm::WHITE)
        .Constant("YELLOW", LogConsolrForm::YELLOW)
        .Static("SetLogVisible", &LogConsolrForm::SetLogVisible, "isVisible",
                "Shows or hides plain log entries and rebuilds the shown list.")
        .Static("SetWarnVisible", &LogConsolrForm::SetWarnVisible, "isVisible",
                "Shows or hides warnings and rebuilds the shown list.")
        .Static("SetErrorVisible", &LogConsolrForm::SetErrorVisible, "isVisible",
                "Shows or hides errors and rebuilds the shown list.")
        .Static("Clear", &LogConsolrForm::Clear, "Empties the entry lists and refreshes.")
        .Static(
            "Open", [] { return LogConsolrForm::Open(); },
            "Switches consoles on and opens the built-in one (or returns the open one).")
        .StaticProperty("LogVisible", &LogConsolrForm::LogVisible, "Whether plain log entries are shown.")
        .StaticProperty("WarnVisible", &LogConsolrForm::WarnVisible, "Whether warnings are shown.")
        .StaticProperty("ErrorVisible", &LogConsolrForm::ErrorVisible, "Whether errors are shown.")
        .StaticProperty(
            "LogCount", [] { return static_cast<int>(LogConsolrForm::Logs().size()); },
            "Number of entries kept.")
        .StaticProperty(
            "ShowedCount", [] { return static_cast<int>(LogConsolrForm::ShowedCount()); },
            "Number of entries the filters let through.");
}

}  // namespace Framework::Logger::Console
