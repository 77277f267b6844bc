// The scene description given to `emberstride run --scene`: refused with a
// one-line reason or read; never a crash.
#include <stdexcept>
#include <string>

#include "app/AppOptions.h"
#include "fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)Emberstride::ParseScene(text, "scene.json");
    } catch (const std::runtime_error& e) {
        FuzzSupport::Check(std::string(e.what()).find('\n') == std::string::npos,
                           "a reason of several lines");
    }
    return 0;
}
