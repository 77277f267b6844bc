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
#include "framework/lua/LuaBound.h"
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
    // Held by value, as a copy of the CTimer whose OnExpire the script read. The timer behind it
    // is reached through Timer(), which can be null, so Count tests it before use.
    Framework::Timer::CTimer timer;
};

// The identity of a Lua function, whatever reference holds it.
const void* KeyOf(const L::Function& fn) {
    // The push, the read and the pop below must all use this one state.
    lua_State* L = fn.Checked();
    fn.Push(L);
    // The address of the closure itself is the key, so two references to one function give equal
    // keys. A function written out again in the script may be a new closure with another key, so a
    // script that wants to remove by function should keep the one it added.
    const void* key = lua_topointer(L, -1);
    // Leaves the stack as it was found. The key is only compared and never followed, so it needs
    // no stack slot.
    lua_pop(L, 1);
    return key;
}

// Turns a Lua function into a plain callback that the timers can store. The lambda owns the
// reference, so the function stays reachable for as long as the callback is kept, and the key
// taken from it in Add stays its own.
std::function<void()> Guarded(L::Function fn) {
    return [fn = std::move(fn)] { CallIfAlive(fn); };
}

}  // namespace

void BindTime() {
    using Engine::Time;
    // Only maximumParticleDeltaTime and captureFramerate pass a setter here; the others have just
    // a getter.
    Bind<Time>("Engine.Time")
        .Summary("Frame and clock times.")
        .StaticProperty("renderedFrameCount", &Time::RenderedFrameCount, "Frames drawn since start.")
        .StaticProperty("smoothDeltaTime", &Time::SmoothDeltaTime, "Smoothed frame time.")
        .StaticProperty("maximumParticleDeltaTime", &Time::MaximumParticleDeltaTime,
                        &Time::SetMaximumParticleDeltaTime, "Longest particle step.")
        .StaticProperty("captureFramerate", &Time::CaptureFramerate, &Time::SetCaptureFramerate,
                        "Fixed frame rate for capture (0: off).")
        .StaticProperty("fixedUnscaledTime", &Time::FixedUnscaledTime,
                        "Unscaled time of the latest fixed step.")
        .StaticProperty("fixedUnscaledDeltaTime", &Time::FixedUnscaledDeltaTime,
                        "Seconds per fixed step, unscaled.")
        .StaticProperty("inFixedTimeStep", &Time::InFixedTimeStep, "Whether a fixed step is running.");

    using Framework::Common::EngineTime;
    using Framework::Common::ITime;
    // Bound on the interface, so the same properties serve whatever object is installed as
    // EngineTime.Instance. TimeScale, MaximumParticleDeltaTime, MaximumDeltaTime, CaptureFramerate
    // and FixedDeltaTime can be set; the rest have a getter only.
    Bind<ITime>("Framework.Common.ITime")
        .Summary("Frame and clock times.")
        .Property("RealtimeSinceStartup", &ITime::RealtimeSinceStartup, "Real seconds since start.")
        .Property("RenderedFrameCount", &ITime::RenderedFrameCount, "Frames drawn since start.")
        .Property("FrameCount", &ITime::FrameCount, "Frames since start.")
        .Property("TimeScale", &ITime::TimeScale, &ITime::SetTimeScale, "Speed of scaled time (1: normal).")
        .Property("MaximumParticleDeltaTime", &ITime::MaximumParticleDeltaTime,
                  &ITime::SetMaximumParticleDeltaTime, "Longest particle step.")
        .Property("SmoothDeltaTime", &ITime::SmoothDeltaTime, "Smoothed frame time.")
        .Property("MaximumDeltaTime", &ITime::MaximumDeltaTime, &ITime::SetMaximumDeltaTime,
                  "Longest frame time counted.")
        .Property("CaptureFramerate", &ITime::CaptureFramerate, &ITime::SetCaptureFramerate,
                  "Fixed frame rate for capture (0: off).")
        .Property("FixedDeltaTime", &ITime::FixedDeltaTime, &ITime::SetFixedDeltaTime,
                  "Seconds per fixed step.")
        .Property("UnscaledDeltaTime", &ITime::UnscaledDeltaTime, "Seconds since the last frame, unscaled.")
        .Property("FixedUnscaledTime", &ITime::FixedUnscaledTime, "Unscaled time of the latest fixed step.")
        .Property("UnscaledTime", &ITime::UnscaledTime, "Unscaled seconds since start.")
        .Property("FixedTime", &ITime::FixedTime, "Time of the latest fixed step.")
        .Property("DeltaTime", &ITime::DeltaTime, "Seconds since the last frame, scaled.")
        .Property("TimeSinceLevelLoad", &ITime::TimeSinceLevelLoad, "Seconds since the scene loaded.")
        .Property("Time", &ITime::Time, "Scaled seconds since start.")
        .Property("FixedUnscaledDeltaTime", &ITime::FixedUnscaledDeltaTime,
                  "Seconds per fixed step, unscaled.")
        .Property("InFixedTimeStep", &ITime::InFixedTimeStep, "Whether a fixed step is running.");
    // Declares no clock properties of its own and relies on the ITime base for them. The Instance
    // setter takes a shared ITime, so the clock can be replaced by another implementation, not
    // just an EngineTime.
    Bind<EngineTime>("Framework.Common.EngineTime")
        .Summary("The engine's clock as an object.")
        .Base<ITime>()
        .StaticProperty(
            "Instance", [] { return EngineTime::Instance(); },
            [](std::shared_ptr<ITime> instance) { EngineTime::SetInstance(std::move(instance)); },
            "The engine's clock.");

    using Framework::Timer::CTimer;
    using Framework::Timer::TimerManager;
    // Remove has two forms, told apart by whether the script passes an id or a function; the
    // second has an empty text because the first describes both. The leading :: on the id type is
    // needed, since a plain Timer would resolve to Framework::Timer in this namespace.
    Bind<ExpireHandlers>("Framework.Timer.CTimer.ExpireHandlers")
        .Summary("Handlers called when a timer expires.")
        .ByValue()
        .Method(
            "Add",
            [](ExpireHandlers& h, L::Function fn) {
                // Taken in its own statement because the next line moves fn away. Inside one call
                // the order of evaluating arguments is not fixed, so the key could be read from an
                // emptied function.
                const void* key = KeyOf(fn);
                // The wrapped callback can't be compared with a Lua function, so the key is stored
                // beside it for RemoveByKey to match later.
                return h.timer.OnExpire().Add(Guarded(std::move(fn)), key);
            },
            "fn: fun()", "Adds a handler; returns its id.")
        .Method(
            "Remove",
            [](ExpireHandlers& h, ::Timer::ExpireHandlerId id) { return h.timer.OnExpire().Remove(id); },
            "id", "Removes a handler by id or by function.")
        .Method(
            "Remove",
            [](ExpireHandlers& h, L::Function fn) { return h.timer.OnExpire().RemoveByKey(KeyOf(fn)); }, "fn",
            "")
        .Property(
            "Count",
            [](const ExpireHandlers& h) {
                // A handle with no timer behind it reports 0 handlers.
                return h.timer.Timer() ? h.timer.Timer()->OnExpire().Count() : 0u;
            },
            "Number of handlers.");
    // Each read of OnExpire builds a new ExpireHandlers around a copy of the timer handle. An Add
    // and a later Remove therefore usually go through different wrapper objects, so nothing may be
    // stored in the wrapper itself.
    Bind<CTimer>("Framework.Timer.CTimer")
        .Property(
            "OnExpire", [](const CTimer& t) { return ExpireHandlers{t}; },
            "The handlers called when it expires.");

    // The service scripts reach through Global.TimerManager.
    Bind<TimerManager>("Framework.Timer.TimerManager")
        .Method(
            "StartScaleTimer",
            [](TimerManager& m, float d, L::Function fn, std::optional<bool> loop) {
                // An omitted loop flag counts as false, so StartScaleTimer(2, fn) asks for a
                // single expiry and StartScaleTimer(2, fn, true) for a repeating one.
                return m.StartScaleTimer(d, Guarded(std::move(fn)), loop.value_or(false));
            },
            "duration, fn: fun(), isLoop",
            "Starts a timer on scaled time that calls back on expiry (looping if told).")
        .Method(
            "StartUnScaleTimer",
            [](TimerManager& m, float d, L::Function fn, std::optional<bool> loop) {
                // Same handling of the callback and the optional flag as for scaled timers; only
                // the clock differs.
                return m.StartUnScaleTimer(d, Guarded(std::move(fn)), loop.value_or(false));
            },
            "duration, fn: fun(), isLoop",
            "Starts a timer on unscaled time that calls back on expiry (looping if told).")
        .Method("CreateScaleTimer", &TimerManager::CreateScaleTimer,
                "A new timer on scaled time, not started.")
        .Method("CreateUnScaleTimer", &TimerManager::CreateUnScaleTimer,
                "A new timer on unscaled time, not started.");
    // The getter gives the manager's address, so scripts work on the one shared manager and not on
    // a copy. There is no setter, so they can't replace it.
    Bind<Core::Global>("Framework.Core.Global")
        .StaticProperty(
            "TimerManager", [] { return &Core::Global::TimerManager(); }, "The timer manager.");
}

}  // namespace Framework::Lua::Bindings
