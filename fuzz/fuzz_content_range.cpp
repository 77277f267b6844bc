// Both readers of a Content-Range answer header: the engine download handler's
// start check and the full parse the downloader uses.
#include <string>

#include "engine/web/ContentRange.h"
#include "engine/web/DownloadHandler.h"
#include "fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string value(reinterpret_cast<const char*>(data), size);
    auto start = Engine::ContentRangeStart(value);
    auto range = Engine::ParseContentRange(value);
    if (range && range->first)
        FuzzSupport::Check(range->last && *range->first >= 0 && *range->last >= *range->first,
                           "a range that ends before it starts");
    // Where both read a first byte it is the same.
    if (range && range->first && start)
        FuzzSupport::Check(*start == static_cast<std::uint64_t>(*range->first),
                           "the two readers disagree on the first byte");
    return 0;
}
