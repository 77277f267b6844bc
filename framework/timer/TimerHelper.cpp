/*
 * Gives static access to one scene component that holds the two clocks: Init creates it, a static
 * engine reference remembers it, and the clock and timer functions go through Required, so a
 * missing runtime ends in an exception instead of a null dereference.
 */
#include "framework/timer/TimerHelper.h"

#include <stdexcept>
#include <utility>

#include "engine/core/GameObject.h"
#include "framework/timer/TimerRuntime.h"

namespace Timer {

Engine::Ref<TimerRuntime> TimerHelper::_runtime;

void TimerHelper::Init() {
    // Once the earlier runtime has been destroyed this builds a new one with new clocks; timers of
    // the old clocks do not move over.
    if (_runtime) return;
    Engine::GameObject* go = Engine::GameObject::Create("[TimerRuntime]");
    _runtime = go->AddComponent<TimerRuntime>();
}

TimerRuntime* TimerHelper::Runtime() {
    return _runtime.Get();
}

TimerRuntime& TimerHelper::Required() {
    TimerRuntime* runtime = _runtime.Get();
    if (!runtime) throw std::logic_error("timer runtime missing: TimerHelper.Init has not run");
    return *runtime;
}

std::shared_ptr<Horologium> TimerHelper::GetScaledHorologium() {
    // Returned as a shared owner: the clock can outlive the component, which then no longer ticks
    // it.
    return Required().ScaledHorologium();
}
std::shared_ptr<Horologium> TimerHelper::GetUnscaledHorologium() {
    return Required().UnscaledHorologium();
}

std::shared_ptr<ITimer> TimerHelper::CreateTimerAtScaled() {
    return GetScaledHorologium()->CreateTimer();
}
std::shared_ptr<ITimer> TimerHelper::CreateTimerAtUnscaled() {
    return GetUnscaledHorologium()->CreateTimer();
}

std::shared_ptr<ITimer> TimerHelper::StartTimerAtScaled(float duration, TimerExpireCallback callback,
                                                        bool isLoop) {
    return GetScaledHorologium()->StartTimer(duration, std::move(callback), isLoop);
}

std::shared_ptr<ITimer> TimerHelper::StartTimerAtUnscaled(float duration, TimerExpireCallback callback,
                                                          bool isLoop) {
    return GetUnscaledHorologium()->StartTimer(duration, std::move(callback), isLoop);
}

}  // namespace Timer
