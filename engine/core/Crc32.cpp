/*
 * Feeds a buffer of any length through zlib's crc32, whose length argument is only an unsigned
 * int, in pieces of at most 1 GiB.
 */
#include "engine/core/Crc32.h"

#include <algorithm>

#include <zlib.h>

namespace Engine {

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    uLong c = crc;
    const auto* at = static_cast<const Bytef*>(data);
    while (size > 0) {
        auto piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        c = crc32(c, at, piece);
        at += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(c);
}

}  // namespace Engine
