#pragma once
// The four start-up phases.
#include <string>
#include <vector>

#include "api/gameprocess/IGameProcess.h"
#include "framework/app/GameProcessManager.h"

namespace Framework::UI {
class IUIManager;
}

namespace Framework::GameProcess {

// "SETAKPDATA": starts the channel configuration fetch (not waited for) and
// switches to "INIT".
class SetApkDataGameProcess : public GameProcess, public IGameProcessEnterHandler {
public:
    explicit SetApkDataGameProcess(IGameProcessManager* manager) : GameProcess(manager, NAME_SETAKPDATA) {}
    Engine::Routine OnEnter(std::string last) override;
};

// "INIT": keeps the screen awake, makes and registers the managers, then waits
// for the player's consent on a first run; permissions are asked beside it.
class InitGameProcess : public GameProcess, public IGameProcessEnterHandler {
public:
    explicit InitGameProcess(IGameProcessManager* manager) : GameProcess(manager, NAME_INIT) {}
    Engine::Routine OnEnter(std::string last) override;

    // The "[UISystem]" instance under the main object, and its UI manager
    // (nullptr when the template has none).
    UI::IUIManager* AddUISystem();
    Engine::Routine AskForPermissions();

    // The permissions asked for, in order.
    static const std::vector<std::string>& PermissionList();
};

// "UPDATE": version check, file list, must-have bundles, background downloads,
// then "GAME". Without an updater the steps are skipped.
class UpdateGameProcess : public GameProcess, public IGameProcessEnterHandler {
public:
    explicit UpdateGameProcess(IGameProcessManager* manager) : GameProcess(manager, NAME_UPDATE) {}
    Engine::Routine OnEnter(std::string last) override;
};

// "GAME": one frame later, starts the Lua host and the entry script.
class PlayGameProcess : public GameProcess, public IGameProcessEnterHandler, public IGameProcessLeaveHandler {
public:
    explicit PlayGameProcess(IGameProcessManager* manager) : GameProcess(manager, NAME_GAME) {}
    Engine::Routine OnEnter(std::string last) override;
    Engine::Routine OnLeave() override;
    // The name of the phase left before the last enter (for tools and tests).
    const std::string& EnteredFrom() const { return _enteredFrom; }

private:
    std::string _enteredFrom;
};

}  // namespace Framework::GameProcess
