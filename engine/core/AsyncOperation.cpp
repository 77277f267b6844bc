/*
 * Raises an operation's completion once and lets late subscribers and tasks attach to it; AsTask
 * goes through OnCompleted, whose callbacks Complete runs.
 */
#include "engine/core/AsyncOperation.h"

namespace Engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> fn) {
    if (!fn) return;
    if (IsDone()) {
        fn(*this);
        return;
    }
    _completed.Subscribe(std::move(fn));
}

Task<void> AsyncOperation::AsTask() {
    TaskCompletionSource<void> tcs;
    auto task = tcs.Task();
    // For an operation already done the callback runs here at once, so the result is set before
    // the task is returned.
    OnCompleted([tcs](AsyncOperation&) mutable { tcs.TrySetResult(); });
    return task;
}

void AsyncOperation::Complete() {
    if (_done.exchange(true, std::memory_order_acq_rel)) return;
    _progress.store(1.0f, std::memory_order_release);
    _completed.Invoke(*this);
}

}  // namespace Engine
