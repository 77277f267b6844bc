// Value types: rotations, conversions, matrices, colours, rectangles.
#include <gtest/gtest.h>

#include <random>

#include "engine/core/Math.h"

using namespace Engine;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(MathTest, EulerRotationsMoveAxesAsExpected) {
    struct Case {
        Vector3 euler;
        Vector3 in, out;
    };
    // Left-handed, Y up: yaw 90 turns forward into right; pitch 90 turns up into forward;
    // roll 90 turns right into up. Z, then X, then Y.
    const Case cases[] = {
        {{0, 90, 0}, Vector3::Forward(), Vector3::Right()},
        {{90, 0, 0}, Vector3::Up(), Vector3::Forward()},
        {{0, 0, 90}, Vector3::Right(), Vector3::Up()},
        {{0, 180, 0}, Vector3::Forward(), Vector3::Back()},
        {{90, 90, 0}, Vector3::Up(), Vector3::Right()},  // pitch then yaw
        {{0, 90, 90}, Vector3::Right(), Vector3::Up()},  // roll then yaw: up stays up
        {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler);
        ExpectNear(Quaternion::Euler(c.euler) * c.in, c.out);
    }
}

TEST(MathTest, EulerAnglesRoundTrip) {
    std::mt19937 rng(7);
    // Pitch stays clear of plus and minus 90 degrees, where yaw and roll turn about the same axis
    // and the angles are no longer unique.
    std::uniform_real_distribution<float> pitch(-85, 85), other(-180, 180);
    for (int i = 0; i < 200; ++i) {
        Quaternion q = Quaternion::Euler(pitch(rng), other(rng), other(rng));
        // The round trip is compared as a rotation, not number by number: a quaternion and its
        // negation, or two different angle triples, can stand for the same turn.
        Quaternion back = Quaternion::Euler(q.EulerAngles());
        EXPECT_LT(Quaternion::Angle(q, back), 0.05f) << q.EulerAngles();
        Vector3 e = q.EulerAngles();
        for (float v : {e.x, e.y, e.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
    }
    ExpectNear(Quaternion::Euler(10, 20, 30).EulerAngles(), {10, 20, 30}, 1e-3f);
    // Negative angles come back wrapped into the range from 0 up to 360, for example -10 as 360 -
    // 10 = 350.
    ExpectNear(Quaternion::Euler(-10, -20, -30).EulerAngles(), {350, 340, 330}, 1e-3f);
}

TEST(MathTest, QuaternionAlgebra) {
    Quaternion a = Quaternion::Euler(10, 40, -25), b = Quaternion::AngleAxis(33, {1, 1, 0});
    Vector3 v{0.3f, -2, 5};
    // In a product the right-hand rotation is applied first, so (a * b) * v must equal a applied
    // to the result of b.
    ExpectNear((a * b) * v, a * (b * v));
    ExpectNear(Quaternion::Inverse(a) * (a * v), v);
    EXPECT_TRUE(a * Quaternion::Identity() == a);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::AngleAxis(70, Vector3::Up())), 70.0f,
                1e-3f);
    // Slerp at 0.5 stops halfway, so twice the angle from a to that midpoint is the whole angle
    // between a and b.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.5f)) * 2, Quaternion::Angle(a, b), 1e-2f);
    ExpectNear(Quaternion::LookRotation(Vector3::Right()) * Vector3::Forward(), Vector3::Right());
    ExpectNear(Quaternion::LookRotation({0, 1, 1}) * Vector3::Forward(), Vector3{0, 1, 1}.Normalized());
}

TEST(MathTest, MatrixInverseUndoesTransforms) {
    Matrix4x4 m = Matrix4x4::TRS({1, -2, 3}, Quaternion::Euler(20, 30, 40), {2, 0.5f, 3});
    Matrix4x4 id = m * m.Inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(id.At(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
    Vector3 p{4, 5, 6};
    ExpectNear(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
    ExpectNear(m.MultiplyPoint3x4({0, 0, 0}), {1, -2, 3});
    // A scale of 0 on x flattens space onto a plane; the determinant is 0 and no inverse exists.
    Matrix4x4 singular = Matrix4x4::TRS({}, {}, {0, 1, 1});
    Matrix4x4 inv = singular.Inverse();
    EXPECT_FLOAT_EQ(inv.At(0, 0), 1.0f) << "identity for a singular matrix";
}

TEST(MathTest, ColourParsing) {
    struct Case {
        const char* text;
        bool ok;
        Color expected;
    };
    // Short forms double each digit, so the 8 in #0008 becomes 0x88 = 136, while the 80 in
    // #00ff0080 is 128. Without an alpha part the colour is opaque, and five digits or a missing #
    // are refused.
    const Case cases[] = {
        {"#FF0000", true, {1, 0, 0, 1}}, {"#00ff0080", true, {0, 1, 0, 128 / 255.0f}},
        {"#fff", true, {1, 1, 1, 1}},    {"#0008", true, {0, 0, 0, 136 / 255.0f}},
        {"FF0000", false, {}},           {"#GG0000", false, {}},
        {"#12345", false, {}},           {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Color out{0.5f, 0.5f, 0.5f, 0.5f};
        EXPECT_EQ(Color::TryParseHtml(c.text, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(MathTest, ScalarHelpersAndRects) {
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 1.5f), 4.0f) << "clamped";
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    // Near 1e6 neighbouring floats lie 0.0625 apart, so adding 0.05 rounds to the next one; a
    // fixed tolerance as small as 1e-6 would reject that.
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.05f)) << "relative tolerance";
    // The shorter way round is taken with its sign: 350 to 10 crosses 360 and is +20, not -340.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20.0f);
    // The value climbs from 0 to 2 and then turns back, so 3 lands on 2 - 1 = 1.
    EXPECT_FLOAT_EQ(Mathf::PingPong(3, 2), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);

    Rect r(0, 0, 10, 20);
    EXPECT_TRUE(r.Contains({0, 0}));
    EXPECT_FALSE(r.Contains({10, 5})) << "max edge excluded";
    EXPECT_TRUE(r.Overlaps(Rect(9, 19, 5, 5)));
    // This rectangle starts at x = 10, exactly where r ends; touching edges do not count as
    // overlap.
    EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
    EXPECT_EQ(r.Center(), Vector2(5, 10));
    EXPECT_FLOAT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()).z, 1.0f);
    EXPECT_EQ(Vector3(3, 4, 0).Normalized(), Vector3(0.6f, 0.8f, 0));
}
