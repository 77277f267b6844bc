#pragma once
// The asset bundle manager (see api/asset/IAssetBundleManager.h): bundles with
// their dependencies from the downloaded copy, the built-in copy or the content
// server, kept in a cache until shutdown.
//
// It learns the layout from the first file list the updater announces
// (OnUpdateInfoDone: the updater's path map, kept shared); until then every
// lookup gives none and the first one logs that the list is missing.
//
// Asynchronous loads of one key share one engine load: requests made while it
// runs only add their callbacks. A Default bundle without a downloaded copy
// that the updater's background queue still holds is not fetched a second time:
// the manager takes the unit over (TryGetAndRemoveUnit), runs it itself when
// nobody is transferring it yet, or waits for the unit the queue is running
// (GetDownloadUnit), then loads the downloaded copy. Otherwise it fetches the
// bundle through the engine's download-and-cache service.
//
// Make it with std::make_shared: its routines keep it alive while they run.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/asset/IAssetBundleManager.h"
#include "api/downloader/DownloadUnit.h"
#include "engine/assetbundle/AssetBundle.h"
#include "engine/core/Event.h"
#include "framework/records/AssetPathMaper.h"

namespace Framework::Asset {

class AssetBundleManager : public IAssetBundleManager,
                           public std::enable_shared_from_this<AssetBundleManager> {
public:
    AssetBundleManager();
    ~AssetBundleManager() override;

    // IServerInitHandler: subscribes to the updater's file list announcement.
    void Init() override;
    // IServerUninitHandler: Dispose().
    void Uninit() override;
    // Unloads every cached bundle with its objects and empties the cache. Loads
    // still running then complete with none.
    void Dispose();

    AssetBundlePtr LoadAssetBundle(const std::string& bundleName, bool& isCache) override;
    AssetBundlePtr GetAssetBundleAtAssetName(const std::string& assetPath, bool& isCache) override;
    Engine::Routine GetAssetBundleAtAssetNameAsync(std::string assetPath,
                                                   BundleRoutineCallback callback) override;
    std::string AssetPathToBundlePath(const std::string& assetPath) override;
    Engine::Routine GetAssetBundleAsync(std::string bundleName, BundleCallback callback) override;
    ABLocationType GetBundleLocation(const std::string& bundleName) override;

    // Raises OnUpdateComplete when anyone subscribed.
    void OnMustUpdateComplete();
    Engine::Event<> OnUpdateComplete;

    // Builds the map from a file list; only the first list of a run is taken
    // (later ones are ignored, logged). False when the list cannot be mapped
    // (a duplicate name or path; logged), in which case the manager stays
    // without a map.
    bool SetFileInfos(const std::vector<ABFileInfo>& infos);
    // Takes a map already built (the updater's, shared), under the same rule of
    // the first list of a run. False for a later list or for none.
    bool SetPathMap(std::shared_ptr<const AssetPathMaper> map);
    const AssetPathMaper* GetAssetPathMaper() const { return assetPathMaper.get(); }

    // The cached bundle of a key, or nullptr.
    AssetBundlePtr CachedBundle(const std::string& key) const;
    std::size_t CachedCount() const { return _nameToBundle.size(); }
    // Whether an asynchronous load of the key is running.
    bool IsLoading(const std::string& key) const { return _onLoadCallbacks.count(key) != 0; }

protected:
    // bundle name -> loaded bundle.
    std::unordered_map<std::string, AssetBundlePtr> _nameToBundle;
    // bundle key -> callbacks waiting for the load of that key in progress.
    std::unordered_map<std::string, std::vector<BundleCallback>> _onLoadCallbacks;
    std::shared_ptr<const AssetPathMaper> assetPathMaper;

private:
    struct PendingLoad;
    // False (logged once per manager) while there is no map.
    bool HasMap(const char* what);
    // Stores a finished load and calls its waiting callbacks.
    void FinishLoad(const std::string& key, AssetBundlePtr bundle);
    // The bundle's unit in the updater's background queue: taken over (owned)
    // or only to be waited for.
    Downloader::DownloadFileUnitPtr FindBackgroundUnit(const ABFileInfo& info, const std::string& localPath,
                                                       bool& owned);
    Engine::Routine LoadFromBackgroundUnit(Downloader::DownloadFileUnitPtr unit, bool owned,
                                           std::string localPath, std::shared_ptr<bool> haveFile);

    Engine::SubscriptionId _fileInfoSubscription = 0;
    bool _subscribed = false;
    bool _listTaken = false;
    bool _loggedNoMap = false;
    bool _disposed = false;
};

}  // namespace Framework::Asset
