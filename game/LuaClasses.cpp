// The scene helpers as scripts see them: global names, like the scene
// components of the game themselves.
#include "engine/lua/Lua.h"
#include "game/FightScene.h"
#include "game/GameScene.h"
#include "game/MapCamera.h"

namespace Game {

void RegisterLuaClasses() {
    using Engine::Lua::Bind;
    Bind<MapCamera>("MapCamera")
        .Base<Engine::MonoBehaviour>()
        .Property("IsScale", &MapCamera::IsScale, &MapCamera::SetIsScale)
        .Property("_isDisable", &MapCamera::IsDisable)
        .Property("maxOrthographicSize", &MapCamera::maxOrthographicSize)
        .Method("SetInitPos", &MapCamera::SetInitPos)
        .Method("SetMovePos", &MapCamera::SetMovePos)
        .Method("SetGuideMovePos", &MapCamera::SetGuideMovePos)
        .Method("Drag", &MapCamera::Drag);
    Bind<FightCamera>("FightCamera")
        .Base<Engine::MonoBehaviour>()
        .Method("WorldToScreenPoint", &FightCamera::WorldToScreenPoint);
    Bind<FightSceneController>("FightSceneController")
        .Base<Engine::MonoBehaviour>()
        .Property("Luminance", &FightSceneController::Luminance, &FightSceneController::SetLuminance);
    Bind<CameraShake>("CameraShake")
        .Base<Engine::MonoBehaviour>()
        .Property("shake", &CameraShake::shake)
        .Property("time", &CameraShake::time)
        .Method("StartCameraShake", &CameraShake::StartCameraShake);
}

}  // namespace Game
