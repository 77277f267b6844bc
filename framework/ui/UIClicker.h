#pragma once
// Clicks a button the way a player would: the pointer goes to the button's
// screen position, presses in one frame and releases in the next, and the
// event system turns that into the click. Headless runs answer forms with it.
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Controls.h"

namespace Framework::UI {

class UIClicker {
public:
    // The centre of the element on the screen.
    static Engine::Vector2 ScreenPosition(const Engine::UI::Button& button);
    // The first active, interactable button whose caption (a text below it) is `caption`.
    static Engine::UI::Button* FindButtonWithCaption(const std::string& caption);

    // Starts a click; false while another one is still on its way.
    bool Click(Engine::UI::Button* button);
    // Once per frame, after the frame's input was processed.
    void Tick();
    bool Busy() const { return _state != State::Idle; }

private:
    enum class State { Idle, Pressed, Released };
    State _state = State::Idle;
};

}  // namespace Framework::UI
