#pragma once
// Typed reads and writes over an in-memory stream, for scripts that build and
// parse packets. A buffer is either for writing (made empty) or for reading
// (made over a byte array). Integers are little-endian; float and double are
// written big-endian; strings and byte arrays carry a length prefix.
//
// Reads never run past the data: a short read throws std::out_of_range and
// leaves the read position where it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Framework::Network {

using Bytes = std::vector<std::uint8_t>;

class ByteBuffer {
public:
    static constexpr std::size_t MAX_STRING_BYTES = 65535;

    ByteBuffer();                            // empty, for writing
    explicit ByteBuffer(const Bytes& data);  // over a copy of `data`, for reading
    explicit ByteBuffer(const Bytes* data);  // nullptr: empty, for writing

    void WriteByte(std::uint8_t v);
    void WriteShort(std::uint16_t v);
    void WriteInt(std::int32_t v);
    void WriteLong(std::int64_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    // 16-bit byte count, then the UTF-8 bytes; longer than 65,535 bytes throws std::length_error.
    void WriteString(std::string_view v);
    // 32-bit byte count, then the bytes.
    void WriteBytes(const Bytes& v);

    std::uint8_t ReadByte();
    std::uint16_t ReadShort();
    std::int32_t ReadInt();
    std::int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    std::string ReadString();
    Bytes ReadBytes();

    // A copy of the whole stream.
    Bytes ToBytes() const;
    void Flush();
    void Close();

    bool CanRead() const { return _reading && !_closed; }
    bool CanWrite() const { return !_reading && !_closed; }
    std::size_t Remaining() const { return _closed ? 0 : _stream.size() - _position; }

private:
    void Put(const void* data, std::size_t size);
    void Take(void* data, std::size_t size);
    void RequireWriter() const;
    void RequireReader(std::size_t size) const;

    Bytes _stream;
    std::size_t _position = 0;
    bool _reading = false;
    bool _closed = false;
};

}  // namespace Framework::Network
