/*
 * Decides whether bundle names from a file list may be used as relative paths, and converts them
 * for disk, URLs and logs. WhyUnsafe is the central test: it returns an empty view for an accepted
 * name and otherwise a short reason, with PlainlySafe settling ordinary names in one quick pass.
 * CheckEntry applies it to an entry's name and dependencies and logs a refusal, and
 * RemoveUnsafeEntries filters a whole list that way. The two passes must agree: whatever
 * PlainlySafe accepts is never looked at by the slower rules.
 */
#include "framework/records/BundleNames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/Console.h"
#include "engine/core/Utf.h"

namespace Framework::Asset {

namespace {

// Spelled out because std::isalpha depends on the locale and is undefined for negative char
// values.
bool IsAsciiAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

namespace {

constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;

// 0x80 in each byte of w that equals c, 0 elsewhere.
std::uint64_t BytesEqual(std::uint64_t w, char c) {
    // Bytes equal to c become 0 in t.
    const std::uint64_t t = w ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
    // Adding 0x7F to the low seven bits sets a byte's top bit unless they are all 0, and or-ing t
    // covers bit 7. The sum is at most 0xFE, so no carry reaches the neighbouring byte.
    return ~(((t & kLow7) + kLow7) | t) & kHigh;
}

// One pass, eight bytes at a time, that accepts the common safe name; a name
// it does not accept is looked at again below for the reason. Each flag mask
// is shifted one or two bytes up to compare a byte with the ones before it;
// before the first byte stands a virtual '/'.
bool PlainlySafe(std::string_view name) {
    const std::size_t n = name.size();
    // Rejects any first character before ':', not just a letter, since declining here only costs
    // the slower look: "1:x" is turned down here and still accepted by WhyUnsafe.
    if (n == 0 || (n >= 2 && name[1] == ':')) return false;
    // Byte 7 of the previous word is the one just before the current word, so the virtual '/' goes
    // there. The shifts treat the lowest byte of a word as the earliest character, which for
    // memcpy loads means little-endian.
    std::uint64_t prevSlash = kHigh << 56, prevDot = 0;
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint64_t w;
        if (i + 8 <= n) {
            std::memcpy(&w, name.data() + i, sizeof w);
        } else {
            // The last bytes, shifted down and padded with a harmless 'a'; a
            // whole-word load, which a byte-wise copy would stall.
            const std::size_t left = n - i;
            if (n >= 8) {
                // For n = 11 the last round has i = 8 and left = 3: this loads bytes 3 to 10, and
                // the shift by 40 bits leaves bytes 8 to 10 at the bottom.
                std::memcpy(&w, name.data() + n - 8, sizeof w);
                w >>= 8 * (8 - left);
            } else {
                w = 0;
                for (std::size_t k = left; k-- > 0;)
                    w = (w << 8) | static_cast<unsigned char>(name[i + k]);
            }
            // Without the padding the unused zero bytes would be taken for NUL characters by the
            // next test. left is 1 to 7 here, so the shift stays below 64.
            w |= 0x6161616161616161ull << (8 * left);
        }
        if (BytesEqual(w, '\\') | BytesEqual(w, '\0')) return false;
        const std::uint64_t slash = BytesEqual(w, '/'), dot = BytesEqual(w, '.');
        const std::uint64_t slashBefore = (slash << 8) | (prevSlash >> 56);
        // For "./a" the '/' at byte 1 has a dot before it and the virtual '/' two before, so it is
        // refused; in "a./b" the byte two before is 'a', so it passes.
        const std::uint64_t slashTwoBefore = (slash << 16) | (prevSlash >> 48);
        const std::uint64_t dotBefore = (dot << 8) | (prevDot >> 56);
        // "..", "//" (or a leading '/'), and a "." segment ended by '/'.
        if ((dot & dotBefore) | (slash & slashBefore) | (slash & dotBefore & slashTwoBefore)) return false;
        prevSlash = slash;
        prevDot = dot;
    }
    // The loop sees a "." segment only when a '/' follows, so a name ending in one, such as "a/.",
    // is caught here, as is a trailing '/'.
    const char last = name[n - 1];
    if (last == '/') return false;
    return !(last == '.' && (n == 1 || name[n - 2] == '/'));
}

}  // namespace

// The returned views refer to string literals and stay valid. The first matching rule gives the
// reason, so "/a" reports an absolute path rather than an empty segment.
std::string_view BundleNames::WhyUnsafe(std::string_view name) {
    if (PlainlySafe(name)) return {};
    if (name.empty()) return "empty name";
    if (name.front() == '/') return "absolute path";
    if (name.find('\\') != std::string_view::npos) return "backslash";
    if (name.find('\0') != std::string_view::npos) return "NUL byte";
    if (name.size() >= 2 && IsAsciiAlpha(name[0]) && name[1] == ':') return "drive letter";
    // Looks for two dots anywhere, not just as a whole segment, so "a..b" is refused too, as it is
    // in PlainlySafe.
    if (name.find("..") != std::string_view::npos) return "\"..\"";
    std::size_t start = 0;
    while (true) {
        std::size_t slash = name.find('/', start);
        std::string_view segment =
            name.substr(start, slash == std::string_view::npos ? name.size() - start : slash - start);
        // Covers "a//b" and also "a/", where start equals the size and substr gives an empty last
        // segment.
        if (segment.empty()) return "empty segment";
        if (segment == ".") return "\".\" segment";
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return {};
}

namespace {

// Names is any range whose elements convert to string_view, which lets both CheckEntry overloads
// share the rules and messages. One unsafe dependency refuses the whole entry, and only the first
// is logged.
template <typename Names>
bool CheckNames(std::string_view name, const Names& dependencies) {
    if (auto why = BundleNames::WhyUnsafe(name); !why.empty()) {
        Engine::Console::LogError("file list entry rejected: unsafe bundle name \"" +
                                  BundleNames::Printable(name) + "\" (" + std::string(why) + ")");
        return false;
    }
    for (std::string_view dep : dependencies) {
        if (auto why = BundleNames::WhyUnsafe(dep); !why.empty()) {
            Engine::Console::LogError("file list entry rejected: bundle \"" + BundleNames::Printable(name) +
                                      "\" has unsafe dependency name \"" + BundleNames::Printable(dep) +
                                      "\" (" + std::string(why) + ")");
            return false;
        }
    }
    return true;
}

}  // namespace

bool BundleNames::CheckEntry(const ABFileInfo& info) {
    return CheckNames(info.ABName, info.LoadInfo.AllDependencies);
}

bool BundleNames::CheckEntry(const FileList& list, std::size_t entry) {
    return CheckNames(list.ABName(entry), list.AllDependencies(entry));
}

std::size_t BundleNames::RemoveUnsafeEntries(std::vector<ABFileInfo>& infos) {
    // The stable form keeps the accepted entries in list order. The predicate runs once per entry,
    // so each refusal is logged once.
    auto kept =
        std::stable_partition(infos.begin(), infos.end(), [](const ABFileInfo& i) { return CheckEntry(i); });
    // Counted before erase, which invalidates kept.
    auto removed = static_cast<std::size_t>(infos.end() - kept);
    infos.erase(kept, infos.end());
    return removed;
}

std::string BundleNames::EncodeUrlPath(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        // '/' stays as the separator; other bytes are escaped one by one, so "a b" gives "a%20b"
        // and a two-byte UTF-8 character gives two escapes. '%' becomes "%25", so encoding a name
        // twice changes it again.
        if (c == '/' || IsUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

bool BundleNames::TryGetLocalPath(const std::filesystem::path& root, std::string_view name,
                                  std::filesystem::path& out) {
    // Must come before the join, because operator/ discards root when the right side is absolute.
    // out is left untouched on refusal.
    if (!IsSafe(name)) return false;
    // Going through u8string makes the path read the name as UTF-8; a plain char string would be
    // taken in the platform's native narrow encoding, which on Windows may differ.
    out = root / std::filesystem::path(std::u8string(name.begin(), name.end()));
    return true;
}

std::string BundleNames::Printable(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        // Control bytes could break a log line, and the quote and backslash would blur where the
        // quoted name ends; a newline comes out as \x0a. Bytes from 0x80 up pass through, keeping
        // UTF-8 names readable.
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string ToLowerAssetPath(std::string_view path) {
    return Engine::Utf::ToLower(path);
}

}  // namespace Framework::Asset
