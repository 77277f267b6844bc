#pragma once
// Base of the engine's long-running operations (asset loads, web requests ...).
// Routines wait for one with `co_await op` (polled once per frame); platform
// tasks with `co_await op.AsTask()`. The producer marks progress and completion
// on the main thread; the completion event is raised once, on the main thread.
#include <atomic>
#include <functional>
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Task.h"

namespace Engine {

class AsyncOperation {
public:
    AsyncOperation() = default;
    virtual ~AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    bool IsDone() const { return _done.load(std::memory_order_acquire); }
    // 0..1; 1 once done.
    float Progress() const { return _progress.load(std::memory_order_acquire); }

    int Priority() const { return _priority; }
    void SetPriority(int p) { _priority = p; }
    bool AllowSceneActivation() const { return _allowSceneActivation; }
    void SetAllowSceneActivation(bool v) { _allowSceneActivation = v; }

    // Raised once when the operation completes.
    Event<AsyncOperation&>& Completed() { return _completed; }
    // Subscribes, or calls `fn` at once when the operation is already done.
    void OnCompleted(std::function<void(AsyncOperation&)> fn);

    // A task that completes together with this operation. The operation must
    // stay alive until then (hold it in a shared_ptr).
    Task<void> AsTask();

protected:
    void SetProgress(float p) { _progress.store(p, std::memory_order_release); }
    // Marks done (progress 1) and raises Completed; later calls do nothing.
    void Complete();

private:
    std::atomic<bool> _done{false};
    std::atomic<float> _progress{0.0f};
    int _priority = 0;
    bool _allowSceneActivation = true;
    Event<AsyncOperation&> _completed;
};

// An operation completed by whoever holds it: for tests and for adapters.
class ManualAsyncOperation : public AsyncOperation {
public:
    using AsyncOperation::Complete;
    using AsyncOperation::SetProgress;
};

}  // namespace Engine
