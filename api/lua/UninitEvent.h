#pragma once
// The Lua manager's shutdown notice. Every Lua-bound object subscribes when it
// is made and unsubscribes when it goes, so thousands come and go: subscribing
// and unsubscribing cost O(log n), not a copy of the list. Raising calls the
// subscribers in subscription order; one removed while the event is being
// raised (its object destroyed by an earlier handler, say) is not called.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Event.h"

namespace Framework::Lua {

class UninitEvent {
public:
    using Handler = std::function<void()>;

    UninitEvent() = default;
    UninitEvent(const UninitEvent&) = delete;
    UninitEvent& operator=(const UninitEvent&) = delete;

    // Never returns 0.
    Engine::SubscriptionId Subscribe(Handler handler) {
        std::lock_guard lock(_mutex);
        Engine::SubscriptionId id = ++_lastId;
        _handlers.emplace(id, std::make_shared<Handler>(std::move(handler)));
        return id;
    }
    bool Unsubscribe(Engine::SubscriptionId id) {
        std::lock_guard lock(_mutex);
        return _handlers.erase(id) > 0;
    }
    std::size_t Count() const {
        std::lock_guard lock(_mutex);
        return _handlers.size();
    }
    bool Empty() const { return Count() == 0; }

    void Invoke() const { InvokeEach(nullptr); }

    // As Invoke, but a subscriber that throws does not stop the later ones:
    // `failed` gets each exception (with no `failed`, the first one is rethrown
    // once every subscriber has run).
    void InvokeEach(const std::function<void(std::exception_ptr)>& failed) const {
        std::exception_ptr first;
        std::vector<Engine::SubscriptionId> order;
        {
            std::lock_guard lock(_mutex);
            order.reserve(_handlers.size());
            for (const auto& [id, h] : _handlers)
                order.push_back(id);
        }
        for (Engine::SubscriptionId id : order) {
            std::shared_ptr<Handler> h;
            {
                std::lock_guard lock(_mutex);
                auto it = _handlers.find(id);
                if (it == _handlers.end()) continue;
                h = it->second;  // kept alive while it runs, even if it unsubscribes itself
            }
            try {
                (*h)();
            } catch (...) {
                if (failed)
                    failed(std::current_exception());
                else if (!first)
                    first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
    }

private:
    mutable std::mutex _mutex;
    std::map<Engine::SubscriptionId, std::shared_ptr<Handler>> _handlers;
    Engine::SubscriptionId _lastId = 0;
};

}  // namespace Framework::Lua
