#pragma once
// The scene component that drives the two clocks: the scaled clock follows the
// engine's scaled game time (it slows, speeds up and stops with the time
// scale), the unscaled clock the engine's unscaled time since start. Both tick
// in the physics step; the unscaled clock also ticks once per frame, so that
// its timers keep firing while the game's time is stopped (no physics steps
// run then) or slowed down.
#include <memory>

#include "engine/core/Component.h"
#include "framework/timer/Horologium.h"

namespace Timer {

class TimerRuntime : public Engine::MonoBehaviour {
public:
    TimerRuntime();

    const std::shared_ptr<Horologium>& ScaledHorologium() const { return _scaledHorologium; }
    const std::shared_ptr<Horologium>& UnscaledHorologium() const { return _unscaledHorologium; }

    void Awake() override;
    void FixedUpdate() override;
    void Update() override;

private:
    std::shared_ptr<Horologium> _scaledHorologium;
    std::shared_ptr<Horologium> _unscaledHorologium;
};

}  // namespace Timer
