#pragma once
// The demo content served as end-to-end tests need it: built into DIR/site
// with its built-in bundles in DIR/builtin (beside a copy of the executable's
// own), a channel configuration record naming the game server `host:port`,
// and the content server started on a loopback port. Header-only, so that
// only the tests that use it link the content tool.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tools/content/ContentBuild.h"
#include "tools/content/ContentConfig.h"
#include "tools/content/ContentServer.h"

namespace TestSupport {

class DemoSite {
public:
    DemoSite(const std::filesystem::path& dir, const std::string& gameHost, int gamePort)
        : _dir(dir), _server((Build(dir, gameHost, gamePort), dir / "site")) {
        _server.Start();
    }
    ~DemoSite() { _server.Stop(); }
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    static std::filesystem::path SourceDir() {
        const char* source = std::getenv("EMBER_SOURCE_DIR");
        if (!source) throw std::runtime_error("EMBER_SOURCE_DIR is not set");
        return source;
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(_server.Port()); }
    // The options of `emberstride run` for this site and the data folder DIR/data.
    std::string ClientOptions() const {
        return " --data " + (_dir / "data").string() + " --builtin " + (_dir / "builtin").string() +
               " --content-root " + BaseUrl() + " --config-url " + BaseUrl() + "/configs/";
    }
    void Stop() { _server.Stop(); }

private:
    static void Build(const std::filesystem::path& dir, const std::string& gameHost, int gamePort) {
        namespace fs = std::filesystem;
        const fs::path content = SourceDir() / "demo" / "content";
        fs::copy(ChildProcess::BinDir() / "builtin", dir / "builtin", fs::copy_options::recursive);
        Tools::Content::BuildOptions build;
        build.source = content;
        build.output = dir / "site";
        build.streamingAssets = dir / "builtin";
        build.clean = true;
        Tools::Content::Build(build);
        auto info = Tools::Content::MakeChannelConfig(
            Tools::Content::LoadChannelConfigSource(content / "channel-config.json"));
        info.Host = gameHost;
        info.Port = gamePort;
        Tools::Content::WriteChannelConfig(dir / "site" / "configs" / "quillmere.android.release.zh_cn.bytes",
                                           info);
    }

    std::filesystem::path _dir;
    Tools::Content::ContentServer _server;
};

}  // namespace TestSupport
