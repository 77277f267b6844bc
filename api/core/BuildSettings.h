#pragma once
// Addresses and identifiers compiled into the client (CMake cache variables
// EMBER_CONTENT_ROOT, EMBER_CONFIG_URL, EMBER_REPORT_URL, EMBER_DEV_SERVER,
// EMBER_BUILD_TAG, EMBER_APP_VERSION). The executable may override them at boot,
// before the App starts; readers take the value at use. Thread-safe.
#include <mutex>
#include <string>

#ifndef EMBER_CONTENT_ROOT
#define EMBER_CONTENT_ROOT "http://127.0.0.1:18080"
#endif
#ifndef EMBER_CONFIG_URL
#define EMBER_CONFIG_URL "http://127.0.0.1:18080/configs/"
#endif
#ifndef EMBER_REPORT_URL
#define EMBER_REPORT_URL ""
#endif
#ifndef EMBER_DEV_SERVER
#define EMBER_DEV_SERVER "127.0.0.1"
#endif
#ifndef EMBER_BUILD_TAG
#define EMBER_BUILD_TAG "dev"
#endif
#ifndef EMBER_APP_VERSION
#define EMBER_APP_VERSION "1.0.0"
#endif

namespace Framework::Core {

class BuildSettings {
public:
    // Root address of the content server (update folders hang below it).
    static std::string ContentRoot() { return Get(&Values::contentRoot); }
    static void SetContentRoot(std::string v) { Set(&Values::contentRoot, std::move(v)); }
    // Base address of the channel configuration records.
    static std::string ConfigUrl() { return Get(&Values::configUrl); }
    static void SetConfigUrl(std::string v) { Set(&Values::configUrl, std::move(v)); }
    // Error-report endpoint (HTTP POST, plain text); empty: reports are not uploaded.
    static std::string ReportUrl() { return Get(&Values::reportUrl); }
    static void SetReportUrl(std::string v) { Set(&Values::reportUrl, std::move(v)); }
    // Host of the development game server.
    static std::string DevServer() { return Get(&Values::devServer); }
    static void SetDevServer(std::string v) { Set(&Values::devServer, std::move(v)); }
    // Build tag written into error reports.
    static std::string BuildTag() { return Get(&Values::buildTag); }
    static void SetBuildTag(std::string v) { Set(&Values::buildTag, std::move(v)); }
    // App version the build was made as (the installed version is Engine::Application::Version).
    static std::string AppVersion() { return Get(&Values::appVersion); }
    static void SetAppVersion(std::string v) { Set(&Values::appVersion, std::move(v)); }

    // Back to the compiled values.
    static void Reset() {
        std::lock_guard lock(Mutex());
        Store() = Values{};
    }

private:
    struct Values {
        std::string contentRoot = EMBER_CONTENT_ROOT;
        std::string configUrl = EMBER_CONFIG_URL;
        std::string reportUrl = EMBER_REPORT_URL;
        std::string devServer = EMBER_DEV_SERVER;
        std::string buildTag = EMBER_BUILD_TAG;
        std::string appVersion = EMBER_APP_VERSION;
    };
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static Values& Store() {
        static Values v;
        return v;
    }
    static std::string Get(std::string Values::*field) {
        std::lock_guard lock(Mutex());
        return Store().*field;
    }
    static void Set(std::string Values::*field, std::string v) {
        std::lock_guard lock(Mutex());
        Store().*field = std::move(v);
    }
};

}  // namespace Framework::Core
