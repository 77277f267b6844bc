/*
 * Runs timers on top of a manager's wheel and raises their expiry handlers. A start turns a delay
 * into an absolute end point in milliseconds and hands the timer to the manager, whose tick leads
 * back to `HandleExpire`; a loop schedules its next round there before its handlers run. The
 * handlers sit in a reference-counted list that is replaced on every change, so a raise keeps
 * iterating the one it began with. Pausing stores the remaining time, from which `Continue` makes
 * a fresh start.
 */
#include "framework/timer/Timer.h"

#include "framework/timer/Horologium.h"

#include <cmath>
#include <exception>
#include <utility>

#include "engine/core/Console.h"

namespace Timer {

// ---------------------------------------------------------------- ExpireEvent

ExpireEvent::~ExpireEvent() {
    Release(_list);
}

void ExpireEvent::Release(const List* list) {
    if (list && --const_cast<List*>(list)->refs == 0) delete list;
}

// Edits a copy instead of the current list, which a raise may be iterating. If copying throws, the
// current handlers stay as they were.
ExpireHandlerId ExpireEvent::Add(TimerExpireCallback callback, const void* key) {
    std::vector<Entry> next = _list ? _list->entries : std::vector<Entry>{};
    const ExpireHandlerId id = ++_lastId;
    next.push_back(Entry{id, key, std::move(callback)});
    Replace(std::move(next));
    return id;
}

bool ExpireEvent::Remove(ExpireHandlerId id) {
    if (!_list) return false;
    const auto& entries = _list->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) {
            std::vector<Entry> next = entries;
            next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
            Replace(std::move(next));
            return true;
        }
    }
    return false;
}

// Searches from the back, so with several handlers under one key the latest added goes first, one
// per call. A null key is refused, as it would match handlers added without one.
bool ExpireEvent::RemoveByKey(const void* key) {
    if (!_list || key == nullptr) return false;
    const auto& entries = _list->entries;
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (entries[i].key == key) {
            std::vector<Entry> next = entries;
            next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
            Replace(std::move(next));
            return true;
        }
    }
    return false;
}

void ExpireEvent::Clear() {
    Replace({});
}

std::size_t ExpireEvent::Count() const {
    return _list ? _list->entries.size() : 0;
}

// An empty set is stored as a null list, which lets `Run` return at once.
void ExpireEvent::Replace(std::vector<Entry> next) {
    List* fresh = nullptr;
    if (!next.empty()) {
        fresh = new List;
        fresh->entries = std::move(next);
    }
    // A raise in progress still holds the old list (and the handler it runs).
    const List* old = _list;
    // The new list is in place before the old one is released: destroying callbacks can run code
    // that comes back to this event.
    _list = fresh;
    Release(old);
}

void ExpireEvent::Invoke(std::string_view context) const {
    Run(context, nullptr);
}

void ExpireEvent::Invoke(const ITimer& owner) const {
    Run({}, &owner);
}

// A handler added during the raise first runs at the next one, and one removed during it still
// runs this time. An exception is logged per handler, so the remaining ones still get their turn.
void ExpireEvent::Run(std::string_view context, const ITimer* owner) const {
    List* snapshot = _list;  // handlers may change the list
    if (!snapshot) return;
    ++snapshot->refs;
    struct Hold {
        List* list;
        ~Hold() { Release(list); }
    } hold{snapshot};
    auto fail = [&](const char* what) {
        const std::string name = owner ? owner->ToString() : std::string(context);
        Engine::Console::LogException(name + " expiry handler failed: " + what);
    };
    for (const Entry& e : snapshot->entries) {
        if (!e.callback) continue;
        try {
            e.callback();
        } catch (const std::exception& ex) {
            fail(ex.what());
        } catch (...) {
            fail("unknown exception");
        }
    }
}

// ---------------------------------------------------------------------- Timer

std::atomic<std::int32_t> Timer::_count{0};

// `_managerPtr` has to be declared ahead of `_manager`: members initialise in declaration order,
// and the move empties the parameter.
Timer::Timer(Key, std::weak_ptr<ITimerManager> manager)
    : _managerPtr(manager.lock().get()),
      _manager(std::move(manager)),
      _id(_count.fetch_add(1, std::memory_order_relaxed)) {
    // Null for any other kind of manager; `Start` and `Stop` then go through the interface.
    _clock = dynamic_cast<Horologium*>(_managerPtr);
    if (ITimerManager* m = Manager()) _index = m->RegisterTimer(*this);
}

Timer::~Timer() {
    // Only reached with no entry left in the wheel (each one holds the timer).
    if (ITimerManager* m = Manager()) m->UnregisterTimer(_index);
}

std::shared_ptr<Timer> Timer::Create(std::weak_ptr<ITimerManager> manager) {
    return std::make_shared<Timer>(Key{}, std::move(manager));
}

std::int64_t Timer::ToMilliseconds(float seconds) {
    if (std::isnan(seconds)) return 0;
    const float ms = seconds * 1000.0f;  // single precision on purpose: 0.7f s is 700 ms
    if (ms >= static_cast<float>(kMaxMilliseconds)) return kMaxMilliseconds;
    if (ms <= -static_cast<float>(kMaxMilliseconds)) return -kMaxMilliseconds;
    return static_cast<std::int64_t>(ms);
}

float Timer::Remaining() const {
    // Frozen while paused, and after a Pause then Stop until Continue uses it.
    if (_paused || (_remainderSaved && !_scheduled))
        return static_cast<float>(static_cast<double>(_remainDuration) * 0.001);
    const ITimerManager* manager = Manager();
    if (!manager) return 0.0f;
    // Measured from the last tick, not the time source, so the value stands still between ticks
    // and turns negative once the end point has passed.
    return static_cast<float>(static_cast<double>(_endPoint - manager->NowMs()) * 0.001);
}

void Timer::SetIsLoop(bool isLoop) {
    // `_lastEndPoint` is the end point of the round after the current one. `Start` sets it only
    // for loops, so a timer turned into a loop midway needs it here.
    if (isLoop && !_isLoop && _scheduled) _lastEndPoint = _endPoint + ToMilliseconds(_duration);
    _isLoop = isLoop;
}

void Timer::Start(float duration, bool isLoop) {
    // Both fields are set first because the other overload reads them for the loop's next round.
    _duration = duration;
    _isLoop = isLoop;
    Start(std::chrono::milliseconds(ToMilliseconds(duration)));
}

void Timer::Start(std::chrono::milliseconds ms) {
    ITimerManager* manager = Manager();
    if (!manager) return;  // its clock is gone: nothing would ever run it
    // A timer is in at most one slot: starting again replaces the schedule.
    if (_scheduled) {
        if (_clock)
            _clock->Unschedule(*this);  // keeps the clock's reference for the new schedule
        else
            manager->RemoveTimer(*this);
    }
    _paused = false;
    _remainderSaved = false;

    std::int64_t delay = ms.count();
    if (delay > kMaxMilliseconds) delay = kMaxMilliseconds;
    if (delay < -kMaxMilliseconds) delay = -kMaxMilliseconds;
    const std::int64_t e = manager->NowActualTimeMs() + delay;
    _endPoint = e;
    // Taken before the rounding below, so the rounding does not add up: an 18 ms loop started at 0
    // fires at tick 20 but aims at 36 next, not 38.
    if (_isLoop) _lastEndPoint = e + ToMilliseconds(_duration);
    // Remainders 8 and 9 round up to the next tick; 0 to 7 stay (up to 7 ms early).
    const std::int64_t r = e % 10;
    // For example 1238 becomes 1240, while 1237 stays and the wheel fires it at tick 1230.
    if (r >= 8) _endPoint = e - r + 10;
    manager->AddTimer(*this);  // on failure the timer stays unscheduled
}

void Timer::Continue() {
    // `Start` clears both flags, so a second call does nothing.
    if (!_paused && !_remainderSaved) return;
    Start(std::chrono::milliseconds(_remainDuration));
}

void Timer::Pause() {
    // A second pause ends here and keeps the first remainder.
    if (!_scheduled) return;
    ITimerManager* manager = Manager();
    if (!manager) return;
    _remainDuration = _endPoint - manager->NowMs();
    // This may give up the last reference; `Horologium` then parks the timer until a later tick,
    // so the writes below still reach a live object.
    manager->RemoveTimer(*this);
    _paused = true;
    _remainderSaved = true;
}

void Timer::Clear() {
    _onExpire.Clear();
}

void Timer::Stop() {
    // `_remainderSaved` is left alone, so a timer paused and then stopped can still continue.
    _paused = false;
    if (!_scheduled) return;  // also once the clock has gone: it unschedules its timers
    if (_clock) {
        _clock->Cancel(*this);
    } else if (ITimerManager* manager = Manager()) {
        manager->RemoveTimer(*this);
    }
}

const TimeWheelSlot<Timer>* Timer::GetSlot() const {
    const ITimerManager* manager = Manager();
    return manager && _scheduled ? manager->FindSlot(*this) : nullptr;
}

std::string Timer::ToString() const {
    return "[timer:" + std::to_string(_id) + "]";
}

void Timer::HandleExpire() {
    // The clock holds the timer while this runs.
    if (_isLoop) {
        // Aims at the planned end point, so late ticks cause no drift: a 100 ms loop due at 100
        // but handled at 130 gets a delay of 70 and ends at 200. Restarting before the handlers
        // lets a `Stop` or `Start` made by one of them have the last word.
        if (const ITimerManager* manager = Manager())
            Start(std::chrono::milliseconds(_lastEndPoint - manager->NowActualTimeMs()));
    }
    _onExpire.Invoke(*this);
}

}  // namespace Timer
