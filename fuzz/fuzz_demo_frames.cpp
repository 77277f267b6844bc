// The demo game server's frame stream, fed in pieces of any size: the frames
// taken must be the same whatever the split.
#include <vector>

#include "framework/network/DemoLogin.h"
#include "fuzz/FuzzCommon.h"

using Framework::Network::Bytes;
using Framework::Network::DemoFrameReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t piece = data[0] % 32 + 1;
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;
    auto frames = [&](std::size_t step) {
        DemoFrameReader reader;
        std::vector<Bytes> out;
        Bytes frame;
        for (std::size_t at = 0; at < length; at += step) {
            reader.Feed(stream + at, std::min(step, length - at));
            while (reader.Next(frame))
                out.push_back(frame);
        }
        return std::make_pair(out, reader.Buffered());
    };
    auto whole = frames(length ? length : 1);
    auto split = frames(piece);
    FuzzSupport::Check(whole == split, "frames depend on how the stream was split");
    return 0;
}
