/*
 * Binds a TCP socket to loopback and keeps it open without listening until destruction. Port 0
 * lets the kernel choose a free port, which getsockname then reads back.
 */
#include "tests/support/ClosedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace TestSupport {

ClosedPort::ClosedPort() {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        // Saved first because close may change errno. The socket is closed here since a throwing
        // constructor gets no destructor call.
        int err = errno;
        ::close(_fd);
        throw std::system_error(err, std::generic_category(), "bind");
    }
    socklen_t len = sizeof addr;
    ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
}

ClosedPort::~ClosedPort() {
    if (_fd >= 0) ::close(_fd);
}

std::string ClosedPort::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + std::string(path);
}

}  // namespace TestSupport
