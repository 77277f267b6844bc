#pragma once
// A scene component that instantiates a template when it starts and parents
// the instance under a given object (keeping its world position).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialization.h"

namespace Framework::Asset {

class PrefabLoader : public Engine::MonoBehaviour {
public:
    // A template name as IAssetManager::LoadPrefab takes it.
    std::string _path;
    // The parent of the instance; none leaves it at the scene root.
    Engine::Ref<Engine::Transform> _root;

    EMBER_COMPONENT(PrefabLoader, "Framework.Asset.PrefabLoader", EMBER_FIELD(_path), EMBER_FIELD(_root));

    void Start() override;

    // The instance made at start, while it exists.
    Engine::GameObject* Instance() const { return _instance.Get(); }

private:
    Engine::Ref<Engine::GameObject> _instance;
};

}  // namespace Framework::Asset
