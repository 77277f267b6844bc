/*
 * Builds asset bundle files in memory and reads them back, with byte order fixed by shifts instead
 * of by the host. The writer gathers assets through Add, then ToBytes sorts them, lays out the
 * table and fills in the header; WriteFile puts that result on disk. On the reading side,
 * FromBytes and Open both go through Parse, which refuses anything inconsistent before an
 * AssetBundleFile exists. Find and ReadPayload then rely on what Parse established: sorted,
 * unique, lower-case paths and payload ranges inside the file. Payload checksums are left until a
 * payload is read.
 */
#include "engine/assetbundle/AssetBundleFile.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Crc32.h"
#include "engine/core/Utf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

#include <zlib.h>

namespace Engine {

namespace {

// The smallest table entry: path length, one path byte, type, offset, size and CRC, 29 bytes
// together. Parse uses it to bound the asset count, so it must follow any change to the entry
// layout.
constexpr std::size_t kMinEntrySize = 4 + 1 + 4 + 8 + 8 + 4;

struct TypeName {
    BundleAssetType type;
    const char* name;
};
// This table decides which types are known: Add and Parse both refuse a value that has no row
// here. A new enum value needs a row and a larger array size; a size beyond the rows would leave a
// null name for BundleAssetTypeFromName to compare with.
constexpr std::array<TypeName, 8> kTypeNames{{
    {BundleAssetType::TextAsset, "TextAsset"},
    {BundleAssetType::Prefab, "Prefab"},
    {BundleAssetType::Texture2D, "Texture2D"},
    {BundleAssetType::Sprite, "Sprite"},
    {BundleAssetType::SpriteAtlas, "SpriteAtlas"},
    {BundleAssetType::AudioClip, "AudioClip"},
    {BundleAssetType::Material, "Material"},
    {BundleAssetType::Record, "Record"},
}};

// Appends the lowest byte first, so 28 (0x1C) becomes 1C 00 00 00 on any host.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The length goes in front and no terminator follows: "ui" is stored as 02 00 00 00 75 69. Cursor
// reads it back with U32 and then Text.
void PutText(std::vector<std::uint8_t>& out, std::string_view text) {
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}
// Overwrites bytes in place and does not grow the vector, so `out` must already hold at + 4 bytes.
// ToBytes meets this by sizing the header before filling it.
void SetU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void SetU64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Bounded little-endian reads over a span; every read says whether it fitted.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> data) : _data(data) {}
    // Cannot wrap below zero, because _pos only advances after a read has been checked to fit.
    std::size_t Remaining() const { return _data.size() - _pos; }
    std::size_t Position() const { return _pos; }
    // A read that does not fit leaves both the position and `v` as they were.
    bool U32(std::uint32_t& v) {
        if (Remaining() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(_data[_pos + i]) << (8 * i);
        _pos += 4;
        return true;
    }
    bool U64(std::uint64_t& v) {
        if (Remaining() < 8) return false;
        v = 0;
        // The cast to 64 bits must come before the shift; a promoted byte is only an int, and
        // shifting that by up to 56 bits would be undefined.
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(_data[_pos + i]) << (8 * i);
        _pos += 8;
        return true;
    }
    // The length is compared with the bytes left before `out` is assigned, so a corrupt length
    // cannot cause a huge allocation.
    bool Text(std::uint32_t length, std::string& out) {
        if (Remaining() < length) return false;
        out.assign(reinterpret_cast<const char*>(_data.data() + _pos), length);
        _pos += length;
        return true;
    }

private:
    // Not owned: the bytes must outlive the cursor.
    std::span<const std::uint8_t> _data;
    std::size_t _pos = 0;
};

// Reads exactly `size` bytes or fails. The file is opened anew on each call, so no handle stays
// open between payload reads. `out` may hold partial data after a failure and is then not to be
// used.
bool ReadFileRange(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t size,
                   std::vector<std::uint8_t>& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path.string();
        return false;
    }
    // Both casts below would lose bits for a size beyond these limits, for example where size_t
    // has 32 bits.
    if (size > static_cast<std::uint64_t>(std::numeric_limits<std::streamsize>::max()) ||
        size > std::numeric_limits<std::size_t>::max()) {
        if (error) *error = "payload too large";
        return false;
    }
    in.seekg(static_cast<std::streamoff>(offset));
    out.resize(static_cast<std::size_t>(size));
    if (size > 0) in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    // A short read sets the stream's fail state. For size 0 nothing is read and gcount is still 0,
    // so an empty payload succeeds.
    if (!in || static_cast<std::uint64_t>(in.gcount()) != size) {
        if (error) *error = "cannot read " + path.string() + " (file changed or truncated)";
        return false;
    }
    return true;
}

}  // namespace

const char* BundleAssetTypeName(BundleAssetType type) {
    for (const auto& t : kTypeNames)
        if (t.type == type) return t.name;
    return nullptr;
}

// The match is exact and case-sensitive: "Prefab" is found, "prefab" gives nullopt.
std::optional<BundleAssetType> BundleAssetTypeFromName(std::string_view name) {
    for (const auto& t : kTypeNames)
        if (name == t.name) return t.type;
    return std::nullopt;
}

bool IsKnownBundleAssetType(std::uint32_t value) {
    // The enum has a fixed underlying type, so casting any 32-bit value is well defined, even one
    // without an enumerator.
    return BundleAssetTypeName(static_cast<BundleAssetType>(value)) != nullptr;
}

std::string ToLowerBundlePath(std::string_view path) {
    return Utf::ToLower(path);
}

// ---------------------------------------------------------------------------
// Writer

void AssetBundleFileWriter::Add(std::string_view path, BundleAssetType type,
                                std::vector<std::uint8_t> payload) {
    if (path.empty()) throw std::invalid_argument("asset path is empty");
    // Parse refuses paths with a NUL byte, so such an asset is turned down here, before a file is
    // written that could not be opened.
    if (path.find('\0') != std::string_view::npos)
        throw std::invalid_argument("asset path contains a NUL byte");
    if (!IsKnownBundleAssetType(static_cast<std::uint32_t>(type)))
        throw std::invalid_argument("unknown asset type " + std::to_string(static_cast<std::uint32_t>(type)));
    if (path.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("asset path too long");
    std::string lower = ToLowerBundlePath(path);
    // Compares the lowered forms, so "UI/A.png" and "ui/a.png" count as the same asset. Everything
    // that can be refused is checked before _assets changes.
    for (const auto& a : _assets)
        if (a.path == lower) throw std::invalid_argument("duplicate asset path: " + lower);
    _assets.push_back({std::move(lower), type, std::move(payload)});
}

void AssetBundleFileWriter::Add(std::string_view path, BundleAssetType type, std::string_view payload) {
    Add(path, type, std::vector<std::uint8_t>(payload.begin(), payload.end()));
}

// Sorts pointers instead of the assets, which leaves _assets in the order of the Add calls and
// copies no payload early. With an empty bundle name and one asset "a" of 3 bytes, the table takes
// 4 + 29 = 33 bytes and the file 28 + 33 + 3 = 64.
std::vector<std::uint8_t> AssetBundleFileWriter::ToBytes() const {
    std::vector<const Pending*> order;
    order.reserve(_assets.size());
    for (const auto& a : _assets)
        order.push_back(&a);
    std::sort(order.begin(), order.end(),
              [](const Pending* a, const Pending* b) { return a->path < b->path; });

    // The table is built before the header because the header stores its size and checksum.
    std::vector<std::uint8_t> table;
    PutText(table, _name);
    std::uint64_t offset = 0;
    for (const Pending* a : order) {
        PutText(table, a->path);
        PutU32(table, static_cast<std::uint32_t>(a->type));
        PutU64(table, offset);
        PutU64(table, a->payload.size());
        PutU32(table, Crc32(a->payload));
        // Each payload starts where the one before ended: sizes 10 and 5 give offsets 0 and 10.
        // The final value, 15, is the payload area size written to the header.
        offset += a->payload.size();
    }
    // The header has only 32 bits for the table size.
    if (table.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("asset table too large");

    std::vector<std::uint8_t> out(HEADER_SIZE, 0);
    std::memcpy(out.data(), MAGIC, 4);
    SetU32(out, 4, FORMAT_VERSION);
    SetU32(out, 8, static_cast<std::uint32_t>(order.size()));
    SetU32(out, 12, static_cast<std::uint32_t>(table.size()));
    SetU32(out, 16, Crc32(table));
    SetU64(out, 20, offset);
    out.reserve(HEADER_SIZE + table.size() + offset);
    out.insert(out.end(), table.begin(), table.end());
    // Must walk `order` just as the table loop did, or the stored offsets would point at other
    // assets' payloads.
    for (const Pending* a : order)
        out.insert(out.end(), a->payload.begin(), a->payload.end());
    return out;
}

bool AssetBundleFileWriter::WriteFile(const std::filesystem::path& path, std::string* error) const {
    std::vector<std::uint8_t> bytes;
    // The whole file is built before the path is touched, so a failure here leaves an existing
    // bundle as it was. Exceptions from ToBytes become a false return with their text as the
    // reason.
    try {
        bytes = ToBytes();
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    auto written = WriteFileAtomically(path, bytes, {.tempSuffix = ".writing", .permissions = 0666});
    if (!written && error) *error = written.error;
    return written.Ok();
}

// ---------------------------------------------------------------------------
// Reader

std::optional<AssetBundleFile> AssetBundleFile::Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return std::nullopt;
}

bool AssetBundleFile::HasMagic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), AssetBundleFileWriter::MAGIC, 4) == 0;
}

// The order of the checks matters: each one makes the subtraction or subspan after it valid.
// `fileSize` is the size of the whole file, while `head` may end after the table, so payload
// ranges are checked by arithmetic alone.
std::optional<AssetBundleFile> AssetBundleFile::Parse(std::span<const std::uint8_t> head,
                                                      std::uint64_t fileSize, std::string* error) {
    constexpr std::size_t H = AssetBundleFileWriter::HEADER_SIZE;
    if (fileSize < H || head.size() < H)
        return Fail(error, "too short for an asset bundle header (" + std::to_string(fileSize) + " bytes)");
    if (!HasMagic(head)) return Fail(error, "not an asset bundle (bad magic)");

    // The header minus its magic is 24 bytes, exactly the four U32 and one U64 read below, so
    // these reads fit and their results need no test.
    Cursor header(head.subspan(4, H - 4));
    std::uint32_t version = 0, count = 0, tableSize = 0, tableCrc = 0;
    std::uint64_t payloadSize = 0;
    header.U32(version);
    header.U32(count);
    header.U32(tableSize);
    header.U32(tableCrc);
    header.U64(payloadSize);
    if (version != AssetBundleFileWriter::FORMAT_VERSION)
        return Fail(error, "unsupported asset bundle format version " + std::to_string(version));
    if (tableSize < 4 || tableSize > fileSize - H)
        return Fail(error, "asset table size " + std::to_string(tableSize) + " does not fit the file");
    if (head.size() < H + tableSize) return Fail(error, "asset table is truncated");
    const std::uint64_t payloadStart = H + static_cast<std::uint64_t>(tableSize);
    // Demands an exact match, so a cut-off file and one with extra bytes at the end are both
    // refused.
    if (payloadSize != fileSize - payloadStart)
        return Fail(error, "payload area is " + std::to_string(fileSize - payloadStart) +
                               " bytes, header says " + std::to_string(payloadSize));
    // The 4 is the name's length prefix. A 33-byte table allows (33 - 4) / 29 = 1 asset, so a
    // count of 2 fails here, before the reserve below could act on a made-up number.
    if (count > (tableSize - 4) / kMinEntrySize)
        return Fail(error, "asset count " + std::to_string(count) + " does not fit the table");

    auto tableBytes = head.subspan(H, tableSize);
    if (Crc32(tableBytes) != tableCrc) return Fail(error, "asset table checksum mismatch");

    AssetBundleFile file;
    file._version = version;
    file._fileSize = fileSize;
    file._payloadStart = payloadStart;

    Cursor table(tableBytes);
    std::uint32_t nameLength = 0;
    if (!table.U32(nameLength) || !table.Text(nameLength, file._name))
        return Fail(error, "bundle name does not fit the table");
    if (file._name.find('\0') != std::string::npos) return Fail(error, "bundle name contains a NUL byte");

    file._entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        BundleAssetEntry e;
        std::uint32_t pathLength = 0, type = 0;
        std::string where = "asset " + std::to_string(i);
        if (!table.U32(pathLength) || !table.Text(pathLength, e.path))
            return Fail(error, where + ": path does not fit the table");
        if (e.path.empty()) return Fail(error, where + ": empty path");
        if (e.path.find('\0') != std::string::npos) return Fail(error, where + ": path contains a NUL byte");
        // Find lowers its key before comparing, so an entry stored with capitals could not be
        // found.
        if (ToLowerBundlePath(e.path) != e.path) return Fail(error, where + ": path is not lower case");
        // Strictly ascending order rules out duplicates as well as disorder; the binary search in
        // Find depends on it.
        if (!file._entries.empty() && !(file._entries.back().path < e.path))
            return Fail(error, where + ": paths are not sorted or repeat (\"" + e.path + "\")");
        if (!table.U32(type) || !table.U64(e.offset) || !table.U64(e.size) || !table.U32(e.crc))
            return Fail(error, where + ": entry does not fit the table");
        if (!IsKnownBundleAssetType(type))
            return Fail(error, where + ": unknown asset type " + std::to_string(type));
        e.type = static_cast<BundleAssetType>(type);
        // Written as a subtraction because offset + size could overflow. With a payload area of
        // 100, offset 90 and size 20 fail as 20 > 10, while an empty payload at offset 100 passes.
        if (e.offset > payloadSize || e.size > payloadSize - e.offset)
            return Fail(error, where + " (\"" + e.path + "\"): payload lies outside the file");
        file._entries.push_back(std::move(e));
    }
    // The name and the counted entries must use up the table exactly.
    if (table.Remaining() != 0)
        return Fail(error,
                    std::to_string(table.Remaining()) + " unexplained bytes at the end of the asset table");
    return file;
}

std::optional<AssetBundleFile> AssetBundleFile::FromBytes(std::vector<std::uint8_t> bytes,
                                                          std::string* error) {
    auto file = Parse(bytes, bytes.size(), error);
    // Moving the bytes after parsing is possible because the parsed file holds copies of its
    // strings and no span into them. A non-null _bytes is also what makes ReadPayload use memory
    // instead of _path.
    if (file) file->_bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return file;
}

std::optional<AssetBundleFile> AssetBundleFile::Open(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return Fail(error, "cannot read " + path.string() + ": " + ec.message());
    constexpr std::size_t H = AssetBundleFileWriter::HEADER_SIZE;
    // Also keeps `size - H` below from wrapping.
    if (size < H)
        return Fail(error, "too short for an asset bundle header (" + std::to_string(size) + " bytes)");

    std::vector<std::uint8_t> head;
    std::string readError;
    if (!ReadFileRange(path, 0, H, head, &readError)) return Fail(error, readError);
    // Checked before bytes 12 to 15 are taken as a table size, so an unrelated file is not read
    // any further.
    if (!HasMagic(head)) return Fail(error, "not an asset bundle (bad magic)");
    // The table size is checked against the file before the table is read.
    std::uint32_t tableSize = 0;
    Cursor(std::span<const std::uint8_t>(head).subspan(12, 4)).U32(tableSize);
    // When the table cannot fit, only the header is passed on and Parse gives the reason.
    if (tableSize <= size - H) {
        std::vector<std::uint8_t> table;
        if (!ReadFileRange(path, H, tableSize, table, &readError)) return Fail(error, readError);
        head.insert(head.end(), table.begin(), table.end());
    }
    auto file = Parse(head, size, error);
    if (file) file->_path = path;
    return file;
}

// Needs the same byte order that ToBytes sorts by. The result points into _entries and is valid
// only as long as they are.
const BundleAssetEntry* AssetBundleFile::Find(std::string_view path) const {
    const std::string key = ToLowerBundlePath(path);
    auto it = std::lower_bound(_entries.begin(), _entries.end(), key,
                               [](const BundleAssetEntry& e, const std::string& k) { return e.path < k; });
    if (it == _entries.end() || it->path != key) return nullptr;
    return &*it;
}

std::optional<std::vector<std::uint8_t>> AssetBundleFile::ReadPayload(const BundleAssetEntry& entry,
                                                                      std::string* error) const {
    // Parse checked the ranges of this file's own entries only. An entry from another bundle, or
    // an altered one, could point outside the data, so all its fields must equal the stored entry.
    const BundleAssetEntry* own = Find(entry.path);
    if (own == nullptr || !(*own == entry)) {
        if (error) *error = "\"" + entry.path + "\" is not an entry of this bundle";
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    if (_bytes) {
        auto begin = _bytes->begin() + static_cast<std::ptrdiff_t>(_payloadStart + entry.offset);
        out.assign(begin, begin + static_cast<std::ptrdiff_t>(entry.size));
    } else if (!ReadFileRange(_path, _payloadStart + entry.offset, entry.size, out, error)) {
        return std::nullopt;
    }
    // Applies to both sources; for a file on disk it also catches content that changed after Open.
    if (Crc32(out) != entry.crc) {
        if (error) *error = "\"" + entry.path + "\": payload checksum mismatch";
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> AssetBundleFile::ReadPayload(std::string_view path,
                                                                      std::string* error) const {
    const BundleAssetEntry* entry = Find(path);
    if (entry == nullptr) {
        if (error) *error = "no asset \"" + ToLowerBundlePath(path) + "\" in this bundle";
        return std::nullopt;
    }
    return ReadPayload(*entry, error);
}

// Stops at the first bad payload and holds one payload copy at a time. A bundle without assets
// passes.
bool AssetBundleFile::VerifyPayloads(std::string* error) const {
    for (const auto& e : _entries)
        if (!ReadPayload(e, error)) return false;
    return true;
}

}  // namespace Engine
