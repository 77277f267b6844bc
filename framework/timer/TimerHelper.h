#pragma once
// Static access to the two clocks of the timer runtime. `Init` runs once at
// start-up, after the first scene has loaded; the other functions fail (with
// std::logic_error) before it has run or after the runtime's scene is gone.
#include <cstdint>
#include <memory>

#include "engine/core/Object.h"
#include "framework/timer/Horologium.h"
#include "framework/timer/TimerInterfaces.h"

namespace Timer {

class TimerRuntime;

class TimerHelper {
public:
    // Tick length (ms) and slot count of the clocks' first wheel.
    static constexpr std::int32_t MIN_STEP = static_cast<std::int32_t>(Horologium::kTickLength);
    static constexpr std::int32_t QUEUE_COUNT = Horologium::kSlotCount;

    // Creates the scene object "[TimerRuntime]" with its TimerRuntime, unless a
    // runtime made by an earlier call still exists. Needs an Engine::Runtime.
    static void Init();
    // The runtime, or null before Init (or once it has been destroyed).
    static TimerRuntime* Runtime();

    static std::shared_ptr<Horologium> GetScaledHorologium();
    static std::shared_ptr<Horologium> GetUnscaledHorologium();
    static std::shared_ptr<ITimer> CreateTimerAtScaled();
    static std::shared_ptr<ITimer> CreateTimerAtUnscaled();
    static std::shared_ptr<ITimer> StartTimerAtScaled(float duration, TimerExpireCallback callback,
                                                      bool isLoop = false);
    static std::shared_ptr<ITimer> StartTimerAtUnscaled(float duration, TimerExpireCallback callback,
                                                        bool isLoop = false);

private:
    static TimerRuntime& Required();
    static Engine::Ref<TimerRuntime> _runtime;
};

}  // namespace Timer
