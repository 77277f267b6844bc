// Time for scripts: the rest of Engine.Time, the object view of the engine's
// counters (Framework.Common.EngineTime.Instance), the framework's timer
// service as Global.TimerManager, and a timer's OnExpire with Add and Remove.
#include <memory>
#include <optional>
#include <variant>

#include "engine/core/Time.h"
#include "engine/lua/Lua.h"
#include "framework/core/Global.h"
#include "framework/lua/Bindings.h"
#include "framework/timer/CTimer.h"
#include "framework/timer/EngineTime.h"
#include "framework/timer/TimerManager.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;

namespace {

// A timer's expiry event as scripts see it: Add(fn) gives an id, Remove takes
// that id or the same function.
struct ExpireHandlers {
    Framework::Timer::CTimer timer;
};

// The identity of a Lua function, whatever reference holds it.
const void* KeyOf(const L::Function& fn) {
    lua_State* L = fn.Checked();
    fn.Push(L);
    const void* key = lua_topointer(L, -1);
    lua_pop(L, 1);
    return key;
}

std::function<void()> Guarded(L::Function fn) {
    return [fn = std::move(fn)] {
        if (fn.IsAlive()) fn.Action();
    };
}

}  // namespace

void BindTime() {
    using Engine::Time;
    Bind<Time>("Engine.Time")
        .StaticProperty("renderedFrameCount", &Time::RenderedFrameCount)
        .StaticProperty("smoothDeltaTime", &Time::SmoothDeltaTime)
        .StaticProperty("maximumParticleDeltaTime", &Time::MaximumParticleDeltaTime,
                        &Time::SetMaximumParticleDeltaTime)
        .StaticProperty("captureFramerate", &Time::CaptureFramerate, &Time::SetCaptureFramerate)
        .StaticProperty("fixedUnscaledTime", &Time::FixedUnscaledTime)
        .StaticProperty("fixedUnscaledDeltaTime", &Time::FixedUnscaledDeltaTime)
        .StaticProperty("inFixedTimeStep", &Time::InFixedTimeStep);

    using Framework::Common::EngineTime;
    using Framework::Common::ITime;
    Bind<ITime>("Framework.Common.ITime")
        .Property("RealtimeSinceStartup", &ITime::RealtimeSinceStartup)
        .Property("RenderedFrameCount", &ITime::RenderedFrameCount)
        .Property("FrameCount", &ITime::FrameCount)
        .Property("TimeScale", &ITime::TimeScale, &ITime::SetTimeScale)
        .Property("MaximumParticleDeltaTime", &ITime::MaximumParticleDeltaTime,
                  &ITime::SetMaximumParticleDeltaTime)
        .Property("SmoothDeltaTime", &ITime::SmoothDeltaTime)
        .Property("MaximumDeltaTime", &ITime::MaximumDeltaTime, &ITime::SetMaximumDeltaTime)
        .Property("CaptureFramerate", &ITime::CaptureFramerate, &ITime::SetCaptureFramerate)
        .Property("FixedDeltaTime", &ITime::FixedDeltaTime, &ITime::SetFixedDeltaTime)
        .Property("UnscaledDeltaTime", &ITime::UnscaledDeltaTime)
        .Property("FixedUnscaledTime", &ITime::FixedUnscaledTime)
        .Property("UnscaledTime", &ITime::UnscaledTime)
        .Property("FixedTime", &ITime::FixedTime)
        .Property("DeltaTime", &ITime::DeltaTime)
        .Property("TimeSinceLevelLoad", &ITime::TimeSinceLevelLoad)
        .Property("Time", &ITime::Time)
        .Property("FixedUnscaledDeltaTime", &ITime::FixedUnscaledDeltaTime)
        .Property("InFixedTimeStep", &ITime::InFixedTimeStep);
    Bind<EngineTime>("Framework.Common.EngineTime")
        .Base<ITime>()
        .StaticProperty(
            "Instance", [] { return EngineTime::Instance(); },
            [](std::shared_ptr<ITime> instance) { EngineTime::SetInstance(std::move(instance)); });

    using Framework::Timer::CTimer;
    using Framework::Timer::TimerManager;
    Bind<ExpireHandlers>("Framework.Timer.CTimer.ExpireHandlers")
        .ByValue()
        .Method("Add",
                [](ExpireHandlers& h, L::Function fn) {
                    const void* key = KeyOf(fn);
                    return h.timer.OnExpire().Add(Guarded(std::move(fn)), key);
                })
        .Method("Remove",
                [](ExpireHandlers& h, ::Timer::ExpireHandlerId id) { return h.timer.OnExpire().Remove(id); })
        .Method("Remove",
                [](ExpireHandlers& h, L::Function fn) { return h.timer.OnExpire().RemoveByKey(KeyOf(fn)); })
        .Property("Count", [](const ExpireHandlers& h) {
            return h.timer.Timer() ? h.timer.Timer()->OnExpire().Count() : 0u;
        });
    Bind<CTimer>("Framework.Timer.CTimer").Property("OnExpire", [](const CTimer& t) {
        return ExpireHandlers{t};
    });

    // The service scripts reach through Global.TimerManager.
    Bind<TimerManager>("Framework.Timer.TimerManager")
        .Method("StartScaleTimer",
                [](TimerManager& m, float d, L::Function fn, std::optional<bool> loop) {
                    return m.StartScaleTimer(d, Guarded(std::move(fn)), loop.value_or(false));
                })
        .Method("StartUnScaleTimer",
                [](TimerManager& m, float d, L::Function fn, std::optional<bool> loop) {
                    return m.StartUnScaleTimer(d, Guarded(std::move(fn)), loop.value_or(false));
                })
        .Method("CreateScaleTimer", &TimerManager::CreateScaleTimer)
        .Method("CreateUnScaleTimer", &TimerManager::CreateUnScaleTimer);
    Bind<Core::Global>("Framework.Core.Global").StaticProperty("TimerManager", [] {
        return &Core::Global::TimerManager();
    });
}

}  // namespace Framework::Lua::Bindings
