/*
 * Maps each path to a PrefabPool, made the first time the path is spawned. A pool with no idle
 * object left calls back into Load, and the new instance is announced through _onCreateItem before
 * the pool's own create hooks run. Spawn and Despawn then call the handlers on the active part of
 * the object's tree. Uninit tears down the pools before the root they share.
 */
#include "framework/pool/PrefabPoolManager.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "api/asset/IAssetManager.h"
#include "framework/core/Global.h"

namespace Framework::Pool {

namespace {

PrefabPoolManager::PrefabLoader& DefaultLoader() {
    static PrefabPoolManager::PrefabLoader loader;
    return loader;
}

// Handlers of the object itself and of its descendants that are active themselves
// (and whose parents down from the object are too).
template <typename H>
void CollectActive(Engine::GameObject* go, bool isRoot, std::vector<H*>& out) {
    // The starting object skips this check, so its own handlers are called even while it is
    // inactive; an inactive child cuts off its whole subtree.
    if (!isRoot && !go->ActiveSelf()) return;
    for (H* h : go->GetComponents<H>())
        out.push_back(h);
    for (Engine::Transform* child : go->GetTransform()->Children())
        CollectActive(child->GetGameObject(), false, out);
}

template <typename H, typename F>
void ForActiveHandlers(Engine::GameObject* go, F&& call) {
    // Gathered before the first call, so a handler that reparents or toggles objects does not
    // alter the walk.
    std::vector<H*> handlers;
    CollectActive(go, true, handlers);
    for (H* h : handlers)
        call(*h);
}

}  // namespace

PrefabPoolManager::PrefabPoolManager(std::string name) : _name(std::move(name)) {}

PrefabPoolManager::~PrefabPoolManager() = default;

std::shared_ptr<PrefabPoolManager> PrefabPoolManager::Create(const std::string& name) {
    return std::make_shared<PrefabPoolManager>(name);
}

void PrefabPoolManager::SetPrefabLoader(PrefabLoader loader) {
    // Load reads this at each creation, so pools that already exist also use the new loader for
    // their next new object.
    _loader = std::move(loader);
}

void PrefabPoolManager::SetDefaultPrefabLoader(PrefabLoader loader) {
    DefaultLoader() = std::move(loader);
}

Engine::GameObject* PrefabPoolManager::Load(const std::string& path) const {
    if (_loader) return _loader(path);
    if (DefaultLoader()) return DefaultLoader()(path);
    // The asset manager warns about a missing template itself.
    if (Asset::IAssetManager* assets = Core::Global::AssetManager())
        return assets->LoadPrefab(path, true, {});
    return nullptr;
}

PrefabPool* PrefabPoolManager::GetPool(const std::string& path) const {
    auto it = _poolDict.find(path);
    return it == _poolDict.end() ? nullptr : it->second.get();
}

PrefabPool& PrefabPoolManager::MakePool(const std::string& path, bool tellCreate) {
    if (!_poolRoot) {
        Engine::GameObject* root = Engine::GameObject::Create(_name);
        Engine::Object::DontDestroyOnLoad(root);
        _poolRoot = root;
    }
    // The creation function is needed to construct the pool but must also refer to it, so it
    // shares a cell that is filled in after construction. The cell holds a raw pointer because a
    // shared_ptr would make the pool own itself.
    auto self = std::make_shared<PrefabPool*>(nullptr);
    auto pool = std::make_shared<PrefabPool>(
        [this, path, tellCreate, self]() -> Engine::Ref<Engine::GameObject> {
            Engine::GameObject* instance = Load(path);
            if (!instance) return {};
            _onCreateItem.Invoke(path, instance);
            if (tellCreate && *self) PrefabPool::NotifyCreate(instance, **self);
            return instance;
        },
        _poolRoot->GetTransform());
    *self = pool.get();
    _poolDict[path] = pool;
    return *pool;
}

Engine::GameObject* PrefabPoolManager::Spawn(const std::string& path) {
    PrefabPool* pool = GetPool(path);
    if (!pool) pool = &MakePool(path, false);
    Engine::GameObject* go = pool->Spawn().Get();
    if (!go) return nullptr;
    ForActiveHandlers<IPoolSpawnEventHandler>(go, [](IPoolSpawnEventHandler& h) { h.OnSpawn(); });
    return go;
}

Engine::GameObject* PrefabPoolManager::InitPrefabPool(const std::string& path) {
    PrefabPool* pool = GetPool(path);
    // The flag is fixed when the pool is made: one first made by Spawn keeps false, even when used
    // from here.
    if (!pool) pool = &MakePool(path, true);
    return pool->Spawn().Get();
}

void PrefabPoolManager::Despawn(const std::string& path, Engine::GameObject* item) {
    if (!item) return;
    PrefabPool* pool = GetPool(path);
    if (!pool) throw std::runtime_error("不存在该路径的对象池");
    pool->Despawn(Engine::Ref<Engine::GameObject>(item));
    ForActiveHandlers<IPoolDespawnEventHandler>(item, [](IPoolDespawnEventHandler& h) { h.OnDespawn(); });
}

void PrefabPoolManager::Uninit() {
    // Moved out first, so a GetPool call during the teardown finds none of these pools.
    auto pools = std::move(_poolDict);
    _poolDict.clear();
    for (auto& [path, pool] : pools)
        pool->Uninit();
    if (auto* root = _poolRoot.Get()) Engine::Object::DestroyImmediate(root);
    _poolRoot.Reset();
}

}  // namespace Framework::Pool
