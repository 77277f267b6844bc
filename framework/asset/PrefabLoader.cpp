/*
 * Instantiates the prefab at start with caching on, and ends early when there is no manager or no
 * instance.
 */
#include "framework/asset/PrefabLoader.h"

#include "api/asset/IAssetManager.h"
#include "engine/core/Transform.h"
#include "framework/core/Global.h"

namespace Framework::Asset {

void PrefabLoader::Start() {
    auto* manager = Core::Global::AssetManager();
    if (!manager) return;
    Engine::GameObject* instance = manager->LoadPrefab(_path, true, {});
    if (!instance) return;
    // Stored before parenting, so Instance() works without a root too.
    _instance = instance;
    if (Engine::Transform* root = _root.Get()) instance->GetTransform()->SetParent(root, true);
}

}  // namespace Framework::Asset
