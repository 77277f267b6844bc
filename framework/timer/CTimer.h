#pragma once
// A copyable handle to a timer, as the timer service hands it out (to scripts
// too). Every member forwards to the wrapped timer; copies share it. Members of
// an empty CTimer throw std::logic_error.
#include <memory>
#include <string>

#include "framework/timer/TimerInterfaces.h"

namespace Framework::Timer {

class CTimer final : public ::Timer::ITimer {
public:
    CTimer() = default;
    explicit CTimer(std::shared_ptr<::Timer::ITimer> timer) : _timer(std::move(timer)) {}
    CTimer(const CTimer&) = default;
    CTimer& operator=(const CTimer&) = default;

    bool IsLoop() const override { return Get().IsLoop(); }
    void SetIsLoop(bool isLoop) override { Get().SetIsLoop(isLoop); }
    float Remaining() const override { return Get().Remaining(); }
    float Duration() const override { return Get().Duration(); }
    ::Timer::ExpireEvent& OnExpire() override { return Get().OnExpire(); }
    void Start(float duration, bool isLoop) override { Get().Start(duration, isLoop); }
    void Continue() override { Get().Continue(); }
    void Pause() override { Get().Pause(); }
    void Clear() override { Get().Clear(); }
    void Stop() override { Get().Stop(); }
    bool IsScheduled() const override { return Get().IsScheduled(); }
    bool IsPaused() const override { return Get().IsPaused(); }
    std::string ToString() const override { return Get().ToString(); }

    const std::shared_ptr<::Timer::ITimer>& Timer() const { return _timer; }
    bool IsValid() const { return _timer != nullptr; }
    explicit operator bool() const { return IsValid(); }
    // Same timer.
    bool operator==(const CTimer& other) const { return _timer == other._timer; }

private:
    ::Timer::ITimer& Get() const;
    std::shared_ptr<::Timer::ITimer> _timer;
};

}  // namespace Framework::Timer
