#pragma once
// A runtime per test and a float value with its getter/setter pair.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

namespace TweenTest {

class TweenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Tweens::Clear();
        Engine::Tweens::SetRandomSeed(7);
    }
    void TearDown() override { Engine::Tweens::Clear(); }
    // Steps of 0.1 s until `seconds` have passed since the last call.
    void Run(float seconds, float dt = 0.1f) {
        int frames = static_cast<int>(seconds / dt + 0.5f);
        rt.RunFrames(frames, dt);
    }
    Engine::Runtime rt;
};

// A float the tweens write to, kept alive by the closures.
struct Value {
    std::shared_ptr<float> v = std::make_shared<float>(0.0f);
    float operator()() const { return *v; }
    std::function<float()> Get() const {
        auto p = v;
        return [p] { return *p; };
    }
    std::function<void(float)> Set() const {
        auto p = v;
        return [p](float x) { *p = x; };
    }
    void operator=(float x) { *v = x; }
};

inline std::shared_ptr<Engine::Tweener<float>> TweenOf(Value& value, float end, float duration,
                                                       Engine::TweenTarget target = {}) {
    return Engine::Tweens::To<float>(value.Get(), value.Set(), std::move(target), end, duration);
}

}  // namespace TweenTest
