/*
 * Reads one load-info record from the start of the input and checks that an accepted one survives
 * being written and read again.
 */
#include "framework/records/BinaryFileTools.h"
#include "fuzz/FuzzCommon.h"

using Framework::Asset::BinaryFileTools;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = FuzzSupport::Bytes(data, size);
    Framework::Asset::ABFileLoadInfo info;
    std::size_t index = 0;
    if (!BinaryFileTools::TryGetABLoadInfo(bytes, index, info)) {
        FuzzSupport::Check(index == 0, "failed read moved the position");
        FuzzSupport::Check(info == Framework::Asset::ABFileLoadInfo{}, "failed read left output");
        return 0;
    }
    // Bytes may follow the record in the input, so index can stop before size; the rewritten
    // buffer holds this record alone and must be used up exactly.
    FuzzSupport::Check(index <= size, "position past the end");
    BinaryFileTools::ByteList again;
    BinaryFileTools::ToBytes(again, info);
    Framework::Asset::ABFileLoadInfo back;
    std::size_t at = 0;
    FuzzSupport::Check(BinaryFileTools::TryGetABLoadInfo(again, at, back), "rewritten record unreadable");
    FuzzSupport::Check(back == info && at == again.size(), "round trip changed the record");
    return 0;
}
