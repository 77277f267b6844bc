/*
 * Turns the text of a Content-Range header into optional byte positions, refusing malformed input
 * as a whole rather than returning half of it. ParseContentRange checks the unit with SameText and
 * passes each number to ParseLength, so the three numbers share one rule for spaces, sign and
 * overflow.
 */
#include "framework/downloader/ContentRange.h"

#include <cctype>
#include <charconv>

namespace Framework::Downloader::detail {

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, so a char above 0x7F has
        // to go through unsigned char first.
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

std::optional<std::int64_t> ParseLength(std::string_view v) {
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size() || v.empty() || n < 0) return std::nullopt;
    return n;
}

std::optional<ContentRange> ParseContentRange(std::string_view v) {
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    if (v.size() < 6 || !SameText(v.substr(0, 5), "bytes")) return std::nullopt;
    v.remove_prefix(5);
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    auto slash = v.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view span = v.substr(0, slash), total = v.substr(slash + 1);
    ContentRange out;
    if (total != "*") {
        out.total = ParseLength(total);
        if (!out.total) return std::nullopt;
    }
    if (span == "*") return out;
    auto dash = span.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    out.first = ParseLength(span.substr(0, dash));
    out.last = ParseLength(span.substr(dash + 1));
    if (!out.first || !out.last || *out.last < *out.first) return std::nullopt;
    return out;
}

}  // namespace Framework::Downloader::detail
