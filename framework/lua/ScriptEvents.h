#pragma once
// A host object's event as scripts reach it: a small value found again at each
// use (its owner may have gone), with `:Add(fn)` -> id, `:Remove(id)` and
// `.Count`. Each event kind is a class of its own, told apart by `Tag`.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/Event.h"
#include "engine/lua/Lua.h"
#include "framework/lua/LuaBound.h"

namespace Framework::Lua::Bindings {

template <typename Tag, typename... A>
struct ScriptEvent {
    std::function<Engine::Event<A...>*()> find;
    // Turns a Lua function into the event's handler; when empty the function
    // is called with the event's arguments.
    std::function<typename Engine::Event<A...>::Handler(Engine::Lua::Function)> adapt = {};
};

// `handler` names the handler and its arguments for the reference: "fn: fun(connected: boolean)".
template <typename Tag, typename... A>
void BindScriptEvent(const std::string& name, const char* handler) {
    using H = ScriptEvent<Tag, A...>;
    Engine::Lua::Bind<H>(name)
        .ByValue()
        .Method(
            "Add",
            [](H& h, Engine::Lua::Function fn) -> Engine::SubscriptionId {
                auto* e = h.find ? h.find() : nullptr;
                if (!e) return 0;
                if (h.adapt) return e->Subscribe(h.adapt(std::move(fn)));
                return e->Subscribe([fn = std::move(fn)](A... args) { CallIfAlive(fn, args...); });
            },
            handler, "Adds a handler; returns its id (0 when the owner has gone).")
        .Method(
            "Remove",
            [](H& h, Engine::SubscriptionId id) {
                auto* e = h.find ? h.find() : nullptr;
                return e && e->Unsubscribe(id);
            },
            "id", "Removes a handler by id; returns whether it was there.")
        .Property(
            "Count",
            [](const H& h) -> std::size_t {
                auto* e = h.find ? h.find() : nullptr;
                return e ? e->Count() : 0;
            },
            "Number of handlers.");
}

}  // namespace Framework::Lua::Bindings
