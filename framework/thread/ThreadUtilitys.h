#pragma once
// Doors between threads: a queue of actions any thread can post and the main
// thread runs once per frame (drained from the App's update event), delayed
// posting, work on the thread pool with a call back on the caller's context,
// and conversions between engine routines and platform tasks.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"

namespace Framework::Thread {

class CoroutineAsync;

class ThreadUtilitys {
public:
    using Action = std::function<void()>;

    // Attaches the drain to an update event (the App's, done by the App at creation).
    static void Attach(Engine::Event<>& update);

    // Any thread. Runs in the next drain on the main thread.
    static void ToMainThread(Action action);
    // Any thread. Posts after `delay` seconds of wall-clock time, to the
    // millisecond. Delays between -1 and 0 post at once; -1 or less is a range
    // error, reported to the console, and nothing is posted.
    static void ToMainThread(float delay, Action action);

    // Runs func on the thread pool, then callback(result) on the calling
    // context (the main thread when called from it). An error from either is
    // reported to the console; callback is not called when func failed.
    template <typename F, typename C>
    static void AsyncAction(F func, C callback);

    static Engine::Coroutine StartCoroutine(Engine::Routine routine);
    // Stops the running routine (the overload scripts reach through a handle).
    static void StartCoroutine(const Engine::Coroutine& handle);

    // A routine that ends when the task has; a faulted task raises its error in it.
    template <typename T>
    static Engine::Routine AsRoutine(Engine::Task<T> task);
    template <typename T>
    static Engine::Routine ToRoutine(Engine::Task<T> task) {
        return AsRoutine(std::move(task));
    }

    // A task that completes when the routine has ended. It fails at once when
    // the routine host is not active (the routine cannot run).
    static Engine::Task<void> AsTask(Engine::Routine routine);
    static Engine::Task<void> AsTask(Engine::Coroutine handle);

    static std::unique_ptr<CoroutineAsync> CreateAsync();

    // The drain (exposed for tests and hosts without an App).
    static void OnGameUpdate();
    static std::size_t PendingCount();

    // Where delayed posts wait; replaceable so that tests see the requested
    // milliseconds without waiting for them. Empty restores the platform timer.
    using DelayScheduler = std::function<void(int milliseconds, Action post)>;
    static void SetDelayScheduler(DelayScheduler scheduler);

    // Adapters waiting in the pool (for tests).
    static std::size_t PooledAsyncCount();

private:
    static void Report(std::exception_ptr e);
};

template <typename F, typename C>
void ThreadUtilitys::AsyncAction(F func, C callback) {
    auto task = Engine::Task<>::Run(std::move(func));
    task.ContinueWith(
        [callback = std::move(callback)](auto done) mutable {
            if (done.IsFaulted() || done.IsCanceled()) {
                Report(done.Exception());
                return;
            }
            try {
                if constexpr (std::is_void_v<decltype(done.Result())>) {
                    callback();
                } else {
                    callback(done.Result());
                }
            } catch (...) {
                Report(std::current_exception());
            }
        },
        Engine::TaskContinuation::Captured);
}

template <typename T>
Engine::Routine ThreadUtilitys::AsRoutine(Engine::Task<T> task) {
    while (!task.IsCompleted())
        co_await Engine::WaitForFrame{};
    if (task.IsFaulted()) std::rethrow_exception(task.Exception());
    // A canceled task ends the routine normally.
}

}  // namespace Framework::Thread
