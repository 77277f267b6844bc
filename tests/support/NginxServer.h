#pragma once
// Debian's nginx on a loopback port, for tests and benchmarks that want a real,
// independent HTTP server. Everything nginx writes (configuration, pid, lock,
// logs, temporary folders) lives below the work folder the caller gives, and the
// served root is a folder of the caller's; nothing outside is touched. nginx runs
// in the foreground as a child of this process, as the current user, and is
// stopped by the destructor.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace TestSupport {

struct NginxOptions {
    // The folder served at "/". Must be absolute.
    std::filesystem::path root = {};
    // Per-connection rate limit in nginx's syntax ("512k", "4m"); empty: none.
    std::string limitRate = {};
    // Extra directives placed inside the server block, for tests that need them.
    std::string extraServerConfig = {};
    // The access log's line format in nginx's variables ("$request_uri $status
    // $http_range"); empty: nginx's default "combined" format.
    std::string accessLogFormat = {};
};

class NginxServer {
public:
    // The nginx program: $EMBER_NGINX when set, otherwise /usr/sbin/nginx.
    static std::string Binary();
    static bool Available();

    // Starts nginx and waits until it accepts connections. Throws
    // std::runtime_error (with nginx's error output) when it does not come up.
    NginxServer(const std::filesystem::path& workDir, NginxOptions options);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    std::uint16_t Port() const { return _port; }
    // "http://127.0.0.1:PORT" followed by path (which should start with "/").
    std::string Url(std::string_view path = "/") const;
    // Stops nginx (fast shutdown) and waits for it; safe to call twice.
    void Stop();
    bool Running() const { return _pid > 0; }

    const std::filesystem::path& ConfigPath() const { return _config; }
    std::string ErrorLog() const;
    std::string AccessLog() const;

    // The configuration text for a port (exposed so tests can check that every
    // path in it stays inside the work folder).
    static std::string MakeConfig(const std::filesystem::path& stateDir, const NginxOptions& options,
                                  std::uint16_t port);

private:
    bool TryStart(std::uint16_t port, std::string& failure);

    std::filesystem::path _state;
    std::filesystem::path _config;
    NginxOptions _options;
    std::uint16_t _port = 0;
    pid_t _pid = -1;
};

}  // namespace TestSupport
