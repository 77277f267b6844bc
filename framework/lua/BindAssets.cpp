// Assets as scripts see them: the asset manager and bundle manager (through
// Framework.Core.Global), loaded bundles and their asset objects, the file
// helper, the prefab pools and the updater's background-queue queries. Asset
// kinds are named as the engine names them ("TextAsset", "Prefab", "Sprite",
// "Texture2D" ...; nil or "" for any).
#include <stdexcept>

#include "api/asset/IAssetBundleManager.h"
#include "api/asset/IAssetManager.h"
#include "api/pool/IPrefabPoolManager.h"
#include "api/updater/IUpdaterManager.h"
#include "engine/assetbundle/AssetBundle.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Serialization.h"
#include "engine/lua/Lua.h"
#include "framework/asset/AssetBundleLoader.h"
#include "framework/asset/FileHelper.h"
#include "framework/core/Global.h"
#include "framework/lua/Bindings.h"
#include "framework/records/ABFileInfo.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;
using namespace Framework::Asset;

namespace {

const Engine::AssetType& Kind(const std::optional<std::string>& name) {
    if (!name || name->empty()) return Engine::AssetType::Any();
    if (const Engine::AssetType* t = Engine::AssetType::FindByName(*name)) return *t;
    throw std::invalid_argument("no asset kind named '" + *name + "'");
}

// Lua callbacks of asynchronous loads: nothing once their state has gone.
template <typename T>
std::function<void(T)> Later(L::Function fn) {
    return [fn = std::move(fn)](T value) {
        if (fn.IsAlive()) fn.Action(value);
    };
}

void BindAssetObjects() {
    Bind<Engine::TextAsset>("Engine.TextAsset")
        .Base<Engine::Object>()
        .Property("text", &Engine::TextAsset::Text)
        .Property("bytes", &Engine::TextAsset::Bytes)
        .Property("size", &Engine::TextAsset::Size);
    Bind<Engine::Texture2D>("Engine.Texture2D")
        .Base<Engine::Object>()
        .Property("width", &Engine::Texture2D::Width)
        .Property("height", &Engine::Texture2D::Height)
        .Method("GetPixel", &Engine::Texture2D::GetPixel);
    Bind<Engine::Sprite>("Engine.Sprite")
        .Base<Engine::Object>()
        .Property("texture", &Engine::Sprite::Texture)
        .Property("rect", &Engine::Sprite::GetRect)
        .Property("pivot", &Engine::Sprite::Pivot)
        .Property("atlasTag", &Engine::Sprite::AtlasTag);
    Bind<Engine::Prefab>("Engine.Prefab").Base<Engine::Object>();
    Bind<Engine::AssetBundle>("Engine.AssetBundle")
        .Base<Engine::Object>()
        .Property("IsUnloaded", &Engine::AssetBundle::IsUnloaded)
        .Method("GetAllAssetNames", &Engine::AssetBundle::GetAllAssetNames)
        .Method("Contains", [](const Engine::AssetBundle& b, const std::string& n) { return b.Contains(n); })
        .Method("LoadAsset",
                [](Engine::AssetBundle& b, const std::string& name) { return b.LoadAsset(name, Kind({})); })
        .Method("LoadAsset", [](Engine::AssetBundle& b, const std::string& name,
                                std::optional<std::string> kind) { return b.LoadAsset(name, Kind(kind)); });
}

void BindManagers() {
    Bind<IAssetManager>("Framework.Asset.IAssetManager")
        .Method("LoadAsset", [](IAssetManager& m, const std::string& name, std::optional<std::string> kind,
                                bool isCache) { return m.LoadAssetOfType(name, Kind(kind), isCache); })
        .Method("AsynLoadAsset",
                [](IAssetManager& m, const std::string& name, std::optional<std::string> kind,
                   L::Function callback, bool isCache) {
                    m.AsynLoadAssetOfType(name, Kind(kind), Later<AssetPtr>(std::move(callback)), isCache);
                })
        .Method("LoadPrefab", [](IAssetManager& m, const std::string& name,
                                 bool isCache) { return m.LoadPrefab(name, isCache); })
        .Method("LoadPrefab", [](IAssetManager& m, const std::string& name, bool isCache,
                                 const std::string& target) { return m.LoadPrefab(name, isCache, target); })
        .Method("AsynLoadPrefab",
                [](IAssetManager& m, const std::string& name, L::Function callback, bool isCache) {
                    m.AsynLoadPrefab(name, Later<Engine::GameObject*>(std::move(callback)), isCache);
                })
        .Method("LoadSpriteAtAtlas", &IAssetManager::LoadSpriteAtAtlas)
        .Method("HasPrefab", &IAssetManager::HasPrefab)
        .Method("HasAsset", &IAssetManager::HasAsset)
        .Method("GetPrefabPath", &IAssetManager::GetPrefabPath)
        .Method("GetEffectPath", &IAssetManager::GetEffectPath)
        .Method("UnloadAsset", &IAssetManager::UnloadAsset)
        .Method("UnloadUnusedAssets", &IAssetManager::UnloadUnusedAssets);

    Bind<IAssetBundleManager>("Framework.Asset.IAssetBundleManager")
        .Method("LoadAssetBundle",
                [](IAssetBundleManager& m, const std::string& name) {
                    bool isCache = false;
                    return m.LoadAssetBundle(name, isCache);
                })
        .Method("GetAssetBundleAtAssetName",
                [](IAssetBundleManager& m, const std::string& path) {
                    bool isCache = false;
                    return m.GetAssetBundleAtAssetName(path, isCache);
                })
        .Method("AssetPathToBundlePath", &IAssetBundleManager::AssetPathToBundlePath)
        .Method("GetBundleLocation", &IAssetBundleManager::GetBundleLocation);

    Bind<AssetBundleLoader>("Framework.Asset.AssetBundleLoader")
        .Constructor<std::string>()
        .Property("BundleName", &AssetBundleLoader::BundleName)
        .Property("AB", &AssetBundleLoader::AB)
        .Property("IsLoading", &AssetBundleLoader::IsLoading)
        .Property("IsDownloading", &AssetBundleLoader::IsDownloading)
        .Method("Load", &AssetBundleLoader::Load);

    using Framework::Pool::IPrefabPoolManager;
    Bind<IPrefabPoolManager>("Framework.Pool.IPrefabPoolManager")
        .Method("Spawn", &IPrefabPoolManager::Spawn)
        .Method("Despawn", &IPrefabPoolManager::Despawn);

    using Framework::Updater::IUpdaterManager;
    Bind<IUpdaterManager>("Framework.Updater.IUpdaterManager")
        .Method("CheckFileDownloading", &IUpdaterManager::CheckFileDownloading);
}

void BindFiles() {
    using FH = Framework::IO::FileHelper;
    Bind<FH>("Framework.IO.FileHelper")
        .Constant("AssetsFolderName", std::string(FH::AssetsFolderName))
        .Static("GetFileSize",
                [](std::uint64_t size, const std::string& f) { return FH::GetFileSize(size, f); })
        .Static("GetFileSizeAutoFormat", [](std::int64_t size) { return FH::GetFileSizeAutoFormat(size); })
        .Static("GetFileExtension", [](const std::string& p) { return FH::GetFileExtension(p); })
        .Static("FormatToEnginePath", [](const std::string& p) { return FH::FormatToEnginePath(p); })
        .Static("FormatToSysFilePath", [](const std::string& p) { return FH::FormatToSysFilePath(p); })
        .Static("FullPathToAssetPath", [](const std::string& p) { return FH::FullPathToAssetPath(p); })
        .Static("GetTextHash", [](const std::string& t) { return FH::GetTextHash(t); })
        .Static("GetTextHash",
                [](const std::string& t, const std::string& encoding) {
                    auto e = FH::EncodingFromName(encoding);
                    if (!e) throw std::invalid_argument("no text encoding named '" + encoding + "'");
                    return FH::GetTextHash(t, *e);
                })
        .Static("GetBytesHash",
                [](const std::string& bytes) { return FH::GetBytesHash(std::string_view(bytes)); })
        .Static("ReadBytes", &FH::ReadBytes)
        .Static("ReadText", &FH::ReadText);
}

}  // namespace

void BindAssets() {
    BindAssetObjects();
    BindManagers();
    BindFiles();
    // The managers through the static front door.
    Bind<Core::Global>("Framework.Core.Global")
        .StaticProperty("AssetManager", [] { return Core::Global::AssetManager(); })
        .StaticProperty("BundleManager", [] { return Core::Global::BundleManager(); })
        .StaticProperty("PrefabPoolManager", [] { return Core::Global::PrefabPoolManager(); })
        .StaticProperty("FightPfbPoolManager",
                        []() -> Pool::IPrefabPoolManager* { return Core::Global::FightPfbPoolManager(); })
        .StaticProperty("UpdaterManager", [] { return Core::Global::UpdaterManager(); });
}

}  // namespace Framework::Lua::Bindings
