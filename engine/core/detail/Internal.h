#pragma once
#include <chrono>
#include <functional>
// Engine-internal plumbing shared by the core's source files. Not part of the API.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace Engine::detail {

// Values behind Engine::Time.
struct TimeState {
    double time = 0, unscaledTime = 0, realtime = 0, fixedTime = 0, fixedUnscaledTime = 0,
           timeSinceLevelLoad = 0;
    float deltaTime = 0, unscaledDeltaTime = 0, smoothDeltaTime = 0;
    float fixedDeltaTime = 0.02f, fixedUnscaledDeltaTime = 0.02f;
    float timeScale = 1, maximumDeltaTime = 1.0f / 3.0f, maximumParticleDeltaTime = 0.03f;
    int captureFramerate = 0, frameCount = 0, renderedFrameCount = 0;
    bool inFixedTimeStep = false;
};
TimeState& Clock();

// Object lifecycle operations (activation, attach, destroy).
class Lifecycle {
public:
    static void MarkDestroyed(Object* o) { o->MarkDestroyed(); }
    static bool IsDestroying(const Object* o) { return o->_destroying || o->_destroyed; }

    // Awake (once) and OnEnable of one component on an object active in the hierarchy.
    static void Activate(Component* c);
    // OnDisable of one component if it is enabled in the scene; stops its routines.
    static void Deactivate(Component* c);
    static void CallGuarded(MonoBehaviour* mb, void (MonoBehaviour::*hook)(), const char* what);

    // Components / children without lifecycle calls (templates, copies under construction).
    static GameObject* CreateDetached(World& world, std::string name, std::unique_ptr<Transform> transform);
    static Component* AttachSilently(GameObject* go, std::unique_ptr<Component> c);
    static void SetActiveSilently(GameObject* go, bool active) { go->_activeSelf = active; }
    static void SetEnabledSilently(Behaviour* b, bool enabled) { b->_enabled = enabled; }
    // Hierarchy links only.
    static void Unlink(Transform* t);
    static void Link(Transform* t, Transform* parent, int index = -1);
    static void RefreshActivation(GameObject* go) { go->RefreshActivation(); }
    static void CopyLocal(Transform* dst, const Transform& src) { dst->CopyLocalFrom(src); }

    static void DestroyNow(Object* obj);
    static void DestroyGameObject(GameObject* go);
    static void DestroyComponent(Component* c);
    static void RemoveFromWorld(GameObject* go);
};

// The state of the running scene and loop.
class RuntimeImpl {
public:
    explicit RuntimeImpl(Runtime* owner);

    Runtime* owner;
    World scene;
    Runtime::Phase phase = Runtime::Phase::Idle;
    bool focus = true, paused = false, shutDown = false;
    std::function<bool(std::chrono::milliseconds)> idleWait;

    // Active and enabled MonoBehaviours, in the order they became so (nullptr: removed).
    std::vector<MonoBehaviour*> behaviours;
    std::size_t behaviourHoles = 0;
    std::vector<MonoBehaviour*> startQueue;
    std::size_t startHoles = 0;
    // Per frame hook, the enabled behaviours whose type overrides it, in the same
    // order as `behaviours`: a frame pass calls only those (nullptr: removed).
    enum Hook { FixedHook = 0, UpdateHook = 1, LateHook = 2, HookCount = 3 };
    // `started` mirrors the behaviour's own flag, so a pass skips the ones not
    // started yet without touching them.
    struct HookEntry {
        MonoBehaviour* mb;
        bool started;
    };
    struct HookList {
        std::vector<HookEntry> list;
        std::size_t holes = 0;
    };
    HookList hooks[HookCount];
    void Enable(MonoBehaviour* mb);
    void Disable(MonoBehaviour* mb);
    void Compact();

    // Routines.
    std::vector<std::shared_ptr<CoroutineState>> routines;
    void AddRoutine(std::shared_ptr<CoroutineState> s) { routines.push_back(std::move(s)); }
    void ResumeRoutines(bool endOfFrame);
    void StopAllRoutines();

    // Timed invokes.
    struct Invoke {
        InvokeId id;
        Ref<MonoBehaviour> host;
        std::function<void()> fn;
        double due;
        float interval;
        bool repeating;
        int issuedFrame;
    };
    std::vector<Invoke> invokes;
    InvokeId lastInvokeId = 0;
    void RunInvokes();
    void CancelInvokes(const MonoBehaviour* host);

    // Deferred destroys.
    struct PendingDestroy {
        Ref<Object> object;
        double due;
    };
    std::vector<PendingDestroy> destroys;
    void RunDestroys();

    Event<> onEarlyUpdate, onFixedStep, onLateUpdate, onEndOfFrame, onSceneLoaded;

    template <typename F>
    void ForEachEnabled(F&& f) {
        std::vector<Ref<MonoBehaviour>> snapshot;
        snapshot.reserve(behaviours.size());
        for (auto* mb : behaviours)
            if (mb) snapshot.emplace_back(mb);
        for (auto& r : snapshot)
            if (auto* mb = r.Get())
                if (mb->_enabledInScene) f(mb);
    }
    static RuntimeImpl* Current();
};

// The current frame's clock values for routine waits.
inline int FrameNow() {
    return Clock().frameCount;
}

std::string TypeNameOf(const std::type_info& t);
void LogHookException(const char* hook, const Object* where, const char* what);

}  // namespace Engine::detail
