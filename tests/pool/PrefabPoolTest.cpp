// Pools of scene objects per template, through the manager: hooks on the
// components of the object tree, parking under the pool root, hand-out order,
// errors and teardown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/asset/IAssetManager.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Serialization.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "framework/pool/PrefabPoolManager.h"
#include "tests/support/TemplateAssets.h"

using Engine::GameObject;
using Framework::Pool::FightPfbPoolManager;
using Framework::Pool::IFightPfbPoolManager;
using Framework::Pool::IPool;
using Framework::Pool::IPoolCreateEventHandler;
using Framework::Pool::IPoolDespawnEventHandler;
using Framework::Pool::IPoolSpawnEventHandler;
using Framework::Pool::IPrefabPoolManager;
using Framework::Pool::PrefabPoolManager;

// Counts the pool notifications that reach this one component. The fixture puts one on the root
// and one on each child, so a test can tell which parts of the object tree heard a hook and how
// often.
class PoolHooks : public Engine::MonoBehaviour,
                  public IPoolCreateEventHandler<GameObject>,
                  public IPoolSpawnEventHandler,
                  public IPoolDespawnEventHandler {
public:
    int creates = 0;
    int spawns = 0;
    int despawns = 0;
    // Null until OnCreate runs, then the pool passed by the latest call. It is a borrowed pointer,
    // kept so that a test can compare it with what GetPool returns.
    IPool<GameObject>* pool = nullptr;
    EMBER_COMPONENT(PoolHooks, "Tests.PoolHooks");

    void OnCreate(IPool<GameObject>& p) override {
        // A counter rather than a flag, because objects of a pool made by InitPrefabPool are told
        // of their creation twice and a flag would hide that.
        ++creates;
        pool = &p;
    }
    void OnSpawn() override { ++spawns; }
    void OnDespawn() override { ++despawns; }
};

namespace {

// The three tallies of one component in the order creates, spawns, despawns. {1,2,1} reads as made
// once, handed out twice, given back once.
struct Counts {
    int creates, spawns, despawns;
    bool operator==(const Counts&) const = default;
};
// GoogleTest prints values through this operator, so a failed comparison shows {1,2,1} instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "{" << c.creates << "," << c.spawns << "," << c.despawns << "}";
}

// Reads the tallies of the object itself when child is empty, else of the named child, inactive
// ones included. Nothing is checked for null, so the child must exist and carry PoolHooks.
Counts Of(GameObject* go, const std::string& child = {}) {
    GameObject* target = child.empty() ? go : go->GetTransform()->Find(child)->GetGameObject();
    auto* h = target->GetComponent<PoolHooks>();
    return {h->creates, h->spawns, h->despawns};
}

class PrefabPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Template "effects/Boom": a root with hooks, an active child with hooks and
        // an inactive child with hooks.
        GameObject* root = GameObject::Create("Boom");
        root->AddComponent<PoolHooks>();
        GameObject* on = GameObject::Create("On");
        on->AddComponent<PoolHooks>();
        on->GetTransform()->SetParent(root->GetTransform());
        GameObject* off = GameObject::Create("Off");
        off->AddComponent<PoolHooks>();
        off->GetTransform()->SetParent(root->GetTransform());
        // Switched off before the prefab is taken, so that each instance starts with an inactive
        // "Off" and the tests can see which hooks skip inactive children.
        off->SetActive(false);
        // The prefab has to be taken while the source object still exists. The source is then
        // destroyed, which leaves no scene object of the fixture's own to disturb the object count
        // checked after Uninit.
        boom = Engine::Prefab::FromGameObject(root);
        Engine::Object::DestroyImmediate(root);

        manager = std::make_shared<PrefabPoolManager>();
        // Logs each path before deciding on it, so failed loads show up in loads too. A known path
        // gives a fresh instance and any other path gives null, which is how a missing template
        // looks to the manager.
        manager->SetPrefabLoader([this](const std::string& path) -> GameObject* {
            loads.push_back(path);
            if (path != "effects/Boom") return nullptr;
            return Engine::Object::Instantiate(boom);
        });
        // Records path and instance id for each item the manager announces as created. Comparing
        // this list with the number of spawns shows whether objects were reused or newly made.
        manager->OnCreateItem().Subscribe([this](const std::string& path, GameObject* go) {
            created.push_back(path + ":" + std::to_string(go->GetInstanceID()));
        });
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the prefab and
    // the manager are released while the runtime still exists.
    Engine::Runtime runtime;
    std::shared_ptr<Engine::Prefab> boom;
    std::shared_ptr<PrefabPoolManager> manager;
    std::vector<std::string> loads, created;
};

TEST_F(PrefabPoolTest, SpawnDespawnSpawnGivesTheSameObjectWithHooksOfTheActiveTree) {
    GameObject* a = manager->Spawn("effects/Boom");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetTransform()->Parent(), nullptr);
    // The first hand-out both creates and spawns, so the tally goes from {0,0,0} to {1,1,0}.
    EXPECT_EQ(Of(a), (Counts{1, 1, 0}));
    EXPECT_EQ(Of(a, "On"), (Counts{1, 1, 0}));
    EXPECT_EQ(Of(a, "Off"), (Counts{1, 0, 0}));  // told of its creation, not of spawns
    // The pool passed to OnCreate is the very one the manager keeps for the path, so a component
    // may hold on to it for later use.
    EXPECT_EQ(a->GetComponent<PoolHooks>()->pool, manager->GetPool("effects/Boom"));

    manager->Despawn("effects/Boom", a);
    ASSERT_NE(manager->PoolRoot(), nullptr);
    EXPECT_EQ(manager->PoolRoot()->Name(), "[PrefabPoolManager]");
    // An idle object is parked as a child of the pool root. The next Spawn has to detach it again,
    // which the null parent checked below confirms.
    EXPECT_EQ(a->GetTransform()->Parent(), manager->PoolRoot()->GetTransform());
    EXPECT_TRUE(a->ActiveSelf());  // the pool does not deactivate idle objects

    GameObject* b = manager->Spawn("effects/Boom");
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->GetTransform()->Parent(), nullptr);
    // Traced: {1,1,0} after the first spawn, {1,1,1} after the despawn, {1,2,1} after the second
    // spawn. The create count stays at 1 because the object is reused.
    EXPECT_EQ(Of(a), (Counts{1, 2, 1}));
    EXPECT_EQ(Of(a, "On"), (Counts{1, 2, 1}));
    EXPECT_EQ(Of(a, "Off"), (Counts{1, 0, 0}));
    // One load and one creation for two spawns: the second came from the idle objects without
    // asking the loader.
    EXPECT_EQ(loads, (std::vector<std::string>{"effects/Boom"}));
    EXPECT_EQ(created, (std::vector<std::string>{"effects/Boom:" + std::to_string(a->GetInstanceID())}));
}

TEST_F(PrefabPoolTest, APoolMadeByInitPrefabPoolTellsCreateHandlersTwiceAndSkipsSpawnHooks) {
    GameObject* a = manager->InitPrefabPool("effects/Boom");
    ASSERT_NE(a, nullptr);
    // Two creation notices and no spawn notice: InitPrefabPool hands the object out without
    // calling OnSpawn.
    EXPECT_EQ(Of(a), (Counts{2, 0, 0}));
    EXPECT_EQ(Of(a, "Off"), (Counts{2, 0, 0}));
    // The pool keeps the creation function of the call that made it.
    GameObject* b = manager->Spawn("effects/Boom");
    ASSERT_NE(b, a);
    // The object returned by InitPrefabPool was not put among the idle ones, so Spawn had to make
    // another. It went through the same creation function, hence 2 creates, and Spawn itself added
    // the 1 spawn.
    EXPECT_EQ(Of(b), (Counts{2, 1, 0}));

    // A pool made by Spawn first keeps its single notification.
    manager->Uninit();
    // Uninit dropped the pool, so this Spawn makes a new one, and its creation function is the one
    // that applies from here on.
    GameObject* c = manager->Spawn("effects/Boom");
    GameObject* d = manager->InitPrefabPool("effects/Boom");
    EXPECT_EQ(Of(c), (Counts{1, 1, 0}));
    // InitPrefabPool finds the pool already there and uses its function, so d hears of its
    // creation once. It still gets no spawn notice.
    EXPECT_EQ(Of(d), (Counts{1, 0, 0}));
}

TEST_F(PrefabPoolTest, DespawningTwicePushesOnceButTellsDespawnHandlersBothTimes) {
    GameObject* a = manager->Spawn("effects/Boom");
    manager->Despawn("effects/Boom", a);
    manager->Despawn("effects/Boom", a);
    // With a second entry for the same object, two later spawns would hand one object to two
    // callers. The hooks are not guarded in the same way, which is why the despawn count below is
    // 2.
    EXPECT_EQ(manager->GetPool("effects/Boom")->Objects().size(), 1u);
    EXPECT_EQ(Of(a), (Counts{1, 1, 2}));
    EXPECT_EQ(Of(a, "On"), (Counts{1, 1, 2}));
    EXPECT_EQ(Of(a, "Off"), (Counts{1, 0, 0}));
}

TEST_F(PrefabPoolTest, TwoSpawnsMakeTwoObjectsAndTheLastDespawnedComesBackFirst) {
    GameObject* a = manager->Spawn("effects/Boom");
    GameObject* b = manager->Spawn("effects/Boom");
    ASSERT_NE(a, b);
    // Idle objects form a stack. Pushing b and then a means the next two spawns give a and then b.
    manager->Despawn("effects/Boom", b);
    manager->Despawn("effects/Boom", a);
    EXPECT_EQ(manager->Spawn("effects/Boom"), a);
    EXPECT_EQ(manager->Spawn("effects/Boom"), b);
    // Four spawns but two creations, since the last two were served from the stack.
    EXPECT_EQ(created.size(), 2u);
}

TEST_F(PrefabPoolTest, ErrorsAndMissingTemplates) {
    GameObject* a = manager->Spawn("effects/Boom");
    try {
        // A real object with a path that has no pool is an error, and the exact message text is
        // part of what is checked.
        manager->Despawn("effects/Unknown", a);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "不存在该路径的对象池");
    }
    manager->Despawn("effects/Unknown", nullptr);  // an absent item is ignored before the path is checked
    EXPECT_EQ(manager->Spawn("effects/Missing"), nullptr);
    EXPECT_EQ(manager->InitPrefabPool("effects/Missing"), nullptr);
    // The pool is registered even though its template could not be loaded, and the failed attempts
    // leave no null entries in it.
    ASSERT_NE(manager->GetPool("effects/Missing"), nullptr);
    EXPECT_TRUE(manager->GetPool("effects/Missing")->AllObjects().empty());
    // Only the first Spawn made an object. A failed load raises no creation event.
    EXPECT_TRUE(created.size() == 1u);
}

TEST_F(PrefabPoolTest, UninitDestroysEveryObjectEverMadeAndTheRoot) {
    // Engine::Ref turns false once its object is destroyed, so it can be tested after Uninit,
    // where a raw pointer would dangle.
    Engine::Ref<GameObject> out1 = manager->Spawn("effects/Boom");
    Engine::Ref<GameObject> idle = manager->Spawn("effects/Boom");
    // An object destroyed by the game meanwhile is skipped.
    Engine::Ref<GameObject> gone = manager->Spawn("effects/Boom");
    // Destroyed behind the pool's back, so Uninit meets an entry whose object no longer exists.
    Engine::Object::DestroyImmediate(gone.Get());
    manager->Despawn("effects/Boom", idle.Get());
    Engine::Ref<GameObject> root = manager->PoolRoot();
    // Confirms that all three are alive first. Otherwise the checks after Uninit would pass
    // without proving anything.
    ASSERT_TRUE(out1 && idle && root);
    manager->Uninit();
    EXPECT_FALSE(out1);
    EXPECT_FALSE(idle);
    EXPECT_FALSE(root);
    EXPECT_EQ(manager->GetPool("effects/Boom"), nullptr);
    // Zero covers the children and the pool root as well, not just the three spawned roots.
    EXPECT_EQ(runtime.ObjectCount(), 0u);
    // Usable again afterwards, with a fresh root.
    EXPECT_NE(manager->Spawn("effects/Boom"), nullptr);
    EXPECT_NE(manager->PoolRoot(), nullptr);
}

TEST_F(PrefabPoolTest, IdleObjectsSurviveASceneChangeAndDestroyedIdleObjectsAreSkipped) {
    GameObject* a = manager->Spawn("effects/Boom");
    GameObject* b = manager->Spawn("effects/Boom");
    manager->Despawn("effects/Boom", a);
    manager->Despawn("effects/Boom", b);
    runtime.LoadScene();
    ASSERT_NE(manager->PoolRoot(), nullptr);
    // Both idle objects are still parked after the scene change, so the root and its children
    // outlive it.
    EXPECT_EQ(manager->PoolRoot()->GetTransform()->ChildCount(), 2);
    Engine::Object::DestroyImmediate(b);  // the top of the idle stack
    // b was despawned last and would come next. Spawn has to discard the destroyed entry and go on
    // to a.
    EXPECT_EQ(manager->Spawn("effects/Boom"), a);
}

TEST(FightPfbPoolManager, IsASecondManagerFoundUnderItsOwnInterface) {
    Engine::Runtime runtime;
    auto prefab = std::make_shared<PrefabPoolManager>();
    auto fight = std::make_shared<FightPfbPoolManager>();
    // Services are looked up by interface type, so the two managers can be registered side by side
    // without one replacing the other.
    Framework::Core::Services::AddService<IPrefabPoolManager>(prefab);
    Framework::Core::Services::AddService<IFightPfbPoolManager>(fight);
    EXPECT_EQ(Framework::Core::Services::GetService<IPrefabPoolManager>(), prefab.get());
    EXPECT_EQ(Framework::Core::Services::GetService<IFightPfbPoolManager>(), fight.get());
    EXPECT_EQ(fight->Name(), "[PrefabPoolManager]");
    EXPECT_EQ(PrefabPoolManager::Create("[Other]")->Name(), "[Other]");
    // The registry is static and would carry both managers over into later tests.
    Framework::Core::Services::ClearAllServices();
}

TEST_F(PrefabPoolTest, WithoutALoaderTheRegisteredAssetManagerInstancesTemplates) {
    auto plain = std::make_shared<PrefabPoolManager>();
    EXPECT_EQ(plain->Spawn("effects/Boom"), nullptr);  // nothing to load with yet

    auto assets = std::make_shared<TestSupport::TemplateAssets>();
    assets->prefabs["effects/Boom"] = boom;
    Framework::Core::Services::AddService<Framework::Asset::IAssetManager>(assets);
    // A new manager, so that no pool left over from the failed Spawn above plays a part.
    auto manager2 = std::make_shared<PrefabPoolManager>();
    GameObject* go = manager2->Spawn("effects/Boom");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(Of(go), (Counts{1, 1, 0}));
    EXPECT_EQ(manager2->Spawn("effects/Nope"), nullptr);
    // Each template was requested once, in order, and the failed path was requested too.
    EXPECT_EQ(assets->calls, (std::vector<std::string>{"effects/Boom cached", "effects/Nope cached"}));
    Framework::Core::Services::ClearAllServices();
    Framework::Core::Global::ClearAll();
}

}  // namespace
