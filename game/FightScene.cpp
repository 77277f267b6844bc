/*
 * Drives the fight camera, the brightness of the scene's materials and a one-off shake. The camera
 * turns input into a pan position and a zoom ratio, and Place eases the object towards the point
 * they give. Brightness is worked out from base colours gathered once, so _renderers, _material
 * and _colors must stay in step, index for index. The fade routine and the shake's callback hold
 * Refs and test them, since they go on after the call that started them has returned.
 */
#include "game/FightScene.h"

#include <algorithm>

#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/tween/Shortcuts.h"

using namespace Engine;

namespace {

// Into the range the two limits span, whichever order they come in.
float ClampRange(float v, float a, float b) {
    float lo = std::min(a, b), hi = std::max(a, b);
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// t is held to 0..1, so a long frame lands on b instead of overshooting: in Place a 0.2 s frame
// gives k = 2, used as 1.
float Lerp01(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------- FightCamera

void FightCamera::Awake() {
    _camera = Ref<UI::Camera>(GetComponent<UI::Camera>());
}

void FightCamera::Start() {
    Vector3 p = GetTransform()->LocalPosition();
    _x = p.x;
    _y = p.y;
    Place();
}

void FightCamera::Update() {
    Vector2 scroll = Input::MouseScrollDelta();
    if (scroll.y != 0) _zR += scroll.y * 0.1f;

    bool touch = Input::TouchCount() > 0;
    bool down = touch ? Input::GetTouch(0).phase == TouchPhase::Began : Input::GetMouseButtonDown(0);
    bool held = touch || Input::GetMouseButton(0);
    Vector3 pointer = touch ? Vector3{Input::GetTouch(0).position.x, Input::GetTouch(0).position.y, 0}
                            : Input::MousePosition();
    if (down) {
        _lastMousePos = pointer;
    } else if (held) {
        // Last minus current, so the camera moves against the pointer: 20 pixels to the right at
        // _speed 0.1 take _x down by 2, before the limits apply.
        Vector3 d = _lastMousePos - pointer;
        _lastMousePos = pointer;
        _x = ClampRange(_x + d.x * _speed, _min.x, _max.x);
        _y = ClampRange(_y + d.y * _speed, _min.y, _max.y);
    }
    Place();
}

void FightCamera::Place() {
    _zR = Mathf::Clamp(_zR, _minZDepth, 1.0f);
    // The ratio scales the pan as well as choosing the depth: with _zR 0.5 and _x 10 the target x
    // is 5.
    _targetPos = {Lerp01(0, _x, _zR), Lerp01(0, _y, _zR), Lerp01(_min.z, _max.z, _zR)};
    Transform* t = GetTransform();
    Vector3 p = t->LocalPosition();
    if (p != _targetPos) {
        float k = Time::DeltaTime() * 10;
        t->SetLocalPosition(
            {Lerp01(p.x, _targetPos.x, k), Lerp01(p.y, _targetPos.y, k), Lerp01(p.z, _targetPos.z, k)});
    }
}

Vector2 FightCamera::WorldToScreenPoint(Vector3 wordPos) const {
    UI::Camera* cam = _camera.Get();
    if (!cam) return {};
    Vector3 s = cam->WorldToScreenPoint(wordPos);
    return {s.x, s.y};
}

// ---------------------------------------------------------------- FightSceneController

void FightSceneController::Start() {
    if (!_gathered) Gather();
}

void FightSceneController::Gather() {
    _gathered = true;
    _renderers.clear();
    _material.clear();
    _colors.clear();
    for (UI::Renderer* r : GetComponentsInChildren<UI::Renderer>(true)) {
        // Instances, so shared assets are not recoloured for every other user.
        std::vector<std::shared_ptr<Material>> mats = r->GetMaterials();
        std::vector<Color> colours;
        // A null material still gets a colour, so that _colors[i][j] keeps matching
        // _material[i][j].
        for (const auto& m : mats)
            colours.push_back(m ? m->GetColor("_Color") : Color::White());
        _renderers.emplace_back(r);
        _material.push_back(std::move(mats));
        _colors.push_back(std::move(colours));
    }
}

void FightSceneController::SetSceneColor() {
    for (std::size_t i = 0; i < _renderers.size(); ++i) {
        if (!_renderers[i]) continue;  // gone since the gathering
        for (std::size_t j = 0; j < _material[i].size(); ++j) {
            const auto& m = _material[i][j];
            if (!m) continue;
            // Scaling starts from the gathered colour, not the current one, so repeated calls do
            // not build up; alpha is kept.
            Color base = _colors[i][j];
            m->SetColor("_Color", {base.r * _luminance, base.g * _luminance, base.b * _luminance, base.a});
        }
    }
}

void FightSceneController::SetLuminance(float value) {
    // May run before Start, which then skips its own Gather; a second gathering would take already
    // scaled colours as the base.
    if (!_gathered) Gather();
    if (_fade) StopCoroutine(_fade);
    _fade = StartCoroutine(Fade(Ref<FightSceneController>(this), value));
}

Routine FightSceneController::Fade(Ref<FightSceneController> self, float target) {
    float elapsed = 0;
    for (;;) {
        FightSceneController* me = self.Get();
        if (!me) co_return;
        // Closes 3 * dt of the gap that is left: at 60 frames a second 5 % each frame, so 0.95^60,
        // about 0.046 of it, remains after one second.
        me->_luminance = Mathf::Lerp(me->_luminance, target, Time::DeltaTime() * 3);
        me->SetSceneColor();
        co_await NextFrame();
        elapsed += Time::DeltaTime();
        if (elapsed >= 1.0f) co_return;
    }
}

// ---------------------------------------------------------------- CameraShake

void CameraShake::Start() {
    originalPos = GetTransform()->Position();
}

void CameraShake::StartCameraShake() {
    curshake = shake;
    float scale = Time::TimeScale();
    // Scaled time stretches the shake by the time scale; a stopped clock would
    // never end it, so at scale 0 it runs on real time.
    float duration = scale > 0 ? time / scale : time;
    Transform* t = GetTransform();
    _tween = Tweens::ShakePosition(t, duration, Vector3{0, shake, shake}, 10, 90, false, true);
    if (scale <= 0) _tween->SetUpdate(true);
    Ref<Transform> ref(t);
    Vector3 home = originalPos;
    _tween->OnComplete([ref, home] {
        if (Transform* tt = ref.Get()) tt->SetPosition(home);
    });
}
