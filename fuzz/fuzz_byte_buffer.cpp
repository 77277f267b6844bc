// Reads of a received message buffer in any order: a short read throws
// std::out_of_range, nothing reads past the data.
#include <stdexcept>
#include <vector>

#include "framework/network/ByteBuffer.h"
#include "fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first bytes choose the reads (low 3 bits each), the rest is the message.
    const std::size_t ops = std::min<std::size_t>(data[0] % 16 + 1, size - 1);
    std::vector<std::uint8_t> message(data + 1 + ops, data + size);
    Framework::Network::ByteBuffer buffer(message);
    for (std::size_t i = 0; i < ops; ++i) {
        try {
            switch (data[1 + i] % 8) {
                case 0:
                    (void)buffer.ReadByte();
                    break;
                case 1:
                    (void)buffer.ReadShort();
                    break;
                case 2:
                    (void)buffer.ReadInt();
                    break;
                case 3:
                    (void)buffer.ReadLong();
                    break;
                case 4:
                    (void)buffer.ReadFloat();
                    break;
                case 5:
                    (void)buffer.ReadDouble();
                    break;
                case 6:
                    (void)buffer.ReadString();
                    break;
                case 7:
                    (void)buffer.ReadBytes();
                    break;
            }
        } catch (const std::out_of_range&) {
            return 0;
        }
    }
    return 0;
}
