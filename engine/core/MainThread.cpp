/*
 * Collects actions under a mutex and runs them in batches on whichever thread calls Drain. An
 * atomic count mirrors the size of the pending list, so Pending and a Drain with nothing to do
 * never take the lock.
 */
#include "engine/core/MainThread.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "engine/core/Console.h"

namespace Engine {
namespace {
struct Queue {
    std::mutex mutex;
    std::vector<MainThread::Action> pending;
    std::vector<MainThread::Action> running;  // reused between drains
    std::atomic<std::size_t> count{0};
    // Starts as the thread that first touches the queue, until SetMainThread replaces it.
    std::atomic<std::thread::id> owner{std::this_thread::get_id()};
};
Queue& Q() {
    static Queue q;
    return q;
}
}  // namespace

void MainThread::Post(Action action) {
    // An empty std::function would throw when called, so it is dropped here.
    if (!action) return;
    auto& q = Q();
    std::lock_guard lock(q.mutex);
    q.pending.push_back(std::move(action));
    q.count.store(q.pending.size(), std::memory_order_release);
}

std::size_t MainThread::Drain() {
    auto& q = Q();
    if (q.count.load(std::memory_order_acquire) == 0) return 0;
    {
        // The lock covers only the swap. Actions run unlocked, so one can call Post without
        // deadlock, and its work lands in pending for a later drain.
        std::lock_guard lock(q.mutex);
        q.running.swap(q.pending);
        q.count.store(0, std::memory_order_release);
    }
    std::size_t n = q.running.size();
    // Move out first: an action may drain recursively (a nested frame in tests).
    std::vector<Action> batch;
    batch.swap(q.running);
    for (auto& a : batch) {
        try {
            a();
        } catch (const std::exception& e) {
            Console::LogException(e.what());
        } catch (...) {
            Console::LogException("unknown exception in main-thread action");
        }
    }
    batch.clear();
    if (q.running.empty()) q.running.swap(batch);  // keep the capacity
    return n;
}

std::size_t MainThread::Pending() {
    return Q().count.load(std::memory_order_acquire);
}

void MainThread::SetMainThread(std::thread::id id) {
    Q().owner.store(id);
}
bool MainThread::IsMainThread() {
    return Q().owner.load() == std::this_thread::get_id();
}

}  // namespace Engine
