#pragma once
// Build constants of the bundle layout. The running app uses the folder name;
// the rest describe how the content is built (see tools/content).
#include <string_view>

namespace Framework::Asset {

class AssetBundleConfig {
public:
    // Folder of the bundles below the data folder and the built-in content folder.
    static constexpr std::string_view AssetBundlesFolderName = "AssetBundles";
    // Extension of bundle files.
    static constexpr std::string_view AssetBundleExtension = ".ab";
    // Prefix of every full asset path.
    static constexpr std::string_view AssetRootPath = "Assets/AssetsPackages/";
    // Bundle names that mean "the bundle of the current language".
    static constexpr std::string_view LanguageBundlePrefix = "languages/language";
};

}  // namespace Framework::Asset
