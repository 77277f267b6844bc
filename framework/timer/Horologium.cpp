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
    // Timers outliving the clock see it gone (their weak reference has
    // expired) and do nothing from now on.
    std::vector<std::shared_ptr<Timer>> keep = std::move(_dropped);
    for (Timer* timer : _timers) {
        if (!timer) continue;
        timer->_scheduled = false;
        if (timer->_keepAlive) keep.push_back(std::move(timer->_keepAlive));
    }
    _list.Clear();
    _wheel.reset();
    keep.clear();  // may destroy timers; they no longer reach this clock
}

std::int64_t Horologium::NowActualTimeMs() const {
    double seconds = _getTime();
    if (std::isnan(seconds)) return _now;
    // Clamp far beyond any real run so that the conversion cannot overflow.
    seconds = std::clamp(seconds, -1.0e12, 1.0e12);
    const auto micros = static_cast<std::int64_t>(std::llround(seconds * 1.0e6));
    return micros / 1000;  // toward zero
}

std::uint32_t Horologium::RegisterTimer(Timer& timer) {
    std::uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        if (_timers.size() >= kMaxRecords) throw std::length_error("too many timers on one clock");
        index = static_cast<std::uint32_t>(_timers.size());
        _timers.emplace_back();
        _generations.emplace_back(0);
        if (_free.capacity() < _timers.capacity()) _free.reserve(_timers.capacity());
    }
    _timers[index] = &timer;
    return index;
}

void Horologium::UnregisterTimer(std::uint32_t index) {
    _timers[index] = nullptr;
    ++_generations[index];  // no entry of the old timer can match the next one's
    _free.push_back(index);
}

void Horologium::AddTimer(Timer& timer) {
    _wheel->AddEntry(TimeWheelEntry{timer.EndPointMs(), timer._index, _generations[timer._index]});
    timer._scheduled = true;
    ++_live;
    if (timer._keepAlive) return;  // a restart kept it
    // A loop re-arming from its expiry takes back the reference that the
    // expiry held, so that it costs no reference counting.
    if (&timer == _firing && _firingHold && *_firingHold)
        timer._keepAlive = std::move(*_firingHold);
    else
        timer._keepAlive = timer.shared_from_this();
}

void Horologium::RemoveTimer(Timer& timer) {
    Cancel(timer);
}

const TimeWheelSlot<Timer>* Horologium::FindSlot(const Timer& timer) const {
    if (!timer._scheduled) return nullptr;
    const std::uint32_t generation = _generations[timer._index];
    if (_list.Contains(timer._index, generation)) return &_list;  // due in this tick
    return _wheel->Find(timer._index, generation);
}

void Horologium::Compact() {
    _wheel->ForEachSlot([this](TimeWheelSlot<Timer>& slot) {
        _stale -=
            slot.RemoveIf([this](const TimeWheelEntry& e) { return e.generation != _generations[e.index]; },
                          [this](const TimeWheelEntry& ahead, bool nearer) {
                              if (!nearer) __builtin_prefetch(&_generations[ahead.index]);
                          });
    });
}

void Horologium::ReleaseDropped() {
    // One by one: a timer destroyed here may cancel others.
    while (!_dropped.empty()) {
        std::shared_ptr<Timer> last = std::move(_dropped.back());
        _dropped.pop_back();
    }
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
    ReleaseDropped();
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
    // in this list: a stopped one's entry is stale by then and is skipped.
    for (std::size_t i = 0; i < _list.Count(); ++i) {
        // Entries point at records and records at timers all over memory:
        // fetch along the chain a few entries ahead, so that the misses overlap.
        const std::size_t count = _list.Count();
        if (i + 8 < count) {
            __builtin_prefetch(&_generations[_list[i + 8].index]);
            __builtin_prefetch(&_timers[_list[i + 8].index]);
        }
        if (i + 4 < count) {
            const TimeWheelEntry& next = _list[i + 4];
            if (next.generation == _generations[next.index]) PrefetchTimer(_timers[next.index]);
        }
        // The handlers of the live ones, in two steps along the pointers.
        for (std::size_t k : {i + 2, i + 1}) {
            if (k >= count) continue;
            const TimeWheelEntry& next = _list[k];
            if (next.generation != _generations[next.index]) continue;
            const Timer* nt = _timers[next.index];
            if (k == i + 2)
                nt->_onExpire.PrefetchList();
            else
                nt->_onExpire.PrefetchEntries();
        }
        const TimeWheelEntry e = _list[i];
        if (e.generation != _generations[e.index]) {
            --_stale;
            continue;
        }
        Timer* timer = _timers[e.index];
        ++_generations[e.index];  // this entry is used up
        timer->_scheduled = false;
        --_live;
        // The clock's reference keeps the timer alive while its handlers run;
        // it goes afterwards unless the timer was scheduled again.
        std::shared_ptr<Timer> hold = std::move(timer->_keepAlive);
        _firing = timer;
        _firingHold = &hold;
        struct Done {
            Horologium& clock;
            ~Done() {
                clock._firing = nullptr;
                clock._firingHold = nullptr;
            }
        } done{*this};
        try {
            timer->HandleExpire();
        } catch (const std::exception& ex) {
            Engine::Console::LogException(timer->ToString() + " expiry failed: " + ex.what());
        } catch (...) {
            Engine::Console::LogException(timer->ToString() + " expiry failed: unknown exception");
        }
    }
    _list.Clear();
}

}  // namespace Timer
