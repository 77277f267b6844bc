#pragma once
// A version value of two to four dot-separated non-negative integers
// (major.minor[.build[.revision]]), compared component by component with an
// absent component below any present one, so 1.0 < 1.0.0.
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Framework::Core {

class Version {
public:
    constexpr Version() = default;
    constexpr Version(std::int32_t major, std::int32_t minor, std::int32_t build = -1,
                      std::int32_t revision = -1)
        : _major(major), _minor(minor), _build(build), _revision(revision) {}

    constexpr std::int32_t Major() const { return _major; }
    constexpr std::int32_t Minor() const { return _minor; }
    constexpr std::int32_t Build() const { return _build; }        // -1 when absent
    constexpr std::int32_t Revision() const { return _revision; }  // -1 when absent

    // Leading and trailing white space and a leading UTF-8 byte-order mark are
    // ignored; inside, only digits and dots. None for anything else, including
    // signs, empty components and values beyond 32 bits.
    static constexpr std::optional<Version> TryParse(std::string_view text);
    // Throws std::invalid_argument naming the text.
    static Version Parse(std::string_view text) {
        if (auto v = TryParse(text)) return *v;
        throw std::invalid_argument("not a version: \"" + std::string(text) + "\"");
    }

    std::string ToString() const {
        std::string s = std::to_string(_major) + "." + std::to_string(_minor);
        if (_build >= 0) s += "." + std::to_string(_build);
        if (_build >= 0 && _revision >= 0) s += "." + std::to_string(_revision);
        return s;
    }

    constexpr auto operator<=>(const Version&) const = default;
    constexpr bool operator==(const Version&) const = default;

private:
    std::int32_t _major = 0;
    std::int32_t _minor = 0;
    std::int32_t _build = -1;
    std::int32_t _revision = -1;
};

constexpr std::optional<Version> Version::TryParse(std::string_view text) {
    if (text.size() >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF')
        text.remove_prefix(3);
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);

    std::int32_t parts[4] = {-1, -1, -1, -1};
    int count = 0;
    std::size_t i = 0;
    while (true) {
        if (count == 4) return std::nullopt;
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            if (value > INT32_MAX) return std::nullopt;
            ++i;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        parts[count++] = static_cast<std::int32_t>(value);
        if (i == text.size()) break;
        if (text[i] != '.') return std::nullopt;
        ++i;
    }
    if (count < 2) return std::nullopt;
    return Version(parts[0], parts[1], parts[2], parts[3]);
}

}  // namespace Framework::Core
