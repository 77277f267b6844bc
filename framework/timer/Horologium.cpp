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
    std::vector<std::shared_ptr<Timer>> keep;
    for (Record& r : _records) {
        if (!r.timer) continue;
        r.timer->_scheduled = false;
        if (r.timer->_keepAlive) keep.push_back(std::move(r.timer->_keepAlive));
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
    if (_freeRecord != kNoRecord) {
        index = _freeRecord;
        _freeRecord = _records[index].entries;
    } else {
        if (_records.size() >= kNoRecord) throw std::length_error("too many timers on one clock");
        index = static_cast<std::uint32_t>(_records.size());
        _records.emplace_back();
    }
    Record& r = _records[index];
    r.timer = &timer;
    r.entries = 0;
    timer._generation = r.generation;  // carried on, so no old entry can match
    return index;
}

void Horologium::UnregisterTimer(std::uint32_t index) {
    Record& r = _records[index];
    if (r.timer) r.generation = r.timer->_generation;
    r.timer = nullptr;
    ++r.generation;
    r.entries = _freeRecord;
    r.unused = 0;
    _freeRecord = index;
}

void Horologium::AddTimer(Timer& timer) {
    Record& r = _records[timer._index];
    _wheel->AddEntry(TimeWheelEntry{timer.EndPointMs(), timer._index, timer._generation});
    ++r.entries;
    timer._scheduled = true;
    ++_live;
    if (timer._keepAlive) return;
    // A loop re-arming from its expiry takes back the reference of the entry
    // that fired, so that it costs no reference counting.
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
    const std::uint32_t generation = timer._generation;
    if (_list.Contains(timer._index, generation)) return &_list;  // due in this tick
    return _wheel->Find(timer._index, generation);
}

void Horologium::Compact() {
    _wheel->ForEachSlot([this](TimeWheelSlot<Timer>& slot) {
        _stale -= slot.RemoveIf(
            [this](const TimeWheelEntry& e) {
                Record& r = _records[e.index];
                if (e.generation == r.timer->_generation) return false;
                if (--r.entries == 0) r.unused = 1, _unused = true;
                return true;
            },
            [this](const TimeWheelEntry& ahead, bool nearer) {
                if (!nearer)
                    __builtin_prefetch(&_records[ahead.index], 1);
                else if (const Timer* t = _records[ahead.index].timer)
                    __builtin_prefetch(&t->_generation);
            });
    });
}

void Horologium::ReleaseUnused() {
    if (!_unused) return;
    _unused = false;
    // By index, not by reference: a timer destroyed here may create others.
    // The timers of the next few marked records are fetched ahead.
    std::size_t ahead = 0, marked = 0;
    for (std::size_t i = 0; i < _records.size(); ++i) {
        if (!_records[i].unused) continue;
        for (marked = std::max(marked, i + 1); ahead < 4 && marked < _records.size(); ++marked) {
            if (!_records[marked].unused) continue;
            if (const Timer* t = _records[marked].timer) PrefetchTimer(t);
            ++ahead;
        }
        if (ahead > 0) --ahead;
        _records[i].unused = 0;
        Timer* timer = _records[i].timer;
        if (timer && _records[i].entries == 0) std::shared_ptr<Timer> drop = std::move(timer->_keepAlive);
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
    ReleaseUnused();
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
        // Entries point at records (and records at timers) all over memory:
        // fetch both a few entries ahead, so that the misses overlap.
        const std::size_t count = _list.Count();
        if (i + 8 < count) __builtin_prefetch(&_records[_list[i + 8].index]);
        if (i + 4 < count)
            if (const Timer* ahead = _records[_list[i + 4].index].timer) PrefetchTimer(ahead);
        // The handlers of the live ones, in two steps along the pointers.
        for (std::size_t k : {i + 2, i + 1}) {
            if (k >= count) continue;
            const TimeWheelEntry& next = _list[k];
            const Record& nr = _records[next.index];
            if (!nr.timer || next.generation != nr.timer->_generation) continue;
            if (k == i + 2)
                nr.timer->_onExpire.PrefetchList();
            else
                nr.timer->_onExpire.PrefetchEntries();
        }
        const TimeWheelEntry e = _list[i];
        Record& r = _records[e.index];
        if (e.generation != r.timer->_generation) {
            --_stale;
            if (--r.entries == 0) std::shared_ptr<Timer> drop = std::move(r.timer->_keepAlive);
            continue;
        }
        Timer* timer = r.timer;
        ++timer->_generation;  // this entry is used up
        timer->_scheduled = false;
        --_live;
        // The entry's reference keeps the timer alive while its handlers run;
        // it goes afterwards unless the timer was scheduled again.
        std::shared_ptr<Timer> hold;
        if (--r.entries == 0) hold = std::move(timer->_keepAlive);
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
