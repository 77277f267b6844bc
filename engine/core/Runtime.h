#pragma once
// The runtime owns the scene and drives frames. One instance at a time
// (Runtime::Current()); create it on the thread that will be the main thread.
//
// One frame, Step(dt):
//   1. time update (Time.h)
//   2. fixed steps: while FixedTime + FixedDeltaTime <= Time: FixedUpdate of every
//      started, active and enabled behaviour, then OnFixedStep
//   3. OnEarlyUpdate (web requests pump here)
//   4. Start of behaviours that became active and enabled since the last Start pass
//   5. Update of every started, active and enabled behaviour
//   6. MainThread::Drain() (posted actions and task continuations)
//   7. routine pass: due invokes, then waiting routines whose wait is over
//      (frame, seconds, realtime, predicates, handles, tasks, async operations)
//   8. LateUpdate
//   9. OnLateUpdate event, then end-of-frame waits
//  10. deferred destroys that are due, then OnEndOfFrame
// Behaviours are dispatched in the order they became enabled. A behaviour that
// becomes enabled during a frame after the Start pass gets Start (and its first
// Update) in the next frame.
//
// Destruction order: for an object tree, OnDisable runs for the whole subtree
// (parent first, depth first, components in order), then OnDestroy in the same
// order; then handles are cleared and the objects freed, children first.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace Engine {

class MonoBehaviour;

namespace detail {
class RuntimeImpl;
}

class Runtime {
public:
    // Sets MainThread::SetMainThread to this thread and resets Time.
    // Throws std::logic_error if another Runtime exists.
    Runtime();
    // Shutdown(), then clears run state (see Shutdown).
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* Current();

    // Exactly one frame with an injected frame time (seconds; negative or NaN
    // counts as 0). Main thread only; a call from inside a frame is refused (logged).
    void Step(float dt);
    void RunFrames(int frames, float dt);
    // Steps until pred() is true (checked before each frame); false if maxFrames ran out.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames, float dt = 1.0f / 30.0f);
    // Real frames at Application::TargetFrameRate (60 when it is <= 0) until
    // Application::Quit is requested; returns the exit code.
    int Run();
    // Between two frames of Run(): called with the time left before the next
    // frame; returns false when it has nothing to wait for (Run then sleeps).
    // Web requests install one, so transfers and their main-thread
    // continuations move on between frames instead of once per frame.
    void SetIdleWait(std::function<bool(std::chrono::milliseconds)> wait);

    // OnApplicationFocus / OnApplicationPause on every active and enabled behaviour.
    // Losing focus or pausing saves PlayerPrefs when they changed.
    void SetFocus(bool hasFocus);
    void SetPause(bool paused);
    bool HasFocus() const;

    // Destroys every scene object that is not kept by DontDestroyOnLoad and resets
    // TimeSinceLevelLoad. Raises OnSceneLoaded afterwards.
    void LoadScene();

    // OnApplicationQuit on every active and enabled behaviour, then destroys every
    // object (kept ones too), stops routines, saves PlayerPrefs and clears the
    // state that belongs to a run: Resources cache, quit request, opened URLs,
    // sleep timeout, full-screen mode and frame rate. Device state (permission
    // grants, folders, version, device identity) survives, like on a device
    // between two starts; Permission::Reset() clears it. Idempotent.
    void Shutdown();
    bool IsShutDown() const;

    // Hooks.
    Event<>& OnEarlyUpdate();
    Event<>& OnFixedStep();
    Event<>& OnLateUpdate();
    Event<>& OnEndOfFrame();
    Event<>& OnSceneLoaded();

    // The scene.
    detail::World& Scene();
    std::vector<GameObject*> RootObjects() const;
    std::size_t ObjectCount() const;
    std::size_t BehaviourCount() const;  // active and enabled MonoBehaviours
    std::size_t RoutineCount() const;    // running routines
    // Which step of the frame is running (for diagnostics and tests).
    enum class Phase {
        Idle,
        Time,
        Fixed,
        EarlyUpdate,
        Start,
        Update,
        Drain,
        Routines,
        LateUpdate,
        EndOfFrame,
        Destroy
    };
    Phase CurrentPhase() const;

    detail::RuntimeImpl& Impl() { return *_impl; }

private:
    std::unique_ptr<detail::RuntimeImpl> _impl;
};

}  // namespace Engine
