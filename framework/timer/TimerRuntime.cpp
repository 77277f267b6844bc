#include "framework/timer/TimerRuntime.h"

#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace Timer {

TimerRuntime::TimerRuntime()
    // Inside a physics step the scaled time reads the step's fixed time.
    : _scaledHorologium(Horologium::Create([] { return Engine::Time::GetTimeAsDouble(); })),
      _unscaledHorologium(Horologium::Create([] { return Engine::Time::UnscaledTimeAsDouble(); })) {}

void TimerRuntime::Awake() {
    Engine::Object::DontDestroyOnLoad(GetGameObject());
}

void TimerRuntime::FixedUpdate() {
    // Local owners: a handler may destroy this component while its clocks tick.
    const std::shared_ptr<Horologium> scaled = _scaledHorologium;
    const std::shared_ptr<Horologium> unscaled = _unscaledHorologium;
    scaled->Tick();
    unscaled->Tick();
}

void TimerRuntime::Update() {
    // Does nothing when a physics step of this frame already caught it up.
    const std::shared_ptr<Horologium> unscaled = _unscaledHorologium;
    unscaled->Tick();
}

}  // namespace Timer
