// Input through overlays, driven by injected mouse input through the event
// system: what reaches the objects beneath, and the raycast and angle helpers.
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "framework/ui/UIThrough.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/ui/UITestSupport.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Framework::UI;

namespace {

// Builds a scene of one event system and one canvas with a raycaster, and drives it with real
// frames. The tests put a mouse state into Input and step the runtime, so events take the path of
// live input. The buttons report into clicks, whose order and length show who was clicked and how
// often.
class UIThroughTest : public UITest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        es = GameObject::Create("[EventSystem]")->AddComponent<EventSystem>();
        canvas = MakeCanvas("Canvas");
        canvas->GetGameObject()->AddComponent<GraphicRaycaster>();
    }
    // Siblings made later are drawn in front, so the order of these calls decides which graphic a
    // ray meets first. A child lies in front of its parent in the same way.
    Image* MakeImage(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
        return MakeBox(name, parent, pos, size)->GetGameObject()->AddComponent<Image>();
    }
    // A button at the centre with a label inside it; clicks counted.
    Button* MakeButton(const char* name, Vector2 pos = {0, 0}) {
        // The image spans x -100 to 100 and y -50 to 50 around pos, the label inside it only x -60
        // to 60. A point at x = 80 therefore hits the button itself and misses the label.
        Image* img = MakeImage(name, canvas->GetTransform(), pos, {200, 100});
        Button* b = img->GetGameObject()->AddComponent<Button>();
        b->targetGraphic = img;
        MakeImage("Label", img->GetTransform(), {0, 0}, {120, 40});
        // The lambda keeps the pointer, not a copy of the text, so name must outlive the button.
        // The string literals passed by the tests do.
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    // Screen point of a canvas position (the canvas covers the 1280x720 screen).
    static Vector2 At(Vector2 canvasPos) { return {640 + canvasPos.x, 360 + canvasPos.y}; }
    // Input keeps the state it was last given, and the single frame afterwards lets the event
    // system notice the change. Two calls with the button held at different points make a drag.
    void Mouse(Vector2 screen, bool pressed) {
        Input::SetMousePosition({screen.x, screen.y, 0});
        Input::SetMouseButton(0, pressed);
        runtime->Step(1.0f / 30);
    }
    // Press and release need a frame each: set within one frame, the release would overwrite the
    // press before anything had seen it.
    void Click(Vector2 screen) {
        Mouse(screen, true);
        Mouse(screen, false);
    }
    // Event data for calling the helpers directly, without a frame. Only the position is filled
    // in, and es must already exist.
    PointerEventData DataAt(Vector2 screen) {
        PointerEventData d(es);
        d.position = screen;
        return d;
    }
    EventSystem* es = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(UIThroughTest, AClickOnALabelPassesThroughTheOverlayToTheButtonBehind) {
    MakeButton("Button");
    Image* overlay = MakeImage("Overlay", canvas->GetTransform(), {0, 0}, {1280, 720});
    overlay->GetGameObject()->AddComponent<ThroughUI>();
    runtime->Step(1.0f / 30);
    Click(At({0, 0}));  // hits: Overlay, Label, Button
    EXPECT_EQ(clicks, std::vector<std::string>{"Button"});
    Click(At({80, 0}));  // beside the label, on the button itself
    EXPECT_EQ(clicks, (std::vector<std::string>{"Button", "Button"}));
    // x = 400 is well outside the button's half-width of 100, so the count must stay at two.
    Click(At({400, 0}));  // the overlay is the last hit: nothing behind it
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(UIThroughTest, AnOverlayWhoseOwnGraphicMissesRaysNeverHandsAnEventBackToItself) {
    MakeButton("Button");
    Image* overlay = MakeImage("Overlay", canvas->GetTransform(), {0, 0}, {1280, 720});
    // The overlay's image no longer appears among the hits, so only a child that catches rays can
    // bring an event to ThroughUI.
    overlay->SetRaycastTarget(false);
    auto* through = overlay->GetGameObject()->AddComponent<ThroughUI>();
    // A hint inside the overlay catches rays: the event system gives its events to the overlay.
    MakeImage("Hint", overlay->GetTransform(), {0, 0}, {60, 20});
    runtime->Step(1.0f / 30);
    PointerEventData d = DataAt(At({0, 0}));
    // The frontmost hit is the hint; walking up from it reaches the overlay, where the walk ends.
    EXPECT_EQ(through->Pass(PointerEvent::Click, d), nullptr);
    Click(At({0, 0}));
    EXPECT_TRUE(clicks.empty());
    // Off the hint the frontmost hit is the label, and the button gets the click.
    Click(At({80, 0}));
    // x = 80 is past the hint's half-width of 30 and the label's 60, so the ray meets the button's
    // own image and ThroughUI takes no part.
    EXPECT_EQ(clicks, std::vector<std::string>{"Button"});
}

TEST_F(UIThroughTest, AnOverlayThatIsPassingAnEventIsNotHandedItAgain) {
    MakeButton("Button");
    // A lies over B, but A's hint is drawn behind B: B's walk from the hint climbs back to A.
    auto sorted = [&](Transform* t, int order) {
        // A nested canvas with its own sorting order leaves the drawing order of the hierarchy,
        // which lets a child be drawn behind an object that its parent covers.
        auto* c = t->GetGameObject()->AddComponent<Canvas>();
        c->SetOverrideSorting(true);
        c->SetSortingOrder(order);
    };
    Image* a = MakeImage("A", canvas->GetTransform(), {0, 0}, {1280, 720});
    a->GetGameObject()->AddComponent<ThroughUI>();
    sorted(a->GetTransform(), 10);
    Image* hint = MakeImage("Hint", a->GetTransform(), {0, 0}, {60, 60});
    // Order 1 puts the hint behind B (5) although its parent A (10) is in front of B. It still
    // lies before the label and the button, which stay on the root canvas.
    sorted(hint->GetTransform(), 1);
    Image* b = MakeImage("B", canvas->GetTransform(), {0, 0}, {1280, 720});
    b->GetGameObject()->AddComponent<ThroughUI>();
    sorted(b->GetTransform(), 5);
    runtime->Step(1.0f / 30);
    std::vector<std::string> names;
    for (GameObject* go : UIRaycasts::HitObjects(DataAt(At({0, 0}))))
        names.push_back(go->Name());
    // The order of hits is asserted before the click, because the result below means something
    // only if the hint really lies between B and the label.
    ASSERT_EQ(names, (std::vector<std::string>{"A", "B", "Hint", "Label", "Button"}));
    Click(At({0, 0}));
    // A passes the click to B, and B's next hit is the hint, whose handler up the hierarchy is A
    // again. A is still passing, so the chain ends there instead of looping, and the label and
    // button are not reached.
    EXPECT_TRUE(clicks.empty());
    // Off the hint, B hands the click on to the button.
    Click(At({0, 0}) + Vector2{80, 0});
    EXPECT_EQ(clicks, std::vector<std::string>{"Button"});
}

TEST_F(UIThroughTest, StackedOverlaysHandTheClickOnDown) {
    MakeButton("Button");
    MakeImage("Lower", canvas->GetTransform(), {0, 0}, {1280, 720})
        ->GetGameObject()
        ->AddComponent<ThroughUI>();
    MakeImage("Upper", canvas->GetTransform(), {0, 0}, {1280, 720})
        ->GetGameObject()
        ->AddComponent<ThroughUI>();
    runtime->Step(1.0f / 30);
    Click(At({0, 0}));
    // Upper hands the click to Lower, and Lower hands it to the button by way of the label. One
    // entry shows that two overlays do not double the click.
    EXPECT_EQ(clicks, std::vector<std::string>{"Button"});
}

TEST_F(UIThroughTest, ADragOverTheOverlayDragsTheScrollViewBeneath) {
    Image* view = MakeImage("ScrollView", canvas->GetTransform(), {0, 0}, {400, 400});
    view->GetGameObject()->AddComponent<Mask>();
    RectTransform* content = MakeBox("Content", view->GetTransform(), {0, 0}, {400, 2000});
    MakeImage("Item", content, {0, 0}, {380, 100});
    auto* scroll = view->GetGameObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    // Without limits on the movement the content follows the pointer one to one, so the positions
    // below can be compared exactly.
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    // With inertia the content could coast on after the release, and the last position check would
    // not hold.
    scroll->inertia = false;
    Image* overlay = MakeImage("Overlay", canvas->GetTransform(), {0, 0}, {1280, 720});
    overlay->GetGameObject()->AddComponent<ThroughUI>();
    runtime->Step(1.0f / 30);

    Mouse(At({0, 0}), true);
    // A press alone is no drag; the pointer has to move first.
    EXPECT_FALSE(scroll->IsDragging());
    Mouse(At({0, 30}), true);  // past the drag threshold: begin drag and the first drag
    EXPECT_TRUE(scroll->IsDragging());
    EXPECT_NEAR(content->AnchoredPosition().y, 30, 1e-3f);
    Mouse(At({0, 80}), true);
    // The offset is the whole way from the press point, 80 units, so nothing is lost to the
    // threshold or between frames.
    EXPECT_NEAR(content->AnchoredPosition().y, 80, 1e-3f);
    Mouse(At({0, 80}), false);  // end drag reaches the same scroll view
    EXPECT_FALSE(scroll->IsDragging());
    EXPECT_NEAR(content->AnchoredPosition().y, 80, 1e-3f);
}

// Two buttons under a full-screen mask that carries PenetrationClickEvent. The mask is made last
// and so takes the rays first, which means a button is clicked only if the mask lets the click
// through.
class PenetrationTest : public UIThroughTest {
protected:
    void SetUp() override {
        UIThroughTest::SetUp();
        target = MakeButton("Target");
        // This button spans y 200 to 300 and the target y -50 to 50, so no point lies on both.
        other = MakeButton("Other", {0, 250});
        Image* overlay = MakeImage("Mask", canvas->GetTransform(), {0, 0}, {1280, 720});
        pass = overlay->GetGameObject()->AddComponent<PenetrationClickEvent>();
        runtime->Step(1.0f / 30);
    }
    Button* target = nullptr;
    Button* other = nullptr;
    PenetrationClickEvent* pass = nullptr;
};

TEST_F(PenetrationTest, TheTargetGetsOneClickThroughThenTheMaskHoldsAgain) {
    TestSupport::ConsoleCapture console;
    pass->Target = target->GetGameObject();
    Click(At({0, 250}));  // on another button: the target is not under the pointer
    EXPECT_TRUE(clicks.empty());
    // A click that misses the target does not use up the pass: Target stays set for the next try.
    EXPECT_EQ(pass->Target.Get(), target->GetGameObject());
    Click(At({0, 0}));
    EXPECT_EQ(clicks, std::vector<std::string>{"Target"});
    // The click that got through clears Target, which is why the same click repeated below adds
    // nothing.
    EXPECT_EQ(pass->Target.Get(), nullptr);
    Click(At({0, 0}));
    EXPECT_EQ(clicks, std::vector<std::string>{"Target"});
    // No table with onDetectClickEvents: said once, and the pass-through still happened.
    std::size_t said = 0;
    for (const auto& line : console.AllTexts())
        if (line.find("onDetectClickEvents") != std::string::npos) ++said;
    EXPECT_EQ(said, 1u);
    EXPECT_FALSE(pass->HasDetectFunction());
}

TEST_F(PenetrationTest, TryPassEventGivesTheRearmostHitOnTheLayer) {
    target->GetGameObject()->SetLayer(5);
    GameObject::Find("Label")->SetLayer(5);
    PointerEventData d = DataAt(At({0, 0}));
    d.pointerPress = pass->GetGameObject();
    EXPECT_TRUE(PenetrationClickEvent::TryPointerClick(d, 5));  // the button, behind its label: submitted
    EXPECT_EQ(clicks, std::vector<std::string>{"Target"});
    // No object here was put on layer 7, so the call returns false and sends no event; the count
    // stays at one.
    EXPECT_FALSE(PenetrationClickEvent::TryPassEvent(d, 7, PointerEvent::Click));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(UIThroughTest, ExecutePointerClickSendsDownClickAndUpAndSaysWhatItClicked) {
    TestSupport::ConsoleCapture console;
    Button* b = MakeButton("Button");
    PointerEventData d = DataAt(At({0, 0}));
    // The data is marked as used beforehand, and the click must arrive all the same.
    d.Use();
    EXPECT_TRUE(ThroughUI::ExecutePointerClick(b->GetGameObject(), d));
    // Down, click and up are all sent, yet the button counts one click.
    EXPECT_EQ(clicks, std::vector<std::string>{"Button"});
    // An object without a click handler gives false but is still logged, as the second line below
    // shows. Null gives false too.
    EXPECT_FALSE(ThroughUI::ExecutePointerClick(GameObject::Create("Plain"), d));
    EXPECT_FALSE(ThroughUI::ExecutePointerClick(nullptr, d));
    auto lines = console.Texts(LogType::Log);
    // The check comes before the indexing, so a missing message fails the test instead of reading
    // past the end.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "执行UI对象点击操作:Button");
    EXPECT_EQ(lines[1], "执行UI对象点击操作:Plain");

    GameObject* gone = GameObject::Create("Gone");
    EXPECT_FALSE(ThroughUI::IsDestroy(gone));
    Object::DestroyImmediate(gone);
    // gone is not used after DestroyImmediate, since it points to a destroyed object. The true
    // answer is checked with null.
    EXPECT_TRUE(ThroughUI::IsDestroy(nullptr));
}

TEST_F(UIThroughTest, NotifiersRaiseTheirCodesToSubscribers) {
    Image* img = MakeImage("Panel", canvas->GetTransform(), {0, 0}, {400, 400});
    auto* n = img->GetGameObject()->AddComponent<UIEventNotifier>();
    auto* dn = img->GetGameObject()->AddComponent<UIEventDragNotifier>();
    std::vector<int> codes, dragCodes;
    auto id = n->AddListener([&](int c, PointerEventData&) { codes.push_back(c); });
    dn->AddListener([&](int c, PointerEventData&) { dragCodes.push_back(c); });
    runtime->Step(1.0f / 30);
    Click(At({0, 0}));
    // One press and release raises 0, 1 and 2, in that order.
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 2}));
    Mouse(At({0, 0}), true);
    Mouse(At({0, 50}), true);
    // This frame both moves and releases, so it raises one more drag before the end. That gives 1
    // and 2 for the first move, then 2 and 3 here.
    Mouse(At({0, 60}), false);
    EXPECT_EQ(dragCodes, (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 0, 1, 2}));  // released on the pressed object: a click
    n->RemoveListener(id);
    Click(At({0, 0}));
    // Still the six codes from the two earlier clicks: the removed listener hears nothing of the
    // third.
    EXPECT_EQ(codes.size(), 6u);
}

TEST_F(UIThroughTest, RaycastHelpersFindWhatLiesUnderAPoint) {
    auto* raycaster = canvas->GetGameObject()->GetComponent<GraphicRaycaster>();
    MakeImage("ItemBack", canvas->GetTransform(), {0, 0}, {200, 200});
    MakeImage("ItemFront", canvas->GetTransform(), {0, 0}, {100, 100});
    MakeImage("Cover", canvas->GetTransform(), {0, 0}, {50, 50});
    // Three squares share the centre with half-widths of 100, 50 and 25. Cover is hit first, but
    // its name does not fit, so the search goes on to the next hit, ItemFront. At x = 80 only
    // ItemBack is left, and at 300 nothing.
    Transform* t = ChangeRayCast::GetTransformInGrid(raycaster, At({0, 0}), "Item");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetGameObject()->Name(), "ItemFront");
    t = ChangeRayCast::GetTransformInGrid(raycaster, At({80, 0}), "Item");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetGameObject()->Name(), "ItemBack");
    EXPECT_EQ(ChangeRayCast::GetTransformInGrid(raycaster, At({300, 0}), "Item"), nullptr);
    PointerEventData d = DataAt(At({0, 0}));
    EXPECT_EQ(ChangeRayCast::GetTransformInGrid2(raycaster, d, "Cover")->GetGameObject()->Name(), "Cover");

    // The two checks below are given no point, so the mouse position has to be in Input, and a
    // frame has to run, before they are called.
    Input::SetMousePosition({640, 360, 0});
    runtime->Step(1.0f / 30);
    EXPECT_TRUE(ChangeRayCast::CheckGuiRaycastObjects(canvas, es));
    EXPECT_TRUE(ChangeRayCast::MousePosOnUi());
    // Screen point (10, 10) is canvas point (-630, -350), far outside the largest square.
    Input::SetMousePosition({10, 10, 0});
    runtime->Step(1.0f / 30);
    EXPECT_FALSE(ChangeRayCast::CheckGuiRaycastObjects(canvas, es));
    EXPECT_FALSE(ChangeRayCast::MousePosOnUi());
}

TEST_F(UIThroughTest, AnglesAreDegrees) {
    // The angle is that of the direction from one point to the other, measured from the x axis and
    // signed. From (1, 1) to (0, 0) the direction is (-1, -1), which gives -135 and not 225.
    struct Case {
        Vector3 from, to;
        float want;
    } cases[] = {{{0, 0, 0}, {0, 1, 0}, 90}, {{0, 0, 0}, {1, 0, 0}, 0}, {{1, 1, 0}, {0, 0, 0}, -135}};
    for (const auto& c : cases)
        EXPECT_NEAR(MathUIFun::GetAnglePos(c.from, c.to), c.want, 1e-4f);

    GameObject* a = GameObject::Create("A");
    a->GetTransform()->SetLocalEulerAngles({0, 0, 90});  // a's x axis points up the world's y
    GameObject* b = GameObject::Create("B");
    b->GetTransform()->SetPosition({0, 2, 0});
    // The direction to b is 90° in the world, but the angle is taken from a's own x axis, which is
    // turned by 90° as well: 0 remains.
    EXPECT_NEAR(MathUIFun::GetAngle(a->GetTransform(), b->GetTransform()), 0, 1e-3f);

    // Looking at (0, 0, 5) from the origin turns nothing; at (5, 0, 0), 90° about y.
    GameObject* root = GameObject::Create("Root");
    MathUIFun::GetAnglePos3(root->GetTransform(), 5, {0, 0, 0}, {0, 0, 0});
    UITest::ExpectNear(root->GetTransform()->LocalEulerAngles(), {0, 0, 0});
    MathUIFun::GetAnglePos3(root->GetTransform(), 0, {0, 0, 0}, {5, 0, 0});
    EXPECT_NEAR(root->GetTransform()->LocalEulerAngles().y, 90, 1e-2f);
    // At (5, 3, 3): the pitch is dropped, the yaw is atan2(5, 3).
    MathUIFun::GetAnglePos3(root->GetTransform(), 0, {0, 0, 0}, {5, 3, 0});
    Vector3 e = root->GetTransform()->LocalEulerAngles();
    // Kept, the pitch towards (5, 3, 3) would be about 27° in size, so a zero here shows that only
    // the turn about y is applied.
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
    EXPECT_NEAR(e.y, 59.0362f, 1e-2f);
}

}  // namespace
