/*
 * Reverses or keeps the byte order of integers and floating-point values, by value and without any
 * state. The wider and signed swaps are built on the narrower and unsigned ones, and the
 * floating-point swaps work on the bit pattern. The Get functions choose between a swap and the
 * unchanged value through one compile-time constant.
 */
#pragma once
// Byte-order conversion for scripts that build packets by hand.
// GetBigEndian reverses the bytes on a little-endian platform, GetLittleEndian
// on a big-endian one; swapByteOrder always reverses.
#include <bit>
#include <cstdint>
#include <cstring>

namespace Framework::Network {

class Converter {
public:
    static constexpr std::uint16_t swapByteOrder(std::uint16_t v) {
        // Both operands are promoted to int, so the left shift leaves bits above the low 16, and
        // the cast drops them: 0x1234 gives 0x123412, cut to 0x3412.
        return std::uint16_t((v >> 8) | (v << 8));
    }
    static constexpr std::uint32_t swapByteOrder(std::uint32_t v) {
        return (v >> 24) | ((v >> 8) & 0x0000ff00u) | ((v << 8) & 0x00ff0000u) | (v << 24);
    }
    static constexpr std::uint64_t swapByteOrder(std::uint64_t v) {
        // Each half is swapped, and the halves trade places: 0x0102030405060708 becomes
        // 0x0807060504030201.
        return (std::uint64_t(swapByteOrder(std::uint32_t(v))) << 32) | swapByteOrder(std::uint32_t(v >> 32));
    }
    static constexpr std::int32_t swapByteOrder(std::int32_t v) {
        // Swapping as unsigned makes the right shifts bring in zeros; a negative signed value
        // would bring in copies of its sign bit.
        return std::int32_t(swapByteOrder(std::uint32_t(v)));
    }
    static constexpr std::int64_t swapByteOrder(std::int64_t v) {
        return std::int64_t(swapByteOrder(std::uint64_t(v)));
    }
    static float swapByteOrder(float v) {
        // The swapped pattern may be a NaN or an unrelated number, so use the result for its bytes
        // and not for arithmetic.
        return std::bit_cast<float>(swapByteOrder(std::bit_cast<std::uint32_t>(v)));
    }
    static double swapByteOrder(double v) {
        return std::bit_cast<double>(swapByteOrder(std::bit_cast<std::uint64_t>(v)));
    }

    static constexpr bool IsLittleEndian = std::endian::native == std::endian::little;

    static constexpr std::int32_t GetBigEndian(std::int32_t v) {
        return IsLittleEndian ? swapByteOrder(v) : v;
    }
    static constexpr std::uint32_t GetBigEndian(std::uint32_t v) {
        return IsLittleEndian ? swapByteOrder(v) : v;
    }
    static constexpr std::uint16_t GetBigEndian(std::uint16_t v) {
        return IsLittleEndian ? swapByteOrder(v) : v;
    }
    static constexpr std::int64_t GetBigEndian(std::int64_t v) {
        return IsLittleEndian ? swapByteOrder(v) : v;
    }
    static double GetBigEndian(double v) { return IsLittleEndian ? swapByteOrder(v) : v; }
    static float GetBigEndian(float v) { return IsLittleEndian ? swapByteOrder(v) : v; }

    static constexpr std::int32_t GetLittleEndian(std::int32_t v) {
        return IsLittleEndian ? v : swapByteOrder(v);
    }
    static constexpr std::uint32_t GetLittleEndian(std::uint32_t v) {
        return IsLittleEndian ? v : swapByteOrder(v);
    }
    static constexpr std::uint16_t GetLittleEndian(std::uint16_t v) {
        return IsLittleEndian ? v : swapByteOrder(v);
    }
    static double GetLittleEndian(double v) { return IsLittleEndian ? v : swapByteOrder(v); }
};

}  // namespace Framework::Network
