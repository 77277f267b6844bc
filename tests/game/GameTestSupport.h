/*
 * Gives the game tests a fresh engine runtime, a silent console and a fixed 1280x720 screen, and
 * lets them advance time by hand.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace GameTest {

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
        Engine::Screen::SetResolution(1280, 720);
        Engine::Input::Reset();
        runtime = std::make_unique<Engine::Runtime>();
    }
    void TearDown() override {
        // The runtime goes first, while input and console are still set up. Time scale is static,
        // so a test that changed it would otherwise affect the next.
        runtime.reset();
        Engine::Time::SetTimeScale(1);
        Engine::Input::Reset();
        Engine::Console::ResetSink();
    }
    void Step(int frames = 1, float dt = 1.0f / 30) {
        for (int i = 0; i < frames; ++i)
            runtime->Step(dt);
    }
    std::unique_ptr<Engine::Runtime> runtime;
};

}  // namespace GameTest
