/*
 * Opens the one bundle named by BundleName, either at once or as a routine, and tells listeners
 * through OnLoaded. Both ways first ask AssetBundleUtility for the file; when it is not ready,
 * WatchDownload looks for the updater's unit of that path. A synchronous load is then finished by
 * the unit's events, while an asynchronous one polls StillDownloading and opens the file itself. A
 * set _unit marks an active watch, which ends when another begins or the loader is destroyed.
 */
#include "framework/asset/AssetBundleLoader.h"

#include "api/updater/IUpdaterManager.h"
#include "engine/assetbundle/AssetBundle.h"
#include "engine/core/Console.h"
#include "engine/core/MainThread.h"
#include "framework/asset/AssetBundleUtility.h"
#include "framework/core/Global.h"

namespace Framework::Asset {

AssetBundleLoader::~AssetBundleLoader() {
    // The subscribed handlers capture this, so they are removed before the members go.
    StopWatching();
}

void AssetBundleLoader::SetLoaded(AssetBundlePtr bundle) {
    _ab = std::move(bundle);
    OnLoaded.Invoke(*this);
}

void AssetBundleLoader::StopWatching() {
    if (!_unit) return;
    _unit->OnComplete.Unsubscribe(_onComplete);
    _unit->OnError.Unsubscribe(_onError);
    _unit.reset();
}

bool AssetBundleLoader::WatchDownload(const std::string& path, bool loadWhenDone) {
    StopWatching();
    auto* updater = Core::Global::UpdaterManager();
    Downloader::DownloadFileUnitPtr unit = updater ? updater->GetDownloadUnit(path) : nullptr;
    if (!unit || unit->IsComplete()) return false;  // a failed unit waits for its next round
    _unit = unit;
    _isDownloading = true;
    std::weak_ptr<bool> alive = _alive;
    auto finished = [this, alive, path, loadWhenDone](bool ok) {
        // After a first event the subscriptions stay until the next drain, when the loader may
        // already be gone; _alive expires with it.
        if (alive.expired()) return;
        _isDownloading = false;
        // Not from inside the unit's own event: unsubscribe in the next drain.
        auto unit = std::move(_unit);
        auto c = _onComplete, e = _onError;
        Engine::MainThread::Post([unit, c, e] {
            unit->OnComplete.Unsubscribe(c);
            unit->OnError.Unsubscribe(e);
        });
        if (loadWhenDone) SetLoaded(ok ? Engine::AssetBundle::LoadFromFile(path) : nullptr);
    };
    _onComplete = unit->OnComplete.Subscribe([finished] { finished(true); });
    // A failed round of the background queue is tried again later: an
    // asynchronous load goes on waiting (StillDownloading) until the unit
    // completes or the queue gives it up; a synchronous one ends here.
    if (loadWhenDone) _onError = unit->OnError.Subscribe([finished](const std::string&) { finished(false); });
    return true;
}

bool AssetBundleLoader::StillDownloading() {
    if (!_isDownloading) return false;
    if (_unit && !_unit->IsComplete()) {
        auto* updater = Core::Global::UpdaterManager();
        const bool queued = updater && updater->CheckFileDownloading(_path);
        // Between failed rounds the unit is done but still queued, so the wait goes on. A unit
        // that has left the queue is still waited for while its transfer runs.
        const bool transferring = _unit->IsStartDownLoad && !_unit->IsDone();
        if (queued || transferring) return true;
    }
    // Completed, given up, or the queue is gone.
    _isDownloading = false;
    StopWatching();
    return false;
}

AssetBundlePtr AssetBundleLoader::Load(ABLocationType location) {
    // Dropped first, so that a load left waiting for a download returns none and not the previous
    // bundle.
    _ab.reset();
    if (location == ABLocationType::BuiltIn) {
        std::string path = AssetBundleUtility::GetStreamingAssetsPath(BundleName);
        SetLoaded(path.empty() ? nullptr : Engine::AssetBundle::LoadFromFile(path));
        return _ab;
    }
    std::string path = BundleName;
    if (AssetBundleUtility::GetAssetBundleFileUrl(path)) {
        SetLoaded(Engine::AssetBundle::LoadFromFile(path));
        return _ab;
    }
    if (path.empty() || !WatchDownload(path, true)) SetLoaded(nullptr);
    return _ab;
}

Engine::Routine AssetBundleLoader::LoadAsync() {
    _isLoading = true;
    std::string path = BundleName;
    if (!AssetBundleUtility::GetAssetBundleFileUrl(path) && !path.empty()) WatchDownload(path, false);
    // A non-empty _path tells DoLoadAsync that the file is already resolved and watched; it clears
    // _path at its end, so the next load resolves again.
    _path = path;
    Engine::Routine load = DoLoadAsync();
    co_await std::move(load);
    // DoLoadAsync has already cleared _isLoading, so handlers see a loader that is no longer busy.
    OnLoaded.Invoke(*this);
}

Engine::Routine AssetBundleLoader::DoLoadAsync() {
    if (_path.empty()) {
        _path = BundleName;
        if (!AssetBundleUtility::GetAssetBundleFileUrl(_path) && !_path.empty()) WatchDownload(_path, false);
    }
    _isLoading = true;
    auto downloading = [this] { return StillDownloading(); };
    co_await Engine::WaitWhile(downloading);
    if (_path.empty()) {
        _ab.reset();
    } else {
        auto op = Engine::AssetBundle::LoadFromFileAsync(_path);
        co_await op;
        _ab = op->GetAssetBundle();
    }
    _path.clear();
    _isLoading = false;
}

Engine::Routine AssetBundleLoader::Wait() {
    auto loading = [this] { return _isLoading; };
    co_await Engine::WaitWhile(loading);
}

}  // namespace Framework::Asset
