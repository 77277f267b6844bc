/*
 * Parks idle scene objects under a root transform and hands them out without a parent, filling in
 * the hooks BasePool calls around its idle stack. A set of instance ids mirrors that stack:
 * parking adds the id, popping removes it, and a hit makes BasePool ignore a repeated Despawn.
 */
#include "framework/pool/PrefabPool.h"

#include <utility>
#include <vector>

namespace Framework::Pool {

PrefabPool::PrefabPool(CreateFunction<Engine::GameObject> createFunc, Engine::Transform* root)
    : BasePool<Engine::GameObject>(std::move(createFunc)), _root(root) {}

PrefabPool::~PrefabPool() = default;

void PrefabPool::NotifyCreate(Engine::GameObject* go, IPool<Engine::GameObject>& pool) {
    if (!go) return;
    // Collected first: a handler may change the tree.
    auto handlers = go->GetComponentsInChildren<IPoolCreateEventHandler<Engine::GameObject>>(true);
    for (auto* h : handlers)
        h->OnCreate(pool);
}

void PrefabPool::DoCreate(const Item& item) {
    NotifyCreate(item.Get(), *this);
}

void PrefabPool::DoPopItem(const Item& item) {
    if (auto* go = item.Get()) _hashSet.erase(go->GetInstanceID());
}

void PrefabPool::DoSpawn(const Item& item) {
    if (auto* go = item.Get()) go->GetTransform()->SetParent(nullptr, false);
}

bool PrefabPool::DoCheckHavItem(const Item& item) {
    auto* go = item.Get();
    return go && _hashSet.count(go->GetInstanceID()) != 0;
}

void PrefabPool::DoDespawn(const Item& item) {
    auto* go = item.Get();
    if (!go) return;
    _hashSet.insert(go->GetInstanceID());
    go->GetTransform()->SetParent(_root.Get(), false);
}

void PrefabPool::DoClear() {
    // Loops over a copy, so code run by a destruction can change _objects without upsetting the
    // loop; BasePool empties the stack after this hook.
    std::vector<Item> idle = _objects;
    for (auto& item : idle)
        if (auto* go = item.Get()) Engine::Object::DestroyImmediate(go);
    _hashSet.clear();
}

void PrefabPool::DoUninit() {
    // Idle objects go first; entries of _allObjects that still resolve afterwards were handed out,
    // and are destroyed too.
    Clear();
    std::vector<Item> all = std::move(_allObjects);
    _allObjects.clear();
    for (auto& item : all)
        if (auto* go = item.Get()) Engine::Object::DestroyImmediate(go);
}

}  // namespace Framework::Pool
