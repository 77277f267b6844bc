#pragma once
// The start-up phase machine: phases by name, switched by an engine routine
// that runs the current phase's leave routine, then the new phase's enter routine.
#include <memory>
#include <string>
#include <vector>

#include "api/gameprocess/IGameProcess.h"
#include "engine/core/Routine.h"

namespace Framework::GameProcess {

class GameProcessManager : public IGameProcessManager {
public:
    // The four phases, in order: "SETAKPDATA", "INIT", "UPDATE", "GAME".
    GameProcessManager();
    // An empty machine, for phases of one's own (AddProcess).
    struct Empty {};
    explicit GameProcessManager(Empty) {}
    ~GameProcessManager() override;

    // A second phase with the same name throws std::invalid_argument.
    void AddProcess(std::shared_ptr<IGameProcess> process);

    IGameProcess* Current() const override { return _current; }
    IGameProcess* LastProcess() const override { return _lastProcess; }
    IGameProcess& operator[](const std::string& name) const override;
    std::vector<IGameProcess*> Processes() const override;
    int ProcessCount() const override { return static_cast<int>(_order.size()); }
    // Stops the switch in progress; starts one to the named phase if it exists.
    void Switch(const std::string& process) override;
    void Startup() override;
    // Each frame (subscribed to the App's update event).
    void Update();
    // Stops the switch in progress; a current phase gets its leave routine.
    void Dispose();

    const Engine::Coroutine& CurrentCoroutine() const { return _currentCoroutine; }

private:
    Engine::Routine SwitchRoutine(IGameProcess* process);
    Engine::Routine LeaveRoutine();
    Engine::Routine EnterRoutine(IGameProcess* process);
    void StartSwitch(IGameProcess* process);

    std::vector<std::shared_ptr<IGameProcess>> _order;
    IGameProcess* _startupProcess = nullptr;
    IGameProcessUpdateHandler* _currentUpdateHandler = nullptr;
    IGameProcess* _current = nullptr;
    IGameProcess* _lastProcess = nullptr;
    Engine::Coroutine _currentCoroutine;
    unsigned _switchGeneration = 0;
};

// Base of the phases.
class GameProcess : public IGameProcess {
public:
    GameProcess(IGameProcessManager* manager, std::string name) : _name(std::move(name)), _manager(manager) {}
    const std::string& Name() const override { return _name; }
    IGameProcessManager* Manager() const { return _manager; }
    void Switch(const std::string& name) {
        if (_manager) _manager->Switch(name);
    }

private:
    std::string _name;
    IGameProcessManager* _manager;
};

}  // namespace Framework::GameProcess
