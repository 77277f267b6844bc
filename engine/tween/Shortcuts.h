#pragma once
// Ready-made tweens of transforms and materials, each a thin layer over
// Tweens::To with the animated object as target (so Tweens::Kill(object)
// stops them). Other toolkits add theirs the same way, in their own files:
//
//   std::shared_ptr<Tweener<float>> Fade(CanvasGroup* g, float alpha, float duration) {
//       return Tweens::To<float>([g] { return g->Alpha(); }, [g](float a) { g->SetAlpha(a); },
//                                g, alpha, duration);
//   }
//
// A target that is destroyed mid-tween kills the tween before its setter runs,
// so the captured pointers are never used after their object is gone. A null
// object gives a tween that is already killed.
#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace Engine::Tweens {

// World and local position.
std::shared_ptr<Tweener<Vector3>> Move(Transform* t, Vector3 end, float duration, bool snapping = false);
std::shared_ptr<Tweener<float>> MoveX(Transform* t, float end, float duration, bool snapping = false);
std::shared_ptr<Tweener<float>> MoveY(Transform* t, float end, float duration, bool snapping = false);
std::shared_ptr<Tweener<float>> MoveZ(Transform* t, float end, float duration, bool snapping = false);
std::shared_ptr<Tweener<Vector3>> LocalMove(Transform* t, Vector3 end, float duration, bool snapping = false);
std::shared_ptr<Tweener<float>> LocalMoveX(Transform* t, float end, float duration, bool snapping = false);
std::shared_ptr<Tweener<float>> LocalMoveY(Transform* t, float end, float duration, bool snapping = false);
std::shared_ptr<Tweener<float>> LocalMoveZ(Transform* t, float end, float duration, bool snapping = false);

// Rotation to Euler angles (degrees), the shortest way round.
std::shared_ptr<Tweener<Quaternion>> Rotate(Transform* t, Vector3 endEuler, float duration);
std::shared_ptr<Tweener<Quaternion>> LocalRotate(Transform* t, Vector3 endEuler, float duration);
std::shared_ptr<Tweener<Quaternion>> RotateQuaternion(Transform* t, Quaternion end, float duration);
std::shared_ptr<Tweener<Quaternion>> LocalRotateQuaternion(Transform* t, Quaternion end, float duration);

// Local scale.
std::shared_ptr<Tweener<Vector3>> Scale(Transform* t, Vector3 end, float duration);
std::shared_ptr<Tweener<Vector3>> Scale(Transform* t, float end, float duration);
std::shared_ptr<Tweener<float>> ScaleX(Transform* t, float end, float duration);
std::shared_ptr<Tweener<float>> ScaleY(Transform* t, float end, float duration);

// Material properties by name; an absent property starts from the
// material's default (0 for floats, white for colours) and is created.
std::shared_ptr<Tweener<float>> MaterialFloat(Material* m, const std::string& property, float end,
                                              float duration);
std::shared_ptr<Tweener<Color>> MaterialColor(Material* m, const std::string& property, Color end,
                                              float duration);
std::shared_ptr<Tweener<Color>> MaterialColor(Material* m, Color end, float duration);  // "_Color"
// The alpha of a colour property; r, g and b stay as they are each frame.
std::shared_ptr<Tweener<float>> MaterialFade(Material* m, const std::string& property, float alpha,
                                             float duration);
std::shared_ptr<Tweener<float>> MaterialFade(Material* m, float alpha, float duration);  // "_Color"

// Alpha of any colour reached through a getter/setter pair (the basis of
// graphic fades).
std::shared_ptr<Tweener<float>> ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter,
                                        TweenTarget target, float alpha, float duration);

// Shakes the (world or local) position around where it is when the shake
// starts and puts it back there at the end: `vibrato` moves per second, each
// away from the last by 180° ± up to `randomness` degrees, with an offset of
// up to `strength` per axis, shrinking to nothing over the shake when
// fadeOut. The path comes from the library's seeded generator (Tweens::
// SetRandomSeed), so runs repeat. The curve defaults to Linear.
std::shared_ptr<Tween> ShakePosition(Transform* t, float duration, Vector3 strength, int vibrato = 10,
                                     float randomness = 90, bool snapping = false, bool fadeOut = true);
std::shared_ptr<Tween> ShakePosition(Transform* t, float duration, float strength = 1, int vibrato = 10,
                                     float randomness = 90, bool snapping = false, bool fadeOut = true);
std::shared_ptr<Tween> ShakeLocalPosition(Transform* t, float duration, Vector3 strength, int vibrato = 10,
                                          float randomness = 90, bool snapping = false, bool fadeOut = true);
// The same on any Vector3 reached through a getter/setter pair.
std::shared_ptr<Tween> Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                             TweenTarget target, float duration, Vector3 strength, int vibrato = 10,
                             float randomness = 90, bool snapping = false, bool fadeOut = true);

}  // namespace Engine::Tweens
