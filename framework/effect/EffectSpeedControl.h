#pragma once
// Sets the playback speed of everything under an object: the speed of every
// state of legacy animations, of animators and the simulation speed of particle
// systems, on the object and depth first on all its descendants. Applied when
// it starts and whenever Speed is set.
#include "engine/core/Component.h"
#include "engine/core/Serialization.h"

namespace Framework::Effect {

class EffectSpeedControl : public Engine::MonoBehaviour {
    float mSpeed = 1;

public:
    float Speed() const { return mSpeed; }
    void SetSpeed(float speed);
    // Applies mSpeed now.
    void Apply();

    EMBER_COMPONENT(EffectSpeedControl, "EffectSpeedControl", EMBER_FIELD(mSpeed));

protected:
    void Start() override { Apply(); }
};

}  // namespace Framework::Effect
