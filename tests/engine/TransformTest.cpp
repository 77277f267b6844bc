// Hierarchy, sibling order and world/local conversions of transforms.
#include <functional>

#include "EngineTestSupport.h"

using namespace Engine;
using namespace EngineTest;

namespace {
// Small helpers for building trees and for reading the order of children as one string.
class TransformTest : public EngineFixture {
protected:
    // Joins the names without a separator, so the result is only clear when each child has a
    // one-letter name.
    std::string Order(Transform* parent) {
        std::string s;
        for (int i = 0; i < parent->ChildCount(); ++i)
            s += parent->GetChild(i)->Name();
        return s;
    }
    // The new child goes to the end of the parent's list, so the order of calls sets the sibling
    // order.
    Transform* Child(Transform* parent, const char* name) {
        auto* go = GameObject::Create(name);
        go->GetTransform()->SetParent(parent);
        return go->GetTransform();
    }
};

// Rotations leave small rounding errors, so vectors are compared per axis within a tolerance.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(TransformTest, SiblingOrderOperations) {
    struct Case {
        const char* name;
        std::function<void(Transform*)> op;  // receives the parent
        const char* expected;
    };
    // The cases capture this helper by reference and call it only when they run, so it must live
    // as long as they do.
    auto child = [](Transform* p, const char* n) { return p->Find(n); };
    // An index means the place after the move: taking d out leaves abc, and putting it in at 1
    // gives adbc. Values outside the range end at the nearest edge, so 99 makes b last and -5
    // makes c first. Leaving and returning does not restore the old place: b goes to the end.
    const std::vector<Case> cases = {
        {"none", [](Transform*) {}, "abcd"},
        {"c first", [&](Transform* p) { child(p, "c")->SetAsFirstSibling(); }, "cabd"},
        {"a last", [&](Transform* p) { child(p, "a")->SetAsLastSibling(); }, "bcda"},
        {"d to 1", [&](Transform* p) { child(p, "d")->SetSiblingIndex(1); }, "adbc"},
        {"b to 99 clamps", [&](Transform* p) { child(p, "b")->SetSiblingIndex(99); }, "acdb"},
        {"c to -5 clamps", [&](Transform* p) { child(p, "c")->SetSiblingIndex(-5); }, "cabd"},
        {"b out", [&](Transform* p) { child(p, "b")->SetParent(nullptr); }, "acd"},
        {"reparent appends",
         [&](Transform* p) {
             // Looked up before it is detached, because p can no longer find it by name
             // afterwards.
             auto* b = child(p, "b");
             b->SetParent(nullptr);
             b->SetParent(p);
         },
         "acdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* root = GameObject::Create("root")->GetTransform();
        for (const char* n : {"a", "b", "c", "d"})
            Child(root, n);
        c.op(root);
        EXPECT_EQ(Order(root), c.expected);
        // The index a child reports must match its place in the list after every operation, also
        // for the siblings that were only shifted.
        for (int i = 0; i < root->ChildCount(); ++i)
            EXPECT_EQ(root->GetChild(i)->GetSiblingIndex(), i);
        // Goes through all roots and not just this case's parent, since "b out" leaves b behind as
        // a root of its own.
        for (auto* go : runtime->RootObjects())
            Object::DestroyImmediate(go);
    }
}

// Objects without a parent are siblings too, ordered by the scene's list of roots. Moving c to the
// front gives c, a, b and pushes b from 1 to 2.
TEST_F(TransformTest, RootSiblingIndexFollowsSceneOrder) {
    auto* a = GameObject::Create("a")->GetTransform();
    auto* b = GameObject::Create("b")->GetTransform();
    auto* c = GameObject::Create("c")->GetTransform();
    EXPECT_EQ(c->GetSiblingIndex(), 2);
    c->SetAsFirstSibling();
    auto roots = runtime->RootObjects();
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0]->GetTransform(), c);
    EXPECT_EQ(roots[1]->GetTransform(), a);
    EXPECT_EQ(b->GetSiblingIndex(), 2);
}

TEST_F(TransformTest, WorldPositionStaysOrNotWhenReparenting) {
    auto* parent = GameObject::Create("parent")->GetTransform();
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    parent->SetLocalScale({2, 2, 2});
    auto* t = GameObject::Create("t")->GetTransform();
    t->SetLocalPosition({1, 2, 3});

    // Keeping the world position means solving for the local one. (1,2,3) minus the parent's
    // (10,0,0) is (-9,2,3); halving it for the scale and undoing the turn gives (-1.5,1,-4.5).
    t->SetParent(parent, true);
    ExpectNear(t->Position(), {1, 2, 3});
    // world = (10,0,0) + R_y(90) * (2 * local), and R_y(90) maps (x,y,z) to (z,y,-x).
    ExpectNear(t->LocalPosition(), {-1.5f, 1.0f, -4.5f});
    // World scale stays 1 under a parent scaled by 2, so the local scale has to become 0.5.
    ExpectNear(t->LossyScale(), {1, 1, 1});

    t->SetParent(nullptr, true);
    ExpectNear(t->Position(), {1, 2, 3});
    ExpectNear(t->LocalScale(), {1, 1, 1});

    // With false the local values are kept and the world ones change: the local z of 3 ends up on
    // the world x axis as 10 + 2 * 3 = 16.
    t->SetParent(parent, false);
    ExpectNear(t->LocalPosition(), {1, 2, 3});
    ExpectNear(t->Position(), {10 + 2 * 3, 4, -2 * 1});
    ExpectNear(t->LossyScale(), {2, 2, 2});
    // The child has no turn of its own here, so its world rotation is exactly the parent's.
    EXPECT_TRUE(t->Rotation() == Quaternion::Euler(0, 90, 0));
}

TEST_F(TransformTest, PointConversionsRoundTripThroughAChain) {
    auto* a = GameObject::Create("a")->GetTransform();
    auto* b = Child(a, "b");
    auto* c = Child(b, "c");
    a->SetLocalPosition({1, -2, 3});
    a->SetLocalRotation(Quaternion::Euler(30, 45, 10));
    // The scale is uneven and b is rotated beneath it, which adds shear. No single position,
    // rotation and scale can describe that chain, so points have to be converted level by level.
    a->SetLocalScale({2, 1, 0.5f});
    b->SetLocalPosition({0, 4, 0});
    b->SetLocalRotation(Quaternion::Euler(-20, 0, 75));
    c->SetLocalPosition({3, 0, -1});
    c->SetLocalScale({1.5f, 1.5f, 1.5f});
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 2, 3}, Vector3{-5, 0.5f, 7}}) {
        Vector3 w = c->TransformPoint(p);
        // The tolerance is wider than the default because rounding adds up over three levels down
        // and three levels back.
        ExpectNear(c->InverseTransformPoint(w), p, 1e-3f);
        // The world position of the origin is the chain's position.
        if (p == Vector3::Zero()) ExpectNear(w, c->Position(), 1e-4f);
        // Same point through the parent: parent.TransformPoint(local TRS of c applied to p).
        Vector3 inB = c->LocalPosition() + c->LocalRotation() * Vector3::Scale(c->LocalScale(), p);
        ExpectNear(b->TransformPoint(inB), w, 1e-3f);
    }
    Vector3 world{4, 5, 6};
    // A world position set on c has to be turned into a local one through both b and a before it
    // is stored.
    c->SetPosition(world);
    ExpectNear(c->Position(), world, 1e-3f);
    Quaternion wr = Quaternion::Euler(10, 20, 30);
    c->SetRotation(wr);
    EXPECT_TRUE(c->Rotation() == wr);
}

// Paths are followed one segment at a time among direct children, which is why "a/b" works from
// the root and "b" alone does not.
TEST_F(TransformTest, FindPathAndCyclesRefused) {
    auto* root = GameObject::Create("root")->GetTransform();
    auto* a = Child(root, "a");
    auto* b = Child(a, "b");
    b->GetGameObject()->SetActive(false);
    EXPECT_EQ(root->Find("a/b"), b) << "inactive children are found";
    EXPECT_EQ(root->Find("a/x"), nullptr);
    EXPECT_EQ(root->Find("b"), nullptr) << "only direct children per segment";
    EXPECT_EQ(b->GetPath(), "root/a/b");
    EXPECT_TRUE(b->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(b));

    // The refused call logs an error and changes nothing, so root stays without a parent and the
    // chain above b still ends.
    root->SetParent(b);  // would make a cycle
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(console.Count(LogType::Error, "subtree"), 1);
    EXPECT_EQ(b->Root(), root);
}

// The mover's own active flag is never touched; only the state of the parent above it changes, and
// that alone disables and enables its components.
TEST_F(TransformTest, MovingUnderAnInactiveParentDisablesAndBackEnables) {
    auto* inactive = GameObject::Create("inactive");
    inactive->SetActive(false);
    auto* go = GameObject::Create("mover");
    go->AddComponent<Probe>()->recordFrames = false;
    // Drops anything recorded during the setup, so the journal holds only what the two moves
    // cause.
    Journal::Get().Clear();
    go->GetTransform()->SetParent(inactive->GetTransform());
    EXPECT_FALSE(go->ActiveInHierarchy());
    go->GetTransform()->SetParent(nullptr);
    EXPECT_TRUE(go->ActiveInHierarchy());
    EXPECT_EQ(Journal::Get().Take(), Lines({"mover.OnDisable", "mover.OnEnable"}));
}

TEST_F(TransformTest, HierarchyNotificationsReachBehaviours) {
    struct Watcher : MonoBehaviour {
        void OnTransformParentChanged() override { Journal::Get().Add(Name() + ".parent"); }
        void OnTransformChildrenChanged() override { Journal::Get().Add(Name() + ".children"); }
    };
    auto* p = GameObject::Create("p");
    p->AddComponent<Watcher>();
    auto* c = GameObject::Create("c");
    c->AddComponent<Watcher>();
    c->GetTransform()->SetParent(p->GetTransform());
    Object::DestroyImmediate(c);
    // On a move the child is told first and then its new parent. Destroying c tells p once more
    // that its children changed, while c itself gets no second parent notice.
    EXPECT_EQ(Journal::Get().Take(), Lines({"c.parent", "p.children", "p.children"}));
}

// An object has exactly one transform, so adding a subclass swaps the existing one and must carry
// over parent, children and local values.
TEST_F(TransformTest, ATransformSubclassReplacesThePlainOneKeepingHierarchy) {
    struct Rect2 : Transform {
        int extra = 7;
    };
    auto* parent = GameObject::Create("parent");
    auto* go = GameObject::Create("go");
    go->GetTransform()->SetParent(parent->GetTransform());
    auto* kid = GameObject::Create("kid");
    kid->GetTransform()->SetParent(go->GetTransform());
    go->GetTransform()->SetLocalPosition({1, 2, 3});
    // A Ref notices that its object is gone, where a raw pointer to the old transform would
    // dangle. For the same reason the checks after the swap fetch the transform again through
    // GetTransform().
    Ref<Transform> old(go->GetTransform());

    auto* r = go->AddComponent<Rect2>();
    EXPECT_FALSE(old) << "the replaced transform is gone";
    EXPECT_EQ(go->GetTransform(), r);
    EXPECT_EQ(go->GetComponent<Rect2>(), r);
    EXPECT_EQ(r->Parent(), parent->GetTransform());
    EXPECT_EQ(parent->GetTransform()->GetChild(0), r);
    EXPECT_EQ(r->GetChild(0), kid->GetTransform());
    EXPECT_EQ(kid->GetTransform()->Parent(), r);
    ExpectNear(r->LocalPosition(), {1, 2, 3});
    EXPECT_EQ(go->AddComponent<Rect2>(), r) << "adding the same type again returns it";
    // Asking for the plain base type also returns the present Rect2, so the more specific
    // transform is never swapped back.
    EXPECT_EQ(go->AddComponent<Transform>(), r);
    EXPECT_EQ(go->Components().size(), 1u);

    // CreateWith gives the object the subclass from the start, with no later replacement by the
    // caller.
    auto* made = GameObject::CreateWith<Rect2>("made");
    EXPECT_NE(dynamic_cast<Rect2*>(made->GetTransform()), nullptr);
}
