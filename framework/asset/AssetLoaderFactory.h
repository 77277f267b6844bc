#pragma once
// Factories of pooled loaders: each owns a pool whose creation function makes a
// new loader; Create() takes one from the pool (an idle one when there is one).
#include <memory>

#include "framework/asset/AssetLoader.h"
#include "framework/pool/Pool.h"

namespace Framework::Asset {

template <typename TInterface>
class IFactory {
public:
    virtual ~IFactory() = default;
    virtual std::shared_ptr<TInterface> Create() = 0;
};

template <typename TLoader, typename TInterface>
class PooledLoaderFactory : public IFactory<TInterface> {
public:
    PooledLoaderFactory() : _pool([] { return std::make_shared<TLoader>(); }) {}
    std::shared_ptr<TInterface> Create() override { return _pool.Spawn(); }
    Pool::Pool<TLoader>& GetPool() { return _pool; }

private:
    Pool::Pool<TLoader> _pool;
};

class AssetLoaderFactory : public PooledLoaderFactory<AssetLoader, IAssetLoader> {};
class AssetAsynLoaderFactory : public PooledLoaderFactory<AssetAsynLoaader, IAssetAsynLoader> {};

}  // namespace Framework::Asset
