#pragma once
// "client.crypt": the session crypto for scripts. Every function takes and
// returns Lua strings of bytes; bad input raises a Lua error with the crypto's message.
#include "engine/lua/State.h"

namespace Engine::Lua {

int OpenClientCrypt(lua_State* L);
// Makes "client.crypt" available to require in this state.
void PreloadClientCrypt(State& state);

}  // namespace Engine::Lua
