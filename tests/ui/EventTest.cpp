/*
 * Exercises raycasting, pointer events and the stock controls by placing boxes on canvases and
 * feeding mouse or touch state through runtime steps. Screen points are given around (640, 360),
 * where a box placed at (0, 0) on a canvas has its centre, one unit to a pixel. HitNames asks the
 * event system for its hits directly, without a frame; MouseAt sets the mouse and then steps one,
 * so presses, drags and clicks come out of the difference between successive calls, and their
 * order matters. Handlers and listeners write to logs and counters, which the tests compare.
 */
#include "engine/core/Input.h"
#include "engine/core/Serialization.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "tests/ui/UITestSupport.h"

using namespace Engine;
using namespace Engine::UI;
using UITest::ExpectNear;

namespace {

// Logs one word per pointer event, so a test can compare which events an object got and in which
// order.
class Recorder : public MonoBehaviour,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler {
public:
    std::vector<std::string> log;
    void OnPointerEnter(PointerEventData&) override { log.push_back("enter"); }
    void OnPointerExit(PointerEventData&) override { log.push_back("exit"); }
    void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
    void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
    void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
    void OnDrag(PointerEventData&) override { log.push_back("drag"); }
    void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
    void OnDrop(PointerEventData&) override { log.push_back("drop"); }
};

// Adds an event system to each scene and the helpers that build canvases and images and move the
// mouse. The scene pieces are held as plain pointers; nothing here deletes them.
class EventTest : public UITest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        es = GameObject::Create("[EventSystem]")->AddComponent<EventSystem>();
    }
    Canvas* CanvasWithRaycaster(const char* name, int order) {
        Canvas* c = MakeCanvas(name);
        c->SetSortingOrder(order);
        c->GetGameObject()->AddComponent<GraphicRaycaster>();
        return c;
    }
    Image* MakeImage(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
        return MakeBox(name, parent, pos, size)->GetGameObject()->AddComponent<Image>();
    }
    std::vector<std::string> HitNames(Vector2 screen) {
        PointerEventData data(es);
        data.position = screen;
        std::vector<RaycastResult> hits;
        es->RaycastAll(data, hits);
        std::vector<std::string> names;
        for (auto& h : hits)
            names.push_back(h.gameObject->Name());
        return names;
    }
    // One call is one frame. A press needs the button up after the call before, or no earlier
    // call, and a release needs it down.
    void MouseAt(Vector2 p, bool pressed) {
        Input::SetMousePosition({p.x, p.y, 0});
        Input::SetMouseButton(0, pressed);
        runtime->Step(1.0f / 30);
    }
    EventSystem* es = nullptr;
};

TEST_F(EventTest, OverlappingImagesOnTwoCanvasesComeBackFrontToBack) {
    Canvas* low = CanvasWithRaycaster("Low", 210);
    Canvas* high = CanvasWithRaycaster("High", 220);
    // Created first but on the higher canvas: drawn over everything on the lower one.
    MakeImage("HighImage", high->GetTransform(), {0, 0}, {100, 100});
    MakeImage("LowBack", low->GetTransform(), {10, 0}, {100, 100});
    MakeImage("LowFront", low->GetTransform(), {20, 0}, {100, 100});
    // x = 660 lies on all three: HighImage spans 590 to 690, LowBack 600 to 700 and LowFront 610
    // to 710. The canvas order counts first, then the later sibling lies in front.
    EXPECT_EQ(HitNames({660, 360}), (std::vector<std::string>{"HighImage", "LowFront", "LowBack"}));
    high->SetSortingOrder(200);
    EXPECT_EQ(HitNames({660, 360}), (std::vector<std::string>{"LowFront", "LowBack", "HighImage"}));
    // A child draws over its parent: hierarchy depth orders within a canvas.
    MakeImage("Child", GameObject::Find("LowBack")->GetTransform(), {0, 0}, {10, 10});
    // Child covers 645 to 655 around LowBack's centre. LowFront still comes first, as it lies over
    // LowBack and what hangs below that in the hierarchy.
    EXPECT_EQ(HitNames({650, 360})[0], "LowFront");
    EXPECT_EQ(HitNames({650, 360})[1], "Child");
}

TEST_F(EventTest, FormCanvasesUnderACameraCanvasSortByTheirOwnOrders) {
    auto* camGo = GameObject::Create("UICamera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = 5;
    camGo->GetTransform()->SetPosition({0, 0, -100});
    Canvas* main = MakeCanvas("MainCanvas");
    main->renderMode = RenderMode::ScreenSpaceCamera;
    main->worldCamera = cam;
    main->GetGameObject()->AddComponent<GraphicRaycaster>();
    // The mode and camera were changed after the canvas was made, and no frame runs in this test,
    // so the layout is brought up to date by hand before anything is placed.
    main->UpdateRootLayout();
    auto form = [&](const char* name, int order) {
        RectTransform* rt = MakeRect(name, main->GetTransform());
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({0, 0});
        auto* c = rt->GetGameObject()->AddComponent<Canvas>();
        c->SetOverrideSorting(true);
        c->SetSortingLayerID(SortingLayer::NameToID("UI"));
        c->SetSortingOrder(order);
        rt->GetGameObject()->AddComponent<GraphicRaycaster>();
        return rt;
    };
    // Upper is made before Lower, so by sibling order it would lie behind; its order of 220
    // against 210 puts it in front. MainImage is made last and still comes last.
    RectTransform* upper = form("Upper", 220);
    RectTransform* lower = form("Lower", 210);
    MakeImage("UpperImage", upper, {0, 0}, {100, 100});
    MakeImage("LowerImage", lower, {0, 0}, {300, 300});
    MakeImage("MainImage", main->GetTransform(), {0, 0}, {500, 500});
    EXPECT_EQ(HitNames({640, 360}), (std::vector<std::string>{"UpperImage", "LowerImage", "MainImage"}));
    // At 760 UpperImage, which ends at 690, is out and LowerImage still reaches to 790; 940 is
    // past MainImage's edge at 890.
    EXPECT_EQ(HitNames({640 + 120, 360}), (std::vector<std::string>{"LowerImage", "MainImage"}));
    EXPECT_TRUE(HitNames({640 + 300, 360}).empty());
}

TEST_F(EventTest, HitsOutsideAMaskAreClipped) {
    Canvas* c = CanvasWithRaycaster("Canvas", 0);
    Image* viewport = MakeImage("Viewport", c->GetTransform(), {0, 0}, {100, 100});
    viewport->GetGameObject()->AddComponent<Mask>();
    MakeImage("Item", viewport->GetTransform(), {0, 0}, {300, 50});
    EXPECT_EQ(HitNames({640 + 40, 360}), (std::vector<std::string>{"Item", "Viewport"}));
    EXPECT_TRUE(HitNames({640 + 120, 360}).empty());  // on the item, outside the mask
    viewport->GetComponent<Mask>()->SetEnabled(false);
    EXPECT_EQ(HitNames({640 + 120, 360}), (std::vector<std::string>{"Item"}));
    auto* rm = viewport->GetGameObject()->AddComponent<RectMask2D>();
    EXPECT_TRUE(HitNames({640 + 120, 360}).empty());
    // The third value takes 20 off the right side, so the clip ends at 670 instead of 690. 665
    // still hits; 675 does not, though it lies on both images, so the mask's own image is clipped
    // as well.
    rm->padding = {0, 0, 20, 0};
    EXPECT_EQ(HitNames({640 + 25, 360}), (std::vector<std::string>{"Item", "Viewport"}));
    EXPECT_TRUE(HitNames({640 + 35, 360}).empty());
}

TEST_F(EventTest, GraphicsThatDoNotCatchRaysAndBlockedGroupsAreSkipped) {
    Canvas* c = CanvasWithRaycaster("Canvas", 0);
    MakeImage("Back", c->GetTransform(), {0, 0}, {100, 100});
    Image* front = MakeImage("Front", c->GetTransform(), {0, 0}, {100, 100});
    front->SetRaycastTarget(false);
    EXPECT_EQ(HitNames({640, 360}), (std::vector<std::string>{"Back"}));
    c->GetGameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    EXPECT_TRUE(HitNames({640, 360}).empty());
}

TEST_F(EventTest, PressAndReleaseOverAButtonClicksOnce) {
    Canvas* c = CanvasWithRaycaster("Canvas", 0);
    Image* img = MakeImage("Button", c->GetTransform(), {0, 0}, {200, 80});
    auto* button = img->GetGameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    MouseAt({640, 360}, false);
    EXPECT_TRUE(es->IsPointerOverGameObject());
    MouseAt({640, 360}, true);
    EXPECT_EQ(button->CurrentState(), Selectable::State::Pressed);
    EXPECT_EQ(clicks, 0);
    // Released 5 and 2 pixels away from the press, still on the button: a small move does not
    // spoil the click.
    MouseAt({645, 362}, false);
    EXPECT_EQ(clicks, 1);
    MouseAt({645, 362}, false);
    EXPECT_EQ(clicks, 1);
    MouseAt({10, 10}, false);
    EXPECT_FALSE(es->IsPointerOverGameObject());
    // Not interactable: no click.
    button->SetInteractable(false);
    MouseAt({640, 360}, true);
    MouseAt({640, 360}, false);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, PressOnOneAndReleaseOnAnotherGivesNoClick) {
    Canvas* c = CanvasWithRaycaster("Canvas", 0);
    auto* a =
        MakeImage("A", c->GetTransform(), {-200, 0}, {100, 100})->GetGameObject()->AddComponent<Recorder>();
    auto* b =
        MakeImage("B", c->GetTransform(), {200, 0}, {100, 100})->GetGameObject()->AddComponent<Recorder>();
    MouseAt({440, 360}, false);
    MouseAt({440, 360}, true);
    // 400 pixels with the button held leaves a and passes the drag threshold, so exit, begin and
    // drag all come in this one frame.
    MouseAt({840, 360}, true);
    MouseAt({840, 360}, false);
    // Up and end go to a, where the press began, although the pointer is over b; b gets only the
    // enter and the drop. Neither gets a click.
    EXPECT_EQ(a->log, (std::vector<std::string>{"enter", "down", "exit", "begin", "drag", "up", "end"}));
    EXPECT_EQ(b->log, (std::vector<std::string>{"enter", "drop"}));
}

TEST_F(EventTest, ClickReachesTheNearestAncestorWithAHandler) {
    Canvas* c = CanvasWithRaycaster("Canvas", 0);
    Image* img = MakeImage("Button", c->GetTransform(), {0, 0}, {200, 80});
    auto* button = img->GetGameObject()->AddComponent<Button>();
    MakeImage("Label", img->GetTransform(), {0, 0}, {100, 20});
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    PointerEventData data(es);
    // Looks up the handler without calling it. ExecuteHierarchy below climbs from the label in the
    // same way and does call it, returning who took the event, while Execute tries the label alone
    // and returns false. That leaves one click.
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IPointerClickHandler>(GameObject::Find("Label")),
              img->GetGameObject());
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy(GameObject::Find("Label"), data,
                                              ExecuteEvents::pointerClickHandler()),
              img->GetGameObject());
    EXPECT_FALSE(
        ExecuteEvents::Execute(GameObject::Find("Label"), data, ExecuteEvents::pointerClickHandler()));
    EXPECT_EQ(clicks, 1);
    MouseAt({640, 360}, true);
    MouseAt({640, 360}, false);
    EXPECT_EQ(clicks, 2);
    es->SetSelectedGameObject(img->GetGameObject());
    EXPECT_TRUE(es->Submit());
    EXPECT_EQ(clicks, 3);
}

TEST_F(EventTest, TouchesArePointersByFingerId) {
    Canvas* c = CanvasWithRaycaster("Canvas", 0);
    auto* button =
        MakeImage("Button", c->GetTransform(), {0, 0}, {200, 80})->GetGameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    es->processMouse = false;
    Input::SetTouches({Touch{3, {640, 360}, {}, TouchPhase::Began, 1}});
    runtime->Step(1.0f / 30);
    EXPECT_TRUE(es->IsPointerOverGameObject(3));
    // The same finger id joins this touch to the one that began; once it has ended, its pointer is
    // dropped and no longer counts as over anything.
    Input::SetTouches({Touch{3, {641, 360}, {1, 0}, TouchPhase::Ended, 1}});
    runtime->Step(1.0f / 30);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(es->IsPointerOverGameObject(3));
}

// A 200 × 200 view over content 1000 high, which leaves 800 to scroll. The normalized position is
// 1 at the top and 0 at the bottom.
class ScrollTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        Canvas* c = CanvasWithRaycaster("Canvas", 0);
        Image* view = MakeImage("Scroll View", c->GetTransform(), {0, 0}, {200, 200});
        view->GetGameObject()->AddComponent<RectMask2D>();
        scroll = view->GetGameObject()->AddComponent<ScrollRect>();
        content = MakeRect("Content", view->GetTransform());
        // Anchors and pivot at the top edge make an anchored y of 0 the top of the content; it
        // grows to 800 as the content moves up to show its end.
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        scroll->horizontal = false;
        // Clamped and without inertia, the content stands exactly where the drag leaves it and
        // later frames do not move it on.
        scroll->movementType = ScrollRect::MovementType::Clamped;
        scroll->inertia = false;
        scroll->onValueChanged.AddListener([this](Vector2 v) { changes.push_back(v.y); });
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<float> changes;
};

TEST_F(ScrollTest, ADragMovesTheContentAndRaisesValueChanged) {
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1.0f, 1e-4f);  // top
    MouseAt({640, 300}, false);
    MouseAt({640, 300}, true);
    MouseAt({640, 305}, true);  // under the drag threshold
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-4f);
    MouseAt({640, 340}, true);
    MouseAt({640, 400}, true);
    MouseAt({640, 400}, false);
    // The content follows the pointer from the press, threshold included.
    EXPECT_NEAR(content->AnchoredPosition().y, 100, 1e-3f);
    ASSERT_FALSE(changes.empty());
    // The content moved 100 of its 800, so the value is 0.875.
    EXPECT_NEAR(changes.back(), 1.0f - 100.0f / 800.0f, 1e-4f);
    // Clamped at the top: dragging down does not pull the content past it.
    MouseAt({640, 400}, true);
    MouseAt({640, 100}, true);
    MouseAt({640, 100}, false);
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3f);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(content->AnchoredPosition().y, 800, 1e-3f);
    EXPECT_NEAR(changes.back(), 0.0f, 1e-4f);
}

TEST_F(ScrollTest, ContentMovedByCodeRaisesValueChangedOnceInTheNextLateUpdate) {
    // The first frame lets the scroll view settle, and whatever it reports is cleared, so the
    // count below takes in only the change made by code.
    runtime->Step(1.0f / 30);
    changes.clear();
    content->SetAnchoredPosition({0, 200});
    EXPECT_TRUE(changes.empty());
    runtime->Step(1.0f / 30);
    runtime->Step(1.0f / 30);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0], 1.0f - 200.0f / 800.0f, 1e-4f);
}

TEST_F(ScrollTest, ElasticContentSpringsBackAfterTheDrag) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    MouseAt({640, 300}, false);
    MouseAt({640, 300}, true);
    MouseAt({640, 200}, true);
    MouseAt({640, 200}, false);
    float pulled = content->AnchoredPosition().y;
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -100);  // rubber band: less than the pointer moved
    // One second of frames with the button up. Inertia is still off from SetUp, so the return
    // comes from the elastic mode alone.
    for (int i = 0; i < 30; ++i)
        runtime->Step(1.0f / 30);
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 0.5f);
}

TEST_F(EventTest, RemoveAllListenersKeepsTheTemplateStoredListener) {
    // Close has a stored call to GameObject.SetActive with false on the object whose id is 2,
    // which is Panel.
    const char* json = R"({"name": "Dialog", "id": 1, "components": [{"type": "RectTransform"}],
        "children": [
          {"name": "Close", "components": [
             {"type": "RectTransform", "fields": {"sizeDelta": [100, 40]}},
             {"type": "Image"},
             {"type": "Button", "fields": {"onClick": {"calls": [
                {"target": {"ref": 2}, "method": "GameObject.SetActive", "argument": "false"}]}}}]},
          {"name": "Panel", "id": 2, "components": [{"type": "RectTransform"}]}]})";
    auto prefab = Prefab::FromJson(json);
    Canvas* c = CanvasWithRaycaster("Canvas", 0);
    GameObject* dialog = Object::Instantiate(prefab->Root(), c->GetTransform());
    auto* button = dialog->GetTransform()->Find("Close")->GetGameObject()->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->onClick.GetPersistentEventCount(), 1);
    int runtimeCalls = 0;
    button->onClick.AddListener([&] { ++runtimeCalls; });
    // Takes off only the listener added by code; the stored one is kept, as the click below shows.
    button->onClick.RemoveAllListeners();
    GameObject* panel = dialog->GetTransform()->Find("Panel")->GetGameObject();
    EXPECT_TRUE(panel->ActiveSelf());
    MouseAt({640, 360}, true);
    MouseAt({640, 360}, false);
    EXPECT_FALSE(panel->ActiveSelf());  // the stored listener ran, on the copy's own panel
    EXPECT_EQ(runtimeCalls, 0);
    EXPECT_TRUE(prefab->Root()->GetTransform()->Find("Panel")->GetGameObject()->ActiveSelf());
    // Written back out, the stored listener survives.
    EXPECT_NE(Serialization::ToJson(dialog).find("GameObject.SetActive"), std::string::npos);
}

TEST_F(EventTest, TogglesInAGroupKeepOneOn) {
    auto* groupGo = GameObject::CreateWith<RectTransform>("Group");
    auto* group = groupGo->AddComponent<ToggleGroup>();
    auto* a = MakeRect("A", groupGo->GetTransform())->GetGameObject()->AddComponent<Toggle>();
    auto* b = MakeRect("B", groupGo->GetTransform())->GetGameObject()->AddComponent<Toggle>();
    a->SetGroup(group);
    // Turned off without an event before it joins, so a is the one toggle on when the group is
    // complete.
    b->SetIsOnWithoutNotify(false);
    b->SetGroup(group);
    std::vector<std::string> log;
    a->onValueChanged.AddListener([&](bool on) { log.push_back(on ? "a on" : "a off"); });
    b->onValueChanged.AddListener([&](bool on) { log.push_back(on ? "b on" : "b off"); });
    b->SetIsOn(true);
    EXPECT_FALSE(a->IsOn());
    // The group switches the other toggle off before the new one reports, so a's event comes
    // first.
    EXPECT_EQ(log, (std::vector<std::string>{"a off", "b on"}));
    b->SetIsOn(false);  // the last one on stays on
    EXPECT_TRUE(b->IsOn());
    group->allowSwitchOff = true;
    b->SetIsOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(EventTest, SliderFollowsThePointerAndClampsItsValue) {
    Canvas* c = CanvasWithRaycaster("Canvas", 0);
    Image* bg = MakeImage("Slider", c->GetTransform(), {0, 0}, {200, 20});
    auto* slider = bg->GetGameObject()->AddComponent<Slider>();
    RectTransform* fillArea = MakeRect("Fill Area", bg->GetTransform());
    fillArea->SetAnchorMin({0, 0});
    fillArea->SetAnchorMax({1, 1});
    fillArea->SetSizeDelta({0, 0});
    RectTransform* fill = MakeRect("Fill", fillArea);
    // With no size of its own the fill gets its width from its anchors, which the slider moves: at
    // 2.5 of 10 that is a quarter of 200, or 50.
    fill->SetSizeDelta({0, 0});
    slider->fillRect = fill;
    slider->SetMinValue(0);
    slider->SetMaxValue(10);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    slider->SetValue(20);
    EXPECT_FLOAT_EQ(slider->Value(), 10);
    EXPECT_FLOAT_EQ(fill->AnchorMax().x, 1);
    // The slider spans 540 to 740, so 590 is 50 of 200 along: 0.25 × 10 = 2.5.
    MouseAt({590, 360}, true);  // a quarter along
    EXPECT_NEAR(slider->Value(), 2.5f, 1e-3f);
    EXPECT_NEAR(fill->GetRect().width, 50, 1e-2f);
    MouseAt({1000, 360}, true);
    EXPECT_FLOAT_EQ(slider->Value(), 10);
    MouseAt({1000, 360}, false);
    slider->wholeNumbers = true;
    slider->SetValue(3.4f);
    EXPECT_FLOAT_EQ(slider->Value(), 3);
    // One event for each change: 10, 2.5, 10 and 3. The release at the far end leaves the value as
    // it was and adds none.
    EXPECT_EQ(values.size(), 4u);
}

}  // namespace
