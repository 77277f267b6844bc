#pragma once
// Mouse and touch input. Nothing here reads a device: the host (a test, a
// replay, a platform layer) injects the state, and the runtime turns it into
// per-frame edges at the start of each frame, so "down" and "up" hold for
// exactly one frame.
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

class Input {
public:
    static constexpr int kMouseButtons = 3;

    // Read by game code during a frame.
    static Vector3 MousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 MouseScrollDelta();
    static int TouchCount();
    static Touch GetTouch(int index);  // out of range: a default touch
    static bool TouchSupported();
    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);

    // Injected by the host; takes effect at the start of the next frame.
    static void SetMousePosition(Vector3 position);
    static void SetMouseButton(int button, bool pressed);
    static void SetMouseScrollDelta(Vector2 delta);
    static void SetTouches(std::vector<Touch> touches);
    static void SetTouchSupported(bool supported);

    // The runtime calls this once at the start of every frame.
    static void BeginFrame();
    // Back to no input (a new run).
    static void Reset();
};

}  // namespace Engine
