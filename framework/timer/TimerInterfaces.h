#pragma once
// Contracts of the timer core: a clock (IDatetime), the manager that schedules
// timers on it, the factory of timers (IHorologium), the item a timing wheel
// holds (ITimePoint) and the timer itself (ITimer).
//
// Times are milliseconds. The 32-bit accessors (`Now`, `NowActualTime`,
// `EndPoint`) keep their classic int32 type but are the low 32 bits of the
// 64-bit values the core computes with, so a clock keeps working after 24.8
// days and with durations of many days; differences of two int32 readings less
// than 24.8 days apart are still exact.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Timer {

template <typename T>
class TimeWheelSlot;
class Timer;

// Two's complement truncation to 32 bits (well defined since C++20).
constexpr std::int32_t WrapMilliseconds(std::int64_t ms) {
    return static_cast<std::int32_t>(ms);
}

class IDatetime {
public:
    virtual ~IDatetime() = default;
    // Time of the clock's last tick.
    virtual std::int64_t NowMs() const = 0;
    // The clock's current time (at or ahead of the last tick).
    virtual std::int64_t NowActualTimeMs() const = 0;

    std::int32_t Now() const { return WrapMilliseconds(NowMs()); }
    std::int32_t NowActualTime() const { return WrapMilliseconds(NowActualTimeMs()); }
};

class ITimerManager : public IDatetime {
public:
    // Gives the timer a record in the clock's pool; returns its index.
    virtual std::uint32_t RegisterTimer(Timer& timer) = 0;
    // Frees the record of a timer that is going away.
    virtual void UnregisterTimer(std::uint32_t index) = 0;
    virtual void AddTimer(Timer& timer) = 0;
    virtual void RemoveTimer(Timer& timer) = 0;
    // The slot holding the timer's entry (null when it is not scheduled).
    virtual const TimeWheelSlot<Timer>* FindSlot(const Timer& timer) const = 0;
};

// An item a timing wheel can hold. The wheel keeps only its end point, with the
// index of its record and its generation, so scheduling and cancelling never
// touch other timers.
template <typename T>
class ITimePoint {
public:
    virtual ~ITimePoint() = default;
    virtual std::int64_t EndPointMs() const = 0;
    virtual const TimeWheelSlot<T>* GetSlot() const = 0;

    std::int32_t EndPoint() const { return WrapMilliseconds(EndPointMs()); }
};

using TimerExpireCallback = std::function<void()>;
using ExpireHandlerId = std::uint64_t;

// The expiry handlers of one timer. Handlers run in the order they were added,
// over a snapshot, so a handler may add or remove handlers (itself included).
// Each handler is isolated: an exception it throws is logged on the engine
// console and the remaining handlers still run.
class ITimer;

class ExpireEvent {
public:
    ExpireEvent() = default;
    ~ExpireEvent();
    ExpireEvent(const ExpireEvent&) = delete;
    ExpireEvent& operator=(const ExpireEvent&) = delete;

    // `key` identifies the callback's origin (for example a script function) so
    // that it can be removed by identity; may be null. Never returns 0.
    ExpireHandlerId Add(TimerExpireCallback callback, const void* key = nullptr);
    bool Remove(ExpireHandlerId id);
    // Removes the most recently added handler with this key.
    bool RemoveByKey(const void* key);
    void Clear();
    std::size_t Count() const;
    bool Empty() const { return Count() == 0; }

    // `context` prefixes the log line of a failing handler.
    void Invoke(std::string_view context) const;
    // The same with the owner's ToString() as the context, made only when a handler fails.
    void Invoke(const ITimer& owner) const;

    // Hints for a caller about to raise many events: fetch the handler list,
    // then (once that has arrived) its entries.
    void PrefetchList() const {
        if (_list) __builtin_prefetch(_list);
    }
    void PrefetchEntries() const {
        if (_list) __builtin_prefetch(_list->entries.data());
    }

private:
    struct Entry {
        ExpireHandlerId id;
        const void* key;
        TimerExpireCallback callback;
    };
    // Immutable once published; a raise holds the list it started with. The
    // count is not atomic: expiry handlers are raised and changed on one thread.
    struct List {
        std::size_t refs = 1;
        std::vector<Entry> entries;
    };
    static void Release(const List* list);
    void Replace(std::vector<Entry> next);
    void Run(std::string_view context, const ITimer* owner) const;

    List* _list = nullptr;
    ExpireHandlerId _lastId = 0;
};

class ITimer {
public:
    virtual ~ITimer() = default;
    virtual bool IsLoop() const = 0;
    virtual void SetIsLoop(bool isLoop) = 0;
    // Seconds until the scheduled end; negative once it has passed.
    virtual float Remaining() const = 0;
    // The period given to the last Start, in seconds.
    virtual float Duration() const = 0;
    virtual ExpireEvent& OnExpire() = 0;
    virtual void Start(float duration, bool isLoop) = 0;
    virtual void Continue() = 0;
    virtual void Pause() = 0;
    virtual void Clear() = 0;
    virtual void Stop() = 0;

    // Waiting for its end (in a wheel slot or about to be handled in this tick).
    virtual bool IsScheduled() const = 0;
    virtual bool IsPaused() const = 0;
    virtual std::string ToString() const = 0;
};

class IHorologium {
public:
    virtual ~IHorologium() = default;
    // A new stopped timer of this clock.
    virtual std::shared_ptr<ITimer> CreateTimer() = 0;
    // CreateTimer, add `callback` to OnExpire, Start(duration, isLoop).
    virtual std::shared_ptr<ITimer> StartTimer(float duration, TimerExpireCallback callback, bool isLoop) = 0;
};

}  // namespace Timer
