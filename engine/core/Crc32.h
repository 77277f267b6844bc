#pragma once
// CRC-32 (the zlib polynomial) over buffers of any size: zlib takes a 32-bit
// length, so large buffers go in pieces.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Engine {

// Continues `crc` (0 to start) over the bytes.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size);
inline std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    return Crc32Update(0, bytes.data(), bytes.size());
}
inline std::uint32_t Crc32(std::string_view bytes) {
    return Crc32Update(0, bytes.data(), bytes.size());
}

}  // namespace Engine
