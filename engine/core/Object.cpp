/*
 * Gives each object a process-wide id and a shared anchor that weak handles read, and decides
 * whether and when an object may be destroyed. Destroy and DestroyImmediate apply the same checks;
 * the first normally queues the object on the current runtime, the second hands it straight to
 * detail::Lifecycle. Clearing the anchor, in MarkDestroyed or the destructor, is what empties the
 * Refs to an object.
 */
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/MainThread.h"
#include "engine/core/Serialization.h"
#include "engine/core/detail/Internal.h"

namespace Engine {
namespace {
std::atomic<std::int64_t> g_nextInstanceId{1};

// Explains why an object may not be destroyed, or returns nullptr.
const char* RefusalReason(const Object* obj) {
    if (dynamic_cast<const Prefab*>(obj))
        return "a template cannot be destroyed; drop the last reference to it instead";
    if (auto go = dynamic_cast<const GameObject*>(obj)) {
        if (go->IsTemplate()) return "objects of a template cannot be destroyed";
        return nullptr;
    }
    if (auto c = dynamic_cast<const Component*>(obj)) {
        // A Transform that has no GameObject falls through and may be destroyed.
        if (dynamic_cast<const Transform*>(c) && c->GetGameObject())
            return "a Transform cannot be destroyed on its own; destroy its GameObject";
        if (c->GetGameObject() && c->GetGameObject()->IsTemplate())
            return "components of a template cannot be destroyed";
    }
    return nullptr;
}

bool CheckDestroyable(const Object* obj, const char* call) {
    if (const char* why = RefusalReason(obj)) {
        Console::LogError(std::string(call) + "(\"" + obj->Name() + "\"): " + why);
        return false;
    }
    if (!MainThread::IsMainThread()) {
        Console::LogError(std::string(call) + "(\"" + obj->Name() +
                          "\") called off the main thread; ignored");
        return false;
    }
    return true;
}
}  // namespace

Object::Object()
    : _instanceId(g_nextInstanceId.fetch_add(1)), _anchor(std::make_shared<detail::ObjectAnchor>()) {
    _anchor->object.store(this, std::memory_order_release);
}

Object::~Object() {
    _anchor->object.store(nullptr, std::memory_order_release);
}

// Clears the anchor while the object's memory still exists, so handles read empty from here on
// instead of waiting for the destructor.
void Object::MarkDestroyed() {
    _destroyed = true;
    _destroyPending = false;
    _destroying = false;
    _anchor->object.store(nullptr, std::memory_order_release);
}

void Object::Destroy(Object* obj, float delay) {
    if (!obj || obj->_destroyed || obj->_destroying) return;
    if (!CheckDestroyable(obj, "Destroy")) return;
    auto* rt = detail::RuntimeImpl::Current();
    // With no running runtime there is no queue to wait in, so the object goes at once and the
    // delay is ignored.
    if (!rt || rt->shutDown) {
        detail::Lifecycle::DestroyNow(obj);
        return;
    }
    obj->_destroyPending = true;
    // The entry holds a Ref, so an object destroyed earlier by another route reads as empty here.
    // At time 10 a delay of 2 is due at 12; a delay of -1 is clamped and due at 10.
    rt->destroys.push_back({Ref<Object>(obj), detail::Clock().time + std::max(0.0f, delay)});
}

void Object::DestroyImmediate(Object* obj) {
    if (!obj || obj->_destroyed || obj->_destroying) return;
    if (!CheckDestroyable(obj, "DestroyImmediate")) return;
    detail::Lifecycle::DestroyNow(obj);
}

void Object::DontDestroyOnLoad(Object* obj) {
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (!go)
        if (auto c = dynamic_cast<Component*>(obj)) go = c->GetGameObject();
    if (!go || !go->IsInScene()) return;
    GameObject* root = go->GetTransform()->Root()->GetGameObject();
    if (root != go)
        Console::LogWarning("DontDestroyOnLoad(\"" + go->Name() +
                            "\"): only root objects are kept; keeping its root \"" + root->Name() + "\"");
    root->_dontDestroyOnLoad = true;
}

}  // namespace Engine
