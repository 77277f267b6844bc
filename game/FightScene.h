#pragma once
// The fight scene's helpers: a camera the player pans and zooms, a brightness
// control over the scene's materials, and a one-off camera shake.
#include <memory>
#include <vector>

#include "engine/core/Serialization.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Render.h"

// Pans with a drag (mouse or first touch) and zooms with the scroll wheel.
// _min and _max bound the pan (x, y) in whichever order the scene stores them,
// and give the depth range (z).
class FightCamera : public Engine::MonoBehaviour {
public:
    Engine::Vector3 _min;
    Engine::Vector3 _max;
    float _zR = 0;  // zoom ratio, kept in [_minZDepth, 1]
    float _speed = 0.1f;
    float _minZDepth = 0.5f;
    float _x = 0, _y = 0;
    Engine::Ref<Engine::UI::Camera> _camera;
    Engine::Vector3 _lastMousePos;
    Engine::Vector3 _targetPos;

    Engine::Vector2 WorldToScreenPoint(Engine::Vector3 wordPos) const;

    EMBER_COMPONENT(FightCamera, "FightCamera", EMBER_FIELD(_min), EMBER_FIELD(_max), EMBER_FIELD(_zR),
                    EMBER_FIELD(_speed), EMBER_FIELD(_minZDepth));

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Place();
};

// Dims or brightens every renderer under its object: writing Luminance fades
// towards the value for one second (ending about 5 % short of it).
class FightSceneController : public Engine::MonoBehaviour {
public:
    std::vector<Engine::Ref<Engine::UI::Renderer>> _renderers;
    std::vector<std::vector<std::shared_ptr<Engine::Material>>> _material;
    std::vector<std::vector<Engine::Color>> _colors;

    float Luminance() const { return _luminance; }
    // A new write stops the fade that is running.
    void SetLuminance(float value);
    void SetSceneColor();
    // Gathers the renderers under this object (inactive ones included), their
    // own material instances and those materials' "_Color" as base colours.
    void Gather();

protected:
    void Start() override;

private:
    static Engine::Routine Fade(Engine::Ref<FightSceneController> self, float target);
    float _luminance = 0;
    bool _gathered = false;
    Engine::Coroutine _fade;

public:
    EMBER_COMPONENT(FightSceneController, "FightSceneController", EMBER_FIELD(_luminance));
};

// Shakes its object once around the position it had at start.
class CameraShake : public Engine::MonoBehaviour {
public:
    float shake = 3;
    float time = 0.5f;
    float curshake = 0;
    Engine::Vector3 originalPos;

    // At time scale 0 the shake runs on unscaled time for `time` seconds.
    void StartCameraShake();
    const std::shared_ptr<Engine::Tween>& Running() const { return _tween; }

    EMBER_COMPONENT(CameraShake, "CameraShake", EMBER_FIELD(shake), EMBER_FIELD(time));

protected:
    void Start() override;

private:
    std::shared_ptr<Engine::Tween> _tween;
};
