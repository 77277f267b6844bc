#pragma once
// Internal to the downloaders: awaiting a web request so that the coroutine
// resumes inside the frame's pump, where the request completes, instead of one
// main-thread drain later (a transfer then costs one frame per request).
// Only for tasks completed by the engine itself (not by a coroutine's return,
// whose frame still holds its locals at that point), and only for coroutines
// that run on the main thread; off the main thread it resumes through the queue.
#include <coroutine>
#include <memory>

#include "engine/core/MainThread.h"
#include "engine/core/Task.h"

namespace Framework::Downloader::detail {

template <typename T>
struct InlineAwaiter {
    Engine::Task<T> task;
    bool await_ready() const { return !task.IsValid() || task.IsCompleted(); }
    void await_suspend(std::coroutine_handle<> h) {
        task.StatePtr()->AddContinuation(Engine::TaskContinuation::Synchronous, [h] {
            if (Engine::MainThread::IsMainThread()) {
                h.resume();
            } else {
                Engine::MainThread::Post([h] { h.resume(); });
            }
        });
    }
    T await_resume() { return task.Result(); }
};

template <typename T>
InlineAwaiter<T> Inline(Engine::Task<T> task) {
    return InlineAwaiter<T>{std::move(task)};
}

}  // namespace Framework::Downloader::detail
