// Effects handed out by the effect manager from real prefab pools, driven with
// Runtime::Step: timed and content-driven ends, pauses, the hand-back and
// reuse, real-time mode, and the speed control.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Serialization.h"
#include "engine/core/Time.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/TrailRenderer.h"
#include "framework/effect/Effect.h"
#include "framework/effect/EffectManager.h"
#include "framework/effect/EffectSpeedControl.h"
#include "framework/pool/PrefabPoolManager.h"
#include "tests/support/ConsoleCapture.h"

using Engine::GameObject;
using namespace Framework::Effect;

namespace {

// Effects are taken from real pools, frames are stepped by hand, and the object's active flag and
// parent tell whether an effect is waiting, running or back in its pool. SetUp fills templates
// with four prefabs keyed by pool path, gives the pool manager a loader that instantiates from
// that map, and builds the effect manager on top. A test then calls Get, moves time on with Run
// and checks just before and just after the moment an effect should end. The shared map must be
// filled before the first Get, because the loader looks the path up when it is called.
class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            GameObject* go = GameObject::Create("Timed");  // no content of its own
            go->AddComponent<Engine::TrailRenderer>();
            templates["effects/Timed"] = Engine::Prefab::FromGameObject(go);
            // The source object has to go at once: a deferred destroy would leave it in the scene
            // until a test steps its first frame.
            Engine::Object::DestroyImmediate(go);
        }
        {
            // A one-shot burst: emits 1 s, particles live 0.5 s; started by Play only.
            GameObject* go = GameObject::Create("Burst");
            auto* p = go->AddComponent<Engine::ParticleSystem>();
            p->playOnAwake = false;
            p->loop = false;
            p->duration = 1.0f;
            p->startLifetime = 0.5f;
            GameObject* child = GameObject::Create("Sparks");
            child->GetTransform()->SetParent(go->GetTransform());
            // The child is done after 0.5 + 0.5 = 1 s and the root after 1 + 0.5 = 1.5 s, so the
            // root decides when the whole effect ends.
            auto* c = child->AddComponent<Engine::ParticleSystem>();
            c->playOnAwake = false;
            c->loop = false;
            c->duration = 0.5f;
            c->startLifetime = 0.5f;
            templates["effects/Burst"] = Engine::Prefab::FromGameObject(go);
            Engine::Object::DestroyImmediate(go);
        }
        {
            GameObject* go = GameObject::Create("Smoke");
            auto* p = go->AddComponent<Engine::ParticleSystem>();
            p->loop = true;
            p->duration = 1.0f;
            p->startLifetime = 0.5f;
            templates["effects/Smoke"] = Engine::Prefab::FromGameObject(go);
            Engine::Object::DestroyImmediate(go);
        }
        {
            GameObject* go = GameObject::Create("Flag");
            auto* a = go->AddComponent<Engine::Animator>();
            // Open comes first and does not loop, so an effect left alone finishes after 1 s; Wave
            // is in loopStates and has no end of its own.
            a->stateNames = {"Open", "Wave"};
            a->stateLengths = {1.0f, 2.0f};
            a->loopStates = {"Wave"};
            templates["effects/Flag"] = Engine::Prefab::FromGameObject(go);
            Engine::Object::DestroyImmediate(go);
        }
        pools = std::make_shared<Framework::Pool::PrefabPoolManager>();
        // Keys carry the "effects/" prefix although tests ask the effect manager for the bare
        // name. An unknown path yields null, which Get passes on as null. The lambda holds this,
        // so the pools must not load anything after the fixture is gone.
        pools->SetPrefabLoader([this](const std::string& path) -> GameObject* {
            auto it = templates.find(path);
            return it == templates.end() ? nullptr : Engine::Object::Instantiate(it->second);
        });
        effects = EffectManager::Create(std::static_pointer_cast<Framework::Pool::IPrefabPoolManager>(pools));
        parent = GameObject::Create("Parent")->GetTransform();
    }

    // Rounds the frame count instead of truncating it: 1.95 / 0.05 may come out slightly under 39
    // in float, and a plain cast would then drop a frame and shift the tight end checks.
    void Run(float seconds, float dt = 0.05f) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i)
            runtime.Step(dt);
    }
    // Gives null for an IEffect that is not an Effect, and Go dereferences the result, so pass Go
    // and InPool an effect that Get really returned.
    static Effect* AsEffect(IEffect* e) { return dynamic_cast<Effect*>(e); }
    static GameObject* Go(IEffect* e) { return AsEffect(e)->GetGameObject(); }
    // Judges by the parent alone. An object can be in the pool and still active, as after
    // DespawnImmediately, so the active flag is checked separately.
    bool InPool(IEffect* e) { return Go(e)->GetTransform()->Parent() == pools->PoolRoot()->GetTransform(); }

    // Declared first so that it exists before SetUp creates objects and, as members are destroyed
    // in reverse order, outlives the pools and the effect manager.
    Engine::Runtime runtime;
    TestSupport::ConsoleCapture console;
    std::map<std::string, std::shared_ptr<Engine::Prefab>> templates;
    std::shared_ptr<Framework::Pool::PrefabPoolManager> pools;
    std::shared_ptr<IEffectManager> effects;
    Engine::Transform* parent = nullptr;
};

TEST_F(EffectTest, ATwoSecondEffectEndsGoesBackAndIsReusedWithoutADuration) {
    IEffect* e = effects->Get("Timed", parent, 2.0f, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Go(e)->GetTransform()->Parent(), parent);
    EXPECT_TRUE(Go(e)->ActiveSelf());
    // 39 frames reach 1.95 s, one short of the 2 s duration; the two frames after that reach 2.05
    // s.
    Run(1.95f);
    EXPECT_TRUE(Go(e)->ActiveSelf());
    Run(0.1f);
    EXPECT_FALSE(Go(e)->ActiveSelf());
    EXPECT_TRUE(InPool(e));
    // The pointer can still be read because the effect was pooled, not destroyed. The hand-back
    // set the duration to -1, which stands for none.
    EXPECT_EQ(e->Duration(), -1.0f);

    IEffect* again = effects->Get("Timed", parent);
    // The same instance comes back, so a duration left over from the first use would show here and
    // end the second use early.
    EXPECT_EQ(again, e);
    EXPECT_EQ(again->Duration(), -1.0f);
    again->Play();
    Run(3.0f);  // no duration of its own: without content it waits for Stop
    EXPECT_TRUE(Go(again)->ActiveSelf());
    again->Stop();
    Run(0.1f);
    EXPECT_FALSE(Go(again)->ActiveSelf());
    EXPECT_TRUE(InPool(again));
}

TEST_F(EffectTest, PausedHalfASecondInAndResumedASecondLaterItEndsThreeSecondsAfterItStarted) {
    IEffect* e = effects->Get("Timed", parent, 2.0f, true);
    Run(0.5f);
    e->Pause();
    Run(0.5f);
    // If this call replaced the pause time, resuming would make up for 0.5 s instead of 1 s, and
    // the effect would end 2.5 s after its start, before the check at 2.95 s.
    e->Pause();  // a second pause keeps the first pause time
    Run(0.5f);
    e->Play();
    Run(1.45f);  // 2.95 s since the start
    EXPECT_TRUE(Go(e)->ActiveSelf());
    Run(0.1f);
    EXPECT_FALSE(Go(e)->ActiveSelf());
}

TEST_F(EffectTest, APausedTimedEffectDoesNotEndWhilePaused) {
    IEffect* e = effects->Get("Timed", parent, 1.0f, true);
    Run(0.5f);
    e->Pause();
    Run(5.0f);
    EXPECT_TRUE(Go(e)->ActiveSelf());
    // Elapsed stands still during the pause: 0.5 s of play, whatever the 5 s of frames added to
    // game time.
    EXPECT_NEAR(AsEffect(e)->Elapsed(), 0.5f, 1e-3);
    e->Play();
    // 0.5 + 0.45 = 0.95 s of play is still under the 1 s duration; two more frames make it 1.05 s.
    Run(0.45f);
    EXPECT_TRUE(Go(e)->ActiveSelf());
    Run(0.1f);
    EXPECT_FALSE(Go(e)->ActiveSelf());
}

TEST_F(EffectTest, DurationZeroEndsAtTheNextPassNotInsidePlay) {
    // Zero is a real duration, unlike -1: it ends the effect instead of letting it wait for Stop.
    IEffect* e = effects->Get("Timed", parent, 0.0f, true);
    EXPECT_TRUE(Go(e)->ActiveSelf());
    runtime.Step(0.05f);  // the frame Play ran in was before this one: first pass
    EXPECT_FALSE(Go(e)->ActiveSelf());
    EXPECT_TRUE(InPool(e));
}

TEST_F(EffectTest, AParticleOnlyEffectPlaysUntilItsParticlesAreGone) {
    IEffect* e = effects->Get("Burst", Engine::Vector3{1, 2, 3}, true);
    ASSERT_NE(e, nullptr);
    // Placing an effect by position writes one log line, with the coordinates to two decimals.
    EXPECT_EQ(console.Count("设置坐标特效(1.00, 2.00, 3.00)"), 1u);
    EXPECT_EQ(Go(e)->GetTransform()->Position(), (Engine::Vector3{1, 2, 3}));
    // The count takes in the child: one system on the root and one on Sparks.
    EXPECT_EQ(AsEffect(e)->ParticleCount(), 2u);
    runtime.Step(0.05f);
    EXPECT_TRUE(Go(e)->ActiveSelf()) << "ended inside Play, before its particles started";
    // Brings the total to 1.45 s, just before the last particles die at 1.5 s; the 0.15 s further
    // down goes past it.
    Run(1.4f);
    EXPECT_TRUE(Go(e)->ActiveSelf());
    Run(0.15f);  // emission 1 s + lifetime 0.5 s
    EXPECT_FALSE(Go(e)->ActiveSelf());
    EXPECT_TRUE(InPool(e));
}

TEST_F(EffectTest, ALoopingParticleSystemKeepsTheEffectAliveUntilStop) {
    IEffect* e = effects->Get("Smoke", parent, true);
    Run(5.0f);
    EXPECT_TRUE(Go(e)->ActiveSelf());
    // Stop ends the emission but does not clear: particles born just before it live on for 0.5 s,
    // so the effect is still active at 0.45 s and gone by 0.55 s.
    e->Stop();
    Run(0.45f);
    EXPECT_TRUE(Go(e)->ActiveSelf());  // live particles finish
    Run(0.1f);
    EXPECT_FALSE(Go(e)->ActiveSelf());
}

TEST_F(EffectTest, AnAnimatorEffectEndsAtTheEndOfAStateThatDoesNotLoop) {
    IEffect* e = effects->Get("Flag", parent, true);
    Run(0.95f);
    EXPECT_TRUE(Go(e)->ActiveSelf());
    Run(0.1f);
    EXPECT_FALSE(Go(e)->ActiveSelf());
    // A looping state holds it.
    IEffect* loop = effects->Get("Flag", parent, true);
    // The switch comes before any frame runs, as Open would end the effect after 1 s. The 4 s that
    // follow cover two full passes of the 2 s Wave state.
    Go(loop)->GetComponent<Engine::Animator>()->Play("Wave");
    Run(4.0f);
    EXPECT_TRUE(Go(loop)->ActiveSelf());
}

TEST_F(EffectTest, EffectsMadeInsideThePoolsCreateStepAreBoundAndNotHandedBackTwice) {
    IEffect* a = effects->Get("Burst");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(AsEffect(a)->IsBound());
    EXPECT_FALSE(Go(a)->ActiveSelf());
    // These frames give the manager the chance to take an inactive effect for a finished one; it
    // must stay out of the pool until it has been played and ended.
    Run(0.5f);
    EXPECT_FALSE(InPool(a));  // handed out and waiting for Play
    IEffect* b = effects->Get("Burst");
    // The first effect is still handed out, so the pool has to make a second instance.
    EXPECT_NE(a, b);
    EXPECT_EQ(effects->Get("Missing"), nullptr);
}

TEST_F(EffectTest, InRealTimeModeContentRunsOnUnscaledTimeAndDurationCountsRealTime) {
    // All three are fetched without playing, so that the time mode is set before Play starts the
    // content and the clock.
    IEffect* real = effects->Get("Flag", parent, 2.0f, false);
    AsEffect(real)->SetIgroeTime(true);
    IEffect* game = effects->Get("Flag", parent, 2.0f, false);
    IEffect* smoke = effects->Get("Smoke", parent, false);
    AsEffect(smoke)->SetIgroeTime(true);
    real->Play();
    game->Play();
    smoke->Play();
    runtime.Step(0.05f);  // the animators' and particle systems' first update comes a frame after enabling
    Engine::Time::SetTimeScale(0.0f);
    Run(0.5f);
    auto* ra = Go(real)->GetComponent<Engine::Animator>();
    auto* ga = Go(game)->GetComponent<Engine::Animator>();
    // Open lasts 1 s, so the normalized time equals seconds. With the time scale at 0 the
    // real-time animator gains the 0.5 s and the other one stays near its first frame; the
    // tolerance allows for one frame.
    EXPECT_NEAR(ra->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 0.051f);
    EXPECT_NEAR(ga->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.05f, 0.051f);
    Engine::Time::SetTimeScale(1.0f);
    Run(0.25f);
    // One real second per real second at time scale 1 as well, not double.
    EXPECT_NEAR(Go(smoke)->GetComponent<Engine::ParticleSystem>()->Time(), 0.8f, 0.051f);
    Engine::Time::SetTimeScale(0.0f);
    Run(1.3f);  // 2.1 s of real time since Play
    EXPECT_FALSE(Go(real)->ActiveSelf()) << "a real-time effect counts its duration in real time";
    // Game time has moved on by just 0.05 + 0.25 = 0.3 s of its 2 s.
    EXPECT_TRUE(Go(game)->ActiveSelf());
    Engine::Time::SetTimeScale(1.0f);
}

TEST_F(EffectTest, DespawnImmediatelyHandsBackAtOnceAndStopsTheLifeRoutine) {
    IEffect* e = effects->Get("Timed", parent, 0.5f, true);
    // Called with the 0.5 s life routine still pending. The later run of 1 s would show that
    // routine switching off an object that already lies in the pool.
    AsEffect(e)->DespawnImmediately();
    EXPECT_TRUE(InPool(e));
    EXPECT_TRUE(Go(e)->ActiveSelf());  // left active, as it was
    EXPECT_EQ(e->Duration(), -1.0f);
    Run(1.0f);
    EXPECT_TRUE(Go(e)->ActiveSelf());  // no routine ended it later
    EXPECT_EQ(AsEffect(e)->RunningCoroutineCount(), 0u);
    // A new duration on the reused instance must start a fresh routine, although the last one was
    // cut short.
    IEffect* again = effects->Get("Timed", parent, 0.2f, true);
    EXPECT_EQ(again, e);
    Run(0.3f);
    EXPECT_FALSE(Go(e)->ActiveSelf());
}

TEST_F(EffectTest, HandingBackThroughThePoolManagerResetsTheDuration) {
    IEffect* e = effects->Get("Timed", parent, 5.0f, true);
    // Goes round the effect manager and uses the full pool path, so the reset has to come from the
    // hand-back itself.
    pools->Despawn("effects/Timed", Go(e));
    EXPECT_EQ(e->Duration(), -1.0f);
}

TEST_F(EffectTest, TheManagerStopsListeningWhenItGoes) {
    // Drops the fixture's reference while the pools live on. Objects the pools create afterwards
    // must come out plain, with no Effect added.
    effects.reset();
    GameObject* go = pools->Spawn("effects/Smoke");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetComponent<Effect>(), nullptr);
}

TEST_F(EffectTest, SpeedControlSetsTheSpeedOfEverythingBelow) {
    GameObject* root = GameObject::Create("Fx");
    auto* ctl = root->AddComponent<EffectSpeedControl>();
    auto* ps = root->AddComponent<Engine::ParticleSystem>();
    GameObject* child = GameObject::Create("Child");
    child->GetTransform()->SetParent(root->GetTransform());
    auto* an = child->AddComponent<Engine::Animator>();
    GameObject* grand = GameObject::Create("Grand");
    grand->GetTransform()->SetParent(child->GetTransform());
    // Inactive on purpose: the speed has to reach children that are switched off too.
    grand->SetActive(false);
    auto* legacy = grand->AddComponent<Engine::Animation>();
    legacy->clipNames = {"a", "b"};
    legacy->clipLengths = {1, 1};
    ctl->SetSpeed(2.5f);
    EXPECT_FLOAT_EQ(ps->SimulationSpeed(), 2.5f);
    EXPECT_FLOAT_EQ(an->Speed(), 2.5f);
    // Legacy animation keeps a speed per state, so both clips must have changed, not just the one
    // that plays.
    for (auto& s : legacy->States())
        EXPECT_FLOAT_EQ(s.speed, 2.5f);
}

}  // namespace
