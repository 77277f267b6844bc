#pragma once
// How AppConstTools::GetOssConfig reaches the network when no other starter is
// set: the one-shot HTTP read, as a routine on the entry component.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace Framework::Core::detail {

void StartOssFetch(const std::string& url, std::function<void(std::span<const std::uint8_t>)> done);

}  // namespace Framework::Core::detail
