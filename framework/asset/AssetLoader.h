#pragma once
// Loader objects: one load of one asset out of its bundle, synchronous
// (AssetLoader) or asynchronous (AssetAsynLoaader). Both are pooled: a factory
// hands them out and Dispose() gives them back to their pool. A loader handed
// out again starts with no subscribers and no asset.
//
// The BaseAssetLoader family is the plain synchronous kind with its own
// sources: BundleAssetLoader (out of the bundle manager's bundles, pooled),
// ResourcesAssetLoader (the engine's built-in resources) and AssetdatabaseLoader
// (no asset database in a built app: always none).
#include <functional>
#include <memory>
#include <string>

#include "api/asset/IAssetBundleManager.h"
#include "api/asset/IAssetManager.h"
#include "api/pool/IPool.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace Framework::Asset {

class ILoader {
public:
    virtual ~ILoader() = default;
    // Pooled loaders go back to their pool.
    virtual void Dispose() = 0;
    virtual bool IsDone() const = 0;
    // 0 while loading, 1 when done.
    virtual float Progress() const = 0;
    virtual const std::string& AssetName() const = 0;
    virtual const std::string& FullPath() const = 0;
    // The requested kind (nullptr before a load).
    virtual const Engine::AssetType* AssetType() const = 0;
    virtual AssetPtr Asset() const = 0;
    virtual void SetAssetName(std::string name) = 0;
    virtual void SetFullPath(std::string path) = 0;

    // The loaded asset as T, or nullptr when absent or of another type.
    template <typename T>
    std::shared_ptr<T> To() const {
        return std::dynamic_pointer_cast<T>(Asset());
    }
};

class IAssetLoader : public virtual ILoader {
public:
    virtual AssetPtr LoadOfType(const Engine::AssetType& type) = 0;
    template <typename T>
    std::shared_ptr<T> Load() {
        return std::dynamic_pointer_cast<T>(LoadOfType(Engine::AssetType::Of<T>()));
    }
};

class IAssetAsynLoader : public virtual ILoader {
public:
    // Raised once the load ended (asset or none).
    Engine::Event<> OnDone;
    virtual void StartLoadOfType(const Engine::AssetType& type) = 0;
    template <typename T>
    void StartLoad() {
        StartLoadOfType(Engine::AssetType::Of<T>());
    }
};

// The state every loader keeps.
class LoaderState : public virtual ILoader {
public:
    bool IsDone() const override { return _isDone; }
    float Progress() const override { return _progress; }
    const std::string& AssetName() const override { return _assetName; }
    const std::string& FullPath() const override { return _fullPath; }
    const Engine::AssetType* AssetType() const override { return _assetType; }
    AssetPtr Asset() const override { return _asset; }
    void SetAssetName(std::string name) override { _assetName = std::move(name); }
    void SetFullPath(std::string path) override { _fullPath = std::move(path); }

protected:
    void ClearState() {
        _isDone = false;
        _progress = 0;
        _asset.reset();
        _assetName.clear();
        _fullPath.clear();
        _assetType = nullptr;
    }
    bool _isDone = false;
    float _progress = 0;
    std::string _assetName;
    std::string _fullPath;
    const Engine::AssetType* _assetType = nullptr;
    AssetPtr _asset;
};

// The pool id, active flag and hand-back action of a pooled loader.
template <typename Self>
class PooledLoader : public Pool::IPoolItem,
                     public Pool::IPoolCreateEventHandler<Self>,
                     public Pool::IPoolSpawnEventHandler,
                     public std::enable_shared_from_this<Self> {
public:
    std::uint32_t PoolId() const override { return _poolId; }
    void SetPoolId(std::uint32_t id) override { _poolId = id; }
    bool IsActive() const override { return _isActive; }
    void SetIsActive(bool active) override { _isActive = active; }
    void OnCreate(Pool::IPool<Self>& pool) override {
        Pool::IPool<Self>* p = &pool;
        _release = [p](std::shared_ptr<Self> self) { p->Despawn(std::move(self)); };
    }

protected:
    // Hands the loader back to its pool (nothing for a loader made outside one).
    void Release() {
        if (!_release) return;
        auto self = this->weak_from_this().lock();
        if (self) _release(std::move(self));
    }
    std::function<void(std::shared_ptr<Self>)> _release;
    std::uint32_t _poolId = 0;
    bool _isActive = false;
};

// Synchronous load out of the bundle that holds FullPath().
class AssetLoader : public IAssetLoader, public LoaderState, public PooledLoader<AssetLoader> {
public:
    AssetPtr LoadOfType(const Engine::AssetType& type) override;
    void Dispose() override;
    void OnSpawn() override;
};

// Asynchronous load out of the bundle that holds FullPath(): the bundle manager
// loads the bundle and its dependencies as a routine on Global's host, then the
// asset is loaded asynchronously out of it.
class AssetAsynLoaader : public IAssetAsynLoader, public LoaderState, public PooledLoader<AssetAsynLoaader> {
public:
    void StartLoadOfType(const Engine::AssetType& type) override;
    // Drops the asset and the subscribers, ignores a load still running, and
    // goes back to the pool.
    void Dispose() override;
    void OnSpawn() override;
    // The routine running the load, if any.
    const Engine::Coroutine& Routine() const { return _routine; }

private:
    Engine::Routine OnLoaderAssetBundle(AssetBundlePtr bundle, std::uint64_t use);
    void Done(AssetPtr asset);
    Engine::Coroutine _routine;
    std::uint64_t _use = 0;  // counts starts, so a late completion of an old use is ignored
};

// ---- the plain synchronous family ----

class BaseAssetLoader : public IAssetLoader, public LoaderState {
public:
    AssetPtr LoadOfType(const Engine::AssetType& type) override;
    void Dispose() override;

protected:
    virtual AssetPtr DoLoad(const Engine::AssetType& type) = 0;
    virtual void DoDispose() {}
};

class BundleAssetLoader : public BaseAssetLoader, public PooledLoader<BundleAssetLoader> {
public:
    void OnSpawn() override;

protected:
    AssetPtr DoLoad(const Engine::AssetType& type) override;
    void DoDispose() override;
};

// Templates by name, and other files as text assets, from Engine::Resources
// (the name is FullPath()).
class ResourcesAssetLoader : public BaseAssetLoader {
protected:
    AssetPtr DoLoad(const Engine::AssetType& type) override;
};

class AssetdatabaseLoader : public BaseAssetLoader {
protected:
    AssetPtr DoLoad(const Engine::AssetType&) override { return nullptr; }
};

}  // namespace Framework::Asset
