#pragma once
// The sproto wire format, shared by every encoder and decoder: a struct is a
// 16-bit record count, the records, then the data items (32-bit length and
// bytes). Readers check every count and length against the bytes they have.
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/sproto/Schema.h"

namespace Engine::Sproto {

// Malformed input. The message is always "decode error": peers learn nothing
// about where a message broke.
class DecodeError : public std::runtime_error {
public:
    DecodeError() : std::runtime_error("decode error") {}
};

// A value that the schema cannot take, or a message too large for the format.
class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Bytes = std::span<const std::uint8_t>;

inline Bytes AsBytes(std::string_view s) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

inline std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t ReadU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(ReadU32(p)) | (static_cast<std::uint64_t>(ReadU32(p + 4)) << 32);
}

// One present field of a struct on the wire.
struct WireItem {
    int tag = -1;
    bool inlined = false;
    std::uint32_t value = 0;  // inline records: n / 2 - 1
    Bytes data;               // data items: the bytes after the length
};

// Walks the records of one struct. Construction checks the header and the
// field part; Next checks each data item; Consumed is the struct's size once
// Next has returned false.
class StructReader {
public:
    explicit StructReader(Bytes bytes);
    bool Next(WireItem& out);
    std::size_t Consumed() const { return _data; }

private:
    Bytes _bytes;
    std::size_t _count = 0;
    std::size_t _index = 0;
    std::size_t _data = 0;  // offset of the next data item
    std::int64_t _tag = -1;
};

// Integer value of a data item (4 bytes sign-extended, or 8).
std::int64_t ItemInteger(Bytes data);
double ItemDouble(Bytes data);

// An array of integers or doubles: width byte, then elements of that width.
class NumberArray {
public:
    // `doubles`: only width 8 is accepted.
    NumberArray(Bytes data, bool doubles);
    std::size_t Size() const { return _count; }
    std::int64_t Integer(std::size_t i) const;
    double Double(std::size_t i) const;

private:
    const std::uint8_t* _p = nullptr;
    std::size_t _count = 0;
    std::size_t _width = 4;
};

// An array of strings or structs: each element a 32-bit length and bytes.
class ItemArray {
public:
    explicit ItemArray(Bytes data) : _data(data) {}
    // Elements the array holds, checked against its bytes.
    std::size_t Count() const;
    bool Next(Bytes& element);

private:
    Bytes _data;
    std::size_t _pos = 0;
};

// ---- writing ----------------------------------------------------------------

inline void PutU16(std::string& out, std::uint32_t v) {
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    out.append(b, 2);
}
inline void PutU32(std::string& out, std::uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(b, 4);
}
inline void PutU64(std::string& out, std::uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(b, 8);
}
void PatchU32(std::string& out, std::size_t pos, std::uint32_t v);
// Starts a data item: a length placeholder; returns its position.
inline std::size_t BeginItem(std::string& out) {
    std::size_t pos = out.size();
    out.append(4, '\0');
    return pos;
}
// Fills in the length of the item begun at pos.
void EndItem(std::string& out, std::size_t pos);
// A whole data item holding an integer (4 bytes when it fits int32, else 8).
void PutIntegerItem(std::string& out, std::int64_t v);
void PutDoubleItem(std::string& out, double v);
void PutStringItem(std::string& out, std::string_view s);
// True when v travels in the field part (0 to 0x7FFE).
inline bool FitsInline(std::int64_t v) {
    return v >= 0 && v <= 0x7FFE;
}
inline bool FitsInt32(std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Builds one struct at the end of `out`: room for the most records the type
// can need is reserved first, the data items follow it, and Finish closes the
// unused room. Trivially destructible, so a Lua error may unwind past it.
class StructWriter {
public:
    StructWriter(std::string& out, const Type& type);
    // A field whose value is in the record itself.
    void Inline(int tag, std::uint32_t value);
    // A field whose value is the next data item; the caller appends the item.
    void Item(int tag);
    void Finish();

private:
    void Record(std::uint32_t r);
    void Advance(int tag);

    std::string* _out;
    std::size_t _start;
    std::size_t _reserved;
    std::size_t _records = 0;
    std::int64_t _tag = -1;
};

// ---- 0-packing ------------------------------------------------------------------

// Appends the packed form of `in` (padded to whole groups of 8 bytes).
void Pack(Bytes in, std::string& out);
std::string Pack(Bytes in);
// Size of the unpacked form, or -1 when `in` is truncated.
std::int64_t UnpackedSize(Bytes in);
// Appends the unpacked form; false (and nothing appended) when `in` is truncated.
bool Unpack(Bytes in, std::string& out);

}  // namespace Engine::Sproto
