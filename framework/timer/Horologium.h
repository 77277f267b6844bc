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
    // wherever it is, turns stale; nothing else is touched.
    void Cancel(Timer& timer) {
        if (!timer._scheduled) return;
        ++timer._generation;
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
    // One per timer of this clock, dense, indexed by the timer's Index():
    // the timer, and `entries`, the wheel entries (live or stale) that point
    // here. An entry is live while its generation equals its timer's (kept in
    // the timer, beside what a cancel touches anyway, so that a cancel is one
    // write to one cache line); `generation` here carries the count on to the
    // next timer of a freed record. `unused` marks one whose last entry went in
    // a compaction, so that the next tick drops its keep-alive. A free record
    // has no timer and keeps the next free index in `entries`.
    struct Record {
        Timer* timer = nullptr;
        std::uint32_t generation = 0;
        std::uint32_t entries : 31 = 0;
        std::uint32_t unused : 1 = 0;
    };
    static_assert(sizeof(Record) == 16);
    static constexpr std::uint32_t kNoRecord = 0x7fff'ffff;

    void HandleTimers();
    // What dropping a timer's keep-alive touches: the object and the count in
    // front of it.
    static void PrefetchTimer(const Timer* timer) {
        const auto at = reinterpret_cast<std::uintptr_t>(timer);
        __builtin_prefetch(reinterpret_cast<const void*>(at - 16), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(at + 64), 1);
    }
    // Once stale entries clearly outnumber the live ones, drops them from every
    // slot, so that cancelled timers cost bounded memory. Touches the records,
    // not the timers.
    void MaybeCompact() {
        if (_stale > 2 * _live + 4096) Compact();
    }
    void Compact();
    // Drops the keep-alive of the timers whose last entry a compaction took,
    // in record order. Run between ticks, where no timer member is on the
    // stack (dropping one may destroy the timer and its handlers).
    void ReleaseUnused();

    TimeSource _getTime;
    std::int64_t _now = 0;
    std::recursive_mutex _lock;
    std::unique_ptr<TimeWheel<Timer>> _wheel;
    TimeWheelSlot<Timer> _list;  // the entries due in the current tick
    std::vector<Record> _records;
    std::uint32_t _freeRecord = kNoRecord;
    std::size_t _live = 0;
    std::size_t _stale = 0;
    bool _unused = false;                           // some record is marked unused
    Timer* _firing = nullptr;                       // whose handlers run now
    std::shared_ptr<Timer>* _firingHold = nullptr;  // and the reference its entry had
    bool _ticking = false;
    std::uint64_t _ticksRun = 0;
};

}  // namespace Timer
