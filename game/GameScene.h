#pragma once
// Entry points of the game's scene helpers for the executable.
namespace Game {

// Publishes MapCamera, FightCamera, FightSceneController, CameraShake and the
// texture packer (NewAssetPacker, AssetPackerManager, AssetPackerComponent,
// AssetPackerTargetImage) to Lua; call before the Lua state starts.
void RegisterLuaClasses();

}  // namespace Game
