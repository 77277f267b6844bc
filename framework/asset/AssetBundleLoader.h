#pragma once
// Loads one bundle by name outside the bundle manager's cache (for scripts).
// The caller owns the bundle it gets and unloads it when done.
//
// The file is the downloaded copy when there is one, else the built-in copy
// (AssetBundleUtility::GetAssetBundleFileUrl). While the updater is still
// downloading the file, Load() returns none and loads the file when that
// download completes; LoadAsync() waits for it. Main thread only; the loader
// must outlive the routines it hands out.
//
// An asynchronous load waits through the background queue's failed rounds (the
// unit is tried again later) and ends once the unit completes or the queue
// gives it up (it leaves the queue's units); it never waits for ever.
#include <memory>
#include <string>

#include "api/asset/IAssetBundleManager.h"
#include "api/downloader/DownloadUnit.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "framework/records/ABFileInfo.h"

namespace Framework::Asset {

class AssetBundleLoader {
public:
    explicit AssetBundleLoader(std::string bundleName = {}) : BundleName(std::move(bundleName)) {}
    ~AssetBundleLoader();
    AssetBundleLoader(const AssetBundleLoader&) = delete;
    AssetBundleLoader& operator=(const AssetBundleLoader&) = delete;

    std::string BundleName;
    const AssetBundlePtr& AB() const { return _ab; }
    // Raised after every load, with AB() set (none when the file could not be loaded).
    Engine::Event<AssetBundleLoader&> OnLoaded;

    // BuiltIn: the built-in copy; otherwise the resolved file. Returns AB() (none
    // while waiting for a download).
    AssetBundlePtr Load(ABLocationType location);
    // Marks loading, waits for a running download of the file, loads it
    // asynchronously, raises OnLoaded.
    Engine::Routine LoadAsync();
    // Waits while the file is being downloaded, loads it asynchronously, sets AB().
    Engine::Routine DoLoadAsync();
    // Waits while a load runs.
    Engine::Routine Wait();

    bool IsLoading() const { return _isLoading; }
    bool IsDownloading() const { return _isDownloading; }

private:
    void SetLoaded(AssetBundlePtr bundle);
    // Watches the updater's unit of the file; false when there is none.
    bool WatchDownload(const std::string& path, bool loadWhenDone);
    void StopWatching();
    // Whether an asynchronous load still waits for the updater's unit of _path.
    bool StillDownloading();

    AssetBundlePtr _ab;
    std::string _path;
    bool _isLoading = false;
    bool _isDownloading = false;
    Downloader::DownloadFileUnitPtr _unit;
    Engine::SubscriptionId _onComplete = 0, _onError = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Framework::Asset
