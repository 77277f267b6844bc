#pragma once
// The asset manager: assets by name, templates instantiated into the scene and
// sprites out of atlases, synchronously or asynchronously, with an optional
// weak cache. Main thread only.
//
// An asset name is the asset's path below the asset root with its extension
// ("prefabs/ui/login.prefab"); the full path adds "Assets/AssetsPackages/".
// Templates are Engine::Prefab assets; LoadPrefab instantiates them.
//
// The typed members are templates over the type-erased virtual ones:
//   auto text = manager->LoadAsset<Engine::TextAsset>("data/Hero.txt", true);
//   manager->AsynLoadAsset<Engine::Sprite>("ui/Login/bg.png", [](auto sprite) { ... }, false);
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/core/IServer.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace Framework::Asset {

using AssetPtr = std::shared_ptr<Engine::Object>;

// Raised by the typed template loads when the template is missing.
class MissingTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IAssetManager : public virtual Core::IServer, public virtual Core::IServerUninitHandler {
public:
    // ---- type-erased members (also what scripts call) ----

    // The asset as `type`, or nullptr. A cache hit returns at once; with
    // isCache the result is put into the cache (weakly).
    virtual AssetPtr LoadAssetOfType(const std::string& assetName, const Engine::AssetType& type,
                                     bool isCache) = 0;
    // Calls back with the asset (nullptr when missing); a cache hit calls back
    // before returning. Requests for a name already loading share that load.
    virtual void AsynLoadAssetOfType(const std::string& assetName, const Engine::AssetType& type,
                                     std::function<void(AssetPtr)> callback, bool isCache) = 0;

    // A new instance of the template prefabs/{prefabName}.prefab, named
    // targetName when one is given, with the template's active flag; nullptr
    // (warned) when the template is missing. The template itself is never cached
    // by this call.
    virtual Engine::GameObject* LoadPrefab(const std::string& prefabName, bool isCache,
                                           const std::string& targetName = {}) = 0;
    virtual std::shared_ptr<Engine::Sprite> LoadSpriteAtAtlas(const std::string& spriteName,
                                                              const std::string& spriteAtlasName) = 0;
    // Calls back with a new instance (nullptr when the template is missing).
    virtual void AsynLoadPrefab(const std::string& prefabName,
                                std::function<void(Engine::GameObject*)> callback, bool isCache) = 0;
    // Loads the template's bundle (not its dependencies).
    virtual Engine::Routine PreloadPrefab(std::string prefabName) = 0;
    virtual Engine::Routine PreloadPrefabs(std::vector<std::string> prefabNames) = 0;
    virtual void UnloadAsset(const AssetPtr& asset) = 0;
    virtual void UnloadUnusedAssets() = 0;
    virtual void UnloadAllAsset() = 0;
    virtual std::string GetPrefabPath(const std::string& name) const = 0;
    virtual std::string GetEffectPath(const std::string& name) const = 0;
    virtual bool HasPrefab(const std::string& prefabName) = 0;
    // Whether the full asset path is in a bundle that is here (built in, or
    // downloaded).
    virtual bool HasAsset(const std::string& path) = 0;

    // ---- typed members ----

    template <typename T>
    std::shared_ptr<T> LoadAsset(const std::string& assetName, bool isCache) {
        return std::dynamic_pointer_cast<T>(LoadAssetOfType(assetName, Engine::AssetType::Of<T>(), isCache));
    }

    template <typename T>
    void AsynLoadAsset(const std::string& assetName, std::function<void(std::shared_ptr<T>)> callback,
                       bool isCache) {
        AsynLoadAssetOfType(
            assetName, Engine::AssetType::Of<T>(),
            [callback = std::move(callback)](AssetPtr asset) {
                if (callback) callback(std::dynamic_pointer_cast<T>(asset));
            },
            isCache);
    }

    // The component T of a new instance. Throws MissingTemplateError when the
    // template is missing; nullptr when the instance has no T.
    template <typename T>
    T* LoadPrefab(const std::string& prefabName, bool isCache, const std::string& targetName = {}) {
        Engine::GameObject* go = LoadPrefab(prefabName, isCache, targetName);
        if (!go) throw MissingTemplateError("找不到指定资源:" + prefabName);
        return go->GetComponent<T>();
    }

    // Always caches the template; calls back with the new instance's T. The
    // callback is not called, and MissingTemplateError is raised from the
    // completion, when the template is missing.
    template <typename T>
    void AsynLoadPrefab(const std::string& prefabName, std::function<void(T*)> callback, bool isCache) {
        (void)isCache;
        AsynLoadPrefab(
            prefabName,
            [prefabName, callback = std::move(callback)](Engine::GameObject* go) {
                if (!go) throw MissingTemplateError("找不到指定资源:" + prefabName);
                if (callback) callback(go->GetComponent<T>());
            },
            true);
    }
};

}  // namespace Framework::Asset
