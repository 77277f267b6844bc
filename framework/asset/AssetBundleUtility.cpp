/*
 * Turns bundle names into places to load from, and decides which place wins. The three place
 * builders send the name through Refuse before anything is built from it, so an empty string means
 * the name was refused or no place could be made. GetAssetBundleFileUrl joins the local two: it
 * tries the downloaded copy first and falls back to the built-in one. The language functions rest
 * on a single prefix test, from which both the cache key and the file name follow. Nothing here
 * keeps state between calls.
 */
#include "framework/asset/AssetBundleUtility.h"

#include <algorithm>
#include <filesystem>

#include "api/updater/IUpdaterManager.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "framework/asset/AssetBundleConfig.h"
#include "framework/config/AppConst.h"
#include "framework/config/UpdaterConst.h"
#include "framework/core/Global.h"
#include "framework/records/BundleNames.h"

namespace Framework::Asset {

namespace {
std::string Slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// True means the caller must stop. Callers put it first in an || chain, so the path and address
// builders after it never see a refused name.
bool Refuse(std::string_view name) {
    if (BundleNames::IsSafe(name)) return false;
    Engine::Console::LogError("bundle name refused: \"" + BundleNames::Printable(name) + "\" (" +
                              std::string(BundleNames::WhyUnsafe(name)) + ")");
    return true;
}
}  // namespace

std::string AssetBundleUtility::GetPersistentDataPath(std::string_view bundleName) {
    std::filesystem::path p;
    if (Refuse(bundleName) || !Updater::UpdaterConst::TryGetBundlePath(bundleName, p)) return {};
    return Slashes(p.string());
}

std::string AssetBundleUtility::GetStreamingAssetsPath(std::string_view bundleName) {
    std::filesystem::path p;
    std::filesystem::path root = std::filesystem::path(Engine::Application::StreamingAssetsPath()) /
                                 std::string(AssetBundleConfig::AssetBundlesFolderName);
    if (Refuse(bundleName) || !BundleNames::TryGetLocalPath(root, bundleName, p)) return {};
    return Slashes(p.string());
}

std::string AssetBundleUtility::GetRemoteUrl(std::string_view bundleName) {
    std::string url;
    if (Refuse(bundleName) || !Updater::UpdaterConst::TryGetBundleUrl(bundleName, url)) return {};
    return url;
}

bool AssetBundleUtility::GetAssetBundleFileUrl(std::string& path) {
    // The name is copied because path is both input and output, and the fallback below still needs
    // the name.
    std::string name = path;
    path = GetPersistentDataPath(name);
    if (path.empty()) return false;
    // Asked before the existence test, since a file still being written may already exist. Without
    // an updater this check is skipped.
    if (auto* updater = Core::Global::UpdaterManager(); updater && updater->CheckFileDownloading(path))
        return false;
    if (FileExists(path)) return true;
    // The built-in file is not looked for, so true names a place and does not promise a file.
    path = GetStreamingAssetsPath(name);
    return true;
}

bool AssetBundleUtility::IsLanguageBundle(std::string_view bundleName) {
    // substr cuts at the end of a shorter name, so "lang" simply compares unequal, while
    // "languages/language.en.ab" matches.
    return bundleName.substr(0, AssetBundleConfig::LanguageBundlePrefix.size()) ==
           AssetBundleConfig::LanguageBundlePrefix;
}

std::string AssetBundleUtility::GetBundleKey(std::string_view bundleName) {
    return IsLanguageBundle(bundleName) ? std::string(AssetBundleConfig::LanguageBundlePrefix)
                                        : std::string(bundleName);
}

std::string AssetBundleUtility::AmendAssetBundleName(std::string_view bundleName) {
    if (!IsLanguageBundle(bundleName)) return std::string(bundleName);
    // Whatever followed the prefix is replaced: with LANGUAGES "en", "languages/language" becomes
    // "languages/language.en.ab".
    return std::string(AssetBundleConfig::LanguageBundlePrefix) + "." + Core::AppConst::LANGUAGES +
           std::string(AssetBundleConfig::AssetBundleExtension);
}

bool AssetBundleUtility::FileExists(const std::string& path) {
    // The error_code form makes a failed lookup give false instead of throwing; a folder gives
    // false too.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace Framework::Asset
