/*
 * One background thread accepts connections in turn, reads a single request from each, stores it,
 * replies and closes. The constructor is already listening when it returns, so Url can be used at
 * once. The status is atomic and the stored requests are guarded by a mutex, because the test
 * thread uses both while the server runs.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for upload tests: answers every request
// with a chosen status and keeps the bodies it received.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace FoundationTest {

class LoopbackServer {
public:
    struct Request {
        std::string method, path, contentType, body;
    };

    LoopbackServer() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so parallel test runs do not collide;
        // getsockname below reads back which one it was.
        addr.sin_port = 0;
        ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(_fd, 16);
        socklen_t len = sizeof addr;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        _thread = std::thread([this] { Loop(); });
    }
    ~LoopbackServer() {
        // The flag is set before the socket is shut down, so a Loop that comes back from accept or
        // Serve sees it and ends, and the thread can be joined.
        _stop = true;
        ::shutdown(_fd, SHUT_RDWR);
        ::close(_fd);
        _thread.join();
    }
    std::string Url(const std::string& path = "/report") const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    void SetStatus(int status) { _status = status; }
    // Returns a copy, so the caller can read it without holding the lock.
    std::vector<Request> Requests() {
        std::lock_guard lock(_m);
        return _requests;
    }

private:
    void Loop() {
        while (!_stop) {
            int c = ::accept(_fd, nullptr, nullptr);
            if (c < 0) return;
            Serve(c);
            ::close(c);
        }
    }
    void Serve(int c) {
        std::string data;
        char buf[4096];
        std::size_t headerEnd = std::string::npos;
        // A header may arrive in several pieces, so reading goes on until the blank line is in the
        // buffer. A peer that closes earlier leaves no request behind.
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            data.append(buf, static_cast<std::size_t>(n));
        }
        std::string head = data.substr(0, headerEnd);
        Request r;
        std::size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
        r.method = head.substr(0, sp1);
        // For "POST /report HTTP/1.1" the spaces are at 4 and 12, so 7 characters from index 5
        // give "/report".
        r.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
        std::size_t length = 0;
        std::size_t pos = 0;
        // Starting at the first line break skips the request line. The last header has no break
        // after it, so it runs to the end of head.
        while ((pos = head.find("\r\n", pos)) != std::string::npos) {
            pos += 2;
            std::size_t eol = head.find("\r\n", pos);
            std::string line = head.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
            std::string lower;
            for (char ch : line)
                lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
            // "content-length:" is 15 characters long, and stoul skips the space that follows.
            if (lower.rfind("content-length:", 0) == 0) length = std::stoul(line.substr(15));
            if (lower.rfind("content-type:", 0) == 0) r.contentType = line.substr(line.find(':') + 2);
        }
        std::string body = data.substr(headerEnd + 4);
        // Part of the body may have come with the header; only the rest is awaited.
        while (body.size() < length) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            body.append(buf, static_cast<std::size_t>(n));
        }
        r.body = body;
        {
            // Stored before the reply goes out, so a client that has its answer can rely on
            // finding the request in Requests.
            std::lock_guard lock(_m);
            _requests.push_back(r);
        }
        int status = _status;
        std::string reply =
            "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _status{200};
    std::thread _thread;
    std::mutex _m;
    std::vector<Request> _requests;
};

}  // namespace FoundationTest
