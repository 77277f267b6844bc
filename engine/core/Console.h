#pragma once
// The engine console: one place where every log line of the process goes, with
// the engine's channels and a log-message event that observers (error reports,
// the in-game console) hook.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace Engine {

// Numbering matches the engine's log types: scripts and error filters rely on it.
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

// Where console lines are written. The default sink writes to stderr, turning
// rich-text colour tags into ANSI colours on a terminal and stripping them otherwise.
using ConsoleSink = std::function<void(LogType, std::string_view line)>;

class Console {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogAssertion(std::string_view message);
    // Exceptions carry their own stack text.
    static void LogException(std::string_view message, std::string_view stackTrace = {});
    static void LogException(const std::exception& e);

    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    // Raised for every line: (condition, stackTrace, type). Raised on the thread
    // that logged; handlers that touch the scene must hand off to the main thread.
    static Event<const std::string&, const std::string&, LogType>& OnLogMessage();

    // Lines below this level are not written to the sink (the event still fires).
    // Order of severity: Log < Warning < Error/Assert/Exception.
    static void SetMinimumLevel(LogType level);
    static LogType MinimumLevel();

    static void SetSink(ConsoleSink sink);  // empty: restore the default sink
    static void ResetSink() { SetSink({}); }

    // Colour handling of the default sink: Auto follows isatty(stderr).
    enum class ColorMode { Auto, Always, Never };
    static void SetColorMode(ColorMode mode);

    // Rich text helpers, exposed for sinks and tests.
    static std::string StripRichText(std::string_view text);
    static std::string RichTextToAnsi(std::string_view text);
};

}  // namespace Engine
