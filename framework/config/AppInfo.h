#pragma once
// Identity of this build: the channel, area, platform and mode it was made for.
// These values also name the content server folder the updates come from.
#include <string_view>

#include "framework/config/AppMode.h"
#include "framework/records/Version.h"

namespace Framework::Core {

class AppInfo {
public:
    static constexpr AppMode GameMode = AppMode::release;
    static constexpr std::string_view GameArea = "zh_cn";
    static constexpr std::string_view GamePlatform = "android";
    static constexpr int GameAgencyId = 6;
    static constexpr std::string_view GameAgencyName = "quillmere";
    static constexpr std::string_view GameDefineName = "emberstride";
    static constexpr std::string_view _gameVersion = "1.0.1";
    static constexpr Version GameVersion = *Version::TryParse(_gameVersion);
    static constexpr bool UpdateMode = true;

    static constexpr std::string_view ASSET_VERSION_FILE = "AssetVersion.bytes";
    static constexpr std::string_view DEFAULT_ASSET_VERSION = "1.0.1";

    // The local asset version: "AssetVersion.bytes" in the writable data folder
    // if it exists, otherwise 1.0.1. A malformed text throws std::invalid_argument.
    static Version AssetVersion();
};

}  // namespace Framework::Core
