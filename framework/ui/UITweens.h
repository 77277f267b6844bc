#pragma once
// Tweens of UI values: anchored positions, group alpha, graphic alpha and
// colour. Each is a thin layer over Engine::Tweens::To with the animated
// component as target, so Engine::Tweens::Kill(component) stops it. A null
// component gives a tween that is already killed.
#include <memory>

#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Framework::UI::UITweens {

using Engine::Tweener;

// Target: the rect transform.
std::shared_ptr<Tweener<Engine::Vector2>> AnchorPos(Engine::UI::RectTransform* rt, Engine::Vector2 end,
                                                    float duration, bool snapping = false);
std::shared_ptr<Tweener<Engine::Vector3>> AnchorPos3D(Engine::UI::RectTransform* rt, Engine::Vector3 end,
                                                      float duration, bool snapping = false);
std::shared_ptr<Tweener<float>> AnchorPosX(Engine::UI::RectTransform* rt, float end, float duration,
                                           bool snapping = false);
std::shared_ptr<Tweener<float>> AnchorPosY(Engine::UI::RectTransform* rt, float end, float duration,
                                           bool snapping = false);

// Target: the group.
std::shared_ptr<Tweener<float>> Fade(Engine::UI::CanvasGroup* group, float alpha, float duration);
// Target: the graphic. Fade keeps r, g and b as they are each frame.
std::shared_ptr<Tweener<float>> Fade(Engine::UI::Graphic* graphic, float alpha, float duration);
std::shared_ptr<Tweener<Engine::Color>> ToColor(Engine::UI::Graphic* graphic, Engine::Color end,
                                                float duration);

}  // namespace Framework::UI::UITweens
