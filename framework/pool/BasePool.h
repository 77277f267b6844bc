#pragma once
// The generic pool: creation, spawn and despawn hooks around a stack of idle
// items. Subclasses say how an item is made ready, parked and recognised as idle.
// Main thread only.
#include <utility>
#include <vector>

#include "api/pool/IPool.h"

namespace Framework::Pool {

template <typename T>
class BasePool : public IPool<T> {
public:
    using Item = PoolItem<T>;

    explicit BasePool(CreateFunction<T> createFunc) : _createFunc(std::move(createFunc)) {}
    ~BasePool() override = default;
    BasePool(const BasePool&) = delete;
    BasePool& operator=(const BasePool&) = delete;

    // Every item the pool made, in creation order.
    const std::vector<Item>& AllObjects() const { return _allObjects; }
    // Idle items; the back is the top (last handed back, first handed out).
    const std::vector<Item>& Objects() const { return _objects; }
    const CreateFunction<T>& CreateFunc() const { return _createFunc; }

    Engine::Event<const Item&>& OnCreateObject() override { return _onCreateObject; }
    Engine::Event<const Item&>& OnSpawnObject() override { return _onSpawnObject; }
    Engine::Event<const Item&>& OnDespawnObject() override { return _onDespawnObject; }

    Item Spawn() override {
        Item item{};
        // Idle items destroyed behind the pool's back are skipped.
        while (!_objects.empty() && !PoolTraits<T>::Raw(item)) {
            item = std::move(_objects.back());
            _objects.pop_back();
            if (PoolTraits<T>::Raw(item)) DoPopItem(item);
        }
        if (!PoolTraits<T>::Raw(item)) {
            item = Create();
            if (!PoolTraits<T>::Raw(item)) return item;
        }
        DoSpawn(item);
        if (auto* h = PoolCast<IPoolSpawnEventHandler>(PoolTraits<T>::Raw(item))) h->OnSpawn();
        _onSpawnObject.Invoke(item);
        return item;
    }

    void Despawn(Item item) override {
        if (!PoolTraits<T>::Raw(item) || DoCheckHavItem(item)) return;
        DoDespawn(item);
        if (auto* h = PoolCast<IPoolDespawnEventHandler>(PoolTraits<T>::Raw(item))) h->OnDespawn();
        _onDespawnObject.Invoke(item);
        _objects.push_back(std::move(item));
    }

    void Clear() override {
        DoClear();
        _objects.clear();
    }

    void Uninit() { DoUninit(); }

    // A new item from the creation function (empty when it gave nothing).
    Item Create() {
        if (!_createFunc) throw PoolCreateFuncException();
        Item item = _createFunc();
        if (!PoolTraits<T>::Raw(item)) return item;
        _allObjects.push_back(item);
        if (auto* h = PoolCast<IPoolCreateEventHandler<T>>(PoolTraits<T>::Raw(item))) h->OnCreate(*this);
        _onCreateObject.Invoke(item);
        DoCreate(item);
        return item;
    }

protected:
    virtual void DoCreate(const Item& item) = 0;
    virtual void DoPopItem(const Item& item) = 0;
    virtual void DoSpawn(const Item& item) = 0;
    // Whether the item is idle in this pool.
    virtual bool DoCheckHavItem(const Item& item) = 0;
    virtual void DoDespawn(const Item& item) = 0;
    virtual void DoClear() = 0;
    virtual void DoUninit() = 0;

    std::vector<Item> _allObjects;
    std::vector<Item> _objects;

private:
    CreateFunction<T> _createFunc;
    Engine::Event<const Item&> _onCreateObject;
    Engine::Event<const Item&> _onSpawnObject;
    Engine::Event<const Item&> _onDespawnObject;
};

}  // namespace Framework::Pool
