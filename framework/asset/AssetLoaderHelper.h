#pragma once
// Loads through pooled loaders, and the full path of an asset name.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/asset/AssetLoader.h"
#include "framework/asset/AssetLoaderFactory.h"

namespace Framework::Asset {

class AssetLoaderHelper {
public:
    // "Assets/AssetsPackages/" + assetName.
    static std::string GetAssetFullPath(std::string_view assetName);

    // A loader from the factory with AssetName and FullPath set.
    static std::shared_ptr<IAssetLoader> CreateAssetLoader(const std::string& assetName);
    static std::shared_ptr<IAssetAsynLoader> CreateAsynAssetLoader(const std::string& assetName);

    // Takes a loader, loads, hands the loader back.
    static AssetPtr LoadAssetOfType(const std::string& assetName, const Engine::AssetType& type);
    template <typename T>
    static std::shared_ptr<T> LoadAsset(const std::string& assetName) {
        return std::dynamic_pointer_cast<T>(LoadAssetOfType(assetName, Engine::AssetType::Of<T>()));
    }
    // Takes a loader; when it is done, hands it back and calls onDone.
    static void AsynLoadAssetOfType(const std::string& assetName, const Engine::AssetType& type,
                                    std::function<void(AssetPtr)> onDone);
    template <typename T>
    static void AsynLoadAsset(const std::string& assetName, std::function<void(std::shared_ptr<T>)> onDone) {
        AsynLoadAssetOfType(assetName, Engine::AssetType::Of<T>(), [onDone = std::move(onDone)](AssetPtr a) {
            if (onDone) onDone(std::dynamic_pointer_cast<T>(a));
        });
    }

    // The process-wide factories.
    static AssetLoaderFactory& LoaderFactory();
    static AssetAsynLoaderFactory& AsynLoaderFactory();
};

}  // namespace Framework::Asset
