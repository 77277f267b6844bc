/*
 * Holds the one null check that CTimer's forwarding members share.
 */
#include "framework/timer/CTimer.h"

#include <stdexcept>

namespace Framework::Timer {

::Timer::ITimer& CTimer::Get() const {
    if (!_timer) throw std::logic_error("CTimer holds no timer");
    return *_timer;
}

}  // namespace Framework::Timer
