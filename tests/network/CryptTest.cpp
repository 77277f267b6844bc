// Session crypto: standard vectors, cross-checks against independent
// references (OpenSSL's DES and MD5, 128-bit arithmetic) and the error texts.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <openssl/md5.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "framework/network/Crypt.h"

namespace {

using Skynet::Bytes;
using Skynet::Crypt;
using Skynet::CryptError;

// Turns two digits at a time into a byte, so "4E6F" gives 0x4E, 0x6F; an odd last digit is left
// out by the loop condition. The expected values are built here and not with Crypt::HexDecode,
// which is itself under test.
Bytes Hex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(std::uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}
// Writes the high half of each byte first, so 0xA9 becomes "a9". The digits are lower case, as in
// the expected digest strings, which are compared as text.
std::string ToHex(const Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (auto c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
// Puts the lowest byte first, the order in which the tests hand 64-bit numbers to Crypt: 0x0102
// becomes 02 01 and six zero bytes.
Bytes Le64(std::uint64_t v) {
    Bytes b(8);
    for (int i = 0; i < 8; ++i)
        b[i] = std::uint8_t(v >> (8 * i));
    return b;
}
// Inverse of Le64. It starts at b[7] so that b[0] ends up lowest; the input must hold at least 8
// bytes, and further ones are ignored.
std::uint64_t FromLe64(const Bytes& b) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}
// Keeps the low 8 bits of one draw per byte. The callers seed the generator with constants, so a
// failing input comes up again in the next run.
Bytes RandomBytes(std::mt19937_64& rng, std::size_t n) {
    Bytes b(n);
    for (auto& c : b)
        c = std::uint8_t(rng());
    return b;
}

// Independent DES block operations.
Bytes RefDes(const Bytes& key, const Bytes& block, bool encrypt) {
    // OpenSSL works on its own 8-byte arrays, hence the copies; key and block must each hold at
    // least 8 bytes.
    DES_cblock k, in, out;
    std::memcpy(k, key.data(), 8);
    std::memcpy(in, block.data(), 8);
    DES_key_schedule ks;
    // The unchecked variant skips the parity and weak-key tests, which random keys would mostly
    // fail.
    DES_set_key_unchecked(&k, &ks);
    DES_ecb_encrypt(&in, &out, &ks, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    return Bytes(out, out + 8);
}

// Expects `fn` to throw CryptError with exactly `message`.
void ExpectCryptError(const std::function<void()>& fn, const std::string& message) {
    // Only CryptError is caught. An exception of another type leaves the helper and fails the test
    // through the framework.
    try {
        fn();
        ADD_FAILURE() << "no error, expected \"" << message << "\"";
    } catch (const CryptError& e) {
        EXPECT_EQ(e.what(), message);
    }
}

// --- DES ---------------------------------------------------------------------

TEST(NetworkCrypt, DesKnownAnswers) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "0000000000000000", "8CA64DE9C1B123A7"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A plain text of 8 bytes already fills its block, so the padding adds a whole second one.
        // Only the first 8 bytes can be compared with the published cipher block.
        Bytes out = Crypt::DesEncode(Hex(c.key), Hex(c.plain));
        ASSERT_EQ(out.size(), 16u);  // the block, then the pad block
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), Hex(c.cipher));
    }
}

// Compares each direction with OpenSSL separately; a round trip alone would also pass if encoding
// and decoding shared the same mistake.
TEST(NetworkCrypt, DesMatchesReferenceBothWays) {
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 300; ++i) {
        Bytes key = RandomBytes(rng, 8), block = RandomBytes(rng, 8);
        Bytes ours = Crypt::DesEncode(key, block);
        ASSERT_EQ(Bytes(ours.begin(), ours.begin() + 8), RefDes(key, block, true)) << ToHex(key);
        // and decryption of an arbitrary valid text through the reference
        Bytes padded = block;
        // With 0x80 as its last byte the block is a correctly padded text of 7 bytes, whatever the
        // bytes before it are, so DesDecode has to return exactly those 7.
        padded[7] = 0x80;
        Bytes cipher = RefDes(key, padded, true);
        ASSERT_EQ(Crypt::DesDecode(key, cipher), Bytes(padded.begin(), padded.begin() + 7)) << ToHex(key);
    }
}

// The rule checked here: a 0x80 byte follows the text, then zeros up to the next multiple of 8.
// Lengths 0 to 17 cross two block borders, including 8 and 16, where the mark needs a block of its
// own.
TEST(NetworkCrypt, DesPadRuleForEveryLengthUpTo17) {
    const Bytes key = Hex("133457799BBCDFF1");
    std::mt19937_64 rng(7);
    for (std::size_t len = 0; len <= 17; ++len) {
        SCOPED_TRACE(len);
        Bytes text = RandomBytes(rng, len);
        Bytes out = Crypt::DesEncode(key, text);
        // Integer division rounds to the next block above len: 7 gives 15 / 8 * 8 = 8, 8 gives 16,
        // and 17 gives 24.
        ASSERT_EQ(out.size(), (len + 8) / 8 * 8);
        // Decrypt every block independently and look at the padding.
        Bytes plain;
        for (std::size_t i = 0; i < out.size(); i += 8) {
            // Decrypting each block alone also shows that no block depends on the one before it.
            Bytes block = RefDes(key, Bytes(out.begin() + i, out.begin() + i + 8), false);
            plain.insert(plain.end(), block.begin(), block.end());
        }
        EXPECT_EQ(Bytes(plain.begin(), plain.begin() + len), text);
        EXPECT_EQ(plain[len], 0x80);
        for (std::size_t i = len + 1; i < plain.size(); ++i)
            EXPECT_EQ(plain[i], 0) << i;
        EXPECT_EQ(Crypt::DesDecode(key, out), text);

        // Three spare bytes filled with 0xEE make a write beyond the decoded blocks visible.
        Bytes into(out.size() + 3, 0xEE);
        // The form with an output buffer returns the text length but stores the whole decrypted
        // blocks, padding included, as the next check shows.
        EXPECT_EQ(Crypt::DesDecode(key, out, into), int(len));
        EXPECT_EQ(Bytes(into.begin(), into.begin() + out.size()), plain);
        EXPECT_EQ(into.back(), 0xEE);  // nothing written past the text
    }
    // The empty text gives exactly the encrypted pad block.
    EXPECT_EQ(Crypt::DesEncode(key, {}), RefDes(key, Hex("8000000000000000"), true));
}

TEST(NetworkCrypt, DesErrors) {
    const Bytes key = Hex("0123456789ABCDEF");
    // The sizes lie just beside 8, at nothing and at two keys' worth; the message has to name the
    // size that was passed.
    for (std::size_t size : {0u, 7u, 9u, 16u}) {
        ExpectCryptError([&] { Crypt::DesEncode(Bytes(size, 1), Text("x")); },
                         "Invalid key size " + std::to_string(size) + ", need 8 bytes");
        ExpectCryptError([&] { Crypt::DesDecode(Bytes(size, 1), Bytes(8, 0)); },
                         "Invalid key size " + std::to_string(size) + ", need 8 bytes");
    }
    // Length 0 is an error as well, because even an empty text encodes to one block.
    for (std::size_t size : {0u, 1u, 7u, 9u, 15u}) {
        ExpectCryptError([&] { Crypt::DesDecode(key, Bytes(size, 0)); },
                         "Invalid des crypt text length " + std::to_string(size));
    }
    // Last blocks whose plain form is not a valid pad.
    const char* badTails[] = {"0000000000000000", "4142434445464701", "8000000000000001", "00000000000000FF"};
    for (const char* tail : badTails) {
        SCOPED_TRACE(tail);
        // The 8-byte text yields two blocks, so the bytes from offset 8 on are just the pad block,
        // which is then replaced.
        Bytes text = Crypt::DesEncode(key, Text("12345678"));  // a good first block ...
        Bytes bad = RefDes(key, Hex(tail), true);              // ... and a bad last one
        std::copy(bad.begin(), bad.end(), text.begin() + 8);
        ExpectCryptError([&] { Crypt::DesDecode(key, text); }, "Invalid des crypt text");
        // 16 bytes are enough for both blocks, so the error must come from the padding and not
        // from the output size.
        Bytes output(16, 0x55);
        ExpectCryptError([&] { Crypt::DesDecode(key, text, output); }, "Invalid des crypt text");
        EXPECT_EQ(output, Bytes(16, 0x55));  // no partial result
    }
    ExpectCryptError(
        [&] {
            // The decoded text is empty, yet the output must have room for the full block that is
            // decrypted into it.
            Bytes small(7);
            Crypt::DesDecode(key, Crypt::DesEncode(key, {}), small);
        },
        "Invalid des crypt output size 7, need 8 bytes");
}

// --- hash and keyed digests -----------------------------------------------------

TEST(NetworkCrypt, HashKeyExamples) {
    EXPECT_EQ(ToHex(Crypt::HashKey(Text("abc"))), "8b5c880ba1179b1a");
    // With no input both start values come out unchanged, low byte first: 5381 is 0x1505 and gives
    // 05 15 00 00, and 1315423911 is 0x4E67C6A7 and gives a7 c6 67 4e.
    EXPECT_EQ(ToHex(Crypt::HashKey({})), "05150000a7c6674e");
    // Bytes above 0x7f count as unsigned values: check one against the formula by hand.
    std::uint32_t h1 = 5381, h2 = 1315423911;
    for (std::uint32_t c : {0xFFu, 0x80u}) {
        // This step is h1 * 33 + c: 5381 becomes 177828 after 0xFF and 5868452 after 0x80. Read as
        // a signed char, 0xFF would add -1 instead of 255.
        h1 += (h1 << 5) + c;
        h2 ^= (h2 << 5) + c + (h2 >> 2);
    }
    EXPECT_EQ(FromLe64(Crypt::HashKey({0xFF, 0x80})), (std::uint64_t(h2) << 32) | h1);
}

// The MD5 compression of one block through OpenSSL's own transform: its state
// after one block, minus the starting values.
std::array<std::uint32_t, 4> RefCompress(const std::array<std::uint32_t, 16>& w) {
    MD5_CTX ctx;
    MD5_Init(&ctx);
    unsigned char block[64];
    // MD5 reads its block as words with the low byte first, so the words are spelled out that way
    // whatever the host's byte order is.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 4; ++j)
            block[4 * i + j] = std::uint8_t(w[i] >> (8 * j));
    MD5_Transform(&ctx, block);
    // MD5_Transform adds the state it started from to the result of its rounds. Subtracting the
    // start values, modulo 2^32, leaves the bare rounds, which is what digest_md5 returns.
    return {ctx.A - 0x67452301u, ctx.B - 0xefcdab89u, ctx.C - 0x98badcfeu, ctx.D - 0x10325476u};
}

TEST(NetworkCrypt, Md5CompressionMatchesReference) {
    std::mt19937_64 rng(99);
    for (int i = 0; i < 200; ++i) {
        std::array<std::uint32_t, 16> w;
        for (auto& v : w)
            v = std::uint32_t(rng());
        ASSERT_EQ(Crypt::digest_md5(w), RefCompress(w));
    }
}

// Rebuilds the 16-word block by hand and runs it through RefCompress. The block goes in without
// MD5's padding or length, so the result is not an MD5 digest of any 64-byte message.
TEST(NetworkCrypt, Hmac64AgainstCompressionReference) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 100; ++i) {
        Bytes x = RandomBytes(rng, 8), y = RandomBytes(rng, 8);
        std::uint32_t x0 = std::uint32_t(FromLe64(x)), x1 = std::uint32_t(FromLe64(x) >> 32);
        std::uint32_t y0 = std::uint32_t(FromLe64(y)), y1 = std::uint32_t(FromLe64(y) >> 32);
        std::array<std::uint32_t, 16> w;
        for (int k = 0; k < 4; ++k) {
            // The high half of each number goes before its low half, and the group x1, x0, y1, y0
            // fills the block four times.
            w[4 * k] = x1;
            w[4 * k + 1] = x0;
            w[4 * k + 2] = y1;
            w[4 * k + 3] = y0;
        }
        auto r = RefCompress(w);
        // The four result words are folded to 64 bits: words 2 and 3 make the low half, words 0
        // and 1 the high half.
        std::uint64_t expected = std::uint64_t(r[2] ^ r[3]) | (std::uint64_t(r[0] ^ r[1]) << 32);
        ASSERT_EQ(FromLe64(Crypt::HMAC64(x, y)), expected);
        // Only the first 8 bytes of y count.
        Bytes longer = y;
        longer.insert(longer.end(), {1, 2, 3});
        ASSERT_EQ(Crypt::HMAC64(x, longer), Crypt::HMAC64(x, y));
    }
}

TEST(NetworkCrypt, Hmac64Md5IsStandardMd5OfTheFortyEightByteMessage) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 100; ++i) {
        Bytes x = RandomBytes(rng, 8), y = RandomBytes(rng, 8);
        Bytes message;
        // x and y together are 16 bytes, and three copies make 48. With MD5's mark byte and 8-byte
        // length that is 57, which still fits a single 64-byte block.
        for (int k = 0; k < 3; ++k) {
            message.insert(message.end(), x.begin(), x.end());
            message.insert(message.end(), y.begin(), y.end());
        }
        unsigned char d[16];
        ::MD5(message.data(), message.size(), d);
        auto word = [&](int n) {
            return std::uint32_t(d[4 * n]) | (std::uint32_t(d[4 * n + 1]) << 8) |
                   (std::uint32_t(d[4 * n + 2]) << 16) | (std::uint32_t(d[4 * n + 3]) << 24);
        };
        // The folding pairs differ from those of HMAC64: here words 0 and 2 make the low half, and
        // 1 and 3 the high half.
        std::uint64_t expected = std::uint64_t(word(0) ^ word(2)) | (std::uint64_t(word(1) ^ word(3)) << 32);
        ASSERT_EQ(FromLe64(Crypt::HMAC64_MD5(x, y)), expected);
    }
}

TEST(NetworkCrypt, HmacHashIsHmac64OfTheTextHashAndKey) {
    std::mt19937_64 rng(3);
    for (const std::string text : {"", "abc", "a much longer text to hash"}) {
        Bytes key = RandomBytes(rng, 8);
        EXPECT_EQ(Crypt::HMAC_HASH(key, Text(text)), Crypt::HMAC64(Crypt::HashKey(Text(text)), key)) << text;
        // The hash is the first argument and the key the second. Swapping them must change the
        // result, otherwise the line above would not pin the order.
        EXPECT_NE(Crypt::HMAC_HASH(key, Text(text)), Crypt::HMAC64(key, Crypt::HashKey(Text(text)))) << text;
    }
}

TEST(NetworkCrypt, DigestArgumentErrors) {
    const Bytes eight(8, 1);
    ExpectCryptError([&] { Crypt::HMAC64(Bytes(7, 1), eight); }, "Invalid uint64 x");
    // x must be exactly 8 bytes, so 9 is refused here, while a longer y is accepted and cut, as
    // the HMAC64 test shows.
    ExpectCryptError([&] { Crypt::HMAC64(Bytes(9, 1), eight); }, "Invalid uint64 x");
    ExpectCryptError([&] { Crypt::HMAC64_MD5(Bytes(7, 1), eight); }, "Invalid uint64 x");
    ExpectCryptError([&] { Crypt::HMAC64(eight, Bytes(7, 1)); }, "Invalid uint64 y");
    ExpectCryptError([&] { Crypt::HMAC64_MD5(eight, {}); }, "Invalid uint64 y");
    // The wrong key is reported under the name "key", not as the y that it becomes inside HMAC64.
    ExpectCryptError([&] { Crypt::HMAC_HASH(Bytes(7, 1), Text("abc")); }, "Invalid uint64 key");
    ExpectCryptError([&] { Crypt::HMAC_HASH({}, Text("abc")); }, "Invalid uint64 key");
}

// --- Diffie-Hellman ------------------------------------------------------------

std::uint64_t RefMulMod(std::uint64_t a, std::uint64_t b) {
    // The product of two 64-bit numbers always fits in 128 bits, so the remainder is taken from
    // the exact value.
    return std::uint64_t((unsigned __int128)a * b % Crypt::P);
}
// Squares a once per bit of e and multiplies it in where the bit is set. For e = 13, binary 1101,
// the factors are a, a^4 and a^8. An exponent of 0 gives 1.
std::uint64_t RefPowMod(std::uint64_t a, std::uint64_t e) {
    std::uint64_t r = 1;
    a %= Crypt::P;
    while (e) {
        if (e & 1) r = RefMulMod(r, a);
        a = RefMulMod(a, a);
        e >>= 1;
    }
    return r;
}

TEST(NetworkCrypt, ModularArithmeticMatchesWideReference) {
    std::mt19937_64 rng(17);
    // These are the places where modular steps tend to go wrong: zero and one, the values just
    // below P, the halves at which doubling passes P, and 1 << 63, whose double no longer fits in
    // 64 bits.
    const std::uint64_t edges[] = {
        0, 1, 2, Crypt::P - 1, Crypt::P - 2, Crypt::P / 2, Crypt::P / 2 + 1, 1ull << 63};
    for (auto a : edges)
        for (auto b : edges)
            ASSERT_EQ(Crypt::mul_mod_p(a, b), RefMulMod(a, b)) << a << " * " << b;
    for (int i = 0; i < 2000; ++i) {
        // Only a is reduced below P; b runs over the whole 64-bit range.
        std::uint64_t a = rng() % Crypt::P, b = rng();
        ASSERT_EQ(Crypt::mul_mod_p(a, b), RefMulMod(a, b)) << a << " * " << b;
    }
    for (int i = 0; i < 200; ++i) {
        std::uint64_t a = rng(), e = rng() | 1;
        ASSERT_EQ(Crypt::powmodp(a, e), RefPowMod(a, e)) << a << " ^ " << e;
    }
}

TEST(NetworkCrypt, DhEdgeCases) {
    EXPECT_EQ(Crypt::DHExchange(Le64(1)), Le64(Crypt::G));
    EXPECT_EQ(Crypt::DHExchange(Le64(2)), Le64(25));
    // P - 1 is the group order's multiple: G^(P-1) = 1 (Fermat).
    EXPECT_EQ(Crypt::DHExchange(Le64(Crypt::P - 1)), Le64(1));
    ExpectCryptError([] { Crypt::DHExchange(Bytes(8, 0)); }, "Can't be 0");
    ExpectCryptError([] { Crypt::DHExchange(Bytes(7, 1)); }, "Invalid dh uint64 key");
    ExpectCryptError([] { Crypt::DHExchange(Bytes(9, 1)); }, "Invalid dh uint64 key");
    ExpectCryptError([] { Crypt::DHSecret(Bytes(8, 0), Le64(5)); }, "Can't be 0");
    ExpectCryptError([] { Crypt::DHSecret(Le64(5), Bytes(8, 0)); }, "Can't be 0");
    ExpectCryptError([] { Crypt::DHSecret(Bytes(7, 1), Le64(5)); }, "Invalid uint64 x");
    ExpectCryptError([] { Crypt::DHSecret(Le64(5), Bytes(7, 1)); }, "Invalid uint64 y");
    // Peer values above P are reduced first; P itself is left as it is.
    EXPECT_EQ(Crypt::DHSecret(Le64(~0ull), Le64(3)), Le64(RefPowMod(~0ull % Crypt::P, 3)));
    // P + 1 is reduced to 1, and 1 stays 1 under any exponent.
    EXPECT_EQ(Crypt::DHSecret(Le64(Crypt::P + 1), Le64(12345)), Le64(1));
    EXPECT_EQ(Crypt::DHSecret(Le64(Crypt::P), Le64(1)), Le64(Crypt::P));
    // P passes through unchanged for exponent 1, but squaring involves a modular multiplication,
    // which turns it into 0.
    EXPECT_EQ(Crypt::DHSecret(Le64(Crypt::P), Le64(2)), Le64(0));
}

// Both sides must reach the same number because (G^a)^b equals (G^b)^a. The comparison with
// RefPowMod rules out a value that is shared but wrong.
TEST(NetworkCrypt, DhSecretIsShared) {
    std::mt19937_64 rng(23);
    for (int i = 0; i < 50; ++i) {
        // Setting a bit keeps either private value from being 0, which DHExchange and DHSecret
        // reject.
        Bytes a = Le64(rng() | 1), b = Le64(rng() | 2);
        Bytes ab = Crypt::DHSecret(Crypt::DHExchange(a), b);
        EXPECT_EQ(ab, Crypt::DHSecret(Crypt::DHExchange(b), a));
        EXPECT_EQ(FromLe64(ab), RefPowMod(RefPowMod(Crypt::G, FromLe64(a)), FromLe64(b)));
    }
}

// --- random values and time ---------------------------------------------------

TEST(NetworkCrypt, RandomKeysAreDistinctAndNeverZero) {
    std::set<Bytes> seen;
    int xorZero = 0;
    for (int i = 0; i < 4000; ++i) {
        Bytes k = Crypt::RandomKey();
        ASSERT_EQ(k.size(), 8u);
        ASSERT_NE(k, Bytes(8, 0));
        std::uint8_t x = 0;
        for (auto b : k)
            x ^= b;
        // A zero XOR has its byte 0 made odd; so a zero XOR that is left
        // can only come with an odd byte 0.
        if (x == 0) {
            ++xorZero;
            // Making an even byte 0 odd, say 4 into 5, changes a zero XOR to 1. If the byte was
            // odd already nothing changes, and the XOR stays zero.
            EXPECT_EQ(k[0] & 1, 1);
        }
        seen.insert(k);
    }
    // 4000 keys form about 8 million pairs, against 2^64 possible values, so a chance repeat is
    // practically ruled out.
    EXPECT_EQ(seen.size(), 4000u);
    EXPECT_LT(xorZero, 60);  // about 4000/512 expected without the rule's effect
}

TEST(NetworkCrypt, RandomNumRangeAndTimeStamp) {
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        int v = Crypt::RandomNum();
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 0x7fffffff);
        seen.insert(v);
    }
    // Among some two billion values 1000 draws should hardly ever collide; the margin of nine
    // repeats keeps the check from failing by chance.
    EXPECT_GT(seen.size(), 990u);
    using namespace std::chrono;
    // The stamp is enclosed between two clock readings. Both are cut down to whole milliseconds,
    // so the lower bound needs no allowance.
    auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    auto stamp = Crypt::GetTimeStamp();
    auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after + 1);  // rounding may go up by one
}

// --- codecs and standard digests ------------------------------------------------

TEST(NetworkCrypt, Hex) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = std::uint8_t(i);
    std::string hex = Crypt::HexEncode(all);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(hex.substr(hex.size() - 6), "fdfeff");
    EXPECT_EQ(Crypt::HexDecode(hex), all);
    EXPECT_EQ(Crypt::HexDecode("ABCDef"), Hex("abcdef"));
    // A last digit without a partner is dropped without an error, so a single digit decodes to
    // nothing.
    EXPECT_EQ(Crypt::HexDecode("0a1"), Bytes{0x0a});
    EXPECT_EQ(Crypt::HexDecode("7"), Bytes{});
    EXPECT_EQ(Crypt::HexEncode({}), "");
    // The error may sit in either digit of a pair or in a later pair, and a space is not skipped.
    for (const char* bad : {"zz", "0g", "1 ", "00x1"})
        ExpectCryptError([&] { Crypt::HexDecode(bad); }, "Invalid hex text");
}

TEST(NetworkCrypt, Base64Rfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Crypt::Base64Encode(Text(plain)), encoded);
        EXPECT_EQ(Crypt::Base64Decode(encoded), Text(plain));
    }
    // The bytes are chosen so that the text contains both + and /, the last two characters of the
    // alphabet.
    Bytes binary = {0x00, 0xff, 0xfe, 0x3e, 0x3f, 0x80};
    EXPECT_EQ(Crypt::Base64Encode(binary), "AP/+Pj+A");
    EXPECT_EQ(Crypt::Base64Decode("AP/+Pj+A"), binary);
    // Refused are lengths that are no multiple of 4, a lone character before the padding (6 bits,
    // less than a byte), a line break, the URL-style minus, and an equals sign before the end.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm-v", "=Zm9", "Zm=v"})
        ExpectCryptError([&] { Crypt::Base64Decode(bad); }, "Invalid base64 text");
}

TEST(NetworkCrypt, Md5AndSha1Vectors) {
    // The 80-digit text is longer than one 64-byte block, so the state has to carry over to a
    // second one.
    const std::pair<const char*, const char*> md5[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : md5)
        EXPECT_EQ(ToHex(Crypt::MD5(Text(text))), digest) << text;
    // The last text has 56 bytes. With the mark byte and the 8-byte length that makes 65, so the
    // padding spills into a second block.
    const std::pair<const char*, const char*> sha1[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& [text, digest] : sha1)
        EXPECT_EQ(ToHex(Crypt::SHA1(Text(text))), digest) << text;

    Bytes framed = Text("xxabcyy");
    EXPECT_EQ(Crypt::MD5(framed, 2, 3), Crypt::MD5(Text("abc")));
    // An offset equal to the size is allowed as long as the count is 0.
    EXPECT_EQ(Crypt::MD5(framed, 7, 0), Crypt::MD5({}));
    // For the 7 bytes these are a negative offset, a negative count, an offset beyond the end, and
    // two ranges whose end, 5 + 3 and 0 + 8, is 8.
    for (auto [offset, count] : {std::pair{-1, 1}, {0, -1}, {8, 0}, {5, 3}, {0, 8}})
        EXPECT_THROW(Crypt::MD5(framed, offset, count), std::out_of_range) << offset << "+" << count;
}

TEST(NetworkCrypt, HmacRfc2202Vectors) {
    struct Case {
        Bytes key;
        Bytes data;
        const char* md5;
        // Several vectors use a key as long as the digest, 16 bytes for MD5 and 20 for SHA-1, so
        // each algorithm has its own key while the data is shared.
        Bytes sha1Key;
        const char* sha1;
    };
    Bytes key25;
    for (int i = 1; i <= 25; ++i)
        key25.push_back(std::uint8_t(i));
    // The two 80-byte keys exceed the 64-byte block, which makes HMAC hash the key first; the
    // other keys are used directly and filled up with zeros.
    const Case cases[] = {
        {Bytes(16, 0x0b), Text("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d", Bytes(20, 0x0b),
         "b617318655057264e28bc0b6fb378c8ef146be00"},
        {Text("Jefe"), Text("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738", Text("Jefe"),
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {Bytes(16, 0xaa), Bytes(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6", Bytes(20, 0xaa),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {key25, Bytes(50, 0xcd), "697eaf0aca3a3aea3a75164746ffaa79", key25,
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {Bytes(16, 0x0c), Text("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c", Bytes(20, 0x0c),
         "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {Bytes(80, 0xaa), Text("Test Using Larger Than Block-Size Key - Hash Key First"),
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd", Bytes(80, 0xaa), "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {Bytes(80, 0xaa), Text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
         "6f630fad67cda0ee1fb1f562db3aa53e", Bytes(80, 0xaa), "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(ToHex(Crypt::HMAC_MD5(c.key, c.data)), c.md5);
        EXPECT_EQ(ToHex(Crypt::HMAC_SHA1(c.sha1Key, c.data)), c.sha1);
    }
}

}  // namespace
