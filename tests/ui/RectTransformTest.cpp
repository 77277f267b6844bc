/*
 * Checks the rectangle arithmetic of the UI: how anchors, offsets, pivot and size delta combine
 * into a rectangle, and how it maps to world and screen. The tests build a small hierarchy with
 * the fixture's helpers, change a value and compare against results worked out by hand. Canvas
 * tests then cover camera rendering, sorting, scaling, group alpha and templates. The screen is
 * 1280x720, so an overlay canvas has its centre at world (640, 360), and many expected points are
 * sums from there.
 */
#include "engine/core/Serialization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "tests/ui/UITestSupport.h"

using namespace Engine;
using namespace Engine::UI;
using UITest::ExpectNear;

namespace {

// Counts the size callbacks its object receives. Set-up calls can raise the count too, so a test
// either notes it before the change or adds the probe last.
class SizeProbe : public UIBehaviour {
public:
    int changes = 0;
    void OnRectTransformDimensionsChange() override { ++changes; }
};

class RectTransformTest : public UITest::UIFixture {};

TEST_F(RectTransformTest, RootCanvasCoversTheScreenInPixels) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = canvas->Rect();
    ASSERT_NE(rt, nullptr);
    // The local rectangle is measured from the central pivot, so it starts at minus half the size.
    // The world corners start at the origin, with one unit to a pixel.
    EXPECT_EQ(rt->GetRect(), Rect(-640, -360, 1280, 720));
    auto c = rt->GetWorldCorners();
    ExpectNear(c[0], {0, 0, 0});
    ExpectNear(c[2], {1280, 720, 0});
}

TEST_F(RectTransformTest, StretchedChildFollowsAResizedParent) {
    RectTransform* parent = MakeRect("Parent");
    parent->SetSizeDelta({400, 200});
    parent->SetLocalPosition({1000, 500, 0});
    RectTransform* child = MakeRect("Child", parent);
    auto* probe = child->GetGameObject()->AddComponent<SizeProbe>();
    child->SetAnchorMin({0, 0});
    child->SetAnchorMax({1, 1});
    child->SetOffsetMin({10, 20});
    child->SetOffsetMax({-30, -40});
    // The parent spans -200..200 by -100..100, so the offsets put the child's edges at x -190 and
    // 170, y -80 and 60. That is 360 by 140, given relative to the child's own centre.
    EXPECT_EQ(child->GetRect(), Rect(-180, -70, 360, 140));
    int before = probe->changes;

    parent->SetSizeDelta({600, 300});
    EXPECT_EQ(child->GetRect(), Rect(-280, -120, 560, 240));
    EXPECT_EQ(probe->changes, before + 1);
    auto c = child->GetWorldCorners();
    // lower-left, upper-left, upper-right, lower-right
    ExpectNear(c[0], {1000 - 300 + 10, 500 - 150 + 20, 0});
    ExpectNear(c[1], {1000 - 300 + 10, 500 + 150 - 40, 0});
    ExpectNear(c[2], {1000 + 300 - 30, 500 + 150 - 40, 0});
    ExpectNear(c[3], {1000 + 300 - 30, 500 - 150 + 20, 0});
    ExpectNear(child->OffsetMin(), {10, 20});
    ExpectNear(child->OffsetMax(), {-30, -40});
}

TEST_F(RectTransformTest, GrandchildrenHearAResizeThroughStretchedParents) {
    RectTransform* root = MakeRect("Root");
    root->SetSizeDelta({100, 100});
    RectTransform* mid = MakeRect("Mid", root);
    mid->SetAnchorMin({0, 0});
    mid->SetAnchorMax({1, 1});
    // With stretched anchors the size delta is added to the anchor span, so zero makes Mid exactly
    // as large as Root.
    mid->SetSizeDelta({0, 0});
    RectTransform* leaf = MakeRect("Leaf", mid);
    leaf->SetAnchorMin({0, 0});
    leaf->SetAnchorMax({0.5f, 1});
    leaf->SetSizeDelta({0, 0});
    auto* probe = leaf->GetGameObject()->AddComponent<SizeProbe>();
    int seen = 0;
    leaf->OnDimensionsChanged().Subscribe([&](RectTransform*) { ++seen; });
    root->SetSizeDelta({300, 50});
    EXPECT_EQ(leaf->GetRect().Size(), Vector2(150, 50));
    // The resize passes through Mid and must reach the leaf once, not once per level or per axis.
    EXPECT_EQ(probe->changes, 1);
    EXPECT_EQ(seen, 1);
    // A move is not a size change.
    root->SetAnchoredPosition({5, 5});
    EXPECT_EQ(probe->changes, 1);
}

TEST_F(RectTransformTest, SetSizeWithCurrentAnchorsKeepsTheAnchors) {
    RectTransform* parent = MakeRect("Parent");
    parent->SetSizeDelta({400, 200});
    RectTransform* child = MakeRect("Child", parent);
    child->SetAnchorMin({0.25f, 0});
    child->SetAnchorMax({0.75f, 1});
    child->SetSizeDelta({0, 0});
    child->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 120);
    child->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 50);
    ExpectNear(child->AnchorMin(), {0.25f, 0});
    ExpectNear(child->AnchorMax(), {0.75f, 1});
    ExpectNear(child->GetRect().Size(), {120, 50});
    // The anchors span 200 by 200, so the requested size is stored as a difference: 120 - 200 =
    // -80 and 50 - 200 = -150.
    ExpectNear(child->SizeDelta(), {-80, -150});
    parent->SetSizeDelta({800, 200});
    // The span is now 400 wide, and 400 - 80 = 320: a size set this way does not survive a
    // parent's resize.
    ExpectNear(child->GetRect().Size(), {320, 50});
}

TEST_F(RectTransformTest, AnchoredPositionIsThePivotOffsetFromTheAnchors) {
    RectTransform* parent = MakeRect("Parent");
    parent->SetSizeDelta({200, 100});
    RectTransform* child = MakeRect("Child", parent);
    child->SetAnchorMin({1, 1});
    child->SetAnchorMax({1, 1});
    child->SetPivot({1, 1});
    child->SetSizeDelta({20, 10});
    child->SetAnchoredPosition({-5, -5});
    // The anchors sit at the parent's upper-right corner, (100, 50) from its centre, and the pivot
    // lies 5 in from it on both axes. Setting the local position below runs the same sum
    // backwards.
    ExpectNear(child->LocalPosition(), {95, 45, 0});
    child->SetLocalPosition({90, 40, 0});
    ExpectNear(child->AnchoredPosition(), {-10, -10});
    child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 10, 30);
    // The left edge lies at -100 + 10 and the pivot is on the right edge, so the width of 30 is
    // added. The vertical axis is untouched.
    ExpectNear(child->LocalPosition(), {-100 + 10 + 30, 40, 0});
}

TEST_F(RectTransformTest, ScreenPointsMapToLocalPointsUnderScaleAndRotation) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* box = MakeBox("Box", canvas->Rect(), {100, 0}, {100, 50});
    box->SetLocalEulerAngles({0, 0, 90});
    box->SetLocalScale({2, 2, 1});
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(box, {740, 380}, nullptr, local));
    // The point is 20 above the box centre at (740, 360). Undoing the quarter turn gives (20, 0),
    // and undoing the scale of 2 gives (10, 0).
    ExpectNear(local, {10, 0});
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(box, {740, 400}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(box, {900, 360}));
    ExpectNear(RectTransformUtility::WorldToScreenPoint(nullptr, box->Position()), {740, 360});
}

TEST_F(RectTransformTest, CameraCanvasMapsThroughTheCamera) {
    auto* camGo = GameObject::Create("UICamera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = 3.6f;  // 720 pixels tall: 0.01 units a pixel
    camGo->GetTransform()->SetPosition({0, 0, -10});
    Canvas* canvas = MakeCanvas("Canvas");
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 10;
    // The canvas fields are assigned directly, so the layout is run here, before the box's
    // position is read.
    canvas->UpdateRootLayout();
    RectTransform* box = MakeBox("Box", canvas->Rect(), {100, 0}, {100, 50});
    EXPECT_NEAR(box->Position().x, 1.0f, 1e-4f);
    Vector2 s = RectTransformUtility::WorldToScreenPoint(cam, box->Position());
    ExpectNear(s, {740, 360}, 0.01f);
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(box, {780, 370}, cam));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(box, {800, 360}, cam));
    camGo->SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), cam);
}

TEST_F(RectTransformTest, NestedCanvasInheritsSortingUnlessOverriding) {
    Canvas* root = MakeCanvas("Root");
    root->SetSortingLayerID(SortingLayer::NameToID("UI"));
    root->SetSortingOrder(210);
    auto* nestedGo = GameObject::CreateWith<RectTransform>("Nested");
    nestedGo->GetTransform()->SetParent(root->GetTransform(), false);
    Canvas* nested = nestedGo->AddComponent<Canvas>();
    nested->SetSortingOrder(5);
    // The nested canvas stores its 5 but reports the root's order; the stored value shows once
    // overriding is on.
    EXPECT_EQ(nested->SortingOrder(), 210);
    EXPECT_EQ(nested->SortingLayerName(), "UI");
    EXPECT_EQ(nested->SortingCanvas(), root);
    nested->SetOverrideSorting(true);
    EXPECT_EQ(nested->SortingOrder(), 5);
    // No layer was ever set on the nested canvas, so overriding drops it to Default.
    EXPECT_EQ(nested->SortingLayerName(), "Default");
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    EXPECT_GT(SortingLayer::GetLayerValueFromName("UI"), SortingLayer::GetLayerValueFromName("Default"));
    auto sorted = Canvas::SortedCanvases();
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0], nested);  // Default layer draws under the UI layer
}

TEST_F(RectTransformTest, CanvasScalerFitsTheReferenceResolution) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->GetGameObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {640, 360};
    scaler->matchWidthOrHeight = 1;
    Canvas::ForceUpdateCanvases();
    // 720 / 360 = 2. The canvas rectangle shrinks to the reference size while its world corners
    // still span the full screen in pixels.
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2.0f);
    ExpectNear(canvas->Rect()->GetRect().Size(), {640, 360});
    auto c = canvas->Rect()->GetWorldCorners();
    ExpectNear(c[2], {1280, 720, 0});
}

TEST_F(RectTransformTest, CanvasGroupsMultiplyAlphaAndStopRaycasts) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* a = MakeBox("A", canvas->Rect(), {0, 0}, {10, 10});
    RectTransform* b = MakeBox("B", a, {0, 0}, {10, 10});
    auto* ga = a->GetGameObject()->AddComponent<CanvasGroup>();
    auto* gb = b->GetGameObject()->AddComponent<CanvasGroup>();
    ga->SetAlpha(0.5f);
    gb->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(b->GetGameObject()), 0.25f);
    gb->ignoreParentGroups = true;
    // Ignoring parents leaves B with its own 0.5 instead of 0.5 * 0.5.
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(b->GetGameObject()), 0.5f);
    ga->blocksRaycasts = false;
    // The same flag shields B from A's setting; clearing it lets A stop the raycasts again.
    EXPECT_TRUE(CanvasGroup::BlocksRaycasts(b->GetGameObject()));
    gb->ignoreParentGroups = false;
    EXPECT_FALSE(CanvasGroup::BlocksRaycasts(b->GetGameObject()));
}

TEST_F(RectTransformTest, TemplatesCarryRectValuesAndUIComponents) {
    const char* json = R"({"name": "Panel", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]}},
        {"type": "Image", "fields": {"color": [1, 0, 0, 1], "raycastTarget": false}}]})";
    auto prefab = Prefab::FromJson(json);
    auto* copy = Object::Instantiate(prefab->Root());
    Canvas* canvas = MakeCanvas("Canvas");
    // Passing false keeps the template's local values, so the copy stretches over the canvas: 1280
    // - 20 by 720 - 20.
    copy->GetTransform()->SetParent(canvas->GetTransform(), false);
    auto* rt = dynamic_cast<RectTransform*>(copy->GetTransform());
    ASSERT_NE(rt, nullptr);
    ExpectNear(rt->GetRect().Size(), {1260, 700});
    auto* img = copy->GetComponent<Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_FALSE(img->RaycastTarget());
    EXPECT_EQ(img->GetColor(), Color::Red());
}

}  // namespace
