#pragma once
// Frame time, advanced by the Runtime once per frame. Under Runtime::Step(dt)
// every value derives from the injected dt only (no wall clock); Runtime::Run
// feeds measured frame times. Main thread.
//
// Per frame with raw dt (or 1/CaptureFramerate when that is > 0):
//   UnscaledDeltaTime = dt, UnscaledTime += dt, RealtimeSinceStartup += dt
//   DeltaTime = min(dt, MaximumDeltaTime) * TimeScale, Time += DeltaTime
// Inside FixedUpdate (InFixedTimeStep) DeltaTime reads FixedDeltaTime and Time
// reads FixedTime.
namespace Engine {

class Time {
public:
    // Scaled game time in seconds at the start of this frame.
    static float GetTime();
    static double GetTimeAsDouble();
    static float DeltaTime();
    static float UnscaledTime();
    static double UnscaledTimeAsDouble();
    static float UnscaledDeltaTime();
    static float FixedTime();
    static double FixedTimeAsDouble();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);  // > 0; default 0.02
    static float FixedUnscaledTime();
    static float FixedUnscaledDeltaTime();
    static float TimeScale();
    static void SetTimeScale(float scale);  // >= 0; default 1
    static int FrameCount();                // frames begun so far (1 in the first frame)
    static int RenderedFrameCount();        // frames completed
    static float RealtimeSinceStartup();
    static double RealtimeSinceStartupAsDouble();
    static float SmoothDeltaTime();
    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);  // default 1/3 s
    static float MaximumParticleDeltaTime();
    static void SetMaximumParticleDeltaTime(float seconds);  // default 0.03
    static int CaptureFramerate();
    static void SetCaptureFramerate(int fps);  // 0: off
    static float TimeSinceLevelLoad();
    static bool InFixedTimeStep();

    // Back to the start-up values (the Runtime does this when it is created).
    static void Reset();
};

}  // namespace Engine
