#pragma once
// Effects as scripts see them (Framework.Effect): EffectManager.Create(pool
// manager), its Get forms, the effect handles and EffectSpeedControl. Call
// before the first Lua state is made.
namespace Framework::Effect {

void RegisterLuaClasses();

}  // namespace Framework::Effect
