#pragma once
// Base of everything the engine can name, find, copy and destroy: scene objects,
// components and assets. Objects are referred to by raw pointers on the main
// thread (valid until the object is freed) or by weak `Ref<T>` handles, which
// read as empty once the object has been destroyed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Engine {

class Object;
class GameObject;
class Component;
class Transform;
class Prefab;

namespace detail {
class Lifecycle;
class RuntimeImpl;
struct World;

// Shared between an object and every handle to it. Cleared when the object is
// destroyed; outlives the object as long as handles exist.
struct ObjectAnchor {
    std::atomic<Object*> object{nullptr};
};
}  // namespace detail

// Thrown by `Ref<T>::operator->` / `operator*` on an empty or expired handle.
class MissingReferenceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Components report the name of their scene object; setting it renames the object.
    virtual const std::string& Name() const { return _name; }
    virtual void SetName(std::string name) { _name = std::move(name); }

    // Unique for the life of the process; never reused.
    std::int64_t GetInstanceID() const { return _instanceId; }

    // True once destruction has completed (after OnDisable/OnDestroy); a Ref to the
    // object is empty from then on. Meaningful through a Ref or inside teardown.
    bool IsDestroyed() const { return _destroyed; }
    // True from a deferred Destroy() call until the object is actually destroyed.
    bool IsDestroyPending() const { return _destroyPending; }

    // Deferred to the end of the current frame, or after `delay` seconds of game time.
    // Destroying a scene object destroys its children and components. Destroying a
    // Transform alone, or an object of a template (prefab), is refused and logged.
    static void Destroy(Object* obj, float delay = 0.0f);
    // At once. Same rules as Destroy.
    static void DestroyImmediate(Object* obj);
    // Keeps the object's hierarchy root across Runtime::LoadScene().
    static void DontDestroyOnLoad(Object* obj);

    // Deep copy of an object tree through the component registry (Serialization.h).
    // The copy's root is named "<name>(Clone)", keeps the local transform values of
    // the original under the new parent, and stays inactive if the original root
    // is inactive. References inside the copied tree point at the copies; others
    // stay. Awake/OnEnable of the copies run after all fields are copied.
    static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
    static GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
    static GameObject* Instantiate(const std::shared_ptr<Prefab>& prefab, Transform* parent = nullptr);
    // Copies the component's whole object and returns the matching component of the copy.
    template <typename T>
    requires std::is_base_of_v<Component, T>
    static T* Instantiate(const T* original, Transform* parent = nullptr);
    static Component* InstantiateComponent(const Component* original, Transform* parent = nullptr);

    const std::shared_ptr<detail::ObjectAnchor>& Anchor() const { return _anchor; }

protected:
    // Called by the scene when destruction completes: clears handles, marks destroyed.
    void MarkDestroyed();
    void SetDestroyPending(bool v) { _destroyPending = v; }

private:
    friend class Runtime;
    friend class GameObject;
    friend class detail::Lifecycle;
    friend class detail::RuntimeImpl;
    friend struct detail::World;
    std::string _name;
    std::int64_t _instanceId;
    std::shared_ptr<detail::ObjectAnchor> _anchor;
    bool _destroyed = false;
    bool _destroyPending = false;
    bool _destroying = false;  // OnDisable/OnDestroy of its destruction are running
};

// Weak handle to an Object. Empty when default-built, built from nullptr, or once
// the object has been destroyed. Cheap to copy; safe to copy and drop on any
// thread (reading it is meant for the main thread).
template <typename T>
class Ref {
    // T may still be incomplete here (a component holding a Ref to its own type);
    // it must derive from Object where the handle is used.
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _ptr(p), _anchor(p ? static_cast<const Object*>(p)->Anchor() : nullptr) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o)
        : _ptr(o.Get()), _anchor(_ptr ? static_cast<const Object*>(_ptr)->Anchor() : nullptr) {}

    // The object, or nullptr once it is gone.
    T* Get() const {
        return (_anchor && _anchor->object.load(std::memory_order_acquire) != nullptr) ? _ptr : nullptr;
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    void Reset() {
        _ptr = nullptr;
        _anchor.reset();
    }
    // The object pointer this handle was made from, even when gone (for identity only).
    const void* Identity() const { return _ptr; }

    template <typename U>
    bool operator==(const Ref<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

private:
    T* Checked() const {
        T* p = Get();
        if (!p) throw MissingReferenceException("access through a handle to an object that is gone");
        return p;
    }
    T* _ptr = nullptr;
    std::shared_ptr<detail::ObjectAnchor> _anchor;
};

// dynamic_cast for handles: empty if the object is gone or not a T.
template <typename T, typename U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.Get()));
}

}  // namespace Engine
