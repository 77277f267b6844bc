/*
 * Plays values and nested timelines forward in time and reports their progress through callbacks.
 * A single runner holds the top-level tweens and passes each frame's time to Advance, which uses
 * up the delay and hands the new position to GotoPosition. That turns the position into a loop and
 * a local time, has Apply show it, then fires the callbacks. A Sequence is itself a tween: its
 * Apply drives its children through the same GotoPosition, and adding a tween moves it from the
 * runner's list into the sequence. Killed tweens are first flagged, then swept from the list by
 * Compact outside an update pass.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <random>

#include "engine/core/Console.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeHook.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {
// Float frame times summed over many frames drift by a few ulps; a tween whose
// end is closer than this counts as having reached it.
constexpr double kEpsilon = 1e-5;
constexpr double kInfinite = std::numeric_limits<double>::infinity();
}  // namespace

// The list of playing tweens and its hook into the running runtime.
class TweenRunner {
public:
    static TweenRunner& Get() {
        static TweenRunner runner;
        return runner;
    }

    // Hook comes first because it may empty the list when a new runtime is attached; the new tween
    // must go in after that.
    void Add(const std::shared_ptr<Tween>& t) {
        Hook();
        _active.push_back(t);
    }

    // Callbacks run inside this loop may add tweens or clear the list. It therefore walks by
    // index, since an append can reallocate the vector, and checks the current size as well as n.
    // Tweens added during the pass lie beyond n and get their first step in the next one. The
    // local shared_ptr keeps a tween alive while it advances, and a nested call returns at once.
    void Update(double dt, double unscaledDt) {
        if (_updating) return;
        _updating = true;
        const std::size_t n = _active.size();
        for (std::size_t i = 0; i < n && i < _active.size(); ++i) {
            std::shared_ptr<Tween> t = _active[i];
            if (t->_killed || t->_parent) continue;
            try {
                t->Advance(t->_ignoreTimeScale ? unscaledDt : dt);
            } catch (const std::exception& e) {
                // A getter or setter that throws (a script error, a value that
                // is gone) ends its tween, not the update.
                Console::LogException(e);
                t->Kill(false);
            }
        }
        // Must be reset before Compact, which does nothing while the flag is set.
        _updating = false;
        Compact();
    }

    // Erasing during a pass would shift the indices Update is walking, so removal waits for the
    // end of the pass. Tweens taken into a sequence leave the list too; the sequence's item keeps
    // them alive from then on.
    void Compact() {
        if (_updating) return;
        std::erase_if(_active, [](const std::shared_ptr<Tween>& t) { return t->_killed || t->_parent; });
    }

    // Applies fn to the top-level tweens with this target. The result counts the tweens matched,
    // not those changed: pausing two tweens of which one is already paused still returns 2. An
    // empty target matches nothing, so tweens without a target can't be reached this way.
    template <typename F>
    int ForTarget(const TweenTarget& target, bool onlyPlaying, F&& fn) {
        if (target.Empty()) return 0;
        // A snapshot: fn may kill, complete or create tweens.
        std::vector<std::shared_ptr<Tween>> hits;
        for (const auto& t : _active)
            if (!t->_killed && !t->_parent && t->_target == target && (!onlyPlaying || t->_playing))
                hits.push_back(t);
        for (const auto& t : hits)
            fn(*t);
        Compact();
        return static_cast<int>(hits.size());
    }

    std::vector<std::shared_ptr<Tween>> Snapshot() const {
        std::vector<std::shared_ptr<Tween>> out;
        for (const auto& t : _active)
            if (!t->_killed && !t->_parent) out.push_back(t);
        return out;
    }

    void Clear() { _active.clear(); }
    std::mt19937& Random() { return _random; }

private:
    // Runs in the current runtime's early update, hooked once per runtime; the
    // tweens of a runtime that is gone are dropped when the next one is hooked.
    void Hook() {
        // The first successful attach keeps tweens already in the list; a later one means another
        // runtime has taken over, and the old tweens go without callbacks.
        if (!_hook.Attach()) return;
        if (_hooked) _active.clear();
        _hooked = true;
    }

    // May hold killed or adopted tweens until the next Compact, so readers of the list test
    // _killed and _parent themselves.
    std::vector<std::shared_ptr<Tween>> _active;
    RuntimeHook _hook{&Runtime::OnEarlyUpdate,
                      [] { TweenRunner::Get().Update(Time::DeltaTime(), Time::UnscaledDeltaTime()); }};
    bool _hooked = false;
    bool _updating = false;
    std::mt19937 _random{20240607u};
};

// ---------------------------------------------------------------- Tween

Tween::Tween(float duration) : _duration(std::isfinite(duration) && duration > 0 ? duration : 0) {}

Tween::~Tween() = default;

// Resets the parameters as well, so an overshoot or period from an earlier call does not carry
// over to the new curve.
Tween& Tween::SetEase(Ease ease) {
    _ease = ease;
    _easeParams = EaseParams();
    return *this;
}

Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
    _ease = ease;
    _easeParams = EaseParams(overshootOrAmplitude, period);
    return *this;
}

Tween& Tween::SetEase(EaseFunction curve) {
    _ease = Ease::InternalCustom;
    _customEase = std::move(curve);
    return *this;
}

// Ignored inside a sequence because Place has already counted the delay into the sequence's
// length. Negative, infinite and NaN delays become 0.
Tween& Tween::SetDelay(float seconds) {
    if (_started || _parent) return *this;
    _delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    _delayLeft = _delay;
    return *this;
}

// Any negative count becomes -1 (endless) and 0 becomes 1, so the rest of the code meets only -1
// or a positive count here.
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (_started) return *this;
    _loops = loops < 0 ? -1 : std::max(loops, 1);
    _loopType = type;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    _autoKill = autoKill;
    return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    _ignoreTimeScale = ignoreTimeScale;
    return *this;
}

Tween& Tween::SetTarget(TweenTarget target) {
    _target = std::move(target);
    return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
    _snapping = snapping;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    _relative = relative;
    return *this;
}

Tween& Tween::OnStart(Callback fn) {
    _onStart = std::move(fn);
    return *this;
}
Tween& Tween::OnPlay(Callback fn) {
    _onPlay = std::move(fn);
    return *this;
}
Tween& Tween::OnPause(Callback fn) {
    _onPause = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(Callback fn) {
    _onUpdate = std::move(fn);
    return *this;
}
Tween& Tween::OnStepComplete(Callback fn) {
    _onStepComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnComplete(Callback fn) {
    _onComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnKill(Callback fn) {
    _onKill = std::move(fn);
    return *this;
}

// Exceptions stop here, so the state changes that follow a callback in the calling method still
// take place.
void Tween::Fire(const Callback& fn) const {
    if (!fn) return;
    // A copy: the callback may replace itself on this tween.
    Callback call = fn;
    try {
        call();
    } catch (const std::exception& e) {
        Console::LogException(e);
    } catch (...) {
        Console::LogError("tween callback failed with an unknown error");
    }
}

float Tween::EaseAt(float t) const {
    return Evaluate(_ease, t, _easeParams, _customEase);
}

// An endless tween of zero length reports 0, not infinity, so it completes at once instead of
// running for ever without moving. Otherwise 0.5 s with 3 loops gives 1.5.
double Tween::FullDuration() const {
    if (_loops < 0) return _duration > 0 ? kInfinite : 0;
    return static_cast<double>(_duration) * _loops;
}

float Tween::Duration(bool includeLoops) const {
    if (!includeLoops) return _duration;
    double full = FullDuration();
    return std::isinf(full) ? std::numeric_limits<float>::infinity() : static_cast<float>(full);
}

// For an endless tween this is the share of the current loop: duration 2 at position 5 gives 0.5.
// For a finite one it is the share of all loops together.
float Tween::ElapsedPercentage() const {
    double full = FullDuration();
    if (std::isinf(full))
        return _duration > 0 ? static_cast<float>(std::fmod(_position, _duration) / _duration) : 1;
    return full > 0 ? static_cast<float>(std::min(1.0, _position / full)) : (_complete ? 1.0f : 0.0f);
}

int Tween::CompletedLoops() const {
    if (_duration <= 0) return _complete ? 1 : 0;
    int n = static_cast<int>(std::floor(_position / _duration + kEpsilon));
    return _loops > 0 ? std::min(n, _loops) : n;
}

// The flag is set before Startup and the callbacks, so a callback that moves the tween does not
// start it again. Start values are read before OnStart runs. Children of a sequence get no OnPlay
// here.
void Tween::EnsureStarted() {
    if (_started) return;
    _started = true;
    Startup();
    Fire(_onStart);
    if (!_parent) Fire(_onPlay);
}

// The one place where a position becomes visible state; updates, jumps and sequences all come
// through here. It starts the tween if needed, clamps the position, applies it, then fires
// callbacks. Any of these can kill the tween, hence the repeated checks. OnUpdate fires only when
// fromUpdate is set.
void Tween::GotoPosition(double position, bool fromUpdate) {
    if (_killed) return;
    EnsureStarted();
    if (_killed) return;  // a start callback may kill it
    const double full = FullDuration();
    // Written as a negation so that NaN also becomes 0.
    if (!(position > 0)) position = 0;
    // With an endless tween the full length is infinite, so a finite position never counts as
    // done.
    bool done = position >= full - kEpsilon;
    if (done) position = full;
    _position = position;

    int loop = 0;
    double t = 0;
    if (_duration <= 0) {
        done = true;
        t = 0;
    } else if (done) {
        loop = _loops - 1;
        t = _duration;
    } else {
        loop = static_cast<int>(std::floor(position / _duration));
        // With duration 1, position 1.25 gives loop 1 and t 0.25, while 1.999995 lies within the
        // epsilon of the boundary and gives t 1 in loop 1.
        t = position - static_cast<double>(loop) * _duration;
        if (t > _duration - kEpsilon) {
            // At a loop boundary: show the end of the finished loop.
            t = _duration;
        }
    }
    // Loops count from 0, so the odd ones run backwards under Yoyo. With duration 1, position 1.25
    // is shown at local time 0.75, and a tween of two loops finishes on its start value.
    const bool backwards = _loopType == LoopType::Yoyo && (loop % 2) == 1;
    const bool jumped = _applied && loop != _lastLoop;
    // Kept for the step callbacks below: going from loop 0 to loop 3 in one frame fires
    // OnStepComplete three times. The final loop's call comes from the completion branch instead.
    const int previousLoop = _lastLoop;
    _lastLoop = loop;
    _applied = true;
    Apply(backwards ? _duration - t : t, backwards, jumped);
    if (_killed) return;

    // One call per loop finished, also when a long frame crosses several.
    for (int k = std::max(previousLoop, 0); previousLoop >= 0 && k < loop && !_killed; ++k)
        Fire(_onStepComplete);
    if (fromUpdate) Fire(_onUpdate);
    if (_killed) return;  // a callback killed (and perhaps completed) it
    // _complete is set before the callbacks, so completion is reported once even if a callback
    // calls Complete again. Moving back from the end clears it, and the end can then be reached
    // anew.
    if (done && !_complete) {
        _complete = true;
        Fire(_onStepComplete);
        Fire(_onComplete);
        // Children are exempt from auto-kill because a looping or rewound sequence has to play
        // them again. A tween killed here stays in the runner's list until the next Compact.
        if (_autoKill && !_parent && !_killed) {
            _killed = true;
            _playing = false;
            Fire(_onKill);
            Killed();
            ReleaseCallbacks();
        }
    } else if (!done) {
        _complete = false;
    }
}

void Tween::Advance(double dt) {
    if (_killed || !_playing) return;
    // Tested before any time is spent, so neither getter nor setter runs in this step once the
    // target is gone.
    if (TargetGone()) {
        Kill(false);
        return;
    }
    if (_complete) return;  // kept after completion
    // Time left over from the delay goes into the tween. With a delay of 0.3 and frames of 0.2,
    // the first frame leaves 0.1 and the second starts the tween at position 0.1.
    if (_delayLeft > 0) {
        _delayLeft -= dt;
        if (_delayLeft > kEpsilon) return;
        dt = -_delayLeft;
        if (dt < 0) dt = 0;
        _delayLeft = 0;
    }
    GotoPosition(_position + dt, true);
}

// Unlike Kill this also works on children, which is how a sequence ends them. The flag goes up
// first, so an OnKill callback that kills the tween again has no effect, and the callbacks are
// released last because OnKill must still run.
void Tween::MarkKilled() {
    if (_killed) return;
    _killed = true;
    _playing = false;
    Fire(_onKill);
    Killed();
    ReleaseCallbacks();
}

// A dead tween drops its callbacks, so callbacks that hold the tween's own
// handle (or a script closure that does) do not keep it alive. Fire runs a copy,
// so a callback may be dropped while it runs.
void Tween::ReleaseCallbacks() {
    _onStart = _onPlay = _onPause = _onUpdate = _onStepComplete = _onComplete = _onKill = nullptr;
}

void Tween::Play() {
    if (_killed || _playing) return;
    _playing = true;
    Fire(_onPlay);
}

void Tween::Pause() {
    if (_killed || !_playing) return;
    _playing = false;
    Fire(_onPause);
}

void Tween::TogglePause() {
    if (_playing)
        Pause();
    else
        Play();
}

// Does nothing on a child; its sequence decides when it ends. With complete, a tween still in its
// delay is started first, so its start value is read and OnStart runs before the end is shown.
void Tween::Kill(bool complete) {
    if (_killed || _parent) return;
    if (complete && !_complete && !TargetGone()) {
        _delayLeft = 0;
        // An endless tween has no last position to go to, so the end of a forward loop is applied
        // directly. OnStepComplete does not run on this path.
        if (std::isinf(FullDuration())) {
            EnsureStarted();
            Apply(_duration, false, true);
            _complete = true;
            Fire(_onComplete);
        } else {
            bool keep = _autoKill;
            _autoKill = false;  // the kill below, not the completion, ends it
            GotoPosition(FullDuration(), false);
            _autoKill = keep;
        }
    }
    MarkKilled();
    TweenRunner::Get().Compact();
}

// Endless tweens are killed here whatever SetAutoKill says; the others are killed only when
// auto-kill is on.
void Tween::Complete() {
    if (_killed || _parent || _complete) return;
    if (TargetGone()) {
        Kill(false);
        return;
    }
    if (std::isinf(FullDuration())) {
        Kill(true);
        return;
    }
    _delayLeft = 0;
    GotoPosition(FullDuration(), false);
    TweenRunner::Get().Compact();
}

// Startup does not run a second time, so the start value is the one read at the first start, and
// OnStart is not repeated. If the tween has not started yet, only its delay begins again.
void Tween::Restart() {
    if (_killed || _parent) return;
    _delayLeft = _delay;
    _complete = false;
    if (_started && !TargetGone()) {
        GotoPosition(0, false);
        _lastLoop = 0;
    }
    Play();
}

void Tween::Rewind() {
    if (_killed || _parent) return;
    _delayLeft = _delay;
    _complete = false;
    if (_started && !TargetGone()) GotoPosition(0, false);
    Pause();
}

// Skips whatever remains of the delay. Landing on the end completes the tween and may auto-kill
// it, hence the check before playing or pausing.
void Tween::Goto(float seconds, bool andPlay) {
    if (_killed || _parent || TargetGone()) return;
    _delayLeft = 0;
    GotoPosition(seconds, false);
    if (_killed) return;
    if (andPlay)
        Play();
    else
        Pause();
}

// Holds a weak pointer, so a waiting routine does not keep the tween alive; a tween that has been
// freed counts as finished.
WaitUntil Tween::WaitForCompletion() const {
    std::weak_ptr<const Tween> weak = weak_from_this();
    return WaitUntil([weak] {
        auto t = weak.lock();
        return !t || t->_killed || t->_complete;
    });
}

WaitUntil Tween::WaitForKill() const {
    std::weak_ptr<const Tween> weak = weak_from_this();
    return WaitUntil([weak] {
        auto t = weak.lock();
        return !t || t->_killed;
    });
}

Quaternion detail::TweenLerp(Quaternion a, Quaternion b, float t) {
    if (t >= 0 && t <= 1) return Quaternion::Slerp(a, b, t);
    // Overshooting curves: extend the same arc (a · (a⁻¹b)^t).
    if (Quaternion::Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    // d is the turn from a to b, and its w is the cosine of half the angle. Scaling that angle by
    // t extends the arc: for a 90 degree turn, t = 1.1 gives 99 degrees. The factor below converts
    // radians to degrees.
    Quaternion d = Quaternion::Inverse(a) * b;
    float angle = 2 * std::acos(std::clamp(d.w, -1.0f, 1.0f));
    float s = std::sqrt(std::max(0.0f, 1 - d.w * d.w));
    // Nearly equal rotations leave no usable axis, and dividing by s would blow up.
    if (s < 1e-6f) return a;
    Vector3 axis{d.x / s, d.y / s, d.z / s};
    return (a * Quaternion::AngleAxis(angle * t * 57.29577951f, axis)).Normalized();
}

// ---------------------------------------------------------------- Sequence

Sequence::Sequence() : Tween(0) {}
Sequence::~Sequence() = default;

// Gatekeeper for all methods that add a tween. Null and the sequence itself are refused silently,
// other refusals are logged. An accepted endless tween is changed to play once, which also keeps
// its FullDuration finite for Place.
bool Sequence::Accept(const std::shared_ptr<Tween>& tween, const char* call) {
    if (IsStarted()) {
        Console::LogWarning(std::string("Sequence.") + call + ": the sequence has started; nothing added");
        return false;
    }
    if (!tween || tween.get() == this) return false;
    if (tween->_parent || !tween->IsActive() || tween->IsStarted()) {
        Console::LogWarning(
            std::string("Sequence.") + call +
            ": a tween that has started, was killed or is in another sequence cannot be added");
        return false;
    }
    if (tween->_loops < 0) tween->_loops = 1;  // an endless child would never let the sequence end
    return true;
}

void Sequence::Grow(float end) {
    if (end > _duration) _duration = end;
}

// Setting _parent makes the runner skip the tween, and Compact then drops it from the list. A
// paused tween is set playing, since the sequence controls its time from now on. Placed at 2 with
// delay 0.5 and two loops of 1 s, it stretches the sequence to 4.5.
void Sequence::Place(float at, const std::shared_ptr<Tween>& tween) {
    tween->_parent = this;
    tween->_playing = true;
    Item item;
    item.at = at;
    item.tween = tween;
    _items.push_back(std::move(item));
    _lastAt = at;
    Grow(at + tween->_delay + static_cast<float>(tween->FullDuration()));
    TweenRunner::Get().Compact();
}

// Starts at the end of the whole timeline, not of the tween added last: after a 5 s tween at 0 and
// a 1 s tween inserted at 2, the next one starts at 5.
Sequence& Sequence::Append(const std::shared_ptr<Tween>& tween) {
    if (Accept(tween, "Append")) Place(_duration, tween);
    return *this;
}

Sequence& Sequence::Join(const std::shared_ptr<Tween>& tween) {
    if (Accept(tween, "Join")) Place(_lastAt, tween);
    return *this;
}

Sequence& Sequence::Insert(float at, const std::shared_ptr<Tween>& tween) {
    if (Accept(tween, "Insert")) Place(std::max(0.0f, at), tween);
    return *this;
}

// Shifts existing items before placing the new one, so they keep their spacing: a tween of 1 s
// with delay 0.5 moves them all by 1.5. A following Join goes beside the prepended tween, at 0.
Sequence& Sequence::Prepend(const std::shared_ptr<Tween>& tween) {
    if (!Accept(tween, "Prepend")) return *this;
    float shift = tween->_delay + static_cast<float>(tween->FullDuration());
    for (auto& item : _items)
        item.at += shift;
    _duration += shift;
    Place(0, tween);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (IsStarted()) return *this;
    if (std::isfinite(seconds) && seconds > 0) {
        // A Join after the interval therefore starts together with the gap, not after it.
        _lastAt = _duration;
        _duration += seconds;
    }
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    if (IsStarted() || !std::isfinite(seconds) || seconds <= 0) return *this;
    for (auto& item : _items)
        item.at += seconds;
    _duration += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(Tween::Callback fn) {
    return InsertCallback(_duration, std::move(fn));
}

// Leaves _lastAt alone, so a later Join still lines up with the last tween or interval and not
// with the callback.
Sequence& Sequence::InsertCallback(float at, Tween::Callback fn) {
    if (IsStarted() || !fn) return *this;
    Item item;
    item.at = std::max(0.0f, at);
    item.callback = std::move(fn);
    _items.push_back(std::move(item));
    Grow(item.at);
    return *this;
}

// Nothing to prepare: children are started from Apply when their time comes, so they read start
// values left by the tweens before them.
void Sequence::Startup() {}

void Sequence::Apply(double t, bool backwards, bool jumpedLoop) {
    // Keep the items alive through callbacks that kill this sequence.
    auto self = shared_from_this();
    // Resetting last to first means that where several children write the same value, the earliest
    // one's start value is what remains. Setting _last to -1 lets callbacks at time 0 fire again
    // in the new loop.
    if (jumpedLoop && !backwards && _loopType == LoopType::Restart) {
        // A new loop from the start: children back to their start, last first.
        for (auto it = _items.rbegin(); it != _items.rend(); ++it)
            if (it->tween && it->tween->IsStarted() && !it->tween->_killed && !it->tween->TargetGone())
                it->tween->GotoPosition(0, false);
        _last = -1;
    }
    const bool forward = t >= _last;
    auto visit = [&](Item& item) {
        if (IsActive() == false) return;
        if (item.callback) {
            // One end of the interval is open, so a callback on a frame boundary fires once per
            // pass: at 1.0 it fires going from 0.9 to 1.0, and not again from 1.0 to 1.1.
            bool crossed = forward ? (_last < item.at && item.at <= t) : (t < item.at && item.at <= _last);
            if (crossed) Fire(item.callback);
            return;
        }
        Tween& child = *item.tween;
        if (child._killed) return;
        if (child.TargetGone()) {
            child.MarkKilled();
            return;
        }
        // Time on the child's own timeline, after its delay. Below 0 the child has not begun, so
        // one that had moved is put back to its start. Past its end, GotoPosition clamps, so a
        // long frame still completes the child.
        double local = t - item.at - child._delay;
        if (local < 0) {
            if (child.IsStarted() && (child._position > 0 || child._complete)) child.GotoPosition(0, false);
            return;
        }
        if (child._complete && local >= child.FullDuration()) return;  // already shows its end
        child.GotoPosition(local, true);
    };
    if (forward) {
        for (std::size_t i = 0; i < _items.size(); ++i)
            visit(_items[i]);
    } else {
        // Running backwards, later children are undone first, so the earlier one has the last word
        // on a shared value.
        for (std::size_t i = _items.size(); i-- > 0;)
            visit(_items[i]);
    }
    _last = t;
}

// Uses MarkKilled because Kill ignores tweens that have a parent. The children's OnKill runs after
// the sequence's own.
void Sequence::Killed() {
    // Items stay (an update may be walking them); only their callbacks go.
    for (std::size_t i = 0; i < _items.size(); ++i) {
        if (_items[i].tween && !_items[i].tween->_killed) _items[i].tween->MarkKilled();
        _items[i].callback = nullptr;
    }
}

// ---------------------------------------------------------------- entry points

namespace Tweens {

std::shared_ptr<Tweener<float>> To(std::function<float()> getter, std::function<void(float)> setter,
                                   float end, float duration) {
    return To<float>(std::move(getter), std::move(setter), TweenTarget{}, end, duration);
}

// Registered while still empty. Its contents must be in place before the next update, because a
// sequence of zero length completes there and, by default, is killed.
std::shared_ptr<Sequence> NewSequence() {
    auto s = std::make_shared<Sequence>();
    Register(s);
    return s;
}

// The shared float stands in for an animated object: the getter reads `from` out of it at the
// start and the setter keeps it current. It lives as long as the tween's two functions do.
std::shared_ptr<Tweener<float>> Virtual(float from, float to, float duration,
                                        std::function<void(float)> onUpdate) {
    auto value = std::make_shared<float>(from);
    auto t = To<float>([value] { return *value; },
                       [value, onUpdate = std::move(onUpdate)](float v) {
                           *value = v;
                           if (onUpdate) onUpdate(v);
                       },
                       TweenTarget{}, to, duration);
    return t;
}

// With zero length the tween completes on the first step after its delay. Even a delay of 0 waits
// for the next update; fn is not called from here.
std::shared_ptr<Tween> DelayedCall(float delay, Tween::Callback fn, bool ignoreTimeScale) {
    auto t = To<float>([] { return 0.0f; }, [](float) {}, TweenTarget{}, 0.0f, 0.0f);
    t->SetDelay(delay).SetUpdate(ignoreTimeScale).OnComplete(std::move(fn));
    return t;
}

int Kill(const TweenTarget& target, bool complete) {
    return TweenRunner::Get().ForTarget(target, false, [complete](Tween& t) { t.Kill(complete); });
}

// Works on a snapshot, so tweens that kill callbacks create along the way survive.
int KillAll(bool complete) {
    auto all = TweenRunner::Get().Snapshot();
    for (const auto& t : all)
        t->Kill(complete);
    TweenRunner::Get().Compact();
    return static_cast<int>(all.size());
}

int Complete(const TweenTarget& target) {
    return TweenRunner::Get().ForTarget(target, false, [](Tween& t) { t.Complete(); });
}

int Pause(const TweenTarget& target) {
    return TweenRunner::Get().ForTarget(target, false, [](Tween& t) { t.Pause(); });
}

int Play(const TweenTarget& target) {
    return TweenRunner::Get().ForTarget(target, false, [](Tween& t) { t.Play(); });
}

bool IsTweening(const TweenTarget& target, bool onlyPlaying) {
    return !TweensOf(target, onlyPlaying).empty();
}

std::vector<std::shared_ptr<Tween>> TweensOf(const TweenTarget& target, bool onlyPlaying) {
    std::vector<std::shared_ptr<Tween>> out;
    if (target.Empty()) return out;
    for (auto& t : TweenRunner::Get().Snapshot())
        if (t->Target() == target && (!onlyPlaying || t->IsPlaying())) out.push_back(std::move(t));
    return out;
}

// Includes paused tweens and completed ones kept with auto-kill off.
int ActiveCount() {
    return static_cast<int>(TweenRunner::Get().Snapshot().size());
}

int PlayingCount() {
    int n = 0;
    for (const auto& t : TweenRunner::Get().Snapshot())
        n += t->IsPlaying() ? 1 : 0;
    return n;
}

void Update(float deltaTime, float unscaledDeltaTime) {
    TweenRunner::Get().Update(deltaTime, unscaledDeltaTime);
}

void Clear() {
    TweenRunner::Get().Clear();
}

void SetRandomSeed(std::uint32_t seed) {
    TweenRunner::Get().Random().seed(seed);
}

// An empty, reversed or NaN range returns min without drawing a number, so it does not advance the
// seeded sequence.
float RandomRange(float min, float max) {
    if (!(max > min)) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(TweenRunner::Get().Random());
}

void Register(const std::shared_ptr<Tween>& tween) {
    if (tween) TweenRunner::Get().Add(tween);
}

}  // namespace Tweens

}  // namespace Engine
