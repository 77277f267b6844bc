/*
 * Runs a particle system's timeline from three flags and a clock. Public calls go through Each to
 * this system alone or to those found below its object as well, and per-system methods change the
 * flags. Update and Simulate both move the clock through Step, which first wraps or ends emission
 * and then stops the system once the last lifetime has run out.
 */
#include "engine/fx/ParticleSystem.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace Engine {

template <typename F>
void ParticleSystem::Each(bool withChildren, F&& f) {
    if (!withChildren || !GetGameObject()) {
        f(*this);
        return;
    }
    for (ParticleSystem* p : GetGameObject()->GetComponentsInChildren<ParticleSystem>(true))
        f(*p);
}

void ParticleSystem::PlaySelf() {
    // Resuming only lifts the pause; clock and emission go on from where they were.
    if (_paused) {
        _paused = false;
        return;
    }
    if (_playing && _emitting) return;
    if (!_playing) _time = 0;
    _playing = true;
    _emitting = true;
}

void ParticleSystem::StopSelf(StopBehavior behavior) {
    _paused = false;
    if (!_playing) return;
    if (behavior == StopBehavior::StopEmittingAndClear) {
        _playing = false;
        _emitting = false;
        _time = 0;
        return;
    }
    if (_emitting) {
        _emitting = false;
        // Step counts the remaining lifetime from here: stopped at 2 with a lifetime of 5, the
        // system ends at 7.
        _emissionEnd = _time;
    }
    if (startLifetime <= 0) _playing = false;
}

void ParticleSystem::Play(bool withChildren) {
    Each(withChildren, [](ParticleSystem& p) { p.PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
    Each(withChildren, [behavior](ParticleSystem& p) { p.StopSelf(behavior); });
}

void ParticleSystem::Pause(bool withChildren) {
    Each(withChildren, [](ParticleSystem& p) {
        if (p._playing) p._paused = true;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    Each(withChildren, [](ParticleSystem& p) {
        // Live particles go; an emitting system goes on emitting.
        if (p._playing && !p._emitting) p._playing = false;
    });
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    Each(withChildren, [t, restart](ParticleSystem& p) {
        if (restart) {
            // The pause must be cleared as well, or PlaySelf would merely resume and leave the
            // clock where it was.
            p._playing = p._paused = p._emitting = false;
            p.PlaySelf();
        }
        if (p._playing && t > 0) p.Step(t);
    });
}

void ParticleSystem::Step(double dt) {
    if (!_playing || _paused || !(dt > 0)) return;
    double t = static_cast<double>(_time) + dt;
    if (_emitting) {
        double d = duration > 0 ? duration : 0;
        if (t >= d) {
            if (loop && d > 0) {
                // The overshoot carries into the next cycle: with a duration of 5, 5.2 becomes
                // 0.2.
                t = std::fmod(t, d);
            } else {
                _emitting = false;
                // Uses the duration, not t, so a long step does not prolong the particles' life.
                // With duration 5 and lifetime 2, one step of 8 from 0 ends the system at once.
                _emissionEnd = d;
            }
        }
    }
    _time = static_cast<float>(t);
    if (!_emitting && t >= _emissionEnd + (startLifetime > 0 ? startLifetime : 0)) {
        _playing = false;
        _time = 0;
    }
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() {
    StopSelf(StopBehavior::StopEmittingAndClear);
}

void ParticleSystem::Update() {
    float dt = useUnscaledTime ? Engine::Time::UnscaledDeltaTime() : Engine::Time::DeltaTime();
    // A negative simulationSpeed set directly on the field counts as 0.
    Step(static_cast<double>(dt) * (simulationSpeed > 0 ? simulationSpeed : 0));
}

}  // namespace Engine
