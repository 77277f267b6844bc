// Sequences: intervals, joined and appended tweens, callbacks, inserts, loops,
// kills and children whose target goes away.
#include <string>
#include <vector>

#include "TweenSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

using namespace Engine;
using namespace TweenTest;

using SequenceTest = TweenFixture;

// Drives sequences through simulated time and checks values, callback order and lifetime at chosen
// moments. Each test builds a sequence from tweens on local values, lets the fixture's Run move
// time forward, and compares against positions worked out on the sequence's timeline. Children are
// set up before the first Run, because a started sequence takes no more items. Once added, a child
// is driven, completed and killed by its sequence. The lambdas capture locals by reference, so
// those locals have to outlive the tweens that use them.
TEST_F(SequenceTest, AnIntervalThenThreeJoinedTweens) {
    // A wait overlay: after 0.1 s, alpha, blur and grey move together over 1 s on InCubic.
    Value alpha, blur;
    Color color = Color::White();
    auto seq = Tweens::NewSequence();
    seq->AppendInterval(0.1f);
    // SetEase returns a reference for chaining, while Append takes a shared pointer;
    // shared_from_this turns one back into the other. Append places the tween at the current end,
    // 0.1 s, and the Joins below share that start.
    seq->Append(TweenOf(alpha, 1.0f, 1.0f)->SetEase(Ease::InCubic).shared_from_this());
    seq->Join(TweenOf(blur, 1.0f, 1.0f)->SetEase(Ease::InCubic).shared_from_this());
    // The empty third argument means no target, so nothing ties this tween to an object's life.
    auto grey = Tweens::To<Color>([&] { return color; }, [&](Color c) { color = c; }, {},
                                  Color{0.5f, 0.5f, 0.5f, 1}, 1.0f);
    grey->SetEase(Ease::InCubic);
    seq->Join(grey);
    EXPECT_FLOAT_EQ(seq->Duration(), 1.1f);
    EXPECT_EQ(Tweens::ActiveCount(), 1);  // the children belong to the sequence

    Run(0.1f);
    EXPECT_NEAR(alpha(), 0.0f, 1e-4f);
    EXPECT_NEAR(blur(), 0.0f, 1e-4f);
    EXPECT_NEAR(color.r, 1.0f, 1e-4f);
    Run(0.5f);  // 0.6 s: half of the tweens' second, InCubic(0.5) = 0.125
    EXPECT_NEAR(alpha(), 0.125f, 1e-4f);
    EXPECT_NEAR(blur(), 0.125f, 1e-4f);
    // Red goes from 1 to 0.5, so an eased 0.125 of the way gives 0.9375. Alpha is 1 at both ends
    // and must not move.
    EXPECT_NEAR(color.r, 1.0f - 0.5f * 0.125f, 1e-4f);
    EXPECT_NEAR(color.a, 1.0f, 1e-6f);
    Run(0.5f);  // 1.1 s: the end
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    EXPECT_FLOAT_EQ(blur(), 1.0f);
    EXPECT_NEAR(color.g, 0.5f, 1e-6f);
    EXPECT_FALSE(seq->IsActive());
    EXPECT_FALSE(grey->IsActive());
}

// Timeline: begin at 0, a from 0 to 1 s, between at 1 s, b from 1 to 1.5 s, end at 1.5 s. The
// callback inserted at 0.25 s is added last but fires by its time, not by the order of the calls.
TEST_F(SequenceTest, AppendedTweensFollowEachOtherAndCallbacksRunInPlace) {
    Value x;
    std::vector<std::string> log;
    auto seq = Tweens::NewSequence();
    auto a = TweenOf(x, 10.0f, 1.0f);
    a->SetEase(Ease::Linear).OnComplete([&] { log.push_back("a done"); });
    auto b = TweenOf(x, 0.0f, 0.5f);
    b->SetEase(Ease::Linear);
    seq->AppendCallback([&] { log.push_back("begin"); });
    seq->Append(a).AppendCallback([&] { log.push_back("between"); }).Append(b);
    seq->AppendCallback([&] { log.push_back("end"); });
    seq->InsertCallback(0.25f, [&] { log.push_back("quarter"); });
    seq->OnComplete([&] { log.push_back("sequence done"); });

    Run(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    Run(0.2f);
    EXPECT_NEAR(x(), 3.0f, 1e-3f);
    Run(0.9f);  // 1.2 s: the second tween started from the first one's end
    EXPECT_NEAR(x(), 6.0f, 1e-3f);
    // x was 0 when b was created; 10 shows that the start is read when b begins. At 1.2 s b is 0.2
    // of its 0.5 s along: 10 * (1 - 0.4) = 6.
    EXPECT_FLOAT_EQ(b->StartValue(), 10.0f);
    Run(0.3f);
    EXPECT_FLOAT_EQ(x(), 0.0f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"begin", "quarter", "a done", "between", "end", "sequence done"}));
}

// The insert overlaps the appended tween and sticks out past it, so the length becomes 0.5 + 1 =
// 1.5 s.
TEST_F(SequenceTest, InsertPlacesATweenAtAnyTime) {
    Value x, y;
    auto seq = Tweens::NewSequence();
    seq->Append(TweenOf(x, 1.0f, 1.0f)->SetEase(Ease::Linear).shared_from_this());
    seq->Insert(0.5f, TweenOf(y, 1.0f, 1.0f)->SetEase(Ease::Linear).shared_from_this());
    EXPECT_FLOAT_EQ(seq->Duration(), 1.5f);
    Run(1.0f);
    EXPECT_NEAR(x(), 1.0f, 1e-4f);
    EXPECT_NEAR(y(), 0.5f, 1e-4f);
}

TEST_F(SequenceTest, DelaysOfChildrenAndOfTheSequenceCount) {
    Value x;
    auto seq = Tweens::NewSequence();
    seq->Append(TweenOf(x, 1.0f, 1.0f)->SetEase(Ease::Linear).SetDelay(0.5f).shared_from_this());
    seq->SetDelay(0.2f);
    // The child's delay is part of the length, 0.5 + 1; the sequence's own 0.2 s is not. So x
    // starts moving at 0.7 s and is halfway at 1.2 s.
    EXPECT_FLOAT_EQ(seq->Duration(), 1.5f);
    Run(0.7f);
    EXPECT_NEAR(x(), 0.0f, 1e-5f);
    Run(0.5f);
    EXPECT_NEAR(x(), 0.5f, 1e-4f);
}

TEST_F(SequenceTest, YoyoAndRestartLoopsReplayTheChildren) {
    Value x;
    int steps = 0;
    auto seq = Tweens::NewSequence();
    seq->Append(TweenOf(x, 1.0f, 1.0f)->SetEase(Ease::Linear).shared_from_this());
    seq->SetLoops(2, LoopType::Yoyo).OnStepComplete([&] { ++steps; });
    Run(1.5f);
    // Half a second into the second, backward pass, so x is on its way down from 1. Only the first
    // pass has ended, hence one step.
    EXPECT_NEAR(x(), 0.5f, 1e-4f);
    EXPECT_EQ(steps, 1);
    Run(0.5f);
    EXPECT_NEAR(x(), 0.0f, 1e-4f);
    EXPECT_FALSE(seq->IsActive());

    Value y;
    int calls = 0;
    auto again = Tweens::NewSequence();
    again->AppendCallback([&] { ++calls; });
    again->Append(TweenOf(y, 1.0f, 1.0f)->SetEase(Ease::Linear).shared_from_this());
    again->SetLoops(3);
    Run(1.5f);
    // The second pass starts from 0 again. Had the start been read anew, y would have stayed at 1,
    // its end value.
    EXPECT_NEAR(y(), 0.5f, 1e-4f);
    EXPECT_EQ(calls, 2);
    Run(1.5f);
    EXPECT_FLOAT_EQ(y(), 1.0f);
    // The callback sits at time 0 and runs once per pass; finishing the last pass must not fire it
    // a fourth time.
    EXPECT_EQ(calls, 3);
}

TEST_F(SequenceTest, KillingTheSequenceKillsItsChildrenAndCompletingSetsTheirEnds) {
    Value x, y;
    auto seq = Tweens::NewSequence();
    auto a = TweenOf(x, 1.0f, 1.0f);
    auto b = TweenOf(y, 2.0f, 1.0f);
    bool bKilled = false;
    b->OnKill([&] { bKilled = true; });
    seq->Append(a).Append(b);
    EXPECT_TRUE(a->IsInSequence());
    a->Kill();  // a child cannot be killed on its own
    EXPECT_TRUE(a->IsActive());
    Run(0.5f);
    seq->Kill(true);
    // At 0.5 s b has not begun, yet Kill(true) still brings y to its end value.
    EXPECT_FLOAT_EQ(x(), 1.0f);
    EXPECT_FLOAT_EQ(y(), 2.0f);
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(bKilled);
}

// The two ints serve only as addresses to identify targets; their values are never read. A child's
// target cannot be found while it is in a sequence, so a caller must kill by the sequence's own
// target.
TEST_F(SequenceTest, KillByTargetReachesTheSequenceNotItsChildren) {
    int owner = 0, child = 0;
    Value x;
    auto seq = Tweens::NewSequence();
    seq->SetTarget(&owner);
    seq->Append(TweenOf(x, 1.0f, 1.0f, &child));
    EXPECT_FALSE(Tweens::IsTweening(&child));
    EXPECT_TRUE(Tweens::IsTweening(&owner));
    EXPECT_EQ(Tweens::Kill(&owner), 1);
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(SequenceTest, AChildWhoseTargetIsDestroyedIsSkipped) {
    GameObject* go = GameObject::Create("row");
    Transform* tr = go->GetTransform();
    Value x;
    auto seq = Tweens::NewSequence();
    // The lambdas hold tr as a bare pointer. Passing it as the target as well lets the tween
    // notice that the object is gone before either lambda runs again.
    seq->Append(Tweens::To<float>([tr] { return tr->LocalPosition().x; },
                                  [tr](float v) {
                                      tr->SetLocalPosition({v, 0, 0});
                                  },
                                  tr, 5.0f, 1.0f));
    seq->Join(TweenOf(x, 1.0f, 1.0f)->SetEase(Ease::Linear).shared_from_this());
    bool completed = false;
    seq->OnComplete([&] { completed = true; });
    Run(0.3f);
    Object::DestroyImmediate(go);
    // 1.1 s in total, past the 1 s length: the joined tween and OnComplete must carry on without
    // the lost child.
    Run(0.8f);
    EXPECT_FLOAT_EQ(x(), 1.0f);
    EXPECT_TRUE(completed);
}

TEST_F(SequenceTest, NothingIsAddedOnceStartedOrTwice) {
    Value x, y;
    auto seq = Tweens::NewSequence();
    auto a = TweenOf(x, 1.0f, 1.0f);
    seq->Append(a);
    auto other = Tweens::NewSequence();
    other->Append(a);  // already in a sequence
    // The refused tween leaves other empty and a still belongs to seq.
    EXPECT_EQ(other->ItemCount(), 0u);
    Run(0.1f);
    // seq has already been updated, so this call changes neither its item count nor its length.
    seq->Append(TweenOf(y, 1.0f, 1.0f));
    EXPECT_EQ(seq->ItemCount(), 1u);
    EXPECT_FLOAT_EQ(seq->Duration(), 1.0f);
}

TEST_F(SequenceTest, AnEmptySequenceCompletesAtItsFirstUpdate) {
    bool done = false;
    auto seq = Tweens::NewSequence();
    seq->OnComplete([&] { done = true; });
    Run(0.1f);
    EXPECT_TRUE(done);
}
