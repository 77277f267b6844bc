/*
 * Talks HTTP over one loopback socket, sending exactly the bytes it is given and parsing answers
 * only far enough to find where they end. Received data passes through Fill into _buffer;
 * ReadResponse takes one answer from the front and leaves the surplus for the next call. _eof
 * stays set once the peer has closed or a receive has failed, and Fill returns false from then on.
 */
#include "tests/support/RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

namespace TestSupport {

RawConnection::RawConnection(std::uint16_t port, std::chrono::milliseconds timeout) : _timeout(timeout) {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        // close may overwrite errno, so it is saved first. The destructor does not run when a
        // constructor throws, hence the close here.
        int err = errno;
        ::close(_fd);
        _fd = -1;
        throw std::system_error(err, std::generic_category(), "connect");
    }
}

RawConnection::~RawConnection() {
    if (_fd >= 0) ::close(_fd);
}

bool RawConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into a false result instead of a SIGPIPE that would end the test.
        ssize_t n = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void RawConnection::ShutdownWrite() {
    ::shutdown(_fd, SHUT_WR);
}

// False means either a timeout, which leaves _eof unset, or the end of the connection, which sets
// it. The timeout starts anew with each call, so a slow but steady answer can take longer in
// total.
bool RawConnection::Fill() {
    if (_eof) return false;
    pollfd p{_fd, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(_timeout.count()));
    if (n <= 0) return false;
    char chunk[16384];
    ssize_t got = ::recv(_fd, chunk, sizeof chunk, 0);
    if (got <= 0) {
        _eof = true;
        return false;
    }
    _buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
}

// Gives nullopt only when no full head arrives; a body cut short is returned with what was read.
// headRequest must be true for HEAD, whose Content-Length announces a body that is never sent.
std::optional<RawResponse> RawConnection::ReadResponse(bool headRequest) {
    for (;;) {
        std::size_t end;
        while ((end = _buffer.find("\r\n\r\n")) == std::string::npos)
            if (!Fill()) return std::nullopt;
        RawResponse r;
        std::string head = _buffer.substr(0, end);
        _buffer.erase(0, end + 4);
        auto lineEnd = head.find("\r\n");
        r.statusLine = head.substr(0, lineEnd);
        // In "HTTP/1.1 206 Partial Content" the code occupies positions 9 to 11.
        if (r.statusLine.size() >= 12)
            std::from_chars(r.statusLine.data() + 9, r.statusLine.data() + 12, r.status);
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            auto e = head.find("\r\n", pos);
            if (e == std::string::npos) e = head.size();
            std::string line = head.substr(pos, e - pos);
            pos = e + 2;
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            r.headers.emplace_back(line.substr(0, colon), value);
        }
        if (r.status >= 100 && r.status < 200) continue;  // interim answer: read the real one
        if (headRequest || r.status == 204 || r.status == 304) {
            r.complete = true;
            return r;
        }
        const std::string* te = r.Header("Transfer-Encoding");
        const std::string* cl = r.Header("Content-Length");
        // Chunked framing is tested first, so it wins over a Content-Length.
        if (te && te->find("chunked") != std::string::npos) {
            r.chunked = true;
            for (;;) {
                std::size_t le;
                while ((le = _buffer.find("\r\n")) == std::string::npos)
                    if (!Fill()) return r;
                std::size_t size = 0;
                // The size is hexadecimal: "1a" means 26 bytes. Parsing stops at the first other
                // character, which skips a chunk extension.
                std::from_chars(_buffer.data(), _buffer.data() + le, size, 16);
                _buffer.erase(0, le + 2);
                // The extra 2 bytes are the line break after the chunk's data; for the final zero
                // chunk they are the closing blank line.
                while (_buffer.size() < size + 2)
                    if (!Fill()) return r;
                r.body.append(_buffer, 0, size);
                _buffer.erase(0, size + 2);
                if (size == 0) {
                    r.complete = true;
                    return r;
                }
            }
        }
        if (cl) {
            std::size_t size = 0;
            std::from_chars(cl->data(), cl->data() + cl->size(), size);
            while (_buffer.size() < size)
                if (!Fill()) break;
            // With a Content-Length of 100 and a close after 60 bytes, take is 60 and complete is
            // false. Bytes past the length stay buffered.
            std::size_t take = std::min(size, _buffer.size());
            r.body = _buffer.substr(0, take);
            _buffer.erase(0, take);
            r.complete = take == size;
            return r;
        }
        // Without either header the body runs until the peer closes, so a timeout leaves the
        // answer incomplete.
        while (Fill()) {
        }
        r.body = std::move(_buffer);
        _buffer.clear();
        r.complete = _eof;
        return r;
    }
}

// Waits only when nothing is buffered, and then for a single receive; empty means a timeout or a
// closed connection.
std::string RawConnection::ReadAvailable() {
    if (_buffer.empty()) Fill();
    std::string out = std::move(_buffer);
    _buffer.clear();
    return out;
}

std::string RawConnection::ReadUntilClose() {
    while (Fill()) {
    }
    std::string out = std::move(_buffer);
    _buffer.clear();
    return out;
}

// Data that arrives while waiting stays in _buffer for a later read.
bool RawConnection::ClosedByPeer() {
    while (Fill()) {
    }
    return _eof;
}

// Any status counts, even 404. Earlier answers must have been read completely, or their leftovers
// would be parsed as this one.
bool StillServes(RawConnection& connection) {
    if (!connection.Send("HEAD / HTTP/1.1\r\nHost: probe\r\n\r\n")) return false;
    auto r = connection.ReadResponse(true);
    return r.has_value() && r->status > 0;
}

}  // namespace TestSupport
