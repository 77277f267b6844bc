// The demo login protocol end to end: the real demo server executable on
// loopback, the client side through Networker and Skynet::Crypt.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "framework/network/Crypt.h"
#include "framework/network/DemoLogin.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DemoGameServer.h"

namespace {

using Framework::Network::Bytes;
using Framework::Network::DemoFrameReader;
using Framework::Network::DemoLogin;
using Framework::Network::DemoLoginClient;
using Framework::Network::Networker;
using Skynet::Crypt;
using namespace NetTest;

using TestSupport::DemoGameServer;
// Each server's log goes to a temporary folder of its own.
constexpr DemoGameServer::OwnLog kOwnLog;
// How long a --once server may take to end after its session.
constexpr std::chrono::seconds kSessionEnd{20};

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Joins several frames into one stream and feeds it in pieces of different sizes. The reader must
// return the same payloads in the same order wherever the cuts fall.
TEST(NetworkDemoLogin, FramesSurviveAnySplit) {
    // 300 needs both length bytes, an empty payload is a frame of its own, and the short one after
    // the largest shows that the reader is still aligned.
    std::vector<Bytes> payloads = {{}, {1}, Bytes(300, 7), Bytes(DemoLogin::MAX_PAYLOAD, 9), {4, 5}};
    Bytes stream;
    for (const auto& p : payloads) {
        Bytes f = DemoLogin::Frame(p);
        ASSERT_EQ(f.size(), p.size() + 2);
        // The frame length is written high byte first, so 300 is 01 2C, unlike the counts that
        // ByteBuffer writes.
        EXPECT_EQ((f[0] << 8) | f[1], int(p.size()));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    EXPECT_THROW(DemoLogin::Frame(Bytes(DemoLogin::MAX_PAYLOAD + 1)), std::length_error);
    // Pieces of 1 byte split even the length field. 70000 holds the whole stream at once, since a
    // two-byte length limits the largest payload to 65535 and the total to 65848.
    for (std::size_t piece : {1u, 2u, 3u, 1024u, 70000u}) {
        SCOPED_TRACE(piece);
        DemoFrameReader reader;
        std::vector<Bytes> got;
        Bytes frame;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
            // One piece can complete several frames, so Next is called until it has none left.
            while (reader.Next(frame))
                got.push_back(frame);
        }
        EXPECT_EQ(got, payloads);
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(NetworkDemoLogin, FullHandshakeThenEncryptedEcho) {
    // With --once the server ends after this session, which lets the test read the outcome from
    // its exit status.
    DemoGameServer server(kOwnLog, {"--once"});
    DemoLoginClient client("127.0.0.1", server.Port());
    std::vector<Bytes> echoes;
    std::vector<std::string> ended;
    bool loggedIn = false;
    client.OnLoggedIn.Subscribe([&] { loggedIn = true; });
    client.OnMessage.Subscribe([&](const Bytes& m) { echoes.push_back(m); });
    client.OnEnded.Subscribe([&](const std::string& why) { ended.push_back(why); });
    // The handlers are attached before Start so that no event can be missed.
    client.Start();
    // Waiting for either outcome lets a refused login show its reason at once instead of running
    // into the time limit.
    ASSERT_TRUE(PumpUntil([&] { return loggedIn || !ended.empty(); }));
    ASSERT_TRUE(loggedIn) << (ended.empty() ? "" : ended[0]);
    ASSERT_EQ(client.Secret().size(), 8u);
    EXPECT_NE(client.Secret(), Bytes(8, 0));

    std::vector<Bytes> sent;
    // Sizes 7, 8 and 9 lie around an eight-byte border, and the last is the largest message
    // allowed. The cast gives the list a single element type, which the loop needs.
    for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 1000u, 4096u, unsigned(DemoLogin::MAX_MESSAGE)}) {
        Bytes m(size);
        // The content depends on both position and size, so shifted data or a mixed-up message
        // does not compare equal.
        for (std::size_t i = 0; i < size; ++i)
            m[i] = std::uint8_t(i * 7 + size);
        sent.push_back(m);
    }
    sent.push_back(Text("登录成功"));
    for (const auto& m : sent)
        client.Send(m);
    // The refused message is not added to sent, so the comparison of the echoes also requires that
    // nothing of it comes back.
    EXPECT_THROW(client.Send(Bytes(DemoLogin::MAX_MESSAGE + 1)), std::length_error);
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == sent.size() || !ended.empty(); }));
    EXPECT_EQ(echoes, sent);
    EXPECT_TRUE(ended.empty());

    // The session has to be ended here first, because the server exits only after it.
    client.Close();
    EXPECT_EQ(server.Process().Wait(kSessionEnd), 0);  // the server saw a proper session
}

// Misbehaving clients, driven byte by byte through Networker: the server drops
// each one without a welcome and reports a failed session.
TEST(NetworkDemoLogin, ServerRefusesBadHandshakes) {
    struct Case {
        const char* name;
        Bytes publicValue;  // empty: use a proper one
        bool wrongProof;
    };
    // The first row passes the key exchange and fails at the proof; the other two are already
    // refused at their public value and never see a challenge.
    const Case cases[] = {
        {"wrong proof", {}, true},
        {"short public value", Bytes(7, 1), false},
        {"zero public value", Bytes(8, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DemoGameServer server(kOwnLog, {"--once"});
        Networker net("127.0.0.1", server.Port());
        const Bytes key = Crypt::RandomKey();
        DemoFrameReader reader;
        std::vector<Bytes> frames;
        Recorder rec;
        rec.Attach(net);
        // Plays the client's part by hand. The first 16-byte frame holds the server's public value
        // and then its challenge, 8 bytes each; the answer is HMAC64 of the challenge under the
        // shared secret.
        net.OnRead.Subscribe([&](const Bytes& d) {
            reader.Feed(d);
            Bytes f;
            while (reader.Next(f)) {
                frames.push_back(f);
                if (frames.size() == 1 && f.size() == 16) {
                    Bytes secret = Crypt::DHSecret(Bytes(f.begin(), f.begin() + 8), key);
                    Bytes proof = Crypt::HMAC64(Bytes(f.begin() + 8, f.end()), secret);
                    // Flipping one bit leaves the length correct, so the server can refuse this
                    // proof only by its value.
                    if (c.wrongProof) proof[3] ^= 0x10;
                    net.Write(DemoLogin::Frame(proof));
                }
            }
        });
        ASSERT_TRUE(PumpUntil([&] { return net.IsConnected(); }));
        net.Write(DemoLogin::Frame(c.publicValue.empty() ? Crypt::DHExchange(key) : c.publicValue));
        ASSERT_TRUE(PumpUntil([&] { return rec.closes > 0; }));
        EXPECT_EQ(frames.size(), c.wrongProof ? 1u : 0u);  // the challenge only, never a welcome
        EXPECT_EQ(rec.events.back(), "close");
        // The failed session shows in the exit status, 1 here against 0 after a proper one.
        EXPECT_EQ(server.Process().Wait(kSessionEnd), 1);
    }
}

TEST(NetworkDemoLogin, RawEchoMode) {
    DemoGameServer server(kOwnLog, {"--raw", "--once"});
    // Only the first line is compared, including its line break. If there were none, find gives
    // npos, adding 1 wraps to 0, and the empty text fails the comparison.
    const std::string output = server.Process().Output();
    EXPECT_EQ(output.substr(0, output.find('\n') + 1),
              "listening 127.0.0.1:" + std::to_string(server.Port()) + "\n");
    Networker net("127.0.0.1", server.Port());
    Recorder rec;
    rec.Attach(net);
    ASSERT_TRUE(PumpUntil([&] { return net.IsConnected(); }));
    Bytes data(200000);
    // The low byte of i alone would repeat every 256 bytes. Mixing in i >> 9 alters the pattern
    // every 512 bytes, so chunks that are lost or swapped show up.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i ^ (i >> 9));
    for (std::size_t at = 0; at < data.size(); at += 5000)
        net.Write(Bytes(data.begin() + at, data.begin() + std::min(at + 5000, data.size())));
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() >= data.size() || rec.closes > 0; }));
    EXPECT_TRUE(rec.received == data);
    net.Close();
    EXPECT_EQ(server.Process().Wait(kSessionEnd), 0);
}

// Gives an empty string when the file cannot be opened, so a caller may keep polling for a log
// that does not exist yet.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Opens a connection and sends nothing on it. The caller owns the descriptor and must close it; -1
// means that no connection was made.
int ConnectIdle(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// With few descriptors, idle connections use them all up: the server logs the
// failed accepts, waits, and serves again once the idle clients have gone.
TEST(NetworkDemoLogin, ServerOutlivesRunningOutOfDescriptors) {
#if defined(__SANITIZE_ADDRESS__)
    // The undefined-behaviour checker probes memory through a pipe; with no
    // descriptor left it reports every virtual call as one on a bad object.
    GTEST_SKIP() << "not meaningful under the sanitizers: their runtime needs descriptors of its own";
#endif
    // Started without --once, because the server has to go on after the idle clients leave and
    // serve one more login.
    DemoGameServer server(kOwnLog);
    const std::string logPath = server.LogPath().string();
    const rlimit few{32, 32};
    // The limit is set on the server's process alone; the test needs more than 32 descriptors
    // itself to hold its 60 connections.
    ASSERT_EQ(::prlimit(server.Process().Pid(), RLIMIT_NOFILE, &few, nullptr), 0);

    std::vector<int> idle;
    for (int i = 0; i < 60; ++i) {
        int fd = ConnectIdle(server.Port());
        // Connecting can succeed although the server has no descriptor left, since the kernel
        // completes the connection and queues it until it is accepted.
        ASSERT_GE(fd, 0) << "connection " << i;
        idle.push_back(fd);
    }
    // Waits on the other process (bounded), not on game time.
    auto logSays = [&](const std::string& text) {
        // 1000 rounds with a pause of 10 ms give the server about ten seconds to write the line.
        for (int i = 0; i < 1000; ++i) {
            if (ReadText(logPath).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    // The shortage must be in the log before the idle connections are closed, otherwise it might
    // never have occurred.
    ASSERT_TRUE(logSays("[demo-server] cannot take a connection: ")) << ReadText(logPath);
    EXPECT_TRUE(server.Process().Running());
    for (int fd : idle)
        ::close(fd);

    // A complete login proves more than a running process: the server accepts connections and
    // handles sessions again.
    DemoLoginClient client("127.0.0.1", server.Port());
    bool loggedIn = false;
    std::vector<std::string> ended;
    client.OnLoggedIn.Subscribe([&] { loggedIn = true; });
    client.OnEnded.Subscribe([&](const std::string& why) { ended.push_back(why); });
    client.Start();
    ASSERT_TRUE(PumpUntil([&] { return loggedIn || !ended.empty(); }));
    EXPECT_TRUE(loggedIn) << (ended.empty() ? "" : ended[0]) << "\n" << ReadText(logPath);
    EXPECT_TRUE(logSays("[demo-server] taking connections again after ")) << ReadText(logPath);
    EXPECT_TRUE(server.Process().Running());
    client.Close();
}

TEST(NetworkDemoLogin, HelpShowsTheOptionsAndTheirDefaults) {
    auto [status, out] =
        TestSupport::RunCommand(TestSupport::ChildProcess::BinPath("emberstride-demo-server") + " --help");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("usage: emberstride-demo-server"), std::string::npos) << out;
    // Only the start of the remark is searched for, so the wording after it may change without
    // breaking the test.
    EXPECT_NE(out.find("(default 0: a free one"), std::string::npos) << out;
}

}  // namespace
