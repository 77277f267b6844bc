// The particle, animator, legacy animation, trail and collider stand-ins on
// their own, driven with Runtime::Step.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Serialization.h"
#include "engine/core/Time.h"
#include "engine/fx/Animator.h"
#include "engine/fx/BoxCollider.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/TrailRenderer.h"

using namespace Engine;

namespace {

// Checks the playback clocks and geometry of the effect components without pools or effects in
// between. A test adds a component, sets its public fields, steps the fixture's runtime and
// compares the state with times worked out by hand. Components that start playing on awake are
// often added to an inactive object, so that their fields are set before activation starts them.
// The first frame after that is stepped on its own, and the tolerances leave room for it.
class FxTest : public ::testing::Test {
protected:
    void Run(float seconds, float dt = 0.05f) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i)
            runtime.Step(dt);
    }
    // Some tests end with the time scale at 0 or 0.5. It is set through a static call, so it is
    // put back here, which happens even when an ASSERT has left the test early.
    void TearDown() override { Time::SetTimeScale(1.0f); }
    Runtime runtime;
};

TEST_F(FxTest, AParticleSystemEmitsForItsDurationAndIsStoppedOnceItsParticlesDied) {
    auto* go = GameObject::Create("P");
    // Inactive while the fields are set; otherwise the system would wake and play with its default
    // values.
    go->SetActive(false);
    auto* p = go->AddComponent<ParticleSystem>();
    p->loop = false;
    p->duration = 1.0f;
    p->startLifetime = 0.5f;
    go->SetActive(true);  // plays on awake
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_TRUE(p->IsEmitting());
    runtime.Step(0.05f);  // first update comes with Start's frame
    Run(1.0f);
    // Emission ends at 1 s but particles last until 1.5 s, so in between the system is playing
    // without emitting. An owner that waits for the effect to finish must ask IsStopped or
    // IsPlaying, not IsEmitting.
    EXPECT_FALSE(p->IsEmitting());
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_FALSE(p->IsStopped());
    Run(0.5f);
    EXPECT_TRUE(p->IsStopped());
}

TEST_F(FxTest, ScaledAndUnscaledUpdatesAndSimulationSpeed) {
    auto* scaled = GameObject::Create("S")->AddComponent<ParticleSystem>();
    auto* unscaled = GameObject::Create("U")->AddComponent<ParticleSystem>();
    unscaled->useUnscaledTime = true;
    // Far longer than the run, so neither clock reaches the end of its duration.
    scaled->duration = unscaled->duration = 100;
    scaled->simulationSpeed = 2;
    runtime.Step(0.05f);
    Time::SetTimeScale(0.5f);
    Run(1.0f);
    // The first frame ran at full time scale and can add 0.05 x 2 = 0.1 s, hence the tolerance of
    // 0.11; for the unscaled system it is 0.05 s and 0.06.
    EXPECT_NEAR(scaled->Time(), 1.0f, 0.11f);  // 1 s x 0.5 x 2
    EXPECT_NEAR(unscaled->Time(), 1.0f, 0.06f);
}

TEST_F(FxTest, PlayStopAndSimulateReachTheChildren) {
    auto* root = GameObject::Create("Root");
    auto* a = root->AddComponent<ParticleSystem>();
    auto* childGo = GameObject::Create("Child");
    childGo->GetTransform()->SetParent(root->GetTransform());
    auto* b = childGo->AddComponent<ParticleSystem>();
    // Clearing also removes the live particles, so both systems are stopped at once without a
    // frame being stepped.
    a->Stop(true, ParticleSystem::StopBehavior::StopEmittingAndClear);
    EXPECT_TRUE(a->IsStopped());
    EXPECT_TRUE(b->IsStopped());
    a->Play();
    EXPECT_TRUE(b->IsPlaying());
    // Restarts and moves the clock without the runtime, which is why the child's time is 0.75
    // almost exactly.
    a->Simulate(0.75f, true, true);
    EXPECT_NEAR(b->Time(), 0.75f, 1e-5);
    a->Pause();
    EXPECT_TRUE(b->IsPaused());
    EXPECT_FALSE(b->IsStopped());
    // With false the call stays on this system: the child remains paused, whereas the plain Play
    // above reached it.
    a->Play(false);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_TRUE(b->IsPaused());
}

TEST_F(FxTest, AnimatorStatesTransitionsAndUnscaledMode) {
    auto* go = GameObject::Create("A");
    go->SetActive(false);
    auto* an = go->AddComponent<Animator>();
    an->stateNames = {"Idle", "Run"};
    an->stateLengths = {2.0f, 0.5f};
    an->loopStates = {"Run"};
    // Both layers use the same state list, but each keeps its own current state, time and
    // transition.
    an->layerCount = 2;
    go->SetActive(true);
    EXPECT_EQ(an->LayerCount(), 2);
    EXPECT_EQ(an->GetCurrentAnimatorStateInfo(1).name, "Idle");
    runtime.Step(0.05f);
    Run(1.0f);
    // About 1 to 1.05 s into the 2 s Idle state gives 0.5 to 0.525.
    EXPECT_NEAR(an->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 0.03f);
    an->CrossFade("Run", 0.25f, 0);
    EXPECT_TRUE(an->IsInTransition(0));
    EXPECT_FALSE(an->IsInTransition(1));
    EXPECT_EQ(an->GetNextAnimatorStateInfo(0).name, "Run");
    // 0.3 s outlasts the 0.25 s fade, so Run has become the current state.
    Run(0.3f);
    EXPECT_FALSE(an->IsInTransition(0));
    EXPECT_TRUE(an->GetCurrentAnimatorStateInfo(0).loop);
    an->Play("Idle", 1, 0.0f);
    an->SetUpdateMode(Animator::UpdateMode::UnscaledTime);
    an->SetSpeed(2.0f);
    Time::SetTimeScale(0.0f);
    Run(0.5f);
    // 0.5 s of unscaled time at speed 2 is 1 s of the 2 s state. The 2 s that follow would bring
    // it to 2.5, but a state that does not loop stops at 1.
    EXPECT_NEAR(an->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.5f, 0.03f);
    Run(2.0f);
    EXPECT_FLOAT_EQ(an->GetCurrentAnimatorStateInfo(1).normalizedTime, 1.0f);  // holds at the end
}

TEST_F(FxTest, LegacyAnimationStatesRunAtTheirSpeed) {
    auto* go = GameObject::Create("L");
    go->SetActive(false);
    auto* anim = go->AddComponent<Animation>();
    anim->clipNames = {"hit", "loop"};
    anim->clipLengths = {1.0f, 1.0f};
    anim->loopClips = {"loop"};
    go->SetActive(true);
    EXPECT_TRUE(anim->IsPlaying("hit"));
    // The speed is changed while the clip plays: 1 s at speed 2 lasts 0.5 s, so it is over after
    // the 0.55 s run.
    anim->GetState("hit")->speed = 2.0f;
    runtime.Step(0.05f);
    Run(0.55f);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_TRUE(anim->Play("loop"));
    Run(3.0f);
    EXPECT_TRUE(anim->IsPlaying("loop"));
    // An unknown clip name is reported through the return value.
    EXPECT_FALSE(anim->Play("none"));
}

TEST_F(FxTest, TrailsKeepRecentPositionsUntilCleared) {
    auto* go = GameObject::Create("T");
    auto* trail = go->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    for (int i = 0; i < 5; ++i) {
        go->GetTransform()->SetPosition({static_cast<float>(i), 0, 0});
        runtime.Step(0.05f);
    }
    // Five positions in 0.25 s all lie within the 0.5 s window; the bound leaves one point of
    // slack.
    EXPECT_GE(trail->PositionCount(), 4);
    trail->Clear();
    EXPECT_EQ(trail->PositionCount(), 0);
    Run(1.0f);  // standing still: one point, older ones age out
    EXPECT_EQ(trail->PositionCount(), 1);
}

TEST_F(FxTest, BoxColliderBoundsFollowTheTransform) {
    auto* go = GameObject::Create("B");
    auto* box = go->AddComponent<BoxCollider>();
    box->center = {0, 1, 0};
    box->size = {2, 2, 2};
    go->GetTransform()->SetPosition({10, 0, 0});
    go->GetTransform()->SetLocalScale({2, 1, 1});
    // The local centre is scaled and moved, giving (10, 1, 0). The extents are half the size times
    // the scale: 1 x 2 = 2 along x, so the box spans 8 to 12 there, which explains the points 11.9
    // and 12.1 below.
    EXPECT_EQ(box->BoundsCenter(), (Vector3{10, 1, 0}));
    EXPECT_EQ(box->BoundsExtents(), (Vector3{2, 1, 1}));
    EXPECT_TRUE(box->Contains({11.9f, 1.5f, 0}));
    EXPECT_FALSE(box->Contains({12.1f, 1.5f, 0}));
    // A point outside is clamped to the box axis by axis: x goes from 20 to 12, while y and z
    // already lie inside.
    EXPECT_EQ(box->ClosestPoint({20, 1, 0}), (Vector3{12, 1, 0}));
}

TEST_F(FxTest, TemplatesCarryTheStandInsWithTheirFields) {
    // The keys under "fields" are the names templates use, so renaming one in a component breaks
    // loading here. AudioListener has no fields and must still be created.
    auto prefab = Prefab::FromJson(R"({
        "name": "Fx", "components": [
            { "type": "ParticleSystem", "fields": { "loop": false, "duration": 2.5, "startLifetime": 0.25,
                                                   "simulationSpeed": 1.5, "playOnAwake": false } },
            { "type": "Animator", "fields": { "stateNames": ["Open"], "stateLengths": [0.75], "speed": 2 } },
            { "type": "AudioSource", "fields": { "volume": 0.5, "pitch": 1.25, "loop": true, "playOnAwake": false } },
            { "type": "AudioListener" },
            { "type": "TrailRenderer", "fields": { "time": 0.3 } },
            { "type": "BoxCollider", "fields": { "size": [1, 2, 3], "isTrigger": true } }
        ] })");
    GameObject* go = Object::Instantiate(prefab);
    auto* ps = go->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(ps->loop);
    EXPECT_FLOAT_EQ(ps->duration, 2.5f);
    EXPECT_FLOAT_EQ(ps->SimulationSpeed(), 1.5f);
    // The loaded playOnAwake value has to be in place before the component wakes, or the system
    // would already be playing.
    EXPECT_TRUE(ps->IsStopped());
    auto* an = go->GetComponent<Animator>();
    ASSERT_NE(an, nullptr);
    EXPECT_FLOAT_EQ(an->Speed(), 2.0f);
    EXPECT_FLOAT_EQ(an->GetCurrentAnimatorStateInfo(0).length, 0.75f);
    auto* src = go->GetComponent<AudioSource>();
    ASSERT_NE(src, nullptr);
    EXPECT_FLOAT_EQ(src->Volume(), 0.5f);
    EXPECT_FLOAT_EQ(src->Pitch(), 1.25f);
    EXPECT_TRUE(src->Loop());
    EXPECT_NE(go->GetComponent<AudioListener>(), nullptr);
    EXPECT_FLOAT_EQ(go->GetComponent<TrailRenderer>()->time, 0.3f);
    EXPECT_TRUE(go->GetComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(go->GetComponent<BoxCollider>()->size, (Vector3{1, 2, 3}));
}

}  // namespace
