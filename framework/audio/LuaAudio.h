#pragma once
// The sound manager and its players as scripts see them (Framework.AudioSound),
// and Global.SoundManager. Call before the first Lua state is made.
namespace Framework::AudioSound {

void RegisterLuaClasses();

}  // namespace Framework::AudioSound
