/*
 * Computes DES, 64-bit keyed digests, a Diffie-Hellman exchange, random values and text codecs
 * over byte vectors. Public methods check sizes, load the bytes into words through the small
 * helpers, run the arithmetic and store the words back as bytes. The DES and MD5 tables are built
 * on first use and then only read. The last DES key schedule is kept per thread, while the general
 * random generator is shared by all threads behind a mutex. Plain digests, standard HMACs and
 * Base64 go through OpenSSL; the local MD5 compression serves only the 64-bit keyed digests.
 */
#include "framework/network/Crypt.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>

namespace Skynet {
namespace {

[[noreturn]] void Fail(std::string message) {
    throw CryptError(std::move(message));
}

// ---------------------------------------------------------------------------
// DES (FIPS 46-3). The permutations are the standard tables, numbered from 1
// at the most significant bit. At start-up the S-boxes are merged with the P
// permutation into lookup tables, so a round costs eight lookups; the initial
// and final permutations are done with five delta swaps each.

constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Picks 56 of the 64 key bits. Multiples of 8 do not occur, so the lowest bit of each key byte has
// no effect on the schedule.
constexpr std::uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                   35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                   46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Picks the 48 sub-key bits of a round from the 56 rotated bits, numbered from 1 at the top of the
// joined halves.
constexpr std::uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left rotation of both 28-bit key halves before each round. The amounts add up to 28, so after
// the last round the halves are back where they began.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each box is four rows of 16 stored flat, so an entry is found at row * 16 + column.
constexpr std::uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

struct DesTables {
    std::uint32_t SP[8][64];  // S-box j merged with P, indexed by the 6 input bits

    DesTables() {
        for (int j = 0; j < 8; ++j) {
            for (int v = 0; v < 64; ++v) {
                // The two outer bits of v choose the row and the four inner bits the column. For v
                // = 45 (101101) the row is 3 and the column 6, so box 0 yields entry 54, which is
                // 1.
                int row = ((v >> 4) & 2) | (v & 1);
                int col = (v >> 1) & 15;
                // The four output bits go to nibble j from the top, their place before P.
                // Different boxes therefore fill different bits, and DES_ROUND can join the eight
                // lookups with a plain OR.
                std::uint32_t s = std::uint32_t(kS[j][row * 16 + col]) << (28 - 4 * j);
                std::uint32_t out = 0;
                for (int i = 0; i < 32; ++i)
                    if (s & (0x80000000u >> (kP[i] - 1))) out |= 0x80000000u >> i;
                SP[j][v] = out;
            }
        }
    }
};

// The local static is built once, on the first call, even when several threads arrive together.
const DesTables& Des() {
    static const DesTables tables;
    return tables;
}

// Big-endian load, because the DES tables number bits from the most significant bit of the first
// byte.
inline std::uint32_t GET_UINT32(const std::uint8_t* b) {
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}
inline void PUT_UINT32(std::uint32_t v, std::uint8_t* b) {
    b[0] = std::uint8_t(v >> 24);
    b[1] = std::uint8_t(v >> 16);
    b[2] = std::uint8_t(v >> 8);
    b[3] = std::uint8_t(v);
}

// Swaps the bits of `a` selected by (mask << shift) with the bits of `b` selected by mask.
inline void DeltaSwap(std::uint32_t& a, std::uint32_t& b, unsigned shift, std::uint32_t mask) {
    // t marks the places where the two selected fields differ, and flipping those in both words
    // exchanges them. With shift 4 and mask 0x0f, a = 0xA0 and b = 0x05 give t = 0x0F, so b
    // becomes 0x0A and a becomes 0x50.
    std::uint32_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

// The initial permutation as a network of delta swaps (checked bit for bit
// against the standard table); each swap undoes itself, so the final
// permutation is the same network run backwards.
inline void DES_IP(std::uint32_t& l, std::uint32_t& r) {
    DeltaSwap(l, r, 4, 0x0f0f0f0fu);
    DeltaSwap(l, r, 16, 0x0000ffffu);
    DeltaSwap(r, l, 2, 0x33333333u);
    DeltaSwap(r, l, 8, 0x00ff00ffu);
    DeltaSwap(l, r, 1, 0x55555555u);
}
inline void DES_FP(std::uint32_t& l, std::uint32_t& r) {
    DeltaSwap(l, r, 1, 0x55555555u);
    DeltaSwap(r, l, 8, 0x00ff00ffu);
    DeltaSwap(r, l, 2, 0x33333333u);
    DeltaSwap(l, r, 16, 0x0000ffffu);
    DeltaSwap(l, r, 4, 0x0f0f0f0fu);
}

// c must be 1 to 31, since a shift by 32 is undefined; the round uses 3 and 31.
inline std::uint32_t RotR(std::uint32_t x, unsigned c) {
    return (x >> c) | (x << (32 - c));
}

// One Feistel step: x ^= f(y, k). The 6-bit groups of the expansion of y for
// S-boxes 1,3,5,7 sit in the four bytes of rotr(y, 3), those for 2,4,6,8 in
// rotl(y, 1); each sub-key word holds the matching four 6-bit chunks.
inline void DES_ROUND(const DesTables& t, std::uint32_t& x, std::uint32_t y, const std::uint32_t* k) {
    // The sub-key has zeros in the top two bits of each byte, so leftover bits of y stay there and
    // the 0x3f masks below remove them.
    std::uint32_t w = RotR(y, 3) ^ k[0];
    std::uint32_t f =
        t.SP[6][w & 0x3f] | t.SP[4][(w >> 8) & 0x3f] | t.SP[2][(w >> 16) & 0x3f] | t.SP[0][(w >> 24) & 0x3f];
    // Rotating right by 31 is the same as rotating left by 1.
    w = RotR(y, 31) ^ k[1];
    f |= t.SP[7][w & 0x3f] | t.SP[5][(w >> 8) & 0x3f] | t.SP[3][(w >> 16) & 0x3f] | t.SP[1][(w >> 24) & 0x3f];
    x ^= f;
}

using SubKeys = std::array<std::uint32_t, 32>;

// Encryption schedule: two words per round.
void des_main_ks(SubKeys& sk, const std::uint8_t key[8]) {
    std::uint64_t k = (std::uint64_t(GET_UINT32(key)) << 32) | GET_UINT32(key + 4);
    std::uint64_t cd = 0;  // 56 bits
    // The first table entry lands in bit 55 and the last in bit 0, which leaves the upper half of
    // the key in bits 28 to 55.
    for (int i = 0; i < 56; ++i)
        if (k & (0x8000000000000000ull >> (kPC1[i] - 1))) cd |= 1ull << (55 - i);
    std::uint32_t c = std::uint32_t(cd >> 28) & 0x0fffffff;
    std::uint32_t d = std::uint32_t(cd) & 0x0fffffff;
    for (int round = 0; round < 16; ++round) {
        unsigned s = kShifts[round];
        // Rotates within 28 bits: the right shift brings the leaving bits round, and the mask
        // clears their copies above bit 27.
        c = ((c << s) | (c >> (28 - s))) & 0x0fffffff;
        d = ((d << s) | (d >> (28 - s))) & 0x0fffffff;
        std::uint64_t joined = (std::uint64_t(c) << 28) | d;
        std::uint64_t sub = 0;  // 48 bits
        // Position 1 of the table is bit 55 of the joined halves, hence the 56. The first entry,
        // 14, reads bit 42 and writes it to bit 47.
        for (int i = 0; i < 48; ++i)
            if (joined & (1ull << (56 - kPC2[i]))) sub |= 1ull << (47 - i);
        std::uint32_t chunk[8];
        for (int j = 0; j < 8; ++j)
            chunk[j] = std::uint32_t(sub >> (42 - 6 * j)) & 0x3f;
        // Even chunks go in the first word and odd ones in the second, matching the two rotations
        // of y in DES_ROUND. Changing this layout means changing the round as well.
        sk[2 * round] = (chunk[0] << 24) | (chunk[2] << 16) | (chunk[4] << 8) | chunk[6];
        sk[2 * round + 1] = (chunk[1] << 24) | (chunk[3] << 16) | (chunk[5] << 8) | chunk[7];
    }
}

struct DesKey {
    SubKeys ek;  // encryption
    SubKeys dk;  // decryption: the pairs in reverse order
};

// A session encrypts everything with one key, so the last schedule made on
// each thread is kept.
const DesKey& des_key(const Bytes& key) {
    // Checked before the cache is consulted, because the compare and the copy below read exactly 8
    // bytes.
    if (key.size() != 8) Fail("Invalid key size " + std::to_string(key.size()) + ", need 8 bytes");
    // The returned reference points into this per-thread storage, so a later call on the same
    // thread with another key overwrites what it refers to. The made flag is needed because the
    // starting content of lastKey is itself a possible key.
    thread_local std::array<std::uint8_t, 8> lastKey{};
    thread_local DesKey schedule;
    thread_local bool made = false;
    if (made && std::memcmp(lastKey.data(), key.data(), 8) == 0) return schedule;
    des_main_ks(schedule.ek, key.data());
    // Reverses the order of the rounds but keeps the two words of a round in place: dk[0] and
    // dk[1] come from ek[30] and ek[31].
    for (int i = 0; i < 16; ++i) {
        schedule.dk[2 * i] = schedule.ek[30 - 2 * i];
        schedule.dk[2 * i + 1] = schedule.ek[31 - 2 * i];
    }
    std::memcpy(lastKey.data(), key.data(), 8);
    made = true;
    return schedule;
}

// Handles one block in either direction; the schedule passed in decides which. The input is read
// completely before output is written, so both may be the same buffer.
void des_crypt(const SubKeys& sk, const std::uint8_t in[8], std::uint8_t out[8]) {
    const DesTables& t = Des();
    std::uint32_t l = GET_UINT32(in);
    std::uint32_t r = GET_UINT32(in + 4);
    DES_IP(l, r);
    // Each pass does two rounds and uses four sub-key words. The halves trade roles between the
    // two calls, which saves swapping them after every round.
    for (int i = 0; i < 32; i += 4) {
        DES_ROUND(t, l, r, &sk[i]);
        DES_ROUND(t, r, l, &sk[i + 2]);
    }
    DES_FP(r, l);  // the halves swap before the final permutation
    // Since the halves were passed in swapped order, r now holds the first four output bytes.
    PUT_UINT32(r, out);
    PUT_UINT32(l, out + 4);
}

// ---------------------------------------------------------------------------
// MD5 compression constants (RFC 1321).

struct Md5Tables {
    std::uint32_t k[64];
    std::uint8_t r[64];
    Md5Tables() {
        static constexpr std::uint8_t shifts[4][4] = {
            {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
        for (int i = 0; i < 64; ++i) {
            // The constants are the integer part of |sin(i + 1)| * 2^32 with the angle in radians;
            // the first is 0xd76aa478.
            k[i] = std::uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
            // i / 16 selects the round and i % 4 the step within it, so step 17 uses shifts[1][1],
            // which is 9.
            r[i] = shifts[i / 16][i % 4];
        }
    }
};
const Md5Tables& Md5() {
    static const Md5Tables tables;
    return tables;
}

// The MD5 starting state. digest_md5 begins from it, and hmac_md5 adds it again at the end.
constexpr std::uint32_t kMd5A = 0x67452301, kMd5B = 0xefcdab89, kMd5C = 0x98badcfe, kMd5D = 0x10325476;

// Built from shifts, so the result does not depend on the platform's byte order or on the
// alignment of b.
inline std::uint32_t Le32(const std::uint8_t* b) {
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}
inline void PushLe32(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 24));
}

// Reads 8 bytes without a check; callers must have tested the size. Word 0 is the low half, the
// order that pushqword writes back.
Crypt::Words read64(const Bytes& b) {
    return {Le32(b.data()), Le32(b.data() + 4)};
}

// x must be exactly 8 bytes; of y the first 8 bytes are used.
void read64(const Bytes& x, const Bytes& y, Crypt::Words& xx, Crypt::Words& yy) {
    if (x.size() != 8) Fail("Invalid uint64 x");
    if (y.size() < 8) Fail("Invalid uint64 y");
    xx = read64(x);
    yy = read64(y);
}

Bytes pushqword(const Crypt::Words& r) {
    Bytes out;
    out.reserve(8);
    PushLe32(out, r[0]);
    PushLe32(out, r[1]);
    return out;
}

// Byte i takes bits 8i and up, so 0x0102 is stored as 02 01 followed by six zeros.
Bytes push64(std::uint64_t v) {
    Bytes out(8);
    for (int i = 0; i < 8; ++i)
        out[i] = std::uint8_t(v >> (8 * i));
    return out;
}

std::uint64_t ToU64(const Crypt::Words& w) {
    return std::uint64_t(w[0]) | (std::uint64_t(w[1]) << 32);
}

// The buffer starts at the largest digest size OpenSSL can produce and is then cut to the real
// length, 16 bytes for MD5 and 20 for SHA-1.
Bytes Digest(const EVP_MD* md, const std::uint8_t* data, std::size_t size) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_Digest(data, size, out.data(), &len, md, nullptr) != 1) throw std::runtime_error("digest failed");
    out.resize(len);
    return out;
}

Bytes Hmac(const EVP_MD* md, const Bytes& key, const Bytes& data) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    // An empty vector may return a null data pointer, so empty keys and data are passed as the
    // address of this byte with length 0.
    static const std::uint8_t empty = 0;
    if (!::HMAC(md, key.empty() ? &empty : key.data(), int(key.size()), data.empty() ? &empty : data.data(),
                data.size(), out.data(), &len))
        throw std::runtime_error("HMAC failed");
    out.resize(len);
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Base64Decode uses only the sign of the result. '=' gives -1, so padding in front of the final
// characters is rejected.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// DES

Bytes Crypt::DesEncode(const Bytes& key, const Bytes& text) {
    const DesKey& k = des_key(key);
    const std::size_t whole = text.size() & ~std::size_t(7);
    // There is always room for a pad: 13 bytes give 16, with 8 in whole blocks and 5 in the tail,
    // and 16 bytes give 24.
    Bytes out((text.size() + 8) & ~std::size_t(7));
    for (std::size_t i = 0; i < whole; i += 8)
        des_crypt(k.ek, text.data() + i, out.data() + i);
    std::uint8_t tail[8] = {};
    const std::size_t rest = text.size() - whole;
    if (rest) std::memcpy(tail, text.data() + whole, rest);
    // rest is at most 7, so the marker fits. It is written even when no bytes remain, which lets
    // decoding keep zeros that belong to the end of the text.
    tail[rest] = 0x80;
    des_crypt(k.ek, tail, out.data() + whole);
    return out;
}

int Crypt::DesDecode(const Bytes& key, const Bytes& text, Bytes& output) {
    const DesKey& k = des_key(key);
    // DesEncode produces at least one block, so empty input cannot be valid.
    if (text.empty() || text.size() % 8 != 0)
        Fail("Invalid des crypt text length " + std::to_string(text.size()));
    if (output.size() < text.size())
        Fail("Invalid des crypt output size " + std::to_string(output.size()) + ", need " +
             std::to_string(text.size()) + " bytes");
    // Decrypt into a scratch copy first so that a bad pad leaves `output` alone.
    Bytes plain(text.size());
    for (std::size_t i = 0; i < text.size(); i += 8)
        des_crypt(k.dk, text.data() + i, plain.data() + i);
    std::size_t end = plain.size();
    const std::size_t floor = end - 8;
    // Skips the zeros of the pad, going no further back than the last block, since the pad cannot
    // be longer than that.
    while (end > floor && plain[end - 1] == 0)
        --end;
    // Reaching floor means the block held only zeros. That test comes first because end may then
    // be 0, and end - 1 would wrap. For a last block 61 62 80 00 and so on, end stops at 3 and the
    // length is 2.
    if (end == floor || plain[end - 1] != 0x80) Fail("Invalid des crypt text");
    // Pad bytes are copied too; callers use the returned length to find the end of the text. Bytes
    // of output beyond text.size() are left as they were.
    std::memcpy(output.data(), plain.data(), plain.size());
    return int(end - 1);
}

Bytes Crypt::DesDecode(const Bytes& key, const Bytes& text) {
    Bytes out(text.size());
    int n = DesDecode(key, text, out);
    out.resize(std::size_t(n));
    return out;
}

// ---------------------------------------------------------------------------
// Hash and keyed digests

void Crypt::Hash(const std::uint8_t* str, std::size_t size, std::uint8_t key[8]) {
    // Two independent 32-bit hashes that wrap on overflow. Empty input leaves both at their
    // starting values.
    std::uint32_t h1 = 5381u;
    std::uint32_t h2 = 1315423911u;
    for (std::size_t i = 0; i < size; ++i) {
        std::uint32_t c = str[i];
        // Multiplies by 33 and adds the byte: for the single byte 97, 5381 becomes 177670.
        h1 += (h1 << 5) + c;
        // All terms on the right use h2 as it was before this byte.
        h2 ^= (h2 << 5) + c + (h2 >> 2);
    }
    // h1 fills bytes 0 to 3 and h2 bytes 4 to 7, each least significant byte first.
    for (int i = 0; i < 4; ++i) {
        key[i] = std::uint8_t(h1 >> (8 * i));
        key[4 + i] = std::uint8_t(h2 >> (8 * i));
    }
}

// The result is 8 bytes for any input length, so it fits where a DES key or a 64-bit digest key is
// required.
Bytes Crypt::HashKey(const Bytes& key) {
    Bytes out(8);
    Hash(key.data(), key.size(), out.data());
    return out;
}

// Runs the 64 MD5 steps on one ready block and returns the raw state, without the final addition
// of the starting values. Callers that want a true MD5 result must pad the block and add those
// values themselves.
std::array<std::uint32_t, 4> Crypt::digest_md5(const std::array<std::uint32_t, 16>& w) {
    const Md5Tables& t = Md5();
    std::uint32_t a = kMd5A, b = kMd5B, c = kMd5C, d = kMd5D;
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // g is the message word for this step. Each group of 16 steps uses every word once, in
            // a different order; step 17 takes word 6.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The old d is saved because it becomes the next a. f must be computed before the shuffle,
        // and b must be updated before a, which it still needs.
        std::uint32_t next = d;
        d = c;
        c = b;
        b = b + LEFTROTATE(a + f + t.k[i] + w[g], t.r[i]);
        a = next;
    }
    return {a, b, c, d};
}

// Fills the block with four copies of x and y, high word first, with no padding or length. The raw
// state is then folded to 64 bits, so the result is not a standard MD5 or HMAC value.
Crypt::Words Crypt::hmac(const Words& x, const Words& y) {
    std::array<std::uint32_t, 16> w;
    for (int i = 0; i < 4; ++i) {
        w[4 * i] = x[1];
        w[4 * i + 1] = x[0];
        w[4 * i + 2] = y[1];
        w[4 * i + 3] = y[0];
    }
    auto r = digest_md5(w);
    return {r[2] ^ r[3], r[0] ^ r[1]};
}

// Unlike hmac, this puts the low word first and repeats x and y three times, which makes a 48-byte
// message and leaves four words for the padding.
Crypt::Words Crypt::hmac_md5(const Words& x, const Words& y) {
    std::array<std::uint32_t, 16> w;
    for (int i = 0; i < 3; ++i) {
        w[4 * i] = x[0];
        w[4 * i + 1] = x[1];
        w[4 * i + 2] = y[0];
        w[4 * i + 3] = y[1];
    }
    // MD5 padding of a 48-byte message: 0x80, zeros, the bit length 384.
    w[12] = 0x80;
    w[13] = 0;
    w[14] = 384;
    w[15] = 0;
    auto r = digest_md5(w);
    // Adding the starting values completes the MD5 digest of those 48 bytes; its first 8 bytes are
    // then XORed with its last 8.
    return {(r[0] + kMd5A) ^ (r[2] + kMd5C), (r[1] + kMd5B) ^ (r[3] + kMd5D)};
}

Bytes Crypt::HMAC64(const Bytes& x, const Bytes& y) {
    Words xx, yy;
    read64(x, y, xx, yy);
    return pushqword(hmac(xx, yy));
}

Bytes Crypt::HMAC64_MD5(const Bytes& x, const Bytes& y) {
    Words xx, yy;
    read64(x, y, xx, yy);
    return pushqword(hmac_md5(xx, yy));
}

// The text is reduced to 64 bits first. Its hash is the first argument of hmac and the key the
// second; the order matters because the two fill different words.
Bytes Crypt::HMAC_HASH(const Bytes& x, const Bytes& text) {
    if (x.size() != 8) Fail("Invalid uint64 key");
    Words key = read64(x);
    std::uint8_t h[8];
    Hash(text.data(), text.size(), h);
    Words hw = {Le32(h), Le32(h + 4)};
    return pushqword(hmac(hw, key));
}

// ---------------------------------------------------------------------------
// Diffie-Hellman

std::uint64_t Crypt::mul_mod_p(std::uint64_t a, std::uint64_t b) {
    // Adds doubled copies of a for the set bits of b, since the full product would need 128 bits.
    // a must not exceed P, and m stays below P throughout.
    std::uint64_t m = 0;
    while (b) {
        if (b & 1) {
            // Tests m + a >= P without forming the sum, which could overflow. With a = P - 1 and m
            // = 3, t is 1 and m becomes 2.
            std::uint64_t t = P - a;
            if (m >= t)
                m -= t;
            else
                m += a;
        }
        // The doubling may pass 2^64, but unsigned wrap-around makes the subtraction come out
        // right.
        if (a >= P - a)
            a = a * 2 - P;
        else
            a = a * 2;
        b >>= 1;
    }
    return m;
}

// Square and multiply: for b = 5 it gets a^2 from the recursion, squares it to a^4 and multiplies
// by a. b must be at least 1, because 0 halves to 0 and would not reach the stop case; the
// exchange methods refuse 0 beforehand.
std::uint64_t Crypt::pow_mod_p(std::uint64_t a, std::uint64_t b) {
    if (b == 1) return a;
    std::uint64_t t = pow_mod_p(a, b >> 1);
    t = mul_mod_p(t, t);
    if (b % 2) t = mul_mod_p(t, a);
    return t;
}

std::uint64_t Crypt::powmodp(std::uint64_t a, std::uint64_t b) {
    // Brings larger bases into the range mul_mod_p needs; 2^64 - 1 becomes 58.
    if (a > P) a %= P;
    return pow_mod_p(a, b);
}

// x is the caller's secret exponent, and the result, G^x mod P, is the value to send to the other
// side.
Bytes Crypt::DHExchange(const Bytes& x) {
    if (x.size() != 8) Fail("Invalid dh uint64 key");
    std::uint64_t v = ToU64(read64(x));
    if (v == 0) Fail("Can't be 0");
    return push64(powmodp(G, v));
}

// x is the value received and y the caller's own exponent. Both sides reach the same secret
// because (G^a)^b equals (G^b)^a.
Bytes Crypt::DHSecret(const Bytes& x, const Bytes& y) {
    Words xx, yy;
    read64(x, y, xx, yy);
    std::uint64_t a = ToU64(xx), b = ToU64(yy);
    if (a == 0 || b == 0) Fail("Can't be 0");
    return push64(powmodp(a, b));
}

// ---------------------------------------------------------------------------
// Random values and time

Bytes Crypt::RandomKey() {
    Bytes key(8);
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what it already has.
    while (got < key.size()) {
        ssize_t n = ::getrandom(key.data() + got, key.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("secure random source failed: ") + std::strerror(errno));
        }
        got += std::size_t(n);
    }
    std::uint8_t x = 0;
    for (auto b : key)
        x ^= b;
    // If the bit is already set the key stays unchanged, and that set bit keeps it non-zero.
    // DHExchange can therefore take the key as an exponent.
    if (x == 0) key[0] |= 1;
    return key;
}

int Crypt::RandomNum() {
    static std::mutex mutex;
    // Seeded once, at the first call, from the low 32 bits of the millisecond clock.
    static std::mt19937 generator(std::uint32_t(std::uint64_t(GetTimeStamp()) & 0xffffffffu));
    static std::uniform_int_distribution<int> range(0, 0x7ffffffe);
    // Drawing a number changes the generator's state, so the lock must cover the draw.
    std::lock_guard lock(mutex);
    return range(generator);
}

std::int64_t Crypt::GetTimeStamp() {
    using namespace std::chrono;
    auto since = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // seconds (fractional) times 1000, nearest with halves to even
    return std::int64_t(std::nearbyint(double(since) / 1e6 * 1000.0));
}

// ---------------------------------------------------------------------------
// Codecs and standard digests

std::string Crypt::HexEncode(const Bytes& text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::max(SMALL_CHUNK, text.size() * 2));
    for (auto b : text) {
        // The high four bits come first, so 0x1f is written as "1f".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

Bytes Crypt::HexDecode(std::string_view text) {
    Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        // Both digits are tested before they are combined, as -1 would spoil the shifted value.
        // "1F" gives 1 and 15, which make 31.
        int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) Fail("Invalid hex text");
        out.push_back(std::uint8_t(hi << 4 | lo));
    }
    return out;
}

std::string Crypt::Base64Encode(const Bytes& data) {
    // Four characters for every started group of three bytes, plus one for the terminating zero
    // that EVP_EncodeBlock writes. Five bytes need 8 + 1; the resize then drops the extra one.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), int(data.size()));
    out.resize(std::size_t(n));
    return out;
}

Bytes Crypt::Base64Decode(std::string_view s) {
    // Strict RFC 4648: whole quanta, alphabet characters, '=' only as the last
    // one or two characters. The decoder below tolerates more, so check first.
    if (s.size() % 4 != 0) Fail("Invalid base64 text");
    std::size_t pad = 0;
    if (!s.empty() && s.back() == '=') pad = (s.size() >= 2 && s[s.size() - 2] == '=') ? 2 : 1;
    for (std::size_t i = 0; i < s.size() - pad; ++i)
        if (Base64Value(s[i]) < 0) Fail("Invalid base64 text");
    Bytes out(s.size() / 4 * 3 + 1);
    if (s.empty()) return {};
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()), int(s.size()));
    if (n < 0) Fail("Invalid base64 text");
    // EVP_DecodeBlock counts padding as decoded bytes, so they are taken off here: "QQ==" decodes
    // to 3 bytes, and removing 2 leaves the single byte 'A'.
    out.resize(std::size_t(n) - pad);
    return out;
}

Bytes Crypt::MD5(const Bytes& data) {
    return Digest(EVP_md5(), data.data(), data.size());
}

Bytes Crypt::MD5(const Bytes& data, int offset, int count) {
    // The offset is checked first so that the subtraction cannot wrap, and comparing count with
    // what remains avoids adding the two ints, which could overflow.
    if (offset < 0 || count < 0 || std::size_t(offset) > data.size() ||
        std::size_t(count) > data.size() - offset)
        throw std::out_of_range("MD5 range " + std::to_string(offset) + "+" + std::to_string(count) +
                                " outside " + std::to_string(data.size()) + " bytes");
    return Digest(EVP_md5(), data.data() + offset, std::size_t(count));
}

Bytes Crypt::SHA1(const Bytes& data) {
    return Digest(EVP_sha1(), data.data(), data.size());
}

// The standard HMAC with keys of any length and a 16-byte result, not interchangeable with the
// 8-byte HMAC64_MD5.
Bytes Crypt::HMAC_MD5(const Bytes& key, const Bytes& data) {
    return Hmac(EVP_md5(), key, data);
}

Bytes Crypt::HMAC_SHA1(const Bytes& key, const Bytes& data) {
    return Hmac(EVP_sha1(), key, data);
}

}  // namespace Skynet
