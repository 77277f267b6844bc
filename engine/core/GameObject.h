#pragma once
// Scene objects. A GameObject belongs to a world: the running scene of the
// Runtime (created with GameObject::Create) or a template (a Prefab's tree,
// held inactive outside the scene: no lifecycle, not found by Find).
// The world owns its objects; an object owns its components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FastCast.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace Engine {

class Runtime;

namespace detail {
// A set of objects with an ordered list of roots: the scene or a template.
struct World {
    bool isScene = false;
    Runtime* runtime = nullptr;  // the owning runtime for the scene
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<Transform*> roots;
    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();
    // Frees every object without lifecycle calls (templates, or after teardown).
    void Clear();
};
}  // namespace detail

class GameObject final : public Object {
public:
    // A new active root object in the current Runtime's scene, with a Transform
    // (or the given Transform subclass). Throws std::logic_error without a Runtime.
    static GameObject* Create(std::string name = "New Game Object");
    template <typename TTransform>
    requires std::is_base_of_v<Transform, TTransform>
    static GameObject* CreateWith(std::string name) {
        return CreateIn(CurrentScene(), std::move(name), std::make_unique<TTransform>());
    }

    ~GameObject() override;

    // Activation.
    bool ActiveSelf() const { return _activeSelf; }
    // Active itself and all its parents, and in the scene (template objects: false).
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return _tag == tag; }

    Transform* GetTransform() const { return _transform; }
    // Part of the running scene (false for template objects and after destruction).
    bool IsInScene() const { return _world && _world->isScene; }
    bool IsTemplate() const { return _world && !_world->isScene; }
    bool IsDontDestroyOnLoad() const;

    // Components, in the order they were added (the Transform first).
    template <typename T>
    T* AddComponent();
    // Adds a component made elsewhere (e.g. by the component registry).
    Component* AddComponent(std::unique_ptr<Component> component);
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    // Depth first, this object first; without includeInactive only objects active
    // in the hierarchy are searched.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object first, then up the parents.
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }
    // By registered type name (Serialization.h), base types not considered.
    Component* GetComponentByTypeName(std::string_view typeName) const;

    // Scene lookups (active objects only). Find accepts a name or a path
    // "a/b" ("/a/b" anchors at a root).
    static GameObject* Find(std::string_view nameOrPath);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    static GameObject* FindWithTag(std::string_view tag);
    template <typename T>
    static T* FindObjectOfType(bool includeInactive = false);
    template <typename T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

    // Engine internals.
    static GameObject* CreateIn(detail::World& world, std::string name, std::unique_ptr<Transform> transform);
    static detail::World& CurrentScene();
    detail::World* GetWorld() const { return _world; }

private:
    friend class Object;
    friend class Transform;
    friend class Runtime;
    friend class detail::Lifecycle;
    friend class detail::RuntimeImpl;
    friend struct detail::World;
    GameObject() = default;

    Transform* ReplaceTransform(std::unique_ptr<Transform> t);
    template <typename F>
    void ForEachInTree(bool includeInactive, F&& f) const;
    // Recomputes active-in-hierarchy for this subtree and runs the resulting
    // enable/disable calls.
    void RefreshActivation();
    void ApplyActivation(bool nowActive);

    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _dontDestroyOnLoad = false;
    int _layer = 0;
    std::string _tag = "Untagged";
    Transform* _transform = nullptr;
    detail::World* _world = nullptr;
    std::size_t _worldSlot = 0;
    std::vector<std::unique_ptr<Component>> _components;
};

// ---- templates ----

template <typename T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T> needs a Component type");
    if constexpr (std::is_base_of_v<Transform, T>) {
        return static_cast<T*>(ReplaceTransform(std::make_unique<T>()));
    } else {
        return static_cast<T*>(AddComponent(std::make_unique<T>()));
    }
}

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& c : _components)
        if (auto p = FastCast<T>(c.get())) return p;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : _components)
        if (auto p = FastCast<T>(c.get())) out.push_back(p);
    return out;
}

template <typename F>
void GameObject::ForEachInTree(bool includeInactive, F&& f) const {
    if (!includeInactive && !_activeInHierarchy) return;
    if (!f(this)) return;
    for (Transform* child : _transform->Children()) {
        child->GetGameObject()->ForEachInTree(includeInactive, f);
    }
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    // Depth-first walk that stops descending once something is found.
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        if (!includeInactive && !go->_activeInHierarchy) continue;
        if ((found = go->GetComponent<T>())) return found;
        const auto& ch = go->_transform->Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            stack.push_back((*it)->GetGameObject());
    }
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachInTree(includeInactive, [&](const GameObject* go) {
        for (const auto& c : go->_components)
            if (auto p = FastCast<T>(c.get())) out.push_back(p);
        return true;
    });
    return out;
}

template <typename T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (Transform* t = _transform; t; t = t->Parent()) {
        GameObject* go = t->GetGameObject();
        if (!includeInactive && !go->_activeInHierarchy) continue;
        if (T* p = go->GetComponent<T>()) return p;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    auto& world = CurrentScene();
    for (Transform* root : std::vector<Transform*>(world.roots)) {
        root->GetGameObject()->ForEachInTree(includeInactive, [&](const GameObject* go) {
            if constexpr (std::is_same_v<T, GameObject>) {
                out.push_back(const_cast<GameObject*>(go));
            } else {
                for (const auto& c : go->_components)
                    if (auto p = FastCast<T>(c.get())) out.push_back(p);
            }
            return true;
        });
    }
    return out;
}

template <typename T>
T* GameObject::FindObjectOfType(bool includeInactive) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

template <typename T>
T* Component::GetComponent() const {
    return _gameObject ? _gameObject->GetComponent<T>() : nullptr;
}
template <typename T>
std::vector<T*> Component::GetComponents() const {
    return _gameObject ? _gameObject->GetComponents<T>() : std::vector<T*>{};
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject ? _gameObject->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return _gameObject ? _gameObject->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}
template <typename T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return _gameObject ? _gameObject->GetComponentInParent<T>(includeInactive) : nullptr;
}

template <typename T>
requires std::is_base_of_v<Component, T> T* Object::Instantiate(const T* original, Transform* parent) {
    return dynamic_cast<T*>(InstantiateComponent(original, parent));
}

}  // namespace Engine
