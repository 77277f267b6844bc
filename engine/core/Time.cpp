/*
 * Exposes one shared TimeState, held by Clock(), through static getters and setters. The getters
 * only read it, and those for the current time and delta time switch to the fixed-step values
 * while inFixedTimeStep is set. The setters ignore or clamp values outside their range.
 */
#include "engine/core/Time.h"

#include <algorithm>

#include "engine/core/detail/Internal.h"

namespace Engine {
namespace detail {
TimeState& Clock() {
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static TimeState s;
    return s;
}
}  // namespace detail

using detail::Clock;

float Time::GetTime() {
    // A float loses precision as time grows: from 131072 s (about 36 hours) its steps are 1/64 s,
    // so long sessions need the double version.
    return static_cast<float>(GetTimeAsDouble());
}
double Time::GetTimeAsDouble() {
    return Clock().inFixedTimeStep ? Clock().fixedTime : Clock().time;
}
float Time::DeltaTime() {
    return Clock().inFixedTimeStep ? Clock().fixedDeltaTime : Clock().deltaTime;
}
float Time::UnscaledTime() {
    return static_cast<float>(Clock().unscaledTime);
}
double Time::UnscaledTimeAsDouble() {
    return Clock().unscaledTime;
}
float Time::UnscaledDeltaTime() {
    return Clock().inFixedTimeStep ? Clock().fixedUnscaledDeltaTime : Clock().unscaledDeltaTime;
}
float Time::FixedTime() {
    return static_cast<float>(Clock().fixedTime);
}
double Time::FixedTimeAsDouble() {
    return Clock().fixedTime;
}
float Time::FixedDeltaTime() {
    return Clock().fixedDeltaTime;
}
void Time::SetFixedDeltaTime(float seconds) {
    // Values of 0.0001 or less, and NaN, are ignored and the old step stays.
    if (seconds > 0.0001f) Clock().fixedDeltaTime = seconds;
}
float Time::FixedUnscaledTime() {
    return static_cast<float>(Clock().fixedUnscaledTime);
}
float Time::FixedUnscaledDeltaTime() {
    return Clock().fixedUnscaledDeltaTime;
}
float Time::TimeScale() {
    return Clock().timeScale;
}
void Time::SetTimeScale(float scale) {
    Clock().timeScale = scale > 0.0f ? scale : 0.0f;
}
int Time::FrameCount() {
    return Clock().frameCount;
}
int Time::RenderedFrameCount() {
    return Clock().renderedFrameCount;
}
float Time::RealtimeSinceStartup() {
    return static_cast<float>(Clock().realtime);
}
double Time::RealtimeSinceStartupAsDouble() {
    return Clock().realtime;
}
float Time::SmoothDeltaTime() {
    return Clock().smoothDeltaTime;
}
float Time::MaximumDeltaTime() {
    return Clock().maximumDeltaTime;
}
void Time::SetMaximumDeltaTime(float seconds) {
    // Raised to the fixed step when lower: with a step of 0.02, asking for 0.01 stores 0.02.
    Clock().maximumDeltaTime = std::max(seconds, Clock().fixedDeltaTime);
}
float Time::MaximumParticleDeltaTime() {
    return Clock().maximumParticleDeltaTime;
}
void Time::SetMaximumParticleDeltaTime(float seconds) {
    if (seconds > 0) Clock().maximumParticleDeltaTime = seconds;
}
int Time::CaptureFramerate() {
    return Clock().captureFramerate;
}
void Time::SetCaptureFramerate(int fps) {
    Clock().captureFramerate = std::max(0, fps);
}
float Time::TimeSinceLevelLoad() {
    return static_cast<float>(Clock().timeSinceLevelLoad);
}
bool Time::InFixedTimeStep() {
    return Clock().inFixedTimeStep;
}
void Time::Reset() {
    // Assigns in place, so references from Clock() stay valid. Settings such as the time scale are
    // reset along with the counters.
    Clock() = detail::TimeState{};
}

}  // namespace Engine
