#pragma once
// "sproto.core": the native half of sproto for scripts (schemas, encode and
// decode of Lua tables, 0-packing). Schema and type handles are full userdata
// checked on every call; schemas kept with saveproto are shared by all states.
#include "engine/lua/State.h"

namespace Engine::Lua {

int OpenSprotoCore(lua_State* L);

}  // namespace Engine::Lua
