#pragma once
// Animators and legacy animations as the framework sees them: named states
// with a length and a loop flag, per layer a current state whose normalised
// time runs from 0 (1 is one full pass), and pending cross-fades. Nothing is
// posed; the timeline is what effects and scripts read.
//
// Template fields: stateNames, stateLengths (seconds, same order), loopStates
// (names of the states that loop), defaultState (default: the first), layerCount.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Serialization.h"

namespace Engine {

struct AnimatorStateInfo {
    std::string name;
    float length = 0;
    bool loop = false;
    float normalizedTime = 0;
    bool IsName(const std::string& n) const { return name == n; }
};

class Animator : public MonoBehaviour {
public:
    enum class UpdateMode { Normal, UnscaledTime };

    std::vector<std::string> stateNames;
    std::vector<float> stateLengths;
    std::vector<std::string> loopStates;
    std::string defaultState;
    int layerCount = 1;

    float Speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }
    UpdateMode GetUpdateMode() const { return _updateMode; }
    void SetUpdateMode(UpdateMode mode) { _updateMode = mode; }
    int LayerCount() const { return static_cast<int>(_layers.size()); }
    bool HasState(const std::string& name) const { return IndexOf(name) >= 0; }

    // Starts the state at normalizedTime on `layer` (-1: every layer that exists,
    // which all share the states); ends a pending cross-fade there.
    void Play(const std::string& state, int layer = -1, float normalizedTime = 0);
    // Moves to the state over `duration` seconds; until then the layer has a
    // pending transition and the next state runs beside the current one.
    void CrossFade(const std::string& state, float duration, int layer = -1);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state a pending transition goes to (empty name without one).
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // Advances by dt seconds (speed applied), as a frame does.
    void AdvanceBy(float dt);

    EMBER_COMPONENT(Animator, "Animator", EMBER_FIELD(stateNames), EMBER_FIELD(stateLengths),
                    EMBER_FIELD(loopStates), EMBER_FIELD(defaultState), EMBER_FIELD(layerCount),
                    Property("speed", &Animator::Speed, &Animator::SetSpeed));

protected:
    void OnEnable() override;
    void Update() override;

private:
    struct Layer {
        int state = -1;
        float time = 0;  // seconds into the current state
        int next = -1;
        float nextTime = 0;
        float fade = 0, fadeElapsed = 0;
    };
    int IndexOf(const std::string& name) const;
    AnimatorStateInfo Info(int state, float time) const;
    void Rebind();
    template <typename F>
    void OnLayers(int layer, F&& f);

    float _speed = 1;
    UpdateMode _updateMode = UpdateMode::Normal;
    std::vector<Layer> _layers;
};

// One clip of a legacy animation.
struct AnimationState {
    std::string name;
    float length = 0;
    float speed = 1;
    float time = 0;
    bool enabled = false;
    bool loop = false;
    float NormalizedTime() const { return length > 0 ? time / length : 1.0f; }
};

class Animation : public MonoBehaviour {
public:
    std::vector<std::string> clipNames;
    std::vector<float> clipLengths;
    std::vector<std::string> loopClips;
    bool playAutomatically = true;

    // The clip (default: the first) from 0; false when there is none.
    bool Play(const std::string& clip = {});
    void Stop();
    bool IsPlaying() const;
    bool IsPlaying(const std::string& clip) const;
    // The state of a clip, or nullptr.
    AnimationState* GetState(const std::string& clip);
    std::vector<AnimationState>& States();

    EMBER_COMPONENT(Animation, "Animation", EMBER_FIELD(clipNames), EMBER_FIELD(clipLengths),
                    EMBER_FIELD(loopClips), EMBER_FIELD(playAutomatically));

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Build();
    std::vector<AnimationState> _states;
    bool _built = false;
};

}  // namespace Engine
