// Text conversions of downloaded bodies: whatever comes in, valid UTF-8 comes out.
#include <string>
#include <string_view>

#include "engine/core/Utf.h"
#include "fuzz/FuzzCommon.h"

namespace {

// ValidUtf8 is an independent strict checker, and the fuzz entry point holds the converters to it:
// SanitizeUtf8, the UTF-16 and UTF-32 readers in both byte orders, and AppendUtf8 for a single
// code point.
bool ValidUtf8(std::string_view s) {
    // Smallest code point for each count of continuation bytes. It rejects overlong forms: C0 80
    // decodes to 0 with one continuation byte, below 0x80.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Here i is inside the text, so n == 0 cannot enter and the result is false: either a bad
        // lead byte or a sequence cut off, as E2 82 with n = 2 and size 2.
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size()) return n == 0;
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= n; ++k) {
            auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string clean = Engine::Utf::SanitizeUtf8(bytes);
    FuzzSupport::Check(ValidUtf8(clean), "sanitised text is not valid UTF-8");
    FuzzSupport::Check(Engine::Utf::SanitizeUtf8(clean) == clean, "sanitising valid UTF-8 changed it");
    if (ValidUtf8(bytes)) FuzzSupport::Check(clean == bytes, "valid UTF-8 was changed");
    for (bool big : {false, true}) {
        FuzzSupport::Check(ValidUtf8(Engine::Utf::FromUtf16(bytes, big)), "UTF-16 gave invalid UTF-8");
        FuzzSupport::Check(ValidUtf8(Engine::Utf::FromUtf32(bytes, big)), "UTF-32 gave invalid UTF-8");
    }
    std::string one;
    char32_t cp = 0;
    // Up to four bytes, high byte first, so surrogates and values above 0x10FFFF also reach
    // AppendUtf8.
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        cp = (cp << 8) | data[i];
    Engine::Utf::AppendUtf8(one, cp);
    FuzzSupport::Check(ValidUtf8(one), "one code point gave invalid UTF-8");
    return 0;
}
