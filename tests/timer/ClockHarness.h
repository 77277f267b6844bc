#pragma once
// A clock driven by an injected millisecond counter, and a record of which
// timer fired at which tick.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/timer/Horologium.h"

namespace TimerTest {

struct Firing {
    std::string timer;
    std::int64_t at;
    bool operator==(const Firing&) const = default;
};

class ManualClock {
public:
    explicit ManualClock(std::int64_t startMs = 0) : ms(startMs) {
        clock = ::Timer::Horologium::Create([this] { return static_cast<double>(ms) / 1000.0; });
    }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Moves the time source to `t` in steps of `step` ms (the last step may be
    // shorter), ticking after each, like physics steps of that length.
    void AdvanceTo(std::int64_t t, std::int64_t step = 20) {
        while (ms < t) {
            ms = std::min(t, ms + step);
            clock->Tick();
        }
    }
    void Advance(std::int64_t by, std::int64_t step = 20) { AdvanceTo(ms + by, step); }

    // A handler that records the timer's name and the tick time it ran at.
    ::Timer::TimerExpireCallback Recorder(std::string name) {
        return [this, name = std::move(name)] { fired.push_back({name, clock->NowMs()}); };
    }

    std::vector<std::int64_t> TimesOf(const std::string& name) const {
        std::vector<std::int64_t> out;
        for (const Firing& f : fired)
            if (f.timer == name) out.push_back(f.at);
        return out;
    }

    std::int64_t ms;
    std::shared_ptr<::Timer::Horologium> clock;
    std::vector<Firing> fired;
};

inline int LevelOf(const ::Timer::Horologium& clock, const ::Timer::ITimer& timer) {
    const auto& t = dynamic_cast<const ::Timer::Timer&>(timer);
    return clock.Wheel().LevelOf(t.GetSlot());
}

}  // namespace TimerTest
