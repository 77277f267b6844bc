// The timer runtime in a running engine: both clocks ticked in the physics
// step, driven only by Engine::Runtime::Step with fixed frame times.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "framework/timer/CTimer.h"
#include "framework/timer/TimerHelper.h"
#include "framework/timer/TimerManager.h"
#include "framework/timer/TimerRuntime.h"

using Framework::Timer::CTimer;
using Framework::Timer::TimerManager;
using ::Timer::TimerHelper;

namespace {

struct Shot {
    std::int64_t tick;  // the clock's tick time when it fired
    bool inPhysicsStep;
};

class TimerRuntimeTest : public ::testing::Test {
protected:
    // Init comes before the first step so that this step can start the runtime object; fixtures
    // that override SetUp have to call this one first.
    void SetUp() override {
        TimerHelper::Init();
        rt.Step(0.0f);  // the runtime's Start pass; from now on it ticks
    }

    // Jumps the game time to `seconds` in one frame (the physics steps of that
    // frame still run one by one).
    void JumpTo(float seconds) {
        // The cap on a frame's time is raised first so the jump is not cut short, and it stays
        // raised for the rest of the test.
        Engine::Time::SetMaximumDeltaTime(1.0e6f);
        // The argument is an absolute game time, so the time already passed is subtracted; it must
        // not lie behind the current time.
        rt.Step(seconds - static_cast<float>(Engine::Time::GetTimeAsDouble()));
    }
    void Frames(int count, float dt) { rt.RunFrames(count, dt); }

    ::Timer::TimerExpireCallback Recorder(std::vector<Shot>& into, bool scaled) {
        // The handler keeps a reference to the list, so the list must outlive the last firing. The
        // flag has to name the clock the timer runs on, or the recorded tick comes from the other
        // one.
        return [&into, scaled] {
            const auto clock =
                scaled ? TimerHelper::GetScaledHorologium() : TimerHelper::GetUnscaledHorologium();
            into.push_back({clock->NowMs(), Engine::Time::InFixedTimeStep()});
        };
    }
    static std::vector<std::int64_t> Ticks(const std::vector<Shot>& shots) {
        std::vector<std::int64_t> out;
        for (const Shot& s : shots)
            out.push_back(s.tick);
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the engine exists before the
    // timer service and outlives it.
    Engine::Runtime rt;
    TimerManager timers;
};

TEST_F(TimerRuntimeTest, InitCreatesOneRuntimeObjectThatSurvivesSceneLoads) {
    Engine::GameObject* go = Engine::GameObject::Find("[TimerRuntime]");
    ASSERT_NE(go, nullptr);
    auto* runtime = go->GetComponent<::Timer::TimerRuntime>();
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime, TimerHelper::Runtime());
    // A second Init must keep the existing runtime, not add another.
    TimerHelper::Init();
    EXPECT_EQ(TimerHelper::Runtime(), runtime);
    EXPECT_EQ(Engine::GameObject::FindObjectsOfType<::Timer::TimerRuntime>().size(), 1u);

    std::vector<Shot> shots;
    // Still pending when the scene is loaded; the 40 frames after it cover 0.8 s, enough for the
    // 0.5 s timer to fire once.
    timers.StartScaleTimer(0.5f, Recorder(shots, true));
    rt.LoadScene();
    EXPECT_EQ(TimerHelper::Runtime(), runtime);
    Frames(40, 0.02f);
    EXPECT_EQ(shots.size(), 1u);
}

// Uses no fixture, because the fixture's SetUp would call Init.
TEST(TimerRuntimeWithoutInit, HelpersAndServiceFail) {
    Engine::Runtime rt;
    EXPECT_EQ(TimerHelper::Runtime(), nullptr);
    EXPECT_THROW(TimerHelper::GetScaledHorologium(), std::logic_error);
    EXPECT_THROW(TimerHelper::StartTimerAtUnscaled(1.0f, [] {}), std::logic_error);
    // The service can be constructed without a runtime; only asking it for a timer throws.
    TimerManager timers;
    EXPECT_THROW(timers.StartScaleTimer(1.0f, [] {}), std::logic_error);
    EXPECT_THROW(timers.CreateUnScaleTimer(), std::logic_error);
    // A default handle holds no timer: it tests false, and starting it throws.
    CTimer empty;
    EXPECT_FALSE(empty);
    EXPECT_THROW(empty.Start(1.0f, false), std::logic_error);
}

struct StepRoundingCase {
    float startAt;
    std::int64_t firesAt;
};

// TimerRuntimeTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StepRounding : public TimerRuntimeTest, public ::testing::WithParamInterface<StepRoundingCase> {};

TEST_P(StepRounding, FiresAtTheRoundedTickInAPhysicsStep) {
    JumpTo(GetParam().startAt);
    std::vector<Shot> shots;
    timers.StartScaleTimer(1.0f, Recorder(shots, true));
    // Runs 2 s for a 1 s timer, so a second firing would be caught too.
    Frames(100, 0.02f);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].tick, GetParam().firesAt);
    EXPECT_TRUE(shots[0].inPhysicsStep);
}

// 12.345 s plus 1 s ends at 13345 ms and fires at the tick below, 13340; 13348 is close enough to
// the next tick to round up to 13350.
INSTANTIATE_TEST_SUITE_P(Timers, StepRounding,
                         ::testing::Values(StepRoundingCase{12.345f, 13340},
                                           StepRoundingCase{12.348f, 13350}));

TEST_F(TimerRuntimeTest, LoopDoesNotDriftWhenAFrameRunsSeveralPhysicsSteps) {
    JumpTo(10.0f);
    std::vector<Shot> shots;
    CTimer loop = timers.StartScaleTimer(0.25f, Recorder(shots, true), true);
    Frames(25, 0.2f);  // ten physics steps, twenty ticks, per frame
    // Twenty firings in 5 s. The period is no multiple of the 20 ms physics step, so 10250 falls
    // between two steps and must still be reported as its own tick.
    std::vector<std::int64_t> expected;
    for (std::int64_t t = 10250; t <= 15000; t += 250)
        expected.push_back(t);
    EXPECT_EQ(Ticks(shots), expected);
    loop.Stop();
    // Another 5 s, in which a loop still running would add twenty more.
    Frames(25, 0.2f);
    EXPECT_EQ(shots.size(), expected.size());
}

TEST_F(TimerRuntimeTest, PauseAndContinueThroughFrames) {
    JumpTo(10.0f);
    std::vector<Shot> shots;
    CTimer t = timers.StartScaleTimer(1.0f, Recorder(shots, true));
    Frames(30, 0.02f);  // 10.6 s
    EXPECT_NEAR(t.Remaining(), 0.4f, 1e-6f);
    t.Pause();
    Frames(250, 0.02f);  // 5 s later
    EXPECT_TRUE(shots.empty());
    // Resumes at 15.6 s with 0.4 s left, hence the firing at 16.0 s; the paused 5 s do not count.
    t.Continue();
    Frames(30, 0.02f);
    EXPECT_EQ(Ticks(shots), std::vector<std::int64_t>{16000});
}

TEST_F(TimerRuntimeTest, ScaledClockFreezesWithTheTimeScaleUnscaledDoesNot) {
    JumpTo(2.0f);
    std::vector<Shot> scaled, unscaled;
    timers.StartScaleTimer(1.0f, Recorder(scaled, true));
    // The jump concerns game time, so the unscaled start is read from its own clock and not
    // assumed to be 2000.
    const std::int64_t unscaledStart = TimerHelper::GetUnscaledHorologium()->NowActualTimeMs();
    timers.StartUnScaleTimer(1.0f, Recorder(unscaled, false));
    const std::int64_t scaledNow = TimerHelper::GetScaledHorologium()->NowMs();

    Engine::Time::SetTimeScale(0.0f);
    Frames(100, 0.02f);  // two seconds of real time, no game time
    EXPECT_TRUE(scaled.empty());
    EXPECT_EQ(TimerHelper::GetScaledHorologium()->NowMs(), scaledNow);
    ASSERT_EQ(unscaled.size(), 1u);
    EXPECT_EQ(unscaled[0].tick, unscaledStart + 1000);
    EXPECT_FALSE(unscaled[0].inPhysicsStep);  // no physics steps run while the game's time stands

    Engine::Time::SetTimeScale(2.0f);
    // At double speed 24 frames bring the game from 2.0 to 2.96 s, just short of the end at 3.0 s;
    // the next two reach 3.04 s.
    Frames(24, 0.02f);  // 0.96 s of game time
    EXPECT_TRUE(scaled.empty());
    Frames(2, 0.02f);
    EXPECT_EQ(Ticks(scaled), std::vector<std::int64_t>{3000});
}

TEST(TimerRuntimeLate, ClocksCreatedAfterStartCatchUp) {
    Engine::Runtime rt;
    rt.RunFrames(160, 0.02f);  // 3.2 s pass before the runtime exists
    TimerHelper::Init();
    auto scaled = TimerHelper::GetScaledHorologium();
    auto unscaled = TimerHelper::GetUnscaledHorologium();
    // Clocks made late begin at the engine's current time, not at zero.
    EXPECT_EQ(scaled->NowMs(), 3200);
    EXPECT_EQ(unscaled->NowMs(), 3200);
    // The wheel's position has caught up as well, after 320 ticks of 10 ms.
    EXPECT_EQ(scaled->Wheel().Index(), 20);
    std::vector<std::int64_t> at;
    // Due at 3210, between the physics steps at 3200 and 3220; the handler must see the tick time,
    // not the step time.
    TimerHelper::StartTimerAtScaled(0.01f,
                                    [&] { at.push_back(TimerHelper::GetScaledHorologium()->NowMs()); });
    rt.RunFrames(5, 0.02f);
    EXPECT_EQ(at, std::vector<std::int64_t>{3210});
}

// Physics steps of 1/64 s keep the game time exact over minutes.
class TimerLongRun : public TimerRuntimeTest {
protected:
    // The base SetUp runs first, since it creates the runtime. The 10 s cap then lets the
    // one-second frames below through whole.
    void SetUp() override {
        TimerRuntimeTest::SetUp();
        Engine::Time::SetFixedDeltaTime(1.0f / 64.0f);
        Engine::Time::SetMaximumDeltaTime(10.0f);
    }
};

TEST_F(TimerLongRun, TimerBeyondTheSecondWheelFiresOnTime) {
    Frames(30, 1.0f);
    std::vector<Shot> shots;
    // Started at 30 s, so it is due at 180 s.
    CTimer t = timers.StartScaleTimer(150.0f, Recorder(shots, true));
    const auto clock = TimerHelper::GetScaledHorologium();
    // The cast to a reference throws if the handle holds another timer type. The slot is read
    // again at each check because the timer moves between wheels.
    const auto& timer = dynamic_cast<const ::Timer::Timer&>(*t.Timer());
    EXPECT_EQ(clock->Wheel().LevelOf(timer.GetSlot()), 2);
    Frames(70, 1.0f);
    // At 100 s, with 80 s left, the timer has moved down one level; it must do so without changing
    // its firing tick.
    EXPECT_EQ(clock->Wheel().LevelOf(timer.GetSlot()), 1);
    Frames(100, 1.0f);
    EXPECT_EQ(Ticks(shots), std::vector<std::int64_t>{180000});
}

TEST_F(TimerLongRun, SecondWheelCreatedLateStartsAtItsCreationTime) {
    Frames(150, 1.0f);
    std::vector<Shot> shots;
    timers.StartUnScaleTimer(1.5f, Recorder(shots, false));
    // The 1.5 s timer needs a second wheel, so one must exist by now. Had it started from zero and
    // not from 150000, it would be out of step with the clock.
    const auto* second = TimerHelper::GetUnscaledHorologium()->Wheel().NextWheel();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Now(), 150000);
    Frames(3, 1.0f);
    EXPECT_EQ(Ticks(shots), std::vector<std::int64_t>{151500});
}

TEST_F(TimerRuntimeTest, ServiceTimersAndTheirHandles) {
    int fired = 0;
    CTimer created = timers.CreateUnScaleTimer();
    EXPECT_TRUE(created);
    EXPECT_FALSE(created.IsScheduled());
    created.OnExpire().Add([&] { ++fired; });
    created.Start(0.1f, true);
    EXPECT_TRUE(created.IsLoop());
    EXPECT_FLOAT_EQ(created.Duration(), 0.1f);
    CTimer copy = created;
    EXPECT_TRUE(copy == created);
    // Firings at 0.1, 0.2, 0.3, 0.4 and 0.5 s make five.
    Frames(26, 0.02f);  // 0.52 s
    EXPECT_EQ(fired, 5);
    copy.Stop();  // copies share the timer
    EXPECT_FALSE(created.IsScheduled());
    // Long enough for five more firings, so an unchanged count shows that stopping the copy
    // stopped the shared timer.
    Frames(26, 0.02f);
    EXPECT_EQ(fired, 5);
    EXPECT_EQ(created.ToString(), created.Timer()->ToString());

    CTimer scaled = timers.CreateScaleTimer();
    scaled.Start(0.2f, false);
    scaled.Clear();
    Frames(20, 0.02f);
    EXPECT_FALSE(scaled.IsScheduled());
}

TEST_F(TimerRuntimeTest, FailingHandlerDoesNotStopTheFrame) {
    std::vector<Shot> shots;
    // Both timers are due at the same tick, so the exception must not keep the second handler from
    // running.
    timers.StartScaleTimer(0.1f, [] { throw std::runtime_error("handler failure"); });
    timers.StartScaleTimer(0.1f, Recorder(shots, true));
    Frames(10, 0.02f);
    EXPECT_EQ(shots.size(), 1u);
    // The timer whose handler threw must also have left the clock.
    EXPECT_EQ(TimerHelper::GetScaledHorologium()->ScheduledCount(), 0u);
}

}  // namespace
