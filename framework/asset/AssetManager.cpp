/*
 * Serves assets, prefab copies and atlas sprites by name, on top of the pooled loaders and a cache
 * of weak pointers. A request looks in the cache, loads on a miss, and is remembered if the caller
 * asked for that. Asynchronous requests for a name already loading share one loader:
 * _assetLoaderMap finds it, _loadResults passes its result to those who joined, and
 * _asynAssetCache notes that the result should be cached. Since the cache does not own its assets,
 * an entry can die at any time and is checked on each lookup. Uninit drops the cached entries and
 * the running loads.
 */
#include "framework/asset/AssetManager.h"

#include <algorithm>
#include <filesystem>

#include "api/asset/IAssetBundleManager.h"
#include "engine/assetbundle/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/Serialization.h"
#include "framework/asset/AssetBundleConfig.h"
#include "framework/asset/AssetBundleUtility.h"
#include "framework/asset/AssetLoaderHelper.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "framework/records/ABFileInfo.h"

namespace Framework::Asset {

namespace {
IAssetBundleManager* Bundles() {
    return Core::Global::BundleManager();
}

// A std::exception from a callback is logged and goes no further, so it cannot stop the other
// subscribers of the same load.
void SafeCall(const std::function<void(AssetPtr)>& callback, const AssetPtr& asset) {
    if (!callback) return;
    try {
        callback(asset);
    } catch (const std::exception& e) {
        Engine::Console::LogException(e);
    }
}

AssetPtr AsType(AssetPtr asset, const Engine::AssetType& type) {
    return asset && type.Accepts(asset.get()) ? asset : nullptr;
}

// A pointer that is still held is not enough: the engine may have destroyed the object behind it.
bool IsGone(const std::shared_ptr<Engine::Object>& target) {
    return !target || target->IsDestroyed();
}
}  // namespace

AssetManager::AssetManager() {
    _atlasRequested = Engine::SpriteAtlasManager::atlasRequested().Subscribe(
        [this](const std::string& tag, const Engine::SpriteAtlasManager::AtlasCallback& callback) {
            OnAtlasRequested(tag, callback);
        });
    // A registration needs nothing here.
    _atlasRegistered = Engine::SpriteAtlasManager::atlasRegistered().Subscribe(
        [](const std::shared_ptr<Engine::SpriteAtlas>&) {});
}

AssetManager::~AssetManager() {
    // The request handler captures this, so it must be removed before the manager goes away.
    Engine::SpriteAtlasManager::atlasRequested().Unsubscribe(_atlasRequested);
    Engine::SpriteAtlasManager::atlasRegistered().Unsubscribe(_atlasRegistered);
}

void AssetManager::OnAtlasRequested(const std::string& tag,
                                    const Engine::SpriteAtlasManager::AtlasCallback& callback) {
    // Tag "ui" loads "Atlas/ui/ui.spriteatlas". The callback is run even when the load failed,
    // with a null atlas.
    auto atlas = std::dynamic_pointer_cast<Engine::SpriteAtlas>(LoadAssetOfType(
        "Atlas/" + tag + "/" + tag + ".spriteatlas", Engine::AssetType::Of<Engine::SpriteAtlas>(), true));
    if (callback) callback(atlas);
}

// ---------------------------------------------------------------- names

std::string AssetManager::GetPrefabPath(const std::string& name) const {
    // The name may contain folders: "effects/fire" gives "prefabs/effects/fire.prefab", the same
    // path as GetEffectPath("fire").
    return "prefabs/" + name + ".prefab";
}

std::string AssetManager::GetEffectPath(const std::string& name) const {
    return "prefabs/effects/" + name + ".prefab";
}

std::string AssetManager::GetSpriteAtlasPath(const std::string& name) const {
    return "atlas/" + name + ".spriteatlas";
}

// ---------------------------------------------------------------- cache

bool AssetManager::TryGetCacheAssetOfType(const std::string& assetName, const Engine::AssetType& type,
                                          AssetPtr& asset) {
    asset = nullptr;
    auto it = _assetCachingMap.find(assetName);
    if (it == _assetCachingMap.end()) return false;
    auto target = it->second.lock();
    if (IsGone(target)) {
        // Dead entries are dropped as they are met, so the caller loads the asset afresh.
        _assetCachingMap.erase(it);
        return false;
    }
    // A live asset of another type counts as a miss, but its entry stays until a cached load
    // replaces it.
    asset = AsType(std::move(target), type);
    return asset != nullptr;
}

void AssetManager::AddCacheAsset(const std::string& assetName, const AssetPtr& asset) {
    // Kept as a weak pointer, so caching does not hold the asset in memory. A null asset leaves an
    // entry that the next lookup treats as gone and erases.
    _assetCachingMap[assetName] = asset;
}

void AssetManager::RemoveCacheAsset(const std::string& assetName) {
    _assetCachingMap.erase(assetName);
}

// ---------------------------------------------------------------- loading

AssetPtr AssetManager::LoadAssetOfType(const std::string& assetName, const Engine::AssetType& type,
                                       bool isCache) {
    AssetPtr asset;
    if (TryGetCacheAssetOfType(assetName, type, asset)) return asset;
    // A miss loads at once, even while an asynchronous load of the same name is running; the two
    // are not joined.
    asset = AssetLoaderHelper::LoadAssetOfType(assetName, type);
    if (isCache) AddCacheAsset(assetName, asset);
    return asset;
}

void AssetManager::AsynLoadAssetOfType(const std::string& assetName, const Engine::AssetType& type,
                                       std::function<void(AssetPtr)> callback, bool isCache) {
    AssetPtr cached;
    if (TryGetCacheAssetOfType(assetName, type, cached)) {
        // On a cache hit the callback runs before this function returns, so callers must not count
        // on it coming later.
        SafeCall(callback, cached);
        return;
    }
    // Noted before the join test, so one request that wants caching is enough. If A starts the
    // load with isCache false and B joins with true, the result is cached.
    if (isCache) _asynAssetCache.insert(assetName);

    if (auto it = _assetLoaderMap.find(assetName); it != _assetLoaderMap.end()) {
        // Joins the running load; the first requester's step runs first and
        // leaves the result here.
        std::shared_ptr<AssetPtr> result = _loadResults[assetName];
        const Engine::AssetType* wanted = &type;
        // The load runs with the first requester's type. A joiner that wants another type gets the
        // same object if its type accepts it, else null. The type is kept by address, so it must
        // outlive the load.
        it->second->OnDone.Subscribe([result, wanted, callback = std::move(callback)] {
            SafeCall(callback, result ? AsType(*result, *wanted) : nullptr);
        });
        return;
    }

    auto loader = AssetLoaderHelper::CreateAsynAssetLoader(assetName);
    auto result = std::make_shared<AssetPtr>();
    // Both maps are filled before the start, because a load may end inside StartLoadOfType and its
    // OnDone step removes these entries again.
    _assetLoaderMap[assetName] = loader;
    _loadResults[assetName] = result;
    // The load does not keep the manager alive. If a shared manager has gone by the time it ends,
    // the loader is still handed back and the callback still runs; the maps and cache are left
    // out. A manager outside a shared_ptr is used through raw and must outlive the load.
    std::weak_ptr<AssetManager> weakSelf = weak_from_this();
    AssetManager* raw = weakSelf.expired() ? this : nullptr;
    std::weak_ptr<IAssetAsynLoader> weakLoader = loader;
    const Engine::AssetType* wanted = &type;
    loader->OnDone.Subscribe(
        [weakSelf, raw, weakLoader, result, wanted, assetName, callback = std::move(callback)] {
            auto self = weakSelf.lock();
            AssetManager* m = self ? self.get() : raw;
            auto l = weakLoader.lock();
            *result = l ? l->Asset() : nullptr;
            AssetPtr asset = AsType(*result, *wanted);
            if (m) {
                auto it = m->_assetLoaderMap.find(assetName);
                // Removes the entry only if it still belongs to this loader. This comes before the
                // callback, so a new request for the same name from there does not join a load
                // that has already ended.
                if (it != m->_assetLoaderMap.end() && it->second == l) {
                    m->_assetLoaderMap.erase(it);
                    m->_loadResults.erase(assetName);
                }
                // erase returns 1 if any of the requests asked for caching. The entry is added
                // before the callback, which can then find it.
                if (m->_asynAssetCache.erase(assetName)) m->AddCacheAsset(assetName, asset);
            }
            // Back to its pool; the requests that joined read the result above.
            if (l) l->Dispose();
            SafeCall(callback, asset);
        });
    loader->StartLoadOfType(type);
}

Engine::GameObject* AssetManager::LoadPrefab(const std::string& prefabName, bool /*isCache*/,
                                             const std::string& targetName) {
    // The template never goes into the cache here, whatever isCache says.
    auto prefab = std::dynamic_pointer_cast<Engine::Prefab>(
        LoadAssetOfType(GetPrefabPath(prefabName), Engine::AssetType::Of<Engine::Prefab>(), false));
    if (!prefab || !prefab->Root()) {
        Core::Global::Logger("Asset").Warn("找不到指定资源:" + prefabName);
        return nullptr;
    }
    Engine::GameObject* root = prefab->Root();
    const bool active = root->ActiveSelf();
    // The copy is made inactive so that none of its start-up handlers run yet.
    root->SetActive(false);
    Engine::GameObject* instance = Engine::Object::Instantiate(prefab);
    // Restored before the null test, so the template gets its own state back even when no copy was
    // made.
    root->SetActive(active);
    if (!instance) return nullptr;
    // Named while still inactive, so start-up handlers that run on activation see the final name.
    if (!targetName.empty()) instance->SetName(targetName);
    instance->SetActive(active);
    return instance;
}

namespace {
// Gives null for a failed load, an asset that is not a prefab, or a prefab without a root. Unlike
// LoadPrefab it does not switch the template off while copying.
Engine::GameObject* InstantiateTemplate(const AssetPtr& asset, const std::string& newName) {
    auto prefab = std::dynamic_pointer_cast<Engine::Prefab>(asset);
    if (!prefab || !prefab->Root()) return nullptr;
    if (!newName.empty()) prefab->Root()->SetName(newName);
    return Engine::Object::Instantiate(prefab);
}
}  // namespace

void AssetManager::AsynLoadPrefab(const std::string& prefabName,
                                  std::function<void(Engine::GameObject*)> callback, bool isCache) {
    AsynLoadPrefab(prefabName, std::string(), std::move(callback), isCache);
}

void AssetManager::AsynLoadPrefab(const std::string& prefabName, const std::string& targetName,
                                  std::function<void(Engine::GameObject*)> callback, bool isCache) {
    // The callback is also run on failure, with a null instance. Here isCache is passed on, so a
    // template cached this way can serve a later LoadPrefab.
    AsynLoadAssetOfType(
        GetPrefabPath(prefabName), Engine::AssetType::Of<Engine::Prefab>(),
        [targetName, callback = std::move(callback)](AssetPtr asset) {
            Engine::GameObject* instance = InstantiateTemplate(asset, targetName);
            if (callback) callback(instance);
        },
        isCache);
}

std::shared_ptr<Engine::Sprite> AssetManager::LoadSpriteAtAtlas(const std::string& spriteName,
                                                                const std::string& spriteAtlasName) {
    // The atlas name is used as both folder and file: "ui" gives "atlas/ui/ui.spriteatlas".
    auto atlas = std::dynamic_pointer_cast<Engine::SpriteAtlas>(
        LoadAssetOfType(GetSpriteAtlasPath(spriteAtlasName + "/" + spriteAtlasName),
                        Engine::AssetType::Of<Engine::SpriteAtlas>(), true));
    return atlas ? atlas->GetSprite(spriteName) : nullptr;
}

// ---------------------------------------------------------------- preload, presence

Engine::Routine AssetManager::PreloadPrefab(std::string prefabName) {
    if (prefabName.empty()) {
        Engine::Console::LogError("预加载对象名称为空");
        co_return;
    }
    // Holds the manager until the routine ends. The name is taken by value for the same reason: a
    // caller's string could be gone after the first wait.
    auto keep = weak_from_this().lock();
    auto* bundles = Bundles();
    if (!bundles) co_return;
    std::string bundle =
        bundles->AssetPathToBundlePath(AssetLoaderHelper::GetAssetFullPath(GetPrefabPath(prefabName)));
    // Brings in the bundle alone; the prefab itself is not taken out of it, and the cache of this
    // class is not touched.
    Engine::Routine load = bundles->GetAssetBundleAsync(bundle, nullptr);
    co_await std::move(load);
}

Engine::Routine AssetManager::PreloadPrefabs(std::vector<std::string> prefabNames) {
    if (prefabNames.empty()) {
        Engine::Console::LogError("预加载列表为空");
        co_return;
    }
    auto keep = weak_from_this().lock();
    for (const auto& name : prefabNames) {
        Engine::Routine one = PreloadPrefab(name);
        // Awaited one at a time, so each preload ends before the next begins.
        co_await std::move(one);
    }
}

bool AssetManager::HasPrefab(const std::string& prefabName) {
    if (prefabName.empty()) return false;
    return HasAsset(AssetLoaderHelper::GetAssetFullPath(GetPrefabPath(prefabName)));
}

bool AssetManager::HasAsset(const std::string& path) {
    if (path.empty()) return false;
    auto* bundles = Bundles();
    if (!bundles) return false;
    std::string bundle = bundles->AssetPathToBundlePath(path);
    if (bundle.empty()) return false;
    // A built-in bundle is accepted by its recorded location without looking at the disk. Any
    // other must have its downloaded file in the data folder.
    if (bundles->GetBundleLocation(bundle) == ABLocationType::BuiltIn) return true;
    // The bundle name is turned into a file name first, since a language bundle's file carries the
    // current language. An unsafe name gives an empty path, which FileExists reports as false.
    return AssetBundleUtility::FileExists(
        AssetBundleUtility::GetPersistentDataPath(AssetBundleUtility::AmendAssetBundleName(bundle)));
}

// ---------------------------------------------------------------- unloading

void AssetManager::UnloadAsset(const AssetPtr& asset) {
    // The cache map is left alone; if the object ends up destroyed, the next lookup drops its
    // entry.
    Engine::LoadedAssets::UnloadAsset(asset.get());
}

void AssetManager::UnloadUnusedAssets() {
    Engine::LoadedAssets::UnloadUnusedAssets();
    Core::GC::Collect();
    // Names are collected first and erased in a second pass, because erasing inside the range loop
    // would invalidate its iterator. This follows the unloading, so entries that died in it are
    // pruned too.
    _clearList.clear();
    for (const auto& [name, weak] : _assetCachingMap)
        if (IsGone(weak.lock())) _clearList.push_back(name);
    for (const auto& name : _clearList)
        _assetCachingMap.erase(name);
    _clearList.clear();
}

void AssetManager::UnloadAllAsset() {
    for (auto& [name, weak] : _assetCachingMap) {
        auto target = weak.lock();
        // Prefab templates are not unloaded here; they just lose their cache entry.
        if (!IsGone(target) && !dynamic_cast<Engine::Prefab*>(target.get()))
            Engine::LoadedAssets::UnloadAsset(target.get());
        weak.reset();
    }
    _assetCachingMap.clear();
}

void AssetManager::Uninit() {
    UnloadAllAsset();
    // Moved to a local first, so the member map is already empty while the loaders are disposed.
    // Dispose clears their subscribers, so callbacks still waiting on these loads are not called.
    auto loaders = std::move(_assetLoaderMap);
    _assetLoaderMap.clear();
    _loadResults.clear();
    for (auto& [name, loader] : loaders)
        if (loader) loader->Dispose();
}

std::vector<std::string> AssetManager::GetObjectName(const std::string& fileName) const {
    std::vector<std::string> names;
    // The name is one folder-name part: anything that could walk elsewhere is refused.
    if (fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos ||
        fileName.find("..") != std::string::npos || fileName.find('\0') != std::string::npos)
        return names;
    namespace fs = std::filesystem;
    // "1001" looks in "prefabs/effects/skill_1001" below the data path. If the folder does not
    // exist, the list is empty.
    fs::path folder = fs::path(Engine::Application::DataPath()) / "AssetsPackages" / "prefabs" / "effects" /
                      ("skill_" + fileName);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return names;
    // Subfolders are searched too, but only the bare name is kept: "a/fire.prefab" gives "fire",
    // and the same file name in two subfolders appears twice.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".prefab")
            names.push_back(it->path().stem().string());
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace Framework::Asset
