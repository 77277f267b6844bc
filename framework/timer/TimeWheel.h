#pragma once
// A hierarchical hashed timing wheel. The first wheel has `count` slots of
// `step` ms; each overflow wheel has as many slots, each spanning a whole
// revolution of the wheel below it. A timer sits in the wheel whose revolution
// covers its end point and moves down one level each time the wheel below
// completes a revolution, until the first wheel pops it at the tick whose time
// is its end point rounded down to a multiple of `step`.
//
// Slots hold 16-byte entries, so scheduling appends one and moving timers down
// a level copies entries without touching the timers. The wheel knows nothing
// of cancelling: its owner keeps the records the entries point to and drops the
// stale ones. A tick touches one slot per wheel level that turns over. Not
// thread-safe: the clock that owns the wheel serialises access.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/timer/TimerInterfaces.h"

namespace Timer {

// One entry of a slot: where a timer's record is (index into its clock's
// record pool), the record's generation when it was scheduled, and its end
// point. A cancel bumps the record's generation, which turns every entry it had
// stale; stale entries are dropped when their slot is handled or compacted.
struct TimeWheelEntry {
    std::int64_t endPoint;
    std::uint32_t index;
    std::uint32_t generation;
};
static_assert(sizeof(TimeWheelEntry) == 16);

template <typename T>
class TimeWheelSlot;

// The slots of one wheel level: how many entries they hold, and the capacity
// every one of them has been given.
template <typename T>
struct TimeWheelGroup {
    std::size_t population = 0;
    std::size_t reserved = 0;
    TimeWheelSlot<T>* slots = nullptr;
    std::size_t count = 0;
};

// An ordered list of entries. `group`, when given, counts the entries held
// by a group of slots. Capacity is kept when a slot empties, so a slot that has
// held as many entries before takes new ones without allocating.
template <typename T>
class TimeWheelSlot {
public:
    TimeWheelSlot() = default;
    TimeWheelSlot(const TimeWheelSlot&) = delete;
    TimeWheelSlot& operator=(const TimeWheelSlot&) = delete;

    void SetGroup(TimeWheelGroup<T>* group) { _group = group; }

    void Add(const TimeWheelEntry& entry) {
        if (_entries.size() == _entries.capacity()) Grow();
        _entries.push_back(entry);
        if (_group) ++_group->population;
    }

    // Appends every entry, in order, to the end of `list` and empties this slot.
    void PopAll(TimeWheelSlot& list) {
        const std::size_t need = list._entries.size() + _entries.size();
        if (need > list._entries.capacity()) {
            // The list takes what the slots of this group may hold.
            const std::size_t room = _group ? _group->reserved : 0;
            list._entries.reserve(std::max({need, room, 2 * list._entries.capacity()}));
        }
        list._entries.insert(list._entries.end(), _entries.begin(), _entries.end());
        if (list._group) list._group->population += _entries.size();
        Clear();
    }

    void Clear() {
        if (_group) _group->population -= _entries.size();
        _entries.clear();
    }

    // Drops the entries for which `stale(entry)` is true, keeping the order of
    // the others; returns how many went.
    template <typename Stale>
    std::size_t RemoveIf(Stale&& stale) {
        return RemoveIf(stale, [](const TimeWheelEntry&, bool) {});
    }
    // The same; `ahead(entry, false)` is called for the entry eight places on
    // and `ahead(entry, true)` for the one four places on, so that what `stale`
    // will look at can be fetched early, in two steps.
    template <typename Stale, typename Ahead>
    std::size_t RemoveIf(Stale&& stale, Ahead&& ahead) {
        constexpr std::size_t kAhead = 8;
        const std::size_t n = _entries.size();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) ahead(_entries[i + kAhead], false);
            if (i + kAhead / 2 < n) ahead(_entries[i + kAhead / 2], true);
            if (!stale(_entries[i])) _entries[kept++] = _entries[i];
        }
        const std::size_t removed = n - kept;
        _entries.resize(kept);
        if (_group) _group->population -= removed;
        return removed;
    }

    bool Contains(std::uint32_t index, std::uint32_t generation) const {
        for (const TimeWheelEntry& e : _entries)
            if (e.index == index && e.generation == generation) return true;
        return false;
    }

    const TimeWheelEntry& operator[](std::size_t i) const { return _entries[i]; }
    std::size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }

private:
    // The load of a wheel moves from slot to slot as it turns, so the slot that
    // outgrows its buffer now is not the one that will next time. When a slot
    // passes the group's capacity, every slot of the group gets room for a
    // quarter more, within a memory budget; once a steady run has passed its
    // peak, no slot allocates again.
    void Grow() {
        const std::size_t need = _entries.size() + 1;
        if (_group && need > _group->reserved) {
            constexpr std::size_t kBudget = std::size_t{64} << 20;  // bytes per level
            const std::size_t want = need + need / 4 + 8;
            if (want * _group->count * sizeof(TimeWheelEntry) <= kBudget) {
                _group->reserved = want;
                for (std::size_t i = 0; i < _group->count; ++i)
                    _group->slots[i]._entries.reserve(want);
                return;
            }
        }
        _entries.reserve(std::max<std::size_t>(2 * _entries.capacity(), 8));
    }

    std::vector<TimeWheelEntry> _entries;
    TimeWheelGroup<T>* _group = nullptr;
};

template <typename T>
class TimeWheel {
public:
    // `time` is the clock whose last tick time (`NowMs`) the wheel starts from.
    TimeWheel(const IDatetime& time, std::int32_t count, std::int64_t step)
        : TimeWheel(time, count, step, 0) {}
    TimeWheel(const TimeWheel&) = delete;
    TimeWheel& operator=(const TimeWheel&) = delete;
    ~TimeWheel() = default;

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

    // Schedules an entry. Throws std::overflow_error, changing nothing, when
    // its end point is beyond every level the wheel can have.
    void AddEntry(const TimeWheelEntry& entry) { SlotFor(entry.endPoint).Add(entry); }

    // The slot of this wheel or its overflow wheels holding the entry, or null.
    const TimeWheelSlot<T>* Find(std::uint32_t index, std::uint32_t generation) const {
        for (const TimeWheel* w = this; w; w = w->_nextWheel.get())
            for (std::int32_t i = 0; i < w->_tickCount; ++i)
                if (w->_dial[static_cast<std::size_t>(i)].Contains(index, generation))
                    return &w->_dial[static_cast<std::size_t>(i)];
        return nullptr;
    }

    // Calls `f(slot)` for every slot of every level.
    template <typename F>
    void ForEachSlot(F&& f) {
        for (TimeWheel* w = this; w; w = w->_nextWheel.get())
            for (std::int32_t i = 0; i < w->_tickCount; ++i)
                f(w->_dial[static_cast<std::size_t>(i)]);
    }

    // Advances to the tick at `now` (one `_tickLength` after the previous one)
    // and moves the entries due at it to the end of `list`.
    void Tick(TimeWheelSlot<T>& list, std::int64_t now) { Turn(now).PopAll(list); }

    // Entries (stale ones included) held by this wheel and its overflow wheels.
    std::size_t Count() const {
        std::size_t n = 0;
        for (const TimeWheel* w = this; w; w = w->_nextWheel.get())
            n += w->_group.population;
        return n;
    }
    // Entries held by this level only.
    std::size_t LevelCount() const { return _group.population; }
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
        if (_group.population != 0) return now;
        for (const TimeWheel* w = this; w->_nextWheel; w = w->_nextWheel.get()) {
            if (w->_nextWheel->_group.population != 0) {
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
            _dial[static_cast<std::size_t>(i)].SetGroup(&_group);
        _group.slots = _dial.get();
        _group.count = static_cast<std::size_t>(count);
        _index = GetSlot(_now);
    }

    // Advances to the tick at `now` and returns the slot whose timers are due.
    // When this wheel completes a revolution, the overflow wheel turns too and
    // its due entries are copied into their slots here, in order.
    TimeWheelSlot<T>& Turn(std::int64_t now) {
        _now = now;
        if (_index + 1 == _tickCount && _nextWheel) {
            TimeWheelSlot<T>& down = _nextWheel->Turn(now);
            for (std::size_t i = 0; i < down.Count(); ++i) {
                const TimeWheelEntry e = down[i];
                TimeWheelSlot<T>& dest = SlotFor(e.endPoint);
                // One that goes back where it came from waits aside until the slot is drained.
                (&dest == &down ? _list : dest).Add(e);
            }
            down.Clear();
            for (std::size_t i = 0; i < _list.Count(); ++i)
                SlotFor(_list[i].endPoint).Add(_list[i]);
            _list.Clear();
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
    TimeWheelGroup<T> _group;
    int _level;
};

}  // namespace Timer
