#pragma once
// The updater as the "UPDATE" phase drives it: version check, file list,
// must-have bundles, then the background downloads; afterwards the bundle
// manager asks it about bundles still waiting in the background queue.
#include <memory>
#include <string>
#include <vector>

#include "api/core/IServer.h"
#include "api/downloader/DownloadUnit.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace Framework::Asset {
struct ABFileInfo;
struct ABFileInfos;
class AssetPathMaper;
// An empty list (framework_records).
const ABFileInfos& EmptyFileInfos();
}  // namespace Framework::Asset

namespace Framework::Updater {

class IUpdaterManager : public virtual Core::IServer, public virtual Core::IServerUninitHandler {
public:
    // Raised one frame after the background queue was started.
    Engine::Event<> OnAllUpdateDone;
    // Raised when every bundle of the must queue is in place.
    Engine::Event<> OnMustUpdateDone;
    // Raised each time a file list has been read, with the path map built over
    // it (the list's bytes read in place). The map is shared: whoever keeps it
    // keeps the list, and nothing is copied.
    Engine::Event<const std::shared_ptr<const Asset::AssetPathMaper>&> OnUpdateInfoDone;

    // Never filled by the updater: the current list reaches others through
    // OnUpdateInfoDone.
    virtual const Asset::ABFileInfos& AssetsBundleFileInfos() const { return Asset::EmptyFileInfos(); }

    // True when the installed app is older than the content server's version
    // (one blocking request on the calling thread).
    virtual bool CheckUpdateApp() = 0;
    // The same check without holding up the frame: a routine that sets *old
    // (when given) and ends. Updaters without a network read do the blocking one.
    virtual Engine::Routine CheckUpdateAppRoutine(bool* old) {
        bool result = CheckUpdateApp();
        if (old) *old = result;
        co_return;
    }
    // Shows the "update from the store" dialog and ends at once.
    virtual Engine::Routine UpdateAppVersion() = 0;
    virtual Engine::Routine UpdateFileInfos() = 0;
    virtual Engine::Routine StartMustUpdate() = 0;
    virtual Engine::Routine StartDefaultUpdate() = 0;

    // Queries about the background queue. An updater without one (the defaults)
    // holds no unit for any path.
    //
    // Whether the background queue still holds a unit for this local path.
    virtual bool CheckFileDownloading(const std::string& /*path*/) { return false; }
    // The background queue's unit for this local path, or nullptr.
    virtual Downloader::DownloadFileUnitPtr GetDownloadUnit(const std::string& /*path*/) { return nullptr; }
    // Hands over the background queue's unit of the bundle that holds this
    // asset. A unit in transfer is handed over while its transfer goes on: wait
    // on it, never start a second transfer of it. False with unit = nullptr when
    // the queue does not hold it (also before the queue ever ran).
    virtual bool TryGetAndRemoveUnit(const std::string& /*assetName*/,
                                     Downloader::DownloadFileUnitPtr& unit) {
        unit = nullptr;
        return false;
    }
};

}  // namespace Framework::Updater
