/*
 * Puts the engine's static time values behind an object. EngineTime has no state of its own and
 * passes each read and write straight to Engine::Time, without checks or caching. Callers get the
 * object from Instance, a process-wide slot that SetInstance can fill with another ITime. The lock
 * covers that slot only, not the forwarded calls.
 */
#include "framework/timer/EngineTime.h"

#include <mutex>
#include <utility>

#include "engine/core/Time.h"

namespace Framework::Common {
namespace {
std::mutex g_instanceLock;
std::shared_ptr<ITime> g_instance;
}  // namespace

std::shared_ptr<ITime> EngineTime::Instance() {
    std::lock_guard lock(g_instanceLock);
    // Check and creation share one lock, so two threads asking first get the same object.
    if (!g_instance) g_instance = std::make_shared<EngineTime>();
    return g_instance;
}

void EngineTime::SetInstance(std::shared_ptr<ITime> instance) {
    std::lock_guard lock(g_instanceLock);
    // If the slot held the last reference to the earlier object, its destructor runs here under
    // the lock and must not call Instance.
    g_instance = std::move(instance);
}

using T = Engine::Time;

float EngineTime::RealtimeSinceStartup() const {
    return T::RealtimeSinceStartup();
}
std::int32_t EngineTime::RenderedFrameCount() const {
    return T::RenderedFrameCount();
}
std::int32_t EngineTime::FrameCount() const {
    return T::FrameCount();
}
float EngineTime::TimeScale() const {
    return T::TimeScale();
}
void EngineTime::SetTimeScale(float value) {
    // Changes the value for the whole engine, not just for this object.
    T::SetTimeScale(value);
}
float EngineTime::MaximumParticleDeltaTime() const {
    return T::MaximumParticleDeltaTime();
}
void EngineTime::SetMaximumParticleDeltaTime(float value) {
    T::SetMaximumParticleDeltaTime(value);
}
float EngineTime::SmoothDeltaTime() const {
    return T::SmoothDeltaTime();
}
float EngineTime::MaximumDeltaTime() const {
    return T::MaximumDeltaTime();
}
void EngineTime::SetMaximumDeltaTime(float value) {
    T::SetMaximumDeltaTime(value);
}
std::int32_t EngineTime::CaptureFramerate() const {
    return T::CaptureFramerate();
}
void EngineTime::SetCaptureFramerate(std::int32_t value) {
    T::SetCaptureFramerate(value);
}
float EngineTime::FixedDeltaTime() const {
    return T::FixedDeltaTime();
}
void EngineTime::SetFixedDeltaTime(float value) {
    T::SetFixedDeltaTime(value);
}
float EngineTime::UnscaledDeltaTime() const {
    return T::UnscaledDeltaTime();
}
float EngineTime::FixedUnscaledTime() const {
    return T::FixedUnscaledTime();
}
float EngineTime::UnscaledTime() const {
    return T::UnscaledTime();
}
float EngineTime::FixedTime() const {
    return T::FixedTime();
}
float EngineTime::DeltaTime() const {
    return T::DeltaTime();
}
float EngineTime::TimeSinceLevelLoad() const {
    return T::TimeSinceLevelLoad();
}
float EngineTime::Time() const {
    // The engine's name differs here; the other forwards call a function of their own name.
    return T::GetTime();
}
float EngineTime::FixedUnscaledDeltaTime() const {
    return T::FixedUnscaledDeltaTime();
}
bool EngineTime::InFixedTimeStep() const {
    return T::InFixedTimeStep();
}

}  // namespace Framework::Common
