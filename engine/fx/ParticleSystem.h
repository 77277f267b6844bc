#pragma once
// A particle system as the framework sees one: it plays (emits for `duration`
// seconds, again and again when looping), stops emitting, and is alive until
// the last particle emitted has lived `startLifetime` seconds. No particles are
// drawn; the system keeps the timeline that effects wait on.
//
// Time: each frame the system advances by the frame's scaled time (unscaled
// with useUnscaledTime) times simulationSpeed, in its Update. Simulate moves it
// by hand.
//
// States: playing (emitting, or stopped emitting with particles alive),
// paused, stopped (nothing alive). isStopped is true only once nothing is alive.
#include "engine/core/Component.h"
#include "engine/core/Serialization.h"

namespace Engine {

class ParticleSystem : public MonoBehaviour {
public:
    enum class StopBehavior { StopEmitting, StopEmittingAndClear };

    bool playOnAwake = true;
    bool loop = true;
    float duration = 5;
    float startLifetime = 5;
    float simulationSpeed = 1;
    bool useUnscaledTime = false;

    // These act on the system and, withChildren, on every particle system below it
    // (inactive ones included).
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Advances by t seconds of simulation (simulationSpeed not applied); with
    // restart the system first starts again from 0. It keeps playing afterwards.
    void Simulate(float t, bool withChildren = true, bool restart = true);

    bool IsPlaying() const { return _playing && !_paused; }
    bool IsPaused() const { return _paused; }
    bool IsStopped() const { return !_playing && !_paused; }
    bool IsEmitting() const { return _playing && _emitting && !_paused; }
    bool IsAlive() const { return _playing; }
    // Seconds since the current emission cycle began.
    float Time() const { return _time; }
    float SimulationSpeed() const { return simulationSpeed; }
    void SetSimulationSpeed(float speed) { simulationSpeed = speed < 0 ? 0 : speed; }

    EMBER_COMPONENT(ParticleSystem, "ParticleSystem", EMBER_FIELD(playOnAwake), EMBER_FIELD(loop),
                    EMBER_FIELD(duration), EMBER_FIELD(startLifetime), EMBER_FIELD(simulationSpeed),
                    EMBER_FIELD(useUnscaledTime));

protected:
    void OnEnable() override;
    // A deactivated system is cleared, so a reused object starts afresh.
    void OnDisable() override;
    void Update() override;

private:
    template <typename F>
    void Each(bool withChildren, F&& f);
    void PlaySelf();
    void StopSelf(StopBehavior behavior);
    void Step(double dt);

    bool _playing = false;
    bool _paused = false;
    bool _emitting = false;
    float _time = 0;
    double _emissionEnd = 0;  // when emission stopped (time of the cycle)
};

}  // namespace Engine
