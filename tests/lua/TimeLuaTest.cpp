// Time from Lua: the rest of Engine.Time, EngineTime.Instance with its
// properties, Global.TimerManager and a timer's OnExpire with Add and Remove.
#include "engine/core/Time.h"
#include "framework/timer/TimerHelper.h"
#include "tests/lua/LuaHostFixture.h"

using namespace LuaHostTest;

namespace {

class TimeLuaTest : public LuaHost {
protected:
    // Timers are initialised before Started brings the Lua side up.
    void SetUp() override {
        LuaHost::SetUp();
        Timer::TimerHelper::Init();
        Started();
    }
};

TEST_F(TimeLuaTest, EngineTimeAndTheEnginesCountersAgree) {
    // Running three frames first moves the counters off zero, so the equality checks compare more
    // than zeros.
    _runtime->RunFrames(3, 0.1f);
    // Settings written through E are read back through T to show that both reach the same values.
    // The capture rate goes to 30 through E and back to 0 through T, so scaled[5], read through E,
    // is 0.
    _lua->DoString(R"LUA(
        local T = Engine.Time
        local E = Framework.Common.EngineTime.Instance
        assert(E.FrameCount == T.frameCount and E.RenderedFrameCount == T.renderedFrameCount)
        assert(E.DeltaTime == T.deltaTime and E.UnscaledDeltaTime == T.unscaledDeltaTime)
        assert(E.SmoothDeltaTime == T.smoothDeltaTime and E.Time == T.time and E.UnscaledTime == T.unscaledTime)
        assert(E.FixedTime == T.fixedTime and E.FixedUnscaledTime == T.fixedUnscaledTime)
        assert(E.FixedUnscaledDeltaTime == T.fixedUnscaledDeltaTime and E.InFixedTimeStep == T.inFixedTimeStep)
        assert(E.RealtimeSinceStartup >= 0 and E.TimeSinceLevelLoad == T.timeSinceLevelLoad)
        E.TimeScale = 0.5
        E.MaximumParticleDeltaTime = 0.05
        E.MaximumDeltaTime = 0.25
        E.CaptureFramerate = 30
        E.FixedDeltaTime = 0.04
        assert(T.timeScale == 0.5 and T.captureFramerate == 30)
        T.captureFramerate = 0
        scaled = {E.TimeScale, T.maximumParticleDeltaTime, T.maximumDeltaTime, T.fixedDeltaTime, E.CaptureFramerate}
    )LUA");
    // Compared as floats on this side because 0.05 and 0.04 have no exact binary form. The script
    // compares only 0.5 and 30 with literals, and those are exact.
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(Engine::Time::MaximumParticleDeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Engine::Time::MaximumDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Engine::Time::FixedDeltaTime(), 0.04f);
    EXPECT_EQ(Eval("return scaled[5]").AsInteger(), 0);
    EXPECT_EQ(Eval("return Engine.Time.renderedFrameCount").AsInteger(), 3);
    // These settings are static, so without the reset the time scale of 0.5 could carry over into
    // a later test.
    Engine::Time::Reset();
}

TEST_F(TimeLuaTest, GlobalTimerManagerAndOnExpireAddAndRemove) {
    // a is removed by function and b by id, which leaves only the third listener on t. loop is a
    // global so that the later DoString can stop it.
    _lua->DoString(R"LUA(
        fired = {}
        local M = Framework.Core.Global.TimerManager
        local function a() fired[#fired + 1] = "a" end
        local function b() fired[#fired + 1] = "b" end
        t = M:CreateScaleTimer()
        t.OnExpire:Add(a)
        local idB = t.OnExpire:Add(b)
        t.OnExpire:Add(function() fired[#fired + 1] = "c" end)
        assert(t.OnExpire.Count == 3)
        assert(t.OnExpire:Remove(a))       -- by the same function
        assert(t.OnExpire:Remove(idB))     -- by its id
        assert(not t.OnExpire:Remove(a))
        t:Start(0.2, false)
        loop = M:StartUnScaleTimer(0.1, function() fired[#fired + 1] = "loop" end, true)
    )LUA");
    // 0.3 s takes t past its 0.2 s and gives the 0.1 s loop time to fire.
    _runtime->RunFrames(3, 0.1f);
    _lua->DoString("loop:Stop()");
    auto fired = Eval("return table.concat(fired, ',')").AsString();
    // The word "loop" holds none of the letters a, b or c, so its entries cannot satisfy or spoil
    // the single-letter searches.
    EXPECT_NE(fired.find("c"), std::string::npos) << fired;
    EXPECT_EQ(fired.find("a"), std::string::npos) << fired;
    EXPECT_EQ(fired.find("b"), std::string::npos) << fired;
    EXPECT_NE(fired.find("loop"), std::string::npos) << fired;
}

}  // namespace
