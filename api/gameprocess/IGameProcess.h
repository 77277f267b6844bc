#pragma once
// The start-up phases and the machine that switches between them by name.
#include <string>
#include <vector>

#include "api/core/IServer.h"
#include "engine/core/Routine.h"

namespace Framework::GameProcess {

// Phase names.
inline constexpr const char* NAME_SETAKPDATA = "SETAKPDATA";
inline constexpr const char* NAME_INIT = "INIT";
inline constexpr const char* NAME_UPDATE = "UPDATE";
inline constexpr const char* NAME_GAME = "GAME";

class IGameProcess {
public:
    virtual ~IGameProcess() = default;
    virtual const std::string& Name() const = 0;
};

// Optional handlers a phase may implement.
class IGameProcessEnterHandler {
public:
    virtual ~IGameProcessEnterHandler() = default;
    // `last`: the phase left before, or "".
    virtual Engine::Routine OnEnter(std::string last) = 0;
};

class IGameProcessLeaveHandler {
public:
    virtual ~IGameProcessLeaveHandler() = default;
    virtual Engine::Routine OnLeave() = 0;
};

class IGameProcessUpdateHandler {
public:
    virtual ~IGameProcessUpdateHandler() = default;
    virtual void OnUpdate() = 0;
};

class IGameProcessManager : public virtual Core::IServer {
public:
    virtual IGameProcess* Current() const = 0;
    virtual IGameProcess* LastProcess() const = 0;
    // The phase of that name; throws std::out_of_range for an unknown name.
    virtual IGameProcess& operator[](const std::string& name) const = 0;
    virtual std::vector<IGameProcess*> Processes() const = 0;
    virtual int ProcessCount() const = 0;
    virtual void Switch(const std::string& process) = 0;
    virtual void Startup() = 0;
};

}  // namespace Framework::GameProcess
