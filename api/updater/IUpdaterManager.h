#pragma once
// The updater as the "UPDATE" phase drives it: version check, file list,
// must-have bundles, then the background downloads.
#include "api/core/IServer.h"
#include "engine/core/Routine.h"

namespace Framework::Updater {

class IUpdaterManager : public virtual Core::IServer, public virtual Core::IServerUninitHandler {
public:
    // True when the installed app is older than the content server's version
    // (one blocking request on the calling thread).
    virtual bool CheckUpdateApp() = 0;
    // Shows the "update from the store" dialog and ends at once.
    virtual Engine::Routine UpdateAppVersion() = 0;
    virtual Engine::Routine UpdateFileInfos() = 0;
    virtual Engine::Routine StartMustUpdate() = 0;
    virtual Engine::Routine StartDefaultUpdate() = 0;
};

}  // namespace Framework::Updater
