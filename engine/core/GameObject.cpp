/*
 * Creates, activates, finds and destroys scene objects and runs the Awake, OnEnable, OnDisable and
 * OnDestroy hooks on the way. A new object is wired to its Transform and entered in a World first;
 * RefreshActivation then works out its active state, and ApplyActivation passes a change on to
 * Activate or Deactivate, component by component. Destruction flags the subtree, runs the hooks,
 * empties the handles and then frees the memory, in that order. Hooks may change the hierarchy, so
 * loops that call them hold Ref handles instead of raw pointers.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "engine/core/Console.h"
#include "engine/core/MainThread.h"
#include "engine/core/Serialization.h"
#include "engine/core/detail/Internal.h"

namespace Engine {
namespace detail {

World::~World() {
    Clear();
}

void World::Clear() {
    // Moving the list into a local leaves the world already empty while its objects are being
    // freed.
    auto objs = std::move(objects);
    objects.clear();
    roots.clear();
    // Every handle goes empty before anything is freed.
    for (auto& go : objs) {
        for (auto& c : go->_components)
            Lifecycle::MarkDestroyed(c.get());
        Lifecycle::MarkDestroyed(go.get());
        go->_world = nullptr;
    }
    objs.clear();
}

namespace {
// Lists root and its descendants parent first. Children are pushed in reverse because the stack
// returns the last one first: for A with children B and C it pushes C, B and visits A, B, C.
// Callers rely on root being element 0 and on the reversed list putting children before parents.
std::vector<GameObject*> Subtree(GameObject* root) {
    std::vector<GameObject*> out;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        out.push_back(go);
        const auto& ch = go->GetTransform()->Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            stack.push_back((*it)->GetGameObject());
    }
    return out;
}

std::vector<Ref<Component>> ComponentRefs(const GameObject* go) {
    std::vector<Ref<Component>> out;
    out.reserve(go->Components().size());
    for (const auto& c : go->Components())
        out.emplace_back(c.get());
    return out;
}
}  // namespace

void LogHookException(const char* hook, const Object* where, const char* what) {
    std::string stack = std::string("in ") + hook;
    if (where) stack += " of " + TypeNameOf(typeid(*where)) + " on \"" + where->Name() + "\"";
    Console::LogException(what, stack);
}

// Exceptions end here as a log entry, so one throwing hook doesn't stop the caller's loop over the
// remaining components.
void Lifecycle::CallGuarded(MonoBehaviour* mb, void (MonoBehaviour::*hook)(), const char* what) {
    try {
        (mb->*hook)();
    } catch (const std::exception& e) {
        LogHookException(what, mb, e.what());
    } catch (...) {
        LogHookException(what, mb, "unknown exception");
    }
}

// Runs Awake once per component, then OnEnable if the component is enabled. A disabled component
// on an active object therefore still gets Awake.
void Lifecycle::Activate(Component* c) {
    auto* mb = dynamic_cast<MonoBehaviour*>(c);
    if (!mb) return;
    Ref<MonoBehaviour> alive(mb);
    GameObject* go = mb->_gameObject;
    if (!go || !go->_activeInHierarchy || IsDestroying(mb)) return;
    if (!mb->_awoken) {
        // Set before the call, so that a nested activation from inside Awake doesn't run Awake
        // again.
        mb->_awoken = true;
        CallGuarded(mb, &MonoBehaviour::Awake, "Awake");
        // Awake may have destroyed the component or switched its object off. The handle is tested
        // first, because go is reached through a component that may be gone.
        if (!alive || !go->_activeInHierarchy) return;
    }
    if (mb->_enabled && !mb->_enabledInScene && !IsDestroying(mb)) {
        mb->_enabledInScene = true;
        if (auto* rt = RuntimeImpl::Current()) rt->Enable(mb);
        CallGuarded(mb, &MonoBehaviour::OnEnable, "OnEnable");
    }
}

// Does nothing unless _enabledInScene is set, which pairs each OnDisable with an earlier OnEnable.
// Clearing the flag first turns a nested call from OnDisable into a no-op.
void Lifecycle::Deactivate(Component* c) {
    auto* mb = dynamic_cast<MonoBehaviour*>(c);
    if (!mb || !mb->_enabledInScene) return;
    mb->_enabledInScene = false;
    if (auto* rt = RuntimeImpl::Current()) rt->Disable(mb);
    mb->StopAllCoroutines();
    CallGuarded(mb, &MonoBehaviour::OnDisable, "OnDisable");
}

// Enters the object as a root without running Awake or OnEnable; CreateIn follows with
// RefreshActivation for that. The transform must not be null and becomes component 0, a position
// ReplaceTransform depends on.
GameObject* Lifecycle::CreateDetached(World& world, std::string name, std::unique_ptr<Transform> transform) {
    std::unique_ptr<GameObject> go(new GameObject());
    go->_name = std::move(name);
    Transform* t = transform.get();
    t->_gameObject = go.get();
    go->_transform = t;
    go->_components.push_back(std::move(transform));
    go->_world = &world;
    // The size before the push_back below is the index the object will get.
    go->_worldSlot = world.objects.size();
    world.roots.push_back(t);
    GameObject* raw = go.get();
    world.objects.push_back(std::move(go));
    t->OnAttached();
    return raw;
}

Component* Lifecycle::AttachSilently(GameObject* go, std::unique_ptr<Component> c) {
    Component* p = c.get();
    p->_gameObject = go;
    go->_components.push_back(std::move(c));
    p->OnAttached();
    return p;
}

// Leaves t in neither a child list nor the roots; the world still owns the object, so a Link or
// RemoveFromWorld has to follow.
void Lifecycle::Unlink(Transform* t) {
    if (Transform* p = t->_parent) {
        auto& ch = p->_children;
        ch.erase(std::remove(ch.begin(), ch.end(), t), ch.end());
        t->_parent = nullptr;
    } else if (GameObject* go = t->_gameObject; go && go->_world) {
        auto& roots = go->_world->roots;
        roots.erase(std::remove(roots.begin(), roots.end(), t), roots.end());
    }
}

void Lifecycle::Link(Transform* t, Transform* parent, int index) {
    std::vector<Transform*>* list;
    if (parent) {
        list = &parent->_children;
        t->_parent = parent;
    } else {
        list = &t->_gameObject->_world->roots;
        t->_parent = nullptr;
    }
    // With three entries, index 1 inserts before the second, 3 inserts at the end, and -1 or 4
    // appends.
    if (index < 0 || index > static_cast<int>(list->size()))
        list->push_back(t);
    else
        list->insert(list->begin() + index, t);
}

void Lifecycle::RemoveFromWorld(GameObject* go) {
    World* w = go->_world;
    if (!w) return;
    std::size_t slot = go->_worldSlot;
    std::unique_ptr<GameObject> keep = std::move(w->objects[slot]);
    // The last object fills the gap instead of everything shifting: removing slot 1 of 5 moves the
    // object in slot 4 to slot 1 and updates its _worldSlot. The order of objects thus carries no
    // meaning; sibling order lives in roots and the child lists.
    if (slot + 1 != w->objects.size()) {
        w->objects[slot] = std::move(w->objects.back());
        w->objects[slot]->_worldSlot = slot;
    }
    w->objects.pop_back();
    go->_world = nullptr;
    keep.reset();
}

void Lifecycle::DestroyNow(Object* obj) {
    if (auto go = dynamic_cast<GameObject*>(obj))
        DestroyGameObject(go);
    else if (auto c = dynamic_cast<Component*>(obj))
        DestroyComponent(c);
    else if (!IsDestroying(obj))
        obj->MarkDestroyed();  // assets: handles go empty, the owners free the memory
}

void Lifecycle::DestroyGameObject(GameObject* go) {
    if (IsDestroying(go)) return;
    std::vector<Ref<GameObject>> tree;
    for (GameObject* g : Subtree(go)) {
        tree.emplace_back(g);
        // The whole subtree is flagged before the first hook runs, so that hooks can't activate
        // these objects again or start a second destruction of them.
        g->_destroying = true;
        for (auto& c : g->_components)
            c->_destroying = true;
    }
    // OnDisable of the whole subtree, parent first.
    for (auto& r : tree) {
        GameObject* g = r.Get();
        if (!g) continue;
        g->_activeInHierarchy = false;
        for (auto& cr : ComponentRefs(g))
            if (Component* c = cr.Get()) Deactivate(c);
    }
    // Then OnDestroy of every component that woke, parent first.
    for (auto& r : tree) {
        GameObject* g = r.Get();
        if (!g) continue;
        for (auto& cr : ComponentRefs(g)) {
            auto* mb = dynamic_cast<MonoBehaviour*>(cr.Get());
            if (!mb) continue;
            // Deactivate returns early for a component that wasn't enabled, so its coroutines are
            // stopped here.
            mb->StopAllCoroutines();
            if (auto* rt = RuntimeImpl::Current()) rt->CancelInvokes(mb);
            // A component that never woke is freed without OnDestroy.
            if (mb->_awoken) CallGuarded(mb, &MonoBehaviour::OnDestroy, "OnDestroy");
        }
    }
    // Element 0 is go itself. If its handle is empty, a hook has already had it freed and go must
    // not be touched again.
    if (!tree.front()) return;
    // Children attached by the callbacks go the normal way.
    for (GameObject* g : Subtree(go))
        if (!g->_destroying) DestroyGameObject(g);
    Transform* parent = go->_transform->_parent;
    Unlink(go->_transform);
    // Objects moved out of the subtree during the callbacks are freed as well.
    std::vector<GameObject*> strays;
    auto current = Subtree(go);
    for (auto& r : tree)
        if (GameObject* g = r.Get(); g && std::find(current.begin(), current.end(), g) == current.end()) {
            // Unlinking makes each stray the root of its own tree, so freeTree reaches it only
            // once.
            Unlink(g->_transform);
            strays.push_back(g);
        }
    auto freeTree = [](GameObject* root) {
        auto all = Subtree(root);
        // Handles are emptied across the whole tree before any memory is freed, so a Ref to a
        // neighbour reads as null during the second loop.
        for (GameObject* g : all) {
            for (auto& c : g->_components)
                c->MarkDestroyed();
            g->MarkDestroyed();
        }
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            RemoveFromWorld(*it);  // children first
    };
    freeTree(go);
    for (GameObject* s : strays)
        freeTree(s);
    if (parent && !IsDestroying(parent->_gameObject)) parent->NotifyChildrenChanged();
}

// The flag set below stops a nested call for the same component. A component without an object has
// no list to leave, so it is only marked.
void Lifecycle::DestroyComponent(Component* c) {
    if (IsDestroying(c)) return;
    GameObject* go = c->_gameObject;
    if (!go) {
        c->MarkDestroyed();
        return;
    }
    c->_destroying = true;
    if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) {
        Deactivate(mb);
        mb->StopAllCoroutines();
        if (auto* rt = RuntimeImpl::Current()) rt->CancelInvokes(mb);
        if (mb->_awoken) CallGuarded(mb, &MonoBehaviour::OnDestroy, "OnDestroy");
    }
    // Runs while the component is still in its object's list and its handles still work.
    c->OnDetaching();
    c->MarkDestroyed();
    auto& list = go->_components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Ownership moves to a local so that the destructor runs after the erase, not in the
            // middle of it.
            std::unique_ptr<Component> keep = std::move(*it);
            list.erase(it);
            keep.reset();
            break;
        }
}

}  // namespace detail

using detail::Lifecycle;

GameObject* GameObject::Create(std::string name) {
    return CreateIn(CurrentScene(), std::move(name), std::make_unique<Transform>());
}

GameObject* GameObject::CreateIn(detail::World& world, std::string name,
                                 std::unique_ptr<Transform> transform) {
    GameObject* go = Lifecycle::CreateDetached(world, std::move(name), std::move(transform));
    go->RefreshActivation();
    return go;
}

detail::World& GameObject::CurrentScene() {
    auto* rt = detail::RuntimeImpl::Current();
    if (!rt) throw std::logic_error("scene objects need a running Engine::Runtime");
    if (!MainThread::IsMainThread())
        throw std::logic_error("scene objects can only be used on the main thread");
    return rt->scene;
}

// A vector's own destructor doesn't promise an order, hence the explicit loop.
GameObject::~GameObject() {
    // Newest component first, the Transform last.
    while (!_components.empty())
        _components.pop_back();
}

// Only the root's flag counts: a child answers with it whatever its own flag says.
bool GameObject::IsDontDestroyOnLoad() const {
    const Transform* root = _transform->Root();
    return root->GetGameObject()->_dontDestroyOnLoad;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    if (Lifecycle::IsDestroying(this)) return;
    RefreshActivation();
}

// The parent's stored state already includes its ancestors, so looking one level up is enough. An
// object with _activeSelf true under an inactive parent computes false, matches the stored false,
// and no hook runs.
void GameObject::RefreshActivation() {
    bool parentActive = true;
    if (Transform* p = _transform->Parent()) parentActive = p->GetGameObject()->_activeInHierarchy;
    bool now = IsInScene() && _activeSelf && parentActive && !Lifecycle::IsDestroying(this);
    if (now == _activeInHierarchy) return;
    ApplyActivation(now);
}

namespace {
// Working lists of one activation change. A hook may activate other objects,
// so each nesting level has its own; they are kept, so that objects toggled
// every frame (recycled list items) cost no allocation.
struct ActivationScratch {
    std::vector<Ref<GameObject>> changed;
    std::vector<GameObject*> stack;
    std::vector<Ref<Component>> components;
};
// Scope guard that empties the lists, keeping their capacity, and gives the level back however
// ApplyActivation is left.
struct ActivationLevel {
    ActivationScratch& s;
    std::size_t& depth;
    ~ActivationLevel() {
        s.changed.clear();
        s.stack.clear();
        s.components.clear();
        --depth;
    }
};
}  // namespace

void GameObject::ApplyActivation(bool nowActive) {
    // The scratch blocks sit behind unique_ptr because a nested change may grow levels, and s must
    // stay valid through that.
    static thread_local std::vector<std::unique_ptr<ActivationScratch>> levels;
    static thread_local std::size_t depth = 0;
    if (levels.size() <= depth) levels.push_back(std::make_unique<ActivationScratch>());
    ActivationScratch& s = *levels[depth];
    ++depth;
    ActivationLevel level{s, depth};
    // Flip the flags of the affected subtree first, then run the calls parent first,
    // so that a callback sees the final state of the whole subtree.
    s.stack.push_back(this);
    while (!s.stack.empty()) {
        GameObject* go = s.stack.back();
        s.stack.pop_back();
        // A child that is switched off itself stays inactive either way, so its branch is skipped.
        // The starting object is exempt, because SetActive(false) has already cleared its
        // _activeSelf.
        if (go != this && !go->_activeSelf) continue;
        if (Lifecycle::IsDestroying(go)) continue;
        go->_activeInHierarchy = nowActive;
        s.changed.emplace_back(go);
        const auto& ch = go->_transform->Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            s.stack.push_back((*it)->GetGameObject());
    }
    for (auto& r : s.changed) {
        GameObject* go = r.Get();
        // An earlier hook may have destroyed this object or flipped it back; a nested change has
        // then made its own calls.
        if (!go || go->_activeInHierarchy != nowActive) continue;
        s.components.clear();
        for (const auto& c : go->Components())
            s.components.emplace_back(c.get());
        for (auto& cr : s.components) {
            Component* c = cr.Get();
            if (!c || c->_gameObject != go || go->_activeInHierarchy != nowActive) continue;
            if (nowActive)
                Lifecycle::Activate(c);
            else
                Lifecycle::Deactivate(c);
        }
    }
}

// A Transform isn't appended but goes to ReplaceTransform, so the result can be the existing
// Transform instead of the one passed in.
Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    if (dynamic_cast<Transform*>(component.get()))
        return ReplaceTransform(std::unique_ptr<Transform>(static_cast<Transform*>(component.release())));
    if (Lifecycle::IsDestroying(this)) {
        Console::LogError("AddComponent on \"" + Name() + "\", which is being destroyed; ignored");
        return nullptr;
    }
    Component* p = Lifecycle::AttachSilently(this, std::move(component));
    if (_activeInHierarchy) Lifecycle::Activate(p);
    return p;
}

// Swaps in another Transform type while the object keeps its place in the tree. The same type or a
// plain Transform changes nothing, so a subclass is kept and t is discarded.
Transform* GameObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    Transform* old = _transform;
    if (typeid(*old) == typeid(*t) || typeid(*t) == typeid(Transform)) return old;
    Transform* nt = t.get();
    nt->CopyLocalFrom(*old);
    nt->_parent = old->_parent;
    nt->_children = std::move(old->_children);
    old->_children.clear();
    for (Transform* child : nt->_children)
        child->_parent = nt;
    // Chosen through old->_parent, which is why that is cleared only further down. Replacing in
    // place keeps the sibling order.
    std::vector<Transform*>& list = old->_parent ? old->_parent->_children : _world->roots;
    std::replace(list.begin(), list.end(), old, nt);
    nt->_gameObject = this;
    std::unique_ptr<Component> oldOwner = std::move(_components[0]);
    _components[0] = std::move(t);
    _transform = nt;
    old->_parent = nullptr;
    old->MarkDestroyed();
    oldOwner.reset();
    nt->OnAttached();
    return nt;
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
    const auto* entry = ComponentRegistry::Find(typeName);
    if (!entry) return nullptr;
    for (const auto& c : _components)
        if (std::type_index(typeid(*c)) == entry->type) return c.get();
    return nullptr;
}

namespace {
// Walks the scene depth first, root by root, until match accepts an object; an inactive object
// hides its whole branch. To collect several hits, match stores them and returns false. It must
// not change the hierarchy, since the walk iterates the live lists with raw pointers.
template <typename F>
GameObject* FindFirstActive(F&& match) {
    auto* rt = detail::RuntimeImpl::Current();
    if (!rt) return nullptr;
    GameObject* found = nullptr;
    for (Transform* root : rt->scene.roots) {
        std::vector<Transform*> stack{root};
        while (!stack.empty() && !found) {
            Transform* t = stack.back();
            stack.pop_back();
            GameObject* go = t->GetGameObject();
            if (!go->ActiveInHierarchy()) continue;
            if (match(go)) found = go;
            const auto& ch = t->Children();
            for (auto it = ch.rbegin(); it != ch.rend(); ++it)
                stack.push_back(*it);
        }
        if (found) break;
    }
    return found;
}
}  // namespace

GameObject* GameObject::Find(std::string_view path) {
    if (path.empty()) return nullptr;
    auto slash = path.find('/');
    if (slash == std::string_view::npos)
        return FindFirstActive([&](GameObject* go) { return go->Name() == path; });
    bool anchored = path.front() == '/';
    if (anchored) {
        path.remove_prefix(1);
        slash = path.find('/');
    }
    // "/a/b" has become "a/b" here, giving head "a" and rest "b". "/a" leaves no slash, so rest is
    // empty and the root itself is the answer.
    std::string_view head = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    GameObject* result = nullptr;
    // When the head matches but nothing active lies at rest, the search goes on to the next object
    // of that name. The return value is ignored because it would be the head, not the object the
    // path leads to.
    FindFirstActive([&](GameObject* go) {
        if (go->Name() != head) return false;
        if (anchored && go->GetTransform()->Parent()) return false;
        Transform* t = rest.empty() ? go->GetTransform() : go->GetTransform()->Find(rest);
        if (t && t->GetGameObject()->ActiveInHierarchy()) {
            result = t->GetGameObject();
            return true;
        }
        return false;
    });
    return result;
}

// Returning false on a hit as well forces the full walk, so the result is in hierarchy order.
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    FindFirstActive([&](GameObject* go) {
        if (go->Tag() == tag) out.push_back(go);
        return false;
    });
    return out;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    return FindFirstActive([&](GameObject* go) { return go->Tag() == tag; });
}

}  // namespace Engine
