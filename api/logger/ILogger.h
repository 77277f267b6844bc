#pragma once
// Named leveled loggers. A line reads "[mm:ss.fff]-[LEVEL] name - message" and
// goes to the engine console (Debug/Info plain, Warn warning, Error/Fatal error).
#include <exception>
#include <string>
#include <string_view>

#include "api/core/Format.h"
#include "api/core/IServer.h"
#include "api/core/TypeName.h"

namespace Framework::Logger {

using Core::FormatArgs;

class ILogger {
public:
    virtual ~ILogger() = default;
    virtual const std::string& Name() const = 0;

    virtual void Debug(std::string_view message) = 0;
    virtual void Debug(std::string_view message, const std::exception& exception) = 0;
    virtual void DebugFormat(std::string_view format, const FormatArgs& args) = 0;
    virtual void Info(std::string_view message) = 0;
    virtual void Info(std::string_view message, const std::exception& exception) = 0;
    virtual void InfoFormat(std::string_view format, const FormatArgs& args) = 0;
    virtual void Warn(std::string_view message) = 0;
    virtual void Warn(std::string_view message, const std::exception& exception) = 0;
    virtual void WarnFormat(std::string_view format, const FormatArgs& args) = 0;
    virtual void Error(std::string_view message) = 0;
    virtual void Error(std::string_view message, const std::exception& exception) = 0;
    virtual void ErrorFormat(std::string_view format, const FormatArgs& args) = 0;
    virtual void Fatal(std::string_view message) = 0;
    virtual void Fatal(std::string_view message, const std::exception& exception) = 0;
    virtual void FatalFormat(std::string_view format, const FormatArgs& args) = 0;
};

class ILogManager : public virtual Core::IServer {
public:
    // The logger named "Global".
    virtual ILogger& GlobalLogger() = 0;
    // Created on first request; names compare exactly.
    virtual ILogger& GetLogger(const std::string& name) = 0;
    // The logger named after T's full name ("Framework.Asset.AssetManager").
    template <typename T>
    ILogger& GetLogger() {
        return GetLogger(Core::TypeName<T>());
    }
};

}  // namespace Framework::Logger
