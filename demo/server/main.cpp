// emberstride-demo-server: a loopback game server for the demo and the tests.
//
//   emberstride-demo-server [--port P] [--once] [--raw] [--sproto SCHEMA.sproto]
//
// Listens on 127.0.0.1 only (port 0 picks a free one) and prints
// "listening 127.0.0.1:PORT" on stdout once it accepts connections. Each
// connection runs the demo login protocol (framework/network/DemoLogin.h,
// docs/demo-login-protocol.md) and then echoes every encrypted message back;
// with --raw it echoes raw bytes without any protocol (for transport
// benchmarks). Session messages that start with "sproto" are sproto requests
// (demo/content/assets/proto/demo.sproto): the server logs them decoded and
// answers with the response instead of the echo. With --once it serves one connection and exits: 0 when that
// session ended normally (the client closed after logging in), 1 otherwise.
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "demo/server/SprotoSession.h"
#include "framework/network/Crypt.h"
#include "framework/network/DemoLogin.h"

namespace {

using asio::ip::tcp;
using Framework::Network::Bytes;
using Framework::Network::DemoFrameReader;
using Framework::Network::DemoLogin;
using Skynet::Crypt;

// A client that stays silent this long during the handshake is dropped, so a
// stray connection cannot hold a --once server forever.
constexpr int HANDSHAKE_TIMEOUT_SECONDS = 30;

std::atomic<int> g_sessions{0};
// Null when the schema did not load: sproto messages are then echoed like any other.
std::unique_ptr<DemoServer::SprotoSession> g_sproto;

void Log(int id, const std::string& text) {
    std::string line = "[demo-server] session " + std::to_string(id) + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void SetReceiveTimeout(tcp::socket& socket, int seconds) {
    timeval tv{};
    tv.tv_sec = seconds;
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Plain blocking calls on the descriptor (rather than asio's synchronous ones,
// which wait again when SO_RCVTIMEO expires): a time-out must end the read.
std::size_t ReceiveSome(tcp::socket& socket, std::uint8_t* data, std::size_t size) {
    for (;;) {
        ssize_t n = ::recv(socket.native_handle(), data, size, 0);
        if (n >= 0) return std::size_t(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            throw std::runtime_error("timed out waiting for the client");
        throw std::system_error(errno, std::generic_category(), "recv");
    }
}

void SendAll(tcp::socket& socket, const Bytes& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(socket.native_handle(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "send");
        }
        sent += std::size_t(n);
    }
}

// Blocking frame reader over a socket.
class FrameSource {
public:
    explicit FrameSource(tcp::socket& socket) : _socket(socket) {}
    // false at a clean end of stream before a frame starts; throws on errors
    // and on a stream cut inside a frame.
    bool Next(Bytes& frame) {
        while (!_reader.Next(frame)) {
            std::size_t n = ReceiveSome(_socket, _chunk.data(), _chunk.size());
            if (n == 0) {
                if (_reader.Buffered() != 0) throw std::runtime_error("stream cut inside a frame");
                return false;
            }
            _reader.Feed(_chunk.data(), n);
        }
        return true;
    }
    // Whole frames already received and waiting.
    bool Ready(Bytes& frame) { return _reader.Next(frame); }

private:
    tcp::socket& _socket;
    DemoFrameReader _reader;
    std::array<std::uint8_t, 65536> _chunk{};
};

bool SameBytes(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return false;
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= std::uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

bool ServeLogin(tcp::socket& socket, int id) {
    FrameSource source(socket);
    Bytes frame;
    SetReceiveTimeout(socket, HANDSHAKE_TIMEOUT_SECONDS);

    if (!source.Next(frame)) return Log(id, "closed before the handshake"), false;
    if (frame.size() != 8)
        return Log(id, "refused: public value of " + std::to_string(frame.size()) + " bytes"), false;
    const Bytes serverKey = Crypt::RandomKey();
    const Bytes secret = Crypt::DHSecret(frame, serverKey);  // refuses a zero public value before answering
    const Bytes challenge = Crypt::RandomKey();
    Bytes hello = Crypt::DHExchange(serverKey);
    hello.insert(hello.end(), challenge.begin(), challenge.end());
    SendAll(socket, DemoLogin::Frame(hello));

    if (!source.Next(frame)) return Log(id, "closed before the proof"), false;
    if (!SameBytes(frame, Crypt::HMAC64(challenge, secret))) return Log(id, "refused: wrong proof"), false;
    const std::string welcome = DemoLogin::WELCOME;
    SendAll(socket, DemoLogin::Frame(Crypt::DesEncode(secret, Bytes(welcome.begin(), welcome.end()))));
    SetReceiveTimeout(socket, 0);  // a logged-in session may stay idle
    Log(id, "logged in");

    std::size_t messages = 0;
    Bytes out;
    while (source.Next(frame)) {
        // Answer every frame already here with one write.
        out.clear();
        do {
            Bytes plain = Crypt::DesDecode(secret, frame);
            if (g_sproto && DemoServer::SprotoSession::IsMessage(plain)) {
                std::vector<std::string> lines;
                try {
                    plain = g_sproto->Answer(plain, lines);
                } catch (const std::exception& e) {
                    lines.push_back(std::string("sproto message not understood (echoed): ") + e.what());
                }
                for (const auto& line : lines)
                    Log(id, line);
            }
            Bytes framed = DemoLogin::Frame(Crypt::DesEncode(secret, plain));
            out.insert(out.end(), framed.begin(), framed.end());
            ++messages;
        } while (source.Ready(frame));
        SendAll(socket, out);
    }
    Log(id, "ended after " + std::to_string(messages) + " messages");
    return true;
}

bool ServeRaw(tcp::socket& socket, int id) {
    Bytes chunk(65536);
    std::size_t total = 0;
    for (;;) {
        std::size_t n = ReceiveSome(socket, chunk.data(), chunk.size());
        if (n == 0) break;
        std::size_t sent = 0;
        while (sent < n) {
            ssize_t m = ::send(socket.native_handle(), chunk.data() + sent, n - sent, MSG_NOSIGNAL);
            if (m < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), "send");
            }
            sent += std::size_t(m);
        }
        total += n;
    }
    Log(id, "raw echo ended after " + std::to_string(total) + " bytes");
    return true;
}

bool Serve(tcp::socket socket, bool raw) {
    const int id = ++g_sessions;
    try {
        socket.set_option(tcp::no_delay(true));
        bool ok = raw ? ServeRaw(socket, id) : ServeLogin(socket, id);
        asio::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        return ok;
    } catch (const std::exception& e) {
        Log(id, std::string("failed: ") + e.what());
        return false;
    }
}

const char kUsage[] =
    "usage: emberstride-demo-server [--port P] [--once] [--raw] [--sproto SCHEMA.sproto]\n"
    "  --port P   port on 127.0.0.1 to listen on, 0 to 65535 (default 0: a free one;\n"
    "             the chosen port is printed as \"listening 127.0.0.1:PORT\")\n"
    "  --once     serve one connection, then exit: 0 when it logged in and closed, 1 otherwise\n"
    "             (default: serve until killed)\n"
    "  --raw      echo raw bytes without the login protocol (default: the login protocol)\n"
    "  --sproto SCHEMA.sproto  decode the session's sproto greetings with this schema (default: none, "
    "echoed)\n"
    "  --help     this text\n";

[[noreturn]] void Usage(const char* error) {
    std::fprintf(stderr, "emberstride-demo-server: %s\n%s", error, kUsage);
    std::exit(2);
}

void ServerLog(const std::string& text) {
    std::string line = "[demo-server] " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Serves until killed. A failed accept (descriptors or memory run out) or a
// session thread that cannot start is logged and waited out with a growing
// pause, so the sessions that are running can end and free what they hold.
[[noreturn]] void AcceptLoop(tcp::acceptor& acceptor, bool raw) {
    using namespace std::chrono_literals;
    constexpr auto kFirstPause = 10ms, kLongestPause = 1000ms;
    auto pause = kFirstPause;
    long failures = 0;
    for (;;) {
        asio::error_code ec;
        tcp::socket socket = acceptor.accept(ec);
        if (!ec) {
            try {
                std::thread(Serve, std::move(socket), raw).detach();
            } catch (const std::system_error& e) {
                ec = e.code();  // the socket closes here; the client sees the connection end
            }
        }
        if (ec) {
            if (failures++ == 0) ServerLog("cannot take a connection: " + ec.message() + "; retrying");
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::duration_cast<std::chrono::milliseconds>(kLongestPause));
            continue;
        }
        if (failures > 0)
            ServerLog("taking connections again after " + std::to_string(failures) + " failed attempts");
        failures = 0;
        pause = kFirstPause;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    bool once = false, raw = false;
    std::string sproto = EMBER_DEMO_SPROTO;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--port") {
            if (++i >= argc) Usage("--port needs a value");
            char* end = nullptr;
            long v = std::strtol(argv[i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || v < 0 || v > 65535) Usage("--port wants 0..65535");
            port = int(v);
        } else if (arg == "--once") {
            once = true;
        } else if (arg == "--raw") {
            raw = true;
        } else if (arg == "--sproto") {
            if (++i >= argc) Usage("--sproto needs a file");
            sproto = argv[i];
        } else {
            Usage(("unknown option " + arg).c_str());
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (!raw) {
        try {
            g_sproto =
                std::make_unique<DemoServer::SprotoSession>(DemoServer::SprotoSession::LoadSchema(sproto));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[demo-server] sproto messages are echoed unread: %s\n", e.what());
        }
    }

    try {
        asio::io_context io;
        tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), std::uint16_t(port)));
        std::cout << "listening 127.0.0.1:" << acceptor.local_endpoint().port() << std::endl;
        if (once) return Serve(acceptor.accept(), raw) ? 0 : 1;
        AcceptLoop(acceptor, raw);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "emberstride-demo-server: %s\n", e.what());
        return 1;
    }
}
