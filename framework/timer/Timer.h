#pragma once
// One timer of a clock: calls its expiry handlers once after a duration, or
// every period while it loops. Always owned through std::shared_ptr (Create);
// while it is scheduled its clock keeps it alive, so a started timer fires even
// when the caller drops its handle. The clock's wheel works on the timer's
// record (an index) and generation, and moves entries without touching either.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/timer/TimeWheel.h"
#include "framework/timer/TimerInterfaces.h"

namespace Timer {

class Horologium;

class Timer final : public ITimer, public ITimePoint<Timer>, public std::enable_shared_from_this<Timer> {
    struct Key {
        explicit Key() = default;
    };

public:
    // Durations are clamped to this many milliseconds (about 31,700 years).
    static constexpr std::int64_t kMaxMilliseconds = 1'000'000'000'000'000;

    Timer(Key, std::weak_ptr<ITimerManager> manager);
    ~Timer() override;
    static std::shared_ptr<Timer> Create(std::weak_ptr<ITimerManager> manager);

    std::int32_t Id() const { return _id; }

    bool IsLoop() const override { return _isLoop; }
    // Turning a scheduled one-shot into a loop makes its next period start at
    // its current end.
    void SetIsLoop(bool isLoop) override;
    float Remaining() const override;
    float Duration() const override { return _duration; }
    ExpireEvent& OnExpire() override { return _onExpire; }
    void Start(float duration, bool isLoop) override;
    // Starts with an end point `ms` after the clock's current time, keeping
    // Duration and IsLoop (the period of a loop stays Duration).
    void Start(std::chrono::milliseconds ms);
    // Only a paused timer continues, with the time it had left.
    void Continue() override;
    // Only a scheduled timer pauses; pausing twice keeps the first remainder.
    void Pause() override;
    void Clear() override;
    void Stop() override;
    bool IsScheduled() const override { return _scheduled; }
    bool IsPaused() const override { return _paused; }
    std::string ToString() const override;

    // Called by the clock at the tick the timer is due: a loop re-arms first
    // (its next end is the previous unrounded end plus the period, so it does
    // not drift), then the handlers run.
    void HandleExpire();

    std::int64_t EndPointMs() const override { return _endPoint; }
    std::int64_t LastEndPointMs() const { return _lastEndPoint; }
    std::int64_t RemainDurationMs() const { return _remainDuration; }
    // Looked up on demand (the wheel moves entries without telling the timer).
    const TimeWheelSlot<Timer>* GetSlot() const override;
    // The timer's record in its clock's pool.
    std::uint32_t Index() const { return _index; }

    // Seconds to whole milliseconds in single precision, truncated toward zero
    // and clamped to +-kMaxMilliseconds (NaN gives 0).
    static std::int64_t ToMilliseconds(float seconds);
    // The id the next timer gets.
    static std::int32_t NextId() { return _count.load(std::memory_order_relaxed); }

private:
    friend class Horologium;
    static std::atomic<std::int32_t> _count;

    // The clock, or null once it is gone. Timers are used on the main thread
    // only, so the expiry check needs no reference count traffic.
    ITimerManager* Manager() const { return _manager.expired() ? nullptr : _managerPtr; }
    // What a cancel touches, together in 16 bytes at the front (one cache line).
    bool _scheduled = false;
    bool _paused = false;
    std::uint32_t _index = 0;
    // The same clock when it is a Horologium: cancels inline. Only used while
    // scheduled; a clock unschedules every timer of its own when it goes.
    Horologium* _clock = nullptr;
    ITimerManager* _managerPtr;
    std::weak_ptr<ITimerManager> _manager;
    // The clock's reference, set while the timer is scheduled (and while its
    // handlers run), so that a started timer fires without a handle. A restart
    // keeps it; a stop, a pause or the expiry of a one-shot lets it go.
    std::shared_ptr<Timer> _keepAlive;
    // A remainder saved by Pause that Continue has not used yet (a Stop keeps it).
    bool _remainderSaved = false;
    bool _isLoop = false;
    std::int32_t _id;
    std::int64_t _endPoint = 0;
    std::int64_t _lastEndPoint = 0;
    float _duration = 0.0f;
    std::int64_t _remainDuration = 0;
    ExpireEvent _onExpire;
};

}  // namespace Timer
