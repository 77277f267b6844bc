// The wire encoding and 0-packing through the C++ values: the format's byte
// examples exactly, and malformed input refused.
#include <gtest/gtest.h>

#include <cstdint>

#include "SprotoTestSupport.h"
#include "engine/sproto/Compiler.h"
#include "engine/sproto/Value.h"
#include "engine/sproto/Wire.h"

using namespace Engine::Sproto;
using SprotoTest::Hex;
using SprotoTest::ToHex;

namespace {

// Compiled and loaded on the first call, then shared by the tests in this file that use the
// example schema.
std::shared_ptr<const Schema> Examples() {
    static auto s = Schema::Load(CompileSchema(SprotoTest::kExampleSchema));
    return s;
}

// One message in both forms: the value to encode and the exact bytes it must become, which must
// also decode back to an equal value.
struct ByteCase {
    const char* type;
    Struct value;
    const char* hex;
};

// Each message starts with a 16-bit field count and one 16-bit word per field, low byte first. An
// even non-zero word holds a small value as (v + 1) * 2: age 13 is 1C 00 and false is 02 00. Zero
// means the value follows in the data part behind a 32-bit length. An odd word skips (w + 1) / 2
// tags: Bob has no marital, so 01 00 stands before children. The fpn case scales 1.82 by 100 to
// 182, stored as 183 * 2 = 366, or 6E 01.
std::vector<ByteCase> ByteCases() {
    return {
        {"Person", Struct{{"name", "Alice"}, {"age", 13}, {"marital", false}},
         "03 00 00 00 1C 00 02 00 05 00 00 00 41 6C 69 63 65"},
        {"Person",
         Struct{{"name", "Bob"},
                {"age", 40},
                {"children",
                 Array{Struct{{"name", "Alice"}, {"age", 13}}, Struct{{"name", "Carol"}, {"age", 5}}}}},
         "04 00 00 00 52 00 01 00 00 00 03 00 00 00 42 6F 62 26 00 00 00 0F 00 00 00 02 00 00 00 1C 00 05 00 "
         "00 00 41 6C 69 63 65 0F 00 00 00 02 00 00 00 0C 00 05 00 00 00 43 61 72 6F 6C"},
        {"Data", Struct{{"numbers", Array{1, 2, 3, 4, 5}}},
         "01 00 00 00 15 00 00 00 04 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00"},
        {"Data",
         Struct{{"numbers", Array{std::int64_t{(1LL << 32) + 1}, std::int64_t{(1LL << 32) + 2},
                                  std::int64_t{(1LL << 32) + 3}}}},
         "01 00 00 00 19 00 00 00 08 01 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 03 00 00 00 01 00 00 "
         "00"},
        {"Data", Struct{{"bools", Array{false, true, false}}}, "02 00 01 00 00 00 03 00 00 00 00 01 00"},
        {"Data", Struct{{"number", 100000}, {"bignumber", std::int64_t{-10000000000LL}}},
         "03 00 03 00 00 00 00 00 04 00 00 00 A0 86 01 00 08 00 00 00 00 1C F4 AB FD FF FF FF"},
        {"Data", Struct{{"double", 0.01171875}, {"doubles", Array{0.01171875, 23.0, 4.0}}},
         "03 00 07 00 00 00 00 00 08 00 00 00 00 00 00 00 00 00 88 3F 19 00 00 00 08 00 00 00 00 00 00 88 3F "
         "00 00 00 00 00 00 37 40 00 00 00 00 00 00 10 40"},
        {"Data", Struct{{"fpn", 1.82}}, "02 00 0B 00 6E 01"},
    };
}

// Checks both directions against the fixed bytes, so an encoder and decoder that share the same
// mistake can't pass by agreeing with each other.
TEST(SprotoWire, ByteExamplesEncodeExactlyAndDecodeBack) {
    auto s = Examples();
    ASSERT_TRUE(s);
    for (const ByteCase& c : ByteCases()) {
        SCOPED_TRACE(ToText(c.value));
        int type = s->FindType(c.type);
        std::string bytes = Encode(*s, type, c.value);
        EXPECT_EQ(ToHex(bytes), ToHex(Hex(c.hex)));
        // Decode reports how many bytes it consumed; comparing that with the full size shows
        // nothing was left unread at the end.
        std::size_t used = 0;
        Struct back = Decode(*s, type, AsBytes(bytes), &used);
        EXPECT_EQ(used, bytes.size());
        EXPECT_EQ(back, c.value) << ToText(back);
    }
}

// Cuts each example at every length from 0 to one byte short of the whole. No proper prefix may
// decode, since the field count and the lengths still promise the bytes that were cut off.
TEST(SprotoWire, EveryTruncationOfAMessageIsADecodeError) {
    auto s = Examples();
    for (const ByteCase& c : ByteCases()) {
        std::string bytes = Hex(c.hex);
        int type = s->FindType(c.type);
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_THROW(Decode(*s, type, AsBytes(std::string_view(bytes).substr(0, n))), DecodeError)
                << c.hex << " cut at " << n;
    }
}

// Each case breaks one rule of the layout while the rest stays well formed, so a refusal points at
// that rule. The text of the error is checked too: it is the same for every kind of damage.
TEST(SprotoWire, MalformedItemsAreRefused) {
    auto s = Examples();
    int person = s->FindType("Person"), data = s->FindType("Data");
    const struct {
        int type;
        const char* hex;
    } cases[] = {
        {person, "01 00 00 00 FF FF FF FF 41"},                    // a length past the end
        {person, "01 00 02 00"},                                   // a string given in the field part
        {person, "02 00 05 00 00 00 05 00 00 00 01 00 00 00 00"},  // a child struct of one byte
        {data, "01 00 00 00 03 00 00 00 05 01 00"},                // integer width 5
        {data, "01 00 00 00 04 00 00 00 04 01 00 00"},             // 3 bytes of a 4-byte element
        {data, "03 00 07 00 00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00"},  // a double of 4 bytes
        {data, "02 00 01 00 04 00"},                       // an array given in the field part
        {data, "02 00 03 00 00 00 03 00 00 00 01 02 03"},  // a 3-byte integer item
    };
    for (const auto& c : cases) {
        std::string bytes = Hex(c.hex);
        // Set only in the handler, so a Decode that returns normally fails the test with the hex
        // of its case. An exception of another type is not caught here.
        bool refused = false;
        try {
            Decode(*s, c.type, AsBytes(bytes));
        } catch (const DecodeError& e) {
            refused = true;
            EXPECT_STREQ(e.what(), "decode error");
        }
        EXPECT_TRUE(refused) << c.hex;
    }
}

// The limit must hold for both directions: exactly kMaxDepth nested children still decode, one
// more is refused, and the encoder refuses a value that is too deep.
TEST(SprotoWire, NestingDeeperThanTheLimitIsRefusedBothWays) {
    auto s = Examples();
    int person = s->FindType("Person");
    // children = { { children = { ... } } }, built from the inside out.
    auto nested = [&](int depth) {
        // Each round wraps the message so far as the only element of a children array. It adds 14
        // bytes: 6 of header and field words, 4 for the array's length and 4 for the element's.
        // The two-byte empty Person thus becomes 16 bytes, then 30.
        std::string inner = Hex("00 00");  // an empty Person
        for (int i = 0; i < depth; ++i) {
            std::string array;
            PutU32(array, static_cast<std::uint32_t>(inner.size()));
            array += inner;
            std::string outer = Hex("02 00 05 00 00 00");  // skip three tags, then children
            PutU32(outer, static_cast<std::uint32_t>(array.size()));
            inner = outer + array;
        }
        return inner;
    };
    EXPECT_NO_THROW(Decode(*s, person, AsBytes(nested(kMaxDepth))));
    EXPECT_THROW(Decode(*s, person, AsBytes(nested(kMaxDepth + 1))), DecodeError);

    Struct deep;
    // Runs kMaxDepth + 2 times, each round putting the previous value inside a new parent, so the
    // result is past the limit.
    for (int i = 0; i <= kMaxDepth + 1; ++i)
        deep = Struct{{"children", Array{deep}}};
    EXPECT_THROW(Encode(*s, person, deep), EncodeError);
}

// An encode error names the type and field, so its whole text is compared. A float with a fraction
// is refused for an integer field.
TEST(SprotoWire, WrongValueTypesNameTheField) {
    auto s = Examples();
    try {
        Encode(*s, s->FindType("Person"), Struct{{"age", "old"}});
        FAIL() << "no error";
    } catch (const EncodeError& e) {
        EXPECT_STREQ(e.what(), ".Person.age: integer expected, got string");
    }
    EXPECT_THROW(Encode(*s, s->FindType("Data"), Struct{{"number", 1.5}}), EncodeError);
    // Overflows, worded as the Lua module words them.
    auto all = Schema::Load(CompileSchema(SprotoTest::kAllSchema));
    // The fp field keeps three decimals, so its value is multiplied by 1000 before it is stored.
    // INT64_MAX fits an integer by itself but not after that scaling, while 1e30 is too large even
    // for the unscaled field i.
    const struct {
        Struct value;
        const char* message;
    } overflows[] = {
        {Struct{{"fp", 1e30}}, ".All.fp: fixed-point value out of range"},
        {Struct{{"fp", std::int64_t{INT64_MAX}}}, ".All.fp: fixed-point value out of range"},
        {Struct{{"i", 1e30}}, ".All.i: integer out of range"},
    };
    for (const auto& o : overflows) {
        try {
            Encode(*all, all->FindType("All"), o.value);
            // ADD_FAILURE records the miss and lets the loop go on to the remaining cases, where
            // FAIL would leave the test.
            ADD_FAILURE() << o.message;
        } catch (const EncodeError& e) {
            EXPECT_STREQ(e.what(), o.message);
        }
    }
    // An integral float is the integer.
    EXPECT_EQ(Encode(*s, s->FindType("Data"), Struct{{"number", 2.0}}),
              Encode(*s, s->FindType("Data"), Struct{{"number", 2}}));
}

// Packing works on groups of 8 bytes. A header byte has one bit per non-zero byte, lowest bit
// first, and only those bytes follow: 08 00 00 00 03 00 02 00 has bits 0, 4 and 6 set, giving 51
// 08 03 02. A dense run is FF, the number of groups minus one, then the raw bytes. The 32-byte
// case is four groups, hence FF 03, and its last group stays raw although it ends in two zeros.
TEST(SprotoPack, ExamplesPackAndUnpackExactly) {
    const struct {
        std::string plain, packed;
    } cases[] = {
        {Hex("08 00 00 00 03 00 02 00 19 00 00 00 AA 01 00 00"), Hex("51 08 03 02 31 19 AA 01")},
        {std::string(30, '\x8A') + std::string(2, '\0'),
         Hex("FF 03") + std::string(30, '\x8A') + std::string(2, '\0')},
        {std::string(8, '\0'), Hex("00")},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(Pack(AsBytes(c.plain))), ToHex(c.packed));
        std::string out;
        ASSERT_TRUE(Unpack(AsBytes(c.packed), out));
        EXPECT_EQ(ToHex(out), ToHex(c.plain));
    }
    // Thirty bytes pack the same as thirty-two with the padding written out.
    EXPECT_EQ(Pack(AsBytes(std::string(30, '\x8A'))), cases[1].packed);
}

// Sizes just around a multiple of 8 and around 2048 bytes, which is 256 groups, exercise the
// padding and the longest run one count byte can describe.
TEST(SprotoPack, RoundTripsAndLongRuns) {
    // A deterministic mix: zero-heavy groups, dense groups, runs longer than 256 groups.
    std::uint32_t seed = 12345;
    // The fixed seed makes a failure repeatable. Only the top 8 bits are used, because the low
    // bits of such a generator repeat after short periods.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    for (std::size_t size : {1u, 7u, 8u, 9u, 63u, 64u, 2047u, 2048u, 2056u, 5000u}) {
        // The density is how many of 8 draws give a non-zero byte: 0 makes all zeros, 8 makes
        // none.
        for (int density : {0, 3, 6, 7, 8}) {
            std::string plain;
            for (std::size_t i = 0; i < size; ++i) {
                bool zero = static_cast<int>(next() % 8) >= density;
                // The remainder plus one lies in 1 to 255, so a byte meant to be non-zero can't
                // turn out zero.
                plain.push_back(zero ? '\0' : static_cast<char>(next() % 255 + 1));
            }
            std::string packed = Pack(AsBytes(plain));
            std::string back;
            ASSERT_TRUE(Unpack(AsBytes(packed), back));
            // Unpacking yields whole groups, so the expected text is filled with zeros to a
            // multiple of 8: 9 bytes gain 7, and 8 bytes gain none because of the outer remainder.
            std::string padded = plain + std::string((8 - plain.size() % 8) % 8, '\0');
            EXPECT_EQ(back, padded) << size << " bytes, density " << density;
        }
    }
    // 300 dense groups: one run of 256 groups, then one of 44.
    std::string dense(300 * 8, 'x');
    std::string packed = Pack(AsBytes(dense));
    // Each run costs two bytes before its data: 2 + 2048 for the first and 2 + 352 for the second,
    // 2404 in all. The count bytes are 255 and 43, one less than the groups they cover.
    ASSERT_EQ(packed.size(), 2 + 256 * 8 + 2 + 44 * 8u);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 255);
    EXPECT_EQ(static_cast<unsigned char>(packed[2 + 256 * 8 + 1]), 43);
}

// Each input promises more than it holds: 51 announces three bytes and gets two, FF lacks its
// count, and FF 01 needs 16 raw bytes but has 15. A refused input must leave the output string as
// it was.
TEST(SprotoPack, TruncatedInputIsRefused) {
    for (const std::string& bad : {Hex("51 08 03"), Hex("FF"), Hex("FF 00 01 02 03"),
                                   Hex("FF 01") + std::string(15, 'a'), Hex("01")}) {
        std::string out = "kept";
        EXPECT_FALSE(Unpack(AsBytes(bad), out)) << ToHex(bad);
        EXPECT_EQ(out, "kept");
        EXPECT_EQ(UnpackedSize(AsBytes(bad)), -1);
    }
}

}  // namespace
