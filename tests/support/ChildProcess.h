#pragma once
// A program run as a child process with its output in a file, for tests and
// benchmarks that start the real executables: killed at will, waited on with a
// bound, and measured (wall time, peak memory) when it ends.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

class ChildProcess {
public:
    // argv[0] is the program's path. stdout and stderr both go to `output`.
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& output);
    ~ChildProcess();  // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return _pid; }
    // Reaps the child when it has ended.
    bool Running();
    void Signal(int signal);
    // The exit status; 128 + the signal for a child ended by a signal; -1 when
    // it is still running after `limit` (it is then left running).
    int Wait(std::chrono::milliseconds limit);
    // After the end: resources of the child (peak memory in ru_maxrss, KiB).
    const rusage& Usage() const { return _usage; }
    // Seconds from the start to the moment it was seen ending.
    double Seconds() const { return _seconds; }
    std::string Output() const;

    // $EMBER_BIN_DIR/<name>, or <this executable's folder>/../bin/<name>.
    static std::string BinPath(const std::string& name);
    // The folder BinPath names programs in.
    static std::filesystem::path BinDir();

private:
    bool Reap(int options);

    pid_t _pid = -1;
    bool _reaped = false;
    int _status = 0;
    rusage _usage{};
    std::chrono::steady_clock::time_point _started;
    double _seconds = 0;
    std::filesystem::path _output;
};

// A shell command run to its end, with stdout and stderr together: its exit
// status (-1 when it did not exit normally) and what it printed.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult RunCommand(const std::string& command);

}  // namespace TestSupport
