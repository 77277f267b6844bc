#pragma once
// Small scene helpers for effects, guides and debugging: speed knobs, click
// effects at the pointer, camera-triggered visibility, a parabolic move, a
// material fade, aspect correction of particle effects and guide geometry.
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Serialization.h"
#include "engine/fx/BoxCollider.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Triggers.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Render.h"
#include "engine/ui/Visibility.h"

namespace Framework::UI {
class UIManager;
}

// Each frame: the speed of the animator on its object.
class ChrSpeed : public Engine::MonoBehaviour {
public:
    float mySpeed = 1;
    EMBER_COMPONENT(ChrSpeed, "ChrSpeed", EMBER_FIELD(mySpeed));

protected:
    void Update() override;
};

// Each frame: the playback speed of the particle system on its object.
class PTspeed : public Engine::MonoBehaviour {
public:
    float mSpeed = 1;
    EMBER_COMPONENT(PTspeed, "PTspeed", EMBER_FIELD(mSpeed));

protected:
    void Update() override;
};

// Each frame: the game's time scale.
class Playspeed : public Engine::MonoBehaviour {
public:
    float mySpeed = 1;
    EMBER_COMPONENT(Playspeed, "Playspeed", EMBER_FIELD(mySpeed));

protected:
    void Update() override;
};

// Each frame (not each second) moves its object 0.4 back along its own z axis.
class fly : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(fly, "fly");

protected:
    void Update() override;
};

// Shows its object when its renderer leaves every camera's view and hides it
// when the renderer comes into view.
class SceneObjectRender : public Engine::MonoBehaviour, public Engine::UI::IVisibilityHandler {
public:
    void OnBecameVisible() override;
    void OnBecameInvisible() override;
    EMBER_COMPONENT(SceneObjectRender, "SceneObjectRender");

protected:
    void Awake() override;
};

// At start: NO copies of obj scattered on the ground plane, copy i in
// [MinRange + i, MaxRange + i] on x and z, lying flat (-90° about x).
class NewBehaviourScript : public Engine::MonoBehaviour {
public:
    Engine::Ref<Engine::GameObject> obj;
    int NO = 0;
    float MinRange = 0;
    float MaxRange = 0;
    EMBER_COMPONENT(NewBehaviourScript, "NewBehaviourScript", EMBER_FIELD(obj), EMBER_FIELD(NO),
                    EMBER_FIELD(MinRange), EMBER_FIELD(MaxRange));

protected:
    void Start() override;

private:
    std::mt19937 _random{std::random_device{}()};
};

// Placed by scenes; does nothing.
class NewBehaviourScript1 : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(NewBehaviourScript1, "NewBehaviourScript1");
};

// A playing or idle click effect: the object and its particle systems.
struct ClickEffet {
    Engine::Ref<Engine::GameObject> gameObject;
    std::vector<Engine::Ref<Engine::ParticleSystem>> particles;
    bool IsPlaying() const;
};

// Plays the built-in "ClickEffect" where the primary pointer is released,
// reusing finished effects; idle ones are destroyed slowly.
class ClickEffemtCtl : public Engine::MonoBehaviour {
public:
    static constexpr const char* kResource = "ClickEffect";

    bool isActive = true;
    int deleteTime = 10;
    float timer = 0;
    std::string path = "effects_new/ClickEffectForm/ClickEffect";
    Engine::Ref<Framework::UI::UIManager> UIMgr;
    std::deque<ClickEffet> unplay_list;
    std::vector<ClickEffet> play_list;

    // Plays one effect at a screen position (what a release does).
    void PlayAt(Engine::Vector2 screenPosition);

    EMBER_COMPONENT(ClickEffemtCtl, "ClickEffemtCtl", EMBER_FIELD(isActive), EMBER_FIELD(deleteTime),
                    EMBER_FIELD(path));

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool TakeEffect(ClickEffet& out);
};

// Hides everything drawn below its object until the main camera's collider
// enters its trigger, and hides it again when that collider leaves.
class ClipObj : public Engine::MonoBehaviour, public Engine::ITriggerHandler {
public:
    static constexpr const char* kCameraTag = "MainCamera";

    void OnTriggerEnter(Engine::BoxCollider& other) override;
    void OnTriggerExit(Engine::BoxCollider& other) override;
    std::size_t PendingCount() const { return _renderers.size(); }

    EMBER_COMPONENT(ClipObj, "ClipObj");

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void HideAll();
    std::vector<std::function<void()>> _renderers;
};

class CoordinateUtilitys {
public:
    // Moves t on a parabola to target at `speed` units per second along the
    // ground, `maxHeight` at the half-way point; the height replaces y. Ends
    // once the ground covered reaches the distance, at (target.x, 0, target.z).
    static Engine::Routine MoveAtParabolic(Engine::Transform* t, Engine::Vector3 target, float speed,
                                           float maxHeight);
};

namespace ModelRendererMatrielFadeInOut {

// Fades the materials of a scene and of the given objects down to `maskVal`
// of their values, and back. The values before the fade are remembered, so a
// fade-out returns to them exactly, however often or early it comes.
class ModelRendererMatrielFadeInOut : public Engine::MonoBehaviour {
public:
    static const std::vector<std::string>& ColorProperties();
    static constexpr const char* kAlphaProperty = "_Alpha";

    std::vector<Engine::Ref<Engine::UI::Renderer>> baserenderers;
    std::vector<std::shared_ptr<Engine::Material>> mats;
    float maskVal = 0.2f;
    float challengeTime = 1;
    float reverseTime = 0.1f;
    float afterScaletime = 0;
    Engine::Ref<Engine::GameObject> sceneRoot;

    void FadeIn(const std::vector<Engine::Transform*>& transforms);
    void FadeOut();
    bool IsFaded() const { return !_originals.empty(); }

    EMBER_COMPONENT(ModelRendererMatrielFadeInOut,
                    "ModelRendererMatrielFadeInOut.ModelRendererMatrielFadeInOut", EMBER_FIELD(maskVal),
                    EMBER_FIELD(challengeTime), EMBER_FIELD(reverseTime), EMBER_FIELD(sceneRoot));

protected:
    void Start() override;
    void OnDestroy() override;

private:
    struct Original {
        bool hasAlpha = false;
        float alpha = 0;
        std::map<std::string, Engine::Color> colors;
    };
    void KillTweens();
    void Restore();
    std::map<Engine::Material*, std::pair<std::shared_ptr<Engine::Material>, Original>> _originals;
    std::vector<std::shared_ptr<Engine::Tween>> _tweens;
};

}  // namespace ModelRendererMatrielFadeInOut

// Stretches particle effects authored for 2:1 screens to the screen's aspect.
class ScaleParticles : public Engine::MonoBehaviour {
public:
    struct ScaleData {
        Engine::Ref<Engine::Transform> transform;
        Engine::Vector3 beginScale = Engine::Vector3::One();
    };
    std::vector<ScaleData> scaleDatas;

    // Resets every recorded scale and applies the screen's aspect again.
    void Apply();

    EMBER_COMPONENT(ScaleParticles, "ScaleParticles");

protected:
    void Awake() override;
    void Start() override { Apply(); }
};

// Geometry for the guide's highlight.
class NoviceGuide : public Engine::MonoBehaviour {
public:
    std::array<Engine::Vector3, 4> corners{};
    Engine::Matrix4x4 matrix = Engine::Matrix4x4::Identity();
    float yVelocitys = 0;

    std::array<Engine::Vector3, 4> GetWorldCorners(const Engine::UI::RectTransform* image);
    std::array<Engine::Vector3, 4> GetVectors();
    float GetSmoothDamp(float current, float diameter, float zValue);
    static Engine::Vector3 ScreenPointToLocalPointInRectangle(const Engine::UI::RectTransform* canvas,
                                                              Engine::Vector3 world,
                                                              const Engine::UI::Camera* camera);

    EMBER_COMPONENT(NoviceGuide, "NoviceGuide");
};
