// Transform and material shortcuts, alpha tweens and position shakes.
#include <cmath>

#include "TweenSupport.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Shortcuts.h"

using namespace Engine;
using namespace TweenTest;

using ShortcutTest = TweenFixture;

// Exercises the ready-made tweens for transforms, materials, colours and shakes. A test starts a
// shortcut on a live object, moves time forward with Run or single runtime steps, and reads the
// object itself, often halfway, where a linear ease gives the plain midpoint. The object passed in
// also serves as the tween's target: killing by it stops its shortcuts, and freeing it ends them.
// Null objects give tweens that are dead from the start.
TEST_F(ShortcutTest, MovesInWorldAndLocalSpace) {
    GameObject* parent = GameObject::Create("parent");
    parent->GetTransform()->SetPosition({100, 0, 0});
    GameObject* child = GameObject::Create("child");
    // With false the child keeps its local position, so it sits at the parent's 100 in world
    // space. Halfway to 110 is 105 in the world and 5 locally.
    child->GetTransform()->SetParent(parent->GetTransform(), false);
    Transform* c = child->GetTransform();

    Tweens::Move(c, {110, 20, 0}, 1.0f)->SetEase(Ease::Linear);
    Run(0.5f);
    EXPECT_NEAR(c->Position().x, 105.0f, 1e-3f);
    EXPECT_NEAR(c->LocalPosition().x, 5.0f, 1e-3f);
    Run(0.5f);
    EXPECT_NEAR(c->Position().y, 20.0f, 1e-3f);

    Tweens::LocalMove(c, {0, 0, 0}, 1.0f)->SetEase(Ease::Linear);
    // Parent and child move together: the child's local offset goes to 0 while the parent's x goes
    // from 100 to 0, so the child ends at the world origin.
    Tweens::LocalMoveX(parent->GetTransform(), 0.0f, 1.0f)->SetEase(Ease::Linear);
    Run(1.0f);
    EXPECT_NEAR(c->Position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(c->Position().y, 0.0f, 1e-3f);
    // The last argument turns on snapping to whole numbers, so the end value 7.5 arrives as 8.
    Tweens::MoveY(c, 7.5f, 0.5f, true);
    Run(0.5f);
    EXPECT_EQ(c->Position().y, 8.0f);  // snapped
}

TEST_F(ShortcutTest, RotatesTheShortestWay) {
    Transform* t = GameObject::Create("spinner")->GetTransform();
    t->SetLocalEulerAngles({0, 350, 0});
    Tweens::LocalRotate(t, {0, 10, 0}, 1.0f)->SetEase(Ease::Linear);
    Run(0.5f);
    // Through 0 (20° of turning), not back through 180 (340°).
    float y = t->LocalEulerAngles().y;
    // Zero degrees may be read back as just under 360, so both readings count.
    EXPECT_TRUE(std::fabs(y) < 0.05f || std::fabs(y - 360.0f) < 0.05f) << y;
    Run(0.5f);
    EXPECT_NEAR(t->LocalEulerAngles().y, 10.0f, 1e-2f);

    Tweens::Rotate(t, {90, 0, 0}, 1.0f)->SetEase(Ease::Linear);
    Run(1.0f);
    // Compares the angle between the rotations, since different Euler triples can describe the
    // same rotation.
    EXPECT_NEAR(Quaternion::Angle(t->Rotation(), Quaternion::Euler(90, 0, 0)), 0.0f, 0.05f);
}

TEST_F(ShortcutTest, ScalesUniformlyOrPerAxis) {
    Transform* t = GameObject::Create("pop")->GetTransform();
    Tweens::Scale(t, 3.0f, 1.0f)->SetEase(Ease::Linear);
    Run(0.5f);
    EXPECT_NEAR(t->LocalScale().x, 2.0f, 1e-4f);
    EXPECT_NEAR(t->LocalScale().z, 2.0f, 1e-4f);
    Run(0.5f);
    Tweens::ScaleY(t, 1.0f, 1.0f)->SetEase(Ease::Linear);
    Run(1.0f);
    // Only y goes back from 3 to 1. The comparison is exact, so x and z must not have drifted.
    EXPECT_EQ(t->LocalScale(), (Vector3{3, 1, 3}));
}

TEST_F(ShortcutTest, MaterialPropertiesByName) {
    auto m = std::make_shared<Material>();
    m->SetFloat("_BlurSize", 0);
    auto blur = Tweens::MaterialFloat(m.get(), "_BlurSize", 1.0f, 1.0f);
    blur->SetEase(Ease::InCubic);
    Tweens::MaterialColor(m.get(), Color::Gray(), 1.0f)->SetEase(Ease::Linear);
    m->SetColor("_TintColor", Color{1, 0, 0, 1});
    // Fades alpha alone: it goes from 1 to 0, giving 0.5 halfway, and red stays exactly 1.
    Tweens::MaterialFade(m.get(), "_TintColor", 0.0f, 1.0f)->SetEase(Ease::Linear);
    Run(0.5f);
    EXPECT_NEAR(m->GetFloat("_BlurSize"), 0.125f, 1e-4f);
    EXPECT_NEAR(m->GetColor("_Color").r, 0.75f, 1e-4f);  // from white (absent) to grey
    EXPECT_NEAR(m->GetColor("_TintColor").a, 0.5f, 1e-4f);
    EXPECT_EQ(m->GetColor("_TintColor").r, 1.0f);
    EXPECT_TRUE(Tweens::IsTweening(m.get()));
    // Three tweens were started on this material, and all of them are found by its address.
    EXPECT_EQ(Tweens::Kill(m.get()), 3);
}

TEST_F(ShortcutTest, AMaterialFreedMidTweenEndsIt) {
    auto m = std::make_shared<Material>();
    auto t = Tweens::MaterialFloat(m.get(), "_Alpha", 1.0f, 1.0f);
    Run(0.3f);
    // The tween was given a bare pointer and does not keep the material alive, so this frees it.
    m.reset();
    Run(0.3f);  // the setter must not touch the freed material
    EXPECT_FALSE(t->IsActive());
}

TEST_F(ShortcutTest, NullObjectsGiveDeadTweens) {
    // The handle itself is not null, so callers can chain settings on it without a check; the
    // settings do not bring it to life.
    auto t = Tweens::Move(nullptr, {1, 1, 1}, 1.0f);
    t->SetEase(Ease::InCubic).SetDelay(1);
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(Tweens::MaterialColor(nullptr, Color::Red(), 1)->IsActive());
    EXPECT_FALSE(Tweens::ShakePosition(nullptr, 1)->IsActive());
    Run(0.2f);
}

TEST_F(ShortcutTest, AlphaTweensKeepTheColour) {
    Color c{0.2f, 0.4f, 0.6f, 1.0f};
    Tweens::ToAlpha([&] { return c; }, [&](Color v) { c = v; }, &c, 0.0f, 1.0f)->SetEase(Ease::Linear);
    Run(0.2f);
    // The tween reads the colour afresh at each update and writes back only a new alpha. With a
    // copy kept from the start, this red would return to 0.2.
    c.r = 0.9f;  // someone else recolours meanwhile
    Run(0.3f);
    EXPECT_NEAR(c.a, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(c.r, 0.9f);
    EXPECT_FLOAT_EQ(c.g, 0.4f);
}

TEST_F(ShortcutTest, AShakeStaysWithinItsStrengthAndReturnsHome) {
    Transform* cam = GameObject::Create("camera")->GetTransform();
    cam->SetPosition({1, 2, -10});
    Vector3 home = cam->Position();
    const Vector3 strength{0.5f, 3, 3};
    auto shake = Tweens::ShakePosition(cam, 0.5f, strength, 10, 90, false, true);
    bool moved = false, inside = true;
    // Five steps of 0.1 s cover the whole 0.5 s. The flags gather over all steps because the last
    // sample is home again and shows no movement.
    for (int i = 0; i < 5; ++i) {
        rt.Step(0.1f);
        Vector3 d = cam->Position() - home;
        moved = moved || d.SqrMagnitude() > 1e-4f;
        // The limit holds per axis, so x has to stay within 0.5 even though y and z may reach 3.
        inside = inside && std::fabs(d.x) <= strength.x + 1e-4f && std::fabs(d.y) <= strength.y + 1e-4f &&
                 std::fabs(d.z) <= strength.z + 1e-4f;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(inside);
    // Exact equality: the end puts back the starting position itself, not a value close to it.
    EXPECT_EQ(cam->Position(), home);
    EXPECT_FALSE(shake->IsActive());
}

TEST_F(ShortcutTest, ShakesRepeatUnderTheSameSeed) {
    Transform* t = GameObject::Create("a")->GetTransform();
    auto path = [&] {
        std::vector<Vector3> out;
        // Each run needs the same starting point, because the recorded positions are absolute and
        // the previous shake was stopped partway.
        t->SetPosition({});
        Tweens::ShakePosition(t, 1.0f, 2.0f);
        for (int i = 0; i < 10; ++i) {
            rt.Step(0.05f);
            out.push_back(t->Position());
        }
        // Ten steps of 0.05 s cover only half of the shake. Without this kill it would go on
        // moving t during the next run.
        Tweens::Kill(t);
        return out;
    };
    Tweens::SetRandomSeed(42);
    auto first = path();
    // Seeding again restarts the random sequence; a second run without it would carry on from
    // where the first one stopped.
    Tweens::SetRandomSeed(42);
    auto second = path();
    EXPECT_EQ(first, second);
    Tweens::SetRandomSeed(43);
    EXPECT_NE(path(), first);
}

TEST_F(ShortcutTest, KillingByTransformStopsItsShortcuts) {
    Transform* t = GameObject::Create("row")->GetTransform();
    Tweens::LocalMove(t, {5, 0, 0}, 1.0f);
    Tweens::Scale(t, 2.0f, 1.0f);
    Tweens::LocalRotate(t, {0, 0, 90}, 1.0f);
    EXPECT_EQ(Tweens::TweensOf(t).size(), 3u);
    Run(0.2f);
    // With false the values stay where they are instead of jumping to their ends, so the position
    // read next must still hold after another 0.5 s.
    EXPECT_EQ(Tweens::Kill(t, false), 3);
    Vector3 p = t->LocalPosition();
    Run(0.5f);
    EXPECT_EQ(t->LocalPosition(), p);
}
