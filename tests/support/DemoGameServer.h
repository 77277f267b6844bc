#pragma once
// The demo game server as a child process on a port of its choosing, for
// end-to-end tests. Header-only, beside ChildProcess.
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

class DemoGameServer {
public:
    // Starts the server (with `extra` arguments, e.g. "--once") and waits for
    // its "listening 127.0.0.1:PORT" line; throws with the server's output
    // when it ends or stays silent for 20 s.
    explicit DemoGameServer(const std::filesystem::path& log, std::vector<std::string> extra = {})
        : _log(log), _process(Arguments(std::move(extra)), _log) {
        WaitForPort();
    }
    // The same, with the output in a temporary folder of its own, removed with it.
    struct OwnLog {};
    explicit DemoGameServer(OwnLog, std::vector<std::string> extra = {})
        : _ownFolder(std::in_place, "ember-demo-server"),
          _log(_ownFolder->Path() / "server.log"),
          _process(Arguments(std::move(extra)), _log) {
        WaitForPort();
    }

    int Port() const { return _port; }
    ChildProcess& Process() { return _process; }
    const std::filesystem::path& LogPath() const { return _log; }

private:
    void WaitForPort() {
        const std::regex listening(R"(listening 127\.0\.0\.1:(\d+))");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::smatch m;
        std::string output;
        while (!std::regex_search(output = _process.Output(), m, listening)) {
            if (!_process.Running() || std::chrono::steady_clock::now() > until)
                throw std::runtime_error("the demo game server did not start: " + output);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        _port = std::stoi(m[1]);
    }
    static std::vector<std::string> Arguments(std::vector<std::string> extra) {
        std::vector<std::string> argv{(ChildProcess::BinDir() / "emberstride-demo-server").string(), "--port",
                                      "0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }

    std::optional<TempDir> _ownFolder;
    std::filesystem::path _log;
    ChildProcess _process;
    int _port = 0;
};

}  // namespace TestSupport
