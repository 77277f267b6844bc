#pragma once
// An effect: a pooled scene object ("effects/" + name) whose Effect component
// plays, pauses and stops its particle systems and animators and hands the
// object back to its pool when it has finished.
//
// Duration: below 0 the effect ends once its content has finished (particle
// systems stopped, animators at the end of states that do not loop, no
// cross-fade pending; with neither, once Stop was called); 0 ends it at the
// next pass of its life routine; above 0 after that many seconds of play.
// Paused time does not count. With IgroeTime the effect counts real time and
// its animators and particle systems run on unscaled time (one real second per
// real second at any time scale).
//
// The life routine waits one frame before it first looks, so an effect never
// ends inside the step that enables it (the pool's create step, or Play before
// the particle systems have started). Whenever the effect goes back to its
// pool, its Duration is -1 again.
#include <cstdint>
#include <functional>
#include <vector>

#include "api/pool/IPool.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Serialization.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/TrailRenderer.h"

namespace Framework::Effect {

class IEffect {
public:
    virtual ~IEffect() = default;
    virtual std::int64_t InstanceId() const = 0;
    virtual float Duration() const = 0;
    virtual void SetDuration(float duration) = 0;
    virtual Engine::Transform* transform() const = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
};

class Effect : public Engine::MonoBehaviour,
               public IEffect,
               public Pool::IPoolCreateEventHandler<Engine::GameObject>,
               public Pool::IPoolDespawnEventHandler {
public:
    std::int64_t InstanceId() const override;
    float Duration() const override { return _duration; }
    void SetDuration(float duration) override { _duration = duration; }
    Engine::Transform* transform() const override { return GetTransform(); }
    void Play() override;
    void Pause() override;
    void Stop() override;

    bool IsLoop() const { return _duration < 0; }
    bool IgroeTime() const { return igroeTime; }
    void SetIgroeTime(bool on);
    // Hands the object back now, active as it is; its life routine stops.
    void DespawnImmediately();

    bool IsPaused() const { return _isPause; }
    bool IsStopped() const { return _isStop; }
    // Seconds of play counted towards Duration (frozen while paused).
    float Elapsed() const;
    // Whether OnCreate has bound it to its pool.
    bool IsBound() const { return static_cast<bool>(_despawn); }
    std::size_t ParticleCount() const { return _particles.size(); }
    std::size_t AnimatorCount() const { return _animators.size(); }

    void OnCreate(Pool::IPool<Engine::GameObject>& pool) override;
    void OnDespawn() override;

    EMBER_COMPONENT(Effect, "Framework.Effect.Effect",
                    Engine::Property("igroeTime", &Effect::IgroeTime, &Effect::SetIgroeTime));

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::Routine Life();
    bool ShouldEnd() const;
    bool ContentBusy() const;
    void End();
    void Collect();
    void ClearTrails();
    void ApplyRealTimeMode();
    double Clock() const;
    static double ClockOf(bool realTime);

    std::function<void()> _despawn;
    std::vector<Engine::Ref<Engine::ParticleSystem>> _particles;
    std::vector<bool> _particleUnscaled;  // their own setting, restored when real-time mode ends
    std::vector<Engine::Ref<Engine::Animator>> _animators;
    std::vector<Engine::Animator::UpdateMode> _animatorModes;
    std::vector<Engine::Ref<Engine::TrailRenderer>> _trailRenderers;
    bool _collected = false;
    bool _isPause = false;
    double _pauseTime = -1;
    bool _isStop = false;
    float _duration = -1;
    double _startTime = -1;
    bool igroeTime = false;
    Engine::Coroutine _life;
};

}  // namespace Framework::Effect
