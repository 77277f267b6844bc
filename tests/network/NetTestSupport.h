#pragma once
// Shared helpers of the network tests: a real loopback peer on its own
// thread, blocking socket helpers, a main-thread pump that waits for I/O, and
// a recorder of Networker events.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "framework/network/Networker.h"

namespace NetTest {

using Framework::Network::Bytes;

// Listens on 127.0.0.1 (an ephemeral port) and serves accepted connections,
// one after another, on a thread.
class LoopbackPeer {
public:
    LoopbackPeer() {
        _listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(_listen, 8) != 0)
            throw std::runtime_error("peer cannot listen");
        socklen_t len = sizeof addr;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
    }
    ~LoopbackPeer() {
        Join();
        ::close(_listen);
    }

    int Port() const { return _port; }

    // Accepts `connections` connections in turn; `script` gets each socket
    // and its index; the socket is closed when the script returns.
    void Serve(std::function<void(int fd, int index)> script, int connections = 1) {
        _thread = std::thread([this, script = std::move(script), connections] {
            for (int i = 0; i < connections; ++i) {
                int fd = ::accept(_listen, nullptr, nullptr);
                if (fd < 0) return;
                script(fd, i);
                ::close(fd);
            }
            done = true;
        });
    }
    void Join() {
        if (_thread.joinable()) _thread.join();
    }

    std::atomic<bool> done{false};

private:
    int _listen = -1;
    int _port = 0;
    std::thread _thread;
};

inline void SendAll(int fd, const Bytes& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += std::size_t(n);
    }
}

// Reads exactly `size` bytes (fewer if the stream ends).
inline Bytes RecvExactly(int fd, std::size_t size) {
    Bytes out(size);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::recv(fd, out.data() + got, size - got, 0);
        if (n <= 0) break;
        got += std::size_t(n);
    }
    out.resize(got);
    return out;
}

inline Bytes RecvUntilEof(int fd) {
    Bytes out;
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

// Drains the main-thread queue until `done` holds, waiting for real I/O in
// between. The limit only keeps a broken build from hanging.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (Engine::MainThread::Drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// A port with nothing listening: bound once, then released.
inline int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Records the events of one Networker in order.
struct Recorder {
    std::vector<std::string> events;
    Bytes received;
    std::vector<std::size_t> sizes;
    int closes = 0;

    void Attach(Framework::Network::Networker& net) {
        net.Connect([this](bool ok) { events.push_back(ok ? "connected" : "not connected"); },
                    [this](const Bytes& data) {
                        sizes.push_back(data.size());
                        received.insert(received.end(), data.begin(), data.end());
                    },
                    [this] {
                        events.push_back("close");
                        ++closes;
                    },
                    [this](const std::string& e) { events.push_back("error:" + e); });
    }
    bool Has(const std::string& event) const {
        for (const auto& e : events)
            if (e == event) return true;
        return false;
    }
};

}  // namespace NetTest
