/*
 * Checks how injected input becomes visible to its readers. The setters of Input store state that
 * the getters show only after Runtime::Step has begun a new frame, so a test sets, steps and then
 * reads. A held button lasts until it is released, while the press and release edges and the
 * scroll delta last one frame.
 */
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"

using Engine::Input;

TEST(InputTest, InjectedStateReachesTheNextFrameAndEdgesHoldOneFrame) {
    Engine::Runtime rt;
    Input::SetMousePosition({10, 20, 0});
    Input::SetMouseButton(0, true);
    EXPECT_FALSE(Input::GetMouseButton(0)) << "injection waits for the next frame";
    rt.Step(0.02f);
    EXPECT_EQ(Input::MousePosition().x, 10);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    rt.Step(0.02f);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "down holds for one frame";
    Input::SetMouseButton(0, false);
    rt.Step(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    rt.Step(0.02f);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(7)) << "unknown buttons read as up";
}

TEST(InputTest, ScrollIsOneFrameAndTouchesFollowTheMultiTouchSwitch) {
    Engine::Runtime rt;
    Input::SetMouseScrollDelta({0, 3});
    Input::SetTouches(
        {{1, {5, 5}, {1, 0}, Engine::TouchPhase::Moved, 1}, {2, {9, 9}, {}, Engine::TouchPhase::Began, 1}});
    rt.Step(0.02f);
    EXPECT_EQ(Input::MouseScrollDelta().y, 3);
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0) << "out of range gives a default touch";
    // The touches are not injected again, so the drop from 2 to 1 comes from the switch alone.
    Input::SetMultiTouchEnabled(false);
    rt.Step(0.02f);
    EXPECT_EQ(Input::MouseScrollDelta().y, 0) << "scroll is a delta of one frame";
    EXPECT_EQ(Input::TouchCount(), 1);
}

TEST(InputTest, ANewRuntimeStartsWithoutInput) {
    {
        Engine::Runtime rt;
        Input::SetMouseButton(1, true);
        rt.Step(0.02f);
        EXPECT_TRUE(Input::GetMouseButton(1));
    }
    // Button 1 was never released, so it reads as up here only because input does not outlive its
    // runtime.
    Engine::Runtime rt;
    rt.Step(0.02f);
    EXPECT_FALSE(Input::GetMouseButton(1));
}
