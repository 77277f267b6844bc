/*
 * Runs coroutines on one host object, made on demand and kept across scene loads, and files each
 * started one under a running number for later lookup. Stopping everything destroys the host and
 * clears the table, but the numbering goes on, and the next start builds a new host.
 */
#include "framework/thread/CoroutineUitlitys.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "framework/core/Services.h"

namespace Framework::Common {

CoroutineObject* CoroutineUitlitys::Obj() {
    // A host already marked for destruction counts as gone.
    if (CoroutineObject* o = _object.Get(); o && !o->IsDestroyPending()) return o;
    Engine::GameObject* go = Engine::GameObject::Create("[CoroutineUitlitys]");
    auto* host = go->AddComponent<CoroutineObject>();
    Engine::Object::DontDestroyOnLoad(go);
    _object = Engine::Ref<CoroutineObject>(host);
    return host;
}

Engine::Coroutine CoroutineUitlitys::Item(int index) {
    auto it = _coroutines.find(index);
    if (it == _coroutines.end())
        throw std::out_of_range("The given key '" + std::to_string(index) +
                                "' was not present in the dictionary.");
    // The table holds weak references, so the state may be null once the coroutine is gone.
    return Engine::Coroutine(it->second.lock());
}

Engine::Coroutine CoroutineUitlitys::Start(Engine::Routine routine) {
    Engine::Coroutine handle = Obj()->StartCoroutine(std::move(routine));
    _coroutines[_coun] = handle.State();
    ++_coun;
    return handle;
}

void CoroutineUitlitys::Stop(const Engine::Coroutine& handle) {
    if (CoroutineObject* o = _object.Get()) o->StopCoroutine(handle);
}

void CoroutineUitlitys::StopAll(std::function<void()> callback) {
    if (CoroutineObject* o = _object.Get()) {
        o->StopAllCoroutines();
        Engine::Object::DestroyImmediate(o->GetGameObject());
    }
    _object.Reset();
    Core::GC::Collect();
    // Stops whatever coroutine states are still alive after the host's destruction.
    for (auto& [n, weak] : _coroutines)
        if (auto state = weak.lock()) Engine::Coroutine(state).Stop();
    _coroutines.clear();
    Core::GC::Collect();
    if (callback) callback();
}

}  // namespace Framework::Common
