// Trigger contacts among many colliders: which pairs count, the order both
// sides are told in, and that a contact is told once until it ends.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/fx/Triggers.h"
#include "tests/engine/EngineTestSupport.h"

using namespace Engine;
using EngineTest::Journal;

namespace {

class Listener : public MonoBehaviour, public ITriggerHandler {
public:
    void OnTriggerEnter(BoxCollider& other) override { Journal::Get().Add(Name() + "+" + other.Name()); }
    void OnTriggerExit(BoxCollider& other) override { Journal::Get().Add(Name() + "-" + other.Name()); }
};

class TriggersTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Triggers::EnsureHooked();
    }
    BoxCollider* Box(const char* name, float x, bool trigger) {
        GameObject* go = GameObject::Create(name);
        go->GetTransform()->SetPosition({x, 0, 0});
        go->AddComponent<Listener>();
        auto* c = go->AddComponent<BoxCollider>();
        c->isTrigger = trigger;
        return c;
    }
    std::vector<std::string> Pass() {
        Triggers::Step();
        return Journal::Get().Take();
    }
};

using Lines = std::vector<std::string>;

TEST_F(TriggersTest, PairsWithATriggerAreToldInSceneOrderOnceUntilTheyPartAndAgainWhenTheyMeet) {
    // All overlap at x = 0; P and Q are plain, so P-Q is no contact.
    Box("P", 0, false);
    Box("T", 0, true);
    BoxCollider* q = Box("Q", 0.5f, false);
    Box("U", 0, true);
    EXPECT_EQ(Pass(), (Lines{"P+T", "T+P", "P+U", "U+P", "T+Q", "Q+T", "T+U", "U+T", "Q+U", "U+Q"}));
    EXPECT_EQ(Pass(), Lines{});  // known contacts are not told again

    q->GetTransform()->SetPosition({50, 0, 0});
    EXPECT_EQ(Pass(), (Lines{"T-Q", "Q-T", "Q-U", "U-Q"}));
    q->GetTransform()->SetPosition({0, 0, 0});
    EXPECT_EQ(Pass(), (Lines{"T+Q", "Q+T", "Q+U", "U+Q"}));

    // A contact whose side is destroyed is dropped; a new collider is met afresh.
    Object::DestroyImmediate(q->GetGameObject());
    EXPECT_EQ(Pass(), Lines{});
    Box("R", 0, false);
    EXPECT_EQ(Pass(), (Lines{"T+R", "R+T", "U+R", "R+U"}));
    EXPECT_EQ(Pass(), Lines{});
}

TEST_F(TriggersTest, ManyCollidersFindEveryOverlapWithATriggerAndNoOther) {
    // A row of plain boxes one apart (each touches its neighbours) with a
    // trigger every tenth: contacts are the trigger's own neighbours only.
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i)
        Box(("B" + std::to_string(i)).c_str(), static_cast<float>(i), i % 10 == 5);
    Lines told = Pass();
    ASSERT_EQ(told.size(), 4u * (kCount / 10));
    for (int t = 5; t < kCount; t += 10) {
        std::string me = "B" + std::to_string(t);
        for (int n : {t - 1, t + 1}) {
            std::string other = "B" + std::to_string(n);
            EXPECT_NE(std::find(told.begin(), told.end(), me + "+" + other), told.end())
                << me << " " << other;
            EXPECT_NE(std::find(told.begin(), told.end(), other + "+" + me), told.end())
                << me << " " << other;
        }
    }
    EXPECT_EQ(Pass(), Lines{});
}

}  // namespace
