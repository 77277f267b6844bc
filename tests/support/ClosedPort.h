#pragma once
// A loopback port that refuses connections: the port is bound (so nothing else
// can take it while the object lives) but never listened on, so every connect
// to 127.0.0.1:Port() is refused at once.
#include <cstdint>
#include <string>
#include <string_view>

namespace TestSupport {

class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    std::uint16_t Port() const { return _port; }
    std::string Url(std::string_view path = "/") const;

private:
    int _fd = -1;
    std::uint16_t _port = 0;
};

}  // namespace TestSupport
