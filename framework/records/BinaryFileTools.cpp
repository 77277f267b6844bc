/*
 * Turns bundle and channel records into bytes and back. Each record writer has a reader that takes
 * the same fields in the same order, because apart from the markers nothing in the bytes says
 * which field comes next. Primitive readers move the caller's position only once a value is
 * complete and throw otherwise; the record readers chain them inside TryRead, which turns the
 * exception into a false result with a reason. A field added to a writer therefore needs the same
 * step in its reader and, within ABFileInfo, a new MIN_AB_FILE_INFO_SIZE.
 */
#include "framework/records/BinaryFileTools.h"

#include <limits>

namespace Framework::Asset {

namespace {

using ByteSpan = BinaryFileTools::ByteSpan;
using ByteList = BinaryFileTools::ByteList;

// The offset counts from the start of the span the caller passed in, not from the start of the
// current record, so it can be looked up directly in a dump of the same bytes.
[[noreturn]] void Fail(const std::string& what, std::size_t at) {
    throw BinaryReadError(what + " at byte " + std::to_string(at));
}

// An index past the end gives 0; a plain subtraction would wrap to a huge unsigned number and let
// every length test pass.
std::size_t Remaining(ByteSpan data, std::size_t index) {
    return index <= data.size() ? data.size() - index : 0;
}

void Need(ByteSpan data, std::size_t index, std::size_t count, const char* what) {
    // Written as a subtraction after the first test because index + count could overflow. With 10
    // bytes, index 8 and count 4, 2 is less than 4, so the message says 4 needed and 2 left.
    if (index > data.size() || data.size() - index < count) {
        Fail(std::string("data ends inside ") + what + " (need " + std::to_string(count) + " bytes, " +
                 std::to_string(Remaining(data, index)) + " left)",
             index);
    }
}

// Does no bounds check of its own: callers run Need for 4 bytes first. Each byte is widened to
// unsigned before the shift, as a promoted int would carry a top byte of 0x80 or more into the
// sign bit.
std::uint32_t ReadLe32(ByteSpan data, std::size_t index) {
    return static_cast<std::uint32_t>(data[index]) | (static_cast<std::uint32_t>(data[index + 1]) << 8) |
           (static_cast<std::uint32_t>(data[index + 2]) << 16) |
           (static_cast<std::uint32_t>(data[index + 3]) << 24);
}

void WriteLe32(ByteList& data, std::uint32_t value) {
    // Built with shifts, so the output is the same on any host byte order: 0x01020304 is written
    // as 04 03 02 01.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    data.insert(data.end(), bytes, bytes + 4);  // one capacity check, not four
}

std::int32_t CheckedLength(std::size_t size, const char* what) {
    // Lengths are read back as signed 32-bit integers, so a larger size would return as a negative
    // or much smaller number.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error(std::string(what) + " too long for a 32-bit length");
    }
    return static_cast<std::int32_t>(size);
}

void ExpectFlag(ByteSpan data, std::size_t& index, BinaryFlag flag) {
    // VerifyFlag leaves index alone on a mismatch, so the reported offset is where the marker
    // should have begun.
    if (!BinaryFileTools::VerifyFlag(data, index, flag)) {
        Fail("missing \"" + std::string(flag.chars) + "\" marker", index);
    }
}

void ReadDownloadInfo(ByteSpan data, std::size_t& index, ABFileDownloadInfo& info) {
    ExpectFlag(data, index, BinaryFileTools::FLAG_AB_DOWNLOAD_INFO);
    info.Priority = BinaryFileTools::GetInt(data, index);
    info.Crc = BinaryFileTools::GetUInt(data, index);
    info.HashCode = BinaryFileTools::GetString(data, index);
}

void ReadLoadInfo(ByteSpan data, std::size_t& index, ABFileLoadInfo& info) {
    // Both arrays have the same encoding, so swapping these two reads would still parse and
    // silently exchange asset paths with dependencies.
    ExpectFlag(data, index, BinaryFileTools::FLAG_AB_LOAD_INFO);
    info.AssetPaths = BinaryFileTools::GetStrings(data, index);
    info.AllDependencies = BinaryFileTools::GetStrings(data, index);
}

void ReadFileInfo(ByteSpan data, std::size_t& index, ABFileInfo& info) {
    // Same field order as the ABFileInfo writer. The two nested records check their own markers,
    // so most slips in the fields before them surface as a missing marker rather than as odd
    // values.
    ExpectFlag(data, index, BinaryFileTools::FLAG_AB_FILE_INFO);
    info.ABName = BinaryFileTools::GetString(data, index);
    info.VariantName = BinaryFileTools::GetString(data, index);
    info.UserData = BinaryFileTools::GetBytes(data, index);
    info.Location = static_cast<ABLocationType>(BinaryFileTools::GetInt(data, index));
    ReadDownloadInfo(data, index, info.DownloadInfo);
    ReadLoadInfo(data, index, info.LoadInfo);
}

// Runs one reader: on any failure the output goes back to its default, the read
// position stays where it was, and the reason is handed to the caller.
template <typename T, typename Body>
bool TryRead(std::size_t& index, T& out, std::string* error, Body&& body) {
    const std::size_t start = index;
    // Cleared before reading too, so the body starts from a default value whatever the caller
    // passed in.
    out = T{};
    try {
        // The body advances this copy; the caller's index is assigned only after the whole record
        // has been read, which lets a caller try another record type at the same place.
        std::size_t at = index;
        body(at, out);
        index = at;
        return true;
    } catch (const std::exception& e) {
        // Drops the fields filled before the failure, so no half-read record gets out. The handler
        // takes std::exception, not just BinaryReadError, so an allocation failure inside the body
        // also ends as false.
        out = T{};
        index = start;
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace

// ---- writers ----

void BinaryFileTools::ToBytes(ByteList& data, std::int32_t value) {
    WriteLe32(data, static_cast<std::uint32_t>(value));
}

void BinaryFileTools::ToBytes(ByteList& data, std::uint32_t value) {
    WriteLe32(data, value);
}

void BinaryFileTools::ToBytes(ByteList& data, std::string_view value) {
    // CheckedLength runs before the length is appended, so an oversized string adds nothing
    // itself; whatever the enclosing record had already appended stays in data.
    ToBytes(data, CheckedLength(value.size(), "string"));
    data.insert(data.end(), value.begin(), value.end());
}

void BinaryFileTools::ToBytes(ByteList& data, const std::vector<std::uint8_t>& value) {
    ToBytes(data, CheckedLength(value.size(), "byte array"));
    data.insert(data.end(), value.begin(), value.end());
}

void BinaryFileTools::ToBytes(ByteList& data, const std::vector<std::string>& value) {
    ToBytes(data, CheckedLength(value.size(), "string array"));
    // The count in front is the number of strings, not of bytes; each string then carries its own
    // length. {"a", "bc"} takes 4 + (4 + 1) + (4 + 2) = 15 bytes.
    for (const auto& s : value)
        ToBytes(data, std::string_view(s));
}

void BinaryFileTools::ToBytes(ByteList& data, BinaryFlag flag) {
    // No length is written, so a reader has to know which marker to expect at this point.
    data.insert(data.end(), flag.chars.begin(), flag.chars.end());
}

void BinaryFileTools::ToBytes(ByteList& data, const ABFileDownloadInfo& info) {
    ToBytes(data, FLAG_AB_DOWNLOAD_INFO);
    ToBytes(data, info.Priority);
    ToBytes(data, info.Crc);
    ToBytes(data, std::string_view(info.HashCode));
}

void BinaryFileTools::ToBytes(ByteList& data, const ABFileLoadInfo& info) {
    ToBytes(data, FLAG_AB_LOAD_INFO);
    ToBytes(data, info.AssetPaths);
    ToBytes(data, info.AllDependencies);
}

void BinaryFileTools::ToBytes(ByteList& data, const ABFileInfo& info) {
    ToBytes(data, FLAG_AB_FILE_INFO);
    ToBytes(data, std::string_view(info.ABName));
    ToBytes(data, std::string_view(info.VariantName));
    ToBytes(data, info.UserData);
    ToBytes(data, static_cast<std::int32_t>(info.Location));
    ToBytes(data, info.DownloadInfo);
    ToBytes(data, info.LoadInfo);
}

void BinaryFileTools::ToBytes(ByteList& data, const std::vector<ABFileInfo>& infos) {
    // The list has its own marker and count, and each entry still opens with its own marker, which
    // lets the reader notice at the next entry that it has lost its place.
    ToBytes(data, FLAG_AB_FILE_INFOS);
    ToBytes(data, CheckedLength(infos.size(), "file list"));
    for (const auto& info : infos)
        ToBytes(data, info);
}

void BinaryFileTools::ToBytes(ByteList& data, const Framework::Core::ApkConfigInfo& info) {
    ToBytes(data, FLAG_APK_CONFIG_INFO);
    ToBytes(data, std::string_view(info.Host));
    ToBytes(data, info.Port);
    ToBytes(data, info.Channel);
    ToBytes(data, std::string_view(info.ChannelName));
}

// ---- primitive readers ----

std::int32_t BinaryFileTools::GetInt(ByteSpan data, std::size_t& index) {
    Need(data, index, 4, "an int32");
    // The writer casts to unsigned and this casts back, so negative values survive: FF FF FF FF
    // reads as -1.
    auto v = static_cast<std::int32_t>(ReadLe32(data, index));
    index += 4;
    return v;
}

std::uint32_t BinaryFileTools::GetUInt(ByteSpan data, std::size_t& index) {
    Need(data, index, 4, "a uint32");
    auto v = ReadLe32(data, index);
    index += 4;
    return v;
}

std::string BinaryFileTools::GetString(ByteSpan data, std::size_t& index) {
    // Kept for the error message, which then points at the length field rather than at the text
    // behind it.
    const std::size_t at = index;
    std::size_t pos = index;
    std::int32_t length = GetInt(data, pos);
    // A negative length counts as an empty string here, whereas GetBytes and GetStrings reject
    // negative values.
    if (length <= 0) {
        index = pos;
        return {};
    }
    if (Remaining(data, pos) < static_cast<std::size_t>(length)) {
        Fail("string length " + std::to_string(length) + " runs past the end (" +
                 std::to_string(Remaining(data, pos)) + " bytes left)",
             at);
    }
    // length counts encoded bytes. The decoded text can be longer, since one bad byte becomes the
    // three bytes of U+FFFD, so the position moves by length and not by text.size().
    std::string text = DecodeUtf8(data.subspan(pos, static_cast<std::size_t>(length)));
    index = pos + static_cast<std::size_t>(length);
    return text;
}

std::vector<std::string> BinaryFileTools::GetStrings(ByteSpan data, std::size_t& index) {
    const std::size_t at = index;
    std::size_t pos = index;
    std::int32_t count = GetInt(data, pos);
    if (count < 0) Fail("negative string array count " + std::to_string(count), at);
    // Every string takes at least its 4-byte length.
    if (Remaining(data, pos) / 4 < static_cast<std::size_t>(count)) {
        Fail("string array count " + std::to_string(count) + " cannot fit in the " +
                 std::to_string(Remaining(data, pos)) + " bytes left",
             at);
    }
    std::vector<std::string> out;
    // Reserving is bounded by the check above: with 10 bytes left, 10 / 4 = 2, so a count of 3 has
    // already been refused. Dividing the remainder also avoids multiplying an unchecked count.
    out.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        out.push_back(GetString(data, pos));
    // Reached only when every string was read; an exception from GetString leaves the caller's
    // index at the count.
    index = pos;
    return out;
}

std::vector<std::uint8_t> BinaryFileTools::GetBytes(ByteSpan data, std::size_t& index) {
    const std::size_t at = index;
    std::size_t pos = index;
    std::int32_t length = GetInt(data, pos);
    if (length < 0) Fail("negative byte array length " + std::to_string(length), at);
    if (Remaining(data, pos) < static_cast<std::size_t>(length)) {
        Fail("byte array length " + std::to_string(length) + " runs past the end (" +
                 std::to_string(Remaining(data, pos)) + " bytes left)",
             at);
    }
    auto first = data.begin() + static_cast<std::ptrdiff_t>(pos);
    // first + length stays inside the span because length was checked against the bytes left; a
    // length of 0 gives an empty vector.
    std::vector<std::uint8_t> out(first, first + length);
    index = pos + static_cast<std::size_t>(length);
    return out;
}

bool BinaryFileTools::VerifyFlag(ByteSpan data, std::size_t& index, BinaryFlag flag) {
    if (flag.chars.empty()) return true;
    if (Remaining(data, index) < flag.chars.size()) {
        // Compare what there is; either way it cannot match in full.
        return false;
    }
    for (std::size_t i = 0; i < flag.chars.size(); ++i) {
        // Returns before index is touched, so a partial match consumes nothing. Only the flag's
        // own characters are compared: "ABFI" also matches the start of "ABFIS", so a match alone
        // does not tell an entry from a list.
        if (data[index + i] != static_cast<std::uint8_t>(flag.chars[i])) return false;
    }
    index += flag.chars.size();
    return true;
}

// ---- record readers ----

bool BinaryFileTools::TryGetABDownloadInfo(ByteSpan data, std::size_t& index, ABFileDownloadInfo& info,
                                           std::string* error) {
    return TryRead(index, info, error,
                   [&](std::size_t& at, ABFileDownloadInfo& out) { ReadDownloadInfo(data, at, out); });
}

bool BinaryFileTools::TryGetABLoadInfo(ByteSpan data, std::size_t& index, ABFileLoadInfo& info,
                                       std::string* error) {
    return TryRead(index, info, error,
                   [&](std::size_t& at, ABFileLoadInfo& out) { ReadLoadInfo(data, at, out); });
}

bool BinaryFileTools::TryGetABfileInfo(ByteSpan data, std::size_t& index, ABFileInfo& info,
                                       std::string* error) {
    return TryRead(index, info, error,
                   [&](std::size_t& at, ABFileInfo& out) { ReadFileInfo(data, at, out); });
}

bool BinaryFileTools::TryGetABFileInfos(ByteSpan data, std::vector<ABFileInfo>& array, std::string* error) {
    std::size_t index = 0;
    return TryRead(index, array, error, [&](std::size_t& at, std::vector<ABFileInfo>& out) {
        ExpectFlag(data, at, FLAG_AB_FILE_INFOS);
        // Remembered because GetInt moves at past the count, and both count errors should point at
        // the count itself.
        const std::size_t countAt = at;
        std::int32_t count = GetInt(data, at);
        if (count < 0) Fail("negative file list count " + std::to_string(count), countAt);
        // The smallest entry takes 50 bytes, so with 120 bytes left 120 / 50 = 2 and a count of 3
        // is refused before resize allocates anything.
        if (Remaining(data, at) / MIN_AB_FILE_INFO_SIZE < static_cast<std::size_t>(count)) {
            Fail("file list count " + std::to_string(count) + " cannot fit in the " +
                     std::to_string(Remaining(data, at)) + " bytes left",
                 countAt);
        }
        out.resize(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            try {
                ReadFileInfo(data, at, out[static_cast<std::size_t>(i)]);
            } catch (const BinaryReadError& e) {
                // Adds the entry number to the reason, as in "entry 3: missing ...". It stays a
                // BinaryReadError, which TryRead then catches, so one bad entry fails the whole
                // list.
                throw BinaryReadError("entry " + std::to_string(i) + ": " + e.what());
            }
        }
    });
}

bool BinaryFileTools::TryGetApkConfigInfo(ByteSpan data, Framework::Core::ApkConfigInfo& info,
                                          std::string* error) {
    std::size_t index = 0;
    return TryRead(index, info, error, [&](std::size_t& at, Framework::Core::ApkConfigInfo& out) {
        ExpectFlag(data, at, FLAG_APK_CONFIG_INFO);
        out.Host = GetString(data, at);
        out.Port = GetInt(data, at);
        out.Channel = GetInt(data, at);
        out.ChannelName = GetString(data, at);
    });
}

// ---- text ----

std::string BinaryFileTools::DecodeUtf8(ByteSpan bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const char* text = reinterpret_cast<const char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Well-formed runs are copied in one piece; only ill-formed bytes are
    // rewritten, so valid text costs one scan and one copy.
    std::string out;
    bool replaced = false;
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Allowed range of the second byte and the number of continuation bytes,
        // which excludes overlong forms, surrogates and values past U+10FFFF.
        std::size_t more = 0;
        std::uint8_t lo = 0x80, hi = 0xBF;
        // Lead bytes outside these three ranges (0x80 to 0xC1 and 0xF5 to 0xFF) leave more at 0
        // and are replaced one at a time.
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0) lo = 0xA0;
            // Shuts out surrogates: in ED A0 80 the A0 exceeds 0x9F, so ED is replaced alone, then
            // A0 and 80 each as stray bytes, giving three U+FFFD.
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        }
        std::size_t j = i + 1;
        bool ok = more > 0;
        for (std::size_t k = 0; ok && k < more; ++k, ++j) {
            // Only the first continuation byte has the narrowed range; later ones may be anything
            // from 0x80 to 0xBF.
            const std::uint8_t lower = k == 0 ? lo : 0x80;
            const std::uint8_t upper = k == 0 ? hi : 0xBF;
            // Stops with j on the offending byte, which is not consumed. In E2 82 41, E2 82
            // becomes one U+FFFD and 41 is then read as a plain 'A'.
            if (j >= n || bytes[j] < lower || bytes[j] > upper) ok = false;
            if (!ok) break;
        }
        if (!ok) {
            // The lead byte and the valid continuation bytes before the break
            // form one ill-formed subsequence: one replacement character.
            if (!replaced) out.reserve(n + 8);
            replaced = true;
            // Copies the valid text gathered since the last replacement; the next run starts at j,
            // behind the bytes just replaced.
            out.append(text + runStart, i - runStart);
            out += kReplacement;
            runStart = j;
        }
        i = j;
    }
    if (!replaced) return std::string(text, n);
    // The valid tail after the last replacement; it is empty when the text ends in ill-formed
    // bytes.
    out.append(text + runStart, n - runStart);
    return out;
}

}  // namespace Framework::Asset
