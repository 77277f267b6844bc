// Easing curves against the textbook formulas: every code's end points and two
// inner points, the default curve and the curve parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/Ease.h"

using namespace Engine;

namespace {

struct Row {
    Ease ease;
    float at03, at07;  // values at t = 0.3 and 0.7, computed from the formulas
};

// Flash family: two flashes (rise, fall, rise) over the curve's own time.
const Row kRows[] = {
    {Ease::Unset, 0.5100000f, 0.9100000f},
    {Ease::Linear, 0.3000000f, 0.7000000f},
    {Ease::InSine, 0.1089935f, 0.5460095f},
    {Ease::OutSine, 0.4539905f, 0.8910065f},
    {Ease::InOutSine, 0.2061074f, 0.7938926f},
    {Ease::InQuad, 0.0900000f, 0.4900000f},
    {Ease::OutQuad, 0.5100000f, 0.9100000f},
    {Ease::InOutQuad, 0.1800000f, 0.8200000f},
    {Ease::InCubic, 0.0270000f, 0.3430000f},
    {Ease::OutCubic, 0.6570000f, 0.9730000f},
    {Ease::InOutCubic, 0.1080000f, 0.8920000f},
    {Ease::InQuart, 0.0081000f, 0.2401000f},
    {Ease::OutQuart, 0.7599000f, 0.9919000f},
    {Ease::InOutQuart, 0.0648000f, 0.9352000f},
    {Ease::InQuint, 0.0024300f, 0.1680700f},
    {Ease::OutQuint, 0.8319300f, 0.9975700f},
    {Ease::InOutQuint, 0.0388800f, 0.9611200f},
    {Ease::InExpo, 0.0078125f, 0.1250000f},
    {Ease::OutExpo, 0.8750000f, 0.9921875f},
    {Ease::InOutExpo, 0.0312500f, 0.9687500f},
    {Ease::InCirc, 0.0460608f, 0.2858572f},
    {Ease::OutCirc, 0.7141428f, 0.9539392f},
    {Ease::InOutCirc, 0.1000000f, 0.9000000f},
    {Ease::InElastic, -0.0039062f, 0.1250000f},
    {Ease::OutElastic, 0.8750000f, 1.0039062f},
    {Ease::InOutElastic, 0.0239389f, 0.9760611f},
    {Ease::InBack, -0.0801995f, 0.0928677f},
    {Ease::OutBack, 0.9071323f, 1.0801995f},
    {Ease::InOutBack, -0.0788335f, 1.0788335f},
    {Ease::InBounce, 0.0693750f, 0.3193750f},
    {Ease::OutBounce, 0.6806250f, 0.9306250f},
    {Ease::InOutBounce, 0.0450000f, 0.9550000f},
    {Ease::Flash, 0.9000000f, 0.1000000f},
    {Ease::InFlash, 0.2700000f, 0.5300000f},
    {Ease::OutFlash, 0.4700000f, 0.7300000f},
    {Ease::InOutFlash, 0.5400000f, 0.4600000f},
    {Ease::InternalZero, 1.0000000f, 1.0000000f},
    {Ease::InternalCustom, 0.3000000f, 0.7000000f},  // without a curve: linear
};

}  // namespace

TEST(Ease, EveryCodeStartsAtZeroEndsAtOneAndFollowsItsFormula) {
    static_assert(sizeof(kRows) / sizeof(kRows[0]) == kEaseCount);
    for (int code = 0; code < kEaseCount; ++code) {
        const Row& r = kRows[code];
        ASSERT_EQ(static_cast<int>(r.ease), code);
        SCOPED_TRACE(EaseName(r.ease));
        EXPECT_NEAR(Evaluate(r.ease, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(Evaluate(r.ease, 1.0f), 1.0f, 1e-6f);
        EXPECT_NEAR(Evaluate(r.ease, 0.3f), r.at03, 2e-5f);
        EXPECT_NEAR(Evaluate(r.ease, 0.7f), r.at07, 2e-5f);
    }
}

TEST(Ease, UnsetIsOutQuadAndCodesMapBack) {
    for (float t : {0.1f, 0.5f, 0.9f})
        EXPECT_FLOAT_EQ(Evaluate(Ease::Unset, t), Evaluate(Ease::OutQuad, t));
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    EXPECT_EQ(EaseFromCode(8), Ease::InCubic);
    EXPECT_EQ(EaseFromCode(38), Ease::Unset);
    EXPECT_EQ(EaseFromCode(-1), Ease::Unset);
    EXPECT_STREQ(EaseName(Ease::InOutFlash), "InOutFlash");
}

TEST(Ease, TimeOutsideTheCurveIsClamped) {
    EXPECT_EQ(Evaluate(Ease::InCubic, -2.0f), 0.0f);
    EXPECT_EQ(Evaluate(Ease::InCubic, 3.0f), 1.0f);
    EXPECT_EQ(Evaluate(Ease::OutBack, std::nanf("")), 0.0f);
}

TEST(Ease, ParametersShapeBackElasticAndFlash) {
    // Back with overshoot 0 is a plain cubic.
    EXPECT_NEAR(Evaluate(Ease::InBack, 0.5f, EaseParams(0.0f)), 0.125f, 1e-6f);
    // Elastic with a longer period swings less often: a different inner value, same ends.
    EXPECT_NE(Evaluate(Ease::OutElastic, 0.3f, EaseParams(1.0f, 0.6f)), Evaluate(Ease::OutElastic, 0.3f));
    EXPECT_NEAR(Evaluate(Ease::OutElastic, 1.0f, EaseParams(2.0f, 0.6f)), 1.0f, 1e-6f);
    // One flash is a straight rise; three flashes are back at 0 after 2/5 of the time.
    EXPECT_NEAR(Evaluate(Ease::Flash, 0.3f, EaseParams(1.0f)), 0.3f, 1e-6f);
    EXPECT_NEAR(Evaluate(Ease::Flash, 0.4f, EaseParams(3.0f)), 0.0f, 1e-5f);
    // A custom curve is used for the inner points only.
    auto sq = [](float t) { return t * t + 5; };
    EXPECT_NEAR(Evaluate(Ease::InternalCustom, 0.5f, {}, sq), 5.25f, 1e-6f);
    EXPECT_EQ(Evaluate(Ease::InternalCustom, 1.0f, {}, sq), 1.0f);
}
