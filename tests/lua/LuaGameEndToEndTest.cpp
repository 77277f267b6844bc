// The whole game path with the demo content: the content tool builds
// demo/content, a content server on a loopback port serves it with the channel
// configuration record, the demo game server runs as its own process, and
// emberstride runs real frames through every phase into the Lua game. The entry
// script starts a Lua-bound object that gets its updates and logs into the
// game server with the handshake crypto.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/DemoSite.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

fs::path BinDir() {
    return TestSupport::ChildProcess::BinDir();
}

// A child process whose first stdout line is read; stderr goes to a file.
class Child {
public:
    Child(const std::vector<std::string>& argv, const fs::path& errFile) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], 1);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) dup2(err, 2);
            close(out[0]);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        _out = fdopen(out[0], "r");
    }
    ~Child() {
        if (_pid > 0 && !_done) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
        if (_out) fclose(_out);
    }
    std::string FirstLine() {
        std::array<char, 256> line{};
        if (!fgets(line.data(), line.size(), _out)) return {};
        return line.data();
    }
    // The exit status, or -1 when it does not end within `limit`.
    int Wait(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            pid_t r = waitpid(_pid, &status, WNOHANG);
            if (r == _pid) {
                _done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t _pid = -1;
    FILE* _out = nullptr;
    bool _done = false;
};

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

    Child server({(bin / "emberstride-demo-server").string(), "--port", "0", "--once"}, dir / "server.log");
    std::smatch m;
    std::string first = server.FirstLine();
    ASSERT_TRUE(std::regex_search(first, m, std::regex(R"(listening 127\.0\.0\.1:(\d+))"))) << first;
    const int gamePort = std::stoi(m[1]);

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
    EXPECT_EQ(server.Wait(std::chrono::seconds(10)), 0) << TestSupport::ReadFileBytes(dir / "server.log");
    site.Stop();
}

}  // namespace
