/*
 * Indexes the bytes of a file list and reads records back through that index. The parser walks the
 * bytes once with a single cursor and notes for each entry the offsets of its fields; text that
 * fails the UTF-8 check is decoded into a side store, whose references begin where the list's
 * bytes end, so one number tells which buffer to read. Loading from bytes and building from
 * records share this pass, and the bytes are stored in the list only after it succeeds. The
 * accessors rely on its bounds checks and do not repeat them.
 */
#include "framework/records/FileList.h"

#include <limits>
#include <stdexcept>

#include "framework/records/BinaryFileTools.h"

namespace Framework::Asset {

namespace {

// The top bit of each of a word's eight bytes, set exactly when that byte is 0x80 or more.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// True when every byte is below 0x80: whole words, the last one overlapping.
bool IsAscii(const std::uint8_t* s, std::size_t n) {
    std::uint64_t seen = 0, w;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&w, s + i, sizeof w);
            seen |= w;
        }
        // Reads the last eight bytes again, so no tail loop is needed: for n = 13 the loop covers
        // bytes 0 to 7 and this covers 5 to 12. It needs n >= 8, or the address would lie before
        // the buffer.
        std::memcpy(&w, s + n - 8, sizeof w);
        seen |= w;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            seen |= s[i];
    }
    return (seen & kHighBits) == 0;
}

// True when the bytes are well-formed UTF-8.
bool IsUtf8(const std::uint8_t* s, std::size_t n) {
    if (IsAscii(s, n)) return true;
    std::size_t i = 0;
    for (;;) {
        while (i < n && s[i] < 0x80)
            ++i;
        if (i >= n) return true;
        const std::uint8_t b = s[i];
        std::size_t more;
        // Bounds for the second byte only. Four lead bytes narrow them: E0 and F0 to refuse
        // overlong forms, ED to refuse surrogates, F4 to stay within U+10FFFF. ED A0 80 fails
        // because A0 is above 9F.
        std::uint8_t lo = 0x80, hi = 0xBF;
        // C0 and C1 could begin only overlong forms, so two-byte leads start at C2.
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // Must come before the reads of s[i + 1] and beyond; i < n holds here, so the subtraction
        // cannot wrap.
        if (n - i - 1 < more) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (std::size_t k = 2; k <= more; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += 1 + more;
    }
}

// Lowest byte first, so 300 becomes 2C 01 00 00.
void AppendLe32(std::vector<char>& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out.insert(out.end(), b, b + 4);
}

}  // namespace

// One pass over the bytes. Any failure returns false; the caller then asks the
// record reader for the reason, so that both report the same one.
class FileList::Parser {
public:
    Parser(ByteSpan bytes, bool checkText, FileList& out)
        : _d(bytes.data()), _n(bytes.size()), _checkText(checkText), _out(out) {}

    bool Run() {
        // Every offset into the bytes, and the start of the side store's range, must fit a 32-bit
        // reference.
        if (_n >= std::numeric_limits<FileListRef>::max()) return Fail("the file list exceeds 4 GB");
        _out._base = static_cast<FileListRef>(_n);
        if (!Flag(BinaryFileTools::FLAG_AB_FILE_INFOS)) return false;
        std::int32_t count;
        if (!Int(count) || count < 0) return false;
        // Dividing the bytes left avoids an overflowing product and refuses an inflated count
        // before resize allocates for it.
        if ((_n - _pos) / BinaryFileTools::MIN_AB_FILE_INFO_SIZE < static_cast<std::size_t>(count))
            return false;
        _out._entries.resize(static_cast<std::size_t>(count));
        for (Entry& e : _out._entries)
            if (!EntryAt(e)) return false;
        // Side references are narrowed to 32 bits during the pass, so one could already have
        // wrapped. Nothing follows them before Run succeeds, and this check refuses such a list.
        if (_out._side.size() > std::numeric_limits<FileListRef>::max() - _n)
            return Fail("the file list exceeds 4 GB");
        return true;
    }

    // A reason of this reader's own (one the record reader would not give).
    std::string ownError;

private:
    bool Fail(const char* why) {
        ownError = why;
        return false;
    }

    // _pos moves only after a bounds check and so never passes _n, which keeps _n - _pos from
    // wrapping in all these readers.
    bool Flag(BinaryFlag flag) {
        const std::size_t n = flag.chars.size();
        if (_n - _pos < n || std::memcmp(_d + _pos, flag.chars.data(), n) != 0) return false;
        _pos += n;
        return true;
    }

    bool Int(std::int32_t& v) {
        if (_n - _pos < 4) return false;
        // Copied rather than cast, since _pos can have any alignment.
        std::memcpy(&v, _d + _pos, 4);
        _pos += 4;
        return true;
    }

    // A string at _pos; ref receives where its decoded form lies.
    bool String(FileListRef& ref) {
        const std::size_t at = _pos;
        std::int32_t length;
        if (!Int(length)) return false;
        ref = static_cast<FileListRef>(at);
        // A zero or negative length is an empty string with no bytes after it; ref still points at
        // the length field, which StringAt reads as empty.
        if (length <= 0) return true;
        if (_n - _pos < static_cast<std::size_t>(length)) return false;
        const std::uint8_t* s = _d + _pos;
        _pos += static_cast<std::size_t>(length);
        if (!_checkText || IsUtf8(s, static_cast<std::size_t>(length))) return true;
        // Taken before Decoded appends, while the side store's size is still the new string's
        // start. With _n = 100 and 12 bytes already stored, ref is 112 and At resolves it to _side
        // + 12.
        ref = static_cast<FileListRef>(_n + _out._side.size());
        return Decoded(s, static_cast<std::size_t>(length));
    }

    // Appends the lossy decoding of s to the side store behind its length.
    bool Decoded(const std::uint8_t* s, std::size_t n) {
        const std::string text = BinaryFileTools::DecodeUtf8(ByteSpan(s, n));
        // The length is read back as a signed 32-bit value, so a longer text would turn negative
        // and read as empty.
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            return Fail("a decoded string exceeds 2 GB");
        AppendLe32(_out._side, static_cast<std::uint32_t>(text.size()));
        _out._side.insert(_out._side.end(), text.begin(), text.end());
        return true;
    }

    // A string array. When one of its strings must be decoded, the whole array
    // is written again into the side store, so that it can still be walked.
    bool Strings(FileListRef& ref, std::size_t* total = nullptr) {
        const std::size_t at = _pos;
        std::int32_t count;
        if (!Int(count) || count < 0) return false;
        // Each string needs at least its 4-byte length, so 10 bytes left allow a count of 2 at
        // most.
        if ((_n - _pos) / 4 < static_cast<std::size_t>(count)) return false;
        if (total) *total += static_cast<std::size_t>(count);
        ref = static_cast<FileListRef>(at);
        bool copying = false;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::size_t start = _pos;
            std::int32_t length;
            if (!Int(length)) return false;
            const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
            if (_n - _pos < n) return false;
            const std::uint8_t* s = _d + _pos;
            _pos += n;
            const bool good = !_checkText || IsUtf8(s, n);
            // The first bad string moves the array to the side store: the count, then all earlier
            // strings verbatim with their lengths. With at = 200 and start = 230, bytes 204 to 229
            // are copied; if the very first string is bad, that range is empty.
            if (!good && !copying) {
                copying = true;
                ref = static_cast<FileListRef>(_n + _out._side.size());
                AppendLe32(_out._side, static_cast<std::uint32_t>(count));
                const char* first = reinterpret_cast<const char*>(_d + at + 4);
                _out._side.insert(_out._side.end(), first, reinterpret_cast<const char*>(_d + start));
            }
            // An array without bad strings stays in place and costs no copy.
            if (!copying) continue;
            if (good) {
                AppendLe32(_out._side, static_cast<std::uint32_t>(n));
                _out._side.insert(_out._side.end(), reinterpret_cast<const char*>(s),
                                  reinterpret_cast<const char*>(s + n));
            } else if (!Decoded(s, n)) {
                return false;
            }
        }
        return true;
    }

    // The calls follow the field order of the format, and each || stops at the first failure, so
    // reordering them would misread the record.
    bool EntryAt(Entry& e) {
        if (!Flag(BinaryFileTools::FLAG_AB_FILE_INFO) || !String(e.name) || !String(e.variant)) return false;
        e.userData = static_cast<FileListRef>(_pos);
        std::int32_t bytes;
        // Unlike a string's, a negative length is refused here; UserData relies on that when it
        // converts the length to an unsigned size.
        if (!Int(bytes) || bytes < 0 || _n - _pos < static_cast<std::size_t>(bytes)) return false;
        _pos += static_cast<std::size_t>(bytes);
        std::int32_t crc;
        if (!Int(e.location) || !Flag(BinaryFileTools::FLAG_AB_DOWNLOAD_INFO) || !Int(e.priority) ||
            !Int(crc) || !String(e.hash) || !Flag(BinaryFileTools::FLAG_AB_LOAD_INFO) ||
            !Strings(e.paths, &_out._assetPaths) || !Strings(e.deps))
            return false;
        // Keeps the bit pattern: a stored -1 becomes 0xFFFFFFFF.
        e.crc = static_cast<std::uint32_t>(crc);
        return true;
    }

    const std::uint8_t* _d;
    std::size_t _n;
    std::size_t _pos = 0;
    bool _checkText;
    FileList& _out;
};

// Fills everything in out except _bytes, so references into the list can be followed only after
// the caller has stored them there.
bool FileList::Read(ByteSpan bytes, bool checkText, FileList& out, std::string* error) {
    // The parser appends to the side store and adds to the path count, so it must start from an
    // empty list.
    out = FileList();
    Parser parser(bytes, checkText, out);
    if (parser.Run()) return true;
    // Drops the entries filled in before the failure.
    out = FileList();
    if (!parser.ownError.empty() || !checkText) {
        if (error) *error = parser.ownError.empty() ? "the records do not index" : parser.ownError;
        return false;
    }
    // The record reader gives the reason. Both read the same grammar, so it
    // cannot accept the bytes; if it ever did, that is said rather than hidden.
    std::vector<ABFileInfo> infos;
    if (!BinaryFileTools::TryGetABFileInfos(bytes, infos, error)) return false;
    if (error) *error = "the file list index refused a list the record reader accepts";
    return false;
}

bool FileList::TryRead(ByteList&& bytes, FileList& out, std::string* error) {
    if (!Read(bytes, true, out, error)) return false;
    // Entries hold offsets, not pointers, so they stay valid when the bytes move into the list
    // after the pass.
    if (out._bytes.empty()) out._bytes = std::move(bytes);
    return true;
}

bool FileList::TryRead(ByteSpan bytes, FileList& out, std::string* error) {
    if (!Read(bytes, true, out, error)) return false;
    if (out._bytes.empty()) out._bytes.assign(bytes.begin(), bytes.end());
    return true;
}

FileList FileList::FromInfos(const std::vector<ABFileInfo>& infos) {
    ByteList bytes;
    // Sums the serialized size first, so that an oversized list is refused before anything is
    // written and the buffer is reserved once.
    std::size_t size = 5 + 4;
    for (const ABFileInfo& info : infos) {
        size += BinaryFileTools::MIN_AB_FILE_INFO_SIZE + info.ABName.size() + info.VariantName.size() +
                info.UserData.size() + info.DownloadInfo.HashCode.size();
        for (const auto& p : info.LoadInfo.AssetPaths)
            size += 4 + p.size();
        for (const auto& d : info.LoadInfo.AllDependencies)
            size += 4 + d.size();
    }
    if (size >= std::numeric_limits<FileListRef>::max())
        throw std::length_error("the file list exceeds 4 GB");
    bytes.reserve(size);
    BinaryFileTools::ToBytes(bytes, infos);
    FileList list;
    std::string error;
    // Without the text check no string is decoded, so the side store stays empty and odd bytes in
    // names survive unchanged.
    if (!Read(bytes, false, list, &error))
        throw std::length_error("the file list cannot be indexed: " + error);
    list._bytes = std::move(bytes);
    return list;
}

// Reads _bytes directly instead of going through At, because user data is never moved to the side
// store. The span is valid only while the list keeps those bytes.
std::span<const std::uint8_t> FileList::UserData(std::size_t i) const {
    const FileListRef ref = _entries[i].userData;
    const std::int32_t n = FileListStrings::LengthAt(At(ref));
    return {_bytes.data() + ref + 4, static_cast<std::size_t>(n)};
}

// Strings that were decoded come out in their decoded form, not as the original bytes.
ABFileInfo FileList::Info(std::size_t i) const {
    ABFileInfo info;
    info.ABName = ABName(i);
    info.VariantName = VariantName(i);
    const auto data = UserData(i);
    info.UserData.assign(data.begin(), data.end());
    info.Location = Location(i);
    info.DownloadInfo.Priority = Priority(i);
    info.DownloadInfo.Crc = Crc(i);
    info.DownloadInfo.HashCode = HashCode(i);
    info.LoadInfo.AssetPaths = AssetPaths(i).ToVector();
    info.LoadInfo.AllDependencies = AllDependencies(i).ToVector();
    return info;
}

std::vector<ABFileInfo> FileList::Infos() const {
    std::vector<ABFileInfo> out;
    out.reserve(Size());
    for (std::size_t i = 0; i < Size(); ++i)
        out.push_back(Info(i));
    return out;
}

}  // namespace Framework::Asset
