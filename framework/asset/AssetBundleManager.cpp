/*
 * Turns asset paths and bundle names into loaded bundles and keeps one loaded bundle per key.
 * Everything rests on one path map, taken once per run from the updater or set directly. A
 * synchronous load reads only local files, while an asynchronous one can also wait for the
 * updater's background unit or fetch from the content server. _onLoadCallbacks has an entry for as
 * long as an asynchronous load of that key runs, and FinishLoad is the one place that stores its
 * result and releases the waiters. Requests by asset path load the dependencies first.
 */
#include "framework/asset/AssetBundleManager.h"

#include <exception>

#include "api/updater/IUpdaterManager.h"
#include "engine/assetbundle/AssetBundleCache.h"
#include "engine/core/Console.h"
#include "framework/asset/AssetBundleUtility.h"
#include "framework/core/Global.h"
#include "framework/downloader/HttpDownloadHelper.h"

namespace Framework::Asset {

using Downloader::DownloadFileUnitPtr;

// Completes the load of a key with none when its routine is dropped before
// the load finished (the routine was stopped), so the key never stays busy.
struct AssetBundleManager::PendingLoad {
    // Members are initialised in declaration order, so owner must stay above shared, which is
    // computed from it.
    std::weak_ptr<AssetBundleManager> owner;
    // True when a shared_ptr holds the manager; only then does an expired owner mean that it is
    // gone. Otherwise raw is used as it is, and the manager must outlive the routine.
    bool shared;
    AssetBundleManager* raw;
    std::string key;
    bool done = false;

    PendingLoad(AssetBundleManager* m, std::string k)
        : owner(m->weak_from_this()), shared(!owner.expired()), raw(m), key(std::move(k)) {}
    PendingLoad(const PendingLoad&) = delete;
    PendingLoad& operator=(const PendingLoad&) = delete;
    ~PendingLoad() {
        if (done || (shared && owner.expired())) return;
        try {
            raw->FinishLoad(key, nullptr);
        } catch (...) {
        }
    }
    void Finish(AssetBundlePtr bundle) {
        // Set before the callbacks run, so that an exception leaving FinishLoad does not make the
        // destructor complete the key again.
        done = true;
        raw->FinishLoad(key, std::move(bundle));
    }
};

AssetBundleManager::AssetBundleManager() = default;

AssetBundleManager::~AssetBundleManager() {
    if (_subscribed)
        if (auto* updater = Core::Global::UpdaterManager())
            updater->OnUpdateInfoDone.Unsubscribe(_fileInfoSubscription);
}

void AssetBundleManager::Init() {
    if (_subscribed) return;
    auto* updater = Core::Global::UpdaterManager();
    if (!updater) {
        Engine::Console::LogWarning(
            "AssetBundleManager: no updater; the bundle file list can only be given directly");
        return;
    }
    std::weak_ptr<AssetBundleManager> weak = weak_from_this();
    // Without a shared_ptr owner the weak pointer is empty from the start, so the handler uses the
    // plain pointer. With an owner raw stays null, and a handler that outlives the manager does
    // nothing.
    AssetBundleManager* raw = weak.expired() ? this : nullptr;
    _fileInfoSubscription =
        updater->OnUpdateInfoDone.Subscribe([weak, raw](const std::shared_ptr<const AssetPathMaper>& map) {
            auto self = weak.lock();
            AssetBundleManager* m = self ? self.get() : raw;
            if (!m || m->_listTaken) return;
            m->SetPathMap(map);
            if (m->_subscribed)
                if (auto* u = Core::Global::UpdaterManager())
                    u->OnUpdateInfoDone.Unsubscribe(m->_fileInfoSubscription);
            m->_subscribed = false;
        });
    _subscribed = true;
}

void AssetBundleManager::Uninit() {
    Dispose();
}

void AssetBundleManager::Dispose() {
    if (_subscribed) {
        if (auto* updater = Core::Global::UpdaterManager())
            updater->OnUpdateInfoDone.Unsubscribe(_fileInfoSubscription);
        _subscribed = false;
    }
    // Set before unloading: an asynchronous load that finishes later has its bundle unloaded in
    // FinishLoad and its callbacks get none, instead of refilling the cache.
    _disposed = true;
    auto cached = std::move(_nameToBundle);
    _nameToBundle.clear();
    for (auto& [key, bundle] : cached)
        if (bundle) bundle->Unload(true);
}

bool AssetBundleManager::SetFileInfos(const std::vector<ABFileInfo>& infos) {
    if (_listTaken) {
        Engine::Console::LogWarning("AssetBundleManager: a later file list of this run is ignored");
        return false;
    }
    // Taken even if the mapping below fails: after a list with a duplicate name returns false, a
    // valid second list is refused too and assetPathMaper stays null.
    _listTaken = true;
    try {
        assetPathMaper = std::make_shared<const AssetPathMaper>(infos);
    } catch (const std::exception& e) {
        assetPathMaper.reset();
        Engine::Console::LogError(std::string("AssetBundleManager: the file list cannot be mapped: ") +
                                  e.what());
        return false;
    }
    return true;
}

bool AssetBundleManager::SetPathMap(std::shared_ptr<const AssetPathMaper> map) {
    if (_listTaken) {
        Engine::Console::LogWarning("AssetBundleManager: a later file list of this run is ignored");
        return false;
    }
    // Checked before _listTaken is set, so a null map does not use up the one chance to give a
    // list.
    if (!map) {
        Engine::Console::LogError("AssetBundleManager: no path map was given");
        return false;
    }
    _listTaken = true;
    assetPathMaper = std::move(map);
    return true;
}

bool AssetBundleManager::HasMap(const char* what) {
    if (assetPathMaper) return true;
    if (!_loggedNoMap) {
        _loggedNoMap = true;
        Engine::Console::LogError(std::string("AssetBundleManager: ") + what +
                                  " before the bundle file list arrived; nothing can be resolved yet");
    }
    return false;
}

AssetBundlePtr AssetBundleManager::CachedBundle(const std::string& key) const {
    auto it = _nameToBundle.find(key);
    return it == _nameToBundle.end() ? nullptr : it->second;
}

std::string AssetBundleManager::AssetPathToBundlePath(const std::string& assetPath) {
    if (!HasMap("AssetPathToBundlePath")) return {};
    std::string bundle;
    if (!assetPathMaper->TryGetBundleName(assetPath, bundle)) return {};
    return bundle;
}

ABLocationType AssetBundleManager::GetBundleLocation(const std::string& bundleName) {
    if (!HasMap("GetBundleLocation")) return ABLocationType::Default;
    return assetPathMaper->GetAssetBundleLocation(AssetBundleUtility::AmendAssetBundleName(bundleName));
}

// ---------------------------------------------------------------- synchronous

AssetBundlePtr AssetBundleManager::LoadAssetBundle(const std::string& bundleName, bool& isCache) {
    isCache = true;
    if (!HasMap("LoadAssetBundle")) return nullptr;
    const std::string key = AssetBundleUtility::GetBundleKey(bundleName);
    if (auto cached = CachedBundle(key)) return cached;
    const std::string fileName = AssetBundleUtility::AmendAssetBundleName(bundleName);
    const ABFileInfo& info = assetPathMaper->GetAssetBundleInfo(fileName);
    const bool builtIn = info.Location == ABLocationType::BuiltIn;
    std::string path = builtIn ? AssetBundleUtility::GetStreamingAssetsPath(fileName)
                               : AssetBundleUtility::GetPersistentDataPath(fileName);
    // A synchronous load never downloads: a bundle that is not here gives none.
    if (!AssetBundleUtility::FileExists(path)) {
        // A missing Default bundle is a normal case and gives none silently; for the other
        // locations the file list says that a local file should exist.
        if (info.Location != ABLocationType::Default)
            Engine::Console::LogWarning("AssetBundleManager: \"" + fileName + "\" (" +
                                        ToString(info.Location) + ") is not at " + path);
        return nullptr;
    }
    auto bundle = Engine::AssetBundle::LoadFromFile(path);
    if (bundle) _nameToBundle[key] = bundle;
    return bundle;
}

AssetBundlePtr AssetBundleManager::GetAssetBundleAtAssetName(const std::string& assetPath, bool& isCache) {
    isCache = true;
    if (!HasMap("GetAssetBundleAtAssetName")) return nullptr;
    std::string bundleName;
    if (!assetPathMaper->TryGetBundleName(assetPath, bundleName)) return nullptr;
    std::vector<std::string> dependencies;
    // Dependencies go into the cache before the bundle itself. Their results are not checked: a
    // missing one does not stop the main bundle from loading.
    if (assetPathMaper->TryGetAllDependencies(bundleName, dependencies)) {
        bool depCache = true;
        for (const auto& dep : dependencies)
            LoadAssetBundle(dep, depCache);
    }
    return LoadAssetBundle(bundleName, isCache);
}

// ---------------------------------------------------------------- asynchronous

void AssetBundleManager::FinishLoad(const std::string& key, AssetBundlePtr bundle) {
    // None is not cached, but the callbacks below still receive it, so a failed load releases its
    // waiters and a later request starts afresh.
    if (bundle) {
        if (_disposed) {
            bundle->Unload(true);
            bundle = nullptr;
        } else if (auto existing = CachedBundle(key); existing && existing != bundle) {
            // A synchronous load got there first: keep that one.
            bundle->Unload(false);
            bundle = existing;
        } else {
            _nameToBundle[key] = bundle;
        }
    }
    // The entry leaves the map before the callbacks run. A callback that asks for the same key
    // then gets the cached bundle or starts a new load, and cannot append to the list being
    // walked.
    auto node = _onLoadCallbacks.extract(key);
    if (node.empty()) return;
    for (auto& callback : node.mapped()) {
        if (!callback) continue;
        try {
            callback(bundle);
        } catch (const std::exception& e) {
            Engine::Console::LogException(e);
        }
    }
}

DownloadFileUnitPtr AssetBundleManager::FindBackgroundUnit(const ABFileInfo& info,
                                                           const std::string& localPath, bool& owned) {
    owned = false;
    auto* updater = Core::Global::UpdaterManager();
    if (!updater) return nullptr;
    DownloadFileUnitPtr unit;
    // The queue is asked by the bundle's first asset path, so a bundle without asset paths cannot
    // be taken over and is only looked up by its local path. A unit removed here has left the
    // queue, so the caller must run it if it has not started.
    if (!info.LoadInfo.AssetPaths.empty() &&
        updater->TryGetAndRemoveUnit(info.LoadInfo.AssetPaths.front(), unit) && unit) {
        owned = true;
        return unit;
    }
    return updater->GetDownloadUnit(localPath);
}

Engine::Routine AssetBundleManager::LoadFromBackgroundUnit(DownloadFileUnitPtr unit, bool owned,
                                                           std::string localPath,
                                                           std::shared_ptr<bool> haveFile) {
    // A unit handed to us that nobody transfers yet is ours to run; any other
    // is already being fetched and is only waited for.
    if (owned && !unit->IsStartDownLoad && !unit->IsDone()) {
        Engine::Task<void> transfer = Downloader::HttpDownloadHelper::DownloadFile(unit);
        try {
            co_await transfer;
        } catch (const std::exception& e) {
            Engine::Console::LogWarning("AssetBundleManager: background bundle " + localPath +
                                        " failed: " + e.what());
        }
    }
    // Done also covers a failed transfer, so the result needs both IsComplete and the file on
    // disk. When it is false, the caller goes on to the content server.
    auto finished = [unit] { return unit->IsDone(); };
    co_await Engine::WaitUntil(finished);
    *haveFile = unit->IsComplete() && AssetBundleUtility::FileExists(localPath);
}

Engine::Routine AssetBundleManager::GetAssetBundleAsync(std::string bundleName, BundleCallback callback) {
    if (bundleName.empty()) co_return;
    // Declared before pending and so destroyed after it: when the routine is stopped, pending can
    // still complete the key on a living manager. It is null when no shared_ptr owns the manager.
    auto keepAlive = weak_from_this().lock();
    if (!HasMap("GetAssetBundleAsync")) {
        if (callback) callback(nullptr);
        co_return;
    }
    const std::string key = AssetBundleUtility::GetBundleKey(bundleName);
    if (auto cached = CachedBundle(key)) {
        if (callback) callback(cached);
        co_return;
    }
    if (auto it = _onLoadCallbacks.find(key); it != _onLoadCallbacks.end()) {
        // That load calls us back when it finishes; this routine is done.
        if (callback) it->second.push_back(std::move(callback));
        co_return;
    }
    // The entry is made even without a callback, since its presence marks the key as loading.
    // Three requests with callbacks for one key during a load give one engine load and three
    // calls, in order of arrival.
    auto& waiting = _onLoadCallbacks[key];
    if (callback) waiting.push_back(std::move(callback));
    PendingLoad pending(this, key);

    const std::string fileName = AssetBundleUtility::AmendAssetBundleName(bundleName);
    // A copy, because it is read again after the waits below.
    ABFileInfo info;
    try {
        info = assetPathMaper->GetAssetBundleInfo(fileName);
    } catch (const std::exception& e) {
        Engine::Console::LogError("AssetBundleManager: \"" + fileName + "\" is not in the file list (" +
                                  e.what() + ")");
        pending.Finish(nullptr);
        co_return;
    }

    AssetBundlePtr bundle;
    if (info.Location == ABLocationType::BuiltIn) {
        auto op =
            Engine::AssetBundle::LoadFromFileAsync(AssetBundleUtility::GetStreamingAssetsPath(fileName));
        co_await op;
        bundle = op->GetAssetBundle();
    } else {
        const std::string local = AssetBundleUtility::GetPersistentDataPath(fileName);
        // BuiltIn is handled above, so any other location than Default opens the local file
        // without a check, and the server is not tried. Default with a file on disk also loads
        // locally. Default without one looks for a background unit: if its download completes,
        // loadLocal turns true; if there is no unit or it failed, the server is used.
        bool loadLocal = info.Location != ABLocationType::Default || AssetBundleUtility::FileExists(local);
        if (!loadLocal) {
            bool owned = false;
            if (DownloadFileUnitPtr unit = FindBackgroundUnit(info, local, owned)) {
                auto haveFile = std::make_shared<bool>(false);
                Engine::Routine wait = LoadFromBackgroundUnit(unit, owned, local, haveFile);
                co_await std::move(wait);
                loadLocal = *haveFile;
            }
        }
        if (loadLocal) {
            auto op = Engine::AssetBundle::LoadFromFileAsync(local);
            co_await op;
            bundle = op->GetAssetBundle();
        } else {
            Engine::CachedAssetBundle cached{key, Engine::Hash128::Parse(info.DownloadInfo.HashCode)};
            auto rq = Engine::AssetBundleCache::GetAssetBundle(AssetBundleUtility::GetRemoteUrl(fileName),
                                                               cached, info.DownloadInfo.Crc);
            co_await rq;
            bundle = rq->GetAssetBundle();
        }
    }
    // This request's own callback is in the waiting list too, so it is called from here with those
    // that joined.
    pending.Finish(std::move(bundle));
}

Engine::Routine AssetBundleManager::GetAssetBundleAtAssetNameAsync(std::string assetPath,
                                                                   BundleRoutineCallback callback) {
    auto keepAlive = weak_from_this().lock();
    std::string bundleName;
    if (!HasMap("GetAssetBundleAtAssetNameAsync") ||
        !assetPathMaper->TryGetBundleName(assetPath, bundleName)) {
        if (callback) {
            Engine::Routine r = callback(nullptr);
            co_await std::move(r);
        }
        co_return;
    }
    // Each load is waited for, also one that another request started.
    auto loadAndWait = [this](std::string name, std::shared_ptr<AssetBundlePtr> out) -> Engine::Routine {
        // GetAssetBundleAsync returns early when it joins a running load, so its end does not mean
        // that the bundle is there; only this flag does. It is shared, like out, because the
        // callback kept in the manager can outlive this routine if it is stopped.
        auto done = std::make_shared<bool>(false);
        BundleCallback mark = [done, out](AssetBundlePtr b) {
            *out = std::move(b);
            *done = true;
        };
        Engine::Routine load = GetAssetBundleAsync(std::move(name), std::move(mark));
        co_await std::move(load);
        auto ready = [done] { return *done; };
        co_await Engine::WaitUntil(ready);
    };
    std::vector<std::string> dependencies;
    if (assetPathMaper->TryGetAllDependencies(bundleName, dependencies)) {
        // Loaded one after the other; a dependency that fails does not stop the rest or the main
        // bundle.
        for (const auto& dep : dependencies) {
            Engine::Routine r = loadAndWait(dep, std::make_shared<AssetBundlePtr>());
            co_await std::move(r);
        }
    }
    auto bundle = std::make_shared<AssetBundlePtr>();
    Engine::Routine r = loadAndWait(bundleName, bundle);
    co_await std::move(r);
    // The callback's routine is waited for, so this one ends only after it; a failed load passes
    // none.
    if (callback) {
        Engine::Routine after = callback(*bundle);
        co_await std::move(after);
    }
}

void AssetBundleManager::OnMustUpdateComplete() {
    if (!OnUpdateComplete.Empty()) OnUpdateComplete.Invoke();
}

}  // namespace Framework::Asset
