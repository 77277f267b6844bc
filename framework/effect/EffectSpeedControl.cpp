/*
 * Pushes one playback speed down an object tree, overwriting the speeds it finds there rather than
 * scaling them.
 */
#include "framework/effect/EffectSpeedControl.h"

#include "engine/core/GameObject.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"

namespace Framework::Effect {

namespace {
void ApplyTo(Engine::GameObject* go, float speed) {
    // Covers each legacy animation component, while the animator and particle system are looked up
    // once per object.
    for (auto* anim : go->GetComponents<Engine::Animation>())
        for (auto& state : anim->States())
            state.speed = speed;
    if (auto* animator = go->GetComponent<Engine::Animator>()) animator->SetSpeed(speed);
    if (auto* particles = go->GetComponent<Engine::ParticleSystem>()) particles->SetSimulationSpeed(speed);
    for (Engine::Transform* child : go->GetTransform()->Children())
        ApplyTo(child->GetGameObject(), speed);
}
}  // namespace

void EffectSpeedControl::SetSpeed(float speed) {
    mSpeed = speed;
    Apply();
}

// Objects added below later keep their own speed until the next call.
void EffectSpeedControl::Apply() {
    if (GetGameObject()) ApplyTo(GetGameObject(), mSpeed);
}

}  // namespace Framework::Effect
