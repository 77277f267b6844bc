// The game server connection and its byte helpers: Framework.Network.Networker,
// ByteBuffer, Converter, and the session crypto Skynet.Crypt. Byte arrays travel
// as Lua strings.
#include "engine/lua/Lua.h"
#include "framework/lua/Bindings.h"
#include "framework/network/ByteBuffer.h"
#include "framework/network/Converter.h"
#include "framework/network/Crypt.h"
#include "framework/network/Networker.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using namespace Framework::Network;
using L::Bind;
using Skynet::Crypt;

// Registers what a script needs to talk to the game server: a connection, a binary buffer, byte
// order helpers and the session crypto. Networker reports back through the four handlers given to
// Connect, and Write sends on that connection. ByteBuffer is created per message, while Converter
// and Crypt offer static functions only and need no object. Converter's lambdas each pin one C++
// overload by parameter type; in big-endian order the 32-bit value 1 gives the bytes 00 00 00 01,
// in little-endian order 01 00 00 00, and swapByteOrder turns 0x01020304 into 0x04030201.
void BindNetwork() {
    // Its constructors come with its events (BindEvents).
    Bind<Networker>("Framework.Network.Networker")
        .Summary("A TCP connection to the game server.")
        .Property("Host", &Networker::Host, "The host it connects to.")
        .Property("Port", &Networker::Port, "The port it connects to.")
        .Property("IsConnected", &Networker::IsConnected, "Whether it is connected.")
        .Method("Connect", &Networker::Connect,
                "onConnected: fun(connected: boolean), onRead: fun(message: string), onClose: fun(), "
                "onError: fun(error: string)",
                "Connects, with handlers for connect, read, close and error.")
        .Method("Write", &Networker::Write, "message", "Sends a message (its length prefix is added).")
        .Method("Close", &Networker::Close, "Closes the connection.")
        .Constant("READ_BUFFER_SIZE", static_cast<lua_Integer>(Networker::READ_BUFFER_SIZE));

    // The constructor decides the mode: without arguments the buffer is for writing, with data it
    // is for reading those bytes, and CanWrite and CanRead let a script tell. Values have to be
    // read back in the order and widths they were written in. A short followed by an int takes 2 +
    // 4 = 6 bytes; starting with ReadInt would use up the short together with the first half of
    // the int. WriteString and WriteBytes put a length in front, so they pair with ReadString and
    // ReadBytes and not with a run of ReadByte calls.
    Bind<ByteBuffer>("Framework.Network.ByteBuffer")
        .Summary("Reads and writes binary data.")
        .Constructor<>("A buffer to write, or one to read holding the given bytes.")
        .Constructor<const Bytes&>("data", "")
        .Method("WriteByte", &ByteBuffer::WriteByte, "value", "Writes a byte.")
        .Method("WriteShort", &ByteBuffer::WriteShort, "value", "Writes a 16-bit integer.")
        .Method("WriteInt", &ByteBuffer::WriteInt, "value", "Writes a 32-bit integer.")
        .Method("WriteLong", &ByteBuffer::WriteLong, "value", "Writes a 64-bit integer.")
        .Method("WriteFloat", &ByteBuffer::WriteFloat, "value", "Writes a float.")
        .Method("WriteDouble", &ByteBuffer::WriteDouble, "value", "Writes a double.")
        .Method("WriteString", &ByteBuffer::WriteString, "value", "Writes a string with a length prefix.")
        .Method("WriteBytes", &ByteBuffer::WriteBytes, "value", "Writes bytes with a length prefix.")
        .Method("ReadByte", &ByteBuffer::ReadByte, "Reads a byte.")
        .Method("ReadShort", &ByteBuffer::ReadShort, "Reads a 16-bit integer.")
        .Method("ReadInt", &ByteBuffer::ReadInt, "Reads a 32-bit integer.")
        .Method("ReadLong", &ByteBuffer::ReadLong, "Reads a 64-bit integer.")
        .Method("ReadFloat", &ByteBuffer::ReadFloat, "Reads a float.")
        .Method("ReadDouble", &ByteBuffer::ReadDouble, "Reads a double.")
        .Method("ReadString", &ByteBuffer::ReadString, "Reads a string with a length prefix.")
        .Method("ReadBytes", &ByteBuffer::ReadBytes, "Reads bytes with a length prefix.")
        .Method("ToBytes", &ByteBuffer::ToBytes, "The bytes written so far.")
        .Method("Flush", &ByteBuffer::Flush, "Flushes written bytes.")
        .Method("Close", &ByteBuffer::Close, "Closes the buffer.")
        .Property("CanRead", &ByteBuffer::CanRead, "Whether bytes are left to read.")
        .Property("CanWrite", &ByteBuffer::CanWrite, "Whether it is a buffer to write.")
        .Property("Remaining", &ByteBuffer::Remaining, "Bytes left to read.");

    // Lua integers are 64-bit: each width gets its own name.
    Bind<Converter>("Framework.Network.Converter")
        .Summary("Byte orders of numbers.")
        .Static(
            "GetBigEndian", [](std::int32_t v) { return Converter::GetBigEndian(v); }, "value",
            "The bytes of a 32-bit integer in big-endian order.")
        .Static(
            "GetBigEndianUInt16", [](std::uint16_t v) { return Converter::GetBigEndian(v); }, "value",
            "The bytes of a 16-bit integer in big-endian order.")
        .Static(
            "GetBigEndianUInt32", [](std::uint32_t v) { return Converter::GetBigEndian(v); }, "value",
            "The bytes of an unsigned 32-bit integer in big-endian order.")
        .Static(
            "GetBigEndianInt64", [](std::int64_t v) { return Converter::GetBigEndian(v); }, "value",
            "The bytes of a 64-bit integer in big-endian order.")
        .Static(
            "GetBigEndianFloat", [](float v) { return Converter::GetBigEndian(v); }, "value",
            "The bytes of a float in big-endian order.")
        .Static(
            "GetBigEndianDouble", [](double v) { return Converter::GetBigEndian(v); }, "value",
            "The bytes of a double in big-endian order.")
        .Static(
            "GetLittleEndian", [](std::int32_t v) { return Converter::GetLittleEndian(v); }, "value",
            "The bytes of a 32-bit integer in little-endian order.")
        .Static(
            "GetLittleEndianUInt16", [](std::uint16_t v) { return Converter::GetLittleEndian(v); }, "value",
            "The bytes of a 16-bit integer in little-endian order.")
        .Static(
            "GetLittleEndianUInt32", [](std::uint32_t v) { return Converter::GetLittleEndian(v); }, "value",
            "The bytes of an unsigned 32-bit integer in little-endian order.")
        .Static(
            "swapByteOrder", [](std::int32_t v) { return Converter::swapByteOrder(v); }, "value",
            "A 32-bit integer with its bytes reversed.")
        .Static(
            "swapByteOrderUInt16", [](std::uint16_t v) { return Converter::swapByteOrder(v); }, "value",
            "A 16-bit integer with its bytes reversed.")
        .Static(
            "swapByteOrderInt64", [](std::int64_t v) { return Converter::swapByteOrder(v); }, "value",
            "A 64-bit integer with its bytes reversed.")
        .Constant("IsLittleEndian", Converter::IsLittleEndian ? 1 : 0);

    using B = Skynet::Bytes;
    // DesDecode and MD5 go through L::Overload because the bare address of an overloaded function
    // is ambiguous; the others are passed directly, and giving one of them a second overload would
    // call for the same treatment. In a key exchange each side keeps a private key, sends the peer
    // the result of DHExchange on it, and passes its own private key and the peer's public one to
    // DHSecret, in that order, which yields the same secret on both sides. Hex text takes two
    // characters per byte, so an 8-byte key becomes 16 characters.
    Bind<Crypt>("Skynet.Crypt")
        .Summary("The session crypto on byte strings.")
        .Static("DesEncode", &Crypt::DesEncode, "key, text", "Bytes encrypted with a DES key.")
        .Static("DesDecode", L::Overload<B(const B&, const B&)>(&Crypt::DesDecode), "key, text",
                "Bytes decrypted with a DES key.")
        .Static("HashKey", &Crypt::HashKey, "key", "The 8-byte hash of a key.")
        .Static("HMAC64", &Crypt::HMAC64, "x, y", "The 64-bit HMAC of two 8-byte keys.")
        .Static("HMAC64_MD5", &Crypt::HMAC64_MD5, "x, y", "The 64-bit HMAC-MD5 of two 8-byte keys.")
        .Static("HMAC_HASH", &Crypt::HMAC_HASH, "x, text", "The 64-bit keyed hash of a text.")
        .Static("DHExchange", &Crypt::DHExchange, "x", "The public key of a private one (Diffie-Hellman).")
        .Static("DHSecret", &Crypt::DHSecret, "x, y",
                "The shared secret of a private key and the peer's public one.")
        .Static("RandomKey", &Crypt::RandomKey, "8 random bytes.")
        .Static("RandomNum", &Crypt::RandomNum, "A random integer.")
        .Static("GetTimeStamp", &Crypt::GetTimeStamp, "Seconds since 1970.")
        .Static("HexEncode", &Crypt::HexEncode, "text", "Hexadecimal text of bytes.")
        .Static("HexDecode", &Crypt::HexDecode, "text", "Bytes from hexadecimal text.")
        .Static("Base64Encode", &Crypt::Base64Encode, "data", "Base64 text of bytes.")
        .Static("Base64Decode", &Crypt::Base64Decode, "text", "Bytes from base64 text.")
        .Static("MD5", L::Overload<B(const B&)>(&Crypt::MD5), "data", "MD5 digest of data.")
        .Static("SHA1", &Crypt::SHA1, "data", "SHA-1 digest of data.")
        .Static("HMAC_MD5", &Crypt::HMAC_MD5, "key, data", "HMAC-MD5 of data with a key.")
        .Static("HMAC_SHA1", &Crypt::HMAC_SHA1, "key, data", "HMAC-SHA1 of data with a key.");
}

}  // namespace Framework::Lua::Bindings
