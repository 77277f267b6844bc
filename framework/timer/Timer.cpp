#include "framework/timer/Timer.h"

#include <cmath>
#include <exception>
#include <utility>

#include "engine/core/Console.h"

namespace Timer {

// ---------------------------------------------------------------- ExpireEvent

ExpireHandlerId ExpireEvent::Add(TimerExpireCallback callback, const void* key) {
    List next = _list ? *_list : List{};
    const ExpireHandlerId id = ++_lastId;
    next.push_back(Entry{id, key, std::make_shared<TimerExpireCallback>(std::move(callback))});
    Replace(std::move(next));
    return id;
}

bool ExpireEvent::Remove(ExpireHandlerId id) {
    if (!_list) return false;
    for (std::size_t i = 0; i < _list->size(); ++i) {
        if ((*_list)[i].id == id) {
            List next = *_list;
            next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
            Replace(std::move(next));
            return true;
        }
    }
    return false;
}

bool ExpireEvent::RemoveByKey(const void* key) {
    if (!_list || key == nullptr) return false;
    for (std::size_t i = _list->size(); i-- > 0;) {
        if ((*_list)[i].key == key) {
            List next = *_list;
            next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
            Replace(std::move(next));
            return true;
        }
    }
    return false;
}

void ExpireEvent::Clear() {
    _list.reset();
}

std::size_t ExpireEvent::Count() const {
    return _list ? _list->size() : 0;
}

void ExpireEvent::Replace(List next) {
    if (next.empty())
        _list.reset();
    else
        _list = std::make_shared<const List>(std::move(next));
}

void ExpireEvent::Invoke(std::string_view context) const {
    const std::shared_ptr<const List> snapshot = _list;  // handlers may change the list
    if (!snapshot) return;
    for (const Entry& e : *snapshot) {
        if (!*e.callback) continue;
        try {
            (*e.callback)();
        } catch (const std::exception& ex) {
            Engine::Console::LogException(std::string(context) + " expiry handler failed: " + ex.what());
        } catch (...) {
            Engine::Console::LogException(std::string(context) + " expiry handler failed: unknown exception");
        }
    }
}

// ---------------------------------------------------------------------- Timer

std::atomic<std::int32_t> Timer::_count{0};

Timer::Timer(Key, std::weak_ptr<ITimerManager> manager)
    : _managerPtr(manager.lock().get()),
      _id(_count.fetch_add(1, std::memory_order_relaxed)),
      _manager(std::move(manager)) {}

Timer::~Timer() = default;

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
    if (_paused || (_remainderSaved && !_slot))
        return static_cast<float>(static_cast<double>(_remainDuration) * 0.001);
    const ITimerManager* manager = Manager();
    if (!manager) return 0.0f;
    return static_cast<float>(static_cast<double>(_endPoint - manager->NowMs()) * 0.001);
}

void Timer::SetIsLoop(bool isLoop) {
    if (isLoop && !_isLoop && _slot) _lastEndPoint = _endPoint + ToMilliseconds(_duration);
    _isLoop = isLoop;
}

void Timer::Start(float duration, bool isLoop) {
    _duration = duration;
    _isLoop = isLoop;
    Start(std::chrono::milliseconds(ToMilliseconds(duration)));
}

void Timer::Start(std::chrono::milliseconds ms) {
    ITimerManager* manager = Manager();
    if (!manager) return;  // its clock is gone: nothing would ever run it
    // A timer is in at most one slot: starting again replaces the schedule. The
    // schedule's reference is carried over, so a rescheduled timer costs no
    // reference counting.
    std::shared_ptr<Timer> keep = TakeKeepAlive();
    if (_slot) manager->RemoveTimer(*this);
    _paused = false;
    _remainderSaved = false;

    std::int64_t delay = ms.count();
    if (delay > kMaxMilliseconds) delay = kMaxMilliseconds;
    if (delay < -kMaxMilliseconds) delay = -kMaxMilliseconds;
    const std::int64_t e = manager->NowActualTimeMs() + delay;
    _endPoint = e;
    if (_isLoop) _lastEndPoint = e + ToMilliseconds(_duration);
    // Remainders 8 and 9 round up to the next tick; 0 to 7 stay (up to 7 ms early).
    const std::int64_t r = e % 10;
    if (r >= 8) _endPoint = e - r + 10;
    _keepAlive = std::move(keep);
    try {
        manager->AddTimer(*this);
    } catch (...) {
        _keepAlive.reset();  // not scheduled after all; the caller still holds the timer
        throw;
    }
}

void Timer::Continue() {
    if (!_paused && !_remainderSaved) return;
    Start(std::chrono::milliseconds(_remainDuration));
}

void Timer::Pause() {
    if (!_slot) return;
    ITimerManager* manager = Manager();
    if (!manager) return;
    _remainDuration = _endPoint - manager->NowMs();
    const std::shared_ptr<Timer> keep = TakeKeepAlive();  // released after the last member access
    manager->RemoveTimer(*this);
    _paused = true;
    _remainderSaved = true;
}

void Timer::Clear() {
    _onExpire.Clear();
}

void Timer::Stop() {
    _paused = false;
    if (!_slot) return;
    ITimerManager* manager = Manager();
    if (!manager) return;
    const std::shared_ptr<Timer> keep = TakeKeepAlive();  // may free *this when it goes
    manager->RemoveTimer(*this);
}

std::string Timer::ToString() const {
    return "[timer:" + std::to_string(_id) + "]";
}

void Timer::HandleExpire() {
    // The clock holds the timer while this runs.
    if (_isLoop) {
        if (const ITimerManager* manager = Manager())
            Start(std::chrono::milliseconds(_lastEndPoint - manager->NowActualTimeMs()));
    }
    _onExpire.Invoke(ToString());
}

void Timer::SetSlot(TimeWheelSlot<Timer>* slot) {
    _slot = slot;
    if (slot) {
        if (!_keepAlive) _keepAlive = shared_from_this();
    } else {
        // May release the last owner; nothing of *this is touched afterwards.
        std::shared_ptr<Timer> drop = std::move(_keepAlive);
    }
}

}  // namespace Timer
