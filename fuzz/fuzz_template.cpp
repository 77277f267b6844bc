// Template documents from bundles: whatever the reader accepts is written back
// and must read again to the same document.
#include <string>
#include <string_view>

#include "engine/core/Serialization.h"
#include "fuzz/FuzzCommon.h"

// Reads the input as a template document, writes it out, reads that text and writes it once more.
// The two written texts are compared, not the input with the first, because an accepted document
// may be formatted differently from what ToJson prints.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::QuietConsole();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Engine::Prefab::LoadOptions options;
    options.name = "fuzz";
    // Resolves every asset reference to null, so the result depends on the document alone; both
    // reads use the same options.
    options.resolver = [](const Engine::AssetRequest&) { return std::shared_ptr<Engine::Object>(); };
    std::shared_ptr<Engine::Prefab> prefab;
    try {
        prefab = Engine::Prefab::FromJson(text, options);
    } catch (const Engine::SerializationError&) {
        return 0;
    }
    FuzzSupport::Check(prefab && prefab->Root(), "accepted document without a root");
    const std::string once = prefab->ToJson(false);
    std::shared_ptr<Engine::Prefab> again;
    try {
        again = Engine::Prefab::FromJson(once, options);
    } catch (const Engine::SerializationError&) {
        FuzzSupport::Fail("the rewrite of an accepted document does not read");
    }
    FuzzSupport::Check(again->ToJson(false) == once, "the rewrite is not stable");
    return 0;
}
