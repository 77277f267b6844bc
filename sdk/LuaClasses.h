#pragma once
// The channel SDK and analytics classes visible to scripts.
#include <cstddef>
namespace SDK {

// Registers them with the binding layer. Idempotent; main thread, before the
// Lua state starts.
void RegisterLuaClasses();

// Listeners added from Lua, still registered (tests).
std::size_t LuaListenerCount();

}  // namespace SDK
