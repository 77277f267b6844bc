#pragma once
// A hierarchical hashed timing wheel. The first wheel has `count` slots of
// `step` ms; each overflow wheel has as many slots, each spanning a whole
// revolution of the wheel below it. A timer sits in the wheel whose revolution
// covers its end point and moves down one level each time the wheel below
// completes a revolution, until the first wheel pops it at the tick whose time
// is its end point rounded down to a multiple of `step`.
//
// Scheduling and cancelling are O(1) (intrusive lists, no allocation); a tick
// touches one slot per wheel level that turns over. Not thread-safe: the clock
// that owns the wheel serialises access.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "framework/timer/TimerInterfaces.h"

namespace Timer {

// An ordered list of items (intrusive, doubly linked through ITimePoint).
// `population`, when given, counts the items held by a group of slots.
template <typename T>
class TimeWheelSlot {
public:
    TimeWheelSlot() = default;
    explicit TimeWheelSlot(std::size_t* population) : _population(population) {}
    TimeWheelSlot(const TimeWheelSlot&) = delete;
    TimeWheelSlot& operator=(const TimeWheelSlot&) = delete;
    ~TimeWheelSlot() { DetachAll(); }

    void SetPopulation(std::size_t* population) { _population = population; }

    // Appends `item`, which must not be in any slot, and records this slot in it.
    void Add(T& item) {
        assert(item.GetSlot() == nullptr);
        Link(item);
        item.SetSlot(this);
    }

    // Unlinks `item`, which must be in this slot, and clears its slot. The item
    // is not touched after SetSlot(nullptr), which may release its last owner.
    void Remove(T& item) {
        Unlink(item);
        item.SetSlot(nullptr);
    }

    // Moves `item` from this slot to the end of `dest` without the item ever
    // being slot-less in between (its schedule may be its only owner).
    void MoveTo(T& item, TimeWheelSlot& dest) {
        Unlink(item);
        dest.Link(item);
        item.SetSlot(&dest);
    }

    // Moves every item, in order, to the end of `list`.
    void PopAll(TimeWheelSlot& list) {
        while (_head)
            MoveTo(*_head, list);
    }

    // Unlinks every item and clears their slots (used when the owner goes away).
    void DetachAll() {
        while (_head)
            Remove(*_head);
    }

    T* Front() const { return _head; }
    static T* Next(const T& item) { return static_cast<const ITimePoint<T>&>(item)._slotNext; }
    std::size_t Count() const { return _count; }
    bool Empty() const { return _head == nullptr; }

private:
    void Link(T& item) {
        ITimePoint<T>& p = item;
        p._slotPrev = _tail;
        p._slotNext = nullptr;
        if (_tail)
            static_cast<ITimePoint<T>&>(*_tail)._slotNext = &item;
        else
            _head = &item;
        _tail = &item;
        ++_count;
        if (_population) ++*_population;
    }

    void Unlink(T& item) {
        ITimePoint<T>& p = item;
        assert(item.GetSlot() == this);
        if (p._slotPrev)
            static_cast<ITimePoint<T>&>(*p._slotPrev)._slotNext = p._slotNext;
        else
            _head = p._slotNext;
        if (p._slotNext)
            static_cast<ITimePoint<T>&>(*p._slotNext)._slotPrev = p._slotPrev;
        else
            _tail = p._slotPrev;
        p._slotPrev = p._slotNext = nullptr;
        --_count;
        if (_population) --*_population;
    }

    T* _head = nullptr;
    T* _tail = nullptr;
    std::size_t _count = 0;
    std::size_t* _population = nullptr;
};

template <typename T>
class TimeWheel {
public:
    // `time` is the clock whose last tick time (`NowMs`) the wheel starts from.
    TimeWheel(const IDatetime& time, std::int32_t count, std::int64_t step)
        : TimeWheel(time, count, step, 0) {}
    TimeWheel(const TimeWheel&) = delete;
    TimeWheel& operator=(const TimeWheel&) = delete;
    ~TimeWheel() { DetachAll(); }

    std::int32_t TickCount() const { return _tickCount; }
    std::int64_t TickLength() const { return _tickLength; }
    std::int64_t CycleLength() const { return _cycleLength; }
    std::int64_t Now() const { return _now; }
    std::int32_t Index() const { return _index; }
    const TimeWheel* NextWheel() const { return _nextWheel.get(); }
    int Level() const { return _level; }

    // Slot number of an end point in this wheel.
    std::int32_t GetSlot(std::int64_t endPoint) const {
        return static_cast<std::int32_t>(FloorMod(endPoint, _cycleLength) / _tickLength);
    }
    // True when the end point lies beyond this wheel's revolution.
    bool Check(std::int64_t endPoint) const { return endPoint - _now > _cycleLength; }

    // Schedules a timer that is in no slot.
    void AddTimer(T& timer) { SlotFor(timer.EndPointMs()).Add(timer); }

    // Removes the timer from whichever slot of this wheel or its overflow wheels
    // holds it; nothing if none. The timer is not touched afterwards.
    void RemoverTimer(T& timer) {
        if (TimeWheelSlot<T>* slot = timer.GetSlot()) {
            if (Owns(slot)) slot->Remove(timer);
        }
    }

    // Advances to the tick at `now` (one `_tickLength` after the previous one)
    // and moves the timers due at it to the end of `list`.
    void Tick(TimeWheelSlot<T>& list, std::int64_t now) { Turn(now).PopAll(list); }

    // Timers held by this wheel and its overflow wheels.
    std::size_t Count() const {
        std::size_t n = 0;
        for (const TimeWheel* w = this; w; w = w->_nextWheel.get())
            n += w->_levelCount;
        return n;
    }
    // Timers held by this level only.
    std::size_t LevelCount() const { return _levelCount; }
    bool Empty() const { return Count() == 0; }

    // The level (0 = this wheel) whose slot is `slot`, or -1.
    int LevelOf(const TimeWheelSlot<T>* slot) const {
        for (const TimeWheel* w = this; w; w = w->_nextWheel.get())
            if (w->OwnsHere(slot)) return w->_level;
        return -1;
    }
    bool Owns(const TimeWheelSlot<T>* slot) const { return LevelOf(slot) >= 0; }

    // For the first wheel, whose last tick was at `now`: the latest time up to
    // which ticking would only advance positions (every tick until then pops an
    // empty slot and turns no non-empty wheel). `now` when the next tick matters.
    std::int64_t IdleUntil(std::int64_t now) const {
        if (_levelCount != 0) return now;
        for (const TimeWheel* w = this; w->_nextWheel; w = w->_nextWheel.get()) {
            if (w->_nextWheel->_levelCount != 0) {
                // The first non-empty level turns at the end of the revolution
                // of the wheel below it.
                return FloorDiv(now, w->_cycleLength) * w->_cycleLength + w->_cycleLength - _tickLength;
            }
        }
        return INT64_MAX;
    }

    // Jumps every level to where ticking up to `now` would have left it. Only
    // valid over an idle stretch (see IdleUntil).
    void Skip(std::int64_t now) {
        const std::int64_t last = FloorDiv(now, _tickLength) * _tickLength;
        if (last > _now) {
            _now = last;
            _index = GetSlot(_now);
        }
        if (_nextWheel) _nextWheel->Skip(now);
    }

private:
    TimeWheel(const IDatetime& time, std::int32_t count, std::int64_t step, int level)
        : _tickCount(count),
          _tickLength(step),
          _cycleLength(static_cast<std::int64_t>(count) * step),
          _dateTime(&time),
          _now(time.NowMs()),
          _level(level) {
        if (count <= 0 || step <= 0)
            throw std::invalid_argument("a timing wheel needs slots of positive length");
        _dial.reset(new TimeWheelSlot<T>[static_cast<std::size_t>(count)]);
        for (std::int32_t i = 0; i < count; ++i)
            _dial[static_cast<std::size_t>(i)].SetPopulation(&_levelCount);
        _index = GetSlot(_now);
    }

    // Advances to the tick at `now` and returns the slot whose timers are due.
    // When this wheel completes a revolution, the overflow wheel turns too and
    // its due timers move straight into their slots here, in order, without
    // ever being slot-less (their schedule may be their only owner).
    TimeWheelSlot<T>& Turn(std::int64_t now) {
        _now = now;
        if (_index + 1 == _tickCount && _nextWheel) {
            TimeWheelSlot<T>& down = _nextWheel->Turn(now);
            while (T* t = down.Front()) {
                TimeWheelSlot<T>& dest = SlotFor(t->EndPointMs());
                // One that goes back where it came from waits aside until the slot is drained.
                down.MoveTo(*t, &dest == &down ? _list : dest);
            }
            while (T* t = _list.Front())
                _list.MoveTo(*t, SlotFor(t->EndPointMs()));
        }
        _index = Wrap(_index + 1);
        return _dial[static_cast<std::size_t>(_index)];
    }

    TimeWheelSlot<T>& SlotFor(std::int64_t e) {
        if (e < _now + _tickLength) {
            // Behind the clock, or inside the tick that was just handled: the
            // next slot, so that it fires once, at the next tick.
            return _dial[static_cast<std::size_t>(Wrap(_index + 1))];
        }
        if (Check(e)) {
            if (!_nextWheel) {
                if (_cycleLength > INT64_MAX / _tickCount)
                    throw std::overflow_error("timer end point out of range");
                _nextWheel.reset(new TimeWheel(*_dateTime, _tickCount, _cycleLength, _level + 1));
            }
            return _nextWheel->SlotFor(e);
        }
        return _dial[static_cast<std::size_t>(GetSlot(e))];
    }

    bool OwnsHere(const TimeWheelSlot<T>* slot) const {
        const TimeWheelSlot<T>* first = &_dial[0];
        return slot >= first && slot < first + _tickCount;
    }

    std::int32_t Wrap(std::int32_t i) const { return i % _tickCount; }

    void DetachAll() {
        for (std::int32_t i = 0; i < _tickCount; ++i)
            _dial[static_cast<std::size_t>(i)].DetachAll();
        _list.DetachAll();
    }

    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
        std::int64_t q = a / b;
        if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
        return q;
    }
    static std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

    const std::int32_t _tickCount;
    const std::int64_t _tickLength;
    const std::int64_t _cycleLength;
    const IDatetime* _dateTime;
    std::unique_ptr<TimeWheelSlot<T>[]> _dial;
    std::unique_ptr<TimeWheel> _nextWheel;
    std::int64_t _now;
    std::int32_t _index = 0;
    TimeWheelSlot<T> _list;
    std::size_t _levelCount = 0;
    int _level;
};

}  // namespace Timer
