#pragma once
// One PrefabPool per template name, under a root object that survives scene
// changes. Templates are instanced by the prefab loader: the manager's own when
// set, else the process-wide default when set, else the registered asset
// manager's LoadPrefab(path, true, none).
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "api/pool/IPrefabPoolManager.h"
#include "engine/core/GameObject.h"
#include "framework/pool/PrefabPool.h"

namespace Framework::Pool {

class PrefabPoolManager : public virtual IPrefabPoolManager, public virtual Core::IServerUninitHandler {
public:
    static constexpr const char* DEFAULT_NAME = "[PrefabPoolManager]";
    // A new instance of the template named `path`, or nullptr when it is missing.
    using PrefabLoader = std::function<Engine::GameObject*(const std::string& path)>;

    explicit PrefabPoolManager(std::string name = DEFAULT_NAME);
    ~PrefabPoolManager() override;
    static std::shared_ptr<PrefabPoolManager> Create(const std::string& name);

    // The loader used by pools made from now on; an empty function restores the default.
    void SetPrefabLoader(PrefabLoader loader);
    // The process-wide default (empty: the asset manager).
    static void SetDefaultPrefabLoader(PrefabLoader loader);

    Engine::Event<const std::string&, Engine::GameObject*>& OnCreateItem() override { return _onCreateItem; }
    Engine::GameObject* Spawn(const std::string& path) override;
    void Despawn(const std::string& path, Engine::GameObject* item) override;

    // Like Spawn without the OnSpawn calls; a pool made here also tells each new
    // object's create handlers right after OnCreateItem (so they hear it twice).
    Engine::GameObject* InitPrefabPool(const std::string& path);
    void Uninit() override;

    const std::string& Name() const { return _name; }
    Engine::GameObject* PoolRoot() const { return _poolRoot.Get(); }
    // The pool of a path, or nullptr.
    PrefabPool* GetPool(const std::string& path) const;

private:
    PrefabPool& MakePool(const std::string& path, bool tellCreate);
    Engine::GameObject* Load(const std::string& path) const;

    std::map<std::string, std::shared_ptr<PrefabPool>> _poolDict;
    std::string _name;
    Engine::Ref<Engine::GameObject> _poolRoot;
    Engine::Event<const std::string&, Engine::GameObject*> _onCreateItem;
    PrefabLoader _loader;
};

// The pools of the fight scene: the same manager with the default name.
class FightPfbPoolManager : public PrefabPoolManager, public virtual IFightPfbPoolManager {
public:
    FightPfbPoolManager() : PrefabPoolManager(DEFAULT_NAME) {}
};

}  // namespace Framework::Pool
