#pragma once
// The timer service of the framework (Global.TimerManager): timers on the
// scaled clock (game time) and on the unscaled clock, as CTimer handles. No
// state of its own; needs the timer runtime (Timer::TimerHelper::Init).
#include "framework/timer/CTimer.h"
#include "framework/timer/TimerInterfaces.h"

namespace Framework::Timer {

class TimerManager {
public:
    CTimer StartScaleTimer(float duration, ::Timer::TimerExpireCallback callback, bool isLoop = false);
    CTimer StartUnScaleTimer(float duration, ::Timer::TimerExpireCallback callback, bool isLoop = false);
    CTimer CreateScaleTimer();
    CTimer CreateUnScaleTimer();
};

}  // namespace Framework::Timer
