// 0-packed messages: unpack refuses truncated input; what unpacks packs and
// unpacks back to the same bytes.
#include <string>

#include "engine/sproto/Wire.h"
#include "fuzz/FuzzCommon.h"

namespace S = Engine::Sproto;

// Unpacks the raw input and compares the outcome with UnpackedSize, which has to agree on both
// refusal (-1) and length. Accepted output is then packed and unpacked again; the comparison is on
// the unpacked bytes, since the repacked form may differ from the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    S::Bytes in = FuzzSupport::Bytes(data, size);
    std::string out;
    bool ok = S::Unpack(in, out);
    std::int64_t expected = S::UnpackedSize(in);
    if (!ok) {
        FuzzSupport::Check(expected == -1 && out.empty(), "a refused input left output or a size");
        return 0;
    }
    FuzzSupport::Check(static_cast<std::int64_t>(out.size()) == expected,
                       "unpacked size differs from its count");
    FuzzSupport::Check(out.size() % 8 == 0, "unpacked size is not whole groups");
    // A 3-byte input may give at most 8 * 3 + 8 = 32 bytes.
    FuzzSupport::Check(out.size() <= 8 * size + 8, "unpacked more than eight times the input");
    std::string repacked = S::Pack(S::AsBytes(out));
    std::string back;
    FuzzSupport::Check(S::Unpack(S::AsBytes(repacked), back) && back == out, "pack does not unpack back");
    return 0;
}
