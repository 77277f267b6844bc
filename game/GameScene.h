#pragma once
// Entry points of the game's scene helpers for the executable.
namespace Game {

// Publishes MapCamera, FightCamera, FightSceneController, CameraShake and the
// texture packer (NewAssetPacker, AssetPackerManager, AssetPackerComponent,
// AssetPackerTargetImage) and the visual helpers to Lua; call before the Lua
// state starts.
void RegisterLuaClasses();
// The visual helpers' part of RegisterLuaClasses (ChrSpeed, ClickEffemtCtl,
// CoordinateUtilitys, ModelRendererMatrielFadeInOut, ScaleParticles, NoviceGuide ...).
void RegisterVisualLuaClasses();

}  // namespace Game
