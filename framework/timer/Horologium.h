#pragma once
// One clock with its timing wheel: 100 slots of 10 ms in the first wheel,
// overflow wheels created on demand. `Tick` advances the wheel in whole 10 ms
// steps up to the clock's current time and runs the handlers of each tick in
// turn, so several ticks passing in one call are handled one after the other.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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

    std::uint32_t RegisterTimer(Timer& timer) override;
    void UnregisterTimer(std::uint32_t index) override;
    void AddTimer(Timer& timer) override;
    void RemoveTimer(Timer& timer) override;
    // RemoveTimer for a timer known to be of this clock, inline: its entry,
    // wherever it is, turns stale, and the clock lets go of the timer.
    void Cancel(Timer& timer) {
        if (!timer._scheduled) return;
        Unschedule(timer);
        Release(timer);
    }
    // The same, keeping the clock's reference: for a restart, which takes it
    // straight back.
    void Unschedule(Timer& timer) {
        ++_generations[timer._index];
        timer._scheduled = false;
        --_live;
        ++_stale;
        MaybeCompact();
    }
    const TimeWheelSlot<Timer>* FindSlot(const Timer& timer) const override;

    std::shared_ptr<ITimer> CreateTimer() override;
    std::shared_ptr<ITimer> StartTimer(float duration, TimerExpireCallback callback, bool isLoop) override;
    std::shared_ptr<Timer> NewTimer();

    // Advances every whole tick up to the current time. A call from inside an
    // expiry handler of this clock returns at once.
    void Tick();

    const TimeWheel<Timer>& Wheel() const { return *_wheel; }
    // Timers waiting in the wheel.
    std::size_t ScheduledCount() const { return _live; }
    // Entries of cancelled or restarted timers not dropped yet.
    std::size_t StaleCount() const { return _stale; }
    // Wheel ticks run one by one (stretches where nothing can happen are jumped).
    std::uint64_t TicksRun() const { return _ticksRun; }

private:
    // One record per timer of this clock, dense, indexed by the timer's
    // Index(): its timer and its live generation, in two arrays. A wheel entry
    // is live while its generation equals its record's; compactions and the
    // staleness check of an expiry touch only the generations (4 MB for a
    // million timers), never a timer. A freed record's generation goes
    // on counting for the next timer that takes it, so old entries stay stale.
    static constexpr std::uint32_t kMaxRecords = 0x7fff'ffff;

    void HandleTimers();
    // What dropping a timer's keep-alive touches: the object and the count in
    // front of it.
    static void PrefetchTimer(const Timer* timer) {
        const auto at = reinterpret_cast<std::uintptr_t>(timer);
        __builtin_prefetch(reinterpret_cast<const void*>(at - 16), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(at + 64), 1);
    }
    // Once stale entries clearly outnumber the live ones, drops them from every
    // slot, so that cancelled timers cost bounded memory.
    void MaybeCompact() {
        if (_stale > 2 * _live + 4096) Compact();
    }
    void Compact();
    // Lets go of the clock's reference to an unscheduled timer. When it is the
    // last one, the timer waits in `_dropped` for the next tick: it may be in
    // the middle of one of its own members.
    void Release(Timer& timer) {
        if (timer._keepAlive.use_count() > 1)
            timer._keepAlive.reset();
        else if (timer._keepAlive)
            _dropped.push_back(std::move(timer._keepAlive));
    }
    // Run between ticks, where no timer member is on the stack.
    void ReleaseDropped();

    TimeSource _getTime;
    std::int64_t _now = 0;
    std::recursive_mutex _lock;
    std::unique_ptr<TimeWheel<Timer>> _wheel;
    TimeWheelSlot<Timer> _list;  // the entries due in the current tick
    std::vector<std::uint32_t> _generations;
    std::vector<Timer*> _timers;       // by record; null when free
    std::vector<std::uint32_t> _free;  // free records (room for all: freeing never allocates)
    std::vector<std::shared_ptr<Timer>> _dropped;
    std::size_t _live = 0;
    std::size_t _stale = 0;
    Timer* _firing = nullptr;                       // whose handlers run now
    std::shared_ptr<Timer>* _firingHold = nullptr;  // and the reference its entry had
    bool _ticking = false;
    std::uint64_t _ticksRun = 0;
};

}  // namespace Timer
