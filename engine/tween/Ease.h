#pragma once
// Easing curves: map the elapsed fraction t of a tween (0..1) to the fraction
// of the way from start to end value. Codes are stored in content as int32, so
// the numbering is fixed.
#include <cstdint>
#include <functional>
#include <limits>

namespace Engine {

enum class Ease : std::int32_t {
    Unset = 0,  // the default curve (OutQuad)
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
    Flash = 32,
    InFlash = 33,
    OutFlash = 34,
    InOutFlash = 35,
    // Reserved for internal use by content: 36 jumps to the end as soon as any
    // time has passed, 37 is a curve given as a function (Linear without one).
    InternalZero = 36,
    InternalCustom = 37,
};

inline constexpr int kEaseCount = 38;
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Curve parameters. A NaN field takes the family's default:
//   Back: overshoot 1.70158;
//   Elastic: amplitude 1 (values below 1 count as 1), period 0.3 (0.45 for
//     InOutElastic);
//   Flash family: the number of flashes, rounded, at least 1 (default 2);
//     each flash is one rise to 1 and one fall to 0, and the curve ends on a
//     last rise, so it always ends at 1.
struct EaseParams {
    float overshootOrAmplitude;
    float period;
    EaseParams()
        : overshootOrAmplitude(std::numeric_limits<float>::quiet_NaN()),
          period(std::numeric_limits<float>::quiet_NaN()) {}
    explicit EaseParams(float overshootOrAmplitude_, float period_ = std::numeric_limits<float>::quiet_NaN())
        : overshootOrAmplitude(overshootOrAmplitude_), period(period_) {}
};

using EaseFunction = std::function<float(float t)>;

// The curve's value at t (t is clamped to [0, 1]). Unset reads as OutQuad;
// codes outside 0..37 read as Linear. Elastic and Back leave [0, 1] on the way
// but every curve gives 0 at t = 0 and 1 at t = 1.
float Evaluate(Ease ease, float t, const EaseParams& params = {});
// With a custom function for InternalCustom (ignored for other codes).
float Evaluate(Ease ease, float t, const EaseParams& params, const EaseFunction& custom);

// "OutQuad" for Ease::OutQuad; "Unknown" outside the range.
const char* EaseName(Ease ease);
// A stored code as an Ease; codes outside 0..37 give Unset (the default).
Ease EaseFromCode(std::int32_t code);

}  // namespace Engine
