/*
 * Runs a real nginx as a child process: writes its configuration below the work folder, forks and
 * execs the binary, and polls the port until a connection succeeds. The constructor checks the
 * options and then lets TryStart try up to five ports, rewriting the configuration for each. _pid
 * becomes positive only after a successful connection, so a positive value means a child that Stop
 * still has to end and reap. The logs are plain files read on demand, so they can still be read
 * after Stop.
 */
#include "tests/support/NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace TestSupport {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so a log nginx has not created yet is no
// error.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A path as an nginx string: double-quoted. Characters that would need escaping
// (or that nginx would expand) are refused rather than escaped.
std::string Quoted(const fs::path& p) {
    std::string s = p.string();
    for (char c : s)
        if (c == '"' || c == '\\' || c == '$' || c == '\n' || c == '\r' || c == '\0' || c == '{' || c == '}')
            throw std::runtime_error("nginx: refusing a path with special characters: " + s);
    // The quotes keep a path with spaces, such as /tmp/my run, a single argument.
    return "\"" + s + "\"";
}

// Binding to port 0 makes the kernel choose a free port, and getsockname reads it back. The socket
// is closed again before returning, since nginx has to bind the same port itself.
std::uint16_t PickFreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("nginx: socket() failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("nginx: cannot find a free loopback port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

// Connecting to a loopback port nobody listens on is refused at once, which keeps the polling in
// TryStart cheap. No request is sent.
bool Accepts(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::string NginxServer::Binary() {
    // A variable that is set but empty counts as unset.
    if (const char* e = std::getenv("EMBER_NGINX"); e && *e) return e;
    return "/usr/sbin/nginx";
}

bool NginxServer::Available() {
    // Neither access nor the later execv searches PATH, so Binary must give a path to the program,
    // not a bare command name.
    return ::access(Binary().c_str(), X_OK) == 0;
}

std::string NginxServer::MakeConfig(const fs::path& state, const NginxOptions& o, std::uint16_t port) {
    std::ostringstream c;
    c << "# Generated for one test run; every path is below " << state.string() << "\n";
    // Keeps the forked process itself as the nginx master. If it went to the background, the child
    // would exit and TryStart would take that for a failed start.
    c << "daemon off;\n";
    c << "master_process on;\n";
    c << "worker_processes 1;\n";
    // As root, workers would otherwise switch to "nobody" and lose access to
    // the test's folders; as anyone else nginx keeps the current user anyway.
    if (::geteuid() == 0) c << "user root;\n";
    c << "pid " << Quoted(state / "nginx.pid") << ";\n";
    c << "lock_file " << Quoted(state / "nginx.lock") << ";\n";
    c << "error_log " << Quoted(state / "error.log") << " warn;\n";
    c << "events { worker_connections 512; }\n";
    c << "http {\n";
    if (o.accessLogFormat.empty()) {
        c << "    access_log " << Quoted(state / "access.log") << ";\n";
    } else {
        // The format goes between single quotes, so characters that could end or escape that
        // string are refused. '$' passes, because the format is made of nginx variables.
        for (char ch : o.accessLogFormat)
            if (ch == '\'' || ch == '\\' || ch == '\n' || ch == '\r' || ch == ';')
                throw std::runtime_error("nginx: refusing a log format with special characters");
        c << "    log_format ember '" << o.accessLogFormat << "';\n";
        c << "    access_log " << Quoted(state / "access.log") << " ember;\n";
    }
    // nginx creates these folders at startup, but their parent tmp must exist already; the
    // constructor makes it.
    c << "    client_body_temp_path " << Quoted(state / "tmp" / "body") << ";\n";
    c << "    proxy_temp_path " << Quoted(state / "tmp" / "proxy") << ";\n";
    c << "    fastcgi_temp_path " << Quoted(state / "tmp" / "fastcgi") << ";\n";
    c << "    uwsgi_temp_path " << Quoted(state / "tmp" / "uwsgi") << ";\n";
    c << "    scgi_temp_path " << Quoted(state / "tmp" / "scgi") << ";\n";
    // This replaces nginx's built-in type map: a.lua is sent as text/plain, a.bin falls to the
    // default type below.
    c << "    types { text/plain txt lua; }\n";
    c << "    default_type application/octet-stream;\n";
    c << "    sendfile on;\n";
    c << "    tcp_nopush on;\n";
    c << "    keepalive_timeout 30;\n";
    c << "    keepalive_requests 100000;\n";
    c << "    server {\n";
    c << "        listen 127.0.0.1:" << port << ";\n";
    c << "        server_name localhost;\n";
    c << "        root " << Quoted(o.root) << ";\n";
    c << "        location / {\n";
    // Written unquoted. The constructor admits only letters and digits here; a direct caller of
    // MakeConfig must pass such a value itself.
    if (!o.limitRate.empty()) c << "            limit_rate " << o.limitRate << ";\n";
    c << "        }\n";
    // Copied verbatim, so it must hold complete directives with their own semicolons. A second
    // "location /" would clash with the one above.
    if (!o.extraServerConfig.empty()) c << o.extraServerConfig << "\n";
    c << "    }\n";
    c << "}\n";
    return c.str();
}

NginxServer::NginxServer(const fs::path& workDir, NginxOptions options) : _options(std::move(options)) {
    if (!Available()) throw std::runtime_error("nginx: " + Binary() + " is not installed");
    // nginx would resolve a relative root against its -p prefix, not against the test's current
    // folder.
    if (!_options.root.is_absolute() || !fs::is_directory(_options.root))
        throw std::runtime_error("nginx: the root must be an existing absolute folder: " +
                                 _options.root.string());
    // "512k" passes, "4m;" throws. The cast is needed because isalnum is undefined for negative
    // char values.
    for (char c : _options.limitRate)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            throw std::runtime_error("nginx: bad limit rate \"" + _options.limitRate + "\"");
    _state = fs::absolute(workDir) / "nginx";
    fs::create_directories(_state / "tmp");
    _config = _state / "nginx.conf";

    std::string failure;
    // The port is picked free and handed to nginx, which another process could
    // take in between: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Any early exit or timeout leads to the next attempt, not just a taken port. failure
        // keeps the text of the last attempt only.
        if (TryStart(PickFreePort(), failure)) return;
    }
    throw std::runtime_error("nginx did not start: " + failure);
}

bool NginxServer::TryStart(std::uint16_t port, std::string& failure) {
    {
        // The enclosing block closes the stream, and so flushes the file, before nginx is started
        // and reads it.
        std::ofstream out(_config, std::ios::binary | std::ios::trunc);
        out << MakeConfig(_state, _options, port);
        if (!out) throw std::runtime_error("nginx: cannot write " + _config.string());
    }
    fs::path startupLog = _state / "startup.log";
    // -e names the error log nginx uses until it has read the configuration; without it, early
    // messages would go to a built-in location.
    std::vector<std::string> args = {Binary(),         "-p", _state.string() + "/",          "-c",
                                     _config.string(), "-e", (_state / "error.log").string()};
    // These pointers refer into args, which must stay unchanged until execv. Building the array
    // before the fork leaves the child little more than system calls to make.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("nginx: fork failed");
    if (pid == 0) {
        // nginx goes with the test process if that dies without stopping it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid reveals that. The signal is tied to the thread that forked, so that thread
        // must outlive the server.
        if (::getppid() != parent) ::_exit(127);
        int fd = ::open(startupLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int devnull = ::open("/dev/null", O_RDONLY);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        if (devnull >= 0) ::dup2(devnull, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // waitpid returns 0 while the child runs and its pid once it has exited, for example on a
        // bad configuration, a taken port or a failed execv. That call also reaps it, so nothing
        // is left to clean up.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            failure = ReadAll(startupLog) + ReadAll(_state / "error.log");
            return false;
        }
        if (Accepts(port)) {
            _pid = pid;
            _port = port;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    failure = "no connection within 10 s. " + ReadAll(startupLog) + ReadAll(_state / "error.log");
    return false;
}

NginxServer::~NginxServer() {
    Stop();
}

void NginxServer::Stop() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(_pid, &status, WNOHANG);
        // A negative result means there is no such child left to wait for.
        if (r == _pid || r < 0) break;
        // After 5 s of ignoring SIGTERM the child is killed; the blocking waitpid then reaps it.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Makes a second Stop a no-op, and avoids signalling a pid the system may since have given to
    // another process.
    _pid = -1;
}

std::string NginxServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + std::string(path);
}

std::string NginxServer::ErrorLog() const {
    return ReadAll(_state / "error.log");
}

// nginx logs a request when it has finished with it, which can be just after the client holds the
// whole answer, so a test may have to poll for the line.
std::string NginxServer::AccessLog() const {
    return ReadAll(_state / "access.log");
}

}  // namespace TestSupport
