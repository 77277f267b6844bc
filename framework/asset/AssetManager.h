#pragma once
// The asset manager (see api/asset/IAssetManager.h). Its cache keeps weak
// references only: an asset every holder dropped is no longer returned and is
// loaded anew. It answers the engine's atlas requests by loading
// "Atlas/{tag}/{tag}.spriteatlas" with caching.
//
// Make it with std::make_shared: its routines and loader callbacks keep it
// alive while they run.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "api/asset/IAssetManager.h"
#include "engine/assets/SpriteAtlasManager.h"
#include "framework/asset/AssetLoader.h"

namespace Framework::Asset {

class AssetManager : public IAssetManager, public std::enable_shared_from_this<AssetManager> {
public:
    AssetManager();
    ~AssetManager() override;

    AssetPtr LoadAssetOfType(const std::string& assetName, const Engine::AssetType& type,
                             bool isCache) override;
    void AsynLoadAssetOfType(const std::string& assetName, const Engine::AssetType& type,
                             std::function<void(AssetPtr)> callback, bool isCache) override;
    Engine::GameObject* LoadPrefab(const std::string& prefabName, bool isCache,
                                   const std::string& targetName = {}) override;
    using IAssetManager::LoadPrefab;
    std::shared_ptr<Engine::Sprite> LoadSpriteAtAtlas(const std::string& spriteName,
                                                      const std::string& spriteAtlasName) override;
    void AsynLoadPrefab(const std::string& prefabName, std::function<void(Engine::GameObject*)> callback,
                        bool isCache) override;
    using IAssetManager::AsynLoadPrefab;
    // Sets the loaded template's own name to targetName, then instantiates it.
    void AsynLoadPrefab(const std::string& prefabName, const std::string& targetName,
                        std::function<void(Engine::GameObject*)> callback, bool isCache);
    Engine::Routine PreloadPrefab(std::string prefabName) override;
    Engine::Routine PreloadPrefabs(std::vector<std::string> prefabNames) override;
    void UnloadAsset(const AssetPtr& asset) override;
    void UnloadUnusedAssets() override;
    void UnloadAllAsset() override;
    std::string GetPrefabPath(const std::string& name) const override;
    std::string GetEffectPath(const std::string& name) const override;
    std::string GetSpriteAtlasPath(const std::string& name) const;
    bool HasPrefab(const std::string& prefabName) override;
    bool HasAsset(const std::string& path) override;

    // The cached asset as `type`: false when absent, gone (the entry is then
    // dropped) or of another type (the entry stays).
    bool TryGetCacheAssetOfType(const std::string& assetName, const Engine::AssetType& type, AssetPtr& asset);
    template <typename T>
    bool TryGetCacheAsset(const std::string& assetName, std::shared_ptr<T>& asset) {
        AssetPtr found;
        bool hit = TryGetCacheAssetOfType(assetName, Engine::AssetType::Of<T>(), found);
        asset = hit ? std::dynamic_pointer_cast<T>(found) : nullptr;
        return hit && asset;
    }
    // Stores a weak reference under the name, replacing any entry.
    void AddCacheAsset(const std::string& assetName, const AssetPtr& asset);
    void RemoveCacheAsset(const std::string& assetName);
    std::size_t CacheCount() const { return _assetCachingMap.size(); }
    bool IsLoading(const std::string& assetName) const { return _assetLoaderMap.count(assetName) != 0; }

    // Names of the ".prefab" files (without the ending) below
    // {data folder}/AssetsPackages/prefabs/effects/skill_{fileName}; empty when
    // that folder does not exist.
    std::vector<std::string> GetObjectName(const std::string& fileName) const;

    // IServerUninitHandler: UnloadAllAsset(), then disposes the running loaders.
    void Uninit() override;

private:
    void OnAtlasRequested(const std::string& tag, const Engine::SpriteAtlasManager::AtlasCallback& callback);

    std::unordered_map<std::string, std::weak_ptr<Engine::Object>> _assetCachingMap;
    std::unordered_map<std::string, std::shared_ptr<IAssetAsynLoader>> _assetLoaderMap;
    // name -> where the running load of that name leaves its asset for requests that joined it
    std::unordered_map<std::string, std::shared_ptr<AssetPtr>> _loadResults;
    std::unordered_set<std::string> _asynAssetCache;
    std::vector<std::string> _clearList;
    Engine::SubscriptionId _atlasRequested = 0, _atlasRegistered = 0;
};

}  // namespace Framework::Asset
