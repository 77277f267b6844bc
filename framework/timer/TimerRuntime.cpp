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
    _scaledHorologium->Tick();
    _unscaledHorologium->Tick();
}

void TimerRuntime::Update() {
    // Does nothing when a physics step of this frame already caught it up.
    _unscaledHorologium->Tick();
}

}  // namespace Timer
