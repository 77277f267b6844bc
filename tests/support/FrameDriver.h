#pragma once
// The frame driver of the tests: steps frames until a condition holds. Worker
// threads and loopback sockets run in wall time, so the loop gives up after a
// wall-clock bound; the bound only stops a hung test, it asserts no speed.
#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/Runtime.h"

namespace TestSupport {

// Calls `step` (one frame) until `done` holds; false once `bound` has passed.
// `frames`, when given, counts the frames stepped.
inline bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::seconds(20), int* frames = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        if (frames) ++*frames;
        std::this_thread::yield();
    }
    return true;
}

// Frames of 1/30 s of game time on the runtime.
inline bool StepUntil(Engine::Runtime& runtime, const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::seconds(20), int* frames = nullptr) {
    return StepUntil([&runtime] { runtime.Step(1.0f / 30.0f); }, done, bound, frames);
}

}  // namespace TestSupport
