// Frame time under an injected clock: scaling, caps, fixed steps.
#include "EngineTestSupport.h"
#include "engine/core/Time.h"

using namespace Engine;
using namespace EngineTest;

namespace {
class TimeTest : public EngineFixture {};

// Notes what Time reports from inside FixedUpdate. Each step overwrites the last two fields, so
// they describe the latest step, and a delta of -1 means that none has run.
struct FixedCounter : MonoBehaviour {
    int fixed = 0;
    float deltaInFixed = -1;
    bool flagInFixed = false;
    void FixedUpdate() override {
        ++fixed;
        deltaInFixed = Time::DeltaTime();
        flagInFixed = Time::InFixedTimeStep();
    }
};
}  // namespace

TEST_F(TimeTest, FixedStepCountFollowsScaledTime) {
    struct Case {
        const char* name;
        float dt;
        int frames;
        float scale;
        int expectedSteps;  // floor(total scaled time / 0.02), with each frame capped at 1/3 s
    };
    // Three uneven frames add up to 0.09 s, which holds 4 whole steps with 0.01 s left over. The
    // long frame is cut from 1 s to 1/3 s, and 0.333 / 0.02 = 16.7 gives 16 steps.
    const std::vector<Case> cases = {
        {"one step per frame", 0.02f, 10, 1.0f, 10},   {"2.5 steps per frame", 0.05f, 4, 1.0f, 10},
        {"half a step per frame", 0.01f, 10, 1.0f, 5}, {"uneven frames", 0.03f, 3, 1.0f, 4},
        {"double speed", 0.02f, 5, 2.0f, 10},          {"paused", 0.1f, 5, 0.0f, 0},
        {"capped long frame", 1.0f, 1, 1.0f, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset first: assigning directly would construct the new Runtime while the old one still
        // exists. The new run also sets the time scale back to 1, so the case's scale must be set
        // after this.
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        Time::SetTimeScale(c.scale);
        int steps = 0;
        runtime->OnFixedStep().Subscribe([&] { ++steps; });
        runtime->RunFrames(c.frames, c.dt);
        EXPECT_EQ(steps, c.expectedSteps);
        // Fixed time moves in whole steps only, so the leftover of a frame does not show in it.
        EXPECT_NEAR(Time::FixedTime(), c.expectedSteps * 0.02f, 1e-4);
    }
}

TEST_F(TimeTest, StepsPerFrameForUnevenFrames) {
    std::vector<int> perFrame;
    int steps = 0;
    runtime->OnFixedStep().Subscribe([&] { ++steps; });
    // Game time after each frame: 0.03, 0.06, 0.09, 0.12 -> fixed time 0.02, 0.06, 0.08, 0.12.
    for (int i = 0; i < 4; ++i) {
        steps = 0;
        runtime->Step(0.03f);
        perFrame.push_back(steps);
    }
    EXPECT_EQ(perFrame, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(TimeTest, FixedUpdateSeesTheFixedDelta) {
    auto* c = GameObject::Create("c")->AddComponent<FixedCounter>();
    runtime->Step(0.02f);  // Start
    runtime->Step(0.1f);
    // Both frames together cover 0.12 s, or 6 steps, but the component counts only the 5 of the
    // second frame; the step in its first frame does not reach it.
    EXPECT_EQ(c->fixed, 5);
    EXPECT_FLOAT_EQ(c->deltaInFixed, 0.02f);
    EXPECT_TRUE(c->flagInFixed);
    // Outside a step the flag is off and DeltaTime is the frame's own 0.1 again, no longer the
    // 0.02 seen within FixedUpdate.
    EXPECT_FALSE(Time::InFixedTimeStep());
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f);
}

TEST_F(TimeTest, ScaledUnscaledAndCappedValues) {
    Time::SetTimeScale(0.5f);
    runtime->Step(0.1f);
    runtime->Step(0.2f);
    EXPECT_EQ(Time::FrameCount(), 2);
    EXPECT_EQ(Time::RenderedFrameCount(), 2);
    // DeltaTime belongs to the last frame alone: 0.2 * 0.5 = 0.1. The total is 0.05 + 0.1 = 0.15
    // scaled and 0.3 unscaled.
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.2f);
    EXPECT_NEAR(Time::GetTime(), 0.15f, 1e-6);
    EXPECT_NEAR(Time::UnscaledTime(), 0.3f, 1e-6);
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 0.3f, 1e-6);

    Time::SetTimeScale(1.0f);
    Time::SetMaximumDeltaTime(0.25f);
    runtime->Step(2.0f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.25f) << "capped";
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 2.0f) << "not capped";
    // Real time takes the uncapped 2 s on top of the earlier 0.3 s.
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 2.3f, 1e-5);

    // At 50 frames per second every frame lasts 1/50 = 0.02 s, whatever is passed to Step.
    Time::SetCaptureFramerate(50);
    runtime->Step(1.0f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.02f) << "capture frame rate fixes the frame time";
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 3.3f, 1e-5) << "real time still follows the clock";

    Time::SetTimeScale(-3.0f);
    // A negative scale becomes 0, so time can pause but not run backwards.
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.0f);
    Time::SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f) << "a zero step is refused";
}

// The values are read through static calls, yet they belong to the run: a new Runtime also drops
// the changed scale.
TEST_F(TimeTest, NewRuntimeStartsFromZero) {
    runtime->RunFrames(3, 0.1f);
    Time::SetTimeScale(2.0f);
    runtime.reset();
    runtime = std::make_unique<Runtime>();
    EXPECT_EQ(Time::FrameCount(), 0);
    EXPECT_FLOAT_EQ(Time::GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
}

// Such frames are still counted, but no time passes. NaN compares false with everything, so a
// plain test for values below zero would let it through and spoil every later sum.
TEST_F(TimeTest, NegativeOrNaNFrameTimesCountAsZero) {
    runtime->Step(-1.0f);
    runtime->Step(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Time::FrameCount(), 2);
    EXPECT_FLOAT_EQ(Time::GetTime(), 0.0f);
}
