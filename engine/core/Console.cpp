/*
 * Formats log messages and sends them to a sink, by default stderr, and to an event. The log calls
 * end in Write, which applies the minimum level to the sink alone and then raises OnLogMessage
 * whatever the level. One shared state holds the sink, the level and the colour mode; the mutex
 * covers the sink, while the other two are atomics read without it. The default sink passes its
 * line through Convert, which turns rich-text tags into terminal escapes or drops them.
 */
#include "engine/core/Console.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>

namespace Engine {
namespace {

struct ConsoleState {
    std::mutex mutex;  // serialises sink writes so lines never interleave
    ConsoleSink sink;
    std::atomic<int> minimum{static_cast<int>(LogType::Log)};
    std::atomic<int> colorMode{static_cast<int>(Console::ColorMode::Auto)};
};

ConsoleState& State() {
    // Built on first use, so logging from another file's static initialiser already finds it
    // ready.
    static ConsoleState s;
    return s;
}

// Ranks types for the minimum-level test. Error, Assert and Exception share rank 2, so a minimum
// of any one of them lets all three through.
int Severity(LogType t) {
    switch (t) {
        case LogType::Log:
            return 0;
        case LogType::Warning:
            return 1;
        default:
            return 2;
    }
}

// pos must be inside text. On success end is the index just past the closing bracket: a tag
// holding color=red at position 0 gives name "color", value "red" and end 11. On failure the
// outputs are left untouched.
bool IsTag(std::string_view text, std::size_t pos, std::size_t& end, std::string& name, std::string& value) {
    // Recognises <name>, <name=value> and </name> for the rich-text tags the
    // framework writes; anything else is left as literal text.
    if (text[pos] != '<') return false;
    auto close = text.find('>', pos + 1);
    if (close == std::string_view::npos) return false;
    std::string_view inner = text.substr(pos + 1, close - pos - 1);
    bool closing = !inner.empty() && inner[0] == '/';
    if (closing) inner.remove_prefix(1);
    auto eq = inner.find('=');
    // Without '=' eq is npos, and substr then takes the whole of inner.
    std::string_view n = inner.substr(0, eq);
    static const char* known[] = {"color", "b", "i", "size", "material", "quad"};
    bool ok = false;
    for (auto k : known)
        if (n == k) ok = true;
    if (!ok) return false;
    name = (closing ? "/" : "") + std::string(n);
    value = eq == std::string_view::npos ? "" : std::string(inner.substr(eq + 1));
    end = close + 1;
    return true;
}

// Accepts a listed lower-case name or '#' with 3, 4, 6 or 8 hex digits, with or without quotes. On
// false r, g and b are not set, so the caller must not use them.
bool ParseColor(std::string value, int& r, int& g, int& b) {
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) value = value.substr(1);
    if (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.pop_back();
    static const struct {
        const char* name;
        int r, g, b;
    } named[] = {{"red", 255, 0, 0},      {"green", 0, 128, 0},     {"blue", 0, 0, 255},
                 {"yellow", 255, 255, 0}, {"white", 255, 255, 255}, {"black", 0, 0, 0},
                 {"cyan", 0, 255, 255},   {"magenta", 255, 0, 255}, {"orange", 255, 165, 0},
                 {"grey", 128, 128, 128}, {"gray", 128, 128, 128}};
    for (auto& n : named)
        if (value == n.name) {
            r = n.r, g = n.g, b = n.b;
            return true;
        }
    if (value.empty() || value[0] != '#') return false;
    std::string hex = value.substr(1);
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Digits are checked before the length, so the arithmetic below never sees the -1 of a bad
    // one.
    for (char c : hex)
        if (nib(c) < 0) return false;
    // A short digit stands for a doubled pair, which is what 17 does: f gives 15 * 17 = 255 and 8
    // gives 136. A fourth digit is ignored.
    if (hex.size() == 3 || hex.size() == 4) {
        r = nib(hex[0]) * 17, g = nib(hex[1]) * 17, b = nib(hex[2]) * 17;
        return true;
    }
    if (hex.size() == 6 || hex.size() == 8) {
        // "#ff8000" gives 15 * 16 + 15 = 255, then 8 * 16 + 0 = 128, then 0. Digits seven and
        // eight are ignored.
        r = nib(hex[0]) * 16 + nib(hex[1]);
        g = nib(hex[2]) * 16 + nib(hex[3]);
        b = nib(hex[4]) * 16 + nib(hex[5]);
        return true;
    }
    return false;
}

std::string Convert(std::string_view text, bool ansi) {
    std::string out;
    out.reserve(text.size());
    // Counts colours written and not yet closed, so a closing tag whose opening value could not be
    // parsed writes no escape.
    int colorDepth = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end;
        std::string name, value;
        if (text[i] == '<' && IsTag(text, i, end, name, value)) {
            if (ansi) {
                int r, g, b;
                if (name == "color" && ParseColor(value, r, g, b)) {
                    out += "\033[38;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" +
                           std::to_string(b) + "m";
                    ++colorDepth;
                } else if (name == "/color" && colorDepth > 0) {
                    out += "\033[39m";
                    --colorDepth;
                } else if (name == "b") {
                    out += "\033[1m";
                } else if (name == "/b") {
                    out += "\033[22m";
                }
            }
            // A known tag is skipped even when it produced no escape, so size, material and quad
            // tags vanish in both modes.
            i = end;
            continue;
        }
        out += text[i++];
    }
    // A colour left open would tint whatever the terminal prints next, so all attributes are
    // reset.
    if (ansi && colorDepth > 0) out += "\033[0m";
    return out;
}

void DefaultSink(LogType, std::string_view line) {
    auto mode = static_cast<Console::ColorMode>(State().colorMode.load());
    bool ansi = mode == Console::ColorMode::Always || (mode == Console::ColorMode::Auto && isatty(2));
    std::string text = Convert(line, ansi);
    // The newline is joined on first so that the whole line goes out in one fwrite.
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    // Reached just for a value outside the enumerators.
    return "Log";
}

void Console::Log(std::string_view m) {
    Write(LogType::Log, m);
}
void Console::LogWarning(std::string_view m) {
    Write(LogType::Warning, m);
}
void Console::LogError(std::string_view m) {
    Write(LogType::Error, m);
}
void Console::LogAssertion(std::string_view m) {
    Write(LogType::Assert, m);
}
void Console::LogException(std::string_view m, std::string_view st) {
    Write(LogType::Exception, m, st);
}
void Console::LogException(const std::exception& e) {
    Write(LogType::Exception, e.what());
}

void Console::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    auto& s = State();
    if (Severity(type) >= Severity(static_cast<LogType>(s.minimum.load()))) {
        std::string joined;
        std::string_view line = message;
        // Only exceptions show their stack trace in the sink; for other types it goes to the event
        // alone. joined is declared outside this block because line views its buffer until the
        // sink returns.
        if (type == LogType::Exception && !stackTrace.empty()) {
            joined.reserve(message.size() + 1 + stackTrace.size());
            joined.append(message).append(1, '\n').append(stackTrace);
            line = joined;
        }
        // The sink runs under this lock and the mutex is not recursive, so a sink must not log or
        // call SetSink.
        std::lock_guard lock(s.mutex);
        if (s.sink)
            s.sink(type, line);
        else
            DefaultSink(type, line);
    }
    // The lock is released by now, so a handler may replace the sink.
    if (!OnLogMessage().Empty()) OnLogMessage().Invoke(std::string(message), std::string(stackTrace), type);
}

Event<const std::string&, const std::string&, LogType>& Console::OnLogMessage() {
    static Event<const std::string&, const std::string&, LogType> e;
    return e;
}

void Console::SetMinimumLevel(LogType level) {
    State().minimum = static_cast<int>(level);
}
LogType Console::MinimumLevel() {
    return static_cast<LogType>(State().minimum.load());
}

void Console::SetSink(ConsoleSink sink) {
    std::lock_guard lock(State().mutex);
    State().sink = std::move(sink);
}

void Console::SetColorMode(ColorMode mode) {
    State().colorMode = static_cast<int>(mode);
}

std::string Console::StripRichText(std::string_view text) {
    return Convert(text, false);
}
std::string Console::RichTextToAnsi(std::string_view text) {
    return Convert(text, true);
}

}  // namespace Engine
