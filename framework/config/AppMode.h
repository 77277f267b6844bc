#pragma once
// Build mode of the client. The name of the value is part of the content
// server's folder path, so the spelling matters.
#include <cstdint>
#include <string_view>

namespace Framework::Core {

enum class AppMode : std::int32_t {
    release = 0,
    debug = 1,
    develop = 2,
    releasenoproto = 3,
};

constexpr std::string_view ToString(AppMode mode) {
    switch (mode) {
        case AppMode::release:
            return "release";
        case AppMode::debug:
            return "debug";
        case AppMode::develop:
            return "develop";
        case AppMode::releasenoproto:
            return "releasenoproto";
    }
    return {};
}

}  // namespace Framework::Core
