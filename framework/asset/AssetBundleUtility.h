#pragma once
// Where a bundle's files are: the downloaded copy in the data folder, the
// built-in copy in the streaming-assets folder, the remote copy on the content
// server; and the language-bundle naming rule.
//
// Bundle names become file paths and addresses, so every place is built only
// for a safe name (Framework::Asset::BundleNames); an unsafe one gives an empty
// result (logged).
#include <string>
#include <string_view>

namespace Framework::Asset {

class AssetBundleUtility {
public:
    // {data folder}/AssetBundles/{name}, "/" separators: the path the updater
    // downloads the bundle to.
    static std::string GetPersistentDataPath(std::string_view bundleName);
    // {streaming-assets folder}/AssetBundles/{name}.
    static std::string GetStreamingAssetsPath(std::string_view bundleName);
    // URL_UPDATE + the name (each segment percent-encoded).
    static std::string GetRemoteUrl(std::string_view bundleName);

    // Turns the bundle name in `path` into the file to load: false with the
    // downloaded-copy path while the updater reports that file as downloading;
    // else true with the downloaded copy when it exists; else true with the
    // built-in copy. An unsafe name: false with an empty path.
    static bool GetAssetBundleFileUrl(std::string& path);

    // Whether the name means the current language's bundle.
    static bool IsLanguageBundle(std::string_view bundleName);
    // The cache key of a requested name: "languages/language" for language
    // bundles, the name itself otherwise.
    static std::string GetBundleKey(std::string_view bundleName);
    // The file name: "languages/language." + AppConst::LANGUAGES + ".ab" for
    // language bundles, the name itself otherwise.
    static std::string AmendAssetBundleName(std::string_view bundleName);

    static bool FileExists(const std::string& path);
};

}  // namespace Framework::Asset
