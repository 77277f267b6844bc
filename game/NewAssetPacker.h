#pragma once
// Packs source textures at run time onto square sheet textures and makes one
// sprite per name on them, so that images of one group draw from one texture.
//
// Each Process packs only what was added since the last run; a run either
// places every pending texture or fails as a whole (nothing of it is kept).
// A texture added under several names is packed once and every name gets a
// sprite on the same rectangle. A name that already has a sprite keeps it.
//
// Sheets are written to disk only below Application::DataPath() + "/AssetPacker/".
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Serialization.h"

struct PackTexture {
    std::shared_ptr<Engine::Texture2D> texture;
    std::string id;
};

// Where a packed texture sits on its sheet, in pixels with y from the bottom row.
struct TextureAsset {
    int x = 0, y = 0, width = 0, height = 0;
    std::string name;
};

// The layout record written next to a saved sheet.
struct TextureAssets {
    std::vector<TextureAsset> assets;
    std::string ToJson() const;
};

// How full the sheets are: the area of the packed textures over the sheets' area.
struct SheetOccupancy {
    int sheets = 0;
    int textures = 0;
    std::int64_t usedPixels = 0;
    std::int64_t sheetPixels = 0;
    std::vector<double> perSheet;  // used ÷ area of each sheet, in making order
    double Ratio() const { return sheetPixels > 0 ? static_cast<double>(usedPixels) / sheetPixels : 0; }
};

// One sheet made by a pack run: the texture and what was placed on it.
struct PackedSheet {
    std::shared_ptr<Engine::Texture2D> texture;
    TextureAssets layout;
};

class NewAssetPacker : public Engine::MonoBehaviour {
public:
    static constexpr int padding = 1;
    static constexpr const char* kSizeError = "A texture size is bigger than the sprite sheet size!";

    // Raised at the end of a Process run that placed every pending texture.
    Engine::Event<> OnProcessCompleted;
    float pixelsPerUnit = 100;
    bool useCache = false;
    std::string cacheName;
    std::int32_t cacheVersion = 1;
    bool deletePreviousCacheVersion = true;
    std::map<std::string, std::shared_ptr<Engine::Sprite>> mSprites;
    // What waits for the next run, in adding order.
    std::vector<PackTexture> itemsToRaster;
    bool allow4096Textures = false;

    // Ignored for a missing texture, an id that already has a sprite or is
    // already pending; the same texture under a new id adds that id.
    void AddTextureToPack(std::shared_ptr<Engine::Texture2D> texture, std::string id);
    // Pairs by index; extra entries of the longer list are ignored.
    void AddTexturesToPack(const std::vector<std::shared_ptr<Engine::Texture2D>>& textures,
                           const std::vector<std::string>& names);
    // Packs the pending textures on new sheets (2048 or 4096 wide). Throws
    // std::length_error(kSizeError) when one is larger than a sheet or cannot
    // be placed on an empty one; the pending list is emptied either way.
    void Process(bool allow4096Textures);
    // Process with the stored flag; a non-empty savePath also writes every new
    // sheet as savePath/dataN.png with its layout as dataN.json. Throws
    // std::invalid_argument, before anything is packed, for a save path
    // outside the packer's cache folder or an unsafe cacheName. Throws
    // std::runtime_error (and logs the path and the reason) when the save
    // folder cannot be made, before anything is packed, or when a sheet's file
    // cannot be written: the sheets and sprites of that run stay in memory,
    // but OnProcessCompleted is not raised.
    void CreatePack(const std::string& savePath);

    std::shared_ptr<Engine::Sprite> GetSprite(const std::string& id) const;
    // The sprites whose names start with prefix, by name in code-unit order.
    std::vector<std::shared_ptr<Engine::Sprite>> GetSprites(const std::string& prefix) const;
    // Destroys every sheet this packer made and forgets its sprites.
    void Dispose();
    void Destroy() { Dispose(); }

    const std::vector<PackedSheet>& Sheets() const { return _sheets; }
    SheetOccupancy Occupancy() const;

    // A cache name is one plain folder name: not empty, no separators, no "..".
    static bool IsSafeCacheName(std::string_view name);
    // Application::DataPath() + "/AssetPacker".
    static std::filesystem::path CacheRoot();
    // The folder a save path stands for when it lies inside CacheRoot(), else empty.
    static std::filesystem::path ConfinedSavePath(const std::string& savePath);

    // The packing itself: places `items` on as many sheetSize sheets as they
    // need and copies their pixels. Throws std::length_error(kSizeError) for a
    // texture larger than a sheet or one that cannot be placed on an empty sheet.
    static std::vector<PackedSheet> PackSheets(const std::vector<PackTexture>& items, int sheetSize,
                                               const std::string& sheetName);

protected:
    void OnDestroy() override { Dispose(); }

private:
    void CommitSprite(const std::string& name, const std::shared_ptr<Engine::Texture2D>& sheet,
                      const TextureAsset& at);
    struct Placement {
        std::weak_ptr<Engine::Texture2D> source;
        std::shared_ptr<Engine::Texture2D> sheet;
        TextureAsset at;
    };
    const Placement* FindPlacement(const std::shared_ptr<Engine::Texture2D>& texture) const;

    std::vector<PackedSheet> _sheets;
    std::map<const Engine::Texture2D*, Placement> _placements;  // packed source textures

public:
    EMBER_COMPONENT(NewAssetPacker, "NewAssetPacker", EMBER_FIELD(pixelsPerUnit), EMBER_FIELD(useCache),
                    EMBER_FIELD(cacheName), EMBER_FIELD(cacheVersion),
                    EMBER_FIELD(deletePreviousCacheVersion), EMBER_FIELD(allow4096Textures));
};
