#pragma once
// Plumbing shared by the Lua-bound components: their subscription to the Lua
// manager's OnUninit, the reading of script functions from a table, and calls
// into scripts from host events that may outlive the Lua state.
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "api/lua/ILuaManager.h"
#include "engine/core/Console.h"
#include "engine/core/Event.h"
#include "engine/lua/Lua.h"

namespace Framework::Lua {

// A subscription to ILuaManager::OnUninit that can be dropped at any time, even
// after the manager itself has gone.
class UninitSubscription {
public:
    UninitSubscription() = default;
    UninitSubscription(const UninitSubscription&) = delete;
    UninitSubscription& operator=(const UninitSubscription&) = delete;
    ~UninitSubscription() { Unsubscribe(); }

    // Replaces any earlier subscription.
    void Subscribe(ILuaManager& manager, std::function<void()> handler) {
        Unsubscribe();
        _event = manager.OnUninitShared();
        _id = manager.OnUninit().Subscribe(std::move(handler));
    }
    void Unsubscribe() {
        if (auto e = _event.lock()) e->Unsubscribe(_id);
        _event.reset();
        _id = 0;
    }
    bool Active() const { return _id != 0 && !_event.expired(); }

private:
    std::weak_ptr<UninitEvent> _event;
    Engine::SubscriptionId _id = 0;
};

// The script function table[name]: empty when the table is absent or released,
// the key is missing, or the value cannot be called.
Engine::Lua::Function BindFunction(const ILuaTable* table, std::string_view name);

// Calls the function if it is bound; its error goes to the caller.
template <typename... A>
void CallIfBound(const Engine::Lua::Function& f, A&&... args) {
    if (!f.IsEmpty()) f.Action(std::forward<A>(args)...);
}

// For handlers held by host objects that may outlive the Lua state: calls the
// function only while its state is open on this thread, and returns whether it
// was called. Its error goes to the caller.
template <typename... A>
bool CallIfAlive(const Engine::Lua::Function& f, A&&... args) {
    if (!f.IsAlive()) return false;
    f.Action(std::forward<A>(args)...);
    return true;
}

// CallIfAlive where the host event must go on whatever the script does: an
// error (the script's, or a host call's under it) is logged, not thrown.
// Returns whether the function was called and ended without error.
template <typename... A>
bool CallIfAliveLogged(const Engine::Lua::Function& f, A&&... args) {
    if (!f.IsAlive()) return false;
    try {
        f.Action(std::forward<A>(args)...);
        return true;
    } catch (const std::exception& e) {
        Engine::Console::LogException(e);
        return false;
    }
}

}  // namespace Framework::Lua
