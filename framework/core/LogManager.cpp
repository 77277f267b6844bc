#include "framework/core/LogManager.h"

#include <ctime>
#include <mutex>

#include "engine/core/Console.h"

namespace Framework::Logger {

namespace {

std::mutex& ClockLock() {
    static std::mutex m;
    return m;
}
EngineLogger::Clock& ClockSlot() {
    static EngineLogger::Clock c;
    return c;
}

std::chrono::system_clock::time_point Now() {
    std::lock_guard lock(ClockLock());
    return ClockSlot() ? ClockSlot()() : std::chrono::system_clock::now();
}

std::string WithException(std::string_view message, const std::exception& e, bool red) {
    std::string text = red ? "<color=#f00>" : "";
    text.append(message).append(" Exception:").append(e.what());
    if (red) text.append("</color>");
    return text;
}

}  // namespace

void EngineLogger::SetClock(Clock clock) {
    std::lock_guard lock(ClockLock());
    ClockSlot() = std::move(clock);
}

std::string EngineLogger::Format(std::string_view message, const char* level) const {
    auto now = Now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    if (ms < 0) ms += 1000;
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d.%03d", local.tm_min, local.tm_sec, static_cast<int>(ms));
    std::string line;
    line.reserve(message.size() + _name.size() + 48);
    line.append("[").append(stamp).append("]-[").append(level).append("] ").append(_name).append(" - ");
    line.append(message);
    return line;
}

void EngineLogger::Debug(std::string_view m) {
    Engine::Console::Log(Format(m, DEBUG));
}
void EngineLogger::Info(std::string_view m) {
    Engine::Console::Log(Format(m, INFO));
}
void EngineLogger::Warn(std::string_view m) {
    Engine::Console::LogWarning(Format(m, WARN));
}
void EngineLogger::Error(std::string_view m) {
    Engine::Console::LogError(Format(m, ERROR));
}
void EngineLogger::Fatal(std::string_view m) {
    Engine::Console::LogError(Format(m, FATAL));
}

void EngineLogger::Debug(std::string_view m, const std::exception& e) {
    Debug(WithException(m, e, true));
}
void EngineLogger::Info(std::string_view m, const std::exception& e) {
    Info(WithException(m, e, true));
}
void EngineLogger::Warn(std::string_view m, const std::exception& e) {
    Warn(WithException(m, e, false));
}
void EngineLogger::Error(std::string_view m, const std::exception& e) {
    Error(WithException(m, e, false));
}
void EngineLogger::Fatal(std::string_view m, const std::exception& e) {
    Fatal(WithException(m, e, false));
}

void EngineLogger::DebugFormat(std::string_view f, const FormatArgs& a) {
    Debug(Core::Format(f, a));
}
void EngineLogger::InfoFormat(std::string_view f, const FormatArgs& a) {
    Info(Core::Format(f, a));
}
void EngineLogger::WarnFormat(std::string_view f, const FormatArgs& a) {
    Warn(Core::Format(f, a));
}
void EngineLogger::ErrorFormat(std::string_view f, const FormatArgs& a) {
    Error(Core::Format(f, a));
}
void EngineLogger::FatalFormat(std::string_view f, const FormatArgs& a) {
    Fatal(Core::Format(f, a));
}

ILogger& LogManager::GetLogger(const std::string& name) {
    auto it = _loggers.find(name);
    if (it != _loggers.end()) return *it->second;
    auto logger = std::make_unique<EngineLogger>(name);
    ILogger& ref = *logger;
    _loggers.emplace(name, std::move(logger));
    return ref;
}

ILogger& LogManager::GlobalLogger() {
    if (!_globalLogger) _globalLogger = &GetLogger("Global");
    return *_globalLogger;
}

void LogManager::Dispose() {
    _globalLogger = nullptr;
    _loggers.clear();
}

}  // namespace Framework::Logger
