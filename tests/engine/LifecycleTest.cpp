// Lifecycle order of behaviours: creation, activation, enabling, frame hooks.
#include <functional>

#include "EngineTestSupport.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"

using namespace Engine;
using namespace EngineTest;

namespace {
// The base fixture builds the runtime before each test body and destroys it in TearDown, while the
// console capture is still alive, so lines logged during shutdown are captured as well.
class LifecycleTest : public EngineFixture {};

// Adds the probe first and names it afterwards. On an active object Awake and OnEnable have
// already run by then and were journalled under the object's name; on an inactive object they are
// still to come and carry the label. Callers that compare those two lines add the probe while the
// object is inactive.
Probe* AddProbe(GameObject* go, std::string label, bool frames = true) {
    auto* p = go->AddComponent<Probe>();
    p->label = std::move(label);
    p->recordFrames = frames;
    return p;
}
}  // namespace

TEST_F(LifecycleTest, AwakeAndOnEnableRunInsideAddComponentThenFramesFollowTheFixedOrder) {
    auto* go = GameObject::Create("A");
    // The label is set after Awake/OnEnable ran, so those lines carry the object name.
    auto* p = go->AddComponent<Probe>();
    EXPECT_EQ(Journal::Get().Take(), Lines({"A.Awake", "A.OnEnable"}));
    p->label = "p";
    // dt = 0.02 gives exactly one fixed step per frame; the first frame's fixed
    // step comes before Start, so the behaviour sees it only from frame 2.
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"p.Start", "p.Update", "p.LateUpdate"}));
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"p.FixedUpdate", "p.Update", "p.LateUpdate"}));
    EXPECT_TRUE(p->HasStarted());
}

TEST_F(LifecycleTest, InactiveObjectsAwakeOnlyWhenActivatedParentFirst) {
    auto* parent = GameObject::Create("P");
    parent->SetActive(false);
    auto* child = GameObject::Create("C");
    // The child is created active and becomes inactive in the hierarchy only through its parent.
    // It must be attached before its probe is added, or C1 would wake at once.
    child->GetTransform()->SetParent(parent->GetTransform());
    AddProbe(parent, "P1", false);
    AddProbe(parent, "P2", false);
    AddProbe(child, "C1", false);
    EXPECT_TRUE(Journal::Get().Take().empty());
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());

    runtime->Step(0.02f);
    EXPECT_TRUE(Journal::Get().Take().empty()) << "nothing runs on inactive objects";

    parent->SetActive(true);
    // Activation finishes Awake and OnEnable for one component before it turns to the next, and
    // goes through the parent's components before the child's.
    EXPECT_EQ(Journal::Get().Take(),
              Lines({"P1.Awake", "P1.OnEnable", "P2.Awake", "P2.OnEnable", "C1.Awake", "C1.OnEnable"}));
    EXPECT_TRUE(child->ActiveInHierarchy());
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"P1.Start", "P2.Start", "C1.Start"}));

    parent->SetActive(false);
    EXPECT_EQ(Journal::Get().Take(), Lines({"P1.OnDisable", "P2.OnDisable", "C1.OnDisable"}));
    parent->SetActive(true);
    EXPECT_EQ(Journal::Get().Take(), Lines({"P1.OnEnable", "P2.OnEnable", "C1.OnEnable"}))
        << "Awake runs once";
}

// Each case starts from an active, enabled probe and checks the net calls. OnEnable and OnDisable
// follow the combined state, enabled and active in the hierarchy, so a toggle that leaves this
// state unchanged logs nothing.
TEST_F(LifecycleTest, EnableAndActivationTogglesTable) {
    struct Case {
        const char* name;
        std::function<void(GameObject*, Probe*)> act;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"disable", [](GameObject*, Probe* p) { p->SetEnabled(false); }, {"x.OnDisable"}},
        {"disable twice",
         [](GameObject*, Probe* p) { p->SetEnabled(false), p->SetEnabled(false); },
         {"x.OnDisable"}},
        {"disable then enable",
         [](GameObject*, Probe* p) { p->SetEnabled(false), p->SetEnabled(true); },
         {"x.OnDisable", "x.OnEnable"}},
        {"enable when enabled", [](GameObject*, Probe* p) { p->SetEnabled(true); }, {}},
        {"deactivate", [](GameObject* g, Probe*) { g->SetActive(false); }, {"x.OnDisable"}},
        {"disable on inactive object",
         [](GameObject* g, Probe* p) { g->SetActive(false), p->SetEnabled(false); },
         {"x.OnDisable"}},
        {"reactivate while disabled",
         [](GameObject* g, Probe* p) { p->SetEnabled(false), g->SetActive(false), g->SetActive(true); },
         {"x.OnDisable"}},
        {"enable while inactive, then activate",
         [](GameObject* g, Probe* p) {
             // Only the first and last calls change the combined state: disabling gives OnDisable,
             // deactivating a disabled probe gives nothing, enabling on an inactive object gives
             // nothing, and activating gives OnEnable.
             p->SetEnabled(false), g->SetActive(false), p->SetEnabled(true), g->SetActive(true);
         },
         {"x.OnDisable", "x.OnEnable"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* go = GameObject::Create("x");
        auto* p = AddProbe(go, "x", false);
        // Drops the Awake and OnEnable lines of the setup, so only the action is compared.
        Journal::Get().Clear();
        c.act(go, p);
        EXPECT_EQ(Journal::Get().Take(), c.expected);
        Object::DestroyImmediate(go);
        Journal::Get().Clear();
    }
}

// Awake depends on the object being active and not on the behaviour being enabled, while OnEnable,
// Start and the frame hooks need both. The two disabled frames leave no trace, and enabling later
// gives OnEnable at once and Start in the next step.
TEST_F(LifecycleTest, DisabledBehaviourAwakesButStartsAndUpdatesOnlyOnceEnabled) {
    auto* go = GameObject::Create("G");
    go->SetActive(false);
    auto* p = AddProbe(go, "p");
    p->SetEnabled(false);
    go->SetActive(true);
    EXPECT_EQ(Journal::Get().Take(), Lines({"p.Awake"}));
    runtime->RunFrames(2, 0.02f);
    EXPECT_TRUE(Journal::Get().Take().empty());
    EXPECT_FALSE(p->HasStarted());
    p->SetEnabled(true);
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, ObjectCreatedDuringUpdateStartsBeforeItsFirstUpdateInTheNextFrame) {
    struct Spawner : MonoBehaviour {
        bool done = false;
        void Update() override {
            // Spawns once; without the flag the second step would create another object and add
            // its lines to the journal.
            if (done) return;
            done = true;
            auto* go = GameObject::Create("spawned");
            go->AddComponent<Probe>()->label = "s";
            Journal::Get().Add("spawned");
        }
    };
    GameObject::Create("spawner")->AddComponent<Spawner>();
    // The new object wakes inside the spawner's Update, but its Start waits for the next frame,
    // and it gets no LateUpdate before that.
    runtime->Step(0.02f);
    // The Awake/OnEnable lines carry the object name (the label is set after AddComponent).
    EXPECT_EQ(Journal::Get().Take(), Lines({"spawned.Awake", "spawned.OnEnable", "spawned"}));
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"s.Start", "s.Update", "s.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentsOfOneObjectAwakeInTheOrderTheyWereAdded) {
    auto* go = GameObject::Create("G");
    go->SetActive(false);
    for (const char* l : {"first", "second", "third"})
        AddProbe(go, l, false);
    go->SetActive(true);
    EXPECT_EQ(Journal::Get().Take(), Lines({"first.Awake", "first.OnEnable", "second.Awake",
                                            "second.OnEnable", "third.Awake", "third.OnEnable"}));
}

// A hook that throws is called again in the next frame: two steps give two logged exceptions, and
// the probe created after the thrower still gets both of its updates.
TEST_F(LifecycleTest, AnExceptionInAHookIsLoggedAndOthersStillRun) {
    struct Thrower : MonoBehaviour {
        void Update() override { throw std::runtime_error("update failed"); }
    };
    GameObject::Create("bad")->AddComponent<Thrower>();
    AddProbe(GameObject::Create("good"), "good");
    runtime->Step(0.02f);
    runtime->Step(0.02f);
    auto lines = Journal::Get().Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "good.Update"), 2);
    EXPECT_EQ(console.Count(LogType::Exception, "update failed"), 2);
    bool named = false;
    for (auto& l : console.Lines())
        if (l.type == LogType::Exception && l.stack.find("Update") != std::string::npos &&
            l.stack.find("\"bad\"") != std::string::npos)
            named = true;
    EXPECT_TRUE(named) << "the log names the hook and the object";
}

TEST_F(LifecycleTest, FocusAndPauseReachActiveEnabledBehavioursOnly) {
    AddProbe(GameObject::Create("on"), "on", false);
    auto* off = GameObject::Create("off");
    AddProbe(off, "off", false);
    off->SetActive(false);
    auto* dis = AddProbe(GameObject::Create("dis"), "dis", false);
    dis->SetEnabled(false);
    // Removes the setup lines, among them the OnDisable of the two probes that are switched off.
    Journal::Get().Clear();
    runtime->SetFocus(false);
    runtime->SetPause(true);
    runtime->SetFocus(true);
    EXPECT_EQ(Journal::Get().Take(), Lines({"on.Focus(false)", "on.Pause(true)", "on.Focus(true)"}));
    EXPECT_TRUE(runtime->HasFocus());
}

TEST_F(LifecycleTest, FindLooksAtActiveObjectsByNameAndPath) {
    auto* a = GameObject::Create("A");
    auto* b = GameObject::Create("B");
    b->GetTransform()->SetParent(a->GetTransform());
    auto* c = GameObject::Create("C");
    c->GetTransform()->SetParent(b->GetTransform());
    auto* hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    c->SetTag("Player");

    struct Case {
        const char* query;
        GameObject* expected;
    };
    // A bare name matches at any depth, and a path may begin below the root, so B/C finds c under
    // A. A leading slash ties the path to a root: /A/B matches, but /B does not because B has a
    // parent. Empty and unmatched queries give null.
    for (const Case& k : {Case{"A", a}, Case{"C", c}, Case{"A/B/C", c}, Case{"/A/B", b}, Case{"/B", nullptr},
                          Case{"B/C", c}, Case{"Hidden", nullptr}, Case{"A/X", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(k.query);
        EXPECT_EQ(GameObject::Find(k.query), k.expected);
    }
    EXPECT_EQ(GameObject::FindWithTag("Player"), c);
    // Only b is switched off; c keeps its own active flag and drops out because its parent is
    // inactive.
    b->SetActive(false);
    EXPECT_EQ(GameObject::Find("C"), nullptr) << "inside an inactive parent";
    EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
}

TEST_F(LifecycleTest, ComponentLookupsByTypeIncludingBaseClassesAndChildren) {
    struct Base : MonoBehaviour {};
    struct Derived : Base {};
    auto* root = GameObject::Create("root");
    auto* child = GameObject::Create("child");
    child->GetTransform()->SetParent(root->GetTransform());
    auto* inactive = GameObject::Create("inactive");
    inactive->GetTransform()->SetParent(root->GetTransform());
    inactive->SetActive(false);
    auto* d = child->AddComponent<Derived>();
    auto* hiddenBase = inactive->AddComponent<Base>();
    auto* own = root->AddComponent<Base>();

    EXPECT_EQ(root->GetComponent<Base>(), own);
    EXPECT_EQ(root->GetComponent<Derived>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Derived>(), d);
    // The count is 2 for own and d, since a Derived is also a Base; passing true adds hiddenBase
    // on the inactive child and makes it 3.
    EXPECT_EQ(root->GetComponentsInChildren<Base>().size(), 2u);
    EXPECT_EQ(root->GetComponentsInChildren<Base>(true).size(), 3u);
    EXPECT_EQ(inactive->GetComponentInChildren<Base>(), nullptr);
    EXPECT_EQ(inactive->GetComponentInChildren<Base>(true), hiddenBase);
    EXPECT_EQ(d->GetComponentInParent<Base>(), d) << "itself first";
    EXPECT_EQ(child->GetComponent<Transform>(), child->GetTransform());
    EXPECT_EQ(GameObject::FindObjectsOfType<Base>().size(), 2u);
    EXPECT_EQ(GameObject::FindObjectsOfType<Base>(true).size(), 3u);
    EXPECT_EQ(GameObject::FindObjectOfType<Derived>(), d);
    EXPECT_EQ(d->GetComponent<Derived>(), d);
}

TEST_F(LifecycleTest, MainThreadQueueDrainsAfterUpdateAndBeforeLateUpdate) {
    struct Poster : MonoBehaviour {
        void Update() override {
            Journal::Get().Add("Update");
            // The three expected lines come from one frame: a call posted in Update runs before
            // LateUpdate and is not held over to the next step.
            MainThread::Post([] { Journal::Get().Add("posted"); });
        }
        void LateUpdate() override { Journal::Get().Add("LateUpdate"); }
    };
    GameObject::Create("p")->AddComponent<Poster>();
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"Update", "posted", "LateUpdate"}));
}

TEST_F(LifecycleTest, RuntimeEventsAreRaisedInFrameOrder) {
    runtime->OnEarlyUpdate().Subscribe([] { Journal::Get().Add("early"); });
    runtime->OnFixedStep().Subscribe([] { Journal::Get().Add("fixed"); });
    runtime->OnLateUpdate().Subscribe([] { Journal::Get().Add("late"); });
    runtime->OnEndOfFrame().Subscribe([] { Journal::Get().Add("end"); });
    AddProbe(GameObject::Create("p"), "p");
    // Uses up the frame in which Start runs, so that the measured frame contains only the
    // recurring hooks and events.
    runtime->Step(0.02f);
    Journal::Get().Clear();
    // The fixed loop runs 0.04 / 0.02 = 2 times before the early event, and each pass calls the
    // behaviours before it raises the fixed event. The late event likewise follows the LateUpdate
    // hooks.
    runtime->Step(0.04f);  // two fixed steps
    EXPECT_EQ(Journal::Get().Take(), Lines({"p.FixedUpdate", "fixed", "p.FixedUpdate", "fixed", "early",
                                            "p.Update", "p.LateUpdate", "late", "end"}));
}

// Uses plain TEST because the fixture would already hold a runtime, and the first check needs none
// to exist. The second constructor throws without displacing the first runtime as the current one,
// and once the scope has ended, creating an object throws as well.
TEST(RuntimeTest, OnlyOneRuntimeAtATimeAndCurrentFollowsIt) {
    EXPECT_EQ(Runtime::Current(), nullptr);
    {
        Runtime rt;
        EXPECT_EQ(Runtime::Current(), &rt);
        EXPECT_THROW(Runtime second, std::logic_error);
        EXPECT_EQ(Runtime::Current(), &rt);
    }
    EXPECT_EQ(Runtime::Current(), nullptr);
    EXPECT_THROW(GameObject::Create("orphan"), std::logic_error);
}

// The nested call is reported as an error and begins no frame, so the counter stays at 1 for the
// single outer step.
TEST_F(LifecycleTest, StepFromInsideAFrameIsRefused) {
    struct Nested : MonoBehaviour {
        void Update() override { Runtime::Current()->Step(0.02f); }
    };
    GameObject::Create("n")->AddComponent<Nested>();
    runtime->Step(0.02f);
    EXPECT_EQ(Time::FrameCount(), 1);
    EXPECT_EQ(console.Count(LogType::Error, "inside a frame"), 1);
}

TEST_F(LifecycleTest, EachFramePassReachesTheBehavioursThatHaveTheHookInEnableOrder) {
    // Types that override only some hooks, one through an intermediate base, and
    // one whose override calls the base hook, mixed with full probes.
    struct LateOnly : MonoBehaviour {
        void LateUpdate() override { Journal::Get().Add("late.LateUpdate"); }
    };
    struct UpdatesBase : MonoBehaviour {
        void Update() override { Journal::Get().Add(Name() + ".Update"); }
    };
    struct Derived : UpdatesBase {};
    struct CallsBase : MonoBehaviour {
        void FixedUpdate() override {
            // Calling the base hook from an override does not take the behaviour out of the fixed
            // pass: base.FixedUpdate is expected in both of the frames compared below.
            MonoBehaviour::FixedUpdate();
            Journal::Get().Add("base.FixedUpdate");
        }
    };
    // Creation order is enable order here, and each pass keeps it while leaving out types without
    // that hook: the late object appears only in LateUpdate, between a and b.
    auto* a = AddProbe(GameObject::Create("a"), "a");
    GameObject::Create("late")->AddComponent<LateOnly>();
    GameObject::Create("derived")->AddComponent<Derived>();
    GameObject::Create("base")->AddComponent<CallsBase>();
    auto* b = AddProbe(GameObject::Create("b"), "b");
    Journal::Get().Clear();
    runtime->Step(0.02f);  // Start pass; the fixed step came before it
    Journal::Get().Clear();
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(),
              Lines({"a.FixedUpdate", "base.FixedUpdate", "b.FixedUpdate", "a.Update", "derived.Update",
                     "b.Update", "a.LateUpdate", "late.LateUpdate", "b.LateUpdate"}));

    // Re-enabling moves a behaviour to the end of every pass it takes part in.
    a->SetEnabled(false);
    // The probe has already started, so no second Start is expected and its hooks run in the very
    // next step, behind those of b.
    a->SetEnabled(true);
    Journal::Get().Clear();
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(),
              Lines({"base.FixedUpdate", "b.FixedUpdate", "a.FixedUpdate", "derived.Update", "b.Update",
                     "a.Update", "late.LateUpdate", "b.LateUpdate", "a.LateUpdate"}));

    // Disabled during Update: no LateUpdate in the same frame.
    struct Disabler : MonoBehaviour {
        Behaviour* target = nullptr;
        void Update() override {
            if (target) target->SetEnabled(false);
            target = nullptr;
        }
    };
    // Enabled last, so its Update runs after that of b: in the measured frame b still updates,
    // then loses its LateUpdate.
    auto* d = GameObject::Create("d")->AddComponent<Disabler>();
    runtime->Step(0.02f);
    d->target = b;
    Journal::Get().Clear();
    runtime->Step(0.02f);
    auto lines = Journal::Get().Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "b.Update"), 1) << "b updates before d disables it";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "b.LateUpdate"), 0);
    // Taking b out in the middle of a frame must not make the pass skip a, which now stands behind
    // it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "a.LateUpdate"), 1);
}
