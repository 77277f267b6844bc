// Framework.Logger for scripts: the named loggers with every level form, the
// log manager (Global.LogManager), the static logger with its report context
// fields, the level switches and the main-thread hand-off.
#include <optional>
#include <stdexcept>
#include <string>

#include "api/logger/ILogger.h"
#include "engine/lua/Lua.h"
#include "framework/core/Global.h"
#include "framework/core/LogManager.h"
#include "framework/logger/Logger.h"
#include "framework/logger/LoggerHelper.h"
#include "framework/lua/Bindings.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;

namespace {

using Framework::Core::FormatArgs;
using Framework::Core::FormatValue;

FormatValue ToFormatValue(const L::Value& v) {
    switch (v.GetKind()) {
        case L::Value::Kind::Nil:
            return FormatValue();
        case L::Value::Kind::Boolean:
            return FormatValue(v.AsBool());
        case L::Value::Kind::Integer:
            return FormatValue(v.AsInteger());
        case L::Value::Kind::Number:
            return FormatValue(v.AsNumber());
        case L::Value::Kind::String:
            return FormatValue(v.AsString());
        // Kinds without a case of their own, such as tables and functions, are passed on as their
        // text.
        default:
            return FormatValue(v.ToString());
    }
}

// The argument array of a composite format: a Lua sequence (nil is empty).
FormatArgs ToFormatArgs(const L::Table& t) {
    FormatArgs args;
    // Returns before the table is measured or indexed, so an absent argument list formats like one
    // with no arguments.
    if (t.IsEmpty()) return args;
    const std::int64_t n = t.Length();
    args.reserve(static_cast<std::size_t>(n));
    // Lua sequences start at 1 while placeholders start at {0}, so t[1] fills {0}. For {"hp", 40}
    // the loop runs with i = 1 and 2, giving {0} = "hp" and {1} = 40. A nil met within the length
    // still adds an entry, which keeps the later arguments at their positions.
    for (std::int64_t i = 1; i <= n; ++i)
        args.push_back(ToFormatValue(t.Get<L::Value>(i)));
    return args;
}

// The statics of the hand-off component, without the component itself.
struct LoggerHelperStatics {};

// A Lua error value stands in for the exception object.
struct ScriptException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Lets scripts log values of any kind: a string is taken as it is, anything else goes through
// ToString. The level methods, EngineLogger.Format and the one-argument Logger.Log all use it.
std::string Text(const L::Value& v) {
    return v.GetKind() == L::Value::Kind::String ? v.AsString() : v.ToString();
}

// Binds the three script forms of one log level. The member pointers are template parameters, so
// the lambdas need no captures. Plain and WithException share one script name and differ by
// argument count; the third form adds "Format" to the name, so "Warn" also gives "WarnFormat".
template <void (Logger::ILogger::*Plain)(std::string_view),
          void (Logger::ILogger::*WithException)(std::string_view, const std::exception&),
          void (Logger::ILogger::*Formatted)(std::string_view, const FormatArgs&)>
void BindLevel(L::ClassBuilder<Logger::ILogger>& b, const std::string& name) {
    using Logger::ILogger;
    // The exception form wraps the script's error value in a temporary ScriptException, which
    // lives until the call ends; a logger has to take what it needs from the reference before
    // returning.
    b.Method(
         name, [](ILogger& l, const L::Value& message) { (l.*Plain)(Text(message)); }, "message",
         "Logs a message at this level, with an error text if given.")
        .Method(
            name,
            [](ILogger& l, const L::Value& message, const L::Value& exception) {
                (l.*WithException)(Text(message), ScriptException(Text(exception)));
            },
            "message, exception", "")
        .Method(
            name + "Format",
            [](ILogger& l, const std::string& format, const L::Table& args) {
                (l.*Formatted)(format, ToFormatArgs(args));
            },
            "format, args", "Logs at this level a format with {0}, {1} ... filled from a list of arguments.");
}

}  // namespace

void BindLoggers() {
    using Framework::Logger::EngineLogger;
    using Framework::Logger::ILogger;
    using Framework::Logger::ILogManager;
    using Framework::Logger::LoggerHelper;
    using LoggerClass = Framework::Logger::Logger;
    using Framework::Logger::LoggerConst;

    // The builder is kept in a variable because BindLevel takes it by reference and adds the
    // methods of one level per call.
    auto logger = Bind<ILogger>("Framework.Logger.ILogger").Summary("A named logger.");
    logger.Property("Name", &ILogger::Name, "The logger's name.");
    // `&ILogger::Debug` appears twice on purpose. It is an overloaded name, and the type of each
    // template parameter selects the overload: first the one taking a message, then the one that
    // also takes an exception. The order of the three arguments must stay as it is.
    BindLevel<&ILogger::Debug, &ILogger::Debug, &ILogger::DebugFormat>(logger, "Debug");
    BindLevel<&ILogger::Info, &ILogger::Info, &ILogger::InfoFormat>(logger, "Info");
    BindLevel<&ILogger::Warn, &ILogger::Warn, &ILogger::WarnFormat>(logger, "Warn");
    BindLevel<&ILogger::Error, &ILogger::Error, &ILogger::ErrorFormat>(logger, "Error");
    BindLevel<&ILogger::Fatal, &ILogger::Fatal, &ILogger::FatalFormat>(logger, "Fatal");

    // Naming ILogger as the base ties this class to the interface bound above, so the level
    // methods are not bound a second time here.
    Bind<EngineLogger>("Framework.Logger.EngineLogger")
        .Summary("A logger writing to the engine log.")
        .Base<ILogger>()
        .Constructor<std::string>("name", "A logger of that name writing to the engine log.")
        .Method(
            "Format",
            [](const EngineLogger& l, const L::Value& message, const std::string& level) {
                // The level is a script string, and the pointer from c_str() is valid just for the
                // duration of this call.
                return l.Format(Text(message), level.c_str());
            },
            "message, level", "A message as the logger writes it at a level.")
        .Constant("DEBUG", EngineLogger::DEBUG)
        .Constant("INFO", EngineLogger::INFO)
        .Constant("WARN", EngineLogger::WARN)
        .Constant("ERROR", EngineLogger::ERROR)
        .Constant("FATAL", EngineLogger::FATAL);

    // GlobalLogger and GetLogger return references, and taking their address hands the script the
    // manager's own logger instead of a copy.
    Bind<ILogManager>("Framework.Logger.ILogManager")
        .Summary("Finds loggers by name.")
        .Property(
            "GlobalLogger", [](ILogManager& m) { return &m.GlobalLogger(); },
            "The logger of the whole client.")
        .Method(
            "GetLogger", [](ILogManager& m, const std::string& name) { return &m.GetLogger(name); }, "name",
            "The logger of that name.");
    Bind<Core::Global>("Framework.Core.Global")
        .StaticProperty(
            "LogManager", [] { return &Core::Global::LogManager(); }, "The log manager.");

    // The alias LoggerClass is needed because Logger names both a namespace and the class inside
    // it. The report fields are bound by address, so a script reads their current values and not
    // ones captured when the bindings were made. Several functions are bound twice under one name,
    // once with a message and once with a message and an argument table; the table form converts
    // its arguments with ToFormatArgs before the native call, including the forms that log from a
    // later frame, so later changes to the Lua table do not alter the list.
    Bind<LoggerClass>("Framework.Logger.Logger")
        .Summary("The client log and its error reports.")
        .StaticProperty("ClientVerstion", &LoggerClass::ClientVerstion,
                        "Client version written into reports.")
        .StaticProperty("LoginUid", &LoggerClass::LoginUid, "Logged-in user id written into reports.")
        .StaticProperty("LocalIP", &LoggerClass::LocalIP, "Local address written into reports.")
        .StaticProperty("PlatName", &LoggerClass::PlatName, "Platform name written into reports.")
        .StaticProperty("SceneName", &LoggerClass::SceneName, "Scene name written into reports.")
        .StaticProperty("PlatChannel", &LoggerClass::PlatChannel, "Platform channel written into reports.")
        .StaticProperty(
            "DEBUG_BUILD_VER", [] { return LoggerClass::DEBUG_BUILD_VER(); },
            "Whether this is a debug build.")
        .StaticProperty(
            "UseTime", [] { return LoggerClass::UseTime(); }, "Always 0 (kept for scripts that read it).")
        .StaticProperty(
            "UseMemory", [] { return LoggerClass::UseMemory(); },
            "Heap in use, in whole mebibytes (\"37 mb\").")
        .Static(
            "Log", [](const L::Value& o) { LoggerClass::Log(FormatValue(Text(o))); }, "message",
            "Logs a message (with {0} ... filled from a table of arguments if given).")
        .Static(
            "Log", [](const std::string& s, const L::Table& p) { LoggerClass::Log(s, ToFormatArgs(p)); },
            "message, args", "")
        .Static(
            "LogToMainThread", [](const std::string& s) { LoggerClass::LogToMainThread(s); }, "message",
            "Logs a message from the main thread's next frame.")
        .Static(
            "LogToMainThread",
            [](const std::string& s, const L::Table& p) { LoggerClass::LogToMainThread(s, ToFormatArgs(p)); },
            "message, args", "")
        .Static(
            "LogErrorToMainThread", [](const std::string& s) { LoggerClass::LogErrorToMainThread(s); },
            "message", "Logs an error from the main thread's next frame.")
        .Static(
            "LogErrorToMainThread",
            [](const std::string& s, const L::Table& p) {
                // The arguments are converted here, on the calling thread, so the deferred part of
                // the work does not have to read the Lua table.
                LoggerClass::LogErrorToMainThread(s, ToFormatArgs(p));
            },
            "message, args", "")
        .Static(
            "Assert", [](bool c, const std::string& s) { LoggerClass::Assert(c, s); }, "condition, message",
            "Logs an error when the condition is false.")
        .Static(
            "Assert",
            [](bool c, const std::string& s, const L::Table& p) {
                // ToFormatArgs runs before Assert looks at the condition, so a passing assertion
                // with a table of ten arguments still converts all ten. This matters in code that
                // runs every frame.
                LoggerClass::Assert(c, s, ToFormatArgs(p));
            },
            "condition, message, args", "")
        .Static(
            "LogError", [](const std::string& s) { LoggerClass::LogError(s); }, "message",
            "Logs an error (with {0} ... filled from a table of arguments if given).")
        .Static(
            "LogError",
            [](const std::string& s, const L::Table& p) { LoggerClass::LogError(s, ToFormatArgs(p)); },
            "message, args", "")
        .Static(
            "LogStackTrace", [](const std::string& s) { LoggerClass::LogStackTrace(s); }, "message",
            "Logs a message with the Lua stack trace.")
        .Static(
            "AddError",
            [](const std::optional<std::string>& s) {
                // A nil message is accepted and ignored, so scripts can pass on an optional error
                // without testing it first; nothing is added to the list.
                if (s) LoggerClass::AddError(*s);
            },
            "message", "Adds an error to the report list.")
        .Static("CheckReportError", &LoggerClass::CheckReportError,
                "Sends the collected errors when there are any.")
        .Static("DealWithReportError", &LoggerClass::DealWithReportError, "Handles the collected errors.")
        .Static(
            "SendToHttpSvr",
            [](const std::optional<std::string>& s) {
                // As with AddError, nil ends here and no request is made.
                if (s) LoggerClass::SendToHttpSvr(*s);
            },
            "message", "Sends a text to the report server.")
        .Static("OnUploadStringCompleted", &LoggerClass::OnUploadStringCompleted, "succeeded, detail",
                "Handles the end of a report upload.")
        .Static("Watch", &LoggerClass::Watch, "Does nothing (kept for scripts that call it).")
        // Inspection: the entries waiting to be sent.
        .Static(
            "ErrorList", [] { return LoggerClass::ErrorList(); }, "The errors collected for the report.");

    // The switches are bound by address too, so scripts see the same values that native code
    // reads, even after a change at run time.
    Bind<LoggerConst>("Framework.Logger.LoggerConst")
        .Summary("Which levels are logged.")
        .StaticProperty("IsDebugEnabled", &LoggerConst::IsDebugEnabled, "Whether debug messages are logged.")
        .StaticProperty("IsInfoEnabled", &LoggerConst::IsInfoEnabled, "Whether messages are logged.")
        .StaticProperty("IsWarnEnabled", &LoggerConst::IsWarnEnabled, "Whether warnings are logged.")
        .StaticProperty("IsErrorEnabled", &LoggerConst::IsErrorEnabled, "Whether errors are logged.")
        .StaticProperty("IsFatalEnabled", &LoggerConst::IsFatalEnabled, "Whether fatal errors are logged.");

    // Gives scripts the names for the first argument of LoggerHelper.LogToMainThread, bound just
    // below; a new LOG_TYPE value has to be added here before a script can name it.
    L::BindEnum<LoggerHelper::LOG_TYPE>("Framework.Logger.LoggerHelper.LOG_TYPE")
        .Value("LOG", LoggerHelper::LOG_TYPE::LOG)
        .Value("LOG_ERR", LoggerHelper::LOG_TYPE::LOG_ERR);
    Bind<LoggerHelperStatics>("Framework.Logger.LoggerHelper")
        .Summary("Log shortcuts.")
        .Static(
            "LogToMainThread",
            [](LoggerHelper::LOG_TYPE type, std::string msg) {
                // `msg` is taken by value and moved on, which spares a copy of the text on its way
                // to the main thread.
                LoggerHelper::LogToMainThread(type, std::move(msg));
            },
            "type, msg", "Logs at a level from the main thread's next frame.")
        .Static(
            "CheckReport", [] { Framework::Logger::Logger::CheckReportError(); },
            "Sends collected errors when there are any.");
}

}  // namespace Framework::Lua::Bindings
