/*
 * Keeps mouse and touch input in two layers: the mouse and touch-list setters write pending
 * values, and BeginFrame copies them into the values the getters read, so a frame sees one steady
 * snapshot. Button edges come from comparing that snapshot with the one before it. Both layers
 * live in a single static State that the methods share.
 */
#include "engine/core/Input.h"

#include <array>
#include <utility>

namespace Engine {
namespace {
struct State {
    // What the host injected, and what the current frame sees.
    Vector3 pendingMouse, mouse;
    std::array<bool, Input::kMouseButtons> pendingButtons{}, buttons{}, previous{};
    Vector2 pendingScroll, scroll;
    std::vector<Touch> pendingTouches, touches;
    bool touchSupported = false, multiTouch = true;
};
State& S() {
    static State s;
    return s;
}
// Guards the array index: 0 to 2 pass, while 3 or -1 reads as not pressed and is ignored on write.
bool ValidButton(int b) {
    return b >= 0 && b < Input::kMouseButtons;
}
}  // namespace

Vector3 Input::MousePosition() {
    return S().mouse;
}
bool Input::GetMouseButton(int button) {
    return ValidButton(button) && S().buttons[button];
}
bool Input::GetMouseButtonDown(int button) {
    return ValidButton(button) && S().buttons[button] && !S().previous[button];
}
bool Input::GetMouseButtonUp(int button) {
    return ValidButton(button) && !S().buttons[button] && S().previous[button];
}
Vector2 Input::MouseScrollDelta() {
    return S().scroll;
}
int Input::TouchCount() {
    return static_cast<int>(S().touches.size());
}
Touch Input::GetTouch(int index) {
    if (index < 0 || index >= TouchCount()) return {};
    return S().touches[static_cast<std::size_t>(index)];
}
bool Input::TouchSupported() {
    return S().touchSupported;
}
bool Input::MultiTouchEnabled() {
    return S().multiTouch;
}
// Changes nothing in the current touches; BeginFrame applies the flag when it next copies them.
void Input::SetMultiTouchEnabled(bool enabled) {
    S().multiTouch = enabled;
}

void Input::SetMousePosition(Vector3 position) {
    S().pendingMouse = position;
}
void Input::SetMouseButton(int button, bool pressed) {
    if (ValidButton(button)) S().pendingButtons[button] = pressed;
}
void Input::SetMouseScrollDelta(Vector2 delta) {
    S().pendingScroll = delta;
}
void Input::SetTouches(std::vector<Touch> touches) {
    S().pendingTouches = std::move(touches);
}
void Input::SetTouchSupported(bool supported) {
    S().touchSupported = supported;
}

void Input::BeginFrame() {
    auto& s = S();
    // Save the old buttons before overwriting them, or no edge would show. A press after an idle
    // frame gives previous false and buttons true, so "down" holds; the next frame has true in
    // both.
    s.previous = s.buttons;
    s.buttons = s.pendingButtons;
    s.mouse = s.pendingMouse;
    // Scroll is a delta of one frame; touches are as injected for this frame.
    s.scroll = std::exchange(s.pendingScroll, Vector2{});
    s.touches = s.pendingTouches;
    // Trims only the frame's copy; the pending list keeps its other touches.
    if (!s.multiTouch && s.touches.size() > 1) s.touches.resize(1);
}

void Input::Reset() {
    S() = State{};
}

}  // namespace Engine
