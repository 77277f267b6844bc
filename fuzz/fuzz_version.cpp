// Version texts from the content server.
#include <string_view>

#include "framework/records/Version.h"
#include "fuzz/FuzzCommon.h"

using Framework::Core::Version;

// Parses the input as a version, prints it and parses that text again. The values must be equal,
// while the printed text itself may differ from the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto v = Version::TryParse(text);
    if (!v) return 0;
    auto again = Version::TryParse(v->ToString());
    FuzzSupport::Check(again && *again == *v, "printed version does not parse back equal");
    FuzzSupport::Check(v->Major() >= 0 && v->Minor() >= 0, "negative component");
    return 0;
}
