#pragma once
// The value of an HTTP Content-Range header: "bytes first-last/total",
// "bytes first-last/*" or "bytes */total".
#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine {

struct ContentRange {
    std::optional<std::int64_t> first, last, total;
};

// Nothing for a malformed value (unit other than "bytes", last before first,
// negative or non-numeric parts, missing slash).
std::optional<ContentRange> ParseContentRange(std::string_view value);

}  // namespace Engine
