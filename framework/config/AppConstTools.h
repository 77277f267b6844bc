#pragma once
// The channel configuration fetch: at start the client asks the configuration
// server for a small record naming its channel and game server, and applies it
// when it arrives.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace Framework::Core {

class AppConstTools {
public:
    // Configuration server base address (a build setting; ends in "/").
    static std::string HttpHead();

    // True when the entry component's Channel, Target, Mode and Area are all set.
    static bool CheckCanGet();

    // "{HttpHead}{channel}.{target}.{mode}.{area}.bytes"
    static std::string ConfigAddress(std::string_view channel, std::string_view target, std::string_view mode,
                                     std::string_view area);

    // Starts the fetch as a routine and returns at once; WebRequestCallBack gets
    // the bytes. Logs "读取oss文件失败!" and does nothing when CheckCanGet fails.
    static void GetOssConfig();

    // Applies a fetched record. A record that does not read, or whose port is
    // outside 1 to 65535, changes nothing; one warning line gives the reason
    // and the address the record came from (`address`, empty when unknown).
    static void WebRequestCallBack(std::span<const std::uint8_t> info);
    static void WebRequestCallBack(std::span<const std::uint8_t> info, const std::string& address);

    // ---- where the fetch gets its inputs (wired to the entry component and
    // the one-shot HTTP read; replaceable for tests and tools) ----
    struct SceneStrings {
        std::string Channel, Target, Mode, Area;
    };
    using SceneSource = std::function<std::optional<SceneStrings>()>;
    using FetchStarter =
        std::function<void(const std::string& url, std::function<void(std::span<const std::uint8_t>)> done)>;
    // Empty functions restore the built-in wiring.
    static void SetSceneSource(SceneSource source);
    static void SetFetchStarter(FetchStarter starter);
    // What runs when no starter is set: the app installs the one-shot HTTP read.
    // Without either the fetch reports that it cannot run.
    static void SetDefaultFetchStarter(FetchStarter starter);
};

}  // namespace Framework::Core
