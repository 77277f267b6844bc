/*
 * Hands each buffer to libdeflate, so chained calls build one running checksum.
 */
#include "engine/core/Crc32.h"

#include <libdeflate.h>

namespace Engine {

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    return libdeflate_crc32(crc, data, size);
}

}  // namespace Engine
