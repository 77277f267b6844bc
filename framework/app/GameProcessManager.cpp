/*
 * Runs the start-up phases one at a time as engine routines. Startup and Switch go through
 * StartSwitch, which starts a SwitchRoutine on Global; that routine awaits the old phase's leave,
 * then the new phase's enter. A phase may call Switch from inside its own enter routine, and
 * _switchGeneration tells which of the nested switches is the newest. Update reaches a phase once
 * its enter routine has finished.
 */
#include "framework/app/GameProcessManager.h"

#include <stdexcept>

#include "engine/core/Console.h"
#include "framework/app/Processes.h"
#include "framework/core/Global.h"

namespace Framework::GameProcess {

// The order of the adds matters: the first phase is where Startup begins. The phases get a raw
// pointer back to this manager, so they must not use it after the manager is gone.
GameProcessManager::GameProcessManager() {
    AddProcess(std::make_shared<SetApkDataGameProcess>(this));
    AddProcess(std::make_shared<InitGameProcess>(this));
    AddProcess(std::make_shared<UpdateGameProcess>(this));
    AddProcess(std::make_shared<PlayGameProcess>(this));
    _startupProcess = _order.front().get();
}

GameProcessManager::~GameProcessManager() = default;

void GameProcessManager::AddProcess(std::shared_ptr<IGameProcess> process) {
    for (auto& p : _order)
        if (p->Name() == process->Name())
            throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                        process->Name());
    _order.push_back(std::move(process));
    if (!_startupProcess) _startupProcess = _order.front().get();
}

IGameProcess& GameProcessManager::operator[](const std::string& name) const {
    for (auto& p : _order)
        if (p->Name() == name) return *p;
    throw std::out_of_range("The given key '" + name + "' was not present in the dictionary.");
}

std::vector<IGameProcess*> GameProcessManager::Processes() const {
    std::vector<IGameProcess*> out;
    for (auto& p : _order)
        out.push_back(p.get());
    return out;
}

// Example: Startup takes generation 1, and the first phase calls Switch before its first wait.
// Switch raises the counter to 2 and its own StartSwitch to 3, so on return 1 no longer matches
// and the older handle is dropped.
void GameProcessManager::StartSwitch(IGameProcess* process) {
    unsigned generation = ++_switchGeneration;
    Engine::Coroutine handle = Core::Global::StartCoroutine(SwitchRoutine(process));
    // A switch made while this one ran its synchronous part already stored the
    // newer handle: keep that one.
    if (generation == _switchGeneration) _currentCoroutine = handle;
}

void GameProcessManager::Startup() {
    if (_startupProcess) StartSwitch(_startupProcess);
}

// An unknown name still stops the switch in progress but starts nothing, whereas operator[] throws
// for it.
void GameProcessManager::Switch(const std::string& processName) {
    if (_currentCoroutine) Core::Global::StopCoroutine(_currentCoroutine);
    _currentCoroutine = Engine::Coroutine();
    ++_switchGeneration;
    for (auto& p : _order) {
        if (p->Name() == processName) {
            StartSwitch(p.get());
            return;
        }
    }
}

void GameProcessManager::Update() {
    if (_currentUpdateHandler) _currentUpdateHandler->OnUpdate();
}

void GameProcessManager::Dispose() {
    if (_currentCoroutine) Core::Global::StopCoroutine(_currentCoroutine);
    _currentCoroutine = Engine::Coroutine();
    if (_current) {
        // Started before _current is cleared, because LeaveRoutine takes the leaving phase from
        // it.
        Core::Global::StartCoroutine(LeaveRoutine());
        _current = nullptr;
    }
}

Engine::Routine GameProcessManager::SwitchRoutine(IGameProcess* process) {
    if (_current == process) co_return;
    Engine::Routine leave = LeaveRoutine();
    co_await std::move(leave);
    Engine::Routine enter = EnterRoutine(process);
    co_await std::move(enter);
}

Engine::Routine GameProcessManager::LeaveRoutine() {
    // Null on the first switch: the cast then gives null, nothing is awaited, and the next phase
    // receives an empty last name.
    IGameProcess* leaving = _current;
    if (auto leave = dynamic_cast<IGameProcessLeaveHandler*>(leaving)) {
        Engine::Routine body = leave->OnLeave();
        co_await std::move(body);
    }
    _currentUpdateHandler = nullptr;
    _current = nullptr;
    _lastProcess = leaving;
}

Engine::Routine GameProcessManager::EnterRoutine(IGameProcess* process) {
    Engine::Console::Log("<color=#ff0000>EnterProcess:" + process->Name() + "</color>");
    // Set before OnEnter runs, so a Switch made inside it leaves this phase.
    _current = process;
    if (auto enter = dynamic_cast<IGameProcessEnterHandler*>(process)) {
        std::string last = _lastProcess ? _lastProcess->Name() : std::string();
        Engine::Routine body = enter->OnEnter(std::move(last));
        co_await std::move(body);
    }
    // A switch made from inside the enter routine has moved on already.
    if (_current == process) _currentUpdateHandler = dynamic_cast<IGameProcessUpdateHandler*>(process);
}

}  // namespace Framework::GameProcess
