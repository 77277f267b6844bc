#pragma once
// Tweens: values animated over time through a getter/setter pair, and
// sequences of them, advanced once per frame by the running Engine::Runtime
// (in its early-update hook, before behaviours update), so every value is a
// function of the injected frame times.
//
//   auto t = Tweens::To([&] { return x; }, [&](float v) { x = v; }, target, 10.0f, 1.0f);
//   t->SetEase(Ease::InCubic).SetDelay(0.3f).OnComplete([] { ... });
//   co_await t;                    // inside an engine routine: until completed or killed
//
// Handles are shared (std::shared_ptr). The library keeps every playing tween
// alive until it is killed; a killed tween stays readable through its handle
// but does nothing more, and drops its callbacks (so a callback may hold its
// own tween's handle without keeping it alive). A tween tied to an engine object (its target) is
// killed, without completing, as soon as that object is destroyed; targets
// that are not engine objects only serve as identities for Kill/IsTweening.
//
// Start values are read when a tween starts (after its delay), so tweens
// queued behind others pick up where those left off. Callbacks run on the main
// thread inside the update; an error thrown by one is logged and the update
// goes on. Callbacks may create, kill or pause any tween.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/tween/Ease.h"

namespace Engine {

class Sequence;
class Transform;

enum class LoopType : std::int32_t {
    Restart = 0,  // every loop from the start value
    Yoyo = 1,     // every other loop backwards
};

// What a tween animates, as an identity. Built from an engine object it also
// watches for its destruction; built from any other pointer it is an identity
// only; empty means no target.
class TweenTarget {
public:
    TweenTarget() = default;
    TweenTarget(std::nullptr_t) {}
    TweenTarget(const Object* object) : _id(object), _anchor(object ? object->Anchor() : nullptr) {}
    template <typename T>
    requires(!std::is_base_of_v<Object, T>) TweenTarget(const T* identity) : _id(identity) {}
    template <typename T>
    requires std::is_base_of_v<Object, T> TweenTarget(const std::shared_ptr<T>& object)
        : TweenTarget(static_cast<const Object*>(object.get())) {}

    const void* Id() const { return _id; }
    bool Empty() const { return _id == nullptr; }
    // An engine object that has been destroyed (or freed).
    bool IsGone() const { return _anchor && _anchor->object.load(std::memory_order_acquire) == nullptr; }
    bool operator==(const TweenTarget& o) const { return _id == o._id; }

private:
    const void* _id = nullptr;
    std::shared_ptr<detail::ObjectAnchor> _anchor;
};

class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Callback = std::function<void()>;

    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Settings. They return the tween so calls chain; settings that shape the
    // timeline (delay, loops) are ignored once the tween is inside a sequence
    // that has started.
    Tween& SetEase(Ease ease);
    Tween& SetEase(Ease ease, float overshootOrAmplitude,
                   float period = std::numeric_limits<float>::quiet_NaN());
    // A curve given as a function (code InternalCustom).
    Tween& SetEase(EaseFunction curve);
    Tween& SetDelay(float seconds);
    // loops: -1 for ever, 0 and 1 both play once.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Killed when complete (default true); a tween that is not stays in the
    // library, complete, and may be rewound or restarted.
    Tween& SetAutoKill(bool autoKill);
    // true: advanced by the unscaled frame time (plays at time scale 0).
    Tween& SetUpdate(bool ignoreTimeScale);
    Tween& SetTarget(TweenTarget target);
    // Position values snap to whole numbers.
    Tween& SetSnapping(bool snapping);
    // The end value is an offset from the start value.
    Tween& SetRelative(bool relative = true);

    Tween& OnStart(Callback fn);  // once, when it starts after its delay
    Tween& OnPlay(Callback fn);   // each time it starts playing (also after Pause)
    Tween& OnPause(Callback fn);
    Tween& OnUpdate(Callback fn);        // after each update that moved it
    Tween& OnStepComplete(Callback fn);  // at the end of each loop
    Tween& OnComplete(Callback fn);      // at the end of the last loop
    Tween& OnKill(Callback fn);          // when killed, by any cause

    // Control.
    void Play();
    void Pause();
    void TogglePause();
    // Kills it; with complete, first jumps to the end (the end value is set and
    // OnComplete runs). Without, the value stays where it is.
    void Kill(bool complete = false);
    // Jumps to the end value and completes it (killing it when auto-kill).
    void Complete();
    // Back to the start: the start value is set again, it waits for its delay
    // and plays.
    void Restart();
    // To the start value, paused.
    void Rewind();
    // To the time `seconds` of its whole timeline (delay excluded, loops
    // included); plays on afterwards when andPlay.
    void Goto(float seconds, bool andPlay = false);

    // Queries.
    bool IsActive() const { return !_killed; }
    bool IsPlaying() const { return !_killed && _playing; }
    bool IsComplete() const { return _complete; }
    bool IsStarted() const { return _started; }
    bool IsInSequence() const { return _parent != nullptr; }
    float Duration(bool includeLoops = true) const;
    float Delay() const { return _delay; }
    // Seconds played of the whole timeline (delay excluded).
    float Elapsed() const { return static_cast<float>(_position); }
    float ElapsedPercentage() const;
    int CompletedLoops() const;
    int Loops() const { return _loops; }
    LoopType GetLoopType() const { return _loopType; }
    Ease GetEase() const { return _ease; }
    bool AutoKill() const { return _autoKill; }
    bool IgnoresTimeScale() const { return _ignoreTimeScale; }
    const TweenTarget& Target() const { return _target; }

    // Awaiting from an engine routine: ready once the tween has completed or has
    // been killed. `co_await tween` does the same (Routine.h).
    WaitUntil WaitForCompletion() const;
    WaitUntil AsRoutineWait() const { return WaitForCompletion(); }
    // Ready once it has been killed (complete but kept tweens never are).
    WaitUntil WaitForKill() const;

protected:
    explicit Tween(float duration);

    // Reads start values (Tweener) or prepares children (Sequence).
    virtual void Startup() = 0;
    // Shows the state at local time t of one loop, 0 <= t <= duration.
    // backwards: the loop runs towards its start; jumpedLoop: t continues from
    // another loop than the previous call.
    virtual void Apply(double t, bool backwards, bool jumpedLoop) = 0;
    // Whether anything this tween writes to is gone (it is then killed).
    virtual bool TargetGone() const { return _target.IsGone(); }
    // After it has been killed (OnKill has run).
    virtual void Killed() {}

    float EaseAt(float t) const;
    bool Snapping() const { return _snapping; }
    bool Relative() const { return _relative; }
    float _duration;

private:
    friend class Sequence;
    friend class TweenRunner;

    // Whole-timeline position (delay excluded) to state, with callbacks.
    void GotoPosition(double position, bool fromUpdate);
    // Advances a top-level tween by dt.
    void Advance(double dt);
    void EnsureStarted();
    void Fire(const Callback& fn) const;
    void MarkKilled();
    void ReleaseCallbacks();
    double FullDuration() const;  // duration × loops; infinity for endless

    float _delay = 0;
    double _delayLeft = 0;
    double _position = 0;
    int _loops = 1;
    LoopType _loopType = LoopType::Restart;
    Ease _ease = Ease::Unset;
    EaseParams _easeParams;
    EaseFunction _customEase;
    bool _autoKill = true;
    bool _ignoreTimeScale = false;
    bool _snapping = false;
    bool _relative = false;
    bool _playing = true;
    bool _started = false;
    bool _complete = false;
    bool _killed = false;
    bool _applied = false;
    int _lastLoop = -1;
    TweenTarget _target;
    Sequence* _parent = nullptr;
    Callback _onStart, _onPlay, _onPause, _onUpdate, _onStepComplete, _onComplete, _onKill;
};

namespace detail {
// Unclamped interpolation per value kind (curves may overshoot).
inline float TweenLerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vector2 TweenLerp(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
inline Vector3 TweenLerp(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
inline Vector4 TweenLerp(Vector4 a, Vector4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
inline Color TweenLerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The shorter way round; beyond [0, 1] it keeps turning along the same arc.
Quaternion TweenLerp(Quaternion a, Quaternion b, float t);

inline float TweenAdd(float a, float b) {
    return a + b;
}
inline Vector2 TweenAdd(Vector2 a, Vector2 b) {
    return a + b;
}
inline Vector3 TweenAdd(Vector3 a, Vector3 b) {
    return a + b;
}
inline Vector4 TweenAdd(Vector4 a, Vector4 b) {
    return a + b;
}
inline Color TweenAdd(Color a, Color b) {
    return a + b;
}
inline Quaternion TweenAdd(Quaternion a, Quaternion b) {
    return a * b;
}

inline float TweenSnap(float v) {
    return std::round(v);
}
inline Vector2 TweenSnap(Vector2 v) {
    return {std::round(v.x), std::round(v.y)};
}
inline Vector3 TweenSnap(Vector3 v) {
    return {std::round(v.x), std::round(v.y), std::round(v.z)};
}
inline Vector4 TweenSnap(Vector4 v) {
    return {std::round(v.x), std::round(v.y), std::round(v.z), std::round(v.w)};
}
inline Color TweenSnap(Color v) {
    return v;
}
inline Quaternion TweenSnap(Quaternion v) {
    return v;
}
}  // namespace detail

// A tween of one value of type T (float, Vector2, Vector3, Vector4, Color,
// Quaternion) from the value read at its start to an end value.
template <typename T>
class Tweener : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(T)>;

    Tweener(Getter getter, Setter setter, T end, float duration)
        : Tween(duration), _getter(std::move(getter)), _setter(std::move(setter)), _end(end) {}

    // The value it goes to; changing it while playing redirects the tween.
    void ChangeEndValue(T end) {
        _end = end;
        _endSet = false;
    }
    // Starts from `start` instead of the current value.
    Tweener& From(T start) {
        _start = start;
        _fromSet = true;
        return *this;
    }
    T StartValue() const { return _start; }
    T EndValue() const { return _endSet ? _resolvedEnd : _end; }

protected:
    void Startup() override {
        if (!_fromSet && _getter) _start = _getter();
        _endSet = false;
    }
    void Apply(double t, bool, bool) override {
        if (!_endSet) {
            _resolvedEnd = Relative() ? detail::TweenAdd(_start, _end) : _end;
            _endSet = true;
        }
        float f = _duration > 0 ? EaseAt(static_cast<float>(t / _duration)) : 1.0f;
        T v = detail::TweenLerp(_start, _resolvedEnd, f);
        if (Snapping()) v = detail::TweenSnap(v);
        if (_setter) _setter(v);
    }

private:
    Getter _getter;
    Setter _setter;
    T _end, _start{}, _resolvedEnd{};
    bool _endSet = false, _fromSet = false;
};

// A timeline of tweens, intervals and callbacks. Tweens added to a sequence
// belong to it: they are no longer updated, killed or queried on their own.
// Add before the sequence starts (the first update after its creation).
class Sequence : public Tween {
public:
    Sequence();
    ~Sequence() override;

    // After everything added so far.
    Sequence& Append(const std::shared_ptr<Tween>& tween);
    // At the start of the last Append (or Insert), beside it.
    Sequence& Join(const std::shared_ptr<Tween>& tween);
    // At `at` seconds from the start of the sequence.
    Sequence& Insert(float at, const std::shared_ptr<Tween>& tween);
    Sequence& Prepend(const std::shared_ptr<Tween>& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(Tween::Callback fn);
    Sequence& InsertCallback(float at, Tween::Callback fn);

    std::size_t ItemCount() const { return _items.size(); }

protected:
    void Startup() override;
    void Apply(double t, bool backwards, bool jumpedLoop) override;
    void Killed() override;

private:
    struct Item {
        float at = 0;
        std::shared_ptr<Tween> tween;  // or a callback
        Tween::Callback callback;
    };
    bool Accept(const std::shared_ptr<Tween>& tween, const char* call);
    void Place(float at, const std::shared_ptr<Tween>& tween);
    void Grow(float end);

    std::vector<Item> _items;
    float _lastAt = 0;
    double _last = -1;  // the previous local time shown; -1 before the first
};

// The entry points.
namespace Tweens {

template <typename T>
std::shared_ptr<Tweener<T>> To(std::function<T()> getter, std::function<void(T)> setter, TweenTarget target,
                               T end, float duration);
// Overloads without a target.
std::shared_ptr<Tweener<float>> To(std::function<float()> getter, std::function<void(float)> setter,
                                   float end, float duration);

std::shared_ptr<Sequence> NewSequence();
// A tween of a plain float from `from` to `to` handed to `onUpdate` (no getter).
std::shared_ptr<Tweener<float>> Virtual(float from, float to, float duration,
                                        std::function<void(float)> onUpdate);
// Calls fn after `delay` seconds (a tween of nothing).
std::shared_ptr<Tween> DelayedCall(float delay, Tween::Callback fn, bool ignoreTimeScale = false);

// Every active tween with that target (top-level; tweens inside sequences
// count through their sequence only). Returns how many were killed.
int Kill(const TweenTarget& target, bool complete = false);
int KillAll(bool complete = false);
int Complete(const TweenTarget& target);
int Pause(const TweenTarget& target);
int Play(const TweenTarget& target);
// Whether an active tween has that target; onlyPlaying leaves paused ones out.
bool IsTweening(const TweenTarget& target, bool onlyPlaying = false);
std::vector<std::shared_ptr<Tween>> TweensOf(const TweenTarget& target, bool onlyPlaying = false);
// Active top-level tweens (sequences count as one).
int ActiveCount();
int PlayingCount();

// The per-frame update: scaled tweens by deltaTime, unscaled ones by
// unscaledDeltaTime. The runtime calls it once per frame; call it directly
// only without a runtime (benchmarks, tools).
void Update(float deltaTime, float unscaledDeltaTime);
// Drops every tween without callbacks (a new runtime does this on its own).
void Clear();
// Seed of the generator behind shakes (fixed by default, so runs repeat).
void SetRandomSeed(std::uint32_t seed);
float RandomRange(float min, float max);

// Adds a tween created elsewhere (custom Tween subclasses).
void Register(const std::shared_ptr<Tween>& tween);

}  // namespace Tweens

template <typename T>
std::shared_ptr<Tweener<T>> Tweens::To(std::function<T()> getter, std::function<void(T)> setter,
                                       TweenTarget target, T end, float duration) {
    auto t = std::make_shared<Tweener<T>>(std::move(getter), std::move(setter), end, duration);
    t->SetTarget(std::move(target));
    Register(t);
    return t;
}

}  // namespace Engine
