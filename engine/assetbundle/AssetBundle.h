#pragma once
// Loaded asset bundles: a container file (AssetBundleFile.h) opened for
// loading its assets as engine objects.
//
//   auto bundle = Engine::AssetBundle::LoadFromFile(path);          // or LoadFromFileAsync
//   auto text = bundle->LoadAsset<Engine::TextAsset>("assets/assetspackages/data/hero.txt");
//   auto op = bundle->LoadAssetAsync("assets/.../login.prefab", Engine::AssetType::Of<Engine::Prefab>());
//   co_await op;  op->Asset() ...
//   bundle->Unload(false);
//
// Asset names are the lower-case full paths the container stores; lookups
// lower-case the query. What an entry can be loaded as: TextAsset entries as
// TextAsset, Prefab as Prefab (built through the component registry), Texture2D
// and Sprite entries as Texture2D or Sprite (one texture object per entry; a
// sprite covers the whole texture), SpriteAtlas as SpriteAtlas (registered with
// SpriteAtlasManager), AudioClip, Material and Record (RecordAsset).
// AssetType::Any() gives the entry's own kind. Asking for another kind gives
// nullptr.
//
// A bundle hands out the same object for an entry and kind while someone holds
// it; it keeps only weak references, so an asset nobody holds is freed and the
// next load makes a new one.
//
// Asset references inside templates, materials and atlases ({"asset": path})
// are looked up as a full path, then as the end of a full path ("/" + path):
// first in the bundle itself, then in the other loaded bundles in load order.
// {"asset": "tag/name", "type": "AtlasSprite"} names the sprite `name` of the
// atlas `tag` (SpriteAtlasManager, which raises atlasRequested when needed).
//
// Asynchronous work reads and decodes on the thread pool; completion is raised
// on the main thread, never in the frame the request was made in. Everything
// else is main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assetbundle/AssetBundleFile.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/Object.h"

namespace Engine {

class AssetBundle;
class AssetBundleCreateRequest;
class AssetBundleRequest;

class AssetBundle : public Object, public std::enable_shared_from_this<AssetBundle> {
public:
    // Files up to this size are read whole when opened; larger ones are read
    // entry by entry from the file on demand.
    static constexpr std::uint64_t READ_WHOLE_LIMIT = 4u << 20;

    // The bundle, or nullptr (logged) when the file is missing or not a valid
    // container.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<std::uint8_t> bytes);
    // The file is read and checked on the thread pool; the request completes on
    // the main thread in a later frame, with AssetBundle() nullptr on failure.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::filesystem::path& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes);

    // Loaded and not yet unloaded bundles, in load order.
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    ~AssetBundle() override;

    // The name written into the container (Name() returns it too).
    const std::string& BundleName() const { return Name(); }
    // Where it was loaded from (empty for memory).
    const std::filesystem::path& SourcePath() const { return _source; }
    bool IsUnloaded() const { return _unloaded; }
    const AssetBundleFile& File() const { return *_file; }

    // Lower-case full asset paths, sorted. Empty once unloaded.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view name) const;
    // The entry's kind, or nullopt.
    std::optional<BundleAssetType> EntryType(std::string_view name) const;

    // nullptr when the bundle has no such entry, the entry cannot be that kind,
    // its bytes are damaged (logged), or the bundle was unloaded (logged).
    std::shared_ptr<Object> LoadAsset(std::string_view name, const AssetType& type = AssetType::Any());
    template <typename T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name, AssetType::Of<T>()));
    }
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name,
                                                       const AssetType& type = AssetType::Any());
    template <typename T>
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name) {
        return LoadAssetAsync(name, AssetType::Of<T>());
    }
    // Every entry that can be that kind, in name order.
    std::vector<std::shared_ptr<Object>> LoadAllAssets(const AssetType& type = AssetType::Any());

    // Releases the bundle: no more loads from it, and it leaves the loaded list.
    // With unloadAllLoadedObjects the objects loaded from it that are still
    // alive are destroyed (their handles read as gone); templates cannot be
    // destroyed and only lose their tie to the bundle. Requests still running
    // complete with nullptr.
    void Unload(bool unloadAllLoadedObjects);

    // Objects loaded from this bundle that are still alive.
    std::size_t LoadedObjectCount() const;
    // Forgets `object` (when it came from this bundle) so that the next load of
    // its entry makes a new one. True when it was found.
    bool Forget(const Object* object);
    // Drops references to objects that are gone.
    std::size_t PurgeExpired();

    // Resolves an asset reference made from inside this bundle (see the top).
    std::shared_ptr<Object> ResolveReference(std::string_view path, std::string_view typeHint,
                                             const AssetType& type);

    // Internal: the main-thread half of loads (used by the requests).
    struct Prepared;
    std::shared_ptr<Object> Finish(const BundleAssetEntry& entry, const AssetType& type, Prepared&& prepared);
    std::shared_ptr<Object> FindLoaded(const std::string& path, const AssetType& kind) const;
    static const AssetType* KindFor(BundleAssetType entryType, const AssetType& requested);

private:
    friend class AssetBundleCreateRequest;
    AssetBundle(std::shared_ptr<const AssetBundleFile> file, std::filesystem::path source);
    static std::shared_ptr<AssetBundleCreateRequest> LoadAsyncWith(
        std::function<std::optional<AssetBundleFile>(std::string&)> read, std::filesystem::path source);
    static std::shared_ptr<AssetBundle> Adopt(std::shared_ptr<const AssetBundleFile> file,
                                              std::filesystem::path source);
    std::shared_ptr<Object> Build(const BundleAssetEntry& entry, const AssetType& kind, Prepared&& prepared);
    void Remember(const std::string& path, const std::shared_ptr<Object>& object);

    std::shared_ptr<const AssetBundleFile> _file;
    std::filesystem::path _source;
    bool _unloaded = false;
    std::vector<std::string> _building;  // entries being built (guards reference cycles)
    std::unordered_map<std::string, std::vector<std::weak_ptr<Object>>> _loaded;
};

// What a worker reads and decodes ahead of the main-thread half of a load.
struct AssetBundle::Prepared {
    bool ok = false;
    std::string error;
    std::vector<std::uint8_t> bytes;
    Texture2D::DecodedImage image;
    bool hasImage = false;
    // Audio decoded off the main thread; a clip that does not decode is still
    // made (without samples).
    std::shared_ptr<AudioClip::Samples> audio;
    std::string audioError;
};

class AssetBundleCreateRequest : public AsyncOperation {
public:
    // The loaded bundle once done, or nullptr on failure.
    const std::shared_ptr<AssetBundle>& GetAssetBundle() const { return _bundle; }
    // The reason of a failure; empty on success.
    const std::string& Error() const { return _error; }

    // Internal.
    void Finish(std::shared_ptr<AssetBundle> bundle, std::string error);

private:
    std::shared_ptr<AssetBundle> _bundle;
    std::string _error;
};

class AssetBundleRequest : public AsyncOperation {
public:
    // The loaded asset once done, or nullptr.
    const std::shared_ptr<Object>& Asset() const { return _asset; }
    template <typename T>
    std::shared_ptr<T> AssetAs() const {
        return std::dynamic_pointer_cast<T>(_asset);
    }
    const std::string& Error() const { return _error; }

    // Internal.
    void Finish(std::shared_ptr<Object> asset, std::string error);

private:
    std::shared_ptr<Object> _asset;
    std::string _error;
};

// Engine-wide operations on loaded assets.
class LoadedAssets {
public:
    // Detaches an asset from the bundle it came from: the next load of that entry
    // makes a new object; holders keep theirs. Templates and scene objects are
    // refused (logged). False when the asset came from no loaded bundle.
    static bool UnloadAsset(const Object* asset);
    // Drops every reference to assets that nobody holds any more, in every
    // loaded bundle and in the atlas registry. Completes in the next frame.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
    // Alive objects handed out by all loaded bundles.
    static std::size_t Count();
};

// Runs `fn` on the main thread in a frame after `requestFrame` (a
// Time::FrameCount() read on the main thread): completions of operations are
// never raised in the frame that asked for them. Any thread.
void PostToLaterFrame(int requestFrame, std::function<void()> fn);

}  // namespace Engine
