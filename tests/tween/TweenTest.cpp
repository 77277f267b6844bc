// Tweeners under the injected clock: curves over time, kill, target kill,
// loops, delay, unscaled time, auto-kill, callbacks, awaiting from routines and
// targets that go away.
#include <stdexcept>
#include <string>
#include <vector>

#include "TweenSupport.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "tests/support/ConsoleCapture.h"

using namespace Engine;
using namespace TweenTest;

namespace {
// An empty component: routines are started on a component, so a test that awaits needs one on a
// game object.
class Host : public MonoBehaviour {};
}  // namespace

using TweenerTest = TweenFixture;

TEST_F(TweenerTest, InCubicOverOneSecondReadsAnEighthAtHalfTime) {
    Value x;
    int completed = 0;
    auto t = TweenOf(x, 1.0f, 1.0f);
    t->SetEase(Ease::InCubic).OnComplete([&] { ++completed; });
    Run(0.5f);
    EXPECT_NEAR(x(), 0.125f, 1e-4f);
    EXPECT_TRUE(t->IsPlaying());
    Run(0.5f);
    EXPECT_FLOAT_EQ(x(), 1.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t->IsActive());  // auto-killed
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    Run(0.5f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenerTest, TheDefaultCurveIsOutQuad) {
    Value x;
    auto t = TweenOf(x, 10.0f, 1.0f);
    // The getter reports Unset although the curve below is OutQuad: the default is applied when
    // the value is worked out and does not show in the tween's own setting.
    EXPECT_EQ(t->GetEase(), Ease::Unset);
    Run(0.5f);
    EXPECT_NEAR(x(), 7.5f, 1e-3f);  // 10 × (1 − 0.5²)
}

TEST_F(TweenerTest, StartValueIsReadWhenTheTweenStarts) {
    Value x;
    x = 4.0f;
    auto t = TweenOf(x, 8.0f, 1.0f);
    t->SetEase(Ease::Linear);
    x = 6.0f;  // before the first update
    Run(0.5f);
    // Half way from 6 to 8. Had the 4 been taken when the tween was made, this would read 6.
    EXPECT_NEAR(x(), 7.0f, 1e-4f);
    EXPECT_FLOAT_EQ(t->StartValue(), 6.0f);
}

TEST_F(TweenerTest, KillWithoutCompletingFreezesTheValue) {
    Value x;
    bool completed = false, killed = false;
    auto t = TweenOf(x, 1.0f, 1.0f);
    t->SetEase(Ease::Linear).OnComplete([&] { completed = true; }).OnKill([&] { killed = true; });
    Run(0.5f);
    t->Kill(false);
    float frozen = x();
    EXPECT_NEAR(frozen, 0.5f, 1e-4f);
    Run(1.0f);
    EXPECT_EQ(x(), frozen);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(killed);
    EXPECT_FALSE(t->IsActive());
    t->Play();  // a killed tween stays dead
    Run(0.3f);
    EXPECT_EQ(x(), frozen);
}

TEST_F(TweenerTest, KillCompletingJumpsToTheEnd) {
    Value x;
    std::vector<std::string> order;
    auto t = TweenOf(x, 3.0f, 2.0f);
    t->OnComplete([&] { order.push_back("complete"); }).OnKill([&] { order.push_back("kill"); });
    Run(0.2f);
    // Only 0.2 of the 2 seconds have run. Kill(true) writes the end value within the call, then
    // reports completion before the kill, which is the order checked below.
    t->Kill(true);
    EXPECT_FLOAT_EQ(x(), 3.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"complete", "kill"}));
    // Even before its first update (the start value is read first).
    Value y;
    y = 1.0f;
    auto u = TweenOf(y, 2.0f, 1.0f);
    u->Kill(true);
    EXPECT_FLOAT_EQ(y(), 2.0f);
}

TEST_F(TweenerTest, KillByTargetStopsOnlyThatTargetsTweens) {
    int a = 0, b = 0;  // identities only
    Value x, y, z;
    // The address of an int serves as the target: tweens are grouped by pointer, and the value of
    // the int plays no part.
    auto t1 = TweenOf(x, 1.0f, 1.0f, &a);
    auto t2 = TweenOf(y, 1.0f, 1.0f, &a);
    auto t3 = TweenOf(z, 1.0f, 1.0f, &b);
    Run(0.3f);
    EXPECT_TRUE(Tweens::IsTweening(&a));
    EXPECT_EQ(Tweens::TweensOf(&a).size(), 2u);
    EXPECT_EQ(Tweens::Kill(&a), 2);
    EXPECT_FALSE(Tweens::IsTweening(&a));
    EXPECT_TRUE(Tweens::IsTweening(&b));
    float xs = x(), ys = y();
    Run(0.3f);
    EXPECT_EQ(x(), xs);
    EXPECT_EQ(y(), ys);
    EXPECT_GT(z(), 0.5f);
    // With completing: the end values.
    EXPECT_EQ(Tweens::Kill(&b, true), 1);
    EXPECT_FLOAT_EQ(z(), 1.0f);
    EXPECT_EQ(Tweens::Kill(&b), 0);
    EXPECT_EQ(Tweens::Kill(nullptr), 0);
}

TEST_F(TweenerTest, IsTweeningCanLeavePausedTweensOut) {
    int id = 0;
    Value x;
    auto t = TweenOf(x, 1.0f, 1.0f, &id);
    t->Pause();
    EXPECT_TRUE(Tweens::IsTweening(&id));
    EXPECT_FALSE(Tweens::IsTweening(&id, true));
    Run(0.5f);
    EXPECT_EQ(x(), 0.0f);  // paused: not moving
    // Play by target returns the number of tweens it set going. The half second spent paused does
    // not count: from here x needs 0.5 s to reach 0.75 on the default curve.
    EXPECT_EQ(Tweens::Play(&id), 1);
    EXPECT_TRUE(Tweens::IsTweening(&id, true));
    Run(0.5f);
    EXPECT_GT(x(), 0.5f);
}

TEST_F(TweenerTest, RestartLoopsRepeatFromTheStart) {
    Value x;
    int steps = 0, completed = 0;
    auto t = TweenOf(x, 1.0f, 1.0f);
    t->SetEase(Ease::Linear).SetLoops(3).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completed; });
    // Duration covers all the loops: 3 × 1 s.
    EXPECT_FLOAT_EQ(t->Duration(), 3.0f);
    Run(1.5f);
    EXPECT_NEAR(x(), 0.5f, 1e-4f);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(t->CompletedLoops(), 1);
    Run(1.5f);
    EXPECT_FLOAT_EQ(x(), 1.0f);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenerTest, ALongFrameReportsEveryLoopItCrosses) {
    Value x;
    int steps = 0;
    auto t = TweenOf(x, 1.0f, 0.1f);
    t->SetEase(Ease::Linear).SetLoops(10).OnStepComplete([&] { ++steps; });
    // A loop lasts 0.1 s, so this step ends none. The next brings the total to 0.35 s and crosses
    // the ends at 0.1, 0.2 and 0.3 in one frame, leaving the fourth loop half done at 0.5.
    rt.Step(0.05f);
    rt.Step(0.3f);  // 0.35 s: loops 1 to 3 have ended
    EXPECT_EQ(steps, 3);
    EXPECT_NEAR(x(), 0.5f, 1e-3f);
}

TEST_F(TweenerTest, YoyoLoopsComeBack) {
    Value x;
    auto t = TweenOf(x, 1.0f, 1.0f);
    t->SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo);
    Run(0.5f);
    EXPECT_NEAR(x(), 0.25f, 1e-4f);
    Run(1.0f);  // 1.5 s: half way back, on the same curve
    // The way back replays the curve in reverse: half a second from the end it is again 0.5² =
    // 0.25. A fresh InQuad from 1 down to 0 would give 0.75.
    EXPECT_NEAR(x(), 0.25f, 1e-4f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(x(), 0.0f);
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenerTest, EndlessLoopsNeverComplete) {
    Value x;
    bool completed = false;
    auto t = TweenOf(x, 1.0f, 0.5f);
    t->SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] { completed = true; });
    // 10.2 s at 0.5 s a loop makes 20 full loops and 0.2 s of the next, so the value is 0.2 / 0.5
    // = 0.4.
    Run(10.2f);
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_FALSE(completed);
    EXPECT_NEAR(x(), 0.4f, 1e-3f);
    EXPECT_EQ(t->CompletedLoops(), 20);
}

TEST_F(TweenerTest, DelayWaitsThenReadsTheStartValue) {
    Value x;
    bool started = false;
    auto t = TweenOf(x, 10.0f, 1.0f);
    t->SetEase(Ease::Linear).SetDelay(0.3f).OnStart([&] { started = true; });
    Run(0.2f);
    EXPECT_FALSE(started);
    EXPECT_EQ(x(), 0.0f);
    x = 5.0f;   // changed during the delay: the tween starts from here
    Run(0.1f);  // 0.3 s: it starts, at its start value
    EXPECT_TRUE(started);
    // The delay has only just run out, so none of the tween's own time has passed, and the start
    // value is the 5 set above.
    EXPECT_NEAR(x(), 5.0f, 1e-3f);
    Run(0.5f);
    EXPECT_NEAR(x(), 7.5f, 1e-3f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(x(), 10.0f);
    EXPECT_FLOAT_EQ(t->Delay(), 0.3f);
}

TEST_F(TweenerTest, UnscaledTweensPlayAtTimeScaleZero) {
    Value scaled, unscaled;
    TweenOf(scaled, 1.0f, 1.0f)->SetEase(Ease::Linear);
    auto u = TweenOf(unscaled, 1.0f, 1.0f);
    u->SetEase(Ease::Linear).SetUpdate(true);
    EXPECT_TRUE(u->IgnoresTimeScale());
    Time::SetTimeScale(0.0f);
    Run(0.5f);
    EXPECT_EQ(scaled(), 0.0f);
    EXPECT_NEAR(unscaled(), 0.5f, 1e-4f);
    Time::SetTimeScale(2.0f);
    // 0.2 s of real time is 0.4 s at scale 2, all the scaled tween has had, while the unscaled one
    // goes from 0.5 to 0.7.
    Run(0.2f);
    EXPECT_NEAR(scaled(), 0.4f, 1e-4f);
    EXPECT_NEAR(unscaled(), 0.7f, 1e-4f);
    // The scale is static state, and the fixture's SetUp and TearDown only deal with tweens, so it
    // is put back here for the tests that follow.
    Time::SetTimeScale(1.0f);
}

TEST_F(TweenerTest, KeptTweensStayCompleteAndCanRestart) {
    Value x;
    int completed = 0;
    auto t = TweenOf(x, 1.0f, 1.0f);
    t->SetEase(Ease::Linear).SetAutoKill(false).OnComplete([&] { ++completed; });
    Run(1.5f);
    EXPECT_TRUE(t->IsActive());
    EXPECT_TRUE(t->IsComplete());
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    t->Restart();
    EXPECT_FLOAT_EQ(x(), 0.0f);
    Run(0.5f);
    EXPECT_NEAR(x(), 0.5f, 1e-4f);
    Run(0.5f);
    EXPECT_EQ(completed, 2);
    // Rewind goes back to the start at once and leaves the tween stopped, and Goto then sets a
    // position without a frame being run.
    t->Rewind();
    EXPECT_FLOAT_EQ(x(), 0.0f);
    EXPECT_FALSE(t->IsPlaying());
    t->Goto(0.25f);
    EXPECT_NEAR(x(), 0.25f, 1e-5f);
    t->Kill();
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenerTest, RelativeEndAndSnapping) {
    Value x;
    x = 2.0f;
    auto t = TweenOf(x, 3.0f, 1.0f);
    // Relative adds the 3 to the start value, so the tween goes from 2 to 5. Snapping rounds what
    // is written: 2 + 0.3 × 3 = 2.9 becomes 3.
    t->SetEase(Ease::Linear).SetRelative().SetSnapping(true);
    Run(0.3f);
    EXPECT_EQ(x(), 3.0f);  // 2.9 snapped
    Run(0.7f);
    EXPECT_EQ(x(), 5.0f);
}

TEST_F(TweenerTest, ACallbackThatThrowsIsLoggedAndTheTweenGoesOn) {
    TestSupport::ConsoleCapture console;
    Value x;
    int updates = 0;
    auto t = TweenOf(x, 1.0f, 0.5f);
    t->OnUpdate([&] {
        ++updates;
        throw std::runtime_error("callback broke");
    });
    Value y;
    TweenOf(y, 1.0f, 0.5f);
    Run(0.6f);
    EXPECT_FLOAT_EQ(x(), 1.0f);
    EXPECT_FLOAT_EQ(y(), 1.0f);
    // Five frames of 0.1 s fill the 0.5 s; the sixth frame of the run finds the tween gone. Each
    // of the five throws is caught and logged, and the value still reaches its end.
    EXPECT_EQ(updates, 5);
    EXPECT_GE(console.Count("callback broke"), 5u);
}

TEST_F(TweenerTest, ASetterThatThrowsKillsOnlyItsTween) {
    TestSupport::ConsoleCapture console;
    bool killed = false;
    auto t = Tweens::To<float>([] { return 0.0f; }, [](float) { throw std::runtime_error("setter broke"); },
                               {}, 1.0f, 1.0f);
    t->OnKill([&] { killed = true; });
    Value y;
    TweenOf(y, 1.0f, 0.5f);
    Run(0.6f);
    EXPECT_TRUE(killed);
    EXPECT_FLOAT_EQ(y(), 1.0f);
    EXPECT_EQ(console.Count("setter broke"), 1u);
}

TEST_F(TweenerTest, CallbacksMayCreateAndKillTweens) {
    Value x, y;
    std::shared_ptr<Tweener<float>> second;
    auto first = TweenOf(x, 1.0f, 0.2f);
    first->OnComplete([&] { second = TweenOf(y, 1.0f, 0.2f); });
    auto victim = TweenOf(y, -1.0f, 5.0f);
    // Kills another tween from inside the update, and first's completion callback adds one there
    // too, so tweens come and go while an update is under way.
    first->OnUpdate([&] { victim->Kill(); });
    Run(0.2f);
    ASSERT_TRUE(second);
    EXPECT_FALSE(victim->IsActive());
    Run(0.2f);
    EXPECT_FLOAT_EQ(y(), 1.0f);
}

TEST_F(TweenerTest, ATargetDestroyedMidTweenKillsIt) {
    GameObject* go = GameObject::Create("mover");
    Transform* tr = go->GetTransform();
    bool killed = false, completed = false;
    // The closures hold a raw pointer to the transform. Passing the transform as target as well is
    // what ties the tween to its life.
    auto t = Tweens::To<Vector3>([tr] { return tr->Position(); }, [tr](Vector3 p) { tr->SetPosition(p); }, tr,
                                 Vector3{10, 0, 0}, 1.0f);
    t->OnKill([&] { killed = true; }).OnComplete([&] { completed = true; });
    Run(0.3f);
    Object::DestroyImmediate(go);
    Run(0.3f);  // the setter must not run on the freed transform
    EXPECT_TRUE(killed);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    // Nothing is written when a destroyed target's tween is killed completing.
    GameObject* other = GameObject::Create("other");
    Transform* tr2 = other->GetTransform();
    auto u = Tweens::To<Vector3>([tr2] { return tr2->Position(); }, [tr2](Vector3 p) { tr2->SetPosition(p); },
                                 tr2, Vector3{1, 0, 0}, 1.0f);
    Object::DestroyImmediate(other);
    u->Kill(true);
    EXPECT_FALSE(u->IsActive());
}

TEST_F(TweenerTest, ATweenWithoutTargetRuns) {
    float seen = -1;
    auto t = Tweens::Virtual(2.0f, 4.0f, 1.0f, [&](float v) { seen = v; });
    t->SetEase(Ease::Linear);
    Run(0.5f);
    EXPECT_NEAR(seen, 3.0f, 1e-4f);
    EXPECT_FALSE(Tweens::IsTweening(nullptr));
    bool called = false;
    Tweens::DelayedCall(0.25f, [&] { called = true; });
    Run(0.2f);
    EXPECT_FALSE(called);
    // Frames are 0.1 s long, so a call due at 0.25 s comes with the third one, at 0.3 s.
    Run(0.1f);
    EXPECT_TRUE(called);
}

namespace {
// The handle is taken by value so that the routine's frame owns it while suspended; the int is a
// plain pointer and has to outlive the routine.
Routine AwaitTween(std::shared_ptr<Tweener<float>> t, int* resumedFrame) {
    co_await t;
    *resumedFrame = Time::FrameCount();
}
Routine AwaitWait(std::shared_ptr<Tween> t, bool* done) {
    co_await t->WaitForCompletion();
    *done = true;
}
}  // namespace

TEST_F(TweenerTest, RoutinesAwaitCompletionOrKill) {
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    Value x;
    auto t = TweenOf(x, 1.0f, 0.5f);
    int resumed = -1;
    host->StartCoroutine(AwaitTween(t, &resumed));
    int startFrame = Time::FrameCount();
    Run(0.4f);
    EXPECT_EQ(resumed, -1);
    Run(0.1f);  // completes in this frame's tween update; the routine pass follows
    EXPECT_EQ(resumed, startFrame + 5);
    EXPECT_FLOAT_EQ(x(), 1.0f);

    // A killed tween ends the wait too.
    Value y;
    auto u = TweenOf(y, 1.0f, 5.0f);
    bool done = false;
    host->StartCoroutine(AwaitWait(u, &done));
    Run(0.2f);
    EXPECT_FALSE(done);
    u->Kill();
    Run(0.1f);
    EXPECT_TRUE(done);

    // An empty handle and a finished tween do not wait.
    int again = -1;
    host->StartCoroutine(AwaitTween(nullptr, &again));
    // No frame is stepped between start and check: the body runs up to its first real wait inside
    // StartCoroutine, and here there is none.
    EXPECT_EQ(again, Time::FrameCount());
    host->StartCoroutine(AwaitTween(t, &again));
    EXPECT_EQ(again, Time::FrameCount());
}

TEST_F(TweenerTest, TweensOfAnEndedRuntimeAreDropped) {
    Value x;
    TweenOf(x, 1.0f, 1.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    // The member is destroyed by hand and built again in the same place, because the fixture's own
    // destructor will destroy rt once more and needs a live object there.
    rt.~Runtime();
    new (&rt) Runtime();
    Value y;
    TweenOf(y, 1.0f, 1.0f)->SetEase(Ease::Linear);
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    Run(0.5f);  // the new runtime drives the new tween
    EXPECT_NEAR(y(), 0.5f, 1e-4f);
    EXPECT_EQ(x(), 0.0f);
}

TEST_F(TweenerTest, ATweenMayKillItselfFromItsOwnCallbacks) {
    Value x;
    int completes = 0;
    auto t = TweenOf(x, 1.0f, 1.0f);
    t->OnComplete([&] { ++completes; });
    t->OnUpdate([&] {
        // On the default curve x is 0.19 after the first frame and 0.36 after the second, so the
        // kill comes from the second frame's update.
        if (x() > 0.3f) t->Kill(true);
    });
    Run(0.5f);
    EXPECT_FLOAT_EQ(x(), 1.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t->IsActive());
    EXPECT_TRUE(t->IsComplete());
    // Dead tweens drop their callbacks: the handle held by the callback is
    // released (the sanitizer build would report the cycle as a leak).
    EXPECT_EQ(t.use_count(), 1);
}
