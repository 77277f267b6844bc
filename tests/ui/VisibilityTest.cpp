// The visibility pass over renderers that come and go: each renderer keeps its
// own state, and one made after another was destroyed starts unseen.
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/ui/Visibility.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/ui/UITestSupport.h"

using namespace Engine;
using namespace Engine::UI;
using EngineTest::Journal;

namespace {

// Writes its object's name with + or - to the shared journal, so tests can compare both which
// callbacks came and their order.
class Watcher : public MonoBehaviour, public IVisibilityHandler {
public:
    void OnBecameVisible() override { Journal::Get().Add(Name() + "+"); }
    void OnBecameInvisible() override { Journal::Get().Add(Name() + "-"); }
};

class VisibilityTest : public UITest::UIFixture {
protected:
    void SetUp() override {
        // The base set-up makes the runtime, so it goes first. The journal is shared between tests
        // and is cleared here to drop lines left by an earlier one.
        UIFixture::SetUp();
        Visibility::EnsureHooked();
        Journal::Get().Clear();
        GameObject* cam = GameObject::Create("Camera");
        // Half the view's height is 5 units, so at 1280x720 half its width is about 8.9: x 0 is in
        // view and x 100 is not.
        cam->AddComponent<Camera>()->orthographicSize = 5;
        cam->GetTransform()->SetPosition({0, 0, -10});
    }
    MeshRenderer* Thing(const std::string& name, float x) {
        GameObject* go = GameObject::Create(name);
        go->GetTransform()->SetPosition({x, 0, 0});
        go->AddComponent<Watcher>();
        return go->AddComponent<MeshRenderer>();
    }
    std::vector<std::string> Pass() {
        // Returns the lines of this pass alone, because taking them empties the journal; a pass
        // without changes gives an empty list.
        Visibility::Step();
        return Journal::Get().Take();
    }
};

using Lines = std::vector<std::string>;

TEST_F(VisibilityTest, RenderersThatComeAndGoEachKeepTheirOwnState) {
    std::vector<MeshRenderer*> things;
    for (int i = 0; i < 200; ++i)
        things.push_back(Thing("T" + std::to_string(i), i % 2 ? 100.0f : 0.0f));  // odd ones out of view
    Lines told = Pass();
    ASSERT_EQ(told.size(), 100u);
    EXPECT_EQ(told.front(), "T0+");
    EXPECT_EQ(told.back(), "T198+");
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(Visibility::IsVisible(*things[i]), i % 2 == 0) << i;
    EXPECT_EQ(Pass(), Lines{});

    // Destroy the seen ones; new renderers (perhaps at their addresses) start unseen.
    for (int i = 0; i < 200; i += 2)
        Object::DestroyImmediate(things[i]->GetGameObject());
    std::vector<MeshRenderer*> fresh;
    for (int i = 0; i < 50; ++i)
        fresh.push_back(Thing("N" + std::to_string(i), 100.0f));
    for (MeshRenderer* r : fresh)
        EXPECT_FALSE(Visibility::IsVisible(*r));
    // Destroying a seen renderer must not report it as having become invisible.
    EXPECT_EQ(Pass(), Lines{});
    fresh[7]->GetTransform()->SetPosition({1, 0, 0});
    things[1]->GetTransform()->SetPosition({-1, 0, 0});
    // N7 was moved first, yet T1 is told first: the order follows the renderers' creation, not the
    // moves.
    EXPECT_EQ(Pass(), (Lines{"T1+", "N7+"}));
    EXPECT_TRUE(Visibility::IsVisible(*fresh[7]));
    EXPECT_FALSE(Visibility::IsVisible(*fresh[8]));
    things[1]->GetTransform()->SetPosition({100, 0, 0});
    EXPECT_EQ(Pass(), Lines{"T1-"});
}

}  // namespace
