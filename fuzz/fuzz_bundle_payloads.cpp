// Payloads of every bundle asset type (images, audio, records, templates,
// materials, atlases, text), loaded through a bundle as the client loads them.
// The first byte picks the type.
// Its own copy of the image reader, for the size check below.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <string>
#include <vector>

#include "engine/assetbundle/AssetBundle.h"
#include "engine/assetbundle/AssetBundleFile.h"
#include "fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::QuietConsole();
    if (size < 1) return 0;
    const auto type = static_cast<Engine::BundleAssetType>(1 + data[0] % 8);
    std::vector<std::uint8_t> payload(data + 1, data + size);
    // Large images only cost time here (the size limit has its own test): keep
    // the fuzzer on the decoders' logic.
    int w = 0, h = 0, channels = 0;
    if (!payload.empty() &&
        stbi_info_from_memory(payload.data(), static_cast<int>(payload.size()), &w, &h, &channels) &&
        static_cast<long>(w) * h > 256 * 256)
        return 0;
    Engine::AssetBundleFileWriter writer("fuzz.ab");
    writer.Add("assets/fuzz/a.bin", type, std::move(payload));
    // A second image, for references from materials, atlases and templates.
    writer.Add("assets/fuzz/white.png", Engine::BundleAssetType::Texture2D, std::string_view("not a png"));
    auto bundle = Engine::AssetBundle::LoadFromMemory(writer.ToBytes());
    FuzzSupport::Check(bundle != nullptr, "a written bundle does not load");
    try {
        (void)bundle->LoadAsset("assets/fuzz/a.bin");
    } catch (const std::exception&) {
        // Refusals are errors by design; only crashes and undefined behaviour count.
    }
    bundle->Unload(true);
    return 0;
}
