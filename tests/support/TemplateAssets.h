/*
 * Answers prefab requests from a map that the caller fills, and records them in order in calls.
 * LoadPrefab gives a new instance for a known name; the other loads return null, and the preload
 * routines end at once. The asynchronous loads drop their callback, so code that waits for one
 * gets no answer.
 */
#pragma once
// An asset manager that serves templates from memory by name, for tests and
// benchmarks of the form system; everything else loads nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/asset/IAssetManager.h"
#include "engine/core/Object.h"

namespace TestSupport {

class TemplateAssets : public Framework::Asset::IAssetManager {
public:
    std::map<std::string, std::shared_ptr<Engine::Prefab>> prefabs;
    std::vector<std::string> calls;  // every LoadPrefab, " cached" when asked to cache

    Engine::GameObject* LoadPrefab(const std::string& name, bool isCache, const std::string&) override {
        // Recorded before the lookup, so a request for an unknown name leaves a trace as well.
        calls.push_back(name + (isCache ? " cached" : ""));
        auto it = prefabs.find(name);
        // isCache affects only the record: a cached request still instantiates the prefab again.
        return it == prefabs.end() ? nullptr : Engine::Object::Instantiate(it->second);
    }
    Framework::Asset::AssetPtr LoadAssetOfType(const std::string&, const Engine::AssetType&, bool) override {
        return nullptr;
    }
    void AsynLoadAssetOfType(const std::string&, const Engine::AssetType&,
                             std::function<void(Framework::Asset::AssetPtr)>, bool) override {}
    std::shared_ptr<Engine::Sprite> LoadSpriteAtAtlas(const std::string&, const std::string&) override {
        return nullptr;
    }
    void AsynLoadPrefab(const std::string&, std::function<void(Engine::GameObject*)>, bool) override {}
    // The co_return is what makes this body a coroutine; without it no Routine would be returned.
    Engine::Routine PreloadPrefab(std::string) override { co_return; }
    Engine::Routine PreloadPrefabs(std::vector<std::string>) override { co_return; }
    void UnloadAsset(const Framework::Asset::AssetPtr&) override {}
    void UnloadUnusedAssets() override {}
    void UnloadAllAsset() override {}
    std::string GetPrefabPath(const std::string& name) const override { return name; }
    std::string GetEffectPath(const std::string& name) const override { return name; }
    // False even for a name that prefabs holds, since only LoadPrefab consults the map.
    bool HasPrefab(const std::string&) override { return false; }
    bool HasAsset(const std::string&) override { return false; }
    void Uninit() override {}
};

}  // namespace TestSupport
