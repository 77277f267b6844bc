/*
 * Turns a button into simulated mouse input, spread over frames by a small state machine. Click
 * puts the pointer on the button's centre and holds mouse button 0 down; the first Tick lets go
 * and the second returns to Idle, which lets Click accept again. The owner must keep calling Tick,
 * or the mouse button stays down and Busy stays true.
 */
#include "framework/ui/UIClicker.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace Framework::UI {

Engine::Vector2 UIClicker::ScreenPosition(const Engine::UI::Button& button) {
    auto* rect = dynamic_cast<Engine::UI::RectTransform*>(button.GetTransform());
    if (!rect) return {0, 0};
    auto corners = rect->GetWorldCorners();
    // Corners 0 and 2 lie opposite each other, so their average is the centre: (0, 0) and (100,
    // 40) give (50, 20).
    Engine::Vector3 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2,
                           (corners[0].z + corners[2].z) / 2};
    Engine::UI::Camera* cam = nullptr;
    if (auto* canvas = button.GetComponentInParent<Engine::UI::Canvas>()) cam = canvas->EventCamera();
    return Engine::UI::RectTransformUtility::WorldToScreenPoint(cam, centre);
}

Engine::UI::Button* UIClicker::FindButtonWithCaption(const std::string& caption) {
    for (auto* button : Engine::GameObject::FindObjectsOfType<Engine::UI::Button>()) {
        if (!button->IsActiveAndEnabled() || !button->Interactable()) continue;
        for (auto* text : button->GetComponentsInChildren<Engine::UI::Text>())
            if (text->GetText() == caption) return button;
    }
    return nullptr;
}

bool UIClicker::Click(Engine::UI::Button* button) {
    if (!button || Busy()) return false;
    Engine::Vector2 p = ScreenPosition(*button);
    Engine::Input::SetMousePosition({p.x, p.y, 0});
    Engine::Input::SetMouseButton(0, true);
    _state = State::Pressed;
    return true;
}

void UIClicker::Tick() {
    switch (_state) {
        case State::Pressed:
            Engine::Input::SetMouseButton(0, false);
            _state = State::Released;
            break;
        // Staying busy for one more Tick keeps a new press from following directly on the release.
        case State::Released:
            _state = State::Idle;
            break;
        case State::Idle:
            break;
    }
}

}  // namespace Framework::UI
