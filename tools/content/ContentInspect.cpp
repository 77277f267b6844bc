/*
 * Turns one content file into a JSON description, or into a one-line error. Inspect picks the
 * record kind from the first bytes unless the caller names it, then hands over to one of the As...
 * functions. Each of these parses the file completely before it starts the JSON, so a failure
 * never leaves half a document: it returns nullopt with the reason in `error`, and Inspect adds
 * the file name. Small records are read into memory as a whole, while bundles are streamed in
 * pieces so that their checksums can be verified at any size.
 */
#include "tools/content/ContentInspect.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "engine/assetbundle/AssetBundleFile.h"
#include "framework/records/BinaryFileTools.h"
#include "framework/records/BundleNames.h"
#include "tools/content/ContentBuild.h"

namespace Tools::Content {

namespace {

using Framework::Asset::ABFileInfo;
using Framework::Asset::BinaryFileTools;
using Bytes = std::vector<std::uint8_t>;
using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void Text(Writer& w, std::string_view s) {
    // Readers already decode strings leniently; bundle paths are raw bytes, so
    // decode here too and keep the output valid JSON.
    const std::string clean = BinaryFileTools::DecodeUtf8(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    w.String(clean.data(), static_cast<rapidjson::SizeType>(clean.size()));
}

void Key(Writer& w, const char* k) {
    w.Key(k);
}

// Two lower-case digits per byte, high half first: 0xAF gives "af". Empty input gives an empty
// string.
std::string HexBytes(const Bytes& b) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto c : b) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0F]);
    }
    return out;
}

void Strings(Writer& w, const std::vector<std::string>& items) {
    w.StartArray();
    for (const auto& s : items)
        Text(w, s);
    w.EndArray();
}

// Writes one complete JSON object, so the caller must be at a place where a value is allowed:
// inside an array, or right after a key.
void WriteInfo(Writer& w, const ABFileInfo& info) {
    w.StartObject();
    Key(w, "ABName");
    Text(w, info.ABName);
    Key(w, "VariantName");
    Text(w, info.VariantName);
    Key(w, "UserData");
    Text(w, HexBytes(info.UserData));
    Key(w, "Location");
    // A location without a name is written as its number, so the reader of the JSON still sees the
    // stored value. The field is therefore either a string or an integer.
    const char* location = Framework::Asset::ToString(info.Location);
    if (std::strcmp(location, "Unknown") == 0)
        w.Int(static_cast<int>(info.Location));
    else
        w.String(location);
    Key(w, "DownloadInfo");
    w.StartObject();
    Key(w, "Priority");
    w.Int(info.DownloadInfo.Priority);
    Key(w, "Crc");
    w.Uint(info.DownloadInfo.Crc);
    Key(w, "HashCode");
    Text(w, info.DownloadInfo.HashCode);
    w.EndObject();
    Key(w, "LoadInfo");
    w.StartObject();
    Key(w, "AssetPaths");
    Strings(w, info.LoadInfo.AssetPaths);
    Key(w, "AllDependencies");
    Strings(w, info.LoadInfo.AllDependencies);
    w.EndObject();
    w.EndObject();
}

// Adds a key only when bytes follow the record: 120 consumed of 128 gives "trailingBytes": 8, and
// an exact fit writes nothing. It must be called while an object is open and no key is waiting for
// its value.
void Trailing(Writer& w, std::uint64_t consumed, std::uint64_t total) {
    if (consumed < total) {
        Key(w, "trailingBytes");
        w.Uint64(total - consumed);
    }
}

// Each line break becomes a space, so the length stays the same and "\r\n" turns into two spaces.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// `ok` is not set here, only in Done. Line breaks are removed after joining, so those in `what`
// are covered too.
InspectResult Fail(const std::filesystem::path& file, const std::string& what) {
    InspectResult r;
    r.error = OneLine(Framework::Asset::BundleNames::Printable(file.string()) + ": " + what);
    return r;
}

InspectResult Done(rapidjson::StringBuffer& buffer) {
    InspectResult r;
    r.ok = true;
    r.json.assign(buffer.GetString(), buffer.GetSize());
    r.json.push_back('\n');
    return r;
}

// `data` may be only the start of the file, while `total` is the size of the whole file. Bytes
// beyond the read limit are therefore counted as trailing.
std::optional<InspectResult> AsFileList(const std::filesystem::path& file, const Bytes& data,
                                        std::uint64_t total, std::string& error) {
    std::vector<ABFileInfo> infos;
    if (!BinaryFileTools::TryGetABFileInfos(data, infos, &error)) return std::nullopt;
    // The writer emits exactly what the reader consumed, so its length tells
    // where the record ended.
    Bytes again;
    BinaryFileTools::ToBytes(again, infos);
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    Key(w, "kind");
    w.String("fileList");
    Key(w, "count");
    w.Uint64(infos.size());
    Trailing(w, again.size(), total);
    Key(w, "entries");
    w.StartArray();
    for (const auto& i : infos)
        WriteInfo(w, i);
    w.EndArray();
    w.EndObject();
    (void)file;
    return Done(buffer);
}

std::optional<InspectResult> AsFileInfo(const Bytes& data, std::uint64_t total, std::string& error) {
    ABFileInfo info;
    std::size_t index = 0;
    // `index` starts at 0 and the reader moves it past the record, so afterwards it is the number
    // of bytes consumed. No second serialisation is needed, unlike for the file list.
    if (!BinaryFileTools::TryGetABfileInfo(data, index, info, &error)) return std::nullopt;
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    Key(w, "kind");
    w.String("fileInfo");
    Trailing(w, index, total);
    Key(w, "record");
    WriteInfo(w, info);
    w.EndObject();
    return Done(buffer);
}

std::optional<InspectResult> AsChannelConfig(const Bytes& data, std::uint64_t total, std::string& error) {
    Framework::Core::ApkConfigInfo info;
    if (!BinaryFileTools::TryGetApkConfigInfo(data, info, &error)) return std::nullopt;
    // This reader reports no end position either, so the record is serialised again to learn its
    // length.
    Bytes again;
    BinaryFileTools::ToBytes(again, info);
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    Key(w, "kind");
    w.String("channelConfig");
    Trailing(w, again.size(), total);
    Key(w, "Host");
    Text(w, info.Host);
    Key(w, "Port");
    w.Int(info.Port);
    Key(w, "Channel");
    w.Int(info.Channel);
    Key(w, "ChannelName");
    Text(w, info.ChannelName);
    w.EndObject();
    return Done(buffer);
}

// Reads `file` piece by piece, so a bundle of any size needs one piece of memory.
class PieceReader {
public:
    static constexpr std::size_t kPiece = 1 << 20;
    explicit PieceReader(const std::filesystem::path& file) : _in(file, std::ios::binary), _piece(kPiece) {}
    // Calls use(bytes, n) for the `size` bytes from `offset`; false when they
    // cannot all be read.
    template <typename Use>
    bool Range(std::uint64_t offset, std::uint64_t size, Use&& use) {
        // An earlier range may have left the stream in a failed or end-of-file state, in which the
        // seek would fail. Clearing it first makes every call independent of the one before.
        _in.clear();
        _in.seekg(static_cast<std::streamoff>(offset));
        while (size > 0 && _in) {
            // A range of 2.5 MiB comes as pieces of 1 MiB, 1 MiB and 0.5 MiB. The last piece is
            // cut to size so that `use` never sees bytes beyond the range.
            auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, kPiece));
            _in.read(reinterpret_cast<char*>(_piece.data()), static_cast<std::streamsize>(n));
            // Earlier pieces have already been passed to `use` by now, so a caller must discard
            // its result when this returns false.
            if (static_cast<std::size_t>(_in.gcount()) != n) return false;
            use(_piece.data(), n);
            size -= n;
        }
        // An unopened file or a failed seek skips the loop and gives false here, except for an
        // empty range, which succeeds without reading anything.
        return size == 0;
    }

private:
    std::ifstream _in;
    Bytes _piece;
};

// The returned sum means something only when `ok` is true; after a failed read it covers just the
// pieces seen so far. An empty range gives 0.
std::uint32_t CrcOf(PieceReader& reader, std::uint64_t offset, std::uint64_t size, bool& ok) {
    uLong crc = crc32(0L, Z_NULL, 0);
    ok = reader.Range(offset, size, [&](const std::uint8_t* p, std::size_t n) {
        crc = crc32(crc, p, static_cast<uInt>(n));
    });
    return static_cast<std::uint32_t>(crc);
}

// Goes through the file in two stages: first every payload is checked against the checksum in its
// table entry, then the whole file is summed for the output. The first bad entry ends the work,
// and its path goes into `error`.
std::optional<InspectResult> AsBundle(const std::filesystem::path& file, std::string& error) {
    auto bundle = Engine::AssetBundleFile::Open(file, &error);
    if (!bundle) return std::nullopt;
    // The header and table are in memory; payloads and the whole-file sums are
    // read piece by piece. Payloads start right after the table.
    Bytes head;
    PieceReader reader(file);
    if (!reader.Range(0, Engine::AssetBundleFileWriter::HEADER_SIZE,
                      [&](const std::uint8_t* p, std::size_t n) { head.assign(p, p + n); })) {
        error = "cannot read the header";
        return std::nullopt;
    }
    // The table size is stored in bytes 12 to 15, lowest byte first: 10 02 00 00 in hex is 16 + 2
    // * 256 = 528. Each byte is widened before shifting, so a high last byte cannot reach an int's
    // sign bit, and the sum below is done in 64 bits.
    const std::uint64_t tableSize = std::uint64_t{head[12]} | std::uint64_t{head[13]} << 8 |
                                    std::uint64_t{head[14]} << 16 | std::uint64_t{head[15]} << 24;
    const std::uint64_t payloadStart = Engine::AssetBundleFileWriter::HEADER_SIZE + tableSize;
    // Entry offsets count from the start of the payloads, not of the file, hence the added
    // payloadStart. The "offset" written to the JSON stays the relative one.
    for (const auto& e : bundle->Entries()) {
        bool ok = false;
        std::uint32_t crc = CrcOf(reader, payloadStart + e.offset, e.size, ok);
        if (!ok) {
            error = "\"" + e.path + "\": the payload cannot be read";
            return std::nullopt;
        }
        if (crc != e.crc) {
            error = "\"" + e.path + "\": payload checksum mismatch";
            return std::nullopt;
        }
    }
    // The context is owned here, so the early returns below free it as well.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md5(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    uLong crc = crc32(0L, Z_NULL, 0);
    if (!md5 || EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr) != 1) {
        error = "MD5 is not available";
        return std::nullopt;
    }
    // One pass from byte 0 feeds both sums, so header, table and payloads are all included and the
    // file is not read once per sum.
    bool read = reader.Range(0, bundle->FileSize(), [&](const std::uint8_t* p, std::size_t n) {
        EVP_DigestUpdate(md5.get(), p, n);
        crc = crc32(crc, p, static_cast<uInt>(n));
    });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // The digest is finished only after a complete read; otherwise the sums would describe a part
    // of the file.
    if (!read || EVP_DigestFinal_ex(md5.get(), digest, &digestLength) != 1) {
        error = "cannot read the file to its end";
        return std::nullopt;
    }
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    Key(w, "kind");
    w.String("assetBundle");
    Key(w, "formatVersion");
    w.Uint(bundle->FormatVersion());
    Key(w, "name");
    Text(w, bundle->Name());
    Key(w, "size");
    w.Uint64(bundle->FileSize());
    Key(w, "md5");
    // Only the first digestLength bytes of the buffer are filled: 16 for MD5, which gives 32 hex
    // digits.
    Text(w, HexBytes(Bytes(digest, digest + digestLength)));
    Key(w, "crc");
    w.Uint(static_cast<std::uint32_t>(crc));
    Key(w, "assets");
    w.StartArray();
    for (const auto& e : bundle->Entries()) {
        w.StartObject();
        Key(w, "path");
        Text(w, e.path);
        Key(w, "type");
        w.String(Engine::BundleAssetTypeName(e.type));
        Key(w, "offset");
        w.Uint64(e.offset);
        Key(w, "size");
        w.Uint64(e.size);
        Key(w, "crc");
        w.Uint(e.crc);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return Done(buffer);
}

// Records are read whole, up to this size; a record larger than this is not one
// the client would write.
constexpr std::uint64_t kRecordReadLimit = 64u << 20;

// The first `limit` bytes of the file.
bool ReadHead(const std::filesystem::path& file, std::uint64_t limit, Bytes& out) {
    // A file shorter than `limit` is no failure. The read then stops at the end of the file, which
    // does not set the bad state, and the buffer shrinks to what arrived: a 5-byte file asked for
    // 16 gives 5 bytes and true.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<std::size_t>(limit));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(limit));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

bool StartsWith(const Bytes& data, std::string_view prefix) {
    // The size is compared first, so memcmp never reads past the end of a short or empty file.
    return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

// Names are matched exactly, including case. Auto has no name here, so a caller must choose it
// without going through this function.
std::optional<RecordKind> RecordKindFromName(std::string_view name) {
    if (name == "list") return RecordKind::FileList;
    if (name == "record") return RecordKind::FileInfo;
    if (name == "config") return RecordKind::ChannelConfig;
    if (name == "bundle") return RecordKind::AssetBundle;
    return std::nullopt;
}

// A kind named by the caller skips the look at the first bytes, and that kind's reader alone
// decides. A guessed kind is replaced before the switch, so no reader ever runs for Auto.
InspectResult Inspect(const std::filesystem::path& file, RecordKind kind) {
    std::error_code ec;
    // For a missing path this is simply false. The file_size call then sets `ec` anew, and the
    // check after it reports the failure.
    if (std::filesystem::is_directory(file, ec)) return Fail(file, "is a folder, not a file");
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    Bytes head;
    if (ec || !ReadHead(file, 16, head)) return Fail(file, "cannot read the file");
    const bool guessed = kind == RecordKind::Auto;
    if (guessed) {
        // The longer prefix has to be tested first, because data starting with "ABFIS" also starts
        // with "ABFI" and would otherwise never be tried as a list.
        if (StartsWith(head, "ABFIS"))
            kind = RecordKind::FileList;  // or a single record whose name length starts with 'S'
        else if (StartsWith(head, "ABFI"))
            kind = RecordKind::FileInfo;
        else if (StartsWith(head, "ACI"))
            kind = RecordKind::ChannelConfig;
        else if (Engine::AssetBundleFile::HasMagic(head))
            kind = RecordKind::AssetBundle;
        else
            return Fail(file,
                        "not a file list, bundle record, channel configuration record or asset bundle "
                        "(unknown first bytes)");
    }
    std::string error;
    // Bundles leave before the whole-record read below, so the size limit for records does not
    // apply to them.
    if (kind == RecordKind::AssetBundle) {
        if (auto r = AsBundle(file, error)) return *r;
        return Fail(file, "malformed asset bundle: " + error);
    }
    // The record kinds: only the first kRecordReadLimit bytes can hold the record.
    Bytes data;
    if (!ReadHead(file, std::min(size, kRecordReadLimit), data)) return Fail(file, "cannot read the file");
    // Adds a note about the limit only to files above it, where the cut itself may be why the
    // parse failed. `size` is the full file size, so the message shows both numbers.
    auto limited = [&](const std::string& what) {
        if (size > kRecordReadLimit)
            return what + " (only the first " + std::to_string(kRecordReadLimit >> 20) + " MiB of " +
                   std::to_string(size) + " bytes are read for a record)";
        return what;
    };
    switch (kind) {
        case RecordKind::FileList:
            if (auto r = AsFileList(file, data, size, error)) return *r;
            // "ABFIS" can also begin a single record, so a guessed list that fails is tried as
            // one. The second error is dropped and the list's is reported. A kind the caller chose
            // gets no second try.
            if (guessed) {
                std::string recordError;
                if (auto r = AsFileInfo(data, size, recordError)) return *r;
            }
            return Fail(file, limited("malformed file list: " + error));
        case RecordKind::FileInfo:
            if (auto r = AsFileInfo(data, size, error)) return *r;
            return Fail(file, limited("malformed bundle record: " + error));
        case RecordKind::ChannelConfig:
            if (auto r = AsChannelConfig(data, size, error)) return *r;
            return Fail(file, limited("malformed channel configuration record: " + error));
        case RecordKind::AssetBundle:
        case RecordKind::Auto:
            break;
    }
    return Fail(file, "unknown record kind");
}

}  // namespace Tools::Content
