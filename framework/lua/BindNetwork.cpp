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

void BindNetwork() {
    // Its constructors come with its events (BindEvents).
    Bind<Networker>("Framework.Network.Networker")
        .Property("Host", &Networker::Host)
        .Property("Port", &Networker::Port)
        .Property("IsConnected", &Networker::IsConnected)
        .Method("Connect", &Networker::Connect)
        .Method("Write", &Networker::Write)
        .Method("Close", &Networker::Close)
        .Constant("READ_BUFFER_SIZE", static_cast<lua_Integer>(Networker::READ_BUFFER_SIZE));

    Bind<ByteBuffer>("Framework.Network.ByteBuffer")
        .Constructor<>()
        .Constructor<const Bytes&>()
        .Method("WriteByte", &ByteBuffer::WriteByte)
        .Method("WriteShort", &ByteBuffer::WriteShort)
        .Method("WriteInt", &ByteBuffer::WriteInt)
        .Method("WriteLong", &ByteBuffer::WriteLong)
        .Method("WriteFloat", &ByteBuffer::WriteFloat)
        .Method("WriteDouble", &ByteBuffer::WriteDouble)
        .Method("WriteString", &ByteBuffer::WriteString)
        .Method("WriteBytes", &ByteBuffer::WriteBytes)
        .Method("ReadByte", &ByteBuffer::ReadByte)
        .Method("ReadShort", &ByteBuffer::ReadShort)
        .Method("ReadInt", &ByteBuffer::ReadInt)
        .Method("ReadLong", &ByteBuffer::ReadLong)
        .Method("ReadFloat", &ByteBuffer::ReadFloat)
        .Method("ReadDouble", &ByteBuffer::ReadDouble)
        .Method("ReadString", &ByteBuffer::ReadString)
        .Method("ReadBytes", &ByteBuffer::ReadBytes)
        .Method("ToBytes", &ByteBuffer::ToBytes)
        .Method("Flush", &ByteBuffer::Flush)
        .Method("Close", &ByteBuffer::Close)
        .Property("CanRead", &ByteBuffer::CanRead)
        .Property("CanWrite", &ByteBuffer::CanWrite)
        .Property("Remaining", &ByteBuffer::Remaining);

    // Lua integers are 64-bit: each width gets its own name.
    Bind<Converter>("Framework.Network.Converter")
        .Static("GetBigEndian", [](std::int32_t v) { return Converter::GetBigEndian(v); })
        .Static("GetBigEndianUInt16", [](std::uint16_t v) { return Converter::GetBigEndian(v); })
        .Static("GetBigEndianUInt32", [](std::uint32_t v) { return Converter::GetBigEndian(v); })
        .Static("GetBigEndianInt64", [](std::int64_t v) { return Converter::GetBigEndian(v); })
        .Static("GetBigEndianFloat", [](float v) { return Converter::GetBigEndian(v); })
        .Static("GetBigEndianDouble", [](double v) { return Converter::GetBigEndian(v); })
        .Static("GetLittleEndian", [](std::int32_t v) { return Converter::GetLittleEndian(v); })
        .Static("GetLittleEndianUInt16", [](std::uint16_t v) { return Converter::GetLittleEndian(v); })
        .Static("GetLittleEndianUInt32", [](std::uint32_t v) { return Converter::GetLittleEndian(v); })
        .Static("swapByteOrder", [](std::int32_t v) { return Converter::swapByteOrder(v); })
        .Static("swapByteOrderUInt16", [](std::uint16_t v) { return Converter::swapByteOrder(v); })
        .Static("swapByteOrderInt64", [](std::int64_t v) { return Converter::swapByteOrder(v); })
        .Constant("IsLittleEndian", Converter::IsLittleEndian ? 1 : 0);

    using B = Skynet::Bytes;
    Bind<Crypt>("Skynet.Crypt")
        .Static("DesEncode", &Crypt::DesEncode)
        .Static("DesDecode", L::Overload<B(const B&, const B&)>(&Crypt::DesDecode))
        .Static("HashKey", &Crypt::HashKey)
        .Static("HMAC64", &Crypt::HMAC64)
        .Static("HMAC64_MD5", &Crypt::HMAC64_MD5)
        .Static("HMAC_HASH", &Crypt::HMAC_HASH)
        .Static("DHExchange", &Crypt::DHExchange)
        .Static("DHSecret", &Crypt::DHSecret)
        .Static("RandomKey", &Crypt::RandomKey)
        .Static("RandomNum", &Crypt::RandomNum)
        .Static("GetTimeStamp", &Crypt::GetTimeStamp)
        .Static("HexEncode", &Crypt::HexEncode)
        .Static("HexDecode", &Crypt::HexDecode)
        .Static("Base64Encode", &Crypt::Base64Encode)
        .Static("Base64Decode", &Crypt::Base64Decode)
        .Static("MD5", L::Overload<B(const B&)>(&Crypt::MD5))
        .Static("SHA1", &Crypt::SHA1)
        .Static("HMAC_MD5", &Crypt::HMAC_MD5)
        .Static("HMAC_SHA1", &Crypt::HMAC_SHA1);
}

}  // namespace Framework::Lua::Bindings
