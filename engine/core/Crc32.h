#pragma once
// CRC-32 (the zlib polynomial, the value zlib's crc32 gives) over buffers of
// any size; libdeflate's folding implementation, carry-less multiply where the
// CPU has it.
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
