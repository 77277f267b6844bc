/*
 * Turns SDK argument values into text and text into numbers without consulting the locale, so that
 * a script may pass 12, 12.0 or "12" with the same result.
 */
#include "sdk/SdkText.h"

#include <charconv>
#include <cmath>

#include "engine/core/Console.h"

namespace SDK {

std::string NumberText(double value) {
    // The bound stays below 2^63 (about 9.22e18), past which the cast would overflow: 12.0 gives
    // "12", while 1e19 goes to to_chars and gives "1e+19".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return std::to_string(static_cast<std::int64_t>(value));
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, p) : std::string();
}

std::optional<std::string> ArgText(const SDKArgs& args, const std::string& key) {
    auto v = args.Get(key);
    if (!v) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(&*v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&*v)) return NumberText(*d);
    if (std::holds_alternative<SDKNone>(*v)) return std::nullopt;
    Engine::Console::LogWarning("SDK argument \"" + key +
                                "\" is neither text nor a number; it is left unset");
    return std::nullopt;
}

std::optional<double> ParseDecimal(const std::string& text) {
    double d = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, d, std::chars_format::general);
    // from_chars accepts "inf" and "nan", hence the isfinite test; p != end refuses trailing text
    // as in "12x".
    if (text.empty() || ec != std::errc() || p != end || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<std::int32_t> ParseInt32(const std::string& text) {
    std::int32_t n = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, n);
    // The text "3.0" is refused because parsing stops at the dot, but a numeric 3.0 passes, since
    // ArgText writes it as "3".
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return n;
}

}  // namespace SDK
