/*
 * Plays UI tweens with fixed time steps and checks the values they write after chosen frames. A
 * test fills a component's actions with tween assets under text keys and starts Play as a
 * coroutine on a host object; the start values are written at once, and each runtime step then
 * moves the tweens on. The set-up must hand the host to Global before anything plays, and the
 * tear-down clears Global again before the base fixture goes. Later tests fly the children of a
 * row to their places, and the last builds tween assets from JSON records without a scene.
 */
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "framework/core/Global.h"
#include "framework/ui/TweenAmin.h"
#include "framework/ui/UITweens.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/ui/UITestSupport.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Framework::UI;
using Framework::Core::Global;

namespace {

// Has no behaviour of its own; the tests need a component that can own coroutines, and Global is
// given the same one.
class Host : public MonoBehaviour {};

class TweenAminTest : public UITest::UIFixture {
protected:
    Canvas* canvas = nullptr;
    Host* host = nullptr;
    std::vector<std::string> warnings;

    void SetUp() override {
        UIFixture::SetUp();
        // Keeps warnings only, so a test can count them without other log lines getting in. The
        // message is a view, hence the copy into a string.
        Console::SetSink([this](LogType type, std::string_view m) {
            if (type == LogType::Warning) warnings.emplace_back(m);
        });
        canvas = MakeCanvas("Canvas");
        host = GameObject::Create("[Main]")->AddComponent<Host>();
        Global::Init(nullptr, host, nullptr, {});
    }
    void TearDown() override {
        // Global was given the host, so it is cleared before the base fixture takes the scene
        // down.
        Global::ClearAll();
        UIFixture::TearDown();
    }
    // With the default step of 0.1 s, a tween of 0.5 s takes five frames after the one in which it
    // begins.
    void Step(int frames = 1, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i)
            runtime->Step(dt);
    }
    UITweenAmin* MakeAmin(const char* name) {
        RectTransform* rt = MakeBox(name, canvas->GetTransform(), {0, 0}, {100, 100});
        return rt->GetGameObject()->AddComponent<UITweenAmin>();
    }
    static std::shared_ptr<FadeEaseTween> Fade(float from, float to, float duration) {
        auto a = std::make_shared<FadeEaseTween>();
        a->_source = from;
        a->_target = to;
        a->_duration = duration;
        // Linear easing makes the value proportional to the time passed, so expected values are
        // simply elapsed / duration.
        a->_ease = static_cast<int>(Ease::Linear);
        return a;
    }
    // The coroutine belongs to the host and not to the panel being animated. It runs up to its
    // first wait inside this call, so the start values can be checked without a step.
    Coroutine Play(UITweenAmin* amin, const char* key) { return host->StartCoroutine(amin->Play(key)); }
};

TEST_F(TweenAminTest, ShowPlaysForwardsAndHideBackwardsFrameByFrame) {
    UITweenAmin* amin = MakeAmin("Panel");
    auto* group = amin->GetGameObject()->AddComponent<CanvasGroup>();
    auto move = std::make_shared<MoveEaseTween>();
    move->_moveType = MoveTweenType::AnchorPos;
    move->_moveAxis = static_cast<int>(MoveTweenAxis::Y);
    // Only y is flagged below. The 999 in x would show at once if a tween wrote an axis it was not
    // told to move; x has to stay at 30.
    move->_source = {999, -100, 0};
    move->_target = {999, 0, 0};
    move->_duration = 0.5f;
    move->_ease = static_cast<int>(Ease::Linear);
    auto rt = static_cast<RectTransform*>(amin->GetTransform());
    rt->SetAnchoredPosition({30, 0});
    // Bars separate the keys, spaces around them do not count, and a leading minus plays the
    // action backwards for that key. Both spellings must therefore behave alike.
    amin->_actions = {{" show | -hide ", 0, Fade(0, 1, 0.5f)}, {"show|-hide", 0, move}};

    Coroutine show = Play(amin, "show");
    // The reset is immediate; the tweens begin after one frame.
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
    UITest::ExpectNear(rt->AnchoredPosition(), {30, -100});
    // The first entry is the frame in which the tweens begin, still at the start value. After that
    // each frame adds 0.1 / 0.5 = 0.2, so in frame 3 alpha is 0.4 and y is -60.
    const float alpha[] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1};
    for (int f = 0; f < 6; ++f) {
        Step();
        EXPECT_NEAR(group->Alpha(), alpha[f], 1e-4f) << "frame " << f + 1;
        EXPECT_NEAR(rt->AnchoredPosition().y, -100 + 100 * alpha[f], 1e-3f) << "frame " << f + 1;
        EXPECT_NEAR(rt->AnchoredPosition().x, 30, 1e-4f) << "only the flagged axis moves";
    }
    // Play needs one more frame after the last value is written before it counts as done.
    Step();
    EXPECT_TRUE(show.IsDone());

    Coroutine hide = Play(amin, "hide");
    EXPECT_FLOAT_EQ(group->Alpha(), 1) << "backwards starts at the target";
    for (int f = 0; f < 6; ++f) {
        Step();
        EXPECT_NEAR(group->Alpha(), 1 - alpha[f], 1e-4f) << "frame " << f + 1;
        // Backwards, y runs from 0 to -100: in frame 3 it is -40, while alpha is 0.6.
        EXPECT_NEAR(rt->AnchoredPosition().y, -100 * alpha[f], 1e-3f) << "frame " << f + 1;
    }
    Step();
    EXPECT_TRUE(hide.IsDone());
}

TEST_F(TweenAminTest, ADelayedActionStartsAfterTheFrameWaitAndPlayWaitsForTheSlowest) {
    UITweenAmin* amin = MakeAmin("Panel");
    auto* group = amin->GetGameObject()->AddComponent<CanvasGroup>();
    auto* img = amin->GetGameObject()->AddComponent<Image>();
    auto colour = std::make_shared<ColorEaseTween>();
    colour->_source = Color(0, 0, 0, 1);
    colour->_target = Color(1, 1, 1, 1);
    colour->_duration = 0.2f;
    colour->_ease = static_cast<int>(Ease::Linear);
    amin->_actions = {{"show", 0.3f, Fade(0, 1, 0.2f)}, {"show", 0, colour}};
    Coroutine show = Play(amin, "show");
    const float dt = 0.0625f;  // exact in binary, so the frame of the 0.3 s mark is plain
    Step(1, dt);               // the one-frame wait; the actions start here (t = 0.0625)
    // The delayed action starts in the first frame at least 0.3 s later (frame 6,
    // t = 0.375); its tween moves from the frame after.
    for (int f = 2; f <= 6; ++f) {
        Step(1, dt);
        EXPECT_FLOAT_EQ(group->Alpha(), 0) << "frame " << f;
        // The colour began in frame 1 at t = 0.0625. Frame 4 is t = 0.25, so 0.1875 of 0.2 s have
        // passed: 0.9375. One frame later the time is past the end and the value stops at 1.
        if (f == 4) {
            EXPECT_NEAR(img->GetColor().r, 0.9375f, 1e-4f) << "the colour takes its own 0.2 s";
        }
        if (f == 5) {
            EXPECT_NEAR(img->GetColor().r, 1, 1e-4f);
        }
    }
    Step(1, dt);
    // One frame of the fade has passed: 0.0625 / 0.2 = 0.3125.
    EXPECT_NEAR(group->Alpha(), 0.3125f, 1e-4f) << "frame 7";
    EXPECT_FALSE(show.IsDone());
    Step(3, dt);
    EXPECT_NEAR(group->Alpha(), 1, 1e-4f);
    Step(1, dt);
    EXPECT_TRUE(show.IsDone()) << "Play ends with its slowest action";
}

TEST_F(TweenAminTest, APlayWithoutMatchingActionsEndsAfterOneFrame) {
    UITweenAmin* amin = MakeAmin("Panel");
    amin->_actions = {{"open", 0, Fade(0, 1, 1)}};
    Coroutine c = Play(amin, "show");
    // The one-frame wait comes even when no action fits the key, so the coroutine is still running
    // here.
    EXPECT_TRUE(c.IsRunning());
    Step();
    EXPECT_TRUE(c.IsDone());
}

TEST_F(TweenAminTest, AHideStartedDuringAShowEndsAsTheHideSays) {
    UITweenAmin* amin = MakeAmin("Panel");
    auto* group = amin->GetGameObject()->AddComponent<CanvasGroup>();
    auto scale = std::make_shared<ScaleEaseTween>();
    scale->_scaleAxis = 7;
    // The show's reset writes this scale at once, although the action itself waits 0.5 s. The hide
    // has no scale action, so it is still the scale at the end.
    scale->_source = {0.5f, 0.5f, 1};
    scale->_target = {1, 1, 1};
    scale->_duration = 0.4f;
    // The show's fade is the longer one, and one of its actions is still in its delay.
    amin->_actions = {{"show", 0, Fade(0, 1, 2)}, {"show", 0.5f, scale}, {"hide", 0, Fade(1, 0, 0.3f)}};
    Coroutine show = Play(amin, "show");
    // The fade begins in the first of these frames, so 0.3 s of its 2 s have passed and alpha is
    // about 0.15. The scale action is still waiting.
    Step(4);
    EXPECT_GT(group->Alpha(), 0.1f);
    Coroutine hide = Play(amin, "hide");
    Step(2);
    EXPECT_TRUE(show.IsDone()) << "the hide's reset stopped the show's fade";
    // Three seconds, longer than the show's fade of 2 s: if that fade were still alive, it would
    // have written over the hide's 0 by now.
    Step(30);
    EXPECT_TRUE(hide.IsDone());
    EXPECT_FLOAT_EQ(group->Alpha(), 0) << "the old fade no longer writes";
    // The delayed show action ended without playing.
    UITest::ExpectNear(amin->GetTransform()->LocalScale(), {0.5f, 0.5f, 1});
}

TEST_F(TweenAminTest, AShowStartedDuringAHideEndsShown) {
    UITweenAmin* amin = MakeAmin("Panel");
    // There is no CanvasGroup here, so the fade works on the alpha of the image's colour.
    auto* img = amin->GetGameObject()->AddComponent<Image>();
    // The hide runs two fades on the same image, the short one backwards and one of 3 s. The long
    // one is still running when the show starts again.
    amin->_actions = {{"show|-hide", 0, Fade(0, 1, 0.3f)}, {"hide", 0, Fade(1, 0, 3)}};
    Play(amin, "show");
    Step(6);
    ASSERT_NEAR(img->GetColor().a, 1, 1e-4f);
    Play(amin, "hide");
    Step(3);
    Coroutine show = Play(amin, "show");
    // Four seconds outlast the hide's 3 s fade. Had it survived the new show, it would have pulled
    // alpha down to 0.
    Step(40);
    EXPECT_TRUE(show.IsDone());
    EXPECT_NEAR(img->GetColor().a, 1, 1e-4f) << "the graphic's fade of the hide was stopped";
}

TEST_F(TweenAminTest, ScaleWithOnlyYPlaysTheFlaggedAxisBothWays) {
    UITweenAmin* amin = MakeAmin("Pop");
    auto scale = std::make_shared<ScaleEaseTween>();
    scale->_scaleAxis = static_cast<int>(ScaleTweenAxis::Y);
    // The 3s belong to axes that are not flagged, so they must never reach the transform, whose x
    // and z stay at 2 and 1.
    scale->_source = {3, 0, 3};
    scale->_target = {3, 1.5f, 3};
    scale->_duration = 0.2f;
    amin->_actions = {{"show|-hide", 0, scale}};
    amin->GetTransform()->SetLocalScale({2, 1, 1});
    Play(amin, "show");
    // The reset replaces the y scale of 1 with the source's 0 before any frame runs.
    UITest::ExpectNear(amin->GetTransform()->LocalScale(), {2, 0, 1});
    Step(5);
    UITest::ExpectNear(amin->GetTransform()->LocalScale(), {2, 1.5f, 1});
    Play(amin, "hide");
    UITest::ExpectNear(amin->GetTransform()->LocalScale(), {2, 1.5f, 1});
    Step(5);
    UITest::ExpectNear(amin->GetTransform()->LocalScale(), {2, 0, 1});
}

TEST_F(TweenAminTest, RotationTurnsTheLocalAnglesUnderARotatedParent) {
    RectTransform* parent = MakeBox("Tilted", canvas->GetTransform(), {0, 0}, {10, 10});
    parent->SetLocalEulerAngles({0, 0, 30});
    RectTransform* rt = MakeBox("Needle", parent, {0, 0}, {10, 10});
    auto* amin = rt->GetGameObject()->AddComponent<UITweenAmin>();
    auto rot = std::make_shared<RotationEaseTween>();
    rot->_rotationAxis = static_cast<int>(RotationTweenAxis::Z);
    rot->_source = {0, 0, 0};
    rot->_target = {0, 0, 90};
    rot->_duration = 0.2f;
    amin->_actions = {{"show", 0, rot}};
    Play(amin, "show");
    EXPECT_NEAR(rt->LocalEulerAngles().z, 0, 1e-3f);
    Step(5);
    EXPECT_NEAR(rt->LocalEulerAngles().z, 90, 1e-2f);
    // The tween turns the local angle, so the parent's tilt is added on top: 30 + 90 = 120 in the
    // world.
    EXPECT_NEAR(rt->EulerAngles().z, 120, 1e-2f);
}

TEST_F(TweenAminTest, AKeyListedTwiceCountsOnceWithOneWarning) {
    UITweenAmin* amin = MakeAmin("Panel");
    auto* group = amin->GetGameObject()->AddComponent<CanvasGroup>();
    amin->_actions = {{"show|show|-hide", 0, Fade(0, 1, 0.2f)}};
    Coroutine c = Play(amin, "show");
    Step(4);
    EXPECT_TRUE(c.IsDone());
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
    Play(amin, "hide");
    Step(4);
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
    // Still one warning after a show and a hide: the repeated key is reported once and not at each
    // play.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("show|show|-hide"), std::string::npos);

    bool backwards = false;
    // The empty part between the bars and the blank one at the end are dropped, so an empty key
    // matches nothing. The minus only marks the direction, so "-b" is no key either. Matches does
    // not need a tween.
    TweenAminAction a{" a || -b |  ", 0, nullptr};
    EXPECT_TRUE(a.Matches("a", backwards));
    EXPECT_FALSE(backwards);
    EXPECT_TRUE(a.Matches("b", backwards));
    EXPECT_TRUE(backwards);
    EXPECT_FALSE(a.Matches("", backwards));
    EXPECT_FALSE(a.Matches("-b", backwards));
}

TEST_F(TweenAminTest, ColourWithoutAGraphicLogsAndPlaysNothing) {
    TestSupport::ConsoleCapture console;
    UITweenAmin* amin = MakeAmin("Bare");
    amin->_actions = {{"show", 0, std::make_shared<ColorEaseTween>()}};
    Coroutine c = Play(amin, "show");
    // The message is already there before any frame has run, so it comes from the immediate part
    // of Play. The play still ends normally.
    EXPECT_EQ(console.AllTexts(), std::vector<std::string>{"颜色组件null!!!!"});
    Step(2);
    EXPECT_TRUE(c.IsDone());
}

TEST_F(TweenAminTest, ActivePlaySwitchesTheItemAroundItsActions) {
    UITweenAmin* amin = MakeAmin("Panel");
    auto* group = amin->GetGameObject()->AddComponent<CanvasGroup>();
    amin->_actions = {{"activate|-deactivate", 0, Fade(0, 1, 0.2f)}};
    GameObject* item = amin->GetGameObject();

    amin->ActivePlay(item, "activate");  // already active: nothing plays
    EXPECT_FALSE(amin->onPlaying);
    // A reset for "activate" would have set alpha to 0; the 1 shows that nothing was touched.
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
    Step();

    amin->ActivePlay(item, "deactivate");
    EXPECT_TRUE(amin->onPlaying);
    // "deactivate" plays the fade backwards, so it starts at the target value, 1.
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
    amin->ActivePlay(item, "activate");  // ignored while one runs
    Step();
    // 0.1 of 0.2 s after a single step. Play would still be at its start value here, because it
    // waits one frame first.
    EXPECT_NEAR(group->Alpha(), 0.5f, 1e-4f) << "no frame between reset and play";
    EXPECT_TRUE(item->ActiveSelf());
    Step(2);
    // The item stays active while it fades and is switched off only when its actions have ended.
    EXPECT_FALSE(item->ActiveSelf());
    EXPECT_FALSE(amin->onPlaying);

    amin->ActivePlay(item, "deactivate");  // inactive: nothing plays
    EXPECT_FALSE(amin->onPlaying);
    amin->ActivePlay(item, "activate");
    EXPECT_TRUE(item->ActiveSelf());
    // For "activate" the order is reversed: the item is switched on first, with its start value
    // already written, and then fades in.
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
    Step(3);
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
    EXPECT_FALSE(amin->onPlaying);
}

TEST_F(TweenAminTest, FormAnimationsPlayEveryComponentOfTheFormInactiveOnesIncluded) {
    RectTransform* form = MakeBox("Form", canvas->GetTransform(), {0, 0}, {100, 100});
    RectTransform* child = MakeBox("Child", form, {0, 0}, {10, 10});
    // Switched off before the play, so the child is found only if the search covers inactive
    // objects too.
    child->GetGameObject()->SetActive(false);
    auto* a1 = form->GetGameObject()->AddComponent<UITweenAmin>();
    auto* a2 = child->GetGameObject()->AddComponent<UITweenAmin>();
    auto* g1 = form->GetGameObject()->AddComponent<CanvasGroup>();
    auto* g2 = child->GetGameObject()->AddComponent<CanvasGroup>();
    a1->_actions = {{"show", 0, Fade(0, 1, 0.2f)}};
    a2->_actions = {{"show", 0.2f, Fade(0, 1, 0.2f)}};
    EXPECT_EQ(FormAnimations::Collect(form->GetGameObject()), (std::vector<UITweenAmin*>{a1, a2}));
    Coroutine c = host->StartCoroutine(FormAnimations::Play(host, form->GetGameObject(), "show"));
    Step(4);
    EXPECT_FLOAT_EQ(g1->Alpha(), 1);
    EXPECT_TRUE(child->GetGameObject()->ActiveSelf()) << "an action switches its object on";
    // The form's own fade is over, but the child waits 0.2 s before a fade of the same length, and
    // the play lasts until both are done.
    EXPECT_FALSE(c.IsDone());
    Step(3);
    EXPECT_FLOAT_EQ(g2->Alpha(), 1);
    EXPECT_TRUE(c.IsDone());
}

TEST_F(TweenAminTest, AComponentOnAPlainTransformRemovesItself) {
    GameObject* go = GameObject::Create("Plain");
    // This object has a plain Transform and no RectTransform. The component is gone after one
    // frame.
    go->AddComponent<UITweenAmin>();
    Step();
    EXPECT_EQ(go->GetComponent<UITweenAmin>(), nullptr);
}

// ---------------------------------------------------------------- EaseMoveTween

class EaseMoveTweenTest : public TweenAminTest {
protected:
    EaseMoveTween* row = nullptr;
    // In the order of the positions given to MakeRow, which need not be their order along x.
    std::vector<Transform*> kids;
    void MakeRow(std::vector<float> xs) {
        RectTransform* r = MakeBox("Row", canvas->GetTransform(), {0, 0}, {500, 50});
        row = r->GetGameObject()->AddComponent<EaseMoveTween>();
        for (float x : xs) {
            RectTransform* k = MakeBox("Item", r, {0, 0}, {10, 10});
            // The y of 5 is there to be kept, since only x is animated. The x set here is where
            // the child has to arrive.
            k->SetLocalPosition({x, 5, 0});
            kids.push_back(k);
        }
    }
};

TEST_F(EaseMoveTweenTest, ChildrenFlyInOrderOfTheirXAndTheCallbackRunsOnce) {
    MakeRow({100, -50, 20});
    row->_speed = 0.1f;  // 1,000 units per second
    row->_intervalTime = 0.1f;
    row->_ease = static_cast<int>(Ease::Linear);
    int calls = 0;
    // Every active child is put at x = 800 within this call, before the first frame, and flies
    // from there to its old place.
    row->ActivePlay(800, [&] { ++calls; });
    for (Transform* k : kids) {
        EXPECT_FLOAT_EQ(k->LocalPosition().x, 800);
        EXPECT_FLOAT_EQ(k->LocalPosition().y, 5);
        EXPECT_TRUE(k->GetGameObject()->ActiveSelf());
    }
    // Record the frame in which each child leaves x = 800.
    std::vector<int> left(3, -1);
    int doneFrame = -1;
    for (int f = 1; f <= 30; ++f) {
        runtime->Step(0.05f);
        for (int i = 0; i < 3; ++i)
            if (left[i] < 0 && kids[i]->LocalPosition().x < 800) left[i] = f;
        // Only the first frame with a callback is recorded; calls itself shows whether more came
        // later.
        if (calls && doneFrame < 0) {
            doneFrame = f;
            EXPECT_FLOAT_EQ(kids[0]->LocalPosition().x, 100)
                << "the callback comes when the child at 100 arrived";
        }
    }
    EXPECT_LT(left[1], left[2]) << "-50 before 20";
    EXPECT_LT(left[2], left[0]) << "20 before 100";
    EXPECT_EQ(left[2] - left[1], 2) << "one interval (0.1 s) apart";
    EXPECT_EQ(calls, 1);
    // The turns come at 0.1, 0.2 and 0.3 s and the flights take 0.85, 0.78 and 0.7 s. The child at
    // 100 starts last and arrives last, at 1.0 s, which is 20 frames of 0.05 s.
    EXPECT_EQ(doneFrame, 20) << "0.3 s of intervals and 0.7 s of flight";
    EXPECT_FLOAT_EQ(kids[1]->LocalPosition().x, -50);
    EXPECT_FLOAT_EQ(kids[2]->LocalPosition().x, 20);
}

TEST_F(EaseMoveTweenTest, InactiveChildrenAreNotWaitedFor) {
    MakeRow({100, -50, 20});
    kids[0]->GetGameObject()->SetActive(false);
    row->_speed = 0.1f;
    row->_intervalTime = 0.1f;
    int calls = 0;
    row->ActivePlay(800, [&] { ++calls; });
    EXPECT_FALSE(kids[0]->GetGameObject()->ActiveSelf());
    // An inactive child is neither switched on nor moved to the start at 800.
    EXPECT_FLOAT_EQ(kids[0]->LocalPosition().x, 100);
    Step(20);
    // The inactive child never arrives, so the callback can come only if it is left out of the
    // count.
    EXPECT_EQ(calls, 1);
}

TEST_F(EaseMoveTweenTest, NoActiveChildCallsBackAtOnce) {
    MakeRow({});
    int calls = 0;
    row->ActivePlay(800, [&] { ++calls; });
    // With nothing to wait for, the callback runs inside ActivePlay itself, and the frames that
    // follow must not repeat it.
    EXPECT_EQ(calls, 1);
    Step(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(EaseMoveTweenTest, ZeroSpeedMovesEachChildAtItsTurn) {
    MakeRow({100, -50});
    // Distance divided by this speed would not be a finite time, so zero needs a path of its own:
    // each child goes straight to its place when its interval is up. The finite check at the end
    // guards against a bad division.
    row->_speed = 0;
    row->_intervalTime = 0.1f;
    int calls = 0;
    row->ActivePlay(800, [&] { ++calls; });
    Step(4);
    EXPECT_FLOAT_EQ(kids[0]->LocalPosition().x, 100);
    EXPECT_FLOAT_EQ(kids[1]->LocalPosition().x, -50);
    EXPECT_EQ(calls, 1);
    for (Transform* k : kids)
        EXPECT_TRUE(std::isfinite(k->LocalPosition().x));
}

TEST_F(EaseMoveTweenTest, SpringBackOvershootsThenSettles) {
    MakeRow({0});
    row->_speed = 0.1f;
    row->_intervalTime = 0.1f;
    row->_springback = 30;
    row->_ease = 36;
    int calls = 0;
    row->ActivePlay(800, [&] { ++calls; });
    // Starts above any position in the test, so the first frame already replaces it.
    float lowest = 1e9f;
    // 1.2 s in all: 0.1 s of interval and 0.8 s for 800 units leave time for the way back.
    for (int f = 0; f < 60; ++f) {
        runtime->Step(0.02f);
        lowest = std::min(lowest, kids[0]->LocalPosition().x);
    }
    // The child goes past its place at 0 by the full _springback of 30 before it returns.
    EXPECT_NEAR(lowest, -30, 1e-3f);
    EXPECT_FLOAT_EQ(kids[0]->LocalPosition().x, 0);
    EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------- assets as data

TEST(TweenAminAssetTest, AssetsComeFromDataRecords) {
    // The type text selects the class, and the fields are set by name. Numbers become enum values,
    // so 2 arrives as LocalPos, and the arrays become vectors.
    auto rec = RecordAsset::FromJson(
        "ui/anim/pop", R"({"type":"MoveEaseTween","fields":{"_duration":0.3,"_moveType":2,"_moveAxis":3,
            "_source":[1,2,3],"_target":[4,5,6],"_ease":8}})");
    auto asset = TweenAminAsset::FromRecord(*rec);
    // The record gives back a base asset; the cast checks that the right class was made, and the
    // assertion after it keeps a null from being read.
    auto* move = dynamic_cast<MoveEaseTween*>(asset.get());
    ASSERT_NE(move, nullptr);
    EXPECT_FLOAT_EQ(move->Duration(), 0.3f);
    EXPECT_EQ(move->_moveType, MoveTweenType::LocalPos);
    EXPECT_EQ(move->_moveAxis, 3);
    EXPECT_EQ(move->_target, Vector3(4, 5, 6));
    EXPECT_EQ(move->_ease, 8);
    auto bad = RecordAsset::FromJson("x", R"({"type":"Other","fields":{}})");
    // An unknown type throws, so a wrong record is noticed on loading and does not yield a null
    // asset.
    EXPECT_THROW(TweenAminAsset::FromRecord(*bad), std::invalid_argument);
}

}  // namespace
