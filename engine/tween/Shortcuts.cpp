/*
 * Builds ready-made tweens for transforms, materials and caller-supplied accessors. Most shortcuts
 * wrap a property in a getter and a setter and hand them to To with a target, an end value and a
 * duration; the transform ones go through OnTransform. Shakes use their own Tween subclass, which
 * draws a random path in Startup and follows it in Apply. A null transform or material yields a
 * killed tween instead of a null pointer, so callers can chain settings either way.
 */
#include "engine/tween/Shortcuts.h"

#include <algorithm>
#include <cmath>

namespace Engine::Tweens {

namespace {

// A null object gives a tween that is already killed, so settings chained on
// the result are harmless.
template <typename T>
std::shared_ptr<Tweener<T>> Inert(T end, float duration) {
    // The getter returns the end value and the setter drops what it is given, so this tween
    // touches no object.
    auto t = To<T>([end] { return end; }, [](T) {}, TweenTarget{}, end, duration);
    t->Kill(false);
    return t;
}

// Shared body of the transform shortcuts: get and set work on a Transform&, and the lambdas here
// bind them to one object. They hold the raw pointer and do not own it, so they must not run once
// the transform is gone; the tween receives the same pointer as its target.
template <typename T, typename G, typename S>
std::shared_ptr<Tweener<T>> OnTransform(Transform* t, T end, float duration, bool snapping, G get, S set) {
    if (!t) return Inert<T>(end, duration);
    auto tw =
        To<T>([t, get] { return get(*t); }, [t, set](T v) { set(*t, v); }, TweenTarget(t), end, duration);
    tw->SetSnapping(snapping);
    return tw;
}

}  // namespace

std::shared_ptr<Tweener<Vector3>> Move(Transform* t, Vector3 end, float duration, bool snapping) {
    return OnTransform<Vector3>(
        t, end, duration, snapping, [](Transform& x) { return x.Position(); },
        [](Transform& x, Vector3 v) { x.SetPosition(v); });
}

std::shared_ptr<Tweener<float>> MoveX(Transform* t, float end, float duration, bool snapping) {
    return OnTransform<float>(
        t, end, duration, snapping, [](Transform& x) { return x.Position().x; },
        [](Transform& x, float v) {
            // The whole position is read again on each write and only x is replaced. Tweens on y
            // and z can therefore run on the same transform at the same time without undoing each
            // other.
            Vector3 p = x.Position();
            p.x = v;
            x.SetPosition(p);
        });
}

std::shared_ptr<Tweener<float>> MoveY(Transform* t, float end, float duration, bool snapping) {
    return OnTransform<float>(
        t, end, duration, snapping, [](Transform& x) { return x.Position().y; },
        [](Transform& x, float v) {
            Vector3 p = x.Position();
            p.y = v;
            x.SetPosition(p);
        });
}

std::shared_ptr<Tweener<float>> MoveZ(Transform* t, float end, float duration, bool snapping) {
    return OnTransform<float>(
        t, end, duration, snapping, [](Transform& x) { return x.Position().z; },
        [](Transform& x, float v) {
            Vector3 p = x.Position();
            p.z = v;
            x.SetPosition(p);
        });
}

std::shared_ptr<Tweener<Vector3>> LocalMove(Transform* t, Vector3 end, float duration, bool snapping) {
    return OnTransform<Vector3>(
        t, end, duration, snapping, [](Transform& x) { return x.LocalPosition(); },
        [](Transform& x, Vector3 v) { x.SetLocalPosition(v); });
}

std::shared_ptr<Tweener<float>> LocalMoveX(Transform* t, float end, float duration, bool snapping) {
    return OnTransform<float>(
        t, end, duration, snapping, [](Transform& x) { return x.LocalPosition().x; },
        [](Transform& x, float v) {
            // As in MoveX, but in local space: y and z are taken fresh from the transform, not
            // from the start of the tween.
            Vector3 p = x.LocalPosition();
            p.x = v;
            x.SetLocalPosition(p);
        });
}

std::shared_ptr<Tweener<float>> LocalMoveY(Transform* t, float end, float duration, bool snapping) {
    return OnTransform<float>(
        t, end, duration, snapping, [](Transform& x) { return x.LocalPosition().y; },
        [](Transform& x, float v) {
            Vector3 p = x.LocalPosition();
            p.y = v;
            x.SetLocalPosition(p);
        });
}

std::shared_ptr<Tweener<float>> LocalMoveZ(Transform* t, float end, float duration, bool snapping) {
    return OnTransform<float>(
        t, end, duration, snapping, [](Transform& x) { return x.LocalPosition().z; },
        [](Transform& x, float v) {
            Vector3 p = x.LocalPosition();
            p.z = v;
            x.SetLocalPosition(p);
        });
}

std::shared_ptr<Tweener<Quaternion>> RotateQuaternion(Transform* t, Quaternion end, float duration) {
    return OnTransform<Quaternion>(
        t, end, duration, false, [](Transform& x) { return x.Rotation(); },
        [](Transform& x, Quaternion q) { x.SetRotation(q); });
}

std::shared_ptr<Tweener<Quaternion>> LocalRotateQuaternion(Transform* t, Quaternion end, float duration) {
    return OnTransform<Quaternion>(
        t, end, duration, false, [](Transform& x) { return x.LocalRotation(); },
        [](Transform& x, Quaternion q) { x.SetLocalRotation(q); });
}

// The angles are turned into a quaternion before the tween exists, so it sees only the final
// orientation. Extra whole turns in endEuler are not kept as angles.
std::shared_ptr<Tweener<Quaternion>> Rotate(Transform* t, Vector3 endEuler, float duration) {
    return RotateQuaternion(t, Quaternion::Euler(endEuler), duration);
}

std::shared_ptr<Tweener<Quaternion>> LocalRotate(Transform* t, Vector3 endEuler, float duration) {
    return LocalRotateQuaternion(t, Quaternion::Euler(endEuler), duration);
}

std::shared_ptr<Tweener<Vector3>> Scale(Transform* t, Vector3 end, float duration) {
    return OnTransform<Vector3>(
        t, end, duration, false, [](Transform& x) { return x.LocalScale(); },
        [](Transform& x, Vector3 v) { x.SetLocalScale(v); });
}

std::shared_ptr<Tweener<Vector3>> Scale(Transform* t, float end, float duration) {
    return Scale(t, Vector3{end, end, end}, duration);
}

std::shared_ptr<Tweener<float>> ScaleX(Transform* t, float end, float duration) {
    return OnTransform<float>(
        t, end, duration, false, [](Transform& x) { return x.LocalScale().x; },
        [](Transform& x, float v) {
            // Reading the current scale first leaves y and z to other tweens or code.
            Vector3 s = x.LocalScale();
            s.x = v;
            x.SetLocalScale(s);
        });
}

std::shared_ptr<Tweener<float>> ScaleY(Transform* t, float end, float duration) {
    return OnTransform<float>(
        t, end, duration, false, [](Transform& x) { return x.LocalScale().y; },
        [](Transform& x, float v) {
            Vector3 s = x.LocalScale();
            s.y = v;
            x.SetLocalScale(s);
        });
}

std::shared_ptr<Tweener<float>> MaterialFloat(Material* m, const std::string& property, float end,
                                              float duration) {
    if (!m) return Inert<float>(end, duration);
    // Both lambdas copy the property name, so the caller's string need not outlive this call.
    return To<float>([m, property] { return m->GetFloat(property); },
                     [m, property](float v) { m->SetFloat(property, v); }, TweenTarget(m), end, duration);
}

std::shared_ptr<Tweener<Color>> MaterialColor(Material* m, const std::string& property, Color end,
                                              float duration) {
    if (!m) return Inert<Color>(end, duration);
    return To<Color>([m, property] { return m->GetColor(property); },
                     [m, property](Color v) { m->SetColor(property, v); }, TweenTarget(m), end, duration);
}

std::shared_ptr<Tweener<Color>> MaterialColor(Material* m, Color end, float duration) {
    return MaterialColor(m, "_Color", end, duration);
}

std::shared_ptr<Tweener<float>> MaterialFade(Material* m, const std::string& property, float alpha,
                                             float duration) {
    if (!m) return Inert<float>(alpha, duration);
    // Only alpha is animated, so changes made to the other channels while the fade runs are kept.
    // A MaterialColor tween on the same property also writes alpha and would compete with it.
    return ToAlpha([m, property] { return m->GetColor(property); },
                   [m, property](Color c) { m->SetColor(property, c); }, TweenTarget(m), alpha, duration);
}

std::shared_ptr<Tweener<float>> MaterialFade(Material* m, float alpha, float duration) {
    return MaterialFade(m, "_Color", alpha, duration);
}

// Tweens one channel of a color that can only be read and written whole. The getter goes into both
// lambdas because each write needs the current red, green and blue.
std::shared_ptr<Tweener<float>> ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter,
                                        TweenTarget target, float alpha, float duration) {
    auto get = [getter] { return getter ? getter().a : 0.0f; };
    auto set = [getter, setter](float a) {
        // Calling an empty std::function would throw, so without both accessors nothing is
        // written; a missing getter also makes the start alpha 0.
        if (!getter || !setter) return;
        Color c = getter();
        c.a = a;
        setter(c);
    };
    return To<float>(get, set, std::move(target), alpha, duration);
}

namespace {

// Moves between random points around the start position, then back to it.
class ShakeTween : public Tween {
public:
    ShakeTween(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration,
               Vector3 strength, int vibrato, float randomness, bool fadeOut)
        : Tween(duration),
          _getter(std::move(getter)),
          _setter(std::move(setter)),
          _strength(strength),
          _vibrato(std::max(1, vibrato)),
          _randomness(std::clamp(randomness, 0.0f, 180.0f)),
          _fadeOut(fadeOut) {}

protected:
    // Builds the path as absolute positions: the origin, moves - 1 displaced points, then the
    // origin again. A vibrato of 10 over a duration of 1 gives 10 moves, so 9 displaced points and
    // 11 entries. Apply indexes this list, so Startup must run before it.
    void Startup() override {
        _origin = _getter ? _getter() : Vector3{};
        // At least two moves, out and back, keep one displaced point even for a zero duration and
        // keep the divisor in decay at 1 or more.
        int moves = std::max(2, static_cast<int>(std::lround(_vibrato * _duration)));
        _points.assign(1, _origin);
        Vector3 direction = RandomDirection();
        for (int i = 0; i + 1 < moves; ++i) {
            // With fadeOut and 10 moves, decay falls from 1 at the first point to 1/9 at the last.
            float decay = _fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(moves - 1) : 1.0f;
            if (i > 0) direction = Away(direction);
            // Scaling per component means a strength of 0 on an axis keeps the shake off that
            // axis.
            Vector3 offset = Vector3::Scale(direction, _strength) * decay;
            _points.push_back(_origin + offset);
        }
        _points.push_back(_origin);
    }

    void Apply(double t, bool, bool) override {
        float f = _duration > 0 ? EaseAt(static_cast<float>(t / _duration)) : 1.0f;
        // Some curves leave [0, 1], which would put the leg index outside _points.
        f = std::clamp(f, 0.0f, 1.0f);
        const int legs = static_cast<int>(_points.size()) - 1;
        // Each leg gets an equal share of f, whatever its length. With 10 legs, f = 0.25 gives x =
        // 2.5: halfway from point 2 to point 3.
        float x = f * static_cast<float>(legs);
        // At f = 1 the floor equals legs, so it is capped to keep leg + 1 a valid index.
        int leg = std::min(legs - 1, static_cast<int>(std::floor(x)));
        float u = x - static_cast<float>(leg);
        Vector3 v = detail::TweenLerp(_points[leg], _points[leg + 1], u);
        // Ends on the stored origin itself, free of interpolation rounding; snapping still applies
        // afterwards.
        if (f >= 1) v = _origin;
        if (Snapping()) v = detail::TweenSnap(v);
        if (_setter) _setter(v);
    }

private:
    static Vector3 RandomDirection() {
        for (int i = 0; i < 16; ++i) {
            Vector3 v{RandomRange(-1, 1), RandomRange(-1, 1), RandomRange(-1, 1)};
            // Draws outside the unit ball are rejected because the corners of the cube would favor
            // diagonals, and very short ones because they normalize poorly. After 16 misses the up
            // vector stands in, so the loop is bounded.
            if (v.SqrMagnitude() > 1e-4f && v.SqrMagnitude() <= 1) return v.Normalized();
        }
        return Vector3::Up();
    }
    // The opposite direction, turned by up to `randomness` degrees.
    Vector3 Away(Vector3 previous) const {
        Vector3 back = -previous;
        float angle = RandomRange(-_randomness, _randomness);
        // The cross product is perpendicular to back, so turning about it tilts back by the full
        // angle. If the random direction is nearly parallel to back, there is no usable axis and
        // the plain reversal is returned.
        Vector3 axis = Vector3::Cross(back, RandomDirection());
        if (axis.SqrMagnitude() < 1e-6f) return back;
        return (Quaternion::AngleAxis(angle, axis.Normalized()) * back).Normalized();
    }

    std::function<Vector3()> _getter;
    std::function<void(Vector3)> _setter;
    Vector3 _strength;
    // Moves per unit of duration, at least 1.
    int _vibrato;
    // Largest tilt in degrees, 0 to 180; at 0 the shake runs back and forth along one line.
    float _randomness;
    bool _fadeOut;
    // Read once in Startup, so movement of the object by other code during the shake is
    // overwritten.
    Vector3 _origin;
    std::vector<Vector3> _points;
};

}  // namespace

// Creates the tween directly instead of through To, so it sets the target itself and must call
// Register. Linear gives the legs equal time; another curve set later would change their pacing,
// not the path.
std::shared_ptr<Tween> Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                             TweenTarget target, float duration, Vector3 strength, int vibrato,
                             float randomness, bool snapping, bool fadeOut) {
    auto t = std::make_shared<ShakeTween>(std::move(getter), std::move(setter), duration, strength, vibrato,
                                          randomness, fadeOut);
    t->SetTarget(std::move(target)).SetEase(Ease::Linear).SetSnapping(snapping);
    Register(t);
    return t;
}

std::shared_ptr<Tween> ShakePosition(Transform* t, float duration, Vector3 strength, int vibrato,
                                     float randomness, bool snapping, bool fadeOut) {
    // The result is only seen as a Tween, so the value type of the inert tween does not matter.
    if (!t) return Inert<float>(0, duration);
    return Shake([t] { return t->Position(); }, [t](Vector3 v) { t->SetPosition(v); }, TweenTarget(t),
                 duration, strength, vibrato, randomness, snapping, fadeOut);
}

std::shared_ptr<Tween> ShakePosition(Transform* t, float duration, float strength, int vibrato,
                                     float randomness, bool snapping, bool fadeOut) {
    return ShakePosition(t, duration, Vector3{strength, strength, strength}, vibrato, randomness, snapping,
                         fadeOut);
}

std::shared_ptr<Tween> ShakeLocalPosition(Transform* t, float duration, Vector3 strength, int vibrato,
                                          float randomness, bool snapping, bool fadeOut) {
    if (!t) return Inert<float>(0, duration);
    return Shake([t] { return t->LocalPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); },
                 TweenTarget(t), duration, strength, vibrato, randomness, snapping, fadeOut);
}

}  // namespace Engine::Tweens
