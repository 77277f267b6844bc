/*
 * Starts a program with fork and execv, and collects it through Reap, which Running, Wait and the
 * destructor share. Once reaped, the status, resource usage and time are kept, and the process id
 * is not used again.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace TestSupport {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& output)
    : _output(output) {
    // The strings and the null-terminated pointer array are built before the fork, because a child
    // forked from a threaded process should not allocate memory. execv also wants writable
    // pointers.
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (auto& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t parent = ::getpid();
    _started = std::chrono::steady_clock::now();
    _pid = ::fork();
    if (_pid < 0) throw std::runtime_error("fork failed");
    if (_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal only covers a parent that dies after prctl. If the parent went earlier,
        // the child has a new parent by now and leaves. On Linux the signal follows the thread
        // that forked, so that thread must outlive the child.
        if (::getppid() != parent) ::_exit(127);
        int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int devnull = ::open("/dev/null", O_RDONLY);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        // execv returns only on failure; the child then ends with 127, and _exit keeps it from
        // running the parent's exit handlers.
        if (devnull >= 0) ::dup2(devnull, 0);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (_pid > 0 && !_reaped) {
        ::kill(_pid, SIGKILL);
        // Blocks until the killed child is collected, so no zombie remains.
        Reap(0);
    }
}

// With WNOHANG this returns false at once while the child runs; with 0 it blocks. Later calls
// return true without waiting again.
bool ChildProcess::Reap(int options) {
    if (_reaped) return true;
    int status = 0;
    pid_t r = ::wait4(_pid, &status, options, &_usage);
    if (r != _pid) return false;
    _reaped = true;
    _status = status;
    _seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
    return true;
}

bool ChildProcess::Running() {
    return !Reap(WNOHANG);
}

void ChildProcess::Signal(int signal) {
    // After reaping, the system may give the id to another process, so nothing is sent.
    if (!_reaped) ::kill(_pid, signal);
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // Polled before the deadline is looked at, so a limit of zero still notices a child that has
    // ended. SIGKILL is reported as 128 + 9 = 137.
    while (!Reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WIFEXITED(_status)) return WEXITSTATUS(_status);
    if (WIFSIGNALED(_status)) return 128 + WTERMSIG(_status);
    return -1;
}

std::string ChildProcess::Output() const {
    std::ifstream in(_output, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path ChildProcess::BinDir() {
    if (const char* dir = std::getenv("EMBER_BIN_DIR"); dir && *dir) return dir;
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin";
}

std::string ChildProcess::BinPath(const std::string& name) {
    return (BinDir() / name).string();
}

CommandResult RunCommand(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
        r.output.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace TestSupport
