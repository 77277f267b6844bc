// Tweens as scripts see them, under Engine.Tween: the Ease and LoopType
// enumerations, tween and sequence handles with their settings, controls and
// callbacks, and the static entry points with the transform and material
// shortcuts (Engine.Tween.Tweens). Tweeners of every value kind are reached as
// Engine.Tween.Tween. A Lua callback or getter/setter whose state has been
// closed does nothing; its errors are logged by the tween update.
#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Transform.h"
#include "engine/lua/Lua.h"
#include "engine/tween/Shortcuts.h"
#include "engine/tween/Tween.h"
#include "framework/lua/Bindings.h"
#include "framework/lua/LuaBound.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using Engine::Color;
using Engine::Ease;
using Engine::LoopType;
using Engine::Material;
using Engine::Sequence;
using Engine::Transform;
using Engine::Tween;
using Engine::TweenTarget;
using Engine::Vector2;
using Engine::Vector3;
using L::Bind;

namespace {

using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;

// The statics' home in the class registry.
struct TweensApi {};

// Turns a Lua function into the plain callback used by the tween events, the sequence calls and
// DelayedCall. The lambda owns the reference, so the function stays reachable for as long as the
// tween library keeps the callback, and CallIfAlive covers a tween that outlasts the Lua state.
std::function<void()> Guarded(L::Function fn) {
    return [fn = std::move(fn)] { CallIfAlive(fn); };
}

// A getter/setter pair of Lua functions: once the state is gone the getter
// keeps the last value seen and the setter does nothing.
template <typename T>
std::function<T()> LuaGetter(L::Function fn) {
    // Kept behind a shared pointer for two reasons: the lambda below isn't mutable, yet must
    // update the value, and copies of the resulting std::function must all see the same last
    // value. It starts as T(), so a float getter whose state closes before the first read returns
    // 0.
    auto last = std::make_shared<T>();
    return [fn = std::move(fn), last] {
        // The state is tested on every read, because it can close between two updates. If the
        // getter gave 3.5 on its last live call, all later reads return 3.5, so the tween still
        // gets a valid number. If the call throws, the assignment is skipped and the former value
        // stays.
        if (fn.IsAlive()) *last = fn.Func<T>();
        return *last;
    };
}
// The writing half of the pair. Unlike the getter it has no result to supply, so it keeps no
// state, and a value written after the Lua state has closed is simply dropped.
template <typename T>
std::function<void(T)> LuaSetter(L::Function fn) {
    return [fn = std::move(fn)](T v) { CallIfAlive(fn, v); };
}

// The common path of the eight To overloads, which differ only in T and in whether a target is
// given. T fixes the type read from the getter, the type passed to the setter and the type of the
// end value, so all three must be the same kind on the Lua side.
template <typename T>
TweenPtr LuaTo(L::Function get, L::Function set, Engine::Object* target, T end, float duration) {
    // The functions arrive by value and are moved into the two wrappers, which own them from here
    // on. The target is used only to file the tween; values are read and written through the
    // getter and setter alone. The forms without a target arrive here with a null pointer.
    return Engine::Tweens::To<T>(LuaGetter<T>(std::move(get)), LuaSetter<T>(std::move(set)),
                                 TweenTarget(target), end, duration);
}

// Gives scripts a shared handle for the reference that a chained setter returns. It joins the
// ownership that already exists, so the tween must already be held by a shared_ptr; on one that
// isn't, shared_from_this throws. The static type of the result is Tween, even for a sequence.
TweenPtr Self(Tween& t) {
    return t.shared_from_this();
}

// Registers the eases by walking their codes and the loop kinds by hand. The handle methods
// SetEase and SetLoops take these values as arguments.
void BindEnums() {
    auto ease = L::BindEnum<Ease>("Engine.Tween.Ease");
    // Relies on the eases being numbered from 0 to kEaseCount - 1 without gaps. An ease added
    // within that range reaches scripts with no change here, under the name that EaseName gives
    // it.
    for (int code = 0; code < Engine::kEaseCount; ++code) {
        auto e = static_cast<Ease>(code);
        // Copied into a string so that the two special cases below can replace it.
        std::string name = Engine::EaseName(e);
        // Content names the two reserved codes this way.
        if (e == Ease::InternalZero) name = "INTERNAL_Zero";
        if (e == Ease::InternalCustom) name = "INTERNAL_Custom";
        // Must come after the replacements above, or scripts would find the two reserved codes
        // only under the library's own names.
        ease.Value(name, e);
    }
    // Listed by hand, unlike the eases, so a loop kind added to the C++ enumeration stays out of
    // reach of scripts until it is added here too.
    L::BindEnum<LoopType>("Engine.Tween.LoopType")
        .Value("Restart", LoopType::Restart)
        .Value("Yoyo", LoopType::Yoyo);
}

// Binds the two handle types. Settings and callbacks pass their result through Self, so calls can
// be chained, while controls such as Play, Kill and Goto return nothing and so end a chain.
// Sequence follows Tween because it names it as its base and takes these members from it.
void BindHandles() {
    // Optional arguments are written as separate overloads of one name, and the longer form
    // usually has an empty text because the first one describes both. The short forms fix some
    // choices here: SetRelative() means true, Kill() doesn't complete the tween first, and
    // Duration() includes the loops, so a 2 second tween played 3 times reports 6 while
    // Duration(false) reports 2.
    Bind<Tween>("Engine.Tween.Tween")
        .Summary("A running tween; its setters return the tween for chaining.")
        .Method(
            "SetEase", [](Tween& t, Ease e) { return Self(t.SetEase(e)); }, "ease",
            "Sets the easing (with amplitude and period for elastic and back eases); returns the tween.")
        .Method(
            "SetEase", [](Tween& t, Ease e, float amplitude) { return Self(t.SetEase(e, amplitude)); },
            "ease, amplitude", "")
        .Method(
            "SetEase",
            [](Tween& t, Ease e, float amplitude, float period) {
                // Hands over both shape values. The shorter forms pass on only what the script
                // gave and leave the rest to SetEase itself.
                return Self(t.SetEase(e, amplitude, period));
            },
            "ease, amplitude, period", "")
        .Method(
            "SetDelay", [](Tween& t, float s) { return Self(t.SetDelay(s)); }, "seconds",
            "Sets the start delay in seconds; returns the tween.")
        .Method(
            "SetLoops", [](Tween& t, int loops) { return Self(t.SetLoops(loops)); }, "loops",
            "Sets the loop count (-1: endless) and kind; returns the tween.")
        .Method(
            "SetLoops", [](Tween& t, int loops, LoopType type) { return Self(t.SetLoops(loops, type)); },
            "loops, type", "")
        .Method(
            "SetAutoKill", [](Tween& t, bool v) { return Self(t.SetAutoKill(v)); }, "value",
            "Whether it is killed on completion; returns the tween.")
        .Method(
            "SetUpdate", [](Tween& t, bool ignoreTimeScale) { return Self(t.SetUpdate(ignoreTimeScale)); },
            "ignoreTimeScale", "Whether it runs on unscaled time; returns the tween.")
        .Method(
            "SetTarget",
            [](Tween& t, Engine::Object* target) { return Self(t.SetTarget(TweenTarget(target))); }, "target",
            "Sets the object the tween is filed under; returns the tween.")
        .Method(
            "SetRelative", [](Tween& t) { return Self(t.SetRelative(true)); },
            "Whether end values are relative to the start; returns the tween.")
        .Method(
            "SetRelative", [](Tween& t, bool v) { return Self(t.SetRelative(v)); }, "value", "")
        .Method(
            "SetSnapping", [](Tween& t, bool v) { return Self(t.SetSnapping(v)); }, "value",
            "Whether values snap to integers; returns the tween.")
        .Method(
            "OnStart", [](Tween& t, L::Function fn) { return Self(t.OnStart(Guarded(std::move(fn)))); },
            "fn: fun()", "Calls back when it starts; returns the tween.")
        .Method(
            "OnPlay", [](Tween& t, L::Function fn) { return Self(t.OnPlay(Guarded(std::move(fn)))); },
            "fn: fun()", "Calls back when it plays; returns the tween.")
        .Method(
            "OnPause", [](Tween& t, L::Function fn) { return Self(t.OnPause(Guarded(std::move(fn)))); },
            "fn: fun()", "Calls back when it pauses; returns the tween.")
        .Method(
            "OnUpdate", [](Tween& t, L::Function fn) { return Self(t.OnUpdate(Guarded(std::move(fn)))); },
            "fn: fun()", "Calls back every update; returns the tween.")
        .Method(
            "OnStepComplete",
            [](Tween& t, L::Function fn) { return Self(t.OnStepComplete(Guarded(std::move(fn)))); },
            "fn: fun()", "Calls back after each loop; returns the tween.")
        .Method(
            "OnComplete", [](Tween& t, L::Function fn) { return Self(t.OnComplete(Guarded(std::move(fn)))); },
            "fn: fun()", "Calls back when it completes; returns the tween.")
        .Method(
            "OnKill", [](Tween& t, L::Function fn) { return Self(t.OnKill(Guarded(std::move(fn)))); },
            "fn: fun()", "Calls back when it is killed; returns the tween.")
        .Method(
            "Play", [](Tween& t) { t.Play(); }, "Plays.")
        .Method(
            "Pause", [](Tween& t) { t.Pause(); }, "Pauses.")
        .Method(
            "TogglePause", [](Tween& t) { t.TogglePause(); }, "Pauses if playing, else plays.")
        .Method(
            "Kill", [](Tween& t) { t.Kill(false); }, "Kills the tween, completing it first if told.")
        .Method(
            "Kill", [](Tween& t, bool complete) { t.Kill(complete); }, "complete", "")
        .Method(
            "Complete", [](Tween& t) { t.Complete(); }, "Jumps to the end.")
        .Method(
            "Restart", [](Tween& t) { t.Restart(); }, "Plays again from the start.")
        .Method(
            "Rewind", [](Tween& t) { t.Rewind(); }, "Goes back to the start and pauses.")
        .Method(
            "Goto", [](Tween& t, float s) { t.Goto(s); }, "seconds",
            "Jumps to a time in seconds, playing on if told.")
        .Method(
            "Goto", [](Tween& t, float s, bool andPlay) { t.Goto(s, andPlay); }, "seconds, andPlay", "")
        .Method("IsActive", &Tween::IsActive, "Whether the tween is alive.")
        .Method("IsPlaying", &Tween::IsPlaying, "Whether it is playing.")
        .Method("IsComplete", &Tween::IsComplete, "Whether it has completed.")
        .Method(
            "Duration", [](const Tween& t) { return t.Duration(true); },
            "Length in seconds, of one loop or of all loops.")
        .Method(
            "Duration", [](const Tween& t, bool includeLoops) { return t.Duration(includeLoops); },
            "includeLoops", "")
        .Method("Elapsed", &Tween::Elapsed, "Seconds played.")
        .Method("ElapsedPercentage", &Tween::ElapsedPercentage, "Share of the tween played, 0 to 1.")
        .Method("CompletedLoops", &Tween::CompletedLoops, "Loops finished so far.")
        .Method("Delay", &Tween::Delay, "Start delay in seconds.")
        .Method("Loops", &Tween::Loops, "Number of loops (-1: endless).");

    // Each building method returns the sequence, so that further Append or Join calls can be
    // chained. Self yields a Tween pointer, hence the cast back to Sequence. That cast isn't
    // checked at run time and is right only while the C++ methods return the sequence itself, so a
    // method added here must do the same.
    Bind<Sequence>("Engine.Tween.Sequence")
        .Summary("Tweens, pauses and calls played in order.")
        .Base<Tween>()
        .Method(
            "Append",
            [](Sequence& s, TweenPtr t) { return std::static_pointer_cast<Sequence>(Self(s.Append(t))); },
            "tween", "Adds a tween at the end.")
        .Method(
            "Join",
            [](Sequence& s, TweenPtr t) { return std::static_pointer_cast<Sequence>(Self(s.Join(t))); },
            "tween", "Plays a tween together with the last one added.")
        .Method(
            "Insert",
            [](Sequence& s, float at, TweenPtr t) {
                // The time comes first and the tween second, the same order as in InsertCallback.
                return std::static_pointer_cast<Sequence>(Self(s.Insert(at, t)));
            },
            "at, tween", "Inserts a tween at a time in seconds.")
        .Method(
            "Prepend",
            [](Sequence& s, TweenPtr t) { return std::static_pointer_cast<Sequence>(Self(s.Prepend(t))); },
            "tween", "Adds a tween at the start.")
        .Method(
            "AppendInterval",
            [](Sequence& s, float seconds) {
                // A pause takes up time like a tween does: after a 1 second tween and
                // AppendInterval(0.5), the next appended tween starts at 1.5 seconds.
                return std::static_pointer_cast<Sequence>(Self(s.AppendInterval(seconds)));
            },
            "seconds", "Adds a pause at the end, in seconds.")
        .Method(
            "PrependInterval",
            [](Sequence& s, float seconds) {
                return std::static_pointer_cast<Sequence>(Self(s.PrependInterval(seconds)));
            },
            "seconds", "Adds a pause at the start, in seconds.")
        .Method(
            "AppendCallback",
            [](Sequence& s, L::Function fn) {
                // The call is guarded like the tween events, so if the Lua state closes while the
                // sequence still runs, its place in the sequence is passed without any effect.
                return std::static_pointer_cast<Sequence>(Self(s.AppendCallback(Guarded(std::move(fn)))));
            },
            "fn: fun()", "Adds a call at the end.")
        .Method(
            "InsertCallback",
            [](Sequence& s, float at, L::Function fn) {
                // Moves the function into the wrapper, so the sequence's callback holds the
                // reference and the script need not keep the function itself.
                return std::static_pointer_cast<Sequence>(Self(s.InsertCallback(at, Guarded(std::move(fn)))));
            },
            "at, fn: fun()", "Inserts a call at a time in seconds.");
}

// Registers the static functions. Those that start a tween declare TweenPtr as their result, so
// tweeners of different value kinds all reach scripts as the one bound type, Engine.Tween.Tween;
// Sequence is the exception and keeps its own type. Those that act on a target wrap the object in
// a TweenTarget, the same key that SetTarget and the To forms use, so tweens filed by either route
// are found.
void BindEntryPoints() {
    namespace T = Engine::Tweens;
    // TweensApi is an empty tag, and just static functions are bound on it, so scripts need no
    // instance of it. For To, the number of arguments tells whether a target is given and the type
    // of the end value picks T: To(g, s, 5, 2) tweens a number to 5 in 2 seconds with no target,
    // while To(g, s, obj, v, 2) with a Vector3 v files a vector tween under obj.
    Bind<TweensApi>("Engine.Tween.Tweens")
        .Summary("Starts and controls tweens.")
        // To(getter, setter, end, duration) and To(getter, setter, target, end, duration);
        // the end value's kind picks the tweener.
        .Static(
            "To",
            [](L::Function g, L::Function s, float end, float d) {
                // No object is given here, so a script that later wants to use Kill, Pause or
                // Complete by target must call SetTarget on the result or use the longer form.
                return LuaTo<float>(g, s, nullptr, end, d);
            },
            "getter: fun(): number, setter: fun(value: number), endValue, duration",
            "Tweens a value read by a getter and written by a setter, filed under a target if given.")
        .Static(
            "To",
            [](L::Function g, L::Function s, Vector2 end, float d) {
                // T is spelled out so that the getter's result is read as a Vector2 and the setter
                // receives one.
                return LuaTo<Vector2>(g, s, nullptr, end, d);
            },
            "getter: fun(): Engine.Vector2, setter: fun(value: Engine.Vector2), endValue, duration", "")
        .Static(
            "To",
            [](L::Function g, L::Function s, Vector3 end, float d) {
                return LuaTo<Vector3>(g, s, nullptr, end, d);
            },
            "getter: fun(): Engine.Vector3, setter: fun(value: Engine.Vector3), endValue, duration", "")
        .Static(
            "To",
            [](L::Function g, L::Function s, Color end, float d) {
                // All the parts of the colour are tweened, alpha included, because the whole Color
                // is the value.
                return LuaTo<Color>(g, s, nullptr, end, d);
            },
            "getter: fun(): Engine.Color, setter: fun(value: Engine.Color), endValue, duration", "")
        .Static(
            "To",
            [](L::Function g, L::Function s, Engine::Object* target, float end, float d) {
                // The target is never read or written by the tween. Passing the object that the
                // setter changes is a convention that lets a script stop all tweens of that object
                // in one call.
                return LuaTo<float>(g, s, target, end, d);
            },
            "getter: fun(): number, setter: fun(value: number), target, endValue, duration", "")
        .Static(
            "To",
            [](L::Function g, L::Function s, Engine::Object* target, Vector2 end, float d) {
                return LuaTo<Vector2>(g, s, target, end, d);
            },
            "getter: fun(): Engine.Vector2, setter: fun(value: Engine.Vector2), target, endValue, duration",
            "")
        .Static(
            "To",
            [](L::Function g, L::Function s, Engine::Object* target, Vector3 end, float d) {
                return LuaTo<Vector3>(g, s, target, end, d);
            },
            "getter: fun(): Engine.Vector3, setter: fun(value: Engine.Vector3), target, endValue, duration",
            "")
        .Static(
            "To",
            [](L::Function g, L::Function s, Engine::Object* target, Color end, float d) {
                return LuaTo<Color>(g, s, target, end, d);
            },
            "getter: fun(): Engine.Color, setter: fun(value: Engine.Color), target, endValue, duration", "")
        .Static(
            "Sequence", [] { return T::NewSequence(); }, "A new, empty sequence.")
        .Static(
            "DelayedCall",
            [](float delay, L::Function fn) -> TweenPtr {
                // The result is an ordinary tween handle, so a script can cancel the pending call
                // by killing it before the delay runs out.
                return T::DelayedCall(delay, Guarded(std::move(fn)));
            },
            "delay, fn: fun()", "Calls a function after a delay in seconds.")
        .Static(
            "DelayedCall",
            [](float delay, L::Function fn, bool ignoreTimeScale) -> TweenPtr {
                // With ignoreTimeScale true the delay runs on unscaled time, so it still elapses
                // while the game's time scale is 0. The shorter form leaves this choice to the
                // library's default.
                return T::DelayedCall(delay, Guarded(std::move(fn)), ignoreTimeScale);
            },
            "delay, fn: fun(), ignoreTimeScale", "")
        .Static(
            "Kill", [](Engine::Object* target) { return T::Kill(TweenTarget(target)); }, "target",
            "Kills the tweens of a target, completing them first if told; returns how many.")
        .Static(
            "Kill",
            [](Engine::Object* target, bool complete) { return T::Kill(TweenTarget(target), complete); },
            "target, complete", "")
        .Static(
            "KillAll", [] { return T::KillAll(false); },
            "Kills every tween, completing them first if told; returns how many.")
        .Static(
            "KillAll", [](bool complete) { return T::KillAll(complete); }, "complete", "")
        .Static(
            "Complete", [](Engine::Object* target) { return T::Complete(TweenTarget(target)); }, "target",
            "Completes the tweens of a target; returns how many.")
        .Static(
            "Pause", [](Engine::Object* target) { return T::Pause(TweenTarget(target)); }, "target",
            "Pauses the tweens of a target; returns how many.")
        .Static(
            "Play", [](Engine::Object* target) { return T::Play(TweenTarget(target)); }, "target",
            "Plays the tweens of a target; returns how many.")
        .Static(
            "IsTweening", [](Engine::Object* target) { return T::IsTweening(TweenTarget(target)); }, "target",
            "Whether a target has tweens (playing ones only if told).")
        .Static(
            "IsTweening",
            [](Engine::Object* target, bool onlyPlaying) {
                // With onlyPlaying true, a target whose tweens are all paused counts as not
                // tweening.
                return T::IsTweening(TweenTarget(target), onlyPlaying);
            },
            "target, onlyPlaying", "")
        .Static("ActiveCount", &T::ActiveCount, "Number of live tweens.")
        .Static("PlayingCount", &T::PlayingCount, "Number of playing tweens.")
        // Transform shortcuts.
        .Static(
            "Move", [](Transform* t, Vector3 end, float d) -> TweenPtr { return T::Move(t, end, d); },
            "target, endValue, duration", "Tweens the world position.")
        .Static(
            "Move",
            [](Transform* t, Vector3 end, float d, bool snap) -> TweenPtr {
                // The snap flag is offered for the whole-vector moves only; for MoveX, MoveY and
                // MoveZ a script can call SetSnapping on the returned tween.
                return T::Move(t, end, d, snap);
            },
            "target, endValue, duration, snap", "")
        .Static(
            "MoveX", [](Transform* t, float end, float d) -> TweenPtr { return T::MoveX(t, end, d); },
            "target, endValue, duration", "Tweens the world x.")
        .Static(
            "MoveY", [](Transform* t, float end, float d) -> TweenPtr { return T::MoveY(t, end, d); },
            "target, endValue, duration", "Tweens the world y.")
        .Static(
            "MoveZ", [](Transform* t, float end, float d) -> TweenPtr { return T::MoveZ(t, end, d); },
            "target, endValue, duration", "Tweens the world z.")
        .Static(
            "LocalMove",
            [](Transform* t, Vector3 end, float d) -> TweenPtr { return T::LocalMove(t, end, d); },
            "target, endValue, duration", "Tweens the local position.")
        .Static(
            "LocalMove",
            [](Transform* t, Vector3 end, float d, bool snap) -> TweenPtr {
                // Same split as for Move: the shorter form leaves snapping to the library's
                // default.
                return T::LocalMove(t, end, d, snap);
            },
            "target, endValue, duration, snap", "")
        .Static(
            "LocalMoveX",
            [](Transform* t, float end, float d) -> TweenPtr { return T::LocalMoveX(t, end, d); },
            "target, endValue, duration", "Tweens the local x.")
        .Static(
            "LocalMoveY",
            [](Transform* t, float end, float d) -> TweenPtr { return T::LocalMoveY(t, end, d); },
            "target, endValue, duration", "Tweens the local y.")
        .Static(
            "LocalMoveZ",
            [](Transform* t, float end, float d) -> TweenPtr { return T::LocalMoveZ(t, end, d); },
            "target, endValue, duration", "Tweens the local z.")
        .Static(
            "Rotate", [](Transform* t, Vector3 euler, float d) -> TweenPtr { return T::Rotate(t, euler, d); },
            "target, euler, duration", "Tweens the world rotation to Euler angles.")
        .Static(
            "LocalRotate",
            [](Transform* t, Vector3 euler, float d) -> TweenPtr { return T::LocalRotate(t, euler, d); },
            "target, euler, duration", "Tweens the local rotation to Euler angles.")
        .Static(
            "Scale", [](Transform* t, Vector3 end, float d) -> TweenPtr { return T::Scale(t, end, d); },
            "target, endValue, duration", "Tweens the local scale (a number scales all axes).")
        .Static(
            "Scale", [](Transform* t, float end, float d) -> TweenPtr { return T::Scale(t, end, d); },
            "target, endValue, duration", "")
        .Static(
            "ScaleX", [](Transform* t, float end, float d) -> TweenPtr { return T::ScaleX(t, end, d); },
            "target, endValue, duration", "Tweens the local x scale.")
        .Static(
            "ScaleY", [](Transform* t, float end, float d) -> TweenPtr { return T::ScaleY(t, end, d); },
            "target, endValue, duration", "Tweens the local y scale.")
        .Static(
            "ShakePosition",
            [](Transform* t, float d, Vector3 strength) -> TweenPtr {
                // Duration comes before strength here, the reverse of the move and scale
                // shortcuts, where the end value comes first. Strength is a vector, so each axis
                // can shake by its own amount, and a zero component leaves that axis out.
                return T::ShakePosition(t, d, strength);
            },
            "target, duration, strength", "Shakes the position for a duration.")
        .Static(
            "ShakePosition",
            [](Transform* t, float d, Vector3 strength, int vibrato, float randomness, bool snapping,
               bool fadeOut) -> TweenPtr {
                // There is no form between three arguments and seven, so a script that wants to
                // change only the vibrato must also pass randomness, snapping and fadeOut.
                return T::ShakePosition(t, d, strength, vibrato, randomness, snapping, fadeOut);
            },
            "target, duration, strength, vibrato, randomness, snapping, fadeOut", "")
        // Material shortcuts by property name.
        .Static(
            "MaterialFloat",
            [](Material* m, const std::string& property, float end, float d) -> TweenPtr {
                // The property name is required here; only the colour and fade shortcuts have a
                // form without it.
                return T::MaterialFloat(m, property, end, d);
            },
            "material, property, endValue, duration", "Tweens a number property of a material.")
        .Static(
            "MaterialColor",
            [](Material* m, const std::string& property, Color end, float d) -> TweenPtr {
                // The end value is a full Color, so its alpha is tweened as well. To leave red,
                // green and blue alone, use MaterialFade.
                return T::MaterialColor(m, property, end, d);
            },
            "material, property, endValue, duration",
            "Tweens a colour property of a material (\"_Color\" if not named).")
        .Static(
            "MaterialColor",
            [](Material* m, Color end, float d) -> TweenPtr { return T::MaterialColor(m, end, d); },
            "material, endValue, duration", "")
        .Static(
            "MaterialFade",
            [](Material* m, const std::string& property, float alpha, float d) -> TweenPtr {
                // In the form without a name the alpha moves up to second place: MaterialFade(m,
                // 0, 0.5) fades to alpha 0 in half a second, and MaterialFade(m, "_Color", 0, 0.5)
                // asks for the same by name.
                return T::MaterialFade(m, property, alpha, d);
            },
            "material, property, alpha, duration",
            "Tweens the alpha of a material colour (\"_Color\" if not named).")
        .Static(
            "MaterialFade",
            [](Material* m, float alpha, float d) -> TweenPtr { return T::MaterialFade(m, alpha, d); },
            "material, alpha, duration", "");
}

// Materials with their named properties, so scripts can hand them to the
// shortcuts and read what the tweens wrote.
void BindMaterial() {
    // Both factories create the material under shared ownership. The shader name is chosen at
    // creation and has no setter afterwards. Because Engine::Object is declared as the base, a
    // material can also be passed where an object is expected, for example as the target of To,
    // Kill or IsTweening.
    Bind<Material>("Engine.Material")
        .Summary("A shader with its property values.")
        .Base<Engine::Object>()
        .Factory([] { return std::make_shared<Material>(); }, "A material with that shader name.")
        .Factory([](std::string shader) { return std::make_shared<Material>(std::move(shader)); }, "shader",
                 "")
        .Property("shader", &Material::Shader, "Its shader name.")
        .Method(
            "HasProperty", [](const Material& m, const std::string& n) { return m.HasProperty(n); }, "name",
            "Whether it has that property.")
        .Method(
            "GetFloat", [](const Material& m, const std::string& n) { return m.GetFloat(n); }, "name",
            "A number property.")
        .Method(
            "SetFloat", [](Material& m, const std::string& n, float v) { m.SetFloat(n, v); }, "name, value",
            "Sets a number property.")
        .Method(
            "GetColor", [](const Material& m, const std::string& n) { return m.GetColor(n); }, "name",
            "A colour property.")
        .Method(
            "SetColor", [](Material& m, const std::string& n, Color c) { m.SetColor(n, c); }, "name, color",
            "Sets a colour property.");
}

}  // namespace

// Returns a fixed Markdown section listing what is left unbound. Nothing derives it from the
// bindings, so whoever binds one of the listed members must also edit this text. The adjacent
// literals join into one string, continuation lines are indented by two spaces to stay within
// their list item, and the closing blank line lets another section follow directly.
std::string TweenLeftOut() {
    return "## Tweens: what scripts do not get\n\n"
           "Engine.Tween covers what the game's scripts use. Not bound:\n\n"
           "- separate tweener types per value kind: every tweener is an `Engine.Tween.Tween`, so the\n"
           "  tweener-only members (`From`, `ChangeEndValue`, start and end values) are host-only;\n"
           "- curves given as functions (`SetEase` with a function), `Vector4` and `Quaternion` tweens of\n"
           "  getter/setter pairs, `Virtual`, `TweensOf`, `Update`, `Clear`, `SetRandomSeed`;\n"
           "- the quaternion rotation shortcuts, `ShakeLocalPosition`, shakes and alpha tweens of\n"
           "  getter/setter pairs;\n"
           "- waiting objects (`WaitForCompletion`, `WaitForKill`): a Lua routine yields the tween itself;\n"
           "- paths, punches, text and string tweens, tween parameter objects, an ease factory, and the\n"
           "  enumerations of auto-play, axis constraint, log behaviour, path mode and type, rotate mode,\n"
           "  scramble mode, tween type and update type (this library has none of them);\n"
           "- UI shortcuts (anchored position, group and graphic fades) come with the UI toolkit's "
           "binding.\n\n";
}

// The way in from outside, since the four helpers are local to this file. The enumerations come
// first because the handle methods take them, then the handles because the entry points return
// them. Material comes last although the material shortcuts already name it.
void BindTween() {
    BindEnums();
    BindHandles();
    BindEntryPoints();
    BindMaterial();
}

}  // namespace Framework::Lua::Bindings
