// Steady-state ticking, starting and stopping allocate nothing: slots and the
// expiry list keep their capacity, so once a run has reached its load, loops
// re-arming, timers moving down the wheel levels and restarts reuse it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/timer/Horologium.h"
#include "tests/support/AllocationProbe.h"

namespace {

TEST(TimerAllocations, TicksAllocateNothing) {
    std::int64_t ms = 0;
    auto clock = ::Timer::Horologium::Create([&ms] { return static_cast<double>(ms) / 1000.0; });
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> duration(0.0f, 300.0f), period(0.01f, 3.0f);
    long fired = 0;
    std::vector<std::shared_ptr<::Timer::ITimer>> timers;
    for (int i = 0; i < 20000; ++i) {
        const bool loop = i % 3 == 0;
        timers.push_back(clock->StartTimer(
            loop ? period(rng) : duration(rng), [&fired] { ++fired; }, loop));
    }
    // Warm up: a first run creates every wheel level and takes the slots past
    // the peak load these timers give them.
    for (ms = 1000; ms <= 400'000; ms += 20)
        clock->Tick();

    fired = 0;
    long allocations = 0;
    {
        TestSupport::AllocationProbe probe;
        for (; ms <= 600'000; ms += 20)
            clock->Tick();
        allocations = probe.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(fired, 50000);  // loops re-armed and one-shots expired along the way
    EXPECT_GT(clock->TicksRun(), 19000u);
}

TEST(TimerAllocations, StartAndStopAllocateNothing) {
    std::int64_t ms = 0;
    auto clock = ::Timer::Horologium::Create([&ms] { return static_cast<double>(ms) / 1000.0; });
    std::vector<std::shared_ptr<::Timer::ITimer>> timers;
    for (int i = 0; i < 1000; ++i)
        timers.push_back(clock->StartTimer(
            200.0f, [] {}, false));  // creates the levels
    auto rounds = [&timers](int count) {
        for (int round = 0; round < count; ++round) {
            for (std::size_t i = 0; i < timers.size(); ++i)
                timers[i]->Start(0.001f * static_cast<float>(i * 97 % 150000), i % 2 == 0);
            for (std::size_t i = 0; i < timers.size(); i += 2)
                timers[i]->Stop();
            for (std::size_t i = 1; i < timers.size(); i += 4)
                timers[i]->Pause();
            for (std::size_t i = 1; i < timers.size(); i += 4)
                timers[i]->Continue();
        }
    };
    rounds(20);  // warm up: the slots reach the load these restarts give them
    long allocations = 0;
    {
        TestSupport::AllocationProbe probe;
        rounds(10);
        allocations = probe.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(clock->ScheduledCount(), timers.size() / 2);
}

}  // namespace
