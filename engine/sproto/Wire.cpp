/*
 * Reads and writes the sproto wire layout and its zero-removing packing. A struct is a 16-bit
 * record count, the 16-bit records, then one data block for each record that is zero, in the same
 * order. The readers walk this layout as views without copying, so the input must outlive them.
 * StructWriter reserves room for the records, lets items be appended behind it, and closes the gap
 * in Finish. Pack and Unpack are a separate step over finished bytes.
 */
#include "engine/sproto/Wire.h"

#include <algorithm>
#include <bit>

namespace Engine::Sproto {

// Checks that the whole record table is present: a count of 3 needs 8 bytes. That keeps _data
// within the buffer, so the subtractions in Next cannot go below zero.
StructReader::StructReader(Bytes bytes) : _bytes(bytes) {
    if (bytes.size() < 2) throw DecodeError();
    _count = ReadU16(bytes.data());
    if ((bytes.size() - 2) / 2 < _count) throw DecodeError();
    _data = 2 + 2 * _count;
}

// Yields the next field that is present. An odd record only moves the tag, 5 by 3 places for
// example. An even non-zero record carries its value, so 28 means 13; a zero record takes the next
// data block.
bool StructReader::Next(WireItem& out) {
    while (_index < _count) {
        std::uint32_t n = ReadU16(_bytes.data() + 2 + 2 * _index);
        ++_index;
        if (n & 1) {
            _tag += (n + 1) / 2;
            continue;
        }
        ++_tag;
        // Tags beyond int range cannot name any field; such a message is malformed.
        if (_tag > INT32_MAX) throw DecodeError();
        out.tag = static_cast<int>(_tag);
        if (n != 0) {
            out.inlined = true;
            out.value = n / 2 - 1;
            out.data = {};
            return true;
        }
        if (_bytes.size() - _data < 4) throw DecodeError();
        std::uint32_t len = ReadU32(_bytes.data() + _data);
        _data += 4;
        if (_bytes.size() - _data < len) throw DecodeError();
        out.inlined = false;
        out.value = 0;
        out.data = _bytes.subspan(_data, len);
        _data += len;
        return true;
    }
    return false;
}

std::int64_t ItemInteger(Bytes data) {
    if (data.size() == 4) return static_cast<std::int32_t>(ReadU32(data.data()));
    if (data.size() == 8) return static_cast<std::int64_t>(ReadU64(data.data()));
    throw DecodeError();
}

double ItemDouble(Bytes data) {
    if (data.size() != 8) throw DecodeError();
    return std::bit_cast<double>(ReadU64(data.data()));
}

// Empty data is an empty array without a width byte. A width of 0 is refused before it reaches the
// modulo, and doubles allow 8 only.
NumberArray::NumberArray(Bytes data, bool doubles) {
    if (data.empty()) return;
    _width = data[0];
    if (_width != 8 && (doubles || _width != 4)) throw DecodeError();
    if ((data.size() - 1) % _width != 0) throw DecodeError();
    _p = data.data() + 1;
    _count = (data.size() - 1) / _width;
}

std::int64_t NumberArray::Integer(std::size_t i) const {
    const std::uint8_t* p = _p + i * _width;
    if (_width == 4) return static_cast<std::int32_t>(ReadU32(p));
    return static_cast<std::int64_t>(ReadU64(p));
}

double NumberArray::Double(std::size_t i) const {
    return std::bit_cast<double>(ReadU64(_p + i * 8));
}

std::size_t ItemArray::Count() const {
    std::size_t pos = 0, n = 0;
    while (pos < _data.size()) {
        if (_data.size() - pos < 4) throw DecodeError();
        std::uint32_t len = ReadU32(_data.data() + pos);
        pos += 4;
        if (_data.size() - pos < len) throw DecodeError();
        pos += len;
        ++n;
    }
    return n;
}

bool ItemArray::Next(Bytes& element) {
    if (_pos >= _data.size()) return false;
    if (_data.size() - _pos < 4) throw DecodeError();
    std::uint32_t len = ReadU32(_data.data() + _pos);
    _pos += 4;
    if (_data.size() - _pos < len) throw DecodeError();
    element = _data.subspan(_pos, len);
    _pos += len;
    return true;
}

void PatchU32(std::string& out, std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[pos + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// pos is where the 4-byte length stands; those 4 bytes are not counted. Call it once the item's
// contents are complete, inner items included.
void EndItem(std::string& out, std::size_t pos) {
    std::size_t len = out.size() - pos - 4;
    if (len > UINT32_MAX) throw EncodeError("item larger than 4 GiB");
    PatchU32(out, pos, static_cast<std::uint32_t>(len));
}

void PutIntegerItem(std::string& out, std::int64_t v) {
    if (FitsInt32(v)) {
        PutU32(out, 4);
        PutU32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
    } else {
        PutU32(out, 8);
        PutU64(out, static_cast<std::uint64_t>(v));
    }
}

void PutDoubleItem(std::string& out, double v) {
    PutU32(out, 8);
    PutU64(out, std::bit_cast<std::uint64_t>(v));
}

void PutStringItem(std::string& out, std::string_view s) {
    if (s.size() > UINT32_MAX) throw EncodeError("string larger than 4 GiB");
    PutU32(out, static_cast<std::uint32_t>(s.size()));
    out.append(s);
}

// Takes the worst-case table size because the number of records is known only at the end. _start
// is an offset, since out may reallocate as items are appended.
StructWriter::StructWriter(std::string& out, const Type& type)
    : _out(&out), _start(out.size()), _reserved(type.maxRecords) {
    out.resize(_start + 2 + 2 * _reserved);
}

void StructWriter::Record(std::uint32_t r) {
    if (_records >= _reserved || _records >= 0xFFFF) throw EncodeError("too many field records");
    std::size_t at = _start + 2 + 2 * _records;
    (*_out)[at] = static_cast<char>(r & 0xFF);
    (*_out)[at + 1] = static_cast<char>((r >> 8) & 0xFF);
    ++_records;
}

// Tags must rise from call to call. After tag 1, tag 5 leaves a gap of 3 and writes record 5. One
// record covers at most 32768 tags, as 2 * 32767 + 1 is 65535; a longer gap takes several.
void StructWriter::Advance(int tag) {
    std::int64_t gap = tag - _tag - 1;
    while (gap > 0) {
        std::int64_t k = std::min<std::int64_t>(gap, 0x8000);
        Record(static_cast<std::uint32_t>(2 * (k - 1) + 1));
        gap -= k;
    }
    _tag = tag;
}

// The + 1 keeps value 0 apart from the zero record that marks an item: 0 is stored as 2, 13 as 28.
void StructWriter::Inline(int tag, std::uint32_t value) {
    Advance(tag);
    Record((value + 1) * 2);
}

void StructWriter::Item(int tag) {
    Advance(tag);
    Record(0);
}

// Stores the count, then slides the data down over the unused records: 5 reserved and 3 used
// removes 4 bytes.
void StructWriter::Finish() {
    std::string& out = *_out;
    out[_start] = static_cast<char>(_records & 0xFF);
    out[_start + 1] = static_cast<char>((_records >> 8) & 0xFF);
    std::size_t unused = 2 * (_reserved - _records);
    if (unused == 0) return;
    std::size_t dataFrom = _start + 2 + 2 * _reserved;
    out.erase(dataFrom - unused, unused);
}

// ---- 0-packing ------------------------------------------------------------------

namespace {

// Group g of `in`, padded with zeros.
inline void Group(Bytes in, std::size_t g, std::uint8_t (&out)[8]) {
    std::size_t from = g * 8;
    std::size_t n = std::min<std::size_t>(8, in.size() - from);
    std::memcpy(out, in.data() + from, n);
    std::memset(out + n, 0, 8 - n);
}

inline int NonZero(const std::uint8_t (&g)[8]) {
    int n = 0;
    for (std::uint8_t b : g)
        n += b != 0;
    return n;
}

}  // namespace

// Each group of 8 bytes becomes a tag byte with one bit per non-zero byte, then those bytes: 05 00
// 00 07 00 00 00 00 gives 09 05 07. The last group is zero-padded, so 5 input bytes unpack to 8.
void Pack(Bytes in, std::string& out) {
    std::size_t groups = (in.size() + 7) / 8;
    out.reserve(out.size() + in.size() + in.size() / 8 + 16);
    std::uint8_t g[8];
    std::size_t i = 0;
    while (i < groups) {
        Group(in, i, g);
        int nz = NonZero(g);
        // A group with no zeros starts a raw run: FF, the number of groups minus 1, then the bytes
        // as they are. The limit of 256 groups lets that number fit one byte.
        if (nz == 8) {
            std::size_t j = i + 1;
            std::uint8_t next[8];
            while (j < groups && j - i < 256) {
                Group(in, j, next);
                // Packing a group with 6 non-zero bytes would save one byte, less than the 2-byte
                // header of a new run, so it stays in.
                if (NonZero(next) < 6) break;
                ++j;
            }
            out.push_back(static_cast<char>(0xFF));
            out.push_back(static_cast<char>(j - i - 1));
            for (std::size_t k = i; k < j; ++k) {
                Group(in, k, next);
                out.append(reinterpret_cast<const char*>(next), 8);
            }
            i = j;
            continue;
        }
        char packed[9];
        std::uint8_t tag = 0;
        int n = 1;
        for (int b = 0; b < 8; ++b) {
            if (g[b]) {
                tag = static_cast<std::uint8_t>(tag | (1u << b));
                packed[n++] = static_cast<char>(g[b]);
            }
        }
        // Cannot be FF here, since a full group took the branch above; the unpacker relies on that
        // to recognise runs.
        packed[0] = static_cast<char>(tag);
        out.append(packed, static_cast<std::size_t>(n));
        ++i;
    }
}

std::string Pack(Bytes in) {
    std::string out;
    Pack(in, out);
    return out;
}

std::int64_t UnpackedSize(Bytes in) {
    std::size_t p = 0, total = 0;
    while (p < in.size()) {
        std::uint8_t tag = in[p++];
        if (tag == 0xFF) {
            if (p >= in.size()) return -1;
            std::size_t len = (static_cast<std::size_t>(in[p++]) + 1) * 8;
            if (in.size() - p < len) return -1;
            p += len;
            total += len;
        } else {
            std::size_t n = static_cast<std::size_t>(std::popcount(tag));
            if (in.size() - p < n) return -1;
            p += n;
            total += 8;
        }
    }
    return static_cast<std::int64_t>(total);
}

// UnpackedSize has checked each length, so the loop below needs no bounds tests. On failure out is
// left untouched. in must not point into out, which resize may move.
bool Unpack(Bytes in, std::string& out) {
    std::int64_t size = UnpackedSize(in);
    if (size < 0) return false;
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size));
    char* w = out.data() + at;
    std::size_t p = 0;
    while (p < in.size()) {
        std::uint8_t tag = in[p++];
        if (tag == 0xFF) {
            std::size_t len = (static_cast<std::size_t>(in[p++]) + 1) * 8;
            std::memcpy(w, in.data() + p, len);
            p += len;
            w += len;
        } else {
            for (int b = 0; b < 8; ++b)
                *w++ = (tag & (1u << b)) ? static_cast<char>(in[p++]) : '\0';
        }
    }
    return true;
}

}  // namespace Engine::Sproto
