// The scene helpers as scripts see them (global names, as the scene components of the game).
#include "engine/lua/Lua.h"
#include "game/FightScene.h"
#include "game/GameScene.h"
#include "game/MapCamera.h"

namespace Game {

void RegisterLuaClasses() {
    using Engine::Lua::Bind;
}

}  // namespace Game
