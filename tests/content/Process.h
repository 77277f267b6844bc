#pragma once
// Runs the content tool as a child process and collects what it printed.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace ContentTest {

// build/bin/emberstride-content, from EMBER_BIN_DIR.
std::filesystem::path ToolPath();

struct RunResult {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs to completion (killed after `limit`, which then fails the run).
RunResult Run(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60));

// A child left running, with its stdout readable line by line.
class Child {
public:
    explicit Child(const std::vector<std::string>& args);
    ~Child();  // kills the child if it is still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line of stdout without its newline; empty on end of stream or
    // when nothing arrives within `limit`.
    std::string ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Everything printed on stdout until the child closes it (bounded by `limit`).
    std::string ReadRest(std::chrono::milliseconds limit = std::chrono::seconds(10));
    void Signal(int signal);
    // Exit status after waiting up to `limit`; -1 when it did not exit normally in time.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _buffer;
    bool _reaped = false;
};

}  // namespace ContentTest
