#pragma once
// Shared set-up of the UI tests: a runtime, a 1280x720 screen, an overlay
// canvas with a raycaster, and helpers that make rect objects under it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace UITest {

inline void ExpectNear(Engine::Vector3 a, Engine::Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
inline void ExpectNear(Engine::Vector2 a, Engine::Vector2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

class UIFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
        Engine::Screen::SetResolution(1280, 720);
        Engine::Input::Reset();
        runtime = std::make_unique<Engine::Runtime>();
    }
    void TearDown() override {
        runtime.reset();
        Engine::Input::Reset();
        Engine::Console::ResetSink();
    }
    Engine::UI::RectTransform* MakeRect(const char* name, Engine::Transform* parent = nullptr) {
        auto* go = Engine::GameObject::CreateWith<Engine::UI::RectTransform>(name);
        if (parent) go->GetTransform()->SetParent(parent, false);
        return static_cast<Engine::UI::RectTransform*>(go->GetTransform());
    }
    // An element with a fixed size at a point of its parent's centre.
    Engine::UI::RectTransform* MakeBox(const char* name, Engine::Transform* parent, Engine::Vector2 pos,
                                       Engine::Vector2 size) {
        auto* rt = MakeRect(name, parent);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    Engine::UI::Canvas* MakeCanvas(const char* name) {
        auto* go = Engine::GameObject::CreateWith<Engine::UI::RectTransform>(name);
        return go->AddComponent<Engine::UI::Canvas>();
    }
    std::unique_ptr<Engine::Runtime> runtime;
};

}  // namespace UITest
