/*
 * Passes each request to the static TimerHelper and wraps the timer it returns in a CTimer;
 * callbacks are moved through, and the std::logic_error thrown there when the runtime is missing
 * reaches the caller unchanged.
 */
#include "framework/timer/TimerManager.h"

#include <utility>

#include "framework/timer/TimerHelper.h"

namespace Framework::Timer {

CTimer TimerManager::StartScaleTimer(float duration, ::Timer::TimerExpireCallback callback, bool isLoop) {
    return CTimer(::Timer::TimerHelper::StartTimerAtScaled(duration, std::move(callback), isLoop));
}

CTimer TimerManager::StartUnScaleTimer(float duration, ::Timer::TimerExpireCallback callback, bool isLoop) {
    return CTimer(::Timer::TimerHelper::StartTimerAtUnscaled(duration, std::move(callback), isLoop));
}

CTimer TimerManager::CreateScaleTimer() {
    return CTimer(::Timer::TimerHelper::CreateTimerAtScaled());
}

CTimer TimerManager::CreateUnScaleTimer() {
    return CTimer(::Timer::TimerHelper::CreateTimerAtUnscaled());
}

}  // namespace Framework::Timer
