/*
 * Puts a stored pass on one event of the current runtime and uses a shared token to tell whether
 * that subscription still exists.
 */
#include "engine/core/RuntimeHook.h"

#include <utility>

#include "engine/core/Runtime.h"

namespace Engine {

RuntimeHook::RuntimeHook(Slot slot, std::function<void()> pass) : _slot(slot), _pass(std::move(pass)) {}

RuntimeHook::~RuntimeHook() {
    Detach();
}

bool RuntimeHook::Attach() {
    Runtime* rt = Runtime::Current();
    if (!rt) return false;
    if (rt == _runtime && !_alive.expired()) return false;
    // The handler keeps the token; it expires when the runtime lets go of it.
    auto token = std::make_shared<int>(0);
    _id = (rt->*_slot)().Subscribe([token, pass = _pass] { pass(); });
    _alive = token;
    _runtime = rt;
    return true;
}

void RuntimeHook::Detach() {
    // The token is tested first: a new runtime can sit at the old address, where _id could name
    // another handler's subscription.
    if (!_alive.expired() && _runtime == Runtime::Current()) (_runtime->*_slot)().Unsubscribe(_id);
    _alive.reset();
    _runtime = nullptr;
    _id = 0;
}

bool RuntimeHook::Attached() const {
    return !_alive.expired();
}

}  // namespace Engine
