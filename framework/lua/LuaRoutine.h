#pragma once
// A Lua function run as an engine routine. The function runs in a Lua coroutine
// of its own; each coroutine.yield is a wait:
//   coroutine.yield()             one frame
//   coroutine.yield(seconds)      that many seconds of game time
//   coroutine.yield(routine)      until that routine (an Engine.Coroutine) has ended
//   coroutine.yield(tween)        until that tween (an Engine.Tween.Tween) has
//                                 completed or been killed
// A Lua error ends the routine with a LuaException carrying the message and the
// coroutine's traceback (the engine logs it). Closing the Lua state ends the
// routine quietly at its next resumption.
#include <vector>

#include "engine/core/Routine.h"
#include "engine/lua/Lua.h"

namespace Framework::Lua {

Engine::Routine RunLuaRoutine(Engine::Lua::Function function, std::vector<Engine::Lua::Value> args);

}  // namespace Framework::Lua
