#pragma once
// Addresses and names of the update documents: the content server folder of
// this build line and the local folder of downloaded bundles.
//
// The addresses are computed on each read from the current build settings, so
// a content root given to the executable at start is honoured.
#include <filesystem>
#include <string>
#include <string_view>

namespace Framework::Updater {

class UpdaterConst {
public:
    // Content server root address without a trailing "/".
    static std::string _url_root();

    // "{root}/game/{game}/{area}/{channel}/{platform}/{mode}/" from AppInfo.
    static std::string URL_UPDATE();

    static constexpr std::string_view NAME_VERSION = "Version.txt";
    static constexpr std::string_view NAME_UPDATE_INFO = "fileInfos.bytes";
    static constexpr std::string_view NAME_FILE_INFO = "FileInfo.bytes";
    static constexpr std::string_view NAME_SERVER_LIST = "server_list.lua";
    static constexpr std::string_view NAME_LOGIN_NOTICE = "login_notice.lua";
    static constexpr std::string_view NAME_UPDATE_URL = "update_url.txt";
    static constexpr std::string_view NAME_BUNDLE_FOLDER = "AssetBundles";

    static std::string URL_VERSION() { return URL_UPDATE() + std::string(NAME_VERSION); }
    static std::string URL_UPDATE_INFOS() { return URL_UPDATE() + std::string(NAME_UPDATE_INFO); }
    static std::string URL_SERVER_LIST() { return URL_UPDATE() + std::string(NAME_SERVER_LIST); }
    static std::string URL_LOGIN_NOTICE() { return URL_UPDATE() + std::string(NAME_LOGIN_NOTICE); }
    static std::string URL_UPDATE_URL() { return URL_UPDATE() + std::string(NAME_UPDATE_URL); }

    // The writable data folder joined with "AssetBundles".
    static std::filesystem::path PATH_UPDATE_FILE();

    // ---- per-bundle places; unsafe names (see Framework::Asset::BundleNames)
    // give false and leave out untouched ----
    // URL_UPDATE + the name, percent-encoded per segment.
    static bool TryGetBundleUrl(std::string_view abName, std::string& out);
    // PATH_UPDATE_FILE joined with the name.
    static bool TryGetBundlePath(std::string_view abName, std::filesystem::path& out);
    // The bundle's record file: the name with "FileInfo.bytes" appended, no dot.
    static bool TryGetRecordPath(std::string_view abName, std::filesystem::path& out);
};

}  // namespace Framework::Updater
