// Schedule, cancel and expire throughput of the timing wheel with 1,000,000
// pending timers (half one-shot, half loop; 90 % cancelled before they expire),
// beside a binary-heap timer queue (std::priority_queue with lazy deletion)
// doing the same work with the same rounding rules. Prints ns per operation
// and the ratio heap / wheel; asserts nothing about speed.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <queue>
#include <random>
#include <vector>

#include "framework/timer/Horologium.h"

namespace {

// Runs one fixed random workload through the timing wheel and through a binary heap, and compares
// both cost and result. MakeWorkload draws the durations and the cancelling order once; RunWheel
// and RunHeap each schedule every timer, cancel the chosen ones and step the same simulated clock
// to the end, timing the three phases apart. Each expiry goes into a Tally, and main prints
// medians over the runs and returns 1 when the last run's tallies differ. Simulated time is in
// milliseconds and independent of the steady clock that measures the phases.
constexpr std::size_t kTimers = 1'000'000;
constexpr double kCancelShare = 0.9;
constexpr std::int64_t kStepMs = 20;         // physics step
// Gives 5,050 steps. One-shots last at most 100 s from a start at 5 ms, so each uncancelled one
// expires inside the window.
constexpr std::int64_t kWindowMs = 101'000;  // longer than every duration

struct Workload {
    std::vector<float> seconds;
    std::vector<bool> loop;
    std::vector<std::size_t> cancelled;  // indices, in cancelling order
};

Workload MakeWorkload(std::uint32_t seed) {
    std::mt19937 rng(seed);
    Workload w;
    w.seconds.resize(kTimers);
    w.loop.resize(kTimers);
    std::uniform_real_distribution<float> shot(0.01f, 100.0f), period(0.5f, 100.0f);
    for (std::size_t i = 0; i < kTimers; ++i) {
        w.loop[i] = (i % 2) == 1;
        w.seconds[i] = w.loop[i] ? period(rng) : shot(rng);
    }
    std::vector<std::size_t> all(kTimers);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), rng);
    // Keeping the first 900,000 entries of a shuffled list of all indices gives a random choice
    // without duplicates, already in random cancelling order.
    all.resize(static_cast<std::size_t>(static_cast<double>(kTimers) * kCancelShare));
    w.cancelled = std::move(all);
    return w;
}

// What the expiries did, independent of their order within a tick.
struct Tally {
    std::uint64_t count = 0;
    std::uint64_t tickSum = 0;
    std::uint64_t mix = 0;
    // Sum and xor do not depend on order, so expiries may arrive in any sequence. The id fills the
    // upper 32 bits and the tick the lower, so each pair hashes its own word. The same pair added
    // twice would cancel out in the xor, but the count still shows it.
    void Add(std::size_t id, std::int64_t tick) {
        ++count;
        tickSum += static_cast<std::uint64_t>(tick);
        std::uint64_t h = (static_cast<std::uint64_t>(id) << 32) ^ static_cast<std::uint64_t>(tick);
        h *= 0x9E3779B97F4A7C15ull;
        mix ^= h ^ (h >> 29);
    }
    bool operator==(const Tally&) const = default;
};

struct Figures {
    double scheduleNs = 0, cancelNs = 0, expireNs = 0;
    double totalNs = 0;  // the three phases together, per timer
    Tally tally;
};

using Clock = std::chrono::steady_clock;
double NsPer(Clock::duration d, std::size_t ops) {
    return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(ops);
}

Figures RunWheel(const Workload& w) {
    std::int64_t ms = 0;
    // The wheel reads its time, in seconds, through this lambda. Writing ms is how the benchmark
    // moves the clock, so ms must outlive the wheel.
    auto clock = ::Timer::Horologium::Create([&ms] { return static_cast<double>(ms) / 1000.0; });
    Figures f;
    std::vector<std::shared_ptr<::Timer::Timer>> timers;
    timers.reserve(kTimers);
    ::Timer::Horologium* c = clock.get();
    for (std::size_t i = 0; i < kTimers; ++i) {
        timers.push_back(clock->NewTimer());
        // Handlers are attached before the first time stamp, so the cost of adding them is not
        // charged to scheduling.
        timers.back()->OnExpire().Add([&f, c, i] { f.tally.Add(i, c->NowMs()); });
    }
    ms = 5;  // between two ticks, as game code usually is

    auto t0 = Clock::now();
    for (std::size_t i = 0; i < kTimers; ++i)
        timers[i]->Start(w.seconds[i], w.loop[i]);
    auto t1 = Clock::now();
    for (std::size_t i : w.cancelled)
        timers[i]->Stop();
    auto t2 = Clock::now();
    for (std::int64_t t = kStepMs; t <= kWindowMs; t += kStepMs) {
        ms = t;
        clock->Tick();
    }
    auto t3 = Clock::now();
    f.scheduleNs = NsPer(t1 - t0, kTimers);
    f.cancelNs = NsPer(t2 - t1, w.cancelled.size());
    f.expireNs = NsPer(t3 - t2, std::max<std::uint64_t>(f.tally.count, 1));
    f.totalNs = NsPer(t3 - t0, kTimers);
    return f;
}

// The same timers on a binary heap of (due tick, id, generation); a cancel
// bumps the timer's generation and leaves its entry to be skipped when popped.
class HeapTimerQueue {
public:
    explicit HeapTimerQueue(std::size_t n) : _records(n) {}

    void SetHandler(std::size_t id, std::function<void()> fn) { _records[id].handler = std::move(fn); }
    std::int64_t Now() const { return _now; }

    void Start(std::size_t id, float seconds, bool loop) {
        Record& r = _records[id];
        r.loop = loop;
        r.periodMs = static_cast<std::int64_t>(seconds * 1000.0f);
        const std::int64_t e = _actual + r.periodMs;
        // lastEnd holds the exact end of the following period, not its rounded tick, so rounding
        // does not accumulate. A period of 1237 ms started at 5 has the ends 1242, 2479, 3716 and
        // the due ticks 1240, 2480, 3710.
        if (loop) r.lastEnd = e + r.periodMs;
        Push(id, e, _now);
    }
    void Stop(std::size_t id) {
        Record& r = _records[id];
        if (!r.scheduled) return;
        ++r.generation;
        r.scheduled = false;
    }
    void Advance(std::int64_t actual) {
        const std::int64_t target = actual - actual % 10;
        while (!_heap.empty() && _heap.top().due <= target) {
            const Entry top = _heap.top();
            _heap.pop();
            Record& r = _records[top.id];
            if (top.generation != r.generation) continue;  // cancelled or restarted
            // Takes the due tick rather than the target, so a step from 0 to 20 reports an entry
            // due at 10 as expired at 10, and a loop is rescheduled relative to its own tick.
            _now = top.due;
            r.scheduled = false;
            // The next round is queued before the handler runs, so a Stop from inside the handler
            // cancels that round. A round due at or before the target still fires in this call.
            if (r.loop) {
                const std::int64_t e = r.lastEnd;
                r.lastEnd = e + r.periodMs;
                Push(top.id, e, _now);
            }
            r.handler();
        }
        _now = target;
        _actual = actual;
    }
    void SetActual(std::int64_t actual) { _actual = actual; }

private:
    struct Record {
        std::int64_t periodMs = 0;
        std::int64_t lastEnd = 0;
        std::uint32_t generation = 0;
        bool loop = false;
        bool scheduled = false;
        std::function<void()> handler;
    };
    struct Entry {
        std::int64_t due;
        std::uint32_t id;
        std::uint32_t generation;
        // Compares the due tick only. With std::greater the smallest due is on top, and ties come
        // out in no fixed order.
        bool operator>(const Entry& o) const { return due > o.due; }
    };

    void Push(std::size_t id, std::int64_t e, std::int64_t lastTick) {
        Record& r = _records[id];
        // A restart while still scheduled leaves the old entry in the heap; the new generation
        // makes Advance drop it.
        if (r.scheduled) ++r.generation;
        const std::int64_t rem = e % 10;
        // Ends in the last 2 ms of a tick round up, the others down: 1238 becomes 1240, 1237
        // becomes 1230.
        const std::int64_t endPoint = rem >= 8 ? e - rem + 10 : e;
        const std::int64_t floorTick =
            endPoint >= 0 ? endPoint - endPoint % 10 : endPoint - (10 + endPoint % 10) % 10;
        // The due tick is at least one tick after lastTick, so a timer cannot expire in the tick
        // that scheduled it. With lastTick 0, an end of 17 floors to 10 and stays there, while an
        // end of 7 floors to 0 and moves to 10.
        _heap.push({std::max(floorTick, lastTick + 10), static_cast<std::uint32_t>(id), r.generation});
        r.scheduled = true;
    }

    std::vector<Record> _records;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> _heap;
    std::int64_t _now = 0;
    std::int64_t _actual = 0;
};

Figures RunHeap(const Workload& w) {
    HeapTimerQueue q(kTimers);
    Figures f;
    for (std::size_t i = 0; i < kTimers; ++i)
        q.SetHandler(i, [&f, &q, i] { f.tally.Add(i, q.Now()); });
    // Matches the wheel's start: 5 ms of actual time with the last tick still at 0.
    q.SetActual(5);

    auto t0 = Clock::now();
    for (std::size_t i = 0; i < kTimers; ++i)
        q.Start(i, w.seconds[i], w.loop[i]);
    auto t1 = Clock::now();
    for (std::size_t i : w.cancelled)
        q.Stop(i);
    auto t2 = Clock::now();
    for (std::int64_t t = kStepMs; t <= kWindowMs; t += kStepMs)
        q.Advance(t);
    auto t3 = Clock::now();
    f.scheduleNs = NsPer(t1 - t0, kTimers);
    f.cancelNs = NsPer(t2 - t1, w.cancelled.size());
    f.expireNs = NsPer(t3 - t2, std::max<std::uint64_t>(f.tally.count, 1));
    f.totalNs = NsPer(t3 - t0, kTimers);
    return f;
}

// Sorts its own copy. The vector must not be empty; with 7 runs the result is the fourth value.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    constexpr int kRuns = 7;
    const Workload w = MakeWorkload(20240611);
    std::vector<double> ws, wc, we, wt, hs, hc, he, ht, ratio;
    Tally wheelTally, heapTally;
    for (int run = 0; run < kRuns; ++run) {
        const Figures a = RunWheel(w);
        const Figures b = RunHeap(w);
        ws.push_back(a.scheduleNs), wc.push_back(a.cancelNs), we.push_back(a.expireNs),
            wt.push_back(a.totalNs);
        hs.push_back(b.scheduleNs), hc.push_back(b.cancelNs), he.push_back(b.expireNs),
            ht.push_back(b.totalNs);
        ratio.push_back(b.totalNs / a.totalNs);  // per run: the load of the moment cancels out
        wheelTally = a.tally;
        heapTally = b.tally;
    }
    std::printf(
        "timers: %zu pending (half one-shot 0.01-100 s, half loop 0.5-100 s), %zu cancelled before expiry\n",
        kTimers, w.cancelled.size());
    std::printf("expire phase: %lld ms of physics steps of %lld ms; expiries: wheel %llu, heap %llu (%s)\n",
                static_cast<long long>(kWindowMs), static_cast<long long>(kStepMs),
                static_cast<unsigned long long>(wheelTally.count),
                static_cast<unsigned long long>(heapTally.count),
                wheelTally == heapTally ? "same timers at the same ticks" : "MISMATCH");
    std::printf(
        "median of %d runs, ns per operation (expire: per expiry; all/timer: the three phases per timer):\n",
        kRuns);
    std::printf("  %-10s %12s %12s %12s\n", "operation", "wheel", "heap", "heap/wheel");
    const struct {
        const char* name;
        double wheel, heap;
    } rows[] = {{"schedule", Median(ws), Median(hs)},
                {"cancel", Median(wc), Median(hc)},
                {"expire", Median(we), Median(he)},
                {"all/timer", Median(wt), Median(ht)}};
    for (const auto& r : rows)
        std::printf("  %-10s %12.1f %12.1f %12.2f\n", r.name, r.wheel, r.heap, r.heap / r.wheel);
    std::printf("  median of the per-run ratios heap/wheel, all/timer: %.2f (goal >= 3)\n", Median(ratio));
    return wheelTally == heapTally ? 0 : 1;
}
