// Session crypto and connection throughput.
//   DES:      MB/s of DesEncode / DesDecode over texts of several sizes
//   DH:       time per DHExchange / DHSecret call
//   Echo:     64 MiB through the demo server on loopback (raw echo mode),
//             once through Networker (main thread pumped in a loop) and once
//             through a plain blocking socket client (writer thread + reader,
//             reading 1 KiB or 64 KiB at a time);
//             plus 16 MiB through a logged-in demo session (DES both ways).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "framework/network/Crypt.h"
#include "framework/network/DemoLogin.h"
#include "framework/network/Networker.h"
#include "tests/support/DemoGameServer.h"

namespace {

using Framework::Network::Bytes;
using Framework::Network::DemoLoginClient;
using Framework::Network::Networker;
using Skynet::Crypt;

// Throughput tests for the session ciphers and for bytes echoed through a demo server. The crypto
// tests prepare keys and texts before the timed loop, so the loop holds the crypto calls alone.
// Each echo test builds one fixed pattern, opens a new connection per iteration, sends the whole
// pattern and compares what returns byte for byte with what was sent. The callback-driven clients
// need Pump to run the main-thread queue until a flag or byte count set by their callbacks is
// reached, while the plain socket client needs no pumping.
constexpr std::size_t ECHO_BYTES = 64u << 20;
constexpr std::size_t SESSION_BYTES = 16u << 20;
// Both totals must stay whole multiples of this, since the Write and Send loops slice [at, at +
// CHUNK) without clamping the end: 64 MiB gives 4096 slices and 16 MiB gives 1024.
constexpr std::size_t CHUNK = 16u << 10;

// The fixed seed gives the same bytes on each run, and their irregular order makes lost or
// reordered data show up in the comparison.
Bytes Pattern(std::size_t size) {
    Bytes b(size);
    std::mt19937 rng(42);
    for (auto& c : b)
        c = std::uint8_t(rng());
    return b;
}

// The demo server, started once for the echo benchmarks.
using TestSupport::DemoGameServer;
// The static starts the server on the first call and keeps it until the program exits. Callers
// fetch the port before their timed loop, so startup is not measured.
DemoGameServer& RawServer() {
    static DemoGameServer server(DemoGameServer::OwnLog{}, {"--raw"});
    return server;
}
DemoGameServer& LoginServer() {
    static DemoGameServer server(DemoGameServer::OwnLog{});
    return server;
}

// Runs queued main-thread work until done() holds, and returns false if that takes more than 120
// seconds. The condition is tested before the deadline, so one that already holds succeeds at
// once.
template <typename Done>
bool Pump(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Yields only when the queue had nothing to run, leaving the processor to the threads that
        // fill it.
        if (Engine::MainThread::Drain() == 0) std::this_thread::yield();
    }
    return true;
}

// --- crypto -------------------------------------------------------------------

void BM_DesEncode(benchmark::State& state) {
    const Bytes key = Crypt::RandomKey();
    const Bytes text = Pattern(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Crypt::DesEncode(key, text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DesEncode)->Arg(64)->Arg(1024)->Arg(64 << 10)->Arg(1 << 20);

// Alternating keys: every call makes its key schedule.
void BM_DesEncodeNewKey(benchmark::State& state) {
    // i++ & 1 picks 0, 1, 0, 1, so no call gets the key of the call before it.
    const Bytes keys[2] = {Crypt::RandomKey(), Crypt::RandomKey()};
    const Bytes text = Pattern(std::size_t(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Crypt::DesEncode(keys[i++ & 1], text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DesEncodeNewKey)->Arg(64)->Arg(1024);

void BM_DesDecode(benchmark::State& state) {
    const Bytes key = Crypt::RandomKey();
    // The input is real cipher text made with the same key, while the rate below counts the plain
    // text size, the same base as the encode figures.
    const Bytes text = Crypt::DesEncode(key, Pattern(std::size_t(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(Crypt::DesDecode(key, text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DesDecode)->Arg(1024)->Arg(64 << 10);

void BM_DHExchange(benchmark::State& state) {
    std::vector<Bytes> keys;
    // Cycling through 256 keys averages the cost over many values. The & 255 wrap works because
    // the count is a power of two: call 256 uses key 0 again.
    for (int i = 0; i < 256; ++i)
        keys.push_back(Crypt::RandomKey());
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Crypt::DHExchange(keys[i++ & 255]));
}
BENCHMARK(BM_DHExchange);

void BM_DHSecret(benchmark::State& state) {
    std::vector<Bytes> keys, publics;
    for (int i = 0; i < 256; ++i) {
        keys.push_back(Crypt::RandomKey());
        // Each public value comes from a fresh random key that is then dropped, as a peer's would
        // be, and is unrelated to the key stored at the same index.
        publics.push_back(Crypt::DHExchange(Crypt::RandomKey()));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Crypt::DHSecret(publics[i & 255], keys[i & 255]));
        ++i;
    }
}
BENCHMARK(BM_DHSecret);

void BM_HMAC64(benchmark::State& state) {
    const Bytes x = Crypt::RandomKey(), y = Crypt::RandomKey();
    for (auto _ : state)
        benchmark::DoNotOptimize(Crypt::HMAC64(x, y));
}
BENCHMARK(BM_HMAC64);

// --- echo through the demo server ----------------------------------------------

void BM_EchoNetworker(benchmark::State& state) {
    const Bytes data = Pattern(ECHO_BYTES);
    const int port = RawServer().Port();
    // Connecting, checking the bytes and closing are all inside the timed iteration. With 64 MiB
    // moved each time they weigh little.
    for (auto _ : state) {
        Networker net("127.0.0.1", port);
        std::size_t received = 0;
        bool same = true, closed = false, connected = false;
        net.Connect([&](bool ok) { connected = ok; },
                    [&](const Bytes& d) {
                        // The size test comes first so that memcmp cannot read past the end of
                        // data. Bytes are counted even after a mismatch, so the wait below still
                        // ends and the error is reported there.
                        if (received + d.size() > data.size() ||
                            std::memcmp(d.data(), data.data() + received, d.size()) != 0)
                            same = false;
                        received += d.size();
                    },
                    [&] { closed = true; }, nullptr);
        if (!Pump([&] { return connected || closed; }) || !connected)
            return state.SkipWithError("no connection");
        // The whole pattern is handed over without pumping in between.
        for (std::size_t at = 0; at < data.size(); at += CHUNK)
            net.Write(Bytes(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + CHUNK)));
        // A connection that closes early also ends the wait, so the exact size is checked
        // afterwards.
        if (!Pump([&] { return received >= data.size() || closed; }) || !same || received != data.size())
            return state.SkipWithError("echo incomplete or different");
        net.Close();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * ECHO_BYTES));
}
// Real time is used because much of the work happens outside the benchmark's own thread. The count
// is fixed at three iterations, 192 MiB in all.
BENCHMARK(BM_EchoNetworker)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EchoBlockingSocket(benchmark::State& state) {
    const Bytes data = Pattern(ECHO_BYTES);
    const int port = RawServer().Port();
    for (auto _ : state) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Turns off Nagle's algorithm, so a short segment is not held back waiting for an
        // acknowledgement.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(std::uint16_t(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return state.SkipWithError("no connection");
        }
        // Sending needs its own thread: if one thread sent all 64 MiB before reading, the echoed
        // bytes would fill the socket buffers and both ends would block.
        std::thread writer([&] {
            for (std::size_t at = 0; at < data.size();) {
                // send may take less than asked, so at advances by what it took: after 10000 of
                // 16384 bytes the next call starts at 10000. The clamp is needed because at may
                // then no longer be a multiple of CHUNK. MSG_NOSIGNAL turns a broken connection
                // into an error return instead of a SIGPIPE that would end the process.
                ssize_t n = ::send(fd, data.data() + at, std::min(CHUNK, data.size() - at), MSG_NOSIGNAL);
                if (n <= 0) return;
                at += std::size_t(n);
            }
        });
        std::vector<std::uint8_t> buffer(std::size_t(state.range(0)));
        std::size_t received = 0;
        bool same = true;
        while (received < data.size()) {
            ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            // Zero means the peer closed and a negative value is an error. Either leaves received
            // short, which the check after the loop reports.
            if (n <= 0) break;
            if (std::memcmp(buffer.data(), data.data() + received, std::size_t(n)) != 0) same = false;
            received += std::size_t(n);
        }
        // The join comes before close because the writer still uses fd, and before the return
        // below because destroying a joinable thread terminates the program.
        writer.join();
        ::close(fd);
        if (!same || received != data.size()) return state.SkipWithError("echo incomplete or different");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * ECHO_BYTES));
}
// Read sizes: the arrays Networker hands out, and its socket reads.
BENCHMARK(BM_EchoBlockingSocket)
    ->Arg(Networker::READ_BUFFER_SIZE)
    ->Arg(Networker::SOCKET_READ_SIZE)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_EchoLoginSession(benchmark::State& state) {
    const Bytes data = Pattern(SESSION_BYTES);
    const int port = LoginServer().Port();
    for (auto _ : state) {
        DemoLoginClient client("127.0.0.1", port);
        bool in = false, ended = false;
        std::size_t received = 0;
        bool same = true;
        // The handlers are attached before Start so that no event can come before them.
        client.OnLoggedIn.Subscribe([&] { in = true; });
        client.OnEnded.Subscribe([&](const std::string&) { ended = true; });
        client.OnMessage.Subscribe([&](const Bytes& m) {
            if (received + m.size() > data.size() ||
                std::memcmp(m.data(), data.data() + received, m.size()) != 0)
                same = false;
            received += m.size();
        });
        client.Start();
        // Sending waits for the login, and a session that ends first stops the wait and fails the
        // run.
        if (!Pump([&] { return in || ended; }) || !in) return state.SkipWithError("no login");
        for (std::size_t at = 0; at < data.size(); at += CHUNK)
            client.Send(Bytes(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + CHUNK)));
        if (!Pump([&] { return received >= data.size() || ended; }) || !same || received != data.size())
            return state.SkipWithError("echo incomplete or different");
        client.Close();
    }
    // Counts the payload once, though each byte travels out and back, as in the other echo tests.
    state.SetBytesProcessed(std::int64_t(state.iterations() * SESSION_BYTES));
}
BENCHMARK(BM_EchoLoginSession)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
