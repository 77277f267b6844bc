// Networker against real loopback peers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <sys/time.h>

#include <future>
#include <memory>
#include <string>

#include "NetTestSupport.h"
#include "engine/core/Console.h"

namespace {

using Framework::Network::Bytes;
using Framework::Network::Networker;
using namespace NetTest;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Builds a test stream whose byte depends on its position and on `seed`. With seed 0, index 1
// gives 131, index 2 gives 262 & 0xff = 6, and index 256 gives 0 + 1 = 1. The `i >> 8` term shifts
// each block of 256 by one, so a lost, doubled or swapped block shows up in a comparison; the
// sequence repeats only after 65536 bytes.
Bytes Pattern(std::size_t size, unsigned seed = 0) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = std::uint8_t((i * 131 + (i >> 8) + seed) & 0xff);
    return b;
}

// TCP keeps no message borders, so only bounds can be checked: 3000 bytes in arrays of at most
// 1024 need three or more, for example 1024 + 1024 + 952. Smaller pieces are allowed, empty ones
// are not.
TEST(NetworkNetworker, BurstArrivesAsArraysOfAtMost1024Bytes) {
    const Bytes burst = Pattern(3000);
    LoopbackPeer peer;  // after what its thread uses, so it is joined first
    peer.Serve([&](int fd, int) {
        SendAll(fd, burst);
        // Holds the peer's socket open until the client closes. Returning right after the send
        // would end the stream, and a "close" could then join the single "connected" expected
        // below.
        RecvUntilEof(fd);
    });
    Networker net("127.0.0.1", peer.Port());
    EXPECT_FALSE(net.IsConnected());
    Recorder rec;
    rec.Attach(net);
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() >= burst.size(); }));
    EXPECT_TRUE(net.IsConnected());
    EXPECT_EQ(rec.received, burst);
    EXPECT_GE(rec.sizes.size(), 3u);
    for (auto n : rec.sizes) {
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, Networker::READ_BUFFER_SIZE);
    }
    EXPECT_THAT(rec.events, ElementsAre("connected"));
    // Must come before the join: the peer's script sits in RecvUntilEof and returns only when the
    // client's end of the stream arrives.
    net.Close();
    peer.Join();
    EXPECT_FALSE(net.IsConnected());
}

TEST(NetworkNetworker, FailedConnectionsReportErrorThenNotConnectedThenClose) {
    // A label over 63 characters cannot go into a DNS query: the resolver
    // fails on this machine without asking any server.
    const std::string unresolvable = std::string(70, 'a') + ".invalid";
    struct Case {
        const char* name;
        std::string host;
        int port;
    };
    // Three ways to fail, one expected outcome: nobody listens on the port, the name cannot be
    // resolved, or the port exceeds 65535, the largest that 16 bits hold.
    const Case cases[] = {
        {"closed port", "127.0.0.1", ClosedPort()},
        {"unresolvable host", unresolvable, 80},
        {"port out of range", "127.0.0.1", 70000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> fromConstructor;
        // The error handler given to the constructor and the one passed to Connect must both hear
        // the failure, once each and with the same text.
        Networker net(c.host, c.port, [&](const std::string& e) { fromConstructor.push_back(e); });
        Recorder rec;
        rec.Attach(net);
        // Resolving and connecting happen on the network thread: nothing yet.
        EXPECT_TRUE(rec.events.empty());
        // "close" is the last of the three events, so waiting for it means the error and the "not
        // connected" result have been recorded as well.
        ASSERT_TRUE(PumpUntil([&] { return rec.closes > 0; }));
        ASSERT_EQ(rec.events.size(), 3u);
        EXPECT_THAT(rec.events[0], StartsWith("error:链接服务器异常:\n\t"));
        EXPECT_GT(rec.events[0].size(),
                  std::string("error:链接服务器异常:\n\t").size());  // carries the detail
        EXPECT_EQ(rec.events[1], "not connected");
        EXPECT_EQ(rec.events[2], "close");
        ASSERT_EQ(fromConstructor.size(), 1u);
        // The recorder puts "error:" before each message it stores, so the same prefix is added
        // here before the two texts are compared.
        EXPECT_EQ("error:" + fromConstructor[0], rec.events[0]);
        EXPECT_FALSE(net.IsConnected());
        EXPECT_EQ(net.NativeHandle(), -1);
        EXPECT_EQ(net.OnConnected.Count(), 0u);  // fired once, then dropped
        EXPECT_EQ(net.OnClose.Count(), 1u);      // the others stay
    }
}

// Close and destruction both end the connection without a single callback,
// and the peer sees the end of the stream.
TEST(NetworkNetworker, CloseOrDestroyWhileConnectedRaisesNothing) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "close");
        LoopbackPeer peer;
        peer.Serve([&](int fd, int) {
            SendAll(fd, Pattern(20000));  // data in flight while the client closes
            // Keeps the peer from ending the connection itself, so the end it sees can only come
            // from the client's Close or destruction.
            RecvUntilEof(fd);
        });
        auto net = std::make_unique<Networker>("127.0.0.1", peer.Port());
        Recorder rec;
        rec.Attach(*net);
        ASSERT_TRUE(PumpUntil([&] { return net->IsConnected(); }));
        // Only events after this point matter. Arriving data cannot disturb the count, because the
        // recorder stores reads in `sizes` and `received`, not in `events`.
        const std::size_t before = rec.events.size();
        std::vector<std::string> late;
        if (destroy) {
            net.reset();
        } else {
            net->Close();
            // Close takes effect before it returns: the state has changed and all four events have
            // lost their subscribers, with no pumping in between. The handlers subscribed further
            // down are therefore the only ones left to catch a late event.
            EXPECT_FALSE(net->IsConnected());
            EXPECT_EQ(
                net->OnRead.Count() + net->OnClose.Count() + net->OnError.Count() + net->OnConnected.Count(),
                0u);
            // Anything still arriving from the old connection would reach these.
            net->OnClose.Subscribe([&] { late.push_back("close"); });
            net->OnError.Subscribe([&](const std::string& e) { late.push_back(e); });
            net->OnRead.Subscribe([&](const Bytes&) { late.push_back("read"); });
        }
        ASSERT_TRUE(PumpUntil([&] { return peer.done.load(); }));
        // Fence: a connection attempt queued after the close has gone through
        // the network thread, so anything the old one posted has been drained.
        Networker fence("127.0.0.1", ClosedPort());
        // The fence connects to a closed port, so it runs to its own "close" without needing a
        // peer. It has a separate recorder, which keeps its events out of `rec` and `late`.
        Recorder fenceRec;
        fenceRec.Attach(fence);
        ASSERT_TRUE(PumpUntil([&] { return fenceRec.closes > 0; }));
        EXPECT_EQ(rec.events.size(), before);
        EXPECT_TRUE(late.empty());
        // In the destroy case `net` is already null here, so only the close case makes the second
        // call.
        if (net) net->Close();  // closing again does nothing
    }
}

TEST(NetworkNetworker, PeerEndingTheStream) {
    struct Case {
        const char* name;
        bool reset;
    };
    for (const Case c : {Case{"graceful close", false}, Case{"reset", true}}) {
        SCOPED_TRACE(c.name);
        const Bytes data = Pattern(5000, 7);
        LoopbackPeer peer;
        peer.Serve([&](int fd, int) {
            SendAll(fd, data);
            if (c.reset) {
                // Waits for the byte the client writes once it holds all the data. Resetting
                // earlier could discard bytes that had arrived at the client but were still
                // unread, and the comparison with `data` would fail.
                RecvExactly(fd, 1);  // the client has read everything
                // Lingering switched on with a time of zero makes the close that follows the
                // script drop the connection with a reset instead of the normal end of stream. The
                // client should then report an error before its "close".
                linger l{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            }
        });
        Networker net("127.0.0.1", peer.Port());
        Recorder rec;
        rec.Attach(net);
        // Subscribed after the recorder, because the test counts on `rec.received` already holding
        // the array being delivered. Only then does the size reach 5000 during the last read and
        // trigger the write.
        net.OnRead.Subscribe([&](const Bytes&) {
            if (rec.received.size() == data.size()) net.Write({1});
        });
        ASSERT_TRUE(PumpUntil([&] { return rec.closes > 0; }));
        EXPECT_EQ(rec.received, data);
        EXPECT_FALSE(net.IsConnected());
        if (c.reset) {
            ASSERT_EQ(rec.events.size(), 3u);
            EXPECT_EQ(rec.events[0], "connected");
            EXPECT_THAT(rec.events[1], StartsWith("error:套接字异常:"));
            EXPECT_EQ(rec.events[2], "close");
        } else {
            EXPECT_THAT(rec.events, ElementsAre("connected", "close"));
        }
    }
}

// Sends 1 MiB in thousands of uneven pieces and compares the whole stream at the peer, so a write
// that is lost, repeated or overtaken by another changes the result.
TEST(NetworkNetworker, ManySmallWritesArriveByteIdenticalAndInOrder) {
    const std::size_t total = 1u << 20;
    const Bytes data = Pattern(total, 3);
    Bytes got;
    LoopbackPeer peer;
    peer.Serve([&](int fd, int) { got = RecvExactly(fd, total); });
    Networker net("127.0.0.1", peer.Port());
    std::vector<std::string> errors;
    net.OnError.Subscribe([&](const std::string& e) { errors.push_back(e); });

    // Writing without a connection reports through OnError before Write returns, so no pumping is
    // needed. The list is cleared afterwards so that the final check covers only writes on the
    // open connection.
    net.Write({1, 2, 3});  // before connecting
    ASSERT_THAT(errors, ElementsAre("错误，还未链接服务器！无发送数据。"));
    errors.clear();

    Recorder rec;
    rec.Attach(net);
    ASSERT_TRUE(PumpUntil([&] { return net.IsConnected(); }));
    std::size_t at = 0, step = 0, writes = 0;
    while (at < total) {
        // Sizes run 1, 38, 75 and so on; at step 9 the product 333 wraps to 33 and gives 34. As 37
        // and 300 share no factor, 300 steps visit each size from 1 to 300 once, about 150 bytes
        // on average and so roughly 7000 writes. The minimum trims the last piece to what remains.
        std::size_t n = std::min<std::size_t>(1 + (step++ * 37) % 300, total - at);
        net.Write(Bytes(data.begin() + at, data.begin() + at + n));
        if (step % 5 == 0) net.Write({});  // sends nothing, reports nothing
        at += n;
        ++writes;
    }
    EXPECT_GT(writes, 5000u);
    // The peer sets the atomic `done` after its script has returned, so once it reads true here
    // `got` is complete and can be read without joining the thread.
    ASSERT_TRUE(PumpUntil([&] { return peer.done.load(); }));
    EXPECT_EQ(got.size(), total);
    EXPECT_TRUE(got == data) << "bytes differ";
    EXPECT_TRUE(errors.empty());
    net.Close();
}

// Queues 300 writes of 1000 bytes and closes at once. The peer reads until the stream ends, so a
// Close that dropped unsent data would leave `got` short. The events stay at "connected", since a
// local Close does not raise the close event.
TEST(NetworkNetworker, CloseStillSendsWhatWasWritten) {
    const Bytes data = Pattern(300000, 9);
    Bytes got;
    LoopbackPeer peer;
    peer.Serve([&](int fd, int) { got = RecvUntilEof(fd); });
    Networker net("127.0.0.1", peer.Port());
    Recorder rec;
    rec.Attach(net);
    ASSERT_TRUE(PumpUntil([&] { return net.IsConnected(); }));
    for (std::size_t at = 0; at < data.size(); at += 1000)
        net.Write(Bytes(data.begin() + at, data.begin() + std::min(at + 1000, data.size())));
    net.Close();
    ASSERT_TRUE(PumpUntil([&] { return peer.done.load(); }));
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    EXPECT_THAT(rec.events, ElementsAre("connected"));
}

TEST(NetworkNetworker, ReadHandlerErrorIsReportedAndTheLoopGoesOn) {
    LoopbackPeer peer;
    peer.Serve([&](int fd, int) {
        SendAll(fd, {'a'});
        // Makes sure 'a' and 'b' arrive as separate arrays. Sent back to back they could be
        // delivered together, and the handler's comparison with a lone 'a' would not match.
        RecvExactly(fd, 1);  // the client has seen the first array
        SendAll(fd, {'b'});
        RecvUntilEof(fd);
    });
    std::vector<std::string> console;
    auto token = Engine::Console::OnLogMessage().Subscribe(
        [&](const std::string& text, const std::string&, Engine::LogType) { console.push_back(text); });
    Networker net("127.0.0.1", peer.Port());
    Recorder rec;
    rec.Attach(net);
    int calls = 0;
    // Runs beside the recorder's read handler and fails on the first array only. Two calls in the
    // end show that the exception neither removed this handler nor stopped the reading.
    net.OnRead.Subscribe([&](const Bytes& d) {
        ++calls;
        if (d == Bytes{'a'}) {
            // Has to precede the throw, which leaves the handler: without this byte the peer would
            // go on waiting and never send 'b'.
            net.Write({1});
            throw std::runtime_error("boom");
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return rec.received.size() == 2; }));
    Engine::Console::OnLogMessage().Unsubscribe(token);
    EXPECT_EQ(calls, 2);
    // The exception's text follows a fixed prefix, a line break and a tab. The same message must
    // reach both OnError and the console, while the connection stays open.
    EXPECT_THAT(rec.events, ElementsAre("connected", "error:处理数据异常:\n\tboom"));
    EXPECT_THAT(console, ::testing::Contains("处理数据异常:\n\tboom"));
    EXPECT_TRUE(net.IsConnected());
    net.Close();
}

TEST(NetworkNetworker, SocketSettingsAndIdleConnections) {
    auto option = [](int fd, int level, int name) {
        int v = 0;
        socklen_t len = sizeof v;
        ::getsockopt(fd, level, name, &v, &len);
        return v;
    };
    auto timeout = [](int fd, int name) {
        timeval tv{};
        socklen_t len = sizeof tv;
        ::getsockopt(fd, SOL_SOCKET, name, &tv, &len);
        // Turns the kernel's seconds and microseconds into milliseconds: 2 s and 500000 µs give
        // 2000 + 500 = 2500.
        return tv.tv_sec * 1000 + tv.tv_usec / 1000;
    };
    struct Case {
        const char* name;
        std::chrono::milliseconds timeouts;
    };
    for (const Case c :
         {Case{"default", Networker::SEND_TIMEOUT}, Case{"1 ms", std::chrono::milliseconds(1)}}) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer;
        peer.Serve([&](int fd, int) {
            RecvExactly(fd, 1);  // the client says when it has been idle long enough
            SendAll(fd, {'x'});
            RecvUntilEof(fd);
        });
        Networker net("127.0.0.1", peer.Port());
        // Set before connecting, as the test expects the values on the socket that Connect opens.
        // The default case skips the call and so checks what a Networker uses on its own.
        if (c.timeouts != Networker::SEND_TIMEOUT) net.SetSocketTimeouts(c.timeouts, c.timeouts);
        Recorder rec;
        rec.Attach(net);
        ASSERT_TRUE(PumpUntil([&] { return net.IsConnected(); }));
        const int fd = net.NativeHandle();
        ASSERT_GE(fd, 0);
        EXPECT_EQ(option(fd, IPPROTO_TCP, TCP_NODELAY), 1);
        // The kernel keeps time-outs in clock ticks (up to 10 ms), rounding up.
        for (int name : {SO_SNDTIMEO, SO_RCVTIMEO}) {
            EXPECT_GE(timeout(fd, name), c.timeouts.count());
            // Leaves room for the rounding: a request for 1 ms passes with anything from 1 to 11
            // ms.
            EXPECT_LE(timeout(fd, name), c.timeouts.count() + 10);
        }
        if (c.timeouts.count() == 1) {
            // Real (socket) time, not game time: several times the receive
            // time-out passes with nothing to read, and nothing may happen.
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            ASSERT_TRUE(PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }));
        }
        net.Write({1});
        // Also stops on a close, so a connection dropped during the idle time fails the checks
        // below at once instead of using up the pump's 20 seconds.
        ASSERT_TRUE(PumpUntil([&] { return !rec.received.empty() || rec.closes > 0; }));
        EXPECT_EQ(rec.received, Bytes{'x'});
        EXPECT_THAT(rec.events, ElementsAre("connected"));
        net.Close();
    }
}

TEST(NetworkNetworker, ConnectAgainAddsCallbacksBesideTheOldOnes) {
    LoopbackPeer peer;
    peer.Serve(
        [&](int fd, int index) {
            // Only the second connection sends data, so the 'z' can come from nowhere but the
            // reconnect.
            if (index == 1) SendAll(fd, {'z'});
            RecvExactly(fd, 1);  // wait for the client's word, or its end
        },
        2);
    Networker net("127.0.0.1", peer.Port());
    Recorder first, second;
    first.Attach(net);
    ASSERT_TRUE(PumpUntil([&] { return net.IsConnected(); }));

    std::vector<std::string> refused;
    // Connecting while connected is refused at once, without pumping. The message goes to the
    // error callback of this call and to the one subscribed earlier, and the open connection is
    // left alone.
    net.Connect([&](bool) { refused.push_back("connected"); }, nullptr, nullptr,
                [&](const std::string& e) { refused.push_back(e); });
    EXPECT_THAT(refused, ElementsAre("错误，已链接服务器！不能重复链接。"));
    EXPECT_THAT(first.events, ElementsAre("connected", "error:错误，已链接服务器！不能重复链接。"));
    EXPECT_TRUE(net.IsConnected());

    net.Write({1});  // the peer ends the first connection
    ASSERT_TRUE(PumpUntil([&] { return first.closes == 1; }));
    EXPECT_FALSE(net.IsConnected());

    second.Attach(net);
    ASSERT_TRUE(PumpUntil([&] { return second.received.size() == 1; }));
    EXPECT_EQ(first.received, Bytes{'z'});  // the first read callback is still subscribed
    EXPECT_THAT(second.events, ElementsAre("connected"));
    // The first onConnected fired once only.
    EXPECT_EQ(std::count(first.events.begin(), first.events.end(), "connected"), 1);
    // Still one entry after the successful reconnect: the success callback handed over with the
    // refused call was not kept for the next connection.
    EXPECT_TRUE(refused.size() == 1);
    // Ends the second connection, on which the peer's script still waits for a byte; the join
    // after it would otherwise not return.
    net.Close();
    peer.Join();
}

// Scripts may drop their connection object from inside one of its callbacks.
TEST(NetworkNetworker, HandlersMayDropTheirNetworker) {
    {
        SCOPED_TRACE("in OnError of a failed connection");
        auto net = std::make_unique<Networker>("127.0.0.1", ClosedPort());
        std::vector<std::string> events;
        net->Connect([&](bool) { events.push_back("connected"); }, nullptr,
                     [&] { events.push_back("close"); },
                     [&](const std::string&) {
                         events.push_back("error");
                         // Destroys the Networker while its own error event is running. A failed
                         // connection would normally go on to report "not connected" and "close",
                         // and neither may arrive now.
                         net.reset();
                     });
        ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
        // Gives leftovers time to show up: when this later attempt has failed and been drained,
        // anything still queued for the dropped object would have reached `events`.
        Networker fence("127.0.0.1", ClosedPort());
        Recorder fenceRec;
        fenceRec.Attach(fence);
        ASSERT_TRUE(PumpUntil([&] { return fenceRec.closes > 0; }));
        EXPECT_THAT(events, ElementsAre("error"));
    }
    {
        SCOPED_TRACE("in OnRead");
        LoopbackPeer peer;
        peer.Serve([&](int fd, int) {
            SendAll(fd, Pattern(3000));
            RecvUntilEof(fd);
        });
        auto net = std::make_unique<Networker>("127.0.0.1", peer.Port());
        int reads = 0;
        net->Connect(
            nullptr,
            [&](const Bytes&) {
                ++reads;
                net.reset();
            },
            nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return peer.done.load(); }));
        // The 3000 bytes make at least three arrays, so a count of one proves that those after the
        // first were discarded along with the object.
        EXPECT_EQ(reads, 1);
    }
}

TEST(NetworkNetworker, ReceivingPausesWhileTheMainThreadFallsBehind) {
    // 24 MiB, meant to exceed the pause limit and the socket buffers together, so that the peer is
    // still blocked in its send when the client stops reading.
    const std::size_t total = 24u << 20;
    const Bytes data = Pattern(total, 5);
    LoopbackPeer peer;
    peer.Serve([&](int fd, int) { SendAll(fd, data); });
    Networker net("127.0.0.1", peer.Port());
    Recorder rec;
    rec.Attach(net);
    ASSERT_TRUE(PumpUntil([&] { return net.IsConnected(); }));
    // No draining now: the network thread must stop reading on its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!net.ReceivePaused() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(net.ReceivePaused());
    EXPECT_GT(net.PendingReceiveBytes(), Networker::RECEIVE_PAUSE_BYTES);
    // The limit may be passed by at most one socket read.
    EXPECT_LE(net.PendingReceiveBytes(), Networker::RECEIVE_PAUSE_BYTES + Networker::SOCKET_READ_SIZE);
    EXPECT_FALSE(peer.done.load());  // the rest waits in the peer's socket
    // Pumping again must also make reading resume: the peer closes only after sending everything,
    // so "close" would never come if the pause lasted.
    ASSERT_TRUE(PumpUntil([&] { return rec.closes > 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(rec.received.size(), total);
    EXPECT_TRUE(rec.received == data);
    EXPECT_THAT(rec.events, ElementsAre("connected", "close"));
}

}  // namespace

namespace {

// Reads until the stream ends; false when it ended with an error (a reset)
// rather than the peer's orderly close.
bool RecvUntilOrderlyEnd(int fd, Bytes& out) {
    std::uint8_t chunk[4096];
    for (;;) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // Zero from recv means the peer finished its side normally, a negative result means an
        // error such as a reset. Either way `out` keeps the bytes that came before.
        if (n == 0) return true;
        if (n < 0) return false;
        out.insert(out.end(), chunk, chunk + n);
    }
}

TEST(NetworkNetworker, ASharedConnectionWithoutOwnersLivesUntilItsLinkEnds) {
    LoopbackPeer peer;
    std::promise<void> go;
    // The future is shared because std::function needs a copyable callable and a plain std::future
    // can only be moved. Waiting on it holds the data back until the test has dropped its last
    // owner.
    peer.Serve([&, ready = go.get_future().share()](int fd, int) {
        ready.wait();
        SendAll(fd, Pattern(100));
        // The server ends the connection after it has sent.
    });
    auto net = std::make_shared<Networker>("127.0.0.1", peer.Port());
    std::weak_ptr<Networker> weak = net;
    auto rec = std::make_shared<Recorder>();
    rec->Attach(*net);
    ASSERT_TRUE(PumpUntil([&] { return net->IsConnected(); }));
    // Drops the only shared_ptr the test holds. From here the open connection alone keeps the
    // object alive, and the count of open links must say so.
    net.reset();
    EXPECT_FALSE(weak.expired()) << "the open connection keeps it";
    EXPECT_EQ(Networker::OpenCount(), 1u);
    go.set_value();
    ASSERT_TRUE(PumpUntil([&] { return rec->closes > 0; }));
    EXPECT_EQ(rec->received, Pattern(100)) << "events still arrive";
    EXPECT_THAT(rec->events, ElementsAre("connected", "close"));
    EXPECT_TRUE(weak.expired()) << "released once the connection ended";
    EXPECT_EQ(Networker::OpenCount(), 0u);
}

TEST(NetworkNetworker, CloseAllEndsOpenLinksInOrderAfterWhatWasWritten) {
    LoopbackPeer peer;
    Bytes got;
    bool orderly = false;
    peer.Serve([&](int fd, int) { orderly = RecvUntilOrderlyEnd(fd, got); });
    auto net = std::make_shared<Networker>("127.0.0.1", peer.Port());
    std::weak_ptr<Networker> weak = net;
    int events = 0;
    // Counts whatever should not happen: a failed connect, a close or an error. A successful
    // connect adds 0, so the total must still be zero at the end.
    net->Connect([&](bool ok) { events += ok ? 0 : 1; }, nullptr, [&] { ++events; },
                 [&](const std::string&) { ++events; });
    ASSERT_TRUE(PumpUntil([&] { return net->IsConnected(); }));
    net->Write(Pattern(5000, 3));
    // Gives up ownership right after the write, so CloseAll has to send the 5000 bytes and also
    // release an object that only its link holds.
    net.reset();
    // And one whose connect is still on its way.
    auto pending = std::make_shared<Networker>("127.0.0.1", ClosedPort());
    pending->Connect(nullptr, nullptr, nullptr, nullptr);
    Networker::CloseAll();
    EXPECT_EQ(Networker::OpenCount(), 0u);
    EXPECT_TRUE(weak.expired()) << "a networker kept only by its link is released";
    // After the join the peer's thread has finished, so `orderly` and `got` hold their final
    // values.
    peer.Join();
    EXPECT_TRUE(orderly) << "the peer sees an orderly end, not a reset";
    EXPECT_EQ(got, Pattern(5000, 3)) << "what was written left first";
    // Runs whatever the closed connections may have left in the main-thread queue; without it an
    // unwanted event would go unnoticed.
    Engine::MainThread::Drain();
    EXPECT_EQ(events, 0) << "a closed connection reports nothing";
    EXPECT_FALSE(pending->IsConnected());
}

}  // namespace
