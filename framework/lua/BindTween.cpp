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

std::function<void()> Guarded(L::Function fn) {
    return [fn = std::move(fn)] {
        if (fn.IsAlive()) fn.Action();
    };
}

// A getter/setter pair of Lua functions: once the state is gone the getter
// keeps the last value seen and the setter does nothing.
template <typename T>
std::function<T()> LuaGetter(L::Function fn) {
    auto last = std::make_shared<T>();
    return [fn = std::move(fn), last] {
        if (fn.IsAlive()) *last = fn.Func<T>();
        return *last;
    };
}
template <typename T>
std::function<void(T)> LuaSetter(L::Function fn) {
    return [fn = std::move(fn)](T v) {
        if (fn.IsAlive()) fn.Action(v);
    };
}

template <typename T>
TweenPtr LuaTo(L::Function get, L::Function set, Engine::Object* target, T end, float duration) {
    return Engine::Tweens::To<T>(LuaGetter<T>(std::move(get)), LuaSetter<T>(std::move(set)),
                                 TweenTarget(target), end, duration);
}

TweenPtr Self(Tween& t) {
    return t.shared_from_this();
}

void BindEnums() {
    auto ease = L::BindEnum<Ease>("Engine.Tween.Ease");
    for (int code = 0; code < Engine::kEaseCount; ++code) {
        auto e = static_cast<Ease>(code);
        std::string name = Engine::EaseName(e);
        // Content names the two reserved codes this way.
        if (e == Ease::InternalZero) name = "INTERNAL_Zero";
        if (e == Ease::InternalCustom) name = "INTERNAL_Custom";
        ease.Value(name, e);
    }
    L::BindEnum<LoopType>("Engine.Tween.LoopType")
        .Value("Restart", LoopType::Restart)
        .Value("Yoyo", LoopType::Yoyo);
}

void BindHandles() {
    Bind<Tween>("Engine.Tween.Tween")
        .Method("SetEase", [](Tween& t, Ease e) { return Self(t.SetEase(e)); })
        .Method("SetEase", [](Tween& t, Ease e, float amplitude) { return Self(t.SetEase(e, amplitude)); })
        .Method("SetEase", [](Tween& t, Ease e, float amplitude,
                              float period) { return Self(t.SetEase(e, amplitude, period)); })
        .Method("SetDelay", [](Tween& t, float s) { return Self(t.SetDelay(s)); })
        .Method("SetLoops", [](Tween& t, int loops) { return Self(t.SetLoops(loops)); })
        .Method("SetLoops", [](Tween& t, int loops, LoopType type) { return Self(t.SetLoops(loops, type)); })
        .Method("SetAutoKill", [](Tween& t, bool v) { return Self(t.SetAutoKill(v)); })
        .Method("SetUpdate",
                [](Tween& t, bool ignoreTimeScale) { return Self(t.SetUpdate(ignoreTimeScale)); })
        .Method("SetTarget",
                [](Tween& t, Engine::Object* target) { return Self(t.SetTarget(TweenTarget(target))); })
        .Method("SetRelative", [](Tween& t) { return Self(t.SetRelative(true)); })
        .Method("SetRelative", [](Tween& t, bool v) { return Self(t.SetRelative(v)); })
        .Method("SetSnapping", [](Tween& t, bool v) { return Self(t.SetSnapping(v)); })
        .Method("OnStart", [](Tween& t, L::Function fn) { return Self(t.OnStart(Guarded(std::move(fn)))); })
        .Method("OnPlay", [](Tween& t, L::Function fn) { return Self(t.OnPlay(Guarded(std::move(fn)))); })
        .Method("OnPause", [](Tween& t, L::Function fn) { return Self(t.OnPause(Guarded(std::move(fn)))); })
        .Method("OnUpdate", [](Tween& t, L::Function fn) { return Self(t.OnUpdate(Guarded(std::move(fn)))); })
        .Method("OnStepComplete",
                [](Tween& t, L::Function fn) { return Self(t.OnStepComplete(Guarded(std::move(fn)))); })
        .Method("OnComplete",
                [](Tween& t, L::Function fn) { return Self(t.OnComplete(Guarded(std::move(fn)))); })
        .Method("OnKill", [](Tween& t, L::Function fn) { return Self(t.OnKill(Guarded(std::move(fn)))); })
        .Method("Play", [](Tween& t) { t.Play(); })
        .Method("Pause", [](Tween& t) { t.Pause(); })
        .Method("TogglePause", [](Tween& t) { t.TogglePause(); })
        .Method("Kill", [](Tween& t) { t.Kill(false); })
        .Method("Kill", [](Tween& t, bool complete) { t.Kill(complete); })
        .Method("Complete", [](Tween& t) { t.Complete(); })
        .Method("Restart", [](Tween& t) { t.Restart(); })
        .Method("Rewind", [](Tween& t) { t.Rewind(); })
        .Method("Goto", [](Tween& t, float s) { t.Goto(s); })
        .Method("Goto", [](Tween& t, float s, bool andPlay) { t.Goto(s, andPlay); })
        .Method("IsActive", &Tween::IsActive)
        .Method("IsPlaying", &Tween::IsPlaying)
        .Method("IsComplete", &Tween::IsComplete)
        .Method("Duration", [](const Tween& t) { return t.Duration(true); })
        .Method("Duration", [](const Tween& t, bool includeLoops) { return t.Duration(includeLoops); })
        .Method("Elapsed", &Tween::Elapsed)
        .Method("ElapsedPercentage", &Tween::ElapsedPercentage)
        .Method("CompletedLoops", &Tween::CompletedLoops)
        .Method("Delay", &Tween::Delay)
        .Method("Loops", &Tween::Loops);

    Bind<Sequence>("Engine.Tween.Sequence")
        .Base<Tween>()
        .Method("Append",
                [](Sequence& s, TweenPtr t) { return std::static_pointer_cast<Sequence>(Self(s.Append(t))); })
        .Method("Join",
                [](Sequence& s, TweenPtr t) { return std::static_pointer_cast<Sequence>(Self(s.Join(t))); })
        .Method("Insert",
                [](Sequence& s, float at, TweenPtr t) {
                    return std::static_pointer_cast<Sequence>(Self(s.Insert(at, t)));
                })
        .Method("Prepend", [](Sequence& s,
                              TweenPtr t) { return std::static_pointer_cast<Sequence>(Self(s.Prepend(t))); })
        .Method("AppendInterval",
                [](Sequence& s, float seconds) {
                    return std::static_pointer_cast<Sequence>(Self(s.AppendInterval(seconds)));
                })
        .Method("PrependInterval",
                [](Sequence& s, float seconds) {
                    return std::static_pointer_cast<Sequence>(Self(s.PrependInterval(seconds)));
                })
        .Method("AppendCallback",
                [](Sequence& s, L::Function fn) {
                    return std::static_pointer_cast<Sequence>(Self(s.AppendCallback(Guarded(std::move(fn)))));
                })
        .Method("InsertCallback", [](Sequence& s, float at, L::Function fn) {
            return std::static_pointer_cast<Sequence>(Self(s.InsertCallback(at, Guarded(std::move(fn)))));
        });
}

void BindEntryPoints() {
    namespace T = Engine::Tweens;
    Bind<TweensApi>("Engine.Tween.Tweens")
        // To(getter, setter, end, duration) and To(getter, setter, target, end, duration);
        // the end value's kind picks the tweener.
        .Static("To", [](L::Function g, L::Function s, float end,
                         float d) { return LuaTo<float>(g, s, nullptr, end, d); })
        .Static("To", [](L::Function g, L::Function s, Vector2 end,
                         float d) { return LuaTo<Vector2>(g, s, nullptr, end, d); })
        .Static("To", [](L::Function g, L::Function s, Vector3 end,
                         float d) { return LuaTo<Vector3>(g, s, nullptr, end, d); })
        .Static("To", [](L::Function g, L::Function s, Color end,
                         float d) { return LuaTo<Color>(g, s, nullptr, end, d); })
        .Static("To", [](L::Function g, L::Function s, Engine::Object* target, float end,
                         float d) { return LuaTo<float>(g, s, target, end, d); })
        .Static("To", [](L::Function g, L::Function s, Engine::Object* target, Vector2 end,
                         float d) { return LuaTo<Vector2>(g, s, target, end, d); })
        .Static("To", [](L::Function g, L::Function s, Engine::Object* target, Vector3 end,
                         float d) { return LuaTo<Vector3>(g, s, target, end, d); })
        .Static("To", [](L::Function g, L::Function s, Engine::Object* target, Color end,
                         float d) { return LuaTo<Color>(g, s, target, end, d); })
        .Static("Sequence", [] { return T::NewSequence(); })
        .Static("DelayedCall",
                [](float delay, L::Function fn) -> TweenPtr {
                    return T::DelayedCall(delay, Guarded(std::move(fn)));
                })
        .Static("DelayedCall",
                [](float delay, L::Function fn, bool ignoreTimeScale) -> TweenPtr {
                    return T::DelayedCall(delay, Guarded(std::move(fn)), ignoreTimeScale);
                })
        .Static("Kill", [](Engine::Object* target) { return T::Kill(TweenTarget(target)); })
        .Static("Kill",
                [](Engine::Object* target, bool complete) { return T::Kill(TweenTarget(target), complete); })
        .Static("KillAll", [] { return T::KillAll(false); })
        .Static("KillAll", [](bool complete) { return T::KillAll(complete); })
        .Static("Complete", [](Engine::Object* target) { return T::Complete(TweenTarget(target)); })
        .Static("Pause", [](Engine::Object* target) { return T::Pause(TweenTarget(target)); })
        .Static("Play", [](Engine::Object* target) { return T::Play(TweenTarget(target)); })
        .Static("IsTweening", [](Engine::Object* target) { return T::IsTweening(TweenTarget(target)); })
        .Static("IsTweening",
                [](Engine::Object* target, bool onlyPlaying) {
                    return T::IsTweening(TweenTarget(target), onlyPlaying);
                })
        .Static("ActiveCount", &T::ActiveCount)
        .Static("PlayingCount", &T::PlayingCount)
        // Transform shortcuts.
        .Static("Move", [](Transform* t, Vector3 end, float d) -> TweenPtr { return T::Move(t, end, d); })
        .Static("Move",
                [](Transform* t, Vector3 end, float d, bool snap) -> TweenPtr {
                    return T::Move(t, end, d, snap);
                })
        .Static("MoveX", [](Transform* t, float end, float d) -> TweenPtr { return T::MoveX(t, end, d); })
        .Static("MoveY", [](Transform* t, float end, float d) -> TweenPtr { return T::MoveY(t, end, d); })
        .Static("MoveZ", [](Transform* t, float end, float d) -> TweenPtr { return T::MoveZ(t, end, d); })
        .Static("LocalMove",
                [](Transform* t, Vector3 end, float d) -> TweenPtr { return T::LocalMove(t, end, d); })
        .Static("LocalMove",
                [](Transform* t, Vector3 end, float d, bool snap) -> TweenPtr {
                    return T::LocalMove(t, end, d, snap);
                })
        .Static("LocalMoveX",
                [](Transform* t, float end, float d) -> TweenPtr { return T::LocalMoveX(t, end, d); })
        .Static("LocalMoveY",
                [](Transform* t, float end, float d) -> TweenPtr { return T::LocalMoveY(t, end, d); })
        .Static("LocalMoveZ",
                [](Transform* t, float end, float d) -> TweenPtr { return T::LocalMoveZ(t, end, d); })
        .Static("Rotate",
                [](Transform* t, Vector3 euler, float d) -> TweenPtr { return T::Rotate(t, euler, d); })
        .Static("LocalRotate",
                [](Transform* t, Vector3 euler, float d) -> TweenPtr { return T::LocalRotate(t, euler, d); })
        .Static("Scale", [](Transform* t, Vector3 end, float d) -> TweenPtr { return T::Scale(t, end, d); })
        .Static("Scale", [](Transform* t, float end, float d) -> TweenPtr { return T::Scale(t, end, d); })
        .Static("ScaleX", [](Transform* t, float end, float d) -> TweenPtr { return T::ScaleX(t, end, d); })
        .Static("ScaleY", [](Transform* t, float end, float d) -> TweenPtr { return T::ScaleY(t, end, d); })
        .Static("ShakePosition",
                [](Transform* t, float d, Vector3 strength) -> TweenPtr {
                    return T::ShakePosition(t, d, strength);
                })
        .Static("ShakePosition",
                [](Transform* t, float d, Vector3 strength, int vibrato, float randomness, bool snapping,
                   bool fadeOut) -> TweenPtr {
                    return T::ShakePosition(t, d, strength, vibrato, randomness, snapping, fadeOut);
                })
        // Material shortcuts by property name.
        .Static("MaterialFloat",
                [](Material* m, const std::string& property, float end, float d) -> TweenPtr {
                    return T::MaterialFloat(m, property, end, d);
                })
        .Static("MaterialColor",
                [](Material* m, const std::string& property, Color end, float d) -> TweenPtr {
                    return T::MaterialColor(m, property, end, d);
                })
        .Static("MaterialColor",
                [](Material* m, Color end, float d) -> TweenPtr { return T::MaterialColor(m, end, d); })
        .Static("MaterialFade",
                [](Material* m, const std::string& property, float alpha, float d) -> TweenPtr {
                    return T::MaterialFade(m, property, alpha, d);
                })
        .Static("MaterialFade",
                [](Material* m, float alpha, float d) -> TweenPtr { return T::MaterialFade(m, alpha, d); });
}

// Materials with their named properties, so scripts can hand them to the
// shortcuts and read what the tweens wrote.
void BindMaterial() {
    Bind<Material>("Engine.Material")
        .Base<Engine::Object>()
        .Factory([] { return std::make_shared<Material>(); })
        .Factory([](std::string shader) { return std::make_shared<Material>(std::move(shader)); })
        .Property("shader", &Material::Shader)
        .Method("HasProperty", [](const Material& m, const std::string& n) { return m.HasProperty(n); })
        .Method("GetFloat", [](const Material& m, const std::string& n) { return m.GetFloat(n); })
        .Method("SetFloat", [](Material& m, const std::string& n, float v) { m.SetFloat(n, v); })
        .Method("GetColor", [](const Material& m, const std::string& n) { return m.GetColor(n); })
        .Method("SetColor", [](Material& m, const std::string& n, Color c) { m.SetColor(n, c); });
}

}  // namespace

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

void BindTween() {
    BindEnums();
    BindHandles();
    BindEntryPoints();
    BindMaterial();
}

}  // namespace Framework::Lua::Bindings
