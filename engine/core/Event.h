#pragma once
// Multicast callbacks. Subscribers run in subscription order over a snapshot of
// the list, so a handler may subscribe or unsubscribe (itself included) while
// the event is being raised. Subscribing and unsubscribing may happen on any
// thread; raising is expected on one thread at a time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Engine {

using SubscriptionId = std::uint64_t;

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Returns a token for Unsubscribe; 0 is never returned.
    SubscriptionId Subscribe(Handler handler) {
        std::lock_guard lock(_mutex);
        auto next = std::make_shared<List>(_list ? *_list : List{});
        SubscriptionId id = ++_lastId;
        next->push_back(Entry{id, std::make_shared<Handler>(std::move(handler))});
        _list = std::move(next);
        _count.store(_list->size(), std::memory_order_release);
        return id;
    }

    bool Unsubscribe(SubscriptionId id) {
        std::lock_guard lock(_mutex);
        if (!_list) return false;
        auto next = std::make_shared<List>();
        next->reserve(_list->size());
        bool found = false;
        for (const auto& e : *_list) {
            if (e.id == id && !found) {
                found = true;
                continue;
            }
            next->push_back(e);
        }
        if (found) _list = std::move(next);
        _count.store(_list->size(), std::memory_order_release);
        return found;
    }

    void Clear() {
        std::lock_guard lock(_mutex);
        _list.reset();
        _count.store(0, std::memory_order_release);
    }

    std::size_t Count() const {
        std::lock_guard lock(_mutex);
        return _list ? _list->size() : 0;
    }
    // Lock-free: hot paths (every console line) ask this before raising.
    bool Empty() const { return _count.load(std::memory_order_acquire) == 0; }

    // Raise the event. Handlers removed during the raise are still called in
    // this raise if they were in the snapshot, as with any multicast delegate.
    void Invoke(Args... args) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(_mutex);
            snapshot = _list;
        }
        if (!snapshot) return;
        for (const auto& e : *snapshot)
            (*e.handler)(args...);
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

private:
    struct Entry {
        SubscriptionId id;
        std::shared_ptr<Handler> handler;
    };
    using List = std::vector<Entry>;

    mutable std::mutex _mutex;
    std::shared_ptr<const List> _list;
    SubscriptionId _lastId = 0;
    std::atomic<std::size_t> _count{0};
};

}  // namespace Engine
