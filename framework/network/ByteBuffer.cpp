/*
 * Packs values into a byte array and reads them back in the same order. A buffer is either a
 * writer, which appends at the end, or a reader over a copy of given bytes, which moves a position
 * forward; the constructor decides which, and using the wrong side throws. Put and Take are the
 * two gates for raw bytes, and the typed methods add byte order on top: integers little-endian,
 * floating-point values big-endian. Strings and byte arrays carry a length in front, 16 and 32
 * bits wide. Closing ends both uses.
 */
#include "framework/network/ByteBuffer.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "framework/network/Converter.h"

namespace Framework::Network {

ByteBuffer::ByteBuffer() = default;

ByteBuffer::ByteBuffer(const Bytes& data) : _stream(data), _reading(true) {}

// A null pointer leaves an empty writer, while a pointer to an empty array makes a reader with
// nothing to read.
ByteBuffer::ByteBuffer(const Bytes* data) {
    if (data) {
        _stream = *data;
        _reading = true;
    }
}

void ByteBuffer::RequireWriter() const {
    if (_closed) throw std::logic_error("ByteBuffer is closed");
    if (_reading) throw std::logic_error("ByteBuffer was made for reading");
}

void ByteBuffer::RequireReader(std::size_t size) const {
    if (_closed) throw std::logic_error("ByteBuffer is closed");
    if (!_reading) throw std::logic_error("ByteBuffer was made for writing");
    // Compares with what is left instead of adding size to the position, which could overflow. The
    // position never passes the end, so the subtraction cannot wrap.
    if (size > _stream.size() - _position)
        throw std::out_of_range("ByteBuffer: read of " + std::to_string(size) + " bytes with " +
                                std::to_string(_stream.size() - _position) + " left");
}

void ByteBuffer::Put(const void* data, std::size_t size) {
    RequireWriter();
    auto* p = static_cast<const std::uint8_t*>(data);
    _stream.insert(_stream.end(), p, p + size);
}

void ByteBuffer::Take(void* data, std::size_t size) {
    RequireReader(size);
    if (size) std::memcpy(data, _stream.data() + _position, size);
    _position += size;
}

// Integers go out least significant byte first whatever the host order.
void ByteBuffer::WriteByte(std::uint8_t v) {
    Put(&v, 1);
}
void ByteBuffer::WriteShort(std::uint16_t v) {
    v = Converter::GetLittleEndian(v);
    Put(&v, 2);
}
void ByteBuffer::WriteInt(std::int32_t v) {
    v = Converter::GetLittleEndian(v);
    Put(&v, 4);
}
void ByteBuffer::WriteLong(std::int64_t v) {
    std::uint64_t u = std::uint64_t(v);
    if (!Converter::IsLittleEndian) u = Converter::swapByteOrder(u);
    Put(&u, 8);
}
void ByteBuffer::WriteFloat(float v) {
    std::uint32_t u = std::bit_cast<std::uint32_t>(v);
    u = Converter::GetBigEndian(u);
    Put(&u, 4);
}
// The reverse of the integer order: 1.0 goes out as 3F F0 and six zero bytes. ReadDouble undoes
// it, so both must change together.
void ByteBuffer::WriteDouble(double v) {
    std::uint64_t u = std::bit_cast<std::uint64_t>(v);
    if (Converter::IsLittleEndian) u = Converter::swapByteOrder(u);
    Put(&u, 8);
}
void ByteBuffer::WriteString(std::string_view v) {
    RequireWriter();
    // Checked before the prefix is written, so a string that is too long leaves the buffer as it
    // was.
    if (v.size() > MAX_STRING_BYTES)
        throw std::length_error("ByteBuffer.WriteString: " + std::to_string(v.size()) +
                                " bytes do not fit a 16-bit length (at most 65535)");
    WriteShort(std::uint16_t(v.size()));
    Put(v.data(), v.size());
}
void ByteBuffer::WriteBytes(const Bytes& v) {
    RequireWriter();
    if (v.size() > 0x7fffffffu) throw std::length_error("ByteBuffer.WriteBytes: array too long");
    WriteInt(std::int32_t(v.size()));
    Put(v.data(), v.size());
}

std::uint8_t ByteBuffer::ReadByte() {
    std::uint8_t v;
    Take(&v, 1);
    return v;
}
std::uint16_t ByteBuffer::ReadShort() {
    std::uint16_t v;
    Take(&v, 2);
    return Converter::GetLittleEndian(v);
}
std::int32_t ByteBuffer::ReadInt() {
    std::int32_t v;
    Take(&v, 4);
    return Converter::GetLittleEndian(v);
}
std::int64_t ByteBuffer::ReadLong() {
    std::uint64_t u;
    Take(&u, 8);
    if (!Converter::IsLittleEndian) u = Converter::swapByteOrder(u);
    return std::int64_t(u);
}
float ByteBuffer::ReadFloat() {
    std::uint32_t u;
    Take(&u, 4);
    return std::bit_cast<float>(Converter::GetBigEndian(u));
}
double ByteBuffer::ReadDouble() {
    std::uint64_t u;
    Take(&u, 8);
    if (Converter::IsLittleEndian) u = Converter::swapByteOrder(u);
    return std::bit_cast<double>(u);
}

// The length prefix is only consumed when the whole string is there.
std::string ByteBuffer::ReadString() {
    RequireReader(2);
    std::size_t start = _position;
    std::size_t size = ReadShort();
    if (size > Remaining()) {
        _position = start;
        // With a prefix of 5 and only 3 bytes after it, this reports a read of 7 bytes with 5
        // left.
        RequireReader(2 + size);  // throws with the full count
    }
    std::string v(reinterpret_cast<const char*>(_stream.data() + _position), size);
    _position += size;
    return v;
}

Bytes ByteBuffer::ReadBytes() {
    RequireReader(4);
    std::size_t start = _position;
    std::int32_t size = ReadInt();
    // Must come before the cast: as an unsigned size, -1 plus 4 would wrap to 3, and the check
    // below could pass.
    if (size < 0) {
        _position = start;
        throw std::out_of_range("ByteBuffer.ReadBytes: negative length " + std::to_string(size));
    }
    if (std::size_t(size) > Remaining()) {
        _position = start;
        RequireReader(4 + std::size_t(size));
    }
    Bytes v(_stream.begin() + std::ptrdiff_t(_position), _stream.begin() + std::ptrdiff_t(_position + size));
    _position += std::size_t(size);
    return v;
}

Bytes ByteBuffer::ToBytes() const {
    if (_closed) throw std::logic_error("ByteBuffer is closed");
    return _stream;
}

void ByteBuffer::Flush() {
    if (_closed) throw std::logic_error("ByteBuffer is closed");
}

void ByteBuffer::Close() {
    _closed = true;
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    Bytes().swap(_stream);
    _position = 0;
}

}  // namespace Framework::Network
