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
        .Summary("The camera of the world map.")
        .Base<Engine::MonoBehaviour>()
        .Property("IsScale", &MapCamera::IsScale, &MapCamera::SetIsScale,
                  "Whether the map camera is zooming.")
        .Property("_isDisable", &MapCamera::IsDisable, "Turns the map camera's input handling off.")
        .Property("maxOrthographicSize", &MapCamera::maxOrthographicSize,
                  "The largest orthographic size zooming may reach.")
        .Method("SetInitPos", &MapCamera::SetInitPos, "pos", "Puts the camera at a position at once.")
        .Method("SetMovePos", &MapCamera::SetMovePos, "pos, time, action",
                "Moves the camera to a position over time, then calls back.")
        .Method("SetGuideMovePos", &MapCamera::SetGuideMovePos, "posx, time, action, isMoveRecover",
                "Moves the camera along x for a guide step, then calls back.")
        .Method("Drag", &MapCamera::Drag, "data", "Moves the camera by a drag event.");
    Bind<FightCamera>("FightCamera")
        .Summary("The camera of the fight scene.")
        .Base<Engine::MonoBehaviour>()
        .Method("WorldToScreenPoint", &FightCamera::WorldToScreenPoint, "wordPos",
                "The screen point of a world position, through the fight camera.");
    Bind<FightSceneController>("FightSceneController")
        .Summary("Settings of the fight scene.")
        .Base<Engine::MonoBehaviour>()
        .Property("Luminance", &FightSceneController::Luminance, &FightSceneController::SetLuminance,
                  "Brightness of the fight scene.");
    Bind<CameraShake>("CameraShake")
        .Summary("Shakes the camera it is on.")
        .Base<Engine::MonoBehaviour>()
        .Property("shake", &CameraShake::shake, "How far the camera shakes.")
        .Property("time", &CameraShake::time, "How long a shake lasts, in seconds.")
        .Method("StartCameraShake", &CameraShake::StartCameraShake,
                "Starts a shake of the camera this component is on.");
}

}  // namespace Game
