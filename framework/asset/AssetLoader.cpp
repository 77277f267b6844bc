/*
 * Runs single asset loads: find the bundle that holds the full path, take the asset out of it,
 * record the result, and return the loader to its pool. The synchronous loaders do this in one
 * call, while AssetAsynLoaader spreads it over a routine and reports through OnDone. Names must be
 * set before a load, and Dispose clears them again. A finished load with a null asset is how
 * failure shows. The asynchronous loader numbers its uses, so work begun for an earlier use cannot
 * write into a later one.
 */
#include "framework/asset/AssetLoader.h"

#include "engine/assetbundle/AssetBundle.h"
#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/Serialization.h"
#include "framework/core/Global.h"

namespace Framework::Asset {

namespace {
IAssetBundleManager* Bundles() {
    return Core::Global::BundleManager();
}
}  // namespace

// ---------------------------------------------------------------- AssetLoader

AssetPtr AssetLoader::LoadOfType(const Engine::AssetType& type) {
    _isDone = false;
    _progress = 0;
    _assetType = &type;
    _asset.reset();
    // Filled in by the manager. It starts as true so that nothing is unloaded unless the manager
    // says it did not keep the bundle.
    bool isCache = true;
    AssetBundlePtr bundle;
    if (auto* manager = Bundles()) bundle = manager->GetAssetBundleAtAssetName(_fullPath, isCache);
    if (bundle) {
        _asset = bundle->LoadAsset(_fullPath, type);
        // A bundle that its manager did not keep is released; its objects stay.
        if (!isCache) bundle->Unload(false);
    }
    _isDone = true;
    _progress = 1;
    return _asset;
}

void AssetLoader::Dispose() {
    // Cleared before Release, because once in the pool the loader may be handed to someone else.
    ClearState();
    Release();
}

void AssetLoader::OnSpawn() {
    ClearState();
}

// ---------------------------------------------------------------- AssetAsynLoaader

void AssetAsynLoaader::StartLoadOfType(const Engine::AssetType& type) {
    _isDone = false;
    _progress = 0;
    _assetType = &type;
    _asset.reset();
    // The number this load carries; Dispose, OnSpawn and another start each raise _use and so make
    // it stale.
    const std::uint64_t use = ++_use;
    auto* manager = Bundles();
    if (!manager) {
        Engine::Console::LogError("AssetAsynLoaader: no asset bundle manager; \"" + _assetName +
                                  "\" gives none");
        // OnDone is raised here before StartLoadOfType returns, so subscribers must be added
        // before the start.
        Done(nullptr);
        return;
    }
    // The callback holds the loader weakly and does not prolong its life. A loader not owned by a
    // shared_ptr is reached through raw instead, and its owner must keep it alive until the load
    // ends.
    std::weak_ptr<AssetAsynLoaader> weak = weak_from_this();
    AssetAsynLoaader* raw = weak.expired() ? this : nullptr;
    IAssetBundleManager::BundleRoutineCallback onBundle = [weak, raw,
                                                           use](AssetBundlePtr bundle) -> Engine::Routine {
        auto self = weak.lock();
        AssetAsynLoaader* loader = self ? self.get() : raw;
        if (!loader) return Engine::Routine();
        return loader->OnLoaderAssetBundle(std::move(bundle), use);
    };
    _routine =
        Core::Global::StartCoroutine(manager->GetAssetBundleAtAssetNameAsync(_fullPath, std::move(onBundle)));
    // Without a routine host nothing runs: end now rather than never.
    if (!_routine && !_isDone && use == _use) {
        Engine::Console::LogError("AssetAsynLoaader: no routine host; \"" + _assetName + "\" gives none");
        Done(nullptr);
    }
}

Engine::Routine AssetAsynLoaader::OnLoaderAssetBundle(AssetBundlePtr bundle, std::uint64_t use) {
    // Keeps a shared loader alive while the routine is suspended.
    auto keep = weak_from_this().lock();
    if (use != _use) co_return;  // the loader was reused meanwhile
    if (!bundle) {
        Done(nullptr);
        co_return;
    }
    auto request = bundle->LoadAssetAsync(_fullPath, _assetType ? *_assetType : Engine::AssetType::Any());
    co_await request;
    // Checked again because the loader may have been disposed or restarted during the wait; the
    // asset then belongs to nobody and is dropped.
    if (use != _use) co_return;
    Done(request->Asset());
}

void AssetAsynLoaader::Done(AssetPtr asset) {
    // The state is complete before OnDone runs, since subscribers read Asset(). A subscriber may
    // dispose the loader, so nothing is touched after Invoke.
    _asset = std::move(asset);
    _isDone = true;
    _progress = 1;
    OnDone.Invoke();
}

void AssetAsynLoaader::Dispose() {
    // An idle loader holds nothing: a kept asset would outlive every holder and
    // defeat the weak cache. Subscribers of this use go too (Event calls run
    // over a snapshot, so this is safe from inside OnDone).
    ClearState();
    OnDone.Clear();
    ++_use;
    _routine = {};
    Release();
}

void AssetAsynLoaader::OnSpawn() {
    ClearState();
    OnDone.Clear();
    ++_use;
    _routine = {};
}

// ---------------------------------------------------------------- BaseAssetLoader family

AssetPtr BaseAssetLoader::LoadOfType(const Engine::AssetType& type) {
    _isDone = false;
    _progress = 0;
    _assetType = &type;
    _asset = DoLoad(type);
    _isDone = true;
    _progress = 1;
    return _asset;
}

void BaseAssetLoader::Dispose() {
    _asset.reset();
    _fullPath.clear();
    _assetType = nullptr;
    _assetName.clear();
    // Last, because BundleAssetLoader hands itself back to its pool here.
    DoDispose();
}

AssetPtr BundleAssetLoader::DoLoad(const Engine::AssetType& type) {
    bool isCache = true;
    auto* manager = Bundles();
    AssetBundlePtr bundle = manager ? manager->GetAssetBundleAtAssetName(_fullPath, isCache) : nullptr;
    if (!bundle) return nullptr;
    AssetPtr asset = bundle->LoadAsset(_fullPath, type);
    if (!isCache) bundle->Unload(false);
    return asset;
}

void BundleAssetLoader::DoDispose() {
    Release();
}

void BundleAssetLoader::OnSpawn() {
    ClearState();
}

AssetPtr ResourcesAssetLoader::DoLoad(const Engine::AssetType& type) {
    if (type.IsAny() || type == Engine::AssetType::Of<Engine::Prefab>()) {
        // A request for any type tries a template first and then falls through to the raw bytes; a
        // prefab request stops here with null. Types other than prefab and text give null.
        if (Engine::Resources::Exists(_fullPath)) return Engine::Resources::Load(_fullPath);
        if (!type.IsAny()) return nullptr;
    }
    if (type.IsAny() || type == Engine::AssetType::Of<Engine::TextAsset>()) {
        std::string bytes;
        if (!Engine::Resources::LoadBytes(_fullPath, bytes)) return nullptr;
        // The text asset is named by the last path part: "ui/config.txt" gives "config.txt".
        auto slash = _fullPath.find_last_of('/');
        std::string name = slash == std::string::npos ? _fullPath : _fullPath.substr(slash + 1);
        return std::make_shared<Engine::TextAsset>(name,
                                                   std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    return nullptr;
}

}  // namespace Framework::Asset
