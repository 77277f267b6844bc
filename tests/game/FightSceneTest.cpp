/*
 * Steps the fight scene's brightness fade, camera shake and pan-and-zoom camera through a fixed
 * number of frames and compares them with hand-computed values. The tests build a small object
 * tree, call Step so the components initialise, trigger an action and step on. Frames last 1/30 s
 * by default, so 15 of them are half a second and 30 a full one.
 */
#include <cmath>
#include <memory>

#include "engine/tween/Tween.h"
#include "game/FightScene.h"
#include "tests/game/GameTestSupport.h"

using namespace Engine;

namespace {

class FightSceneTest : public GameTest::SceneFixture {};

TEST_F(FightSceneTest, BrightnessFadesForOneSecondEndingAboutFivePercentShort) {
    GameObject* root = GameObject::Create("Fight");
    auto* ctrl = root->AddComponent<FightSceneController>();
    auto shared = std::make_shared<Material>();
    shared->SetColor("_Color", Color(0.8f, 0.4f, 0.2f, 0.5f));
    GameObject* hero = GameObject::Create("Hero");
    hero->GetTransform()->SetParent(root->GetTransform());
    auto* r1 = hero->AddComponent<UI::MeshRenderer>();
    r1->SetSharedMaterials({shared});
    // Two materials here against one on Hero show that _material and _colors are indexed by
    // renderer first, then by material slot.
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->GetTransform()->SetParent(root->GetTransform());
    hidden->SetActive(false);
    auto* r2 = hidden->AddComponent<UI::MeshRenderer>();
    r2->SetSharedMaterials({shared, std::make_shared<Material>()});
    // Has no parent, so a search of the whole scene would find three renderers and fail the count
    // below.
    GameObject* outside = GameObject::Create("Outside");
    outside->AddComponent<UI::MeshRenderer>()->SetSharedMaterials({shared});
    Step();
    ASSERT_EQ(ctrl->_renderers.size(), 2u) << "under the controller, inactive ones included";
    ASSERT_EQ(ctrl->_material[1].size(), 2u);
    EXPECT_EQ(ctrl->_colors[1][1], Color::White());

    ctrl->SetLuminance(1);
    Step(30);  // one second at 30 frames per second
    // Each frame closes a tenth of the remaining gap, so n frames from 0 towards 1 give 1 - 0.9^n.
    // For n = 30 that is about 0.958, short of the target.
    EXPECT_NEAR(ctrl->Luminance(), 1 - std::pow(0.9f, 30), 1e-3f);
    EXPECT_NEAR(ctrl->Luminance(), 0.95f, 0.01f);
    Color c = ctrl->_material[0][0]->GetColor("_Color");
    // The gathered colour is multiplied by the brightness, so red is 0.8 * 0.958, about 0.766,
    // while alpha keeps its 0.5.
    EXPECT_NEAR(c.r, 0.8f * ctrl->Luminance(), 1e-5f);
    EXPECT_NEAR(c.b, 0.2f * ctrl->Luminance(), 1e-5f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    EXPECT_EQ(shared->GetColor("_Color"), Color(0.8f, 0.4f, 0.2f, 0.5f)) << "the shared asset is left alone";
    float end = ctrl->Luminance();
    Step(10);
    EXPECT_FLOAT_EQ(ctrl->Luminance(), end) << "the fade stops after one second";
}

TEST_F(FightSceneTest, ANewBrightnessWriteStopsTheRunningFade) {
    GameObject* root = GameObject::Create("Fight");
    auto* ctrl = root->AddComponent<FightSceneController>();
    Step();
    ctrl->SetLuminance(1);
    Step(15);
    float mid = ctrl->Luminance();
    // mid is about 0.794 (1 - 0.9^15). The first fade has 15 frames left; if it kept running it
    // would pull back towards 1 and miss mid * 0.9^30, about 0.034.
    ctrl->SetLuminance(0);
    Step(30);
    EXPECT_NEAR(ctrl->Luminance(), mid * std::pow(0.9f, 30), 1e-3f) << "only the new fade pulls";
    EXPECT_EQ(ctrl->RunningCoroutineCount(), 0u);
}

TEST_F(FightSceneTest, ARendererDestroyedAfterTheGatheringIsSkipped) {
    GameObject* root = GameObject::Create("Fight");
    auto* ctrl = root->AddComponent<FightSceneController>();
    GameObject* a = GameObject::Create("A");
    a->GetTransform()->SetParent(root->GetTransform());
    a->AddComponent<UI::MeshRenderer>()->SetSharedMaterials({std::make_shared<Material>()});
    GameObject* b = GameObject::Create("B");
    b->GetTransform()->SetParent(root->GetTransform());
    b->AddComponent<UI::MeshRenderer>()->SetSharedMaterials({std::make_shared<Material>()});
    Step();
    ASSERT_EQ(ctrl->_renderers.size(), 2u);
    // The controller gathered both renderers in the step above. Indexes don't shift afterwards: B
    // stays at 1, which the check below relies on.
    Object::DestroyImmediate(a);
    ctrl->SetLuminance(0.5f);
    Step(3);
    // The live sibling still follows the fade, which has moved off 0.
    ASSERT_GT(ctrl->Luminance(), 0);
    const Color c = ctrl->_material[1][0]->GetColor("_Color");
    EXPECT_NEAR(c.r, ctrl->Luminance(), 1e-5f);
    EXPECT_NEAR(c.g, ctrl->Luminance(), 1e-5f);
}

TEST_F(FightSceneTest, ADefaultShakeEndsAtHalfASecondWithTheCameraRestored) {
    GameObject* go = GameObject::Create("Camera");
    // Starts away from the origin so that a shake around the origin, or a reset to it, would show.
    go->GetTransform()->SetPosition({40, 5, -20});
    auto* shake = go->AddComponent<CameraShake>();
    Step();
    shake->StartCameraShake();
    EXPECT_FLOAT_EQ(shake->curshake, 3);
    float maxDx = 0, maxOff = 0;
    for (int i = 0; i < 14; ++i) {
        Step();
        Vector3 p = go->GetTransform()->Position();
        maxDx = std::max(maxDx, std::fabs(p.x - 40));
        maxOff = std::max(maxOff, std::fabs(p.y - 5) + std::fabs(p.z + 20));
    }
    EXPECT_TRUE(shake->Running()->IsActive()) << "still shaking at 14/30 s";
    EXPECT_FLOAT_EQ(maxDx, 0) << "no shake along x";
    EXPECT_GT(maxOff, 0.1f);
    EXPECT_LE(maxOff, 6.001f) << "within (0, 3, 3) of the start, not of the origin";
    Step();
    EXPECT_FALSE(shake->Running()->IsActive());
    EXPECT_EQ(go->GetTransform()->Position(), Vector3(40, 5, -20));
}

TEST_F(FightSceneTest, AShakeAtTimeScaleZeroRunsOnRealTime) {
    GameObject* go = GameObject::Create("Camera");
    auto* shake = go->AddComponent<CameraShake>();
    Step();
    Time::SetTimeScale(0);
    shake->StartCameraShake();
    EXPECT_FLOAT_EQ(shake->Running()->Duration(), 0.5f);
    // Sixteen frames are about 0.533 s of unscaled time, just past the 0.5 s duration.
    Step(16);
    EXPECT_FALSE(shake->Running()->IsActive());
    EXPECT_EQ(go->GetTransform()->Position(), Vector3(0, 0, 0));
    Time::SetTimeScale(0.5f);
    shake->StartCameraShake();
    // Half a second divided by the scale of 0.5.
    EXPECT_FLOAT_EQ(shake->Running()->Duration(), 1.0f);
}

class FightCameraTest : public GameTest::SceneFixture {
protected:
    FightCamera* fc = nullptr;
    void Make(Vector3 min, Vector3 max) {
        GameObject* go = GameObject::Create("FightCamera");
        go->AddComponent<UI::Camera>();
        fc = go->AddComponent<FightCamera>();
        fc->_min = min;
        fc->_max = max;
        fc->_zR = 1;
    }
    // Takes three frames: press, move while held, release. The frame between press and move gives
    // the drag a position to be measured from.
    void Drag(Vector3 from, Vector3 to) {
        Input::SetMousePosition(from);
        Input::SetMouseButton(0, true);
        Step();
        Input::SetMousePosition(to);
        Step();
        Input::SetMouseButton(0, false);
        Step();
    }
};

TEST_F(FightCameraTest, ThePanStaysWithinTheLimitsWhicheverWayTheyAreStored) {
    for (bool swapped : {false, true}) {
        Vector3 lo{-5, -3, -30}, hi{5, 3, -10};
        Make(swapped ? hi : lo, swapped ? lo : hi);
        Step();
        Drag({500, 500, 0}, {520, 510, 0});  // d = (-20, -10): pan by (-2, -1)
        EXPECT_NEAR(fc->_x, -2, 1e-4f) << swapped;
        EXPECT_NEAR(fc->_y, -1, 1e-4f) << swapped;
        // from - to is (500, 500), a pan of 50 units on both axes, so they stop at the upper
        // limits.
        Drag({500, 500, 0}, {0, 0, 0});  // far beyond both limits
        EXPECT_FLOAT_EQ(fc->_x, 5) << swapped;
        EXPECT_FLOAT_EQ(fc->_y, 3) << swapped;
        Drag({0, 0, 0}, {1000, 1000, 0});
        EXPECT_FLOAT_EQ(fc->_x, -5) << swapped;
        EXPECT_FLOAT_EQ(fc->_y, -3) << swapped;
        Object::DestroyImmediate(fc->GetGameObject());
    }
}

TEST_F(FightCameraTest, ZoomScalesThePanAndMovesAlongTheDepthRange) {
    Make({-5, -3, -30}, {5, 3, -10});
    Step();
    fc->_x = 4;
    fc->_y = 2;
    // At 0.1 per scroll unit, -10 would take the ratio from 1 to 0, but it stops at 0.5. The
    // target is then (4 * 0.5, 2 * 0.5), with z halfway between -30 and -10.
    Input::SetMouseScrollDelta({0, -10});
    Step();
    Input::SetMouseScrollDelta({0, 0});
    EXPECT_FLOAT_EQ(fc->_zR, 0.5f) << "kept at the smallest ratio";
    EXPECT_EQ(fc->_targetPos, Vector3(2, 1, -20));
    Step(200);
    Vector3 p = fc->GetTransform()->LocalPosition();
    EXPECT_NEAR(p.x, 2, 1e-3f);
    EXPECT_NEAR(p.z, -20, 1e-3f);
    Input::SetMouseScrollDelta({0, 1});
    Step();
    EXPECT_NEAR(fc->_zR, 0.6f, 1e-5f);
}

}  // namespace
