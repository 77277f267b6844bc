/*
 * Holds the service ids chosen at build time and changes the server address and channel values at
 * run time. Values are stored as given; range checks belong to the caller.
 */
#include "framework/config/AppConst.h"

#include "api/core/BuildSettings.h"

#ifndef EMBER_BUGLY_APP_ID
// Used only when the build defines no id of its own.
#define EMBER_BUGLY_APP_ID "0000000000"
#endif
#ifndef EMBER_ANALYTICS_APP_ID
#define EMBER_ANALYTICS_APP_ID "00000000000000000000000000000000"
#endif

namespace Framework::Core {

std::string AppConst::BuglyAppID = EMBER_BUGLY_APP_ID;
std::string AppConst::AnalyticsAppID = EMBER_ANALYTICS_APP_ID;

void AppConst::SetApkInfo(const ApkConfigInfo& info) {
    GameAgencyId = info.Channel;
    GameAgency = info.ChannelName;
    Host = info.Host;
    Port = info.Port;
}

// Channel id and name stay as they are.
void AppConst::SetEditorApkInfo() {
    Host = BuildSettings::DevServer();
    Port = EDITOR_PORT;
}

// Matches the exact text, so "01" or "4" gives no path.
std::optional<std::string_view> AppConst::GetHurtFontPath(std::string_view type) {
    if (type == HURT_FONT_TYPE_TYPE_1) return HURT_FONT_TYPE_PATH_1;
    if (type == HURT_FONT_TYPE_TYPE_2) return HURT_FONT_TYPE_PATH_2;
    if (type == HURT_FONT_TYPE_TYPE_3) return HURT_FONT_TYPE_PATH_3;
    return std::nullopt;
}

void AppConst::DebugInfo(std::string_view) {}

// Covers the four values SetApkInfo writes; service ids and language are left alone.
void AppConst::ResetRuntimeValues() {
    Host.clear();
    Port = 0;
    GameAgencyId = AppInfo::GameAgencyId;
    GameAgency = std::string(AppInfo::GameAgencyName);
}

}  // namespace Framework::Core
