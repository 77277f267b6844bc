/*
 * Wraps the pooled loaders into single calls that take an asset name. Each load takes a loader
 * from its factory, sets the short name and the full path, runs it, and disposes it once the asset
 * has been read out. The asynchronous form does the last two steps inside the loader's OnDone.
 */
#include "framework/asset/AssetLoaderHelper.h"

#include "framework/asset/AssetBundleConfig.h"

namespace Framework::Asset {

std::string AssetLoaderHelper::GetAssetFullPath(std::string_view assetName) {
    std::string full(AssetBundleConfig::AssetRootPath);
    full.append(assetName);
    return full;
}

AssetLoaderFactory& AssetLoaderHelper::LoaderFactory() {
    // Built on first use and shared by all callers, so the loaders come from one pool.
    static AssetLoaderFactory f;
    return f;
}

AssetAsynLoaderFactory& AssetLoaderHelper::AsynLoaderFactory() {
    static AssetAsynLoaderFactory f;
    return f;
}

std::shared_ptr<IAssetLoader> AssetLoaderHelper::CreateAssetLoader(const std::string& assetName) {
    auto loader = LoaderFactory().Create();
    loader->SetAssetName(assetName);
    loader->SetFullPath(GetAssetFullPath(assetName));
    return loader;
}

std::shared_ptr<IAssetAsynLoader> AssetLoaderHelper::CreateAsynAssetLoader(const std::string& assetName) {
    auto loader = AsynLoaderFactory().Create();
    loader->SetAssetName(assetName);
    loader->SetFullPath(GetAssetFullPath(assetName));
    return loader;
}

AssetPtr AssetLoaderHelper::LoadAssetOfType(const std::string& assetName, const Engine::AssetType& type) {
    auto loader = CreateAssetLoader(assetName);
    AssetPtr asset = loader->LoadOfType(type);
    loader->Dispose();
    return asset;
}

void AssetLoaderHelper::AsynLoadAssetOfType(const std::string& assetName, const Engine::AssetType& type,
                                            std::function<void(AssetPtr)> onDone) {
    auto loader = CreateAsynAssetLoader(assetName);
    // Held weakly because the loader owns OnDone, which owns this lambda; a strong pointer would
    // form a cycle.
    std::weak_ptr<IAssetAsynLoader> weak = loader;
    loader->OnDone.Subscribe([weak, onDone = std::move(onDone)] {
        auto l = weak.lock();
        if (!l) return;
        // Read before Dispose, which clears it. onDone runs after the hand-back, so it may start
        // another load that reuses this loader.
        AssetPtr asset = l->Asset();
        l->Dispose();
        if (onDone) onDone(asset);
    });
    loader->StartLoadOfType(type);
}

}  // namespace Framework::Asset
