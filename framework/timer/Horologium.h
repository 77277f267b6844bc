#pragma once
// One clock with its timing wheel: 100 slots of 10 ms in the first wheel,
// overflow wheels created on demand. `Tick` advances the wheel in whole 10 ms
// steps up to the clock's current time and runs the handlers of each tick in
// turn, so several ticks passing in one call are handled one after the other.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "framework/timer/TimeWheel.h"
#include "framework/timer/Timer.h"
#include "framework/timer/TimerInterfaces.h"

namespace Timer {

class Horologium final : public IHorologium,
                         public ITimerManager,
                         public std::enable_shared_from_this<Horologium> {
    struct Key {
        explicit Key() = default;
    };

public:
    // The clock's current time in seconds.
    using TimeSource = std::function<double()>;

    static constexpr std::int32_t kSlotCount = 100;
    static constexpr std::int64_t kTickLength = 10;

    // Catches the wheel up from 0 to the current time.
    static std::shared_ptr<Horologium> Create(TimeSource getTime);
    Horologium(Key, TimeSource getTime);
    // Timers still scheduled are dropped from the wheel (their handles stay valid
    // and do nothing from then on).
    ~Horologium() override;

    std::int64_t NowMs() const override { return _now; }
    // The time source in milliseconds, truncated toward zero. Readings within
    // half a microsecond of a whole millisecond count as that millisecond, so
    // that sums of frame steps such as 0.02 s land on the tick they mean.
    std::int64_t NowActualTimeMs() const override;

    void AddTimer(Timer& timer) override;
    void RemoveTimer(Timer& timer) override;

    std::shared_ptr<ITimer> CreateTimer() override;
    std::shared_ptr<ITimer> StartTimer(float duration, TimerExpireCallback callback, bool isLoop) override;
    std::shared_ptr<Timer> NewTimer();

    // Advances every whole tick up to the current time. A call from inside an
    // expiry handler of this clock returns at once.
    void Tick();

    const TimeWheel<Timer>& Wheel() const { return *_wheel; }
    // Timers waiting in the wheel.
    std::size_t ScheduledCount() const { return _wheel->Count() + _list.Count(); }
    // Wheel ticks run one by one (stretches where nothing can happen are jumped).
    std::uint64_t TicksRun() const { return _ticksRun; }

private:
    void HandleTimers();

    TimeSource _getTime;
    std::int64_t _now = 0;
    std::recursive_mutex _lock;
    std::unique_ptr<TimeWheel<Timer>> _wheel;
    TimeWheelSlot<Timer> _list;  // the timers due in the current tick
    bool _ticking = false;
    std::uint64_t _ticksRun = 0;
};

}  // namespace Timer
