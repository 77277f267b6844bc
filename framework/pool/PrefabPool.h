#pragma once
// A pool of scene objects made from one template. Idle objects wait under the
// pool's root (the pool does not deactivate them); handed-out objects are roots
// of the scene. Main thread only.
#include <cstdint>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "framework/pool/BasePool.h"

namespace Framework::Pool {

class PrefabPool : public BasePool<Engine::GameObject> {
public:
    PrefabPool(CreateFunction<Engine::GameObject> createFunc, Engine::Transform* root);
    ~PrefabPool() override;

    Engine::Transform* Root() const { return _root.Get(); }

    // Calls OnCreate(pool) on every component of the object tree (inactive ones
    // included) that implements IPoolCreateEventHandler<Engine::GameObject>.
    static void NotifyCreate(Engine::GameObject* go, IPool<Engine::GameObject>& pool);

protected:
    void DoCreate(const Item& item) override;
    void DoPopItem(const Item& item) override;
    void DoSpawn(const Item& item) override;
    bool DoCheckHavItem(const Item& item) override;
    void DoDespawn(const Item& item) override;
    void DoClear() override;
    void DoUninit() override;

private:
    std::unordered_set<std::int64_t> _hashSet;
    Engine::Ref<Engine::Transform> _root;
};

}  // namespace Framework::Pool
