#pragma once
// Shared checks of the record fuzz targets: anything a reader accepts must
// survive write -> read unchanged, and the reader must never throw.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/core/Console.h"

namespace FuzzSupport {

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// Log lines of rejected names would drown the fuzzer's output.
inline void QuietConsole() {
    static bool done = [] {
        Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
        return true;
    }();
    (void)done;
}

inline std::span<const std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size) {
    return size ? std::span<const std::uint8_t>(data, size) : std::span<const std::uint8_t>();
}

}  // namespace FuzzSupport
