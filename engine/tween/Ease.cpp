/*
 * Turns a time fraction into a curve value. Evaluate clamps t, replaces unset parameters with
 * defaults and picks a formula by code; the helpers before it hold the shapes that several codes
 * share. Most Out and InOut forms mirror an In shape. Nothing is kept between calls, and the name
 * and code lookups at the end rely on the enum's numbering.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace Engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// NaN marks a parameter as not given, so 0 stays a real value: an overshoot of 0 turns InBack into
// plain t * t * t.
float OrDefault(float v, float fallback) {
    return std::isnan(v) ? fallback : v;
}

// The arcs join at 1 because n is d squared, so the first ends at n / (d * d) = 1. The others
// bottom out at 0.75, 0.9375 and 0.984375, and each subtraction centres t on that low point. An
// input of 0.5 falls in the second arc and gives 0.765625.
float OutBounce(float t) {
    // Four parabolic arcs, each lower than the last.
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Elastic with amplitude a and period p: an exponentially growing sine that
// meets 1 exactly at the end.
float InElastic(float t, float a, float p) {
    // At t = 0 the formula can still leave a remainder of up to a / 1024, so the ends are returned
    // directly.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // s shifts the sine so that it equals -1 / a at u = 0, which the factor -a turns into 1. Below
    // 1, the amplitude has no arcsine for 1 / a, so it is raised to 1, where the shift is a
    // quarter period.
    float s;
    if (a < 1) {
        a = 1;
        s = p / 4;
    } else {
        s = p / (2 * kPi) * std::asin(1 / a);
    }
    float u = t - 1;
    return -(a * std::pow(2.0f, 10 * u) * std::sin((u - s) * (2 * kPi) / p));
}

// A triangle wave of `flashes` rises and flashes - 1 falls over [0, 1].
float FlashWave(float t, float flashes) {
    int n = static_cast<int>(std::lround(flashes));
    if (n < 1) n = 1;
    // Two flashes make 3 legs: up, down, up. At t = 0.5, x is 1.5, so leg 1 is halfway down and
    // gives 0.5.
    int legs = 2 * n - 1;
    float x = t * static_cast<float>(legs);
    int leg = static_cast<int>(std::floor(x));
    if (leg >= legs) return 1;
    float f = x - static_cast<float>(leg);
    return (leg % 2 == 0) ? f : 1 - f;
}

// The shape must give 1 at 1, or the halves would not meet at 0.5. With x * x, t = 0.25 gives
// 0.125 and t = 0.75 gives 0.875. A plain function pointer takes only lambdas without captures, so
// curves with parameters write out their halves in Evaluate.
float InOut(float (*in)(float), float t) {
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

}  // namespace

float Evaluate(Ease ease, float t, const EaseParams& params) {
    return Evaluate(ease, t, params, EaseFunction{});
}

float Evaluate(Ease ease, float t, const EaseParams& params, const EaseFunction& custom) {
    if (!(t > 0)) t = 0;  // NaN too
    if (t > 1) t = 1;
    const float back = OrDefault(params.overshootOrAmplitude, 1.70158f);
    const float amplitude = OrDefault(params.overshootOrAmplitude, 1.0f);
    const float period = OrDefault(params.period, ease == Ease::InOutElastic ? 0.45f : 0.3f);
    const float flashes = OrDefault(params.overshootOrAmplitude, 2.0f);
    switch (ease) {
        case Ease::Unset:
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(kPi * t)) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::InOutQuad:
            return InOut([](float x) { return x * x; }, t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic:
            return InOut([](float x) { return x * x * x; }, t);
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart: {
            float u = 1 - t;
            return 1 - u * u * u * u;
        }
        case Ease::InOutQuart:
            return InOut([](float x) { return x * x * x * x; }, t);
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint: {
            float u = 1 - t;
            return 1 - u * u * u * u * u;
        }
        case Ease::InOutQuint:
            return InOut([](float x) { return x * x * x * x * x; }, t);
        case Ease::InExpo:
            // 2^-10 is not 0, so the start is pinned; OutExpo pins its end for the same reason.
            return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: {
            float u = t - 1;
            return std::sqrt(1 - u * u);
        }
        case Ease::InOutCirc:
            return InOut([](float x) { return 1 - std::sqrt(1 - x * x); }, t);
        case Ease::InElastic:
            return InElastic(t, amplitude, period);
        case Ease::OutElastic:
            return 1 - InElastic(1 - t, amplitude, period);
        case Ease::InOutElastic:
            return t < 0.5f ? InElastic(2 * t, amplitude, period) / 2
                            : 1 - InElastic(2 - 2 * t, amplitude, period) / 2;
        case Ease::InBack:
            // The bracket is negative until t reaches back / (back + 1), about 0.63 by default, so
            // the curve first dips below 0: t = 0.5 gives about -0.088.
            return t * t * ((back + 1) * t - back);
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + u * u * ((back + 1) * u + back);
        }
        case Ease::InOutBack: {
            // Scaling each half by 1/2 also halves the overshoot; the larger s brings the default
            // dip back to about 0.1, as in InBack.
            float s = back * 1.525f;
            if (t < 0.5f) {
                float x = 2 * t;
                return x * x * ((s + 1) * x - s) / 2;
            }
            float x = 2 * t - 2;
            return (x * x * ((s + 1) * x + s) + 2) / 2;
        }
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
        case Ease::Flash:
            return FlashWave(t, flashes);
        case Ease::InFlash:
            return FlashWave(t * t, flashes);
        case Ease::OutFlash:
            return FlashWave(t * (2 - t), flashes);
        case Ease::InOutFlash:
            return FlashWave(InOut([](float x) { return x * x; }, t), flashes);
        case Ease::InternalZero:
            return t > 0 ? 1.0f : 0.0f;
        case Ease::InternalCustom: {
            // Calling an empty std::function would throw, and the overload without a function
            // passes an empty one.
            if (!custom) return t;
            // The end points are pinned so a curve always lands on its values.
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return custom(t);
        }
    }
    return t;
}

const char* EaseName(Ease ease) {
    // Entries must stay in enum order, as the code is the index. One left out at the end would be
    // a null pointer.
    static const char* const names[kEaseCount] = {
        "Unset",        "Linear",        "InSine",  "OutSine",  "InOutSine",  "InQuad",
        "OutQuad",      "InOutQuad",     "InCubic", "OutCubic", "InOutCubic", "InQuart",
        "OutQuart",     "InOutQuart",    "InQuint", "OutQuint", "InOutQuint", "InExpo",
        "OutExpo",      "InOutExpo",     "InCirc",  "OutCirc",  "InOutCirc",  "InElastic",
        "OutElastic",   "InOutElastic",  "InBack",  "OutBack",  "InOutBack",  "InBounce",
        "OutBounce",    "InOutBounce",   "Flash",   "InFlash",  "OutFlash",   "InOutFlash",
        "InternalZero", "InternalCustom"};
    int code = static_cast<int>(ease);
    return code >= 0 && code < kEaseCount ? names[code] : "Unknown";
}

// An unknown code becomes Unset and plays as OutQuad, while the same number cast straight to Ease
// would play as Linear.
Ease EaseFromCode(std::int32_t code) {
    return code >= 0 && code < kEaseCount ? static_cast<Ease>(code) : Ease::Unset;
}

}  // namespace Engine
