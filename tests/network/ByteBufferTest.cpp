// ByteBuffer and Converter: exact byte layouts, round trips and the length checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "framework/network/ByteBuffer.h"
#include "framework/network/Converter.h"

namespace {

using Framework::Network::ByteBuffer;
using Framework::Network::Bytes;
using Framework::Network::Converter;

// Each row writes one value into a fresh buffer and compares the complete output, so stray or
// missing bytes fail too. Integers come out low byte first, float and double high byte first. A
// string carries a two-byte count of its UTF-8 bytes, so the two characters of hé give 3.
TEST(NetworkByteBuffer, WriteLayouts) {
    struct Case {
        const char* name;
        void (*write)(ByteBuffer&);
        Bytes expected;
    };
    const Case cases[] = {
        {"byte", [](ByteBuffer& b) { b.WriteByte(0xAB); }, {0xAB}},
        {"short", [](ByteBuffer& b) { b.WriteShort(0x1234); }, {0x34, 0x12}},
        {"int", [](ByteBuffer& b) { b.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"long", [](ByteBuffer& b) { b.WriteLong(0x0102030405060708LL); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"float big-endian", [](ByteBuffer& b) { b.WriteFloat(1.0f); }, {0x3F, 0x80, 0x00, 0x00}},
        {"double big-endian", [](ByteBuffer& b) { b.WriteDouble(-2.0); }, {0xC0, 0, 0, 0, 0, 0, 0, 0}},
        {"string", [](ByteBuffer& b) { b.WriteString("hé"); }, {3, 0, 'h', 0xC3, 0xA9}},
        {"empty string", [](ByteBuffer& b) { b.WriteString(""); }, {0, 0}},
        {"bytes",
         [](ByteBuffer& b) {
             // A byte array has a four-byte count in front, where a string has two: two elements
             // give 2, 0, 0, 0 before the data.
             b.WriteBytes({9, 8});
         },
         {2, 0, 0, 0, 9, 8}},
    };
    for (const auto& c : cases) {
        ByteBuffer b;
        c.write(b);
        EXPECT_EQ(b.ToBytes(), c.expected) << c.name;
    }
}

// The layouts hold no type marks, so the reads must follow the order of the writes exactly; one
// wrong width would shift everything after it.
TEST(NetworkByteBuffer, RoundTripOfEveryType) {
    ByteBuffer w;
    w.WriteByte(200);
    w.WriteShort(65535);
    w.WriteInt(std::numeric_limits<std::int32_t>::min());
    w.WriteLong(std::numeric_limits<std::int64_t>::max());
    w.WriteFloat(-3.25f);
    // The smallest denormal has just its lowest bit set and would turn into zero if the value were
    // rounded on the way.
    w.WriteDouble(std::numeric_limits<double>::denorm_min());
    w.WriteString("服务器");
    w.WriteBytes({});
    w.WriteBytes({1, 2, 3});
    w.Flush();
    ByteBuffer r(w.ToBytes());
    EXPECT_EQ(r.ReadByte(), 200);
    EXPECT_EQ(r.ReadShort(), 65535);
    EXPECT_EQ(r.ReadInt(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.ReadLong(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(r.ReadFloat(), -3.25f);
    EXPECT_EQ(r.ReadDouble(), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(r.ReadString(), "服务器");
    // The empty array still takes four count bytes, which this read must consume for the next one
    // to start in the right place.
    EXPECT_EQ(r.ReadBytes(), Bytes{});
    EXPECT_EQ(r.ReadBytes(), (Bytes{1, 2, 3}));
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_THROW(r.ReadByte(), std::out_of_range);
}

TEST(NetworkByteBuffer, ShortReadsThrowAndKeepThePosition) {
    struct Case {
        const char* name;
        Bytes data;
        void (*read)(ByteBuffer&);
    };
    // The string row announces 5 bytes with 2 present. The last two rows hold the counts -1 and
    // 2147483647, which have to end as out of range and not as an attempt to allocate or copy that
    // much.
    const Case cases[] = {
        {"short of 1", {1}, [](ByteBuffer& b) { b.ReadShort(); }},
        {"int of 3", {1, 2, 3}, [](ByteBuffer& b) { b.ReadInt(); }},
        {"long of 7", Bytes(7, 1), [](ByteBuffer& b) { b.ReadLong(); }},
        {"double of 4", Bytes(4, 1), [](ByteBuffer& b) { b.ReadDouble(); }},
        {"string longer than data", {5, 0, 'a', 'b'}, [](ByteBuffer& b) { b.ReadString(); }},
        {"string length cut", {5}, [](ByteBuffer& b) { b.ReadString(); }},
        {"bytes longer than data", {3, 0, 0, 0, 1, 2}, [](ByteBuffer& b) { b.ReadBytes(); }},
        {"bytes with negative length", {0xFF, 0xFF, 0xFF, 0xFF, 1}, [](ByteBuffer& b) { b.ReadBytes(); }},
        {"bytes of huge length", {0xFF, 0xFF, 0xFF, 0x7F, 1}, [](ByteBuffer& b) { b.ReadBytes(); }},
    };
    for (const auto& c : cases) {
        ByteBuffer b(c.data);
        EXPECT_THROW(c.read(b), std::out_of_range) << c.name;
        // Even where the count itself was readable, the failed read has to give it back: the
        // string row must still report 4 bytes, not 2.
        EXPECT_EQ(b.Remaining(), c.data.size()) << c.name;
    }
}

TEST(NetworkByteBuffer, StringLengthLimit) {
    ByteBuffer ok;
    ok.WriteString(std::string(65535, 'x'));
    ByteBuffer back(ok.ToBytes());
    EXPECT_EQ(back.ReadString().size(), 65535u);

    ByteBuffer tooLong;
    // 65535 is the largest count two bytes can hold; 65536 would be stored as 0.
    EXPECT_THROW(tooLong.WriteString(std::string(65536, 'x')), std::length_error);
    EXPECT_EQ(tooLong.ToBytes(), Bytes{});  // nothing half-written
}

// A buffer made without data, or from a null pointer, writes; one made from bytes reads. Using the
// wrong direction throws, while ToBytes works in both until Close.
TEST(NetworkByteBuffer, ModesAndClose) {
    ByteBuffer writer;
    EXPECT_TRUE(writer.CanWrite());
    EXPECT_THROW(writer.ReadByte(), std::logic_error);
    ByteBuffer reader(Bytes{1});
    EXPECT_THROW(reader.WriteByte(1), std::logic_error);
    EXPECT_EQ(reader.ToBytes(), Bytes{1});
    ByteBuffer absent(static_cast<const Bytes*>(nullptr));
    EXPECT_TRUE(absent.CanWrite());
    writer.WriteByte(1);
    writer.Close();
    EXPECT_THROW(writer.WriteByte(1), std::logic_error);
    EXPECT_THROW(writer.ToBytes(), std::logic_error);
    writer.Close();  // closing twice is harmless
}

TEST(NetworkConverter, ByteOrder) {
    static_assert(Converter::swapByteOrder(std::uint16_t(0x1234)) == 0x3412);
    static_assert(Converter::swapByteOrder(std::uint32_t(0x11223344)) == 0x44332211u);
    static_assert(Converter::swapByteOrder(std::uint64_t(0x0102030405060708ull)) == 0x0807060504030201ull);
    EXPECT_EQ(Converter::swapByteOrder(std::int32_t(-2)), std::int32_t(0xFEFFFFFF));
    // Floating values are compared after two swaps, because a single swap can yield a NaN pattern,
    // which is unequal even to itself.
    EXPECT_EQ(Converter::swapByteOrder(Converter::swapByteOrder(1.5)), 1.5);
    EXPECT_EQ(Converter::swapByteOrder(Converter::swapByteOrder(-7.25f)), -7.25f);
    const bool little = Converter::IsLittleEndian;
    EXPECT_EQ(Converter::GetBigEndian(std::uint32_t(0x11223344)), little ? 0x44332211u : 0x11223344u);
    // On a little-endian host the 1 moves from the lowest byte to the highest, a shift by 7 * 8 =
    // 56 bits.
    EXPECT_EQ(Converter::GetBigEndian(std::int64_t(1)), little ? std::int64_t(1) << 56 : 1);
    EXPECT_EQ(Converter::GetLittleEndian(std::uint16_t(0x1234)), little ? 0x1234 : 0x3412);
    EXPECT_EQ(Converter::GetBigEndian(Converter::GetBigEndian(2.5f)), 2.5f);
    // 1.0 as a big-endian double starts with 0x3F 0xF0.
    double be = Converter::GetBigEndian(1.0);
    unsigned char raw[8];
    std::memcpy(raw, &be, 8);
    EXPECT_EQ(raw[0], 0x3F);
    EXPECT_EQ(raw[1], 0xF0);
}

}  // namespace
