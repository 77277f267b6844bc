#pragma once
// Generic object pools: finished objects are kept for reuse instead of being
// destroyed. Items of a pool of T are shared handles (std::shared_ptr<T>),
// except scene objects, which the scene owns: a pool of Engine::GameObject
// hands out weak handles that read as empty once the object is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Engine {
class GameObject;
}

namespace Framework::Pool {

template <typename T>
struct PoolTraits {
    using Item = std::shared_ptr<T>;
    static T* Raw(const Item& item) { return item.get(); }
};

template <>
struct PoolTraits<Engine::GameObject> {
    using Item = Engine::Ref<Engine::GameObject>;
    static Engine::GameObject* Raw(const Item& item) { return item.Get(); }
};

template <typename T>
using PoolItem = typename PoolTraits<T>::Item;

// dynamic_cast that gives nullptr for types without virtual members.
template <typename To, typename From>
To* PoolCast(From* p) {
    if constexpr (std::is_polymorphic_v<From>) {
        return dynamic_cast<To*>(p);
    } else {
        (void)p;
        return nullptr;
    }
}

template <typename T>
using CreateFunction = std::function<PoolItem<T>()>;
template <typename T>
using CreateObject = std::function<void(const PoolItem<T>&)>;
template <typename T>
using SpawnObject = std::function<void(const PoolItem<T>&)>;
template <typename T>
using DespawnObject = std::function<void(const PoolItem<T>&)>;

// Raised when a pool must make an item but was given no creation function.
class PoolCreateFuncException : public std::runtime_error {
public:
    PoolCreateFuncException() : std::runtime_error("创建对象池对象错误:_createFunc为空") {}
};

// An item that carries its own pool id and active flag.
class IPoolItem {
public:
    virtual ~IPoolItem() = default;
    virtual std::uint32_t PoolId() const = 0;
    virtual void SetPoolId(std::uint32_t id) = 0;
    virtual bool IsActive() const = 0;
    virtual void SetIsActive(bool active) = 0;
};

template <typename T>
class IPool {
public:
    using Item = PoolItem<T>;
    virtual ~IPool() = default;

    virtual Engine::Event<const Item&>& OnCreateObject() = 0;
    virtual Engine::Event<const Item&>& OnSpawnObject() = 0;
    virtual Engine::Event<const Item&>& OnDespawnObject() = 0;
    // A new or idle item; empty when the creation function gave nothing.
    virtual Item Spawn() = 0;
    virtual void Despawn(Item item) = 0;
    virtual void Clear() = 0;
};

// Told once, when the pool makes the item (for scene objects: every component
// of the new object tree that implements it).
template <typename T>
class IPoolCreateEventHandler {
public:
    virtual ~IPoolCreateEventHandler() = default;
    virtual void OnCreate(IPool<T>& pool) = 0;
};

// Told each time the item is handed out.
class IPoolSpawnEventHandler {
public:
    virtual ~IPoolSpawnEventHandler() = default;
    virtual void OnSpawn() = 0;
};

// Told each time the item is handed back.
class IPoolDespawnEventHandler {
public:
    virtual ~IPoolDespawnEventHandler() = default;
    virtual void OnDespawn() = 0;
};

}  // namespace Framework::Pool
