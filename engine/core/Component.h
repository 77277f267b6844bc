#pragma once
// Components live on a GameObject (which owns them). Behaviour adds an enabled
// flag; MonoBehaviour adds the lifecycle hooks, routines and timed invokes.
//
// Lifecycle of a MonoBehaviour (all on the main thread):
//   Awake      once, when its object is (or first becomes) active in the hierarchy;
//              inside AddComponent when the object is already active.
//   OnEnable   right after Awake when enabled, and at every later enable/activation.
//   Start      once, before its first Update (in the frame's Start pass).
//   FixedUpdate / Update / LateUpdate  each frame while active and enabled (and started).
//   OnDisable  when disabled, deactivated, or before destruction while enabled.
//   OnDestroy  at destruction, only if Awake ran.
// An exception escaping a hook is logged (Console::LogException) and the engine goes on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Engine {

class GameObject;
class Transform;
class Runtime;
namespace detail {
class Lifecycle;
class RuntimeImpl;
}  // namespace detail

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* GetGameObject() const { return _gameObject; }
    Transform* GetTransform() const;

    // The name of the scene object (components have no name of their own).
    const std::string& Name() const override;
    void SetName(std::string name) override;
    const std::string& Tag() const;
    bool CompareTag(const std::string& tag) const;

    // Shortcuts to the scene object's lookups (defined in GameObject.h).
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;

protected:
    // Engine-internal notifications for component types that are not scripts
    // (Transform-like and UI components): after being attached, before removal.
    virtual void OnAttached() {}
    virtual void OnDetaching() {}

private:
    friend class GameObject;
    friend class Runtime;
    friend class detail::Lifecycle;
    friend class detail::RuntimeImpl;
    GameObject* _gameObject = nullptr;
};

class Behaviour : public Component {
public:
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

private:
    friend class GameObject;
    friend class Runtime;
    friend class detail::Lifecycle;
    friend class detail::RuntimeImpl;
    bool _enabled = true;
};

using InvokeId = std::uint64_t;

class MonoBehaviour : public Behaviour {
public:
    MonoBehaviour() = default;
    ~MonoBehaviour() override;

    // Routines. Nothing starts (empty handle) when the component is not active and
    // enabled, is being destroyed, or no Runtime exists; the body is then dropped.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();
    std::size_t RunningCoroutineCount() const;

    // Timed calls on scaled game time, fired in the routine pass of a frame while
    // the component is active and enabled; cancelled when it is destroyed.
    // InvokeRepeating fires at most once per frame; `interval` must be > 0.
    InvokeId Invoke(std::function<void()> fn, float delay);
    InvokeId InvokeRepeating(std::function<void()> fn, float firstDelay, float interval);
    void CancelInvoke();
    void CancelInvoke(InvokeId id);
    bool IsInvoking() const;
    bool IsInvoking(InvokeId id) const;

    // Lifecycle hooks (see the top of this file).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // Hierarchy changes of this object's transform.
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}

    bool HasStarted() const { return _started; }

private:
    friend class GameObject;
    friend class Runtime;
    friend class detail::Lifecycle;
    friend class detail::RuntimeImpl;
    friend class detail::CoroutineState;
    void ForgetCoroutine(detail::CoroutineState* s);

    bool _awoken = false;
    bool _started = false;
    bool _enabledInScene = false;        // OnEnable ran and OnDisable has not
    std::size_t _updateSlot = SIZE_MAX;  // in the list of enabled behaviours
    std::size_t _startSlot = SIZE_MAX;
    // Slots in the per-hook frame lists (FixedUpdate, Update, LateUpdate), and
    // which of those hooks the dynamic type overrides (found on first enable).
    std::size_t _hookSlot[3] = {SIZE_MAX, SIZE_MAX, SIZE_MAX};
    std::uint8_t _hookMask = 0;
    bool _hookMaskKnown = false;
    std::vector<std::shared_ptr<detail::CoroutineState>> _coroutines;
};

}  // namespace Engine

// Transform.h, then GameObject.h: the component lookups below are defined there.
#include "engine/core/Transform.h"
