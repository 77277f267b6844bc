/*
 * Builds each tween from a pair of lambdas, one reading the property from the component and one
 * writing it back. Every function tests its component for null first and hands that case to Inert,
 * so callers get a tween object either way. The lambdas capture the raw pointer and do not test it
 * again.
 */
#include "framework/ui/UITweens.h"

#include "engine/tween/Shortcuts.h"

namespace Framework::UI::UITweens {

using namespace Engine;
using Engine::UI::CanvasGroup;
using Engine::UI::Graphic;
using Engine::UI::RectTransform;

namespace {

// Lets callers chain on the result without a null check. The getter already gives the end value,
// the setter does nothing and the target is empty, so no component is touched. T is deduced from
// the end value, which makes the return type match that of the calling function.
template <typename T>
std::shared_ptr<Tweener<T>> Inert(T end, float duration) {
    auto t = Tweens::To<T>([end] { return end; }, [](T) {}, TweenTarget{}, end, duration);
    t->Kill(false);
    return t;
}

}  // namespace

std::shared_ptr<Tweener<Vector2>> AnchorPos(RectTransform* rt, Vector2 end, float duration, bool snapping) {
    if (!rt) return Inert(end, duration);
    auto t =
        Tweens::To<Vector2>([rt] { return rt->AnchoredPosition(); },
                            [rt](Vector2 v) { rt->SetAnchoredPosition(v); }, TweenTarget(rt), end, duration);
    // Set before the tween is returned, so the caller never holds one without its snapping choice.
    t->SetSnapping(snapping);
    return t;
}

std::shared_ptr<Tweener<Vector3>> AnchorPos3D(RectTransform* rt, Vector3 end, float duration, bool snapping) {
    if (!rt) return Inert(end, duration);
    auto t = Tweens::To<Vector3>([rt] { return rt->AnchoredPosition3D(); },
                                 [rt](Vector3 v) { rt->SetAnchoredPosition3D(v); }, TweenTarget(rt), end,
                                 duration);
    t->SetSnapping(snapping);
    return t;
}

std::shared_ptr<Tweener<float>> AnchorPosX(RectTransform* rt, float end, float duration, bool snapping) {
    if (!rt) return Inert(end, duration);
    auto t = Tweens::To<float>([rt] { return rt->AnchoredPosition().x; },
                               [rt](float x) {
                                   // The position is read again at each write and only x is
                                   // replaced. With (10, 40) and x = 25 it writes (25, 40), so a y
                                   // tween running at the same time keeps its progress.
                                   Vector2 p = rt->AnchoredPosition();
                                   p.x = x;
                                   rt->SetAnchoredPosition(p);
                               },
                               TweenTarget(rt), end, duration);
    t->SetSnapping(snapping);
    return t;
}

std::shared_ptr<Tweener<float>> AnchorPosY(RectTransform* rt, float end, float duration, bool snapping) {
    if (!rt) return Inert(end, duration);
    auto t = Tweens::To<float>([rt] { return rt->AnchoredPosition().y; },
                               [rt](float y) {
                                   // The mirror of AnchorPosX: x is taken from the current
                                   // position, so both tweens can run on one rect. They share the
                                   // target, so killing by component stops both.
                                   Vector2 p = rt->AnchoredPosition();
                                   p.y = y;
                                   rt->SetAnchoredPosition(p);
                               },
                               TweenTarget(rt), end, duration);
    t->SetSnapping(snapping);
    return t;
}

std::shared_ptr<Tweener<float>> Fade(CanvasGroup* group, float alpha, float duration) {
    if (!group) return Inert(alpha, duration);
    return Tweens::To<float>([group] { return group->Alpha(); }, [group](float a) { group->SetAlpha(a); },
                             TweenTarget(group), alpha, duration);
}

// Graphics have no separate alpha here, so the whole colour goes through the getter and setter.
std::shared_ptr<Tweener<float>> Fade(Graphic* graphic, float alpha, float duration) {
    if (!graphic) return Inert(alpha, duration);
    return Tweens::ToAlpha([graphic] { return graphic->GetColor(); },
                           [graphic](Color c) { graphic->SetColor(c); }, TweenTarget(graphic), alpha,
                           duration);
}

// Animates all four channels, alpha included. Run together with Fade on one graphic, the two
// compete for alpha and the later write in a frame wins.
std::shared_ptr<Tweener<Color>> ToColor(Graphic* graphic, Color end, float duration) {
    if (!graphic) return Inert(end, duration);
    return Tweens::To<Color>([graphic] { return graphic->GetColor(); },
                             [graphic](Color c) { graphic->SetColor(c); }, TweenTarget(graphic), end,
                             duration);
}

}  // namespace Framework::UI::UITweens
