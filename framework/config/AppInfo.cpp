/*
 * Reads the local asset version from a file in the writable data folder, falling back to the
 * built-in default.
 */
#include "framework/config/AppInfo.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/core/Application.h"

namespace Framework::Core {

Version AppInfo::AssetVersion() {
    const std::filesystem::path file =
        std::filesystem::path(Engine::Application::DataPath()) / std::string(ASSET_VERSION_FILE);
    std::error_code ec;
    // With the error_code overload a failed status query counts as no file and gives the default
    // instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return Version::Parse(DEFAULT_ASSET_VERSION);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Version::Parse(text);
}

}  // namespace Framework::Core
