#include "framework/timer/Horologium.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/Console.h"

namespace Timer {

std::shared_ptr<Horologium> Horologium::Create(TimeSource getTime) {
    return std::make_shared<Horologium>(Key{}, std::move(getTime));
}

Horologium::Horologium(Key, TimeSource getTime) : _getTime(std::move(getTime)) {
    if (!_getTime) throw std::invalid_argument("a clock needs a time source");
    _now = 0;
    _wheel = std::make_unique<TimeWheel<Timer>>(*this, kSlotCount, kTickLength);
    Tick();
}

Horologium::~Horologium() {
    _list.DetachAll();
    _wheel.reset();
}

std::int64_t Horologium::NowActualTimeMs() const {
    double seconds = _getTime();
    if (std::isnan(seconds)) return _now;
    // Clamp far beyond any real run so that the conversion cannot overflow.
    seconds = std::clamp(seconds, -1.0e12, 1.0e12);
    const auto micros = static_cast<std::int64_t>(std::llround(seconds * 1.0e6));
    return micros / 1000;  // toward zero
}

void Horologium::AddTimer(Timer& timer) {
    _wheel->AddTimer(timer);
}

void Horologium::RemoveTimer(Timer& timer) {
    TimeWheelSlot<Timer>* slot = timer.GetSlot();
    if (!slot) return;
    if (slot == &_list)
        _list.Remove(timer);  // due in this tick and not handled yet
    else
        _wheel->RemoverTimer(timer);
}

std::shared_ptr<Timer> Horologium::NewTimer() {
    return Timer::Create(weak_from_this());
}

std::shared_ptr<ITimer> Horologium::CreateTimer() {
    return NewTimer();
}

std::shared_ptr<ITimer> Horologium::StartTimer(float duration, TimerExpireCallback callback, bool isLoop) {
    std::shared_ptr<Timer> timer = NewTimer();
    timer->OnExpire().Add(std::move(callback));
    timer->Start(duration, isLoop);
    return timer;
}

void Horologium::Tick() {
    // A handler may drop the last owner of this clock; it lives until the tick ends.
    const std::shared_ptr<Horologium> self = weak_from_this().lock();
    std::lock_guard lock(_lock);
    if (_ticking) return;
    const std::int64_t target = NowActualTimeMs();
    if (target < _now + kTickLength) return;
    _ticking = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_ticking};

    const std::int64_t lastTick = target - (target % kTickLength + kTickLength) % kTickLength;
    while (_now < lastTick) {
        const std::int64_t idle = _wheel->IdleUntil(_now);
        if (idle > _now + kTickLength) {
            // Nothing can happen before `idle`: jump instead of ticking through.
            _now = std::min(idle, lastTick);
            _wheel->Skip(_now);
            continue;
        }
        _now += kTickLength;
        ++_ticksRun;
        _wheel->Tick(_list, _now);
        HandleTimers();
    }
}

void Horologium::HandleTimers() {
    // Handlers may stop, start or pause any timer, including ones still waiting
    // in this list; each is taken off the list before it runs.
    while (Timer* timer = _list.Front()) {
        const std::shared_ptr<Timer> hold = timer->TakeKeepAlive();
        _list.Remove(*timer);
        try {
            timer->HandleExpire();
        } catch (const std::exception& e) {
            Engine::Console::LogException(timer->ToString() + " expiry failed: " + e.what());
        } catch (...) {
            Engine::Console::LogException(timer->ToString() + " expiry failed: unknown exception");
        }
    }
}

}  // namespace Timer
