/*
 * Declares a console logger with five levels and the manager that owns such loggers by name. Each
 * level has a plain, an exception and a format-string variant, which share one line layout.
 * Subclasses change the layout through Format or redirect a level by overriding its methods.
 */
#pragma once
// Named leveled loggers writing to the engine console.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "api/logger/ILogger.h"

namespace Framework::Logger {

class EngineLogger : public ILogger {
public:
    // The level texts carry their own colour markup and are passed to Format as they stand, so an
    // override receives the tags as well.
    static constexpr const char* DEBUG = "<color=#FFFFFF>DEBUG</color>";
    static constexpr const char* INFO = "<color=#FFFFFF>INFO</color>";
    static constexpr const char* WARN = "<color=#FFFF00>WARN</color>";
    static constexpr const char* ERROR = "<color=#FF0000>ERROR</color>";
    static constexpr const char* FATAL = "<color=#FF00FF>FATAL</color>";

    explicit EngineLogger(std::string name) : _name(std::move(name)) {}
    const std::string& Name() const override { return _name; }

    // In a subclass the other two variants end in this one, so overriding it alone catches every
    // Debug line; the other levels work the same way.
    void Debug(std::string_view message) override;
    void Debug(std::string_view message, const std::exception& exception) override;
    void DebugFormat(std::string_view format, const FormatArgs& args) override;
    void Info(std::string_view message) override;
    void Info(std::string_view message, const std::exception& exception) override;
    void InfoFormat(std::string_view format, const FormatArgs& args) override;
    void Warn(std::string_view message) override;
    void Warn(std::string_view message, const std::exception& exception) override;
    void WarnFormat(std::string_view format, const FormatArgs& args) override;
    void Error(std::string_view message) override;
    void Error(std::string_view message, const std::exception& exception) override;
    void ErrorFormat(std::string_view format, const FormatArgs& args) override;
    void Fatal(std::string_view message) override;
    void Fatal(std::string_view message, const std::exception& exception) override;
    void FatalFormat(std::string_view format, const FormatArgs& args) override;

    // "[mm:ss.fff]-[level] name - message" at the current local time.
    virtual std::string Format(std::string_view message, const char* level) const;

    // The clock lines are stamped with (tests fix it); empty restores the system clock.
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Static, so it affects all loggers at once, including those already created.
    static void SetClock(Clock clock);

private:
    void AppendPrefix(std::string& out, const char* level) const;
    bool Plain() const;

    std::string _name;
};

class LogManager : public ILogManager {
public:
    ILogger& GlobalLogger() override;
    ILogger& GetLogger(const std::string& name) override;
    using ILogManager::GetLogger;
    // Includes the "Global" logger once GlobalLogger has been called.
    std::size_t Count() const { return _loggers.size(); }
    // Drops every logger; the manager is not used afterwards.
    void Dispose();

private:
    std::map<std::string, std::unique_ptr<ILogger>> _loggers;
    // Not owned: points to an entry of _loggers and is empty until GlobalLogger is first called.
    ILogger* _globalLogger = nullptr;
};

}  // namespace Framework::Logger
