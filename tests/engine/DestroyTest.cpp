// Deferred and immediate destruction, handles going empty, scene loads and teardown.
#include "EngineTestSupport.h"
#include "engine/core/Time.h"

using namespace Engine;
using namespace EngineTest;

namespace {
// Follows objects from the destroy call to the moment their handles go empty, and compares the
// order of callbacks recorded in Journal. Probe components write lines such as "A.OnDisable"; a
// test clears the journal after its setup, destroys something, steps the runtime if the destroy is
// deferred, and takes the lines. Ref handles are made before the destroy, since they can still be
// asked afterwards while raw pointers can't. The journal is shared, so setup lines that aren't
// cleared would end up in the comparison.
class DestroyTest : public EngineFixture {
protected:
    // A <- B <- C chain, each with a Probe labelled by its name.
    GameObject* MakeChain() {
        auto* a = GameObject::Create("A");
        auto* b = GameObject::Create("B");
        auto* c = GameObject::Create("C");
        b->GetTransform()->SetParent(a->GetTransform());
        c->GetTransform()->SetParent(b->GetTransform());
        for (auto* g : {a, b, c})
            g->AddComponent<Probe>()->recordFrames = false;
        // Without this frame the Start lines would turn up in the journal during the test; the
        // Clear after it drops all setup lines.
        runtime->Step(0.02f);  // past Start
        Journal::Get().Clear();
        return a;
    }
};
}  // namespace

TEST_F(DestroyTest, DeferredDestroyKeepsTheObjectUntilTheEndOfTheFrame) {
    GameObject* a = MakeChain();
    GameObject* c = a->GetTransform()->Find("B/C")->GetGameObject();
    Ref<GameObject> ra(a), rc(c);
    Ref<Probe> probe(c->GetComponent<Probe>());
    // Only the root is named; B, C and their components go with it.
    Object::Destroy(a);
    EXPECT_TRUE(ra) << "still there until the end of the frame";
    EXPECT_TRUE(a->IsDestroyPending());
    EXPECT_EQ(a->Name(), "A") << "raw pointer still valid";
    // No callback has run yet: they come at the end of the frame, not inside Destroy.
    EXPECT_TRUE(Journal::Get().Take().empty());
    runtime->Step(0.02f);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(probe);
    EXPECT_EQ(ra.Get(), nullptr);
    EXPECT_TRUE(ra == nullptr);
    EXPECT_THROW((void)ra->Name(), MissingReferenceException);
    // Whole subtree disabled first, then destroyed, parent first each time.
    EXPECT_EQ(Journal::Get().Take(), Lines({"A.OnDisable", "B.OnDisable", "C.OnDisable", "A.OnDestroy",
                                            "B.OnDestroy", "C.OnDestroy"}));
    EXPECT_EQ(runtime->ObjectCount(), 0u);
}

TEST_F(DestroyTest, DestroyImmediateEmptiesHandlesAtOnce) {
    GameObject* a = MakeChain();
    Ref<GameObject> ra(a);
    Ref<Transform> rb(a->GetTransform()->GetChild(0));
    Object::DestroyImmediate(a);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    // OnDisable and OnDestroy for each of the three objects: 3 x 2 = 6 lines, with no frame
    // stepped.
    EXPECT_EQ(Journal::Get().Take().size(), 6u);
    EXPECT_TRUE(runtime->RootObjects().empty());
}

TEST_F(DestroyTest, DestroyWithDelayUsesScaledGameTime) {
    struct Case {
        float delay;
        float timeScale;
        int framesAlive;  // frames of 0.1 s after which the object is still there
    };
    // Destroy happens at the end of the first frame whose game time reaches the delay.
    for (const Case& k :
         {Case{0.0f, 1.0f, 0}, Case{0.25f, 1.0f, 2}, Case{0.35f, 1.0f, 3}, Case{0.22f, 0.5f, 4}}) {
        SCOPED_TRACE(testing::Message() << "delay " << k.delay << " scale " << k.timeScale);
        Time::SetTimeScale(k.timeScale);
        auto* go = GameObject::Create("timed");
        Ref<GameObject> r(go);
        double start = Time::GetTimeAsDouble();
        Object::Destroy(go, k.delay);
        int frames = 0;
        // The limit of 100 frames turns an object that stays alive into a failed check instead of
        // an endless loop.
        while (r && frames < 100) {
            runtime->Step(0.1f);
            ++frames;
        }
        EXPECT_EQ(frames, k.framesAlive + 1);
        // The small allowance covers rounding between the float delay and the double clock.
        EXPECT_GE(Time::GetTimeAsDouble() - start + 1e-6, k.delay);
    }
    Time::SetTimeScale(1.0f);
}

TEST_F(DestroyTest, DestroyingAComponentAloneLeavesTheObject) {
    auto* go = GameObject::Create("G");
    auto* p = go->AddComponent<Probe>();
    p->recordFrames = false;
    Ref<Probe> rp(p);
    Journal::Get().Clear();
    Object::Destroy(p);
    EXPECT_EQ(go->GetComponent<Probe>(), p) << "deferred: still attached during the frame";
    runtime->Step(0.02f);
    EXPECT_FALSE(rp);
    EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
    // Start still runs, because the component stays attached through the frame in which it was
    // marked.
    EXPECT_EQ(Journal::Get().Take(), Lines({"G.Start", "G.OnDisable", "G.OnDestroy"}));
    // What remains is the Transform.
    EXPECT_EQ(go->Components().size(), 1u);
}

TEST_F(DestroyTest, NeverAwokenComponentsGetNoOnDestroy) {
    auto* go = GameObject::Create("G");
    go->SetActive(false);
    // Added to an inactive object, so it is not awoken; teardown sends its callbacks just to
    // components that were.
    go->AddComponent<Probe>();
    Object::DestroyImmediate(go);
    EXPECT_TRUE(Journal::Get().Take().empty());
}

TEST_F(DestroyTest, RefusedDestroysAreLoggedAndChangeNothing) {
    auto* go = GameObject::Create("G");
    Object::DestroyImmediate(go->GetTransform());
    Object::Destroy(go->GetTransform());
    runtime->Step(0.02f);
    EXPECT_NE(go->GetTransform(), nullptr);
    EXPECT_TRUE(Ref<GameObject>(go));
    // One error from the immediate call and one from the deferred one; the object keeps its
    // Transform after the frame.
    EXPECT_EQ(console.Count(LogType::Error, "Transform cannot be destroyed"), 2);
}

TEST_F(DestroyTest, TeardownCallbacksMayDestroyOthersButNotAttachToTheDyingTree) {
    // OnDestroy of one object destroys another immediately; OnDisable tries to add a child.
    struct Killer : MonoBehaviour {
        Ref<GameObject> victim;
        void OnDestroy() override { Object::DestroyImmediate(victim.Get()); }
    };
    struct Spawner : MonoBehaviour {
        void OnDisable() override {
            auto* late = GameObject::Create("late");
            // Runs while the killer is being taken down. The attach is refused with an error, and
            // "late" stays a root instead of dying with the tree.
            late->GetTransform()->SetParent(GetTransform());
        }
    };
    auto* victim = GameObject::Create("victim");
    victim->AddComponent<Probe>()->recordFrames = false;
    auto* k = GameObject::Create("killer");
    k->AddComponent<Killer>()->victim = victim;
    k->AddComponent<Spawner>();
    Ref<GameObject> rv(victim), rk(k);
    Journal::Get().Clear();
    // Two destructions nest here: the victim is torn down from inside the killer's OnDestroy, so
    // both handles are empty when this call returns.
    Object::DestroyImmediate(k);
    EXPECT_FALSE(rk);
    EXPECT_FALSE(rv);
    EXPECT_EQ(Journal::Get().Take(), Lines({"victim.OnDisable", "victim.OnDestroy"}));
    auto roots = runtime->RootObjects();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->Name(), "late") << "the refused child stays a root";
    EXPECT_EQ(console.Count(LogType::Error, "being destroyed"), 1);
}

TEST_F(DestroyTest, LoadSceneKeepsOnlyObjectsMarkedToSurvive) {
    auto* keep = GameObject::Create("keep");
    auto* keptChild = GameObject::Create("keptChild");
    keptChild->GetTransform()->SetParent(keep->GetTransform());
    // Marking the root saves the child as well, since the whole tree survives together.
    Object::DontDestroyOnLoad(keptChild);  // applies to its root, with a warning
    auto* gone = GameObject::Create("gone");
    gone->AddComponent<Probe>()->recordFrames = false;
    Ref<GameObject> rk(keep), rc(keptChild), rg(gone);
    // Three frames of 0.1 s bring game time to 0.3 s. The load must reset the time since level
    // load but not this total, which the check against 0.25 shows.
    runtime->RunFrames(3, 0.1f);
    Journal::Get().Clear();
    bool loaded = false;
    runtime->OnSceneLoaded().Subscribe([&] { loaded = true; });
    runtime->LoadScene();
    EXPECT_TRUE(rk);
    EXPECT_TRUE(rc);
    EXPECT_FALSE(rg);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Journal::Get().Take(), Lines({"gone.OnDisable", "gone.OnDestroy"}));
    EXPECT_FLOAT_EQ(Time::TimeSinceLevelLoad(), 0.0f);
    EXPECT_GT(Time::GetTime(), 0.25f);
    EXPECT_EQ(console.Count(LogType::Warning, "DontDestroyOnLoad"), 1);
}

TEST_F(DestroyTest, RuntimeDestructionQuitsAndDestroysEverything) {
    auto* keep = GameObject::Create("kept");
    // The mark protects from scene loads, not from the end of the Runtime.
    Object::DontDestroyOnLoad(keep);
    keep->AddComponent<Probe>()->recordFrames = false;
    auto* inactive = GameObject::Create("inactive");
    inactive->SetActive(false);
    inactive->AddComponent<Probe>();
    Ref<GameObject> rk(keep), ri(inactive);
    Journal::Get().Clear();
    runtime.reset();
    EXPECT_FALSE(rk);
    EXPECT_FALSE(ri);
    // The quit callback comes before any teardown. The inactive probe adds no lines because it was
    // not awoken.
    EXPECT_EQ(Journal::Get().Take(), Lines({"kept.Quit", "kept.OnDisable", "kept.OnDestroy"}));
}

TEST_F(DestroyTest, HandlesCompareAndConvert) {
    struct Base : MonoBehaviour {};
    struct Derived : Base {};
    auto* go = GameObject::Create("G");
    auto* d = go->AddComponent<Derived>();
    Ref<Derived> rd(d);
    Ref<Base> rb = rd;  // implicit up-conversion
    Ref<Component> rc(d);
    EXPECT_TRUE(rb == rd);
    EXPECT_EQ(RefCast<Derived>(rc).Get(), d);
    // A cast to the wrong type gives an empty handle instead of failing.
    EXPECT_EQ(RefCast<Transform>(rc).Get(), nullptr);
    Ref<Base> empty;
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    Object::DestroyImmediate(d);
    EXPECT_FALSE(rb);
    EXPECT_TRUE(rb == empty) << "a gone object equals none";
    // Identity is not null even though the object is gone, so it may serve as a key but not to
    // reach the object or to test whether it lives.
    EXPECT_NE(rb.Identity(), nullptr) << "identity survives for bookkeeping";
}
