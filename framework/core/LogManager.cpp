/*
 * Builds stamped, leveled log lines and sends them to the engine console. A plain EngineLogger
 * writes prefix and message into a per-thread buffer and passes it on, while a subclass is routed
 * through its virtual members so that its overrides take effect. The time comes from the system
 * clock or from a replacement shared by all loggers and guarded by a mutex. LogManager creates
 * loggers by name and owns them.
 */
#include "framework/core/LogManager.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <typeinfo>

#include "engine/core/Console.h"

namespace Framework::Logger {

namespace {

std::mutex& ClockLock() {
    static std::mutex m;
    return m;
}
// Read and written only with ClockLock held.
EngineLogger::Clock& ClockSlot() {
    static EngineLogger::Clock c;
    return c;
}
// Lets lines skip the clock lock while no clock is set (the usual case).
std::atomic<bool> g_clockSet{false};

// The replacement clock is called with the lock held, and the mutex is not recursive, so a clock
// must not call SetClock or log through an EngineLogger.
std::chrono::system_clock::time_point Now() {
    if (!g_clockSet.load(std::memory_order_acquire)) return std::chrono::system_clock::now();
    std::lock_guard lock(ClockLock());
    // The slot is tested again because the clock may have been cleared between the flag check and
    // taking the lock.
    return ClockSlot() ? ClockSlot()() : std::chrono::system_clock::now();
}

// Writes exactly two digits and no terminator: 7 becomes "07" and 59 stays "59". Meant for 0 to
// 99; of a larger value only the last two digits remain.
void Put2(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10 % 10);
    p[1] = static_cast<char>('0' + v % 10);
}

// "mm:ss.fff" of local time. The local minute and second are looked up once per
// second of the clock: converting to local time is most of the cost of a line.
void AppendStamp(std::string& out, std::chrono::system_clock::time_point now) {
    struct Cache {
        std::time_t second = 0;
        int min = 0, sec = 0;
        // Needed because second 0 is a real time: a clock fixed at the epoch would otherwise match
        // the empty cache and skip the conversion.
        bool valid = false;
    };
    // One cache per thread, so it needs no lock.
    thread_local Cache cache;
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    if (!cache.valid || cache.second != t) {
        std::tm local{};
        localtime_r(&t, &local);
        cache = Cache{t, local.tm_min, local.tm_sec, true};
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // A clock set before the epoch leaves a negative remainder: -1 becomes 999, which keeps the
    // digits below valid.
    if (ms < 0) ms += 1000;
    // Exactly the nine characters of the stamp with no terminator, hence the append by size.
    // Minute 5, second 7 and 42 ms give "05:07.042".
    char stamp[9];
    Put2(stamp, cache.min);
    stamp[2] = ':';
    Put2(stamp + 3, cache.sec);
    stamp[5] = '.';
    stamp[6] = static_cast<char>('0' + ms / 100);
    Put2(stamp + 7, static_cast<int>(ms % 100));
    out.append(stamp, sizeof stamp);
}

// Message "load failed" and an exception text of "no file" give "load failed Exception:no file",
// wrapped in a red colour tag when red is set.
void AppendWithException(std::string& out, std::string_view message, const std::exception& e, bool red) {
    if (red) out.append("<color=#f00>");
    out.append(message).append(" Exception:").append(e.what());
    if (red) out.append("</color>");
}

// One line buffer per thread, reused so a line costs no allocation. A sink or
// log-message handler that logs again gets a buffer of its own.
class LineBuffer {
public:
    // Takes the thread's slot if it is free. The initialisers rely on _slot being declared before
    // _owned, since _owned reads it. Clearing the text rather than replacing it is what lets its
    // storage be reused.
    LineBuffer() : _slot(Slot()), _owned(!_slot.busy) {
        if (_owned) {
            _slot.busy = true;
            _slot.text.clear();
        }
    }
    // Only the holder of the slot frees it. If a nested buffer did so, the next log call would
    // overwrite the outer line while it is still in use.
    ~LineBuffer() {
        if (_owned) _slot.busy = false;
    }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    std::string& Text() { return _owned ? _slot.text : _own; }

private:
    struct State {
        std::string text;
        bool busy = false;
    };
    static State& Slot() {
        thread_local State s;
        return s;
    }
    State& _slot;
    bool _owned;
    // Used only when an outer buffer on the same thread already holds the slot.
    std::string _own;
};

enum class Channel { Log, Warning, Error };

// Two levels can share a channel, as Debug and Info do, so the level text in the line is what
// tells them apart.
void Write(Channel channel, std::string_view line) {
    switch (channel) {
        case Channel::Log:
            Engine::Console::Log(line);
            break;
        case Channel::Warning:
            Engine::Console::LogWarning(line);
            break;
        case Channel::Error:
            Engine::Console::LogError(line);
            break;
    }
}

}  // namespace

// Flag and slot change under one lock, so a thread that sees the flag set waits here and then
// reads a complete clock.
void EngineLogger::SetClock(Clock clock) {
    std::lock_guard lock(ClockLock());
    // Must come before the move below, after which the parameter no longer reliably tells whether
    // a clock was given.
    g_clockSet.store(static_cast<bool>(clock), std::memory_order_release);
    ClockSlot() = std::move(clock);
}

void EngineLogger::AppendPrefix(std::string& out, const char* level) const {
    out.push_back('[');
    AppendStamp(out, Now());
    out.append("]-[").append(level).append("] ").append(_name).append(" - ");
}

std::string EngineLogger::Format(std::string_view message, const char* level) const {
    std::string line;
    // Punctuation and stamp take 18 characters and the longest level text 28, together 46, so the
    // reserved space holds the whole line.
    line.reserve(message.size() + _name.size() + 48);
    AppendPrefix(line, level);
    line.append(message);
    return line;
}

// Compares the exact dynamic type, so even a subclass that overrides nothing takes the virtual
// path.
bool EngineLogger::Plain() const {
    return typeid(*this) == typeid(EngineLogger);
}

// Lines of this class are built in the reused buffer. A subclass may restyle
// lines (Format) or re-route levels: it goes through the virtual members.
#define EMBER_LOGGER_LEVEL(Name, channel, level, red)                          \
    void EngineLogger::Name(std::string_view m) {                              \
        if (!Plain()) return Write(channel, Format(m, level));                 \
        LineBuffer buffer;                                                     \
        std::string& line = buffer.Text();                                     \
        AppendPrefix(line, level);                                             \
        line.append(m);                                                        \
        Write(channel, line);                                                  \
    }                                                                          \
    void EngineLogger::Name(std::string_view m, const std::exception& e) {     \
        LineBuffer buffer;                                                     \
        std::string& line = buffer.Text();                                     \
        if (!Plain()) {                                                        \
            AppendWithException(line, m, e, red);                              \
            return Name(std::string_view(line));                               \
        }                                                                      \
        AppendPrefix(line, level);                                             \
        AppendWithException(line, m, e, red);                                  \
        Write(channel, line);                                                  \
    }                                                                          \
    void EngineLogger::Name##Format(std::string_view f, const FormatArgs& a) { \
        LineBuffer buffer;                                                     \
        std::string& line = buffer.Text();                                     \
        if (!Plain()) {                                                        \
            Core::FormatTo(line, f, a);                                        \
            return Name(std::string_view(line));                               \
        }                                                                      \
        AppendPrefix(line, level);                                             \
        Core::FormatTo(line, f, a);                                            \
        Write(channel, line);                                                  \
    }

// For a subclass, the exception and Format variants build only the message body and hand it to the
// one-argument method, so the prefix is added once, by Format. Debug and Info mark exception text
// red; the other three leave it uncoloured.
EMBER_LOGGER_LEVEL(Debug, Channel::Log, DEBUG, true)
EMBER_LOGGER_LEVEL(Info, Channel::Log, INFO, true)
EMBER_LOGGER_LEVEL(Warn, Channel::Warning, WARN, false)
EMBER_LOGGER_LEVEL(Error, Channel::Error, ERROR, false)
EMBER_LOGGER_LEVEL(Fatal, Channel::Error, FATAL, false)

#undef EMBER_LOGGER_LEVEL

ILogger& LogManager::GetLogger(const std::string& name) {
    // The same name gives the same logger. Loggers are held by unique_ptr, so references handed
    // out stay valid when others are added.
    auto it = _loggers.find(name);
    if (it != _loggers.end()) return *it->second;
    auto logger = std::make_unique<EngineLogger>(name);
    ILogger& ref = *logger;
    _loggers.emplace(name, std::move(logger));
    return ref;
}

// Shares its entry with GetLogger("Global"), and the lookup is done once and remembered.
ILogger& LogManager::GlobalLogger() {
    if (!_globalLogger) _globalLogger = &GetLogger("Global");
    return *_globalLogger;
}

// The cached pointer refers into the map, so it is reset along with it. References from GetLogger
// dangle after this call.
void LogManager::Dispose() {
    _globalLogger = nullptr;
    _loggers.clear();
}

}  // namespace Framework::Logger
