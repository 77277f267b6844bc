// Timers on one clock with an injected time source: rounding, loops, pause,
// wheel levels, catch-up, and the behaviour at the edges of the schedule.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "framework/timer/Horologium.h"
#include "tests/timer/ClockHarness.h"

using ::Timer::Horologium;
using ::Timer::ITimer;
using TimerTest::LevelOf;
using TimerTest::ManualClock;

namespace {

// The end point is what the timer stores; the firing time is the 10 ms tick at which it expires.
// The two differ when the end point is off the tick grid.
struct RoundingCase {
    std::int64_t startAt;
    float duration;
    std::int64_t endPoint;
    std::int64_t firesAt;
};

class Rounding : public ::testing::TestWithParam<RoundingCase> {};

// The end is counted from the time source, not from the last tick. From 12345, one second gives
// 13345, which is kept and fires at tick 13340; from 12348 it gives 13348, which is rounded up to
// 13350.
TEST_P(Rounding, EndPointAndFiringTick) {
    const RoundingCase c = GetParam();
    ManualClock m;
    m.AdvanceTo(c.startAt);
    auto timer = m.clock->StartTimer(c.duration, m.Recorder("t"), false);
    EXPECT_EQ(dynamic_cast<::Timer::Timer&>(*timer).EndPointMs(), c.endPoint);
    // Runs two seconds past the expected tick, so a second firing would show up in the list.
    m.AdvanceTo(c.firesAt + 2000, 10);
    EXPECT_EQ(m.TimesOf("t"), std::vector<std::int64_t>{c.firesAt});
    EXPECT_FALSE(timer->IsScheduled());
}

INSTANTIATE_TEST_SUITE_P(Timers, Rounding,
                         ::testing::Values(
                             // remainders 0..7 stay and fire at the tick below; 8 and 9 round up
                             RoundingCase{12345, 1.0f, 13345, 13340}, RoundingCase{12348, 1.0f, 13350, 13350},
                             RoundingCase{12340, 1.0f, 13340, 13340}, RoundingCase{12347, 1.0f, 13347, 13340},
                             RoundingCase{12349, 1.0f, 13350, 13350}, RoundingCase{12345, 0.7f, 13045, 13040},
                             RoundingCase{12345, 2.5f, 14845, 14840},
                             RoundingCase{12348, 0.052f, 12400, 12400}));

// A loop period in seconds together with the length of the steps in which time is fed to the
// clock.
struct LoopCase {
    float period;
    std::int64_t step;  // physics step length: several ticks per step when > 10
};

class LoopWithoutDrift : public ::testing::TestWithParam<LoopCase> {};

// Large steps make one Tick call run many ticks, yet the recorded times must be those of the
// single ticks. With a 0.25 s period there are 80 firings, the first at 10250 and the last at
// 30000, whatever the step.
TEST_P(LoopWithoutDrift, FiresOnThePeriodGrid) {
    const LoopCase c = GetParam();
    ManualClock m;
    m.AdvanceTo(10000);
    auto loop = m.clock->StartTimer(c.period, m.Recorder("loop"), true);
    m.AdvanceTo(10000 + 20000, c.step);
    const auto times = m.TimesOf("loop");
    const std::int64_t periodMs = static_cast<std::int64_t>(c.period * 1000.0f);
    // The division rounds down: a 1.5 s period gives 13 firings, the last at 29500.
    ASSERT_EQ(times.size(), static_cast<std::size_t>(20000 / periodMs));
    for (std::size_t k = 0; k < times.size(); ++k)
        EXPECT_EQ(times[k], 10000 + periodMs * static_cast<std::int64_t>(k + 1)) << "firing " << k;
    EXPECT_TRUE(loop->IsScheduled());
}

INSTANTIATE_TEST_SUITE_P(Timers, LoopWithoutDrift,
                         ::testing::Values(LoopCase{0.25f, 10}, LoopCase{0.25f, 20}, LoopCase{0.25f, 70},
                                           LoopCase{0.25f, 330}, LoopCase{0.25f, 1000}, LoopCase{0.25f, 2600},
                                           LoopCase{0.01f, 90}, LoopCase{1.5f, 20}, LoopCase{0.05f, 333}));

TEST(Timers, LoopStartedOffTheGridKeepsItsUnroundedPeriod) {
    // Started at 10,008: ends 10,258 10,508 10,758 ... each rounded up to the next tick.
    ManualClock m;
    m.AdvanceTo(10008);
    auto loop = m.clock->StartTimer(0.25f, m.Recorder("loop"), true);
    // Stops at 11,100, after the end at 11,008 has fired and before the next one at 11,258.
    m.AdvanceTo(11100, 70);
    EXPECT_EQ(m.TimesOf("loop"), (std::vector<std::int64_t>{10260, 10510, 10760, 11010}));
}

TEST(Timers, PauseAndContinueKeepTheRemainder) {
    ManualClock m;
    m.AdvanceTo(10000);
    auto t = m.clock->StartTimer(1.0f, m.Recorder("t"), false);
    m.AdvanceTo(10600);
    EXPECT_FLOAT_EQ(t->Remaining(), 0.4f);
    t->Pause();
    EXPECT_TRUE(t->IsPaused());
    EXPECT_FALSE(t->IsScheduled());
    m.AdvanceTo(15600);
    EXPECT_TRUE(m.fired.empty());
    EXPECT_FLOAT_EQ(t->Remaining(), 0.4f);  // frozen while paused
    t->Pause();                             // already paused: keeps the first remainder
    t->Continue();
    EXPECT_TRUE(t->IsScheduled());
    m.AdvanceTo(17000);
    // The 400 ms saved at 10,600 count from the Continue at 15,600; the five seconds spent paused
    // are not made up.
    EXPECT_EQ(m.TimesOf("t"), std::vector<std::int64_t>{16000});
    t->Continue();  // not paused: nothing
    m.AdvanceTo(20000);
    EXPECT_EQ(m.fired.size(), 1u);
}

TEST(Timers, ContinueAfterPauseThenStopRestartsWithTheSavedRemainder) {
    ManualClock m;
    m.AdvanceTo(10000);
    auto t = m.clock->StartTimer(1.0f, m.Recorder("t"), false);
    m.AdvanceTo(10700);
    t->Pause();  // 300 ms saved
    t->Stop();
    EXPECT_FALSE(t->IsPaused());
    EXPECT_FALSE(t->IsScheduled());
    m.AdvanceTo(14000);
    // Stop clears the paused state but keeps the 300 ms, so Remaining does not follow the clock
    // and Continue at 14,000 leads to 14,300.
    EXPECT_FLOAT_EQ(t->Remaining(), 0.3f) << "never below zero while it waits";
    t->Continue();
    m.AdvanceTo(15000);
    EXPECT_EQ(m.TimesOf("t"), std::vector<std::int64_t>{14300});
    t->Continue();  // the remainder was used
    m.AdvanceTo(16000);
    EXPECT_EQ(m.fired.size(), 1u);

    // A Start after the Pause replaces the saved remainder.
    t->Start(1.0f, false);
    m.AdvanceTo(16200);
    t->Pause();
    t->Start(0.5f, false);
    t->Stop();
    // The pause at 16,200 had saved 800 ms. Had the Start not discarded them, this Continue would
    // schedule a firing at 17,000.
    t->Continue();
    m.AdvanceTo(20000);
    EXPECT_EQ(m.fired.size(), 1u);
}

TEST(Timers, PausedLoopResumesWithRemainderThenItsPeriod) {
    ManualClock m;
    m.AdvanceTo(10000);
    auto loop = m.clock->StartTimer(0.5f, m.Recorder("loop"), true);
    m.AdvanceTo(10700);  // fired at 10,500; next end 11,000
    loop->Pause();       // 300 ms left
    m.AdvanceTo(20000);
    loop->Continue();
    m.AdvanceTo(21400);
    // The remainder is used once, from 20,000 to 20,300; after that the full 500 ms period applies
    // again. The next end, 21,800, lies past the run.
    EXPECT_EQ(m.TimesOf("loop"), (std::vector<std::int64_t>{10500, 20300, 20800, 21300}));
}

TEST(Timers, OneShotTurnedIntoALoopContinuesFromItsEnd) {
    ManualClock m;
    m.AdvanceTo(3600 * 1000);  // an hour in: a stale period would fire in a burst
    auto t = m.clock->StartTimer(1.0f, m.Recorder("t"), false);
    m.Advance(500);
    // Halfway through its second, the timer keeps the end it has, and the one-shot duration
    // becomes the period from there on.
    t->SetIsLoop(true);
    EXPECT_TRUE(t->IsLoop());
    m.Advance(3000);
    const std::int64_t s = 3600 * 1000;
    EXPECT_EQ(m.TimesOf("t"), (std::vector<std::int64_t>{s + 1000, s + 2000, s + 3000}));
    t->SetIsLoop(false);  // the end already scheduled still comes, then no more
    m.Advance(3000);
    // The fourth firing is the one at s + 4000 that was already scheduled; the run goes on to s +
    // 6500 without another.
    EXPECT_EQ(m.TimesOf("t").size(), 4u);
}

TEST(Timers, HandlerMayDropTheLastOwnerOfItsClock) {
    auto m = std::make_unique<ManualClock>();
    std::weak_ptr<Horologium> weak = m->clock;
    int calls = 0;
    m->clock->StartTimer(
        0.1f,
        [&] {
            ++calls;
            m->clock.reset();  // the clock must survive until its tick returns
        },
        false);
    m->clock->StartTimer(
        0.1f, [&] { ++calls; }, false);
    // Moves time without ticking, so that both timers, due at 100 ms, are still waiting when the
    // single Tick below runs.
    m->ms = 500;
    std::shared_ptr<Horologium> clock = m->clock;
    Horologium* raw = clock.get();
    // Drops the extra reference, so the one in m is the last and the handler really releases the
    // clock during its own tick. The raw pointer must not be used once Tick has returned.
    clock.reset();
    raw->Tick();
    // The second timer still fires, although the first handler has already given up the clock.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(weak.expired());
}

TEST(Timers, StopClearAndPauseOnTimersThatAreNotScheduled) {
    ManualClock m;
    m.AdvanceTo(5000);
    auto idle = m.clock->CreateTimer();
    EXPECT_FALSE(idle->IsScheduled());
    idle->Stop();   // nothing to stop
    idle->Pause();  // nothing to pause
    idle->Continue();
    EXPECT_FALSE(idle->IsScheduled());
    EXPECT_EQ(m.clock->ScheduledCount(), 0u);

    auto silent = m.clock->StartTimer(0.5f, m.Recorder("silent"), false);
    silent->Clear();  // drops the handlers, keeps the schedule
    EXPECT_TRUE(silent->IsScheduled());
    // The end at 5,500 falls inside this run: the timer leaves the schedule there, with no handler
    // left to record it.
    m.AdvanceTo(6000);
    EXPECT_TRUE(m.fired.empty());
    EXPECT_FALSE(silent->IsScheduled());  // it expired, silently

    auto stopped = m.clock->StartTimer(0.5f, m.Recorder("stopped"), false);
    m.AdvanceTo(6200);
    stopped->Stop();
    stopped->Stop();
    m.AdvanceTo(8000);
    EXPECT_TRUE(m.fired.empty());
    EXPECT_EQ(m.clock->ScheduledCount(), 0u);
}

// A start, a duration and checkpoints on the way. The checkpoints must be in rising order and lie
// before the firing time, because time only moves forward and nothing may have fired at them.
struct LevelCase {
    std::int64_t startAt;
    float duration;
    std::vector<std::pair<std::int64_t, int>> levels;  // (clock time, expected wheel level)
    std::int64_t firesAt;
};

class WheelLevels : public ::testing::TestWithParam<LevelCase> {};

// A timer due at 180,500 and started at 30,000 sits at level 2, drops to level 1 at 100,000 and to
// level 0 at 180,000, for the last 500 ms. One due exactly at 180,000 fires straight from level 1,
// as no remainder is left for the finer wheel.
TEST_P(WheelLevels, TimerMovesDownOneLevelPerRevolution) {
    const LevelCase c = GetParam();
    ManualClock m;
    m.AdvanceTo(c.startAt);
    auto t = m.clock->StartTimer(c.duration, m.Recorder("t"), false);
    for (const auto& [time, level] : c.levels) {
        m.AdvanceTo(time);
        EXPECT_EQ(LevelOf(*m.clock, *t), level) << "at " << time;
        EXPECT_TRUE(m.fired.empty()) << "at " << time;
    }
    m.AdvanceTo(c.firesAt + 5000);
    EXPECT_EQ(m.TimesOf("t"), std::vector<std::int64_t>{c.firesAt});
}

// The last two rows mark the border of the first wheel: from 400, an end 1,000 ms away still fits
// at level 0, while 1,010 ms needs level 1 until the turn at 1,000.
INSTANTIATE_TEST_SUITE_P(
    Timers, WheelLevels,
    ::testing::Values(
        // 150 s from 30 s: beyond the second wheel's 100 s revolution, so in the third wheel
        LevelCase{30000, 150.0f, {{30000, 2}, {99980, 2}, {100000, 1}, {179980, 1}}, 180000},
        LevelCase{30000, 150.5f, {{30000, 2}, {100000, 1}, {179980, 1}, {180000, 0}, {180480, 0}}, 180500},
        LevelCase{150000, 1.5f, {{150000, 1}, {150980, 1}, {151000, 0}}, 151500},
        // three hours and a bit: from the fourth wheel down through every level
        LevelCase{
            0,
            3.0f * 3600.0f + 5.75f,
            {{0, 3}, {9999980, 3}, {10000000, 2}, {10799980, 2}, {10800000, 1}, {10804980, 1}, {10805000, 0}},
            10805750},
        LevelCase{400, 1.0f, {{400, 0}}, 1400}, LevelCase{400, 1.01f, {{400, 1}, {1000, 0}}, 1410}));

TEST(Timers, SecondWheelIsCreatedWhenFirstNeeded) {
    ManualClock m;
    m.AdvanceTo(150000);
    // Reaching 150 s does not create the second wheel by itself; a timer too far away for the
    // first one does.
    EXPECT_EQ(m.clock->Wheel().NextWheel(), nullptr);
    auto t = m.clock->StartTimer(1.5f, m.Recorder("t"), false);
    const auto* second = m.clock->Wheel().NextWheel();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Now(), 150000);
    // A wheel made late starts in step with the clock: 150 ticks of 1,000 ms, modulo the 100 slots
    // of one cycle, gives 50. Starting at zero would make it turn at the wrong times.
    EXPECT_EQ(second->Index(), 50);
    EXPECT_EQ(second->TickLength(), 1000);
    EXPECT_EQ(second->CycleLength(), 100000);
    m.AdvanceTo(160000);
    EXPECT_EQ(m.TimesOf("t"), std::vector<std::int64_t>{151500});
}

TEST(Timers, ClockCreatedLateCatchesUpToItsTime) {
    ManualClock m(3200);  // the time source already reads 3.2 s
    EXPECT_EQ(m.clock->NowMs(), 3200);
    // 3,200 ms are 320 ticks of 10 ms, which is three full turns of 100 slots and 20 more.
    EXPECT_EQ(m.clock->Wheel().Index(), 20);
    auto a = m.clock->StartTimer(0.01f, m.Recorder("a"), false);
    auto b = m.clock->StartTimer(1.0f, m.Recorder("b"), false);
    auto c = m.clock->StartTimer(100.0f, m.Recorder("c"), false);
    m.AdvanceTo(110000);
    EXPECT_EQ(m.TimesOf("a"), std::vector<std::int64_t>{3210});
    EXPECT_EQ(m.TimesOf("b"), std::vector<std::int64_t>{4200});
    // The ends count from 3,200, so creating the clock late neither shortens a duration nor fires
    // anything early, even for a timer that starts in a higher wheel.
    EXPECT_EQ(m.TimesOf("c"), std::vector<std::int64_t>{103200});
}

TEST(Timers, OneTickCallRunsEveryPassedTickInTurn) {
    ManualClock m;
    auto loop = m.clock->StartTimer(0.01f, m.Recorder("loop"), true);
    std::vector<std::int64_t> seenNow;
    // A second handler on the same timer reads the clock during each firing: it must show the tick
    // being run, not the 3,200 ms the time source already has.
    loop->OnExpire().Add([&] { seenNow.push_back(m.clock->NowMs()); });
    m.ms = 3200;
    m.clock->Tick();
    ASSERT_EQ(seenNow.size(), 320u);
    for (std::size_t i = 0; i < seenNow.size(); ++i)
        EXPECT_EQ(seenNow[i], 10 * static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(m.clock->TicksRun(), 320u);
}

TEST(Timers, IdleStretchesAreJumpedWithoutChangingWhatFires) {
    ManualClock m;
    auto far = m.clock->StartTimer(2000.0f, m.Recorder("far"), false);
    m.ms = 3600 * 1000;
    m.clock->Tick();
    // Although the single Tick call jumps a whole hour, the handler runs with the clock at the
    // timer's own time.
    EXPECT_EQ(m.TimesOf("far"), std::vector<std::int64_t>{2000000});
    EXPECT_EQ(m.clock->NowMs(), 3600 * 1000);
    // 360,000 ticks passed; only the ticks where a wheel holding the timer turned ran.
    EXPECT_LT(m.clock->TicksRun(), 1000u);
}

// --- Choices at the edges of the schedule ---------------------------------------

struct BehindCase {
    // Negative values put the end point in the past.
    float duration;
    std::int64_t actualAhead;  // how far the time source is past the last tick
};

class BehindTheClock : public ::testing::TestWithParam<BehindCase> {};

// A tick that has been handled does not run again, so an end at or before it moves to the next
// one. At 50,000 a duration of 0.003 gives 50,003, which belongs to the tick just handled, and it
// fires at 50,010 like an end seconds in the past.
TEST_P(BehindTheClock, FiresOnceAtTheNextTickAndStopFindsIt) {
    const BehindCase c = GetParam();
    for (bool stopFirst : {false, true}) {
        ManualClock m;
        m.AdvanceTo(50000);
        // The time source moves on without a Tick, as when a timer is started between two steps.
        m.ms += c.actualAhead;
        auto t = m.clock->StartTimer(c.duration, m.Recorder("t"), false);
        EXPECT_TRUE(t->IsScheduled());
        EXPECT_EQ(LevelOf(*m.clock, *t), 0);
        // The second pass checks that Stop finds the entry where it was really placed, not where
        // its past end point would suggest.
        if (stopFirst) {
            t->Stop();
            EXPECT_EQ(m.clock->ScheduledCount(), 0u);
        }
        m.AdvanceTo(53000, 10);
        if (stopFirst)
            EXPECT_TRUE(m.fired.empty());
        else
            EXPECT_EQ(m.TimesOf("t"), std::vector<std::int64_t>{50010});
        EXPECT_EQ(m.clock->ScheduledCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Timers, BehindTheClock,
                         ::testing::Values(
                             // behind the last tick
                             BehindCase{-0.011f, 0}, BehindCase{-1.0f, 0}, BehindCase{-5000.0f, 0},
                             BehindCase{-0.5f, 7},
                             // inside the tick just handled (0 to 7 ms after it)
                             BehindCase{0.0f, 0}, BehindCase{0.003f, 0}, BehindCase{0.007f, 0},
                             BehindCase{0.0f, 5}, BehindCase{0.002f, 5}));

TEST(Timers, ContinueWithNegativeRemainderFiresOnce) {
    ManualClock m;
    m.AdvanceTo(1000);
    auto t = m.clock->StartTimer(-2.0f, m.Recorder("t"), false);  // end point 2 s behind
    t->Pause();
    // A remainder that is negative at the moment of the pause is saved as it is, without clamping
    // to zero.
    EXPECT_FLOAT_EQ(t->Remaining(), -2.0f);
    m.AdvanceTo(4000);
    t->Continue();
    m.AdvanceTo(8000);
    // Continue at 4,000 with -2 s puts the end at 2,000, already passed, so the timer fires once
    // at the next tick.
    EXPECT_EQ(m.TimesOf("t"), std::vector<std::int64_t>{4010});
}

TEST(Timers, LoopShorterThanATickFiresOncePerTick) {
    ManualClock m;
    m.AdvanceTo(1000);
    auto loop = m.clock->StartTimer(0.003f, m.Recorder("loop"), true);
    m.AdvanceTo(1100, 50);
    // Some three periods of 3 ms pass in each tick, but they are not made up in a burst: 100 ms
    // hold ten ticks and so ten firings.
    EXPECT_EQ(m.TimesOf("loop"),
              (std::vector<std::int64_t>{1010, 1020, 1030, 1040, 1050, 1060, 1070, 1080, 1090, 1100}));
    loop->Stop();
    m.AdvanceTo(2000);
    EXPECT_EQ(m.fired.size(), 10u);
}

TEST(Timers, StartOnAScheduledTimerReplacesItsSchedule) {
    ManualClock m;
    m.AdvanceTo(1000);
    auto t = m.clock->StartTimer(0.5f, m.Recorder("t"), false);
    m.AdvanceTo(1200);
    t->Start(2.0f, false);
    EXPECT_EQ(m.clock->ScheduledCount(), 1u);
    t->Start(0.3f, false);
    EXPECT_EQ(m.clock->ScheduledCount(), 1u);
    m.AdvanceTo(6000);
    // 1,200 + 300 is 1,500, which is also where the first schedule would have ended. A single
    // entry shows that the replaced schedule did not fire alongside the new one, nor did the one
    // at 3,200.
    EXPECT_EQ(m.TimesOf("t"), std::vector<std::int64_t>{1500});
}

TEST(Timers, HandlersMayStopRestartAndPauseTimersDueInTheSameTick) {
    ManualClock m;
    m.AdvanceTo(1000);
    // Declared before the handler that uses them; it captures the handles by reference, so no
    // timer owns itself through its own handler.
    std::shared_ptr<ITimer> b, c, d;
    auto a = m.clock->StartTimer(0.5f, m.Recorder("a"), false);
    b = m.clock->StartTimer(0.5f, m.Recorder("b"), false);
    c = m.clock->StartTimer(0.5f, m.Recorder("c"), false);
    d = m.clock->StartTimer(0.5f, m.Recorder("d"), false);
    bool once = false;
    a->OnExpire().Add([&] {
        // The handler restarts its own timer, so without this guard the firing at 1,600 would do
        // it all again and the timer would never end.
        if (std::exchange(once, true)) return;
        b->Stop();              // due in this tick: does not fire
        c->Start(0.2f, false);  // rescheduled: fires at the new time only
        d->Pause();             // paused with 0 left
        a->Start(0.1f, false);  // a handler may restart its own timer
    });
    m.AdvanceTo(1600);
    d->Continue();
    m.AdvanceTo(3000);
    EXPECT_EQ(m.TimesOf("a"), (std::vector<std::int64_t>{1500, 1600}));
    EXPECT_TRUE(m.TimesOf("b").empty());
    EXPECT_EQ(m.TimesOf("c"), std::vector<std::int64_t>{1700});
    // Continued at 1,600 with nothing left, it ends inside a tick already handled and so fires at
    // the next one.
    EXPECT_EQ(m.TimesOf("d"), std::vector<std::int64_t>{1610});
}

TEST(Timers, AFailingHandlerIsIsolated) {
    std::vector<std::string> logged;
    // The subscription must be undone at the end, because the lambda refers to the local list and
    // the console lives on.
    const auto sub = Engine::Console::OnLogMessage().Subscribe(
        [&](const std::string& msg, const std::string&, Engine::LogType type) {
            if (type == Engine::LogType::Exception) logged.push_back(msg);
        });
    {
        ManualClock m;
        m.AdvanceTo(1000);
        auto first = m.clock->StartTimer(0.5f, m.Recorder("first"), false);
        auto failing = m.clock->StartTimer(
            0.5f, [] { throw std::runtime_error("boom"); }, false);
        // Added behind the throwing handler: an exception stops neither the other handlers of the
        // same timer nor the other timers of the tick.
        failing->OnExpire().Add(m.Recorder("failing-second-handler"));
        // Throws an int, so catching only std::exception would not be enough to keep the tick
        // going.
        auto loop = m.clock->StartTimer(
            0.5f, [] { throw 42; }, true);
        auto last = m.clock->StartTimer(0.5f, m.Recorder("last"), false);
        m.AdvanceTo(1500);
        // Stops just before 2,000, where the loop would throw again; that keeps the log at exactly
        // two entries.
        m.AdvanceTo(1990, 10);
        EXPECT_EQ(m.TimesOf("first"), std::vector<std::int64_t>{1500});
        EXPECT_EQ(m.TimesOf("failing-second-handler"), std::vector<std::int64_t>{1500});
        EXPECT_EQ(m.TimesOf("last"), std::vector<std::int64_t>{1500});
        // Throwing does not cost the loop its next round.
        EXPECT_TRUE(loop->IsScheduled());
        EXPECT_EQ(m.clock->ScheduledCount(), 1u);  // only the loop; the expiry list is empty
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_NE(logged[0].find(failing->ToString()), std::string::npos);
        EXPECT_NE(logged[0].find("boom"), std::string::npos);
        EXPECT_NE(logged[1].find(loop->ToString()), std::string::npos);
    }
    Engine::Console::OnLogMessage().Unsubscribe(sub);
}

// --- Long runs ------------------------------------------------------------------

TEST(Timers, ClockKeepsWorkingPastTheInt32Range) {
    const std::int64_t start = INT32_MAX - 5000;  // about 24.8 days
    // Brings the start down to a whole tick, from 2,147,478,647 to 2,147,478,640, so that the
    // expected times below are exact sums. The 32-bit limit is then passed after 5,007 ms, in the
    // middle of the run.
    ManualClock m(start - start % 10);
    const std::int64_t base = m.clock->NowMs();
    auto shortOne = m.clock->StartTimer(10.0f, m.Recorder("short"), false);
    auto loop = m.clock->StartTimer(3.0f, m.Recorder("loop"), true);
    m.Advance(20000, 90);
    EXPECT_EQ(m.TimesOf("short"), std::vector<std::int64_t>{base + 10000});
    EXPECT_EQ(m.TimesOf("loop"), (std::vector<std::int64_t>{base + 3000, base + 6000, base + 9000,
                                                            base + 12000, base + 15000, base + 18000}));
    EXPECT_GT(m.clock->NowMs(), static_cast<std::int64_t>(INT32_MAX));
    EXPECT_LT(m.clock->Now(), 0);  // the 32-bit view wraps, the clock does not
    // The run ends at base + 20,000 and the loop is next due at base + 21,000, with the limit
    // between its start and that end.
    EXPECT_FLOAT_EQ(loop->Remaining(), 1.0f);
}

struct LongCase {
    float days;
};

class LongDurations : public ::testing::TestWithParam<LongCase> {};

// Ends this far away do not fit into 32 bits of milliseconds when counted from day 20: 30 days
// alone are 2,592,000,000 ms.
TEST_P(LongDurations, FireAtTheirTick) {
    ManualClock m(20LL * 86400 * 1000 + 345);  // a clock created 20 days in
    const std::int64_t start = m.ms;
    auto t = m.clock->StartTimer(GetParam().days * 86400.0f, m.Recorder("t"), false);
    // Multiplies in float, in seconds and then in milliseconds, so that the expected end goes
    // through the same precision as the duration passed in.
    const std::int64_t e = start + static_cast<std::int64_t>(GetParam().days * 86400.0f * 1000.0f);
    EXPECT_EQ(dynamic_cast<::Timer::Timer&>(*t).EndPointMs(), e);
    EXPECT_NEAR(t->Remaining(), GetParam().days * 86400.0f, 1.0f);
    // Hourly steps cover the long wait, and 20 ms steps the last minute, so the test stays short
    // while the firing is approached in small steps.
    m.AdvanceTo(e - 60000, 3600 * 1000);
    EXPECT_TRUE(m.fired.empty());
    m.AdvanceTo(e + 1000, 20);
    // The start ends in 345, so the end has a remainder of 5, which is kept and fires at the tick
    // 5 ms earlier.
    EXPECT_EQ(m.TimesOf("t"), std::vector<std::int64_t>{e - e % 10});
}

INSTANTIATE_TEST_SUITE_P(Timers, LongDurations,
                         ::testing::Values(LongCase{11.0f}, LongCase{12.0f}, LongCase{30.0f},
                                           LongCase{400.0f}));

// --- Ownership ------------------------------------------------------------------

TEST(Timers, StartedTimerFiresWithoutAHandleAndIsFreedAfter) {
    ManualClock m;
    std::weak_ptr<ITimer> weak;
    {
        auto t = m.clock->StartTimer(0.5f, m.Recorder("t"), false);
        weak = t;
    }
    EXPECT_FALSE(weak.expired());  // the schedule keeps it
    m.AdvanceTo(1000);
    EXPECT_EQ(m.TimesOf("t"), std::vector<std::int64_t>{500});
    // Once the one-shot has fired, the clock lets go of the last reference.
    EXPECT_TRUE(weak.expired());
}

// A cancel marks the timer's entry stale and lets go of the timer at once, so
// a stopped or paused timer whose last handle goes is freed right then, and
// never fires. One whose clock reference was its last (stopped through a raw
// pointer from a handler) waits for the next tick, so that its own member call
// does not run on a destroyed object.
TEST(Timers, AStoppedTimerIsFreedWithItsLastHandleAndOneStoppedThroughARawPointerAtTheNextTick) {
    ManualClock m;
    std::weak_ptr<ITimer> stopped, paused;
    {
        auto t = m.clock->StartTimer(0.5f, m.Recorder("t"), false);
        auto p = m.clock->StartTimer(0.5f, m.Recorder("p"), true);
        t->Stop();
        p->Pause();
        stopped = t;
        paused = p;
    }
    EXPECT_TRUE(stopped.expired());
    EXPECT_TRUE(paused.expired());
    EXPECT_EQ(m.clock->ScheduledCount(), 0u);

    std::weak_ptr<ITimer> loose;
    ITimer* raw = nullptr;
    {
        auto l = m.clock->StartTimer(5.0f, m.Recorder("loose"), true);
        // After this block the schedule is the sole owner, so the raw pointer stays usable only as
        // long as the clock keeps the timer.
        raw = l.get();
        loose = l;
    }
    bool aliveAfterStop = false;
    auto stopper = m.clock->StartTimer(
        0.1f,
        [&] {
            raw->Stop();
            // Read straight after the Stop that removed the timer from the schedule: it must still
            // be alive, as its own member function was running a moment ago.
            aliveAfterStop = !loose.expired();
            raw->Pause();  // still usable until the tick ends
        },
        false);
    m.AdvanceTo(200);
    EXPECT_TRUE(aliveAfterStop);
    m.AdvanceTo(10'000);
    EXPECT_TRUE(loose.expired());
    EXPECT_TRUE(m.fired.empty());
}

TEST(Timers, CancelledEntriesStayBoundedWithoutTicksAndTheirTimersAreFreedOnceTheEntriesHaveGone) {
    ManualClock m;
    auto kept = m.clock->StartTimer(3600.0f, m.Recorder("kept"), false);
    std::vector<std::shared_ptr<ITimer>> timers;
    std::vector<std::weak_ptr<ITimer>> dropped;
    for (int i = 0; i < 2000; ++i) {
        timers.push_back(m.clock->StartTimer(3000.0f, m.Recorder("dropped"), false));
        dropped.push_back(timers.back());
    }
    for (int round = 0; round < 20; ++round) {
        for (auto& t : timers)
            t->Start(3000.0f + static_cast<float>(round), false);  // each restart leaves a stale entry
        EXPECT_EQ(m.clock->ScheduledCount(), timers.size() + 1);
        // Without ticks nothing expires, so 20 rounds of 2,000 restarts would pile up 40,000 stale
        // entries. The limit here is 2 x 2,001 + 4,097 = 8,099, which holds only if old entries
        // are cleared out while restarting.
        EXPECT_LE(m.clock->StaleCount(), 2 * m.clock->ScheduledCount() + 4097);
    }
    for (auto& t : timers)
        t->Stop();
    timers.clear();
    EXPECT_EQ(m.clock->ScheduledCount(), 1u);
    // Passes the latest of the dropped ends, 3,019 s, but stays short of the kept timer's 3,600 s.
    m.AdvanceTo(3'100'000, 1000);
    std::size_t alive = 0;
    for (const auto& w : dropped)
        alive += w.expired() ? 0 : 1;
    EXPECT_EQ(alive, 0u);
    EXPECT_TRUE(m.TimesOf("dropped").empty());
    EXPECT_EQ(m.clock->StaleCount(), 0u);
    ASSERT_TRUE(kept->IsScheduled());
    m.AdvanceTo(3'700'000, 1000);
    // Clearing out thousands of stale entries must not have moved or lost the one live timer.
    EXPECT_EQ(m.TimesOf("kept"), std::vector<std::int64_t>{3'600'000});
}

TEST(Timers, HandlesOutliveTheirClockSafely) {
    std::shared_ptr<ITimer> t;
    std::weak_ptr<ITimer> dropped;
    {
        ManualClock m;
        t = m.clock->StartTimer(
            1.0f, [] {}, false);
        dropped = m.clock->StartTimer(
            1.0f, [] {}, true);
    }
    // The clock held the last reference to this loop, so it goes when the clock does; the timer
    // whose handle is kept survives but is no longer scheduled.
    EXPECT_TRUE(dropped.expired());
    EXPECT_FALSE(t->IsScheduled());
    // Without a clock a Start cannot schedule anything, and the calls have to do nothing instead
    // of reaching for the destroyed clock.
    t->Start(1.0f, false);
    t->Stop();
    t->Pause();
    EXPECT_FALSE(t->IsScheduled());
}

TEST(Timers, IdsAndText) {
    ManualClock m;
    // Ids run on across the clocks of the process, so the test compares with the next one instead
    // of fixed numbers. Reading it does not use it up: the first new timer gets exactly this id.
    const std::int32_t next = ::Timer::Timer::NextId();
    auto a = m.clock->NewTimer();
    auto b = m.clock->NewTimer();
    EXPECT_EQ(a->Id(), next);
    EXPECT_EQ(b->Id(), next + 1);
    EXPECT_EQ(a->ToString(), "[timer:" + std::to_string(next) + "]");
}

TEST(Timers, ExpireHandlersCanBeRemovedByIdOrKey) {
    ManualClock m;
    auto t = m.clock->CreateTimer();
    // The addresses of these variables serve as keys; their values play no part.
    int keyA = 0, keyB = 0;
    std::vector<std::string> calls;
    const auto id1 = t->OnExpire().Add([&] { calls.push_back("1"); });
    t->OnExpire().Add([&] { calls.push_back("A"); }, &keyA);
    t->OnExpire().Add([&] { calls.push_back("B"); }, &keyB);
    t->OnExpire().Add([&] { calls.push_back("A2"); }, &keyA);
    EXPECT_TRUE(t->OnExpire().Remove(id1));
    EXPECT_FALSE(t->OnExpire().Remove(id1));
    EXPECT_TRUE(t->OnExpire().RemoveByKey(&keyA));  // the most recent with that key
    EXPECT_EQ(t->OnExpire().Count(), 2u);
    t->Start(0.1f, false);
    m.AdvanceTo(500);
    // Removing by key took A2, the later of the two handlers under keyA, so A stays and the rest
    // keep the order in which they were added.
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
}

TEST(Timers, HandlerRemovingItselfStillRunsThisTimeOnly) {
    ManualClock m;
    auto loop = m.clock->CreateTimer();
    int calls = 0;
    ::Timer::ExpireHandlerId id = 0;
    // The id is known only after Add returns; capturing it by reference lets the handler see the
    // final value when it runs.
    id = loop->OnExpire().Add([&] {
        ++calls;
        loop->OnExpire().Remove(id);
    });
    loop->Start(0.1f, true);
    m.AdvanceTo(1000);
    // The loop goes on expiring up to 1,000, but after the first firing there is no handler left
    // to call.
    EXPECT_EQ(calls, 1);
}

TEST(Timers, TickFromInsideAHandlerDoesNothing) {
    ManualClock m;
    auto t = m.clock->StartTimer(0.1f, nullptr, false);
    auto loop = m.clock->StartTimer(0.01f, m.Recorder("loop"), true);
    t->OnExpire().Add([&] {
        // The time source leaps ahead in the middle of a tick. The outer call must still end at
        // the 100 ms it set out for, so the loop has 10 firings and not 510.
        m.ms += 5000;
        m.clock->Tick();  // re-entrant: ignored
        EXPECT_EQ(m.clock->NowMs(), 100);
    });
    m.AdvanceTo(100, 100);
    EXPECT_EQ(m.TimesOf("loop").size(), 10u);
}

}  // namespace
