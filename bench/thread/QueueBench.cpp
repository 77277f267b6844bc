// Main-thread queue: actions posted from 4 threads, drained on the main thread.
// Prints posts per second of the whole post-and-drain cycle.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/thread/ThreadUtilitys.h"

using Framework::Thread::ThreadUtilitys;

static void BM_PostFromFourThreadsAndDrain(benchmark::State& state) {
    const int perThread = static_cast<int>(state.range(0));
    std::atomic<long> ran{0};
    for (auto _ : state) {
        ran = 0;
        std::atomic<bool> go{false};
        std::atomic<int> finished{0};
        std::vector<std::thread> producers;
        for (int t = 0; t < 4; ++t)
            producers.emplace_back([&] {
                while (!go.load(std::memory_order_acquire)) {
                }
                for (int i = 0; i < perThread; ++i)
                    ThreadUtilitys::ToMainThread([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
                finished.fetch_add(1);
            });
        go = true;
        // The main thread drains while the producers post, as frames would.
        while (finished.load() < 4 || ThreadUtilitys::PendingCount() > 0)
            ThreadUtilitys::OnGameUpdate();
        for (auto& p : producers)
            p.join();
        ThreadUtilitys::OnGameUpdate();
        if (ran.load() != 4L * perThread) state.SkipWithError("lost actions");
    }
    state.SetItemsProcessed(state.iterations() * 4 * perThread);
    state.counters["posts/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 4 * perThread,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostFromFourThreadsAndDrain)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame with nothing posted: the lock-free emptiness test only.
static void BM_EmptyDrain(benchmark::State& state) {
    for (auto _ : state)
        ThreadUtilitys::OnGameUpdate();
}
BENCHMARK(BM_EmptyDrain);

BENCHMARK_MAIN();
