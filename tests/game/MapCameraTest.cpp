/*
 * Checks how the map camera turns drags, pinches, scripted glides and guide moves into a position
 * and zoom that respect the map's edges. Make builds the camera and sets the bounds, and the tests
 * then either call the component directly or feed touches and step frames. The limits depend on
 * the view's half-extents as well as the map rectangle, so the expected numbers follow from the
 * 1280x720 screen and the orthographic size.
 */
#include <cmath>
#include <vector>

#include "game/MapCamera.h"
#include "tests/game/GameTestSupport.h"

using namespace Engine;

namespace {

class MapCameraTest : public GameTest::SceneFixture {
protected:
    MapCamera* map = nullptr;
    UI::Camera* cam = nullptr;
    BoxCollider* box = nullptr;
    // 1280x720 at size 2: half-extents (3.5556, 2).
    void Make(Rect bounds, float size = 2) {
        GameObject* go = GameObject::Create("MapCamera");
        cam = go->AddComponent<UI::Camera>();
        cam->orthographicSize = size;
        box = go->AddComponent<BoxCollider>();
        map = go->AddComponent<MapCamera>();
        map->_mapRect = bounds;
        go->GetTransform()->SetPosition({0, 0, -10});
    }
    Vector3 Pos() const { return cam->GetTransform()->LocalPosition(); }
    static UI::PointerEventData DragOf(Vector2 delta) {
        UI::PointerEventData d;
        d.delta = delta;
        return d;
    }
    void Touches(Vector2 a, Vector2 b, TouchPhase second) {
        Touch t1;
        t1.fingerId = 0;
        t1.position = a;
        t1.phase = TouchPhase::Moved;
        Touch t2;
        t2.fingerId = 1;
        t2.position = b;
        t2.phase = second;
        Input::SetTouches({t1, t2});
    }
};

TEST_F(MapCameraTest, ADragMovesAgainstTheFingerAHundredPixelsAUnitThenClamps) {
    Make(Rect(-100, -100, 200, 200));
    Step();
    map->SetInitPos({10, -5, 0});
    // x is 10 - 250 / 100 = 7.5 and y is -5 + 100 / 100 = -4. The camera keeps its own z of -10
    // although the position passed in had z 0.
    map->Drag(DragOf({250, -100}));
    EXPECT_FLOAT_EQ(map->_newPos.x, 7.5f);
    EXPECT_FLOAT_EQ(map->_newPos.y, -4);
    EXPECT_FLOAT_EQ(Pos().x, 7.5f);
    EXPECT_FLOAT_EQ(Pos().y, -4);
    EXPECT_FLOAT_EQ(Pos().z, -10);
    EXPECT_EQ(map->_offect, Vector3(250, -100, 0));

    // A narrow map: x in [3.5556, 16.4444], y in [-8, -2].
    map->_mapRect = Rect(0, 0, 20, 10);
    map->Drag(DragOf({0, 0}));
    EXPECT_NEAR(Pos().x, 7.5f, 1e-4f);
    EXPECT_FLOAT_EQ(Pos().y, -4);
    map->Drag(DragOf({2000, -1000}));  // to (-12.5, 6): both beyond
    EXPECT_NEAR(Pos().x, 3.55556f, 1e-4f);
    EXPECT_FLOAT_EQ(Pos().y, -2);
    map->Drag(DragOf({-5000, 5000}));
    EXPECT_NEAR(Pos().x, 16.44444f, 1e-4f);
    EXPECT_FLOAT_EQ(Pos().y, -8);
}

TEST_F(MapCameraTest, AMapSmallerThanTheViewFollowsTheOrderOfTheTests) {
    Make(Rect(0, 0, 4, 2), 5);  // half-extents (8.8889, 5): min x 8.89 > max x -4.89, min y 3 > max y -5
    Step();
    struct Case {
        float x, y;
        float wantX, wantY;
    } cases[] = {
        {5, 0, 8.88889f, -5},     // x below the minimum: the minimum; y above the maximum: the maximum
        {20, -10, -4.88889f, 3},  // x not below the minimum: the maximum; y below the minimum: the minimum
        {0, -4, 8.88889f, -5},    // -4 is above the maximum -5: the minimum is not tested
    };
    // With the minimum above the maximum, no position satisfies both limits, so the result shows
    // which test runs first: the minimum for x, the maximum for y.
    for (const auto& c : cases) {
        map->SetPosition(c.x, c.y, 0);
        EXPECT_NEAR(Pos().x, c.wantX, 1e-4f) << c.x;
        EXPECT_NEAR(Pos().y, c.wantY, 1e-4f) << c.y;
    }
    // The initial placement tests the y minimum first.
    map->SetInitPos({5, 0, 0});
    // y = 0 lies below the minimum 3 and above the maximum -5. SetPosition gave -5 for it, while
    // this call gives 3.
    EXPECT_NEAR(cam->GetTransform()->Position().y, 3, 1e-4f);
    map->SetInitPos({5, -10, 0});
    EXPECT_NEAR(cam->GetTransform()->Position().y, 3, 1e-4f);
}

TEST_F(MapCameraTest, AZeroHeightViewKeepsThePreviousExtents) {
    Vector2 previous{3, 2};
    EXPECT_EQ(MapCamera::ViewExtents(1280, 0, 5, previous), previous);
    EXPECT_EQ(MapCamera::ViewExtents(0, 0, 5, previous), previous);
    // Half-width is size times aspect ratio: 4.5 * 1920 / 1080 = 8.
    Vector2 e = MapCamera::ViewExtents(1920, 1080, 4.5f, previous);
    EXPECT_NEAR(e.x, 8, 1e-5f);
    EXPECT_FLOAT_EQ(e.y, 4.5f);
}

TEST_F(MapCameraTest, APinchStepsTheZoomHalfAUnitPerFrameWithinItsLimits) {
    Make(Rect(-1000, -1000, 2000, 2000), 6);
    map->maxOrthographicSize = 7;
    Step();
    Touches({100, 100}, {200, 100}, TouchPhase::Began);
    Step();
    EXPECT_FLOAT_EQ(cam->orthographicSize, 6) << "off: nothing zooms";
    map->SetIsScale(true);
    // The second touch is still in its Began phase, so this frame records a starting distance of
    // 100 pixels.
    Step();
    EXPECT_FLOAT_EQ(cam->orthographicSize, 6) << "the second finger's first frame only stores the touches";
    // Wider than at the start: zoom in, 0.5 per frame, down to 4.5.
    Touches({100, 100}, {300, 100}, TouchPhase::Moved);
    std::vector<float> sizes;
    // The touches stay put during the loop, yet the size keeps stepping, because the distance is
    // compared with the stored start (200 against 100) and not with the previous frame.
    for (int i = 0; i < 5; ++i) {
        Step();
        sizes.push_back(cam->orthographicSize);
    }
    EXPECT_EQ(sizes, (std::vector<float>{5.5f, 5, 4.5f, 4.5f, 4.5f}));
    // Closer than at the start: zoom out up to the largest size.
    Touches({100, 100}, {150, 100}, TouchPhase::Moved);
    sizes.clear();
    for (int i = 0; i < 7; ++i) {
        Step();
        sizes.push_back(cam->orthographicSize);
    }
    EXPECT_EQ(sizes, (std::vector<float>{5, 5.5f, 6, 6.5f, 7, 7, 7}));
    // At size 7 the view is about 24.9 by 14 units, so the resized box covers it.
    EXPECT_FLOAT_EQ(box->size.x, 28);
    EXPECT_FLOAT_EQ(box->size.y, 14);
    EXPECT_FLOAT_EQ(box->size.z, 100);
}

TEST_F(MapCameraTest, AGlideReachesItsTargetAndANewOneCancelsTheOld) {
    Make(Rect(-100, -100, 200, 200));
    Step();
    int first = 0, second = 0;
    map->SetMovePos({20, -10, 0}, 1, [&] { ++first; });
    EXPECT_FALSE(map->Enabled());
    Step(10);
    map->SetMovePos({-30, 15, 0}, 0.5f, [&] { ++second; });
    // The first glide would have ended 30 frames after its start, and 40 have passed by the end of
    // this step, so a count of 0 means it was cancelled and not merely unfinished.
    Step(30);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(map->Enabled());
    EXPECT_EQ(cam->GetTransform()->Position(), Vector3(-30, 15, -10));
    EXPECT_EQ(map->_newPos, Vector3(-30, 15, -10));
}

TEST_F(MapCameraTest, AGuideMoveShiftsTheLeftBound) {
    Make(Rect(-100, -100, 200, 200));
    Step();
    map->SetInitPos({-90, 0, 0});
    int called = 0;
    map->SetGuideMovePos(
        -50, 1, [&] { ++called; }, true);
    // The callback has already run inside the call, before any frame is stepped, despite the
    // duration of 1.
    EXPECT_EQ(called, 1);
    EXPECT_FLOAT_EQ(map->_guidelastCameraPosX, -100);
    Step();
    // The old bound allowed x = -90. With the left edge at -50 the smallest x is -46.44, so the
    // next frame pushes the camera there.
    EXPECT_NEAR(Pos().x, -50 + 3.55556f, 1e-4f);
}

}  // namespace
