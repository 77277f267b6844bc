#pragma once
// Reading the Content-Range header of a partial answer.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Framework::Downloader::detail {

// ASCII letters compared without case.
bool SameText(std::string_view a, std::string_view b);
// A whole number of bytes, spaces around it allowed; none when it is not one.
std::optional<std::int64_t> ParseLength(std::string_view v);

// "bytes first-last/total" or "bytes */total" (total may be "*"); none when it
// is neither, or when last < first.
struct ContentRange {
    std::optional<std::int64_t> first, last, total;
};
std::optional<ContentRange> ParseContentRange(std::string_view value);

}  // namespace Framework::Downloader::detail
