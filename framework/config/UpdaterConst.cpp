/*
 * Builds the addresses and local paths of update content from the build settings, the AppInfo
 * constants and a bundle name. URL_UPDATE extends the cleaned root, and the per-bundle methods add
 * a checked name to it or to the local bundle folder. Nothing is cached, so each call reads the
 * settings again.
 */
#include "framework/config/UpdaterConst.h"

#include "api/core/BuildSettings.h"
#include "engine/core/Application.h"
#include "framework/config/AppInfo.h"
#include "framework/records/BundleNames.h"

namespace Framework::Updater {

using Framework::Asset::BundleNames;
using Framework::Core::AppInfo;

std::string UpdaterConst::_url_root() {
    std::string root = Framework::Core::BuildSettings::ContentRoot();
    // A root ending in "//" loses both slashes, so the "/game/" added by URL_UPDATE does not
    // double the separator.
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root;
}

std::string UpdaterConst::URL_UPDATE() {
    // With the present AppInfo values the part after the root is
    // "/game/emberstride/zh_cn/quillmere/android/release/".
    std::string url = _url_root();
    url.append("/game/")
        .append(AppInfo::GameDefineName)
        .append("/")
        .append(AppInfo::GameArea)
        .append("/")
        .append(AppInfo::GameAgencyName)
        .append("/")
        .append(AppInfo::GamePlatform)
        .append("/")
        .append(Framework::Core::ToString(AppInfo::GameMode))
        .append("/");
    return url;
}

std::filesystem::path UpdaterConst::PATH_UPDATE_FILE() {
    return std::filesystem::path(Engine::Application::DataPath()) / std::string(NAME_BUNDLE_FOLDER);
}

bool UpdaterConst::TryGetBundleUrl(std::string_view abName, std::string& out) {
    if (!BundleNames::IsSafe(abName)) return false;
    out = URL_UPDATE() + BundleNames::EncodeUrlPath(abName);
    return true;
}

bool UpdaterConst::TryGetBundlePath(std::string_view abName, std::filesystem::path& out) {
    return BundleNames::TryGetLocalPath(PATH_UPDATE_FILE(), abName, out);
}

bool UpdaterConst::TryGetRecordPath(std::string_view abName, std::filesystem::path& out) {
    // The bare name is checked by itself because TryGetLocalPath only sees it with the suffix:
    // "ui" becomes "uiFileInfo.bytes".
    if (!BundleNames::IsSafe(abName)) return false;
    return BundleNames::TryGetLocalPath(PATH_UPDATE_FILE(), std::string(abName) + std::string(NAME_FILE_INFO),
                                        out);
}

}  // namespace Framework::Updater
