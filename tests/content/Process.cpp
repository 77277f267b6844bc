/*
 * Starts the content tool with its output redirected into pipes and turns its exit into a plain
 * status. `Run` drains both streams until they close and then reaps the child, while `Child` keeps
 * the process running and hands out stdout through a buffer shared by `ReadLine` and `ReadRest`.
 * Both go through the same spawn helper, and each process must be reaped exactly once, which
 * `Child` tracks in `_reaped`. Waits for output are measured against a steady-clock deadline, so
 * many small reads cannot stretch the limit.
 */
#include "tests/content/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace ContentTest {

namespace {

// The parent's descriptors are close-on-exec, and `dup2` clears that flag on the copies, so the
// child keeps just 1 and 2. A stray write end in the child would delay end of stream.
pid_t Spawn(const std::vector<std::string>& args, int outFd, int errFd) {
    std::vector<std::string> all;
    all.push_back(ToolPath().string());
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // `argv` points into the strings of `all`, so `all` must be complete before this loop and must
    // not change until the spawn returns.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + all[0]);
    return pid;
}

// Death by a signal has no exit code and becomes -1, which no normal exit can give, since those
// range from 0 to 255.
int StatusOf(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

// The environment variable wins over the path compiled in, so the same test binary can be pointed
// at another build folder.
std::filesystem::path ToolPath() {
    if (const char* bin = std::getenv("EMBER_BIN_DIR"))
        return std::filesystem::path(bin) / "emberstride-content";
    return CONTENT_TOOL_PATH;
}

RunResult Run(const std::vector<std::string>& args, std::chrono::seconds limit) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_t pid = Spawn(args, out[1], err[1]);
    // The parent has to drop its write ends, or the reads below would not see end of stream after
    // the child exits.
    close(out[1]);
    close(err[1]);
    RunResult r;
    // Both pipes are watched together; reading one to its end first could block a child that has
    // filled the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted call goes back to the top, where the deadline decides.
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A closed writer may be reported as a hangup without readable data, and only the read
            // that follows returns 0 and retires the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // `poll` skips negative descriptors, so the finished slot can stay in the array.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int raw = 0;
    // Reached after a kill too, so no zombie remains and a timed-out run reports -1.
    waitpid(pid, &raw, 0);
    r.status = StatusOf(raw);
    return r;
}

Child::Child(const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // Stderr is discarded, so a child that writes a lot there cannot stall on a pipe nobody reads.
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    _pid = Spawn(args, out[1], devnull);
    close(out[1]);
    close(devnull);
    _out = out[0];
}

// Skipped once `Wait` has reaped the child, because its pid may by then belong to another process.
Child::~Child() {
    if (!_reaped && _pid > 0) {
        kill(_pid, SIGKILL);
        int raw = 0;
        waitpid(_pid, &raw, 0);
    }
    if (_out >= 0) close(_out);
}

std::string Child::ReadLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Looks in the buffer before reading, since one read can bring several lines; the surplus
        // stays for the next call.
        auto nl = _buffer.find('\n');
        if (nl != std::string::npos) {
            std::string line = _buffer.substr(0, nl);
            _buffer.erase(0, nl + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{_out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[1024];
        ssize_t n = read(_out, buf, sizeof buf);
        if (n <= 0) return {};
        _buffer.append(buf, static_cast<std::size_t>(n));
    }
}

std::string Child::ReadRest(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Starts with what `ReadLine` read past its last newline, so no output is lost between the
    // two.
    std::string all = std::move(_buffer);
    _buffer.clear();
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return all;
        pollfd p{_out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[1024];
        ssize_t n = read(_out, buf, sizeof buf);
        if (n <= 0) return all;
        all.append(buf, static_cast<std::size_t>(n));
    }
}

void Child::Signal(int signal) {
    if (!_reaped) kill(_pid, signal);
}

int Child::Wait(std::chrono::milliseconds limit) {
    if (_reaped) return -1;
    // A pidfd becomes readable when the child exits, so the wait is bounded
    // without polling.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, _pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        poll(&p, 1, static_cast<int>(limit.count()));
        close(pidfd);
    }
    int raw = 0;
    // Does not block: a child still running gives 0, so the result is -1 and `_reaped` stays
    // false, leaving the destructor to kill it.
    pid_t r = waitpid(_pid, &raw, WNOHANG);
    if (r != _pid) return -1;
    _reaped = true;
    return StatusOf(raw);
}

}  // namespace ContentTest
