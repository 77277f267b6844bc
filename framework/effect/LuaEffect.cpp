/*
 * Describes the effect types to the Lua binding layer, so that scripts can create a manager, get
 * effects from it and control them. The bindings forward to the C++ methods and hold no state of
 * their own; the one thing kept here is a flag that makes registration happen once.
 */
#include "framework/effect/LuaEffect.h"

#include "engine/lua/Lua.h"
#include "framework/effect/EffectManager.h"
#include "framework/effect/EffectSpeedControl.h"

namespace Framework::Effect {

namespace L = Engine::Lua;

void RegisterLuaClasses() {
    static bool registered = false;
    if (registered) return;
    // Set before the binding starts, so a repeated call returns without binding the classes twice.
    registered = true;
    using Engine::Transform;
    using Engine::Vector3;
    using M = IEffectManager;

    L::Bind<IEffect>("Framework.Effect.IEffect")
        .Summary("An effect in the scene.")
        .Property("InstanceId", &IEffect::InstanceId, "Id of the effect instance.")
        .Property("Duration", &IEffect::Duration, &IEffect::SetDuration, "Length in seconds.")
        .Property("transform", &IEffect::transform, "Its transform.")
        .Method("Play", &IEffect::Play, "Plays.")
        .Method("Pause", &IEffect::Pause, "Pauses.")
        .Method("Stop", &IEffect::Stop, "Stops.");
    // Adds only what the pooled component has beyond IEffect; the shared members come in through
    // Base.
    L::Bind<Effect>("Framework.Effect.Effect")
        .Summary("A pooled effect.")
        .Base<IEffect>()
        .Property("IsLoop", &Effect::IsLoop, "Whether it loops.")
        .Property("IgroeTime", &Effect::IgroeTime, &Effect::SetIgroeTime, "Whether it runs on unscaled time.")
        .Method("DespawnImmediately", &Effect::DespawnImmediately, "Returns the effect to its pool at once.");

    // Get is overloaded, so its bare member pointer would be ambiguous; each lambda picks one form
    // through its parameter types. A third argument of 2.5 is meant for the duration form, and
    // true for the play form.
    L::Bind<IEffectManager>("Framework.Effect.IEffectManager")
        .Summary("Spawns effects by name.")
        .Method(
            "Get", [](M& m, const std::string& n) { return m.Get(n); }, "name",
            "An effect by name, under a parent or at a position, for a duration, playing at once unless "
            "told.")
        .Method(
            "Get", [](M& m, const std::string& n, Transform* p) { return m.Get(n, p); }, "name, parent", "")
        .Method(
            "Get", [](M& m, const std::string& n, Transform* p, float d) { return m.Get(n, p, d); },
            "name, parent, duration", "")
        .Method(
            "Get", [](M& m, const std::string& n, Transform* p, bool play) { return m.Get(n, p, play); },
            "name, parent, play", "")
        .Method(
            "Get",
            [](M& m, const std::string& n, Transform* p, float d, bool play) { return m.Get(n, p, d, play); },
            "name, parent, duration, play", "")
        .Method(
            "Get", [](M& m, const std::string& n, Vector3 v) { return m.Get(n, v); }, "name, position", "")
        .Method(
            "Get", [](M& m, const std::string& n, Vector3 v, float d) { return m.Get(n, v, d); },
            "name, position, duration", "")
        .Method(
            "Get", [](M& m, const std::string& n, Vector3 v, bool play) { return m.Get(n, v, play); },
            "name, position, play", "")
        .Method(
            "Get",
            [](M& m, const std::string& n, Vector3 v, float d, bool play) { return m.Get(n, v, d, play); },
            "name, position, duration, play", "");
    // The lambda selects the overload that takes a raw pointer. A manager made by a script
    // therefore follows the by-address rule in Loader: a pool manager that is not a registered
    // service must be kept alive by its owner.
    L::Bind<EffectManager>("Framework.Effect.EffectManager")
        .Summary("Makes effect managers.")
        .Base<IEffectManager>()
        .Static(
            "Create", [](Pool::IPrefabPoolManager* loader) { return EffectManager::Create(loader); },
            "loader", "A new effect manager over a prefab pool.");

    // The setter is SetSpeed, so assigning Speed reapplies it to the whole tree at once. Reading
    // it gives the last value set, not a speed measured from the content.
    L::Bind<EffectSpeedControl>("EffectSpeedControl")
        .Summary("Sets the playback speed of an effect.")
        .Property("Speed", &EffectSpeedControl::Speed, &EffectSpeedControl::SetSpeed,
                  "Playback speed of the effect's particle systems and animators.");
}

}  // namespace Framework::Effect
