/*
 * Turns readable text into bytes and bytes back into text, so tests can spell out binary layouts
 * by hand. Hex walks the text once, skipping spaces and newlines, copying quoted characters as
 * they are and joining two digits into each other byte; malformed text throws
 * std::invalid_argument. ToHex writes lower-case pairs separated by spaces, which Hex reads back
 * to the same bytes.
 */
#pragma once
// Byte strings written the way the record layouts are documented: hex pairs,
// with "quoted ASCII" allowed for markers and text, e.g. "\"ABFI\" 02 00 00 00".
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

inline std::vector<std::uint8_t> Hex(std::string_view text) {
    std::vector<std::uint8_t> out;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::invalid_argument("bad hex digit");
    };
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == ' ' || c == '\n') {
            ++i;
        } else if (c == '"') {
            // There is no escape inside quotes: the next quote ends the text, so a quote byte
            // itself has to be written as 22.
            std::size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos) throw std::invalid_argument("unterminated quote");
            for (std::size_t k = i + 1; k < end; ++k)
                out.push_back(static_cast<std::uint8_t>(text[k]));
            i = end + 1;
        } else {
            // Both digits of a pair must be adjacent. In "a b" the space reaches nibble as the
            // second digit and throws.
            if (i + 1 >= text.size()) throw std::invalid_argument("odd hex digit count");
            out.push_back(static_cast<std::uint8_t>(nibble(text[i]) * 16 + nibble(text[i + 1])));
            i += 2;
        }
    }
    return out;
}

inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) s.push_back(' ');
        s.push_back(kDigits[bytes[i] >> 4]);
        s.push_back(kDigits[bytes[i] & 15]);
    }
    return s;
}

}  // namespace TestSupport
