#pragma once
// The asset-bundle container file: a header, a table of assets and their
// payloads. Only the bytes live here; loading assets into engine objects is the
// bundle service's job.
//
// Layout (all integers little-endian):
//   header, 28 bytes:
//     0  char[4]  magic "EBAB"
//     4  uint32   format version (FORMAT_VERSION)
//     8  uint32   asset count
//    12  uint32   table size in bytes
//    16  uint32   CRC-32 of the table bytes
//    20  uint64   payload area size in bytes
//   table (table size bytes):
//     uint32 N, N bytes: the bundle's name (UTF-8, may be empty)
//     per asset:  uint32 N, N bytes: lower-case full asset path (UTF-8)
//                 uint32 type (BundleAssetType)
//                 uint64 offset into the payload area
//                 uint64 size
//                 uint32 CRC-32 of the payload
//   payload area: the payloads, back to back.
//
// The writer sorts assets by path and lays payloads out in that order with no
// gaps, so the same content always gives the same bytes. The reader checks every
// count, length, offset and size against the bytes that are really there before
// it allocates or reads anything, and refuses the file on the first mismatch.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// What a payload is; the loaders decide how to turn it into an object.
enum class BundleAssetType : std::uint32_t {
    TextAsset = 1,    // raw bytes (scripts, tables, plain text)
    Prefab = 2,       // a template document (JSON)
    Texture2D = 3,    // an image (PNG)
    Sprite = 4,       // an image used as one sprite (PNG)
    SpriteAtlas = 5,  // an atlas description (JSON)
    AudioClip = 6,    // encoded audio bytes
    Material = 7,     // a material description (JSON)
    Record = 8,       // a data record (JSON)
};

// "TextAsset", "Prefab", ...; nullptr for a value outside the enumeration.
const char* BundleAssetTypeName(BundleAssetType type);
std::optional<BundleAssetType> BundleAssetTypeFromName(std::string_view name);
bool IsKnownBundleAssetType(std::uint32_t value);

// Letters lowered with Unicode's mapping (Utf::ToLower), malformed bytes kept:
// the form asset paths are stored and looked up in.
std::string ToLowerBundlePath(std::string_view path);

struct BundleAssetEntry {
    std::string path;  // lower-case full asset path
    BundleAssetType type = BundleAssetType::TextAsset;
    std::uint64_t offset = 0;  // into the payload area
    std::uint64_t size = 0;
    std::uint32_t crc = 0;  // CRC-32 of the payload

    bool operator==(const BundleAssetEntry&) const = default;
};

class AssetBundleFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AssetBundleFileWriter {
public:
    static constexpr char MAGIC[4] = {'E', 'B', 'A', 'B'};
    static constexpr std::uint32_t FORMAT_VERSION = 1;
    static constexpr std::size_t HEADER_SIZE = 28;

    explicit AssetBundleFileWriter(std::string bundleName = {}) : _name(std::move(bundleName)) {}

    void SetName(std::string bundleName) { _name = std::move(bundleName); }
    const std::string& Name() const { return _name; }

    // Adds one asset; the path is stored lower-cased. Throws std::invalid_argument
    // for an empty path, a path that (lower-cased) is already present, or a type
    // outside the enumeration.
    void Add(std::string_view path, BundleAssetType type, std::vector<std::uint8_t> payload);
    void Add(std::string_view path, BundleAssetType type, std::string_view payload);

    std::size_t Count() const { return _assets.size(); }

    // The whole file.
    std::vector<std::uint8_t> ToBytes() const;

    // Writes the file through a temporary file beside it and a rename, so a
    // reader never sees half a bundle. False with a reason on failure.
    bool WriteFile(const std::filesystem::path& path, std::string* error = nullptr) const;

private:
    struct Pending {
        std::string path;
        BundleAssetType type;
        std::vector<std::uint8_t> payload;
    };
    std::string _name;
    std::vector<Pending> _assets;
};

// A parsed container. Open() reads only the header and table and reads
// payloads from the file on demand; FromBytes() keeps the bytes in memory.
class AssetBundleFile {
public:
    // nullopt with a one-line reason when the data is not a valid container.
    static std::optional<AssetBundleFile> FromBytes(std::vector<std::uint8_t> bytes,
                                                    std::string* error = nullptr);
    static std::optional<AssetBundleFile> Open(const std::filesystem::path& path,
                                               std::string* error = nullptr);

    // True when the bytes begin with the container's magic (any version).
    static bool HasMagic(std::span<const std::uint8_t> bytes);

    std::uint32_t FormatVersion() const { return _version; }
    const std::string& Name() const { return _name; }
    const std::vector<BundleAssetEntry>& Entries() const { return _entries; }
    // Total size of the file in bytes.
    std::uint64_t FileSize() const { return _fileSize; }

    // The entry for a path (looked up lower-cased), or nullptr.
    const BundleAssetEntry* Find(std::string_view path) const;

    // The payload of an entry of this file, its CRC checked. nullopt with a reason
    // when the file can no longer be read or the bytes do not match their CRC.
    std::optional<std::vector<std::uint8_t>> ReadPayload(const BundleAssetEntry& entry,
                                                         std::string* error = nullptr) const;
    std::optional<std::vector<std::uint8_t>> ReadPayload(std::string_view path,
                                                         std::string* error = nullptr) const;

    // Reads and checks every payload; false with the first problem found.
    bool VerifyPayloads(std::string* error = nullptr) const;

private:
    AssetBundleFile() = default;
    // Parses header and table from `head` (at least the header and table bytes)
    // for a file of `fileSize` bytes.
    static std::optional<AssetBundleFile> Parse(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                                std::string* error);
    static std::optional<AssetBundleFile> Fail(std::string* error, std::string reason);

    std::uint32_t _version = 0;
    std::string _name;
    std::vector<BundleAssetEntry> _entries;  // sorted by path
    std::uint64_t _fileSize = 0;
    std::uint64_t _payloadStart = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> _bytes;  // FromBytes
    std::filesystem::path _path;                              // Open
};

}  // namespace Engine
