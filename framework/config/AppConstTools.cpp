/*
 * Fetches the channel configuration and applies it to AppConst. The scene source supplies four
 * strings that form the address, a registered starter does the download, and the callback parses
 * and checks the bytes before anything is stored. Source and starter must be set before
 * GetOssConfig is called; otherwise it logs an error and returns.
 */
#include "framework/config/AppConstTools.h"

#include "api/core/BuildSettings.h"
#include "engine/core/Console.h"
#include "framework/config/AppConst.h"
#include "framework/records/BinaryFileTools.h"

namespace Framework::Core {

namespace {

// A local static is built on first use, so registering works even during static initialisation of
// other code.
AppConstTools::SceneSource& SceneSourceSlot() {
    static AppConstTools::SceneSource source;
    return source;
}

AppConstTools::FetchStarter& FetchStarterSlot() {
    static AppConstTools::FetchStarter starter;
    return starter;
}
AppConstTools::FetchStarter& DefaultFetchStarterSlot() {
    static AppConstTools::FetchStarter starter;
    return starter;
}

std::optional<AppConstTools::SceneStrings> ReadSceneStrings() {
    if (auto& source = SceneSourceSlot()) return source();
    return std::nullopt;
}

}  // namespace

std::string AppConstTools::HttpHead() {
    return BuildSettings::ConfigUrl();
}

bool AppConstTools::CheckCanGet() {
    auto s = ReadSceneStrings();
    return s && !s->Channel.empty() && !s->Target.empty() && !s->Mode.empty() && !s->Area.empty();
}

// The parts are joined with dots after the head: "a", "b", "c" and "d" give the head plus
// "a.b.c.d.bytes".
std::string AppConstTools::ConfigAddress(std::string_view channel, std::string_view target,
                                         std::string_view mode, std::string_view area) {
    std::string url = HttpHead();
    url.append(channel).append(".").append(target).append(".").append(mode).append(".").append(area).append(
        ".bytes");
    return url;
}

void AppConstTools::GetOssConfig() {
    if (!CheckCanGet()) {
        Engine::Console::LogError("读取oss文件失败!");
        return;
    }
    // The source is asked again here, so it must give the same answer as it gave to the check.
    auto s = *ReadSceneStrings();
    const std::string url = ConfigAddress(s.Channel, s.Target, s.Mode, s.Area);
    // Holds its own copy of the address, since the download may finish after this function has
    // returned.
    auto done = [url](std::span<const std::uint8_t> bytes) { WebRequestCallBack(bytes, url); };
    // A starter set explicitly wins over the default one.
    if (auto& starter = FetchStarterSlot()) {
        starter(url, done);
    } else if (auto& fallback = DefaultFetchStarterSlot()) {
        fallback(url, done);
    } else {
        Engine::Console::LogError("channel configuration fetch is not available in this build: " + url);
    }
}

void AppConstTools::WebRequestCallBack(std::span<const std::uint8_t> info) {
    WebRequestCallBack(info, "");
}

// Reads into a local record, so a rejected one leaves the current values untouched.
void AppConstTools::WebRequestCallBack(std::span<const std::uint8_t> info, const std::string& address) {
    const std::string from = address.empty() ? std::string() : " from " + address;
    ApkConfigInfo record;
    std::string error;
    if (!Framework::Asset::BinaryFileTools::TryGetApkConfigInfo(info, record, &error)) {
        Engine::Console::LogWarning("channel configuration" + from +
                                    " not applied: the record does not read (" +
                                    (error.empty() ? std::string("no reason given") : error) + ")");
        return;
    }
    // Ports 1 and 65535 pass; 0 and 65536 are refused.
    if (record.Port < 1 || record.Port > 65535) {
        Engine::Console::LogWarning("channel configuration" + from + " not applied: port " +
                                    std::to_string(record.Port) + " is outside 1 to 65535 (" +
                                    record.DebugAll() + ")");
        return;
    }
    AppConst::SetApkInfo(record);
    Engine::Console::Log(record.DebugAll());
}

void AppConstTools::SetSceneSource(SceneSource source) {
    SceneSourceSlot() = std::move(source);
}

// Setting an empty starter brings the default back into use.
void AppConstTools::SetFetchStarter(FetchStarter starter) {
    FetchStarterSlot() = std::move(starter);
}

void AppConstTools::SetDefaultFetchStarter(FetchStarter starter) {
    DefaultFetchStarterSlot() = std::move(starter);
}

}  // namespace Framework::Core
