// The whole game path with the demo content: the content tool builds
// demo/content, a content server on a loopback port serves it with the channel
// configuration record, the demo game server runs as its own process, and
// emberstride runs real frames through every phase into the Lua game. The entry
// script starts a Lua-bound object that gets its updates and logs into the
// game server with the handshake crypto.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/DemoGameServer.h"
#include "tests/support/DemoSite.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

fs::path BinDir() {
    return TestSupport::ChildProcess::BinDir();
}

std::string RunCommand(const std::string& cmd, int& status) {
    auto r = TestSupport::RunCommand(cmd);
    status = r.status;
    return r.output;
}

TEST(LuaGameEndToEnd, TheEntryScriptRunsABoundObjectAndLogsIntoTheDemoGameServer) {
    const fs::path bin = BinDir();
    ASSERT_TRUE(fs::exists(bin / "emberstride")) << bin;
    ASSERT_TRUE(fs::exists(bin / "emberstride-demo-server")) << bin;
    TestSupport::TempDir dir("ember-luagame");

    TestSupport::DemoGameServer server(dir / "server.log", {"--once"});
    const int gamePort = server.Port();

    TestSupport::DemoSite site(dir.Path(), "127.0.0.1", gamePort);

    int status = -1;
    const std::string out = RunCommand(
        (bin / "emberstride").string() + " run" + site.ClientOptions() + " --agree --seconds 8", status);
    EXPECT_EQ(status, 0) << out;
    const std::string port = std::to_string(gamePort);
    // Each chain is in causal order; the two chains interleave as time allows.
    const std::vector<std::vector<std::string>> chains = {
        {"EnterProcess:GAME", "Lua - entry script started: channel quillmere",
         "Lua - logging in to the game server 127.0.0.1:" + port,
         "Lua - login: handshake done, session key agreed (8 bytes)",
         "Lua - login result: logged in to 127.0.0.1:" + port +
             ", the server echoed \"hello from the Lua game\"",
         "Lua - sproto greet request: { heroes = { [1] = { id = 1, level = 12, name = \"Aldric\" }",
         // The server decoded the request and answered in sproto: each hero one level up, keyed by id.
         "Lua - sproto greet response: { heroes = { [1] = { id = 1, level = 13, name = \"Aldric\" }, "
         "[2] = { id = 2, level = 10, name = \"Brynn\" } }, served = 2, text = \"welcome, demo\" }",
         "Lua - entry script over after "},
        {"Lua - entry script started", "Lua - ticker: awake on [Ticker]", "Lua - ticker: first frame",
         "Lua - ticker: 30 updates", "Lua - entry script over after "},
    };
    for (const auto& chain : chains) {
        std::size_t at = 0;
        for (const auto& line : chain) {
            std::size_t found = out.find(line, at);
            EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << out;
            if (found != std::string::npos) at = found;
        }
    }
    EXPECT_EQ(out.find("login result: failed"), std::string::npos) << out;
    if (std::size_t skipped = out.find("INIT: not in this build, skipped:"); skipped != std::string::npos) {
        EXPECT_EQ(out.substr(skipped, out.find('\n', skipped) - skipped).find("Lua manager"),
                  std::string::npos);
    }
    // The server saw a whole session: a login, then the client closing it.
    EXPECT_EQ(server.Process().Wait(std::chrono::seconds(10)), 0) << server.Process().Output();
    site.Stop();
}

}  // namespace
