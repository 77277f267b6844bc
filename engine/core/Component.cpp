/*
 * Implements the parts of components that depend on their scene object and on the current runtime.
 * Name and tag calls are forwarded to the owning object, and a change of the enabled flag reaches
 * the lifecycle code just when that object is active. Routines are listed in the component and
 * also handed to the runtime, while timed calls live in the runtime's list and refer back to their
 * host. Starting either needs a current runtime; without one the calls return an empty handle or
 * 0.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/MainThread.h"
#include "engine/core/detail/Internal.h"

namespace Engine {

using detail::Lifecycle;

Component::~Component() = default;

Transform* Component::GetTransform() const {
    return _gameObject ? _gameObject->GetTransform() : nullptr;
}

const std::string& Component::Name() const {
    return _gameObject ? _gameObject->Name() : Object::Name();
}

void Component::SetName(std::string name) {
    if (_gameObject)
        _gameObject->SetName(std::move(name));
    else
        Object::SetName(std::move(name));
}

const std::string& Component::Tag() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string untagged = "Untagged";
    return _gameObject ? _gameObject->Tag() : untagged;
}

bool Component::CompareTag(const std::string& tag) const {
    return Tag() == tag;
}

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // The flag is stored before the checks, so a change made while the object is inactive is kept
    // although no activation or deactivation runs now.
    _enabled = enabled;
    GameObject* go = GetGameObject();
    if (!go || !go->ActiveInHierarchy() || Lifecycle::IsDestroying(this)) return;
    if (enabled)
        Lifecycle::Activate(this);
    else
        Lifecycle::Deactivate(this);
}

bool Behaviour::IsActiveAndEnabled() const {
    return _enabled && GetGameObject() && GetGameObject()->ActiveInHierarchy() &&
           !Lifecycle::IsDestroying(this);
}

MonoBehaviour::~MonoBehaviour() {
    // Taking the list out first keeps this loop valid if a stop leads to ForgetCoroutine, which
    // erases from _coroutines.
    auto list = std::move(_coroutines);
    _coroutines.clear();
    for (auto& s : list) {
        s->DetachHost();
        s->RequestStop();
    }
}

Coroutine MonoBehaviour::StartCoroutine(Routine routine) {
    if (!routine) return {};
    auto* rt = detail::RuntimeImpl::Current();
    if (!rt || rt->shutDown) return {};
    if (!MainThread::IsMainThread()) {
        Console::LogError("StartCoroutine on \"" + Name() + "\" called off the main thread; nothing started");
        return {};
    }
    if (!IsActiveAndEnabled()) return {};
    auto state = std::make_shared<detail::CoroutineState>(this, routine.Release());
    // The state is in both lists before Begin, so a StopAllCoroutines call made from inside it
    // already finds this routine.
    _coroutines.push_back(state);
    rt->AddRoutine(state);
    state->Begin();
    return Coroutine(state);
}

void MonoBehaviour::StopCoroutine(const Coroutine& routine) {
    if (!routine) return;
    auto& s = routine.State();
    // A routine hosted by another component is left running.
    if (s->Host() != this) return;
    s->RequestStop();
}

void MonoBehaviour::StopAllCoroutines() {
    auto list = std::move(_coroutines);
    _coroutines.clear();
    for (auto& s : list) {
        s->DetachHost();
        s->RequestStop();
    }
}

std::size_t MonoBehaviour::RunningCoroutineCount() const {
    // Entries are tested one by one, so a state that has stopped but is still listed does not
    // count.
    return static_cast<std::size_t>(
        std::count_if(_coroutines.begin(), _coroutines.end(), [](const auto& s) { return s->Running(); }));
}

void MonoBehaviour::ForgetCoroutine(detail::CoroutineState* s) {
    auto it =
        std::find_if(_coroutines.begin(), _coroutines.end(), [s](const auto& p) { return p.get() == s; });
    if (it != _coroutines.end()) _coroutines.erase(it);
}

InvokeId MonoBehaviour::Invoke(std::function<void()> fn, float delay) {
    auto* rt = detail::RuntimeImpl::Current();
    if (!rt || !fn || Lifecycle::IsDestroying(this)) return 0;
    InvokeId id = ++rt->lastInvokeId;
    // The due time is in game time: at time 10 a delay of 2 is due at 12, and a negative delay
    // counts as 0, due at 10.
    rt->invokes.push_back({id, Ref<MonoBehaviour>(this), std::move(fn),
                           detail::Clock().time + std::max(0.0f, delay), 0.0f, false,
                           detail::Clock().frameCount});
    return id;
}

InvokeId MonoBehaviour::InvokeRepeating(std::function<void()> fn, float firstDelay, float interval) {
    auto* rt = detail::RuntimeImpl::Current();
    if (!rt || !fn || Lifecycle::IsDestroying(this)) return 0;
    // Written as a negation so that NaN is refused too, since NaN > 0 is false.
    if (!(interval > 0.0f)) {
        Console::LogError("InvokeRepeating on \"" + Name() + "\": the interval must be greater than zero");
        return 0;
    }
    InvokeId id = ++rt->lastInvokeId;
    rt->invokes.push_back({id, Ref<MonoBehaviour>(this), std::move(fn),
                           detail::Clock().time + std::max(0.0f, firstDelay), interval, true,
                           detail::Clock().frameCount});
    return id;
}

void MonoBehaviour::CancelInvoke() {
    if (auto* rt = detail::RuntimeImpl::Current()) rt->CancelInvokes(this);
}

void MonoBehaviour::CancelInvoke(InvokeId id) {
    auto* rt = detail::RuntimeImpl::Current();
    if (!rt) return;
    // A cancelled entry stays in the list with an empty function, so a loop walking the list keeps
    // valid iterators; IsInvoking takes an empty function as cancelled.
    for (auto& inv : rt->invokes)
        if (inv.id == id && inv.host.Get() == this) inv.fn = nullptr;
}

bool MonoBehaviour::IsInvoking() const {
    auto* rt = detail::RuntimeImpl::Current();
    if (!rt) return false;
    for (auto& inv : rt->invokes)
        if (inv.fn && inv.host.Get() == this) return true;
    return false;
}

bool MonoBehaviour::IsInvoking(InvokeId id) const {
    auto* rt = detail::RuntimeImpl::Current();
    if (!rt) return false;
    for (auto& inv : rt->invokes)
        if (inv.id == id && inv.fn && inv.host.Get() == this) return true;
    return false;
}

}  // namespace Engine
