// The handshake crypto's decoders (DES, hex, Base64) on any bytes; what they
// decode from an encoding must be what was encoded.
#include <stdexcept>
#include <string_view>

#include "framework/network/Crypt.h"
#include "fuzz/FuzzCommon.h"

using Skynet::Crypt;
using Bytes = std::vector<std::uint8_t>;

// Byte 0 modulo 3 picks DES, hex or Base64, the next eight bytes are the key, and the remainder is
// the payload. The chosen case first decodes the payload as it came, where an exception counts as
// a refusal. It then encodes the payload and decodes the result, which must give the payload back;
// that step stands outside the try, so a throw there is not swallowed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One selector byte plus eight key bytes. An input of exactly 9 bytes passes and runs the
    // round trip on an empty payload.
    if (size < 9) return 0;
    const Bytes key(data + 1, data + 9);
    const Bytes rest(data + 9, data + size);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    switch (data[0] % 3) {
        case 0: {
            Bytes out(rest.size());
            try {
                (void)Crypt::DesDecode(key, rest);
                int n = Crypt::DesDecode(key, rest, out);
                FuzzSupport::Check(n >= 0 && static_cast<std::size_t>(n) <= rest.size(), "pad length");
            } catch (const std::exception&) {
            }
            FuzzSupport::Check(Crypt::DesDecode(key, Crypt::DesEncode(key, rest)) == rest,
                               "DES does not decode what it encoded");
            break;
        }
        case 1:
            try {
                (void)Crypt::HexDecode(text);
            } catch (const std::exception&) {
            }
            FuzzSupport::Check(Crypt::HexDecode(Crypt::HexEncode(rest)) == rest, "hex round trip");
            break;
        case 2:
            try {
                (void)Crypt::Base64Decode(text);
            } catch (const std::exception&) {
            }
            FuzzSupport::Check(Crypt::Base64Decode(Crypt::Base64Encode(rest)) == rest, "Base64 round trip");
            break;
    }
    return 0;
}
