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
#include "framework/lua/LuaBound.h"
#include "framework/records/ABFileInfo.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;
using namespace Framework::Asset;

namespace {

// Turns a script's kind name into the engine's type. Nil and "" both give Any, a name the engine
// knows gives that type, and other names throw std::invalid_argument. The throw keeps a misspelt
// kind such as "Sprit" apart from a missing asset, which the load calls report as nil.
const Engine::AssetType& Kind(const std::optional<std::string>& name) {
    if (!name || name->empty()) return Engine::AssetType::Any();
    if (const Engine::AssetType* t = Engine::AssetType::FindByName(*name)) return *t;
    throw std::invalid_argument("no asset kind named '" + *name + "'");
}

// Lua callbacks of asynchronous loads: nothing once their state has gone.
template <typename T>
std::function<void(T)> Later(L::Function fn) {
    // The closure takes over the script function and holds it for as long as the loader keeps the
    // callback. Whether the Lua state still exists is tested when the result arrives, not when the
    // load starts, because the state may close in between. T has to be the type the loader
    // delivers: AssetPtr for assets, Engine::GameObject* for prefab instances.
    return [fn = std::move(fn)](T value) { CallIfAlive(fn, value); };
}

// Binds the objects that the load calls hand to scripts. Each names Engine::Object as its base,
// which is also the type the AsynLoadAsset callback is documented with, so a script can receive
// one of these kinds there.
void BindAssetObjects() {
    Bind<Engine::TextAsset>("Engine.TextAsset")
        .Summary("A text or byte file asset.")
        .Base<Engine::Object>()
        .Property("text", &Engine::TextAsset::Text, "The contents as text.")
        .Property("bytes", &Engine::TextAsset::Bytes, "The contents as bytes.")
        .Property("size", &Engine::TextAsset::Size, "Size in bytes.");
    Bind<Engine::Texture2D>("Engine.Texture2D")
        .Summary("An image.")
        .Base<Engine::Object>()
        .Property("width", &Engine::Texture2D::Width, "Width in pixels.")
        .Property("height", &Engine::Texture2D::Height, "Height in pixels.")
        .Method("GetPixel", &Engine::Texture2D::GetPixel, "x, y", "The colour of a pixel.");
    Bind<Engine::Sprite>("Engine.Sprite")
        .Summary("A part of a texture to draw.")
        .Base<Engine::Object>()
        .Property("texture", &Engine::Sprite::Texture, "Its texture.")
        .Property("rect", &Engine::Sprite::GetRect, "Its rectangle in the texture.")
        .Property("pivot", &Engine::Sprite::Pivot, "Pivot point in pixels.")
        .Property("atlasTag", &Engine::Sprite::AtlasTag, "Tag of the atlas it belongs to.");
    // No members are bound here, so a script can do little with a prefab except hold it or pass it
    // on; instances come from the asset manager's LoadPrefab and AsynLoadPrefab.
    Bind<Engine::Prefab>("Engine.Prefab").Summary("A template object to instantiate.").Base<Engine::Object>();
    // In the lambdas the first parameter is the object before the colon, so the name list leaves
    // it out: Contains takes (b, n) and names just "name". The API reference skips that first
    // parameter too and reports a binding whose remaining names and types differ in number.
    // LoadAsset has two forms told apart by argument count, and the one-argument form passes an
    // empty optional, which Kind turns into Any.
    Bind<Engine::AssetBundle>("Engine.AssetBundle")
        .Summary("A loaded asset bundle.")
        .Base<Engine::Object>()
        .Property("IsUnloaded", &Engine::AssetBundle::IsUnloaded, "Whether the bundle has been unloaded.")
        .Method("GetAllAssetNames", &Engine::AssetBundle::GetAllAssetNames,
                "Names of every asset in the bundle.")
        .Method(
            "Contains", [](const Engine::AssetBundle& b, const std::string& n) { return b.Contains(n); },
            "name", "Whether the bundle holds an asset of that name.")
        .Method(
            "LoadAsset",
            [](Engine::AssetBundle& b, const std::string& name) { return b.LoadAsset(name, Kind({})); },
            "name",
            "Loads an asset by name, of a kind if given (\"TextAsset\", \"Prefab\" ...); nil when missing.")
        .Method(
            "LoadAsset",
            [](Engine::AssetBundle& b, const std::string& name, std::optional<std::string> kind) {
                // A nil or "" kind gives the same search as the one-argument form. The empty
                // summary below is deliberate: the API reference then uses the first non-empty
                // summary among the forms of the same name.
                return b.LoadAsset(name, Kind(kind));
            },
            "name, kind", "");
}

// The managers are bound as interfaces without constructors, so scripts get them from the static
// properties of Framework.Core.Global, bound in BindAssets. AssetBundleLoader is the exception: a
// script makes its own, one for each bundle name.
void BindManagers() {
    Bind<IAssetManager>("Framework.Asset.IAssetManager")
        .Summary("Loads assets and prefabs by name.")
        .Method(
            "LoadAsset",
            [](IAssetManager& m, const std::string& name, std::optional<std::string> kind, bool isCache) {
                // Since kind stands before isCache, it cannot simply be left out; a script that
                // wants any kind writes LoadAsset(name, nil, true).
                return m.LoadAssetOfType(name, Kind(kind), isCache);
            },
            "assetName, kind, isCache",
            "Loads an asset by name, of a kind if given (\"TextAsset\", \"Prefab\" ...); nil when missing.")
        .Method(
            "AsynLoadAsset",
            [](IAssetManager& m, const std::string& name, std::optional<std::string> kind,
               L::Function callback, bool isCache) {
                // Kind runs before the load is started, so an unknown kind throws out of this call
                // and the callback is never invoked. In the parameter text below, the part after
                // the first colon replaces the type taken from C++: "callback: fun(asset:
                // Engine.Object?)" becomes the name callback with the type fun(asset:
                // Engine.Object?).
                m.AsynLoadAssetOfType(name, Kind(kind), Later<AssetPtr>(std::move(callback)), isCache);
            },
            "assetName, kind, callback: fun(asset: Engine.Object?), isCache",
            "Loads an asset by name and kind in the background and calls back with it (nil when missing).")
        .Method(
            "LoadPrefab",
            [](IAssetManager& m, const std::string& name, bool isCache) {
                return m.LoadPrefab(name, isCache);
            },
            "name, isCache", "Loads a prefab and returns an instance (under a target if given).")
        .Method(
            "LoadPrefab",
            [](IAssetManager& m, const std::string& name, bool isCache, const std::string& target) {
                // The target form is bound separately and chosen by its third argument. It must be
                // a string, as this parameter is not optional; without a target, scripts use the
                // two-argument form above.
                return m.LoadPrefab(name, isCache, target);
            },
            "name, isCache, target", "")
        .Method(
            "AsynLoadPrefab",
            [](IAssetManager& m, const std::string& name, L::Function callback, bool isCache) {
                // The callback receives an instance, not the prefab asset, hence the GameObject
                // pointer as the type given to Later. It is documented as possibly nil, so scripts
                // should test it before use.
                m.AsynLoadPrefab(name, Later<Engine::GameObject*>(std::move(callback)), isCache);
            },
            "name, callback: fun(instance: Engine.GameObject?), isCache",
            "Loads a prefab in the background and calls back with an instance.")
        .Method("LoadSpriteAtAtlas", &IAssetManager::LoadSpriteAtAtlas, "spriteName, spriteAtlasName",
                "A sprite by name from an atlas.")
        .Method("HasPrefab", &IAssetManager::HasPrefab, "prefabName", "Whether a prefab of that name exists.")
        .Method("HasAsset", &IAssetManager::HasAsset, "path", "Whether an asset exists at a path.")
        .Method("GetPrefabPath", &IAssetManager::GetPrefabPath, "name", "The asset path of a prefab name.")
        .Method("GetEffectPath", &IAssetManager::GetEffectPath, "name", "The asset path of an effect name.")
        .Method("UnloadAsset", &IAssetManager::UnloadAsset, "asset", "Lets go of an asset.")
        .Method("UnloadUnusedAssets", &IAssetManager::UnloadUnusedAssets,
                "Lets go of every asset not in use.");

    Bind<IAssetBundleManager>("Framework.Asset.IAssetBundleManager")
        .Summary("Loads bundles and finds the bundle of an asset.")
        .Method(
            "LoadAssetBundle",
            [](IAssetBundleManager& m, const std::string& name) {
                // The manager's call takes a second argument that scripts neither supply nor see.
                // A local set to false fills it, and whatever it holds after the call is dropped;
                // only the bundle goes back to Lua.
                bool isCache = false;
                return m.LoadAssetBundle(name, isCache);
            },
            "name", "Loads a bundle by name.")
        .Method(
            "GetAssetBundleAtAssetName",
            [](IAssetBundleManager& m, const std::string& path) {
                // Filled in the same way as for LoadAssetBundle, but the lookup here starts from
                // an asset path instead of a bundle name.
                bool isCache = false;
                return m.GetAssetBundleAtAssetName(path, isCache);
            },
            "path", "The loaded bundle that holds an asset path.")
        .Method("AssetPathToBundlePath", &IAssetBundleManager::AssetPathToBundlePath, "assetPath",
                "The bundle path of an asset path.")
        .Method("GetBundleLocation", &IAssetBundleManager::GetBundleLocation, "bundleName",
                "Where a bundle lives.");

    Bind<AssetBundleLoader>("Framework.Asset.AssetBundleLoader")
        .Summary("Loads one bundle.")
        .Constructor<std::string>("bundleName", "A loader of the named bundle.")
        .Property("BundleName", &AssetBundleLoader::BundleName, "The bundle's name.")
        .Property("AB", &AssetBundleLoader::AB, "The loaded bundle, or nil.")
        .Property("IsLoading", &AssetBundleLoader::IsLoading, "Whether it is loading.")
        .Property("IsDownloading", &AssetBundleLoader::IsDownloading, "Whether it is downloading.")
        .Method("Load", &AssetBundleLoader::Load, "location", "Loads the bundle from a location.");

    using Framework::Pool::IPrefabPoolManager;
    // Both calls name the pool by prefab path, so a script must remember the path it spawned with
    // and give it back along with the object. Global offers two managers of this type, and the
    // path does not say which one an object came from, so the script has to keep track of that as
    // well.
    Bind<IPrefabPoolManager>("Framework.Pool.IPrefabPoolManager")
        .Summary("Pools of prefab instances.")
        .Method("Spawn", &IPrefabPoolManager::Spawn, "path", "An object from the pool of a prefab path.")
        .Method("Despawn", &IPrefabPoolManager::Despawn, "path, item", "Returns an object to its pool.");

    using Framework::Updater::IUpdaterManager;
    Bind<IUpdaterManager>("Framework.Updater.IUpdaterManager")
        .Summary("The content updater.")
        .Method("CheckFileDownloading", &IUpdaterManager::CheckFileDownloading, "path",
                "Whether a file is being downloaded.");
}

// Most helpers are wrapped in lambdas that fix the exact parameter types and count a script uses,
// because a plain function pointer carries no default arguments and is ambiguous for an overloaded
// name. Byte data travels as Lua strings, so the result of ReadBytes can go straight into
// GetBytesHash; the string_view there keeps the full length, zero bytes included.
void BindFiles() {
    using FH = Framework::IO::FileHelper;
    Bind<FH>("Framework.IO.FileHelper")
        .Summary("Paths, hashes and file reads.")
        .Constant("AssetsFolderName", std::string(FH::AssetsFolderName))
        .Static(
            "GetFileSize", [](std::uint64_t size, const std::string& f) { return FH::GetFileSize(size, f); },
            "size, unit",
            "A byte count as text in a unit (\"B\", \"K\", \"M\", \"G\", \"T\"; \"M\" for any other).")
        .Static(
            "GetFileSizeAutoFormat", [](std::int64_t size) { return FH::GetFileSizeAutoFormat(size); },
            "size", "A byte count as text in the fitting unit.")
        .Static(
            "GetFileExtension", [](const std::string& p) { return FH::GetFileExtension(p); }, "path",
            "The extension of a path.")
        .Static(
            "FormatToEnginePath", [](const std::string& p) { return FH::FormatToEnginePath(p); }, "path",
            "A path with forward slashes.")
        .Static(
            "FormatToSysFilePath", [](const std::string& p) { return FH::FormatToSysFilePath(p); }, "path",
            "A path with the system's separators.")
        .Static(
            "FullPathToAssetPath", [](const std::string& p) { return FH::FullPathToAssetPath(p); }, "path",
            "A full path as a path under the assets folder.")
        .Static(
            "GetTextHash", [](const std::string& t) { return FH::GetTextHash(t); }, "text",
            "The MD5 hash of a text, in an encoding if given.")
        .Static(
            "GetTextHash",
            [](const std::string& t, const std::string& encoding) {
                auto e = FH::EncodingFromName(encoding);
                // An unknown encoding has to fail instead of falling back to another, since the
                // hash is taken over the encoded bytes. The text "A" is the single byte 41 in
                // UTF-8 but 41 00 in little-endian UTF-16, which gives a different MD5. The check
                // must also come before e is dereferenced below.
                if (!e) throw std::invalid_argument("no text encoding named '" + encoding + "'");
                return FH::GetTextHash(t, *e);
            },
            "text, encoding", "")
        .Static(
            "GetBytesHash",
            [](const std::string& bytes) { return FH::GetBytesHash(std::string_view(bytes)); }, "bytes",
            "The MD5 hash of bytes, in hexadecimal.")
        .Static("ReadBytes", &FH::ReadBytes, "path", "A file's bytes.")
        .Static("ReadText", &FH::ReadText, "path", "A file's text.");
}

}  // namespace

// Binds the asset types, managers and file helper, then the properties on Global that lead scripts
// to the managers. Those lambdas run when a script reads the property, not during binding, so a
// read gives what Global returns at that moment. FightPfbPoolManager spells out its return type so
// that scripts get the bound IPrefabPoolManager interface.
void BindAssets() {
    BindAssetObjects();
    BindManagers();
    BindFiles();
    // The managers through the static front door.
    Bind<Core::Global>("Framework.Core.Global")
        .StaticProperty(
            "AssetManager", [] { return Core::Global::AssetManager(); }, "The asset manager.")
        .StaticProperty(
            "BundleManager", [] { return Core::Global::BundleManager(); }, "The bundle manager.")
        .StaticProperty(
            "PrefabPoolManager", [] { return Core::Global::PrefabPoolManager(); }, "The prefab pools.")
        .StaticProperty(
            "FightPfbPoolManager",
            []() -> Pool::IPrefabPoolManager* { return Core::Global::FightPfbPoolManager(); },
            "The prefab pools of the fight scene.")
        .StaticProperty(
            "UpdaterManager", [] { return Core::Global::UpdaterManager(); }, "The updater.");
}

}  // namespace Framework::Lua::Bindings
