/*
 * Turns byte strings into UTF-8 and lowers letters. The UTF-16 and UTF-32 readers build code
 * points from bytes and hand them to AppendUtf8, which encodes them and replaces surrogates and
 * out-of-range values. UTF-8 input goes through DecodeUtf8, which reports a malformed sequence as
 * 0 so that each caller picks its own fallback: SanitizeUtf8 writes U+FFFD, ToLower keeps the
 * byte. The only state held between calls is the locale, created on first need.
 */
#include "engine/core/Utf.h"

#include "engine/core/Ascii.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

namespace Engine::Utf {

void AppendUtf8(std::string& out, char32_t cp) {
    // Must come before the length is chosen: the replacement then takes the three-byte branch and
    // is written as EF BF BD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC, for example, splits into 2, 02 and 2C and is written as E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// One well-formed UTF-8 sequence at s[i]; 0 when there is none.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Continuation bytes and the leads C0 and C1, which could only start overlong forms, get 0.
    // Bytes from F5 up also match the three-byte arm, so the next line has to turn them away.
    std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || c >= 0xF5 || i + n > s.size()) return 0;
    cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms show up only after decoding: E0 80 80 has valid bit patterns but yields 0,
    // below the three-byte minimum of 0x800.
    const char32_t min = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string SanitizeUtf8(std::string_view b) {
    std::string out;
    out.reserve(b.size());
    for (std::size_t i = 0; i < b.size();) {
        char32_t cp = 0;
        // ASCII is settled here because DecodeUtf8 knows only multi-byte leads and would return 0
        // for it.
        const std::size_t n = static_cast<unsigned char>(b[i]) < 0x80 ? 1 : DecodeUtf8(b, i, cp);
        if (n == 0) {
            AppendUtf8(out, 0xFFFD);
            // Only one byte is skipped, so the next one gets its own chance: E2 82 41 becomes two
            // U+FFFD followed by "A".
            ++i;
            continue;
        }
        out.append(b.substr(i, n));
        i += n;
    }
    return out;
}

std::string FromUtf16(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    auto unit = [&](std::size_t i) -> char32_t {
        auto hi = static_cast<unsigned char>(b[i]), lo = static_cast<unsigned char>(b[i + 1]);
        return bigEndian ? (char32_t(hi) << 8 | lo) : (char32_t(lo) << 8 | hi);
    };
    std::size_t i = 0;
    for (; i + 1 < b.size(); i += 2) {
        char32_t u = unit(i);
        // The size check makes sure both bytes of the second unit exist before unit reads them.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            char32_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner also lands here, and AppendUtf8 replaces it. The unit
        // after it is then read on its own.
        AppendUtf8(out, u);
    }
    if (i < b.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

std::string FromUtf32(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    std::size_t i = 0;
    for (; i + 3 < b.size(); i += 4) {
        char32_t cp = 0;
        for (int k = 0; k < 4; ++k)
            cp = (cp << 8) | static_cast<unsigned char>(b[i + (bigEndian ? k : 3 - k)]);
        AppendUtf8(out, cp);
    }
    // One to three leftover bytes give a single U+FFFD.
    if (i < b.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

namespace {

// The C.UTF-8 character type: Unicode's lower-case mapping, whatever the
// process locale is. Null when the C library has none (ASCII only then).
locale_t UnicodeCType() {
    // Created once and kept for the life of the process; a failed attempt is remembered too and
    // not repeated.
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

std::string ToLower(std::string_view text) {
    std::string out;
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        out.assign(text);  // the usual path: ASCII, lowered in place
        for (char& c : out)
            c = LowerAscii(c);
        return out;
    }
    out.reserve(text.size());
    locale_t loc = nullptr;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out.push_back(LowerAscii(c));
            ++i;
            continue;
        }
        if (!loc) loc = UnicodeCType();
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(text, i, cp);
        // Without a locale, a multi-byte letter is copied byte by byte over several turns and so
        // comes out unchanged.
        if (n == 0 || !loc) {
            out.push_back(c);  // not UTF-8 (or no Unicode table): kept as it is
            ++i;
            continue;
        }
        AppendUtf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc)));
        i += n;
    }
    return out;
}

}  // namespace Engine::Utf
