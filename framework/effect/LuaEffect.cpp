#include "framework/effect/LuaEffect.h"

#include "engine/lua/Lua.h"
#include "framework/effect/EffectManager.h"
#include "framework/effect/EffectSpeedControl.h"

namespace Framework::Effect {

namespace L = Engine::Lua;

void RegisterLuaClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    using Engine::Transform;
    using Engine::Vector3;
    using M = IEffectManager;

    L::Bind<IEffect>("Framework.Effect.IEffect")
        .Property("InstanceId", &IEffect::InstanceId)
        .Property("Duration", &IEffect::Duration, &IEffect::SetDuration)
        .Property("transform", &IEffect::transform)
        .Method("Play", &IEffect::Play)
        .Method("Pause", &IEffect::Pause)
        .Method("Stop", &IEffect::Stop);
    L::Bind<Effect>("Framework.Effect.Effect")
        .Base<IEffect>()
        .Property("IsLoop", &Effect::IsLoop)
        .Property("IgroeTime", &Effect::IgroeTime, &Effect::SetIgroeTime)
        .Method("DespawnImmediately", &Effect::DespawnImmediately);

    L::Bind<IEffectManager>("Framework.Effect.IEffectManager")
        .Method("Get", [](M& m, const std::string& n) { return m.Get(n); })
        .Method("Get", [](M& m, const std::string& n, Transform* p) { return m.Get(n, p); })
        .Method("Get", [](M& m, const std::string& n, Transform* p, float d) { return m.Get(n, p, d); })
        .Method("Get", [](M& m, const std::string& n, Transform* p, bool play) { return m.Get(n, p, play); })
        .Method("Get", [](M& m, const std::string& n, Transform* p, float d,
                          bool play) { return m.Get(n, p, d, play); })
        .Method("Get", [](M& m, const std::string& n, Vector3 v) { return m.Get(n, v); })
        .Method("Get", [](M& m, const std::string& n, Vector3 v, float d) { return m.Get(n, v, d); })
        .Method("Get", [](M& m, const std::string& n, Vector3 v, bool play) { return m.Get(n, v, play); })
        .Method("Get", [](M& m, const std::string& n, Vector3 v, float d, bool play) {
            return m.Get(n, v, d, play);
        });
    L::Bind<EffectManager>("Framework.Effect.EffectManager")
        .Base<IEffectManager>()
        .Static("Create", [](Pool::IPrefabPoolManager* loader) { return EffectManager::Create(loader); });

    L::Bind<EffectSpeedControl>("EffectSpeedControl")
        .Property("Speed", &EffectSpeedControl::Speed, &EffectSpeedControl::SetSpeed);
}

}  // namespace Framework::Effect
