// The visual helpers on a runtime driven by Step: the parabolic move, particle
// aspect correction, click effects from the built-in resource, material fades,
// camera-triggered visibility and the guide geometry.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/Serialization.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/fx/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/VisualHelpers.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TempDir.h"

using namespace Engine;
using Fade = ModelRendererMatrielFadeInOut::ModelRendererMatrielFadeInOut;

namespace {

class RoutineHost : public MonoBehaviour {
public:
    EMBER_COMPONENT(RoutineHost, "Tests.VisualRoutineHost");
};

class VisualHelpersTest : public GameTest::SceneFixture {
protected:
    // Made on the first call and then kept. The host is a separate object from the shell, so a
    // shell can be destroyed while the routine's host lives on.
    RoutineHost* Host() {
        if (!_host) _host = GameObject::Create("Host")->AddComponent<RoutineHost>();
        return _host;
    }
    RoutineHost* _host = nullptr;
};

// ---------------------------------------------------------------- parabolic move

TEST_F(VisualHelpersTest, MoveAtParabolicPeaksAtThreeHalfWayAndEndsAtTheTarget) {
    Transform* t = GameObject::Create("Shell")->GetTransform();
    Step(1, 0.05f);
    // Ten units at speed 10 are 0.5 units per 0.05 s step, so the tenth step lands on x = 5,
    // exactly half way. That is why the sampled peak can be compared with the full height of 3.
    Coroutine move = Host()->StartCoroutine(CoordinateUtilitys::MoveAtParabolic(t, {10, 0, 0}, 10, 3));
    float peak = 0, peakX = 0;
    int frames = 0;
    while (move.IsRunning() && frames < 100) {
        // The comma puts both assignments under the one condition, so peakX belongs to the highest
        // sample. The final position is not sampled; the checks after the loop cover it.
        if (t->Position().y > peak) peak = t->Position().y, peakX = t->Position().x;
        EXPECT_GE(t->Position().y, 0);
        Step(1, 0.05f);
        ++frames;
    }
    EXPECT_FALSE(move.IsRunning());
    EXPECT_NEAR(peak, 3, 1e-3f);
    EXPECT_NEAR(peakX, 5, 1e-3f);
    EXPECT_EQ(t->Position(), Vector3(10, 0, 0));
    // 20 steps cover the distance, and one more frame is allowed for the routine to end.
    EXPECT_LE(frames, 21);
}

// Each row defeats a plain "close enough to the target" test. At speed 7 a step is 0.35 units, so
// 28 steps reach 9.8 and the 29th 10.15, never 10. A target at height 2 is off the ground where
// the arc ends, and a zero distance gives no direction.
TEST_F(VisualHelpersTest, MoveAtParabolicEndsForTargetsItCouldNeverComeCloseTo) {
    struct Case {
        const char* what;
        Vector3 target;
        float speed;
    } cases[] = {
        {"target above the ground", {10, 2, 0}, 10},
        {"steps of 0.35 jump past the target", {10, 0, 0}, 7},
        {"on the spot", {0, 0, 0}, 10},
    };
    for (const auto& c : cases) {
        Transform* t = GameObject::Create("Shell")->GetTransform();
        Step(1, 0.05f);
        Coroutine move = Host()->StartCoroutine(CoordinateUtilitys::MoveAtParabolic(t, c.target, c.speed, 3));
        for (int i = 0; i < 100 && move.IsRunning(); ++i)
            Step(1, 0.05f);
        EXPECT_FALSE(move.IsRunning()) << c.what;
        // The arc ends on the ground under the target.
        EXPECT_EQ(t->Position(), Vector3(c.target.x, 0, c.target.z)) << c.what;
    }
}

// At speed 1 the ten units would take 10 s, or 200 steps, and five run here. A routine that has
// ended by then ended because its object went away.
TEST_F(VisualHelpersTest, MoveAtParabolicStopsWhenItsObjectIsDestroyed) {
    GameObject* go = GameObject::Create("Shell");
    Step(1, 0.05f);
    Coroutine move =
        Host()->StartCoroutine(CoordinateUtilitys::MoveAtParabolic(go->GetTransform(), {10, 0, 0}, 1, 3));
    Step(2, 0.05f);
    Object::Destroy(go);
    Step(3, 0.05f);
    EXPECT_FALSE(move.IsRunning());
}

// ---------------------------------------------------------------- particle aspect correction

TEST_F(VisualHelpersTest, ScaleParticlesStretchesToTheScreenAspect) {
    // The rows imply a reference aspect of 2:1. For 1280x720 the ratio is 1.778 / 2 = 0.889, so y
    // becomes 3 / 0.889 = 3.375; for 2160x720 it is 3 / 2 = 1.5, so x becomes 3. One axis is
    // stretched, none is shrunk.
    struct Case {
        int w, h;
        Vector3 want;
    } cases[] = {
        {1280, 720, {2, 3 * 1.125f, 4}},  // 16:9: y divided by 0.8889
        {1440, 720, {2, 3, 4}},           // 2:1: unchanged
        {2160, 720, {2 * 1.5f, 3, 4}},    // 3:1: x times 1.5
    };
    for (const auto& c : cases) {
        Screen::SetResolution(c.w, c.h);
        GameObject* fx = GameObject::Create("Effect");
        // Kept inactive while it is put together, so that the component meets both particle
        // systems and their scales when it is switched on.
        fx->SetActive(false);
        GameObject* child = GameObject::Create("Sparks");
        child->GetTransform()->SetParent(fx->GetTransform(), false);
        child->AddComponent<ParticleSystem>();
        child->GetTransform()->SetLocalScale({2, 3, 4});
        GameObject* off = GameObject::Create("Off");
        off->GetTransform()->SetParent(fx->GetTransform(), false);
        off->AddComponent<ParticleSystem>();
        off->SetActive(false);  // inactive systems are corrected too
        auto* sp = fx->AddComponent<ScaleParticles>();
        fx->SetActive(true);
        Step();
        ASSERT_EQ(sp->scaleDatas.size(), 2u);
        Vector3 s = child->GetTransform()->LocalScale();
        EXPECT_NEAR(s.x, c.want.x, 1e-4f) << c.w << "x" << c.h;
        EXPECT_NEAR(s.y, c.want.y, 1e-4f) << c.w << "x" << c.h;
        EXPECT_NEAR(s.z, c.want.z, 1e-4f) << c.w << "x" << c.h;
        // This object keeps its default scale of 1, so the expected value is the bare y factor:
        // 3.375 / 3 = 1.125 at 16:9.
        EXPECT_NEAR(off->GetTransform()->LocalScale().y, c.want.y / 3, 1e-4f);
        sp->Apply();  // from the recorded scale again, not compounded
        // Only the 16:9 row can tell the difference: compounding would give 3.375 * 1.125, about
        // 3.797, while the other rows have a y factor of 1.
        EXPECT_NEAR(child->GetTransform()->LocalScale().y, c.want.y, 1e-4f);
        Object::Destroy(fx);
        Step();
    }
}

// ---------------------------------------------------------------- click effects

class ClickEffectTest : public VisualHelpersTest {
protected:
    // Saves a live effect as a prefab file in the temp directory and makes that directory the
    // resource root, so the control can load it by name. The root must be set before the first
    // click. The control sits under a canvas because click positions become canvas coordinates.
    void SetUp() override {
        VisualHelpersTest::SetUp();
        GameObject* fx = GameObject::Create("ClickEffect");
        auto* ps = fx->AddComponent<ParticleSystem>();
        // Without looping, 0.5 s of emission plus 0.5 s of lifetime ends an effect within 1 s, or
        // 30 default frames. The waits of 40 and 45 frames below depend on that.
        ps->loop = false;
        ps->duration = 0.5f;
        ps->startLifetime = 0.5f;
        dir.Write("ClickEffect.json", Prefab::FromGameObject(fx)->ToJson());
        Object::DestroyImmediate(fx);
        Resources::SetRoot(dir.Path().string());
        auto* canvas = GameObject::CreateWith<UI::RectTransform>("Canvas")->AddComponent<UI::Canvas>();
        GameObject* go = GameObject::CreateWith<UI::RectTransform>("ClickEffectForm");
        go->GetTransform()->SetParent(canvas->GetTransform(), false);
        ctl = go->AddComponent<ClickEffemtCtl>();
        Step();
    }
    // Press and release get a frame each, so the next click counts as a new press. One click
    // therefore costs two frames.
    void Click(Vector2 at) {
        Input::SetMousePosition({at.x, at.y, 0});
        Input::SetMouseButton(0, true);
        Step();
        Input::SetMouseButton(0, false);
        Step();
    }
    int Children() const { return ctl->GetTransform()->ChildCount(); }
    TestSupport::TempDir dir{"click-effect"};
    ClickEffemtCtl* ctl = nullptr;
};

TEST_F(ClickEffectTest, EffectsRecycleOnePerFrameAndIdleOnesGoOnePerTenSeconds) {
    Click({700, 400});
    Click({100, 100});
    Click({1200, 700});
    ASSERT_EQ(ctl->play_list.size(), 3u);
    EXPECT_EQ(Children(), 3);
    // The canvas origin is the screen centre, here (640, 360), so a click at (700, 400) lands at
    // (60, 40).
    Vector3 first = ctl->play_list[0].gameObject->GetTransform()->LocalPosition();
    EXPECT_NEAR(first.x, 60, 1e-3f);
    EXPECT_NEAR(first.y, 40, 1e-3f);

    // All three finish while the control is paused; then they come back one per frame.
    ctl->isActive = false;
    // 45 frames are 1.5 s, longer than an effect lasts. The paused control leaves the finished
    // effects in play_list, so all three are waiting when it resumes.
    Step(45);
    for (auto& e : ctl->play_list)
        EXPECT_FALSE(e.IsPlaying());
    ctl->isActive = true;
    for (std::size_t left : {2u, 1u, 0u}) {
        Step();
        EXPECT_EQ(ctl->play_list.size(), left);
        EXPECT_EQ(ctl->unplay_list.size(), 3 - left);
    }
    for (auto& e : ctl->unplay_list)
        EXPECT_FALSE(e.gameObject->ActiveSelf());

    // A click reuses an idle effect: no new object.
    Click({640, 360});
    EXPECT_EQ(ctl->unplay_list.size(), 2u);
    EXPECT_EQ(Children(), 3);
    Step(40);
    EXPECT_EQ(ctl->unplay_list.size(), 3u);

    // Shrinking: one idle effect destroyed each time the timer passes 10 s.
    ctl->timer = 0;
    Step(290);  // 9.67 s
    EXPECT_EQ(ctl->unplay_list.size(), 3u);
    // The timer passes 10 s around frame 300 of these 310, so about 10 frames already count
    // towards the next interval. The 270 that follow make about 280, or 9.33 s, which is too few
    // to destroy another effect.
    Step(20);  // 10.33 s
    EXPECT_EQ(ctl->unplay_list.size(), 2u);
    EXPECT_EQ(Children(), 2);
    Step(270);  // 9.33 s since the last one went (or less)
    EXPECT_EQ(ctl->unplay_list.size(), 2u);
    Step(30);  // 10.33 s
    EXPECT_EQ(ctl->unplay_list.size(), 1u);
}

// At a time scale of 0, scaled time would leave the timer at 0; 30 unscaled frames of 1/30 s bring
// it to 1.
TEST_F(ClickEffectTest, TheTimerRunsOnUnscaledTime) {
    Time::SetTimeScale(0);
    ctl->timer = 0;
    Step(30);
    EXPECT_NEAR(ctl->timer, 1, 1e-3f);
}

TEST_F(ClickEffectTest, AMissingResourceIsReportedAndTheEffectSkipped) {
    TestSupport::TempDir empty{"no-click-effect"};
    // Loaded resources are dropped before the root moves, or a copy from the fixture's directory
    // could still answer for the missing one.
    Resources::UnloadAll();
    Resources::SetRoot(empty.Path().string());
    TestSupport::ConsoleCapture console;
    Click({640, 360});
    EXPECT_TRUE(ctl->play_list.empty());
    EXPECT_EQ(Children(), 0);
    bool said = false;
    for (const auto& line : console.AllTexts())
        said = said || line.find("\"ClickEffect\" is missing") != std::string::npos;
    EXPECT_TRUE(said);
}

// ---------------------------------------------------------------- material fade

class FadeTest : public VisualHelpersTest {
protected:
    // One material is shared by the ground and the hero, the other hangs on the hero alone and has
    // a colour that must stay untouched. Two renderers are thus enough to test sharing, selection
    // and restoring.
    void SetUp() override {
        VisualHelpersTest::SetUp();
        shared = std::make_shared<Material>();
        shared->SetFloat("_Alpha", 1);
        shared->SetColor("_Color", {1, 0.5f, 0.25f, 1});
        shared->SetColor("_TintColor", {0.8f, 0.8f, 0.8f, 0.5f});
        own = std::make_shared<Material>();
        own->SetColor("_BaseColor", {0.5f, 0.5f, 1, 1});
        own->SetColor("_Other", {0.3f, 0.3f, 0.3f, 1});  // not a faded property
        scene = GameObject::Create("Scene");
        MakeRenderer("Ground", scene, {shared});
        hero = GameObject::Create("Hero");
        MakeRenderer("Body", hero, {shared, own});
        fade = GameObject::Create("Fader")->AddComponent<Fade>();
        fade->sceneRoot = scene;
        Step();
    }
    void MakeRenderer(const char* name, GameObject* parent, std::vector<std::shared_ptr<Material>> m) {
        GameObject* go = GameObject::Create(name);
        go->GetTransform()->SetParent(parent->GetTransform(), false);
        go->AddComponent<UI::MeshRenderer>()->SetSharedMaterials(std::move(m));
    }
    void ExpectOriginals() {
        EXPECT_FLOAT_EQ(shared->GetFloat("_Alpha"), 1);
        EXPECT_EQ(shared->GetColor("_Color"), Color(1, 0.5f, 0.25f, 1));
        EXPECT_EQ(shared->GetColor("_TintColor"), Color(0.8f, 0.8f, 0.8f, 0.5f));
        EXPECT_EQ(own->GetColor("_BaseColor"), Color(0.5f, 0.5f, 1, 1));
    }
    std::shared_ptr<Material> shared, own;
    GameObject* scene = nullptr;
    GameObject* hero = nullptr;
    Fade* fade = nullptr;
};

TEST_F(FadeTest, FadeInDimsToMaskValAndFadeOutReturnsToTheRecordedValues) {
    fade->FadeIn({hero->GetTransform()});
    EXPECT_EQ(fade->mats.size(), 2u);  // the shared material once
    // 31 frames are a little over 1 s, enough for the whole fade. The values shrink by the factor
    // 0.2, so green in "_Color" goes from 0.5 to 0.1.
    Step(31);
    EXPECT_NEAR(shared->GetFloat("_Alpha"), 0.2f, 1e-5f);
    Color c = shared->GetColor("_Color");
    EXPECT_NEAR(c.r, 0.2f, 1e-5f);
    EXPECT_NEAR(c.g, 0.1f, 1e-5f);
    EXPECT_NEAR(c.a, 0.2f, 1e-5f);
    EXPECT_NEAR(own->GetColor("_BaseColor").b, 0.2f, 1e-5f);
    EXPECT_EQ(own->GetColor("_Other"), Color(0.3f, 0.3f, 0.3f, 1));
    fade->FadeOut();
    Step(31);
    ExpectOriginals();
}

TEST_F(FadeTest, EarlyOrRepeatedFadesDoNotDrift) {
    struct Case {
        const char* what;
        int framesIn;
        int fadeIns;
    } cases[] = {{"fade-out half-way through the fade-in", 15, 1}, {"two fade-ins, one fade-out", 31, 2}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.fadeIns; ++i) {
            fade->FadeIn({hero->GetTransform()});
            Step(c.framesIn);
        }
        EXPECT_LT(shared->GetFloat("_Alpha"), 1) << c.what;
        if (c.fadeIns > 1) {
            EXPECT_NEAR(shared->GetFloat("_Alpha"), 0.2f, 1e-5f) << c.what;
        }
        fade->FadeOut();
        Step(31);
        ExpectOriginals();
    }
}

TEST_F(FadeTest, TimeScaleZeroAndMaskValZeroStayFinite) {
    Time::SetTimeScale(0);
    fade->maskVal = 0;
    fade->FadeIn({hero->GetTransform()});
    EXPECT_TRUE(std::isfinite(fade->afterScaletime));
    Step(31);  // unscaled time still moves the fade
    EXPECT_FLOAT_EQ(shared->GetFloat("_Alpha"), 0);
    EXPECT_EQ(shared->GetColor("_Color"), Color(0, 0, 0, 0));
    // Values that have reached 0 cannot be scaled back up, so this fade-out can succeed only from
    // recorded originals.
    fade->FadeOut();
    Step(31);
    ExpectOriginals();
}

// After ten frames the fade is still under way. The materials outlive the fader, since the fixture
// holds them too, so the destruction itself has to put their values back.
TEST_F(FadeTest, DestroyingTheFaderLeavesSharedMaterialsAsItFoundThem) {
    fade->FadeIn({hero->GetTransform()});
    Step(10);
    Object::Destroy(fade->GetGameObject());
    Step(2);
    ExpectOriginals();
}

// ---------------------------------------------------------------- camera-triggered visibility

TEST_F(VisualHelpersTest, ClipObjShowsItsContentOnlyWhileTheMainCameraIsInside) {
    GameObject* zone = GameObject::Create("Zone");
    auto* trigger = zone->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    // A size of 10 reaches 5 units to each side, so x = 3 is inside and 100 and -100 are far
    // outside. Player and camera start on opposite sides, clear of the zone and of each other.
    trigger->size = {10, 10, 10};
    GameObject* tree = GameObject::Create("Tree");
    tree->GetTransform()->SetParent(zone->GetTransform(), false);
    auto* r = tree->AddComponent<UI::MeshRenderer>();
    GameObject* label = GameObject::CreateWith<UI::RectTransform>("Label");
    label->GetTransform()->SetParent(zone->GetTransform(), false);
    auto* g = label->AddComponent<UI::Image>();
    zone->AddComponent<ClipObj>();
    GameObject* player = GameObject::Create("Player");
    player->SetTag("Player");
    player->AddComponent<BoxCollider>();
    player->GetTransform()->SetPosition({100, 0, 0});
    GameObject* cam = GameObject::Create("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<BoxCollider>();
    cam->GetTransform()->SetPosition({-100, 0, 0});
    Step(2);
    EXPECT_FALSE(r->Enabled());
    EXPECT_FALSE(g->Enabled());

    player->GetTransform()->SetPosition({0, 0, 0});  // another tag: ignored
    Step(2);
    EXPECT_FALSE(r->Enabled());
    cam->GetTransform()->SetPosition({3, 0, 0});
    Step(2);
    EXPECT_TRUE(r->Enabled());
    EXPECT_TRUE(g->Enabled());
    cam->GetTransform()->SetPosition({-100, 0, 0});
    Step(2);
    EXPECT_FALSE(r->Enabled());
    EXPECT_FALSE(g->Enabled());
}

TEST_F(VisualHelpersTest, SceneObjectRenderHidesItsObjectWhenItComesIntoView) {
    GameObject* camGo = GameObject::Create("Camera");
    auto* cam = camGo->AddComponent<UI::Camera>();
    cam->orthographicSize = 5;
    camGo->GetTransform()->SetPosition({0, 0, -10});
    GameObject* tree = GameObject::Create("Tree");
    auto* r = tree->AddComponent<UI::MeshRenderer>();
    tree->AddComponent<SceneObjectRender>();
    tree->GetTransform()->SetPosition({100, 0, 0});  // out of view
    Step(2);
    EXPECT_TRUE(tree->ActiveSelf());
    EXPECT_FALSE(UI::Visibility::IsVisible(*r));
    tree->GetTransform()->SetPosition({1, 1, 0});
    Step();
    EXPECT_TRUE(UI::Visibility::IsVisible(*r));
    EXPECT_FALSE(tree->ActiveSelf());  // seen: hidden
    // Shown again when out of every camera's view; a camera that culls its layer does not count.
    tree->SetActive(true);
    tree->SetLayer(4);
    // All bits are set except bit 4, the tree's new layer. The tree is still at (1, 1), within the
    // view, so the mask alone makes it invisible.
    cam->cullingMask = ~(1 << 4);
    Step();
    EXPECT_FALSE(UI::Visibility::IsVisible(*r));
    EXPECT_TRUE(tree->ActiveSelf());
}

// ---------------------------------------------------------------- small components and guide geometry

TEST_F(VisualHelpersTest, SpeedKnobsAndFlyActEachFrame) {
    GameObject* go = GameObject::Create("Hero");
    auto* anim = go->AddComponent<Animator>();
    auto* ps = go->AddComponent<ParticleSystem>();
    go->AddComponent<ChrSpeed>()->mySpeed = 0.5f;
    go->AddComponent<PTspeed>()->mSpeed = 2;
    go->AddComponent<fly>();
    go->GetTransform()->SetLocalEulerAngles({0, 90, 0});  // own z points along world x
    Step(3);
    EXPECT_FLOAT_EQ(anim->Speed(), 0.5f);
    EXPECT_FLOAT_EQ(ps->SimulationSpeed(), 2);
    // Three frames add up to -1.2, or 0.4 a frame backwards along the object's own z. World z
    // staying at 0 shows that the move follows the object's axis.
    EXPECT_NEAR(go->GetTransform()->Position().x, -1.2f, 1e-4f);
    EXPECT_NEAR(go->GetTransform()->Position().z, 0, 1e-4f);
    // Made last because it changes the global time scale, which could affect the components
    // measured above.
    GameObject::Create("Speed")->AddComponent<Playspeed>()->mySpeed = 0.25f;
    Step();
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.25f);
}

TEST_F(VisualHelpersTest, NewBehaviourScriptScattersCopiesInTheirRanges) {
    GameObject* tree = GameObject::Create("Tree");
    GameObject* spawner = GameObject::Create("Spawner");
    // Inactive until the fields are set, so the copies are made with these values and not with the
    // defaults.
    spawner->SetActive(false);
    auto* s = spawner->AddComponent<NewBehaviourScript>();
    s->obj = tree;
    s->NO = 4;
    s->MinRange = 0;
    s->MaxRange = 1;
    spawner->SetActive(true);
    Step();
    std::vector<GameObject*> copies;
    // Copies are known by a name that begins with "Tree". The loop below relies on their being
    // listed in the order they were made.
    for (GameObject* go : GameObject::FindObjectsOfType<GameObject>())
        if (go != tree && go->Name().rfind("Tree", 0) == 0) copies.push_back(go);
    ASSERT_EQ(copies.size(), 4u);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        Vector3 p = copies[i]->GetTransform()->Position();
        // The range of 0 to 1 moves on by one per copy, so the fourth, with i = 3, lies between 3
        // and 4.
        EXPECT_GE(p.x, static_cast<float>(i));
        EXPECT_LE(p.x, static_cast<float>(i) + 1);
        EXPECT_GE(p.z, static_cast<float>(i));
        EXPECT_LE(p.z, static_cast<float>(i) + 1);
        EXPECT_EQ(p.y, 0);
        EXPECT_LT(Quaternion::Angle(copies[i]->GetTransform()->Rotation(), Quaternion::Euler(-90, 0, 0)),
                  0.01f);
    }
}

TEST_F(VisualHelpersTest, GuideSmoothingSettlesOnTheTargetWithoutOvershoot) {
    auto* guide = GameObject::Create("Guide")->AddComponent<NoviceGuide>();
    Step();
    float v = 10;
    float last = v;
    for (int i = 0; i < 120; ++i) {
        // Each result is the next input, one call per frame. 120 frames make 4 s, more than 13
        // times the smoothing time of 0.3 s, which leaves ample time to settle.
        v = guide->GetSmoothDamp(v, 2, 0.3f);
        EXPECT_LE(v, last);
        EXPECT_GE(v, 2);
        last = v;
        Step();
    }
    EXPECT_NEAR(v, 2, 1e-3f);
    auto corners = guide->GetVectors();
    for (const auto& c : corners)
        EXPECT_EQ(c, Vector3(-4.5f, 4.5f, 40));

    auto* canvas = GameObject::CreateWith<UI::RectTransform>("Canvas")->AddComponent<UI::Canvas>();
    auto* rt =
        static_cast<UI::RectTransform*>(GameObject::CreateWith<UI::RectTransform>("Hole")->GetTransform());
    rt->SetParent(canvas->GetTransform(), false);
    rt->SetSizeDelta({100, 50});
    Step();
    // The corners are returned and also kept in the guide. A 100 x 50 rectangle centred on (640,
    // 360) spans x 590 to 690 and y 335 to 385; index 0 is the lower left corner, index 2 the
    // upper right.
    auto wc = guide->GetWorldCorners(rt);
    EXPECT_EQ(guide->corners, wc);
    EXPECT_NEAR(wc[0].x, 590, 1e-3f);
    EXPECT_NEAR(wc[0].y, 335, 1e-3f);
    EXPECT_NEAR(wc[2].x, 690, 1e-3f);
    EXPECT_NEAR(wc[2].y, 385, 1e-3f);
    Vector3 local = NoviceGuide::ScreenPointToLocalPointInRectangle(
        static_cast<UI::RectTransform*>(canvas->GetTransform()), {700, 400, 9}, nullptr);
    EXPECT_EQ(local, Vector3(60, 40, 0));
}

}  // namespace
