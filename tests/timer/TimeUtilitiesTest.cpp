// Countdown texts and the object view of the engine's time counters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "framework/timer/EngineTime.h"
#include "framework/timer/TimeConversion.h"

using Framework::Common::EngineTime;
using Framework::Common::ITime;
using Framework::Timer::TimeConversion;

namespace {

// Checks the countdown formatters and the EngineTime view of the engine's clock. The text cases
// form a table: each row names a formatter, its input and the expected text, and one parameterised
// test sends the row through Format. The clock test runs a real Engine::Runtime for a fixed number
// of frames, compares the view's readings with worked-out values, then writes settings through the
// view and reads them back from Engine::Time. The last test swaps the shared instance for a fake
// and clears it again, so a default view is in place when it ends.
enum class Form { MS, HMS, DHMS };

struct TextCase {
    Form form;
    float time;
    int type;
    std::string text;
};

// The switch has no default label, so a compiler that checks enum switches can point out a new
// Form without a case.
std::string Format(const TextCase& c) {
    switch (c.form) {
        case Form::MS:
            return TimeConversion::FloatConversionTimeMS(c.time, c.type);
        case Form::HMS:
            return TimeConversion::FloatConversionTimeHMS(c.time, c.type);
        case Form::DHMS:
            return TimeConversion::FloatConversionTimeDHMS(c.time, c.type);
    }
    // Reached only by a value outside the enum. No row expects this text, so such a case would
    // fail instead of passing unnoticed.
    return "?";
}

class CountdownText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CountdownText, Formats) {
    EXPECT_EQ(Format(GetParam()), GetParam().text);
}

// Rows sit on both sides of each carry. 90061 s is 86400 + 3600 + 60 + 1, so every DHMS field
// shows 1. Fractions are cut, not rounded: 59.999 stays 00:59. The largest unit never wraps, so
// 3700 s in MS form is 61:40. The last row stops at 2147483520, the largest float below 2^31,
// which is exactly 35791392 minutes and 0 seconds.
INSTANTIATE_TEST_SUITE_P(
    TimeConversion, CountdownText,
    ::testing::Values(
        TextCase{Form::MS, 125.7f, 0, "02:05"}, TextCase{Form::MS, 125.7f, 1, "02分05秒"},
        TextCase{Form::MS, 3700.0f, 0, "61:40"}, TextCase{Form::MS, 0.0f, 0, "00:00"},
        TextCase{Form::MS, 59.999f, 0, "00:59"}, TextCase{Form::MS, 600.0f, 0, "10:00"},
        TextCase{Form::HMS, 3725.0f, 0, "01:02:05"}, TextCase{Form::HMS, 3725.0f, 1, "01时02分05秒"},
        TextCase{Form::HMS, 36000.0f, 0, "10:00:00"}, TextCase{Form::HMS, 35999.0f, 0, "09:59:59"},
        TextCase{Form::HMS, 599.0f, 0, "00:09:59"}, TextCase{Form::HMS, 600.0f, 0, "00:10:00"},
        TextCase{Form::HMS, 359999.0f, 0, "99:59:59"}, TextCase{Form::HMS, 3725.9f, 0, "01:02:05"},
        TextCase{Form::DHMS, 90061.0f, 0, "01:01:01:01"},
        TextCase{Form::DHMS, 90061.0f, 1, "01天01时01分01秒"},
        TextCase{Form::DHMS, 86399.0f, 0, "00:23:59:59"}, TextCase{Form::DHMS, 863999.0f, 0, "09:23:59:59"},
        TextCase{Form::DHMS, 864000.0f, 0, "10:00:00:00"}, TextCase{Form::DHMS, 0.0f, 1, "00天00时00分00秒"},
        // other types give the empty text
        TextCase{Form::MS, 125.7f, 2, ""}, TextCase{Form::HMS, 3725.0f, 2, ""},
        TextCase{Form::DHMS, 90061.0f, 2, ""}, TextCase{Form::MS, 125.7f, -1, ""},
        // negative and NaN count as zero; huge values stop at the int32 range
        TextCase{Form::MS, -5.0f, 0, "00:00"}, TextCase{Form::HMS, -3725.0f, 0, "00:00:00"},
        TextCase{Form::DHMS, std::numeric_limits<float>::quiet_NaN(), 0, "00:00:00:00"},
        TextCase{Form::MS, 1.0e12f, 0, "35791392:00"}));

// Leaves out the type argument, which must give the same colon texts as type 0 in the table.
TEST(TimeConversion, DefaultTypeIsColons) {
    EXPECT_EQ(TimeConversion::FloatConversionTimeMS(125.7f), "02:05");
    EXPECT_EQ(TimeConversion::FloatConversionTimeHMS(3725.0f), "01:02:05");
    EXPECT_EQ(TimeConversion::FloatConversionTimeDHMS(90061.0f), "01:01:01:01");
}

// Records what the time view reports from inside a physics step.
class FixedProbe : public Engine::MonoBehaviour {
public:
    void FixedUpdate() override {
        // Sampled inside the step because the flag is true only there; the test reads it as false
        // once the frames are over. Each step overwrites the last sample, while steps keeps
        // counting.
        inFixed = EngineTime::Instance()->InFixedTimeStep();
        deltaInFixed = EngineTime::Instance()->DeltaTime();
        ++steps;
    }
    bool inFixed = false;
    float deltaInFixed = 0;
    int steps = 0;
};

TEST(EngineTime, ReadsTheEngineCounters) {
    Engine::Runtime rt;
    auto time = EngineTime::Instance();
    auto* probe = Engine::GameObject::Create("probe")->AddComponent<FixedProbe>();
    // Set before the first frame, so all ten frames run at half speed and the scaled and unscaled
    // readings differ by a factor of two.
    time->SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 0.5f);
    rt.RunFrames(10, 0.05f);  // 0.5 s real, 0.25 s of game time

    struct Reading {
        const char* name;
        double view;
        double expected;
    };
    // Game time of 0.25 s holds twelve whole fixed steps of 0.02 s, hence FixedTime 0.24 with 0.01
    // s left over. At half speed a step spans 0.04 s of real time, which gives 0.48 for the
    // unscaled fixed time. SmoothDeltaTime has no worked-out value and is only compared with the
    // engine's own.
    const Reading readings[] = {
        {"Time", time->Time(), 0.25},
        {"UnscaledTime", time->UnscaledTime(), 0.5},
        {"RealtimeSinceStartup", time->RealtimeSinceStartup(), 0.5},
        {"DeltaTime", time->DeltaTime(), 0.025},
        {"UnscaledDeltaTime", time->UnscaledDeltaTime(), 0.05},
        {"TimeSinceLevelLoad", time->TimeSinceLevelLoad(), 0.25},
        {"FixedTime", time->FixedTime(), 0.24},
        {"FixedDeltaTime", time->FixedDeltaTime(), 0.02},
        {"FixedUnscaledDeltaTime", time->FixedUnscaledDeltaTime(), 0.04},
        {"FixedUnscaledTime", time->FixedUnscaledTime(), 0.48},
        {"FrameCount", static_cast<double>(time->FrameCount()), 10},
        {"RenderedFrameCount", static_cast<double>(time->RenderedFrameCount()), 10},
        {"TimeScale", time->TimeScale(), 0.5},
        {"SmoothDeltaTime", time->SmoothDeltaTime(), Engine::Time::SmoothDeltaTime()},
        {"InFixedTimeStep", time->InFixedTimeStep() ? 1.0 : 0.0, 0.0},
    };
    for (const Reading& r : readings)
        EXPECT_NEAR(r.view, r.expected, 1e-5) << r.name;
    // Probe added in the first frame: started in it, physics steps from the second frame on.
    EXPECT_EQ(probe->steps, 11);
    // The probe missed the one step of the first frame, so it saw 11 of the 12. These values come
    // from its last step.
    EXPECT_TRUE(probe->inFixed);
    // Inside a step DeltaTime gives the fixed step of 0.02, not the frame's 0.025 that the table
    // above expects between frames.
    EXPECT_FLOAT_EQ(probe->deltaInFixed, 0.02f);

    struct Setting {
        const char* name;
        std::function<void()> set;
        std::function<double()> engine;
        double expected;
    };
    // Each entry writes through the view and reads from Engine::Time, so a setter wired to the
    // wrong counter shows up under its name.
    const Setting settings[] = {
        {"FixedDeltaTime", [&] { time->SetFixedDeltaTime(0.01f); },
         [] { return Engine::Time::FixedDeltaTime(); }, 0.01},
        {"MaximumDeltaTime", [&] { time->SetMaximumDeltaTime(0.2f); },
         [] { return Engine::Time::MaximumDeltaTime(); }, 0.2},
        {"MaximumParticleDeltaTime", [&] { time->SetMaximumParticleDeltaTime(0.05f); },
         [] { return Engine::Time::MaximumParticleDeltaTime(); }, 0.05},
        {"CaptureFramerate", [&] { time->SetCaptureFramerate(25); },
         [] { return Engine::Time::CaptureFramerate(); }, 25},
        {"TimeScale", [&] { time->SetTimeScale(2.0f); }, [] { return Engine::Time::TimeScale(); }, 2.0},
    };
    // No frame runs between set and check, so a setter has to take effect at once. The last values
    // stay in force for the step below.
    for (const Setting& s : settings) {
        s.set();
        EXPECT_NEAR(s.engine(), s.expected, 1e-6) << s.name;
    }
    EXPECT_FLOAT_EQ(time->MaximumDeltaTime(), 0.2f);
    EXPECT_EQ(time->CaptureFramerate(), 25);
    // The 0.04 s frame is under the 0.2 s maximum set above, so it is not cut; time scale 2 then
    // doubles it to 0.08 s of game time.
    rt.Step(1.0f);  // capture rate: the frame lasts 1/25 s whatever the real time
    EXPECT_NEAR(time->UnscaledDeltaTime(), 0.04, 1e-6);
    EXPECT_NEAR(time->DeltaTime(), 0.08, 1e-6);
}

// Each numeric getter returns a different number, so a reading tells which getter produced it. The
// setters drop their argument, so the readings never change.
class FakeTime : public ITime {
public:
    float RealtimeSinceStartup() const override { return 1; }
    std::int32_t RenderedFrameCount() const override { return 2; }
    std::int32_t FrameCount() const override { return 3; }
    float TimeScale() const override { return 4; }
    void SetTimeScale(float) override {}
    float MaximumParticleDeltaTime() const override { return 5; }
    void SetMaximumParticleDeltaTime(float) override {}
    float SmoothDeltaTime() const override { return 6; }
    float MaximumDeltaTime() const override { return 7; }
    void SetMaximumDeltaTime(float) override {}
    std::int32_t CaptureFramerate() const override { return 8; }
    void SetCaptureFramerate(std::int32_t) override {}
    float FixedDeltaTime() const override { return 9; }
    void SetFixedDeltaTime(float) override {}
    float UnscaledDeltaTime() const override { return 10; }
    float FixedUnscaledTime() const override { return 11; }
    float UnscaledTime() const override { return 12; }
    float FixedTime() const override { return 13; }
    float DeltaTime() const override { return 14; }
    float TimeSinceLevelLoad() const override { return 15; }
    float Time() const override { return 16; }
    float FixedUnscaledDeltaTime() const override { return 17; }
    bool InFixedTimeStep() const override { return true; }
};

// Holding first keeps the initial instance alive, so a replacement cannot reuse its address and
// pass for it.
TEST(EngineTime, SharedInstanceCanBeReplaced) {
    const auto first = EngineTime::Instance();
    EXPECT_EQ(EngineTime::Instance(), first);
    auto fake = std::make_shared<FakeTime>();
    EngineTime::SetInstance(fake);
    EXPECT_EQ(EngineTime::Instance(), fake);
    // 16 is what FakeTime gives for Time(), so the call really went through the replacement.
    EXPECT_FLOAT_EQ(EngineTime::Instance()->Time(), 16.0f);
    // Null does not leave the slot empty: the next Instance() call must supply a working view
    // again.
    EngineTime::SetInstance(nullptr);
    const auto fresh = EngineTime::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, fake);
    // FakeTime derives from ITime only, so this cast succeeds just for a real EngineTime.
    EXPECT_NE(dynamic_cast<EngineTime*>(fresh.get()), nullptr);
}

}  // namespace
