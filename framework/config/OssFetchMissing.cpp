// Built when the routine host or the HTTP read is not part of the build: the
// fetch reports that it cannot run instead of pretending to.
#include "engine/core/Console.h"
#include "framework/config/OssFetch.h"

namespace Framework::Core::detail {

void StartOssFetch(const std::string& url, std::function<void(std::span<const std::uint8_t>)>) {
    Engine::Console::LogError("channel configuration fetch is not available in this build: " + url);
}

}  // namespace Framework::Core::detail
