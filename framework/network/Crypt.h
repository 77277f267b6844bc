#pragma once
// Primitives of the game server's login and session handshake. The server
// computes the same values, so every operation here is bit-exact with it:
// Diffie-Hellman over a fixed 64-bit prime, 64-bit keyed digests built on one
// MD5 compression, a 64-bit string hash, DES/ECB with a one-to-eight-byte pad,
// random keys and the usual hex / Base64 / digest helpers.
//
// Byte strings are std::vector<uint8_t>; 64-bit numbers travel as 8 bytes,
// least significant byte first. Invalid input throws CryptError carrying the
// message the scripts expect; nothing is logged and no partial result escapes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Skynet {

using Bytes = std::vector<std::uint8_t>;

class CryptError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class Crypt {
public:
    // Diffie-Hellman modulus 2^64 - 59 and generator.
    static constexpr std::uint64_t P = 0xFFFFFFFFFFFFFFC5ull;
    static constexpr std::uint64_t G = 5;
    // Starting capacity of the text built by HexEncode.
    static constexpr std::size_t SMALL_CHUNK = 256;

    // DES in ECB mode. The output is (size + 8) rounded down to a multiple of 8:
    // the last block carries the 0..7 remaining bytes, 0x80, then zeros.
    static Bytes DesEncode(const Bytes& key, const Bytes& text);
    static Bytes DesDecode(const Bytes& key, const Bytes& text);
    // Decrypts every block of `text` into `output` (which must hold at least
    // text.size() bytes) and returns the length without the pad.
    static int DesDecode(const Bytes& key, const Bytes& text, Bytes& output);

    static Bytes HashKey(const Bytes& key);

    static Bytes HMAC64(const Bytes& x, const Bytes& y);
    static Bytes HMAC64_MD5(const Bytes& x, const Bytes& y);
    static Bytes HMAC_HASH(const Bytes& x, const Bytes& text);

    static Bytes DHExchange(const Bytes& x);
    static Bytes DHSecret(const Bytes& x, const Bytes& y);

    // Eight bytes from the operating system's secure random source. When they
    // XOR to zero the lowest bit of byte 0 is set, so the key is never zero.
    static Bytes RandomKey();
    // Next value in [0, 2^31 - 1) of a general generator seeded from the clock.
    static int RandomNum();
    // Milliseconds since 1970-01-01 00:00 UTC.
    static std::int64_t GetTimeStamp();

    static std::string HexEncode(const Bytes& text);
    static Bytes HexDecode(std::string_view text);
    static std::string Base64Encode(const Bytes& data);
    static Bytes Base64Decode(std::string_view s);

    static Bytes MD5(const Bytes& data);
    static Bytes MD5(const Bytes& data, int offset, int count);
    static Bytes SHA1(const Bytes& data);
    static Bytes HMAC_MD5(const Bytes& key, const Bytes& data);
    static Bytes HMAC_SHA1(const Bytes& key, const Bytes& data);

    // Building blocks, public so that the script module and the tests can
    // reach them.
    using Words = std::array<std::uint32_t, 2>;  // x0 (low), x1 (high)
    static std::array<std::uint32_t, 4> digest_md5(const std::array<std::uint32_t, 16>& w);
    static Words hmac(const Words& x, const Words& y);
    static Words hmac_md5(const Words& x, const Words& y);
    static void Hash(const std::uint8_t* str, std::size_t size, std::uint8_t key[8]);
    static std::uint64_t mul_mod_p(std::uint64_t a, std::uint64_t b);
    static std::uint64_t pow_mod_p(std::uint64_t a, std::uint64_t b);
    static std::uint64_t powmodp(std::uint64_t a, std::uint64_t b);
    static constexpr std::uint32_t LEFTROTATE(std::uint32_t x, unsigned c) {
        return (x << (c & 31)) | (x >> ((32 - c) & 31));
    }
};

}  // namespace Skynet
