#pragma once
// One per-frame pass hooked into whichever runtime is current. Engine systems
// that live outside the scene (UI layout, web pump, audio, tweens, ...) keep one
// of these and call Attach() whenever they get work; the pass then runs on the
// runtime's event (OnFixedStep, OnEarlyUpdate, OnLateUpdate or OnEndOfFrame),
// after the handlers that subscribed before it.
//
// The subscribed handler owns a token the hook only watches: when the runtime
// clears its events (Shutdown, destruction) the token goes with them, and the
// next Attach() installs the pass on the runtime that is current then, even if
// a new runtime sits at the old one's address. Detach() and the destructor take
// the pass off a runtime that is still current.
//
// Main thread only, like the runtime's frames. Nothing is allocated per frame.
#include <functional>
#include <memory>

#include "engine/core/Event.h"

namespace Engine {

class Runtime;

class RuntimeHook {
public:
    using Slot = Event<>& (Runtime::*)();

    // slot: which of the runtime's events runs the pass, e.g. &Runtime::OnLateUpdate.
    RuntimeHook(Slot slot, std::function<void()> pass);
    ~RuntimeHook();
    RuntimeHook(const RuntimeHook&) = delete;
    RuntimeHook& operator=(const RuntimeHook&) = delete;

    // Installs the pass on the current runtime unless it is installed there
    // already. True only when it was installed by this call, so the caller can
    // drop state that belonged to an earlier runtime. No runtime: false.
    bool Attach();
    // Takes the pass off its runtime; the next Attach() installs it again.
    void Detach();
    // The pass is installed on a runtime whose events still hold it.
    bool Attached() const;

private:
    Slot _slot;
    std::function<void()> _pass;
    std::weak_ptr<void> _alive;
    Runtime* _runtime = nullptr;
    SubscriptionId _id = 0;
};

}  // namespace Engine
