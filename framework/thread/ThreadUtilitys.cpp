/*
 * Moves work between threads, and between engine routines and tasks. Posted actions gather in one
 * process-wide queue that OnGameUpdate swaps out and runs, so nothing posted runs until Attach has
 * hooked it to an update event or a host calls it. AsTask takes a CoroutineAsync from a pool and
 * wraps the routine so that its end sets the adapter's wait handle; StartBridge then turns a wait
 * on that handle into the returned task's result, error or cancellation.
 */
#include "framework/thread/ThreadUtilitys.h"

#include <cmath>

#include "framework/core/Global.h"
#include "framework/thread/CoroutineAsync.h"

namespace Framework::Thread {

namespace {

struct Queue {
    std::mutex lock;
    std::vector<ThreadUtilitys::Action> actions;
    std::vector<ThreadUtilitys::Action> running;  // reused by the drain
    // Posted and not yet taken by a drain; read without the lock.
    std::atomic<std::size_t> pending{0};
};

Queue& Q() {
    // Built at first use, so a post made during static initialisation already finds the queue; the
    // language makes that first call thread-safe.
    static Queue q;
    return q;
}

std::mutex& SchedulerLock() {
    static std::mutex m;
    return m;
}
ThreadUtilitys::DelayScheduler& Scheduler() {
    static ThreadUtilitys::DelayScheduler s;
    return s;
}

// The smallest pool the adapters need: reuse what was returned, else make one.
class AsyncPool {
public:
    std::shared_ptr<CoroutineAsync> Get() {
        std::lock_guard lock(_m);
        std::shared_ptr<CoroutineAsync> item;
        if (!_free.empty()) {
            item = std::move(_free.back());
            _free.pop_back();
        } else {
            item = std::shared_ptr<CoroutineAsync>(ThreadUtilitys::CreateAsync().release());
            // Numbers start at 1, and an adapter taken from the free list is not renumbered.
            item->PoolId = ++_lastId;
        }
        item->IsActive = true;
        return item;
    }
    void Release(std::shared_ptr<CoroutineAsync> item) {
        std::lock_guard lock(_m);
        item->IsActive = false;
        _free.push_back(std::move(item));
    }
    std::size_t FreeCount() {
        std::lock_guard lock(_m);
        return _free.size();
    }

private:
    std::mutex _m;
    std::vector<std::shared_ptr<CoroutineAsync>> _free;
    std::uint32_t _lastId = 0;
};

AsyncPool& Pool() {
    static AsyncPool p;
    return p;
}

Engine::Task<void> StartBridge(std::shared_ptr<CoroutineAsync> async, Engine::Routine bridgeRoutine) {
    Engine::Coroutine bridge = Core::Global::StartCoroutine(std::move(bridgeRoutine));
    // Without a running bridge nothing would set the wait handle, so the adapter goes back and the
    // task fails now instead of waiting forever.
    if (!bridge) {
        Pool().Release(std::move(async));
        return Engine::Task<void>::FromException(
            std::runtime_error("the routine host is not active: the routine cannot run"));
    }
    // However the bridge ends, the waiting worker is let go.
    std::weak_ptr<CoroutineAsync> weak = async;
    bridge.Completed().Subscribe([weak] {
        if (auto a = weak.lock()) a->WaitHandle().Set();
    });
    // A routine that ended inside StartCoroutine may have raised Completed before the subscription
    // above, so its end is checked by hand.
    if (bridge.IsDone()) async->WaitHandle().Set();
    Engine::TaskCompletionSource<void> tcs;
    Engine::Task<void> result = tcs.Task();
    // Resumes on the calling context (the main thread when called from it).
    async->Wait().ContinueWith(
        [tcs, async, bridge](const Engine::Task<void>& waited) mutable {
            if (waited.IsFaulted()) {
                tcs.TrySetException(waited.Exception());
                return;
            }
            // Ended early: by an error of the routine, or stopped before it finished.
            if (auto error = bridge.Error()) {
                tcs.TrySetException(error);
                return;
            }
            if (bridge.IsStopped()) {
                tcs.TrySetCanceled();
                return;
            }
            // Only a normal end returns the adapter for reuse; after an error or a stop this
            // continuation's reference is simply dropped.
            Pool().Release(std::move(async));
            tcs.TrySetResult();
        },
        Engine::TaskContinuation::Captured);
    return result;
}

}  // namespace

void ThreadUtilitys::Attach(Engine::Event<>& update) {
    update.Subscribe([] { OnGameUpdate(); });
}

void ThreadUtilitys::ToMainThread(Action action) {
    auto& q = Q();
    std::lock_guard lock(q.lock);
    q.actions.push_back(std::move(action));
    // Stored under the lock, as is the drain's reset to 0, so the count matches the list whenever
    // the lock is free.
    q.pending.store(q.actions.size(), std::memory_order_release);
}

void ThreadUtilitys::ToMainThread(float delay, Action action) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(delay > -1.0f)) {
        Report(std::make_exception_ptr(std::out_of_range(
            "The value needs to be either -1 (signifying an infinite timeout), 0 or a positive integer. "
            "(Parameter 'millisecondsDelay')")));
        return;
    }
    // Rounds to whole milliseconds: 0.25 gives 250 and is scheduled, while 0.0004 gives 0 and -0.5
    // gives -500, and both of those post at once.
    int ms = static_cast<int>(std::lround(static_cast<double>(delay) * 1000.0));
    if (ms <= 0) {
        ToMainThread(std::move(action));
        return;
    }
    // Moves the action out when called, so post is good for one call.
    Action post = [action = std::move(action)]() mutable { ToMainThread(std::move(action)); };
    DelayScheduler scheduler;
    {
        std::lock_guard lock(SchedulerLock());
        // Copied so that the scheduler is called without the lock and may itself call
        // SetDelayScheduler.
        scheduler = Scheduler();
    }
    if (scheduler) {
        scheduler(ms, std::move(post));
        return;
    }
    Engine::Task<>::Delay(ms).ContinueWith(
        [post = std::move(post)](const Engine::Task<void>&) mutable { post(); },
        Engine::TaskContinuation::Synchronous);
}

void ThreadUtilitys::SetDelayScheduler(DelayScheduler scheduler) {
    std::lock_guard lock(SchedulerLock());
    Scheduler() = std::move(scheduler);
}

void ThreadUtilitys::OnGameUpdate() {
    auto& q = Q();
    // Skips the lock on frames with nothing posted; a post that lands just after this check waits
    // for the next drain.
    if (q.pending.load(std::memory_order_acquire) == 0) return;
    std::vector<Action> run;
    {
        // The actions run after this lock is released, so one that posts does not deadlock, and
        // its post goes to the next drain instead of extending this one.
        std::lock_guard lock(q.lock);
        run.swap(q.running);  // take the spare buffer
        run.swap(q.actions);  // the posted actions; the cleared spare takes new posts
        q.pending.store(0, std::memory_order_release);
    }
    for (auto& a : run) {
        if (!a) continue;
        try {
            a();
        } catch (...) {
            // Caught per action, so one that throws does not keep the rest from running.
            Report(std::current_exception());
        }
    }
    // Destroys the actions before locking again, since the destructor of a captured object may
    // itself post.
    run.clear();
    std::lock_guard lock(q.lock);
    // Keeps the larger buffer as the spare, so its capacity serves later posts.
    if (q.running.capacity() < run.capacity()) q.running.swap(run);
}

std::size_t ThreadUtilitys::PendingCount() {
    return Q().pending.load(std::memory_order_acquire);
}

void ThreadUtilitys::Report(std::exception_ptr e) {
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Engine::Console::LogException(ex);
    } catch (...) {
        Engine::Console::LogException("unknown error");
    }
}

Engine::Coroutine ThreadUtilitys::StartCoroutine(Engine::Routine routine) {
    return Core::Global::StartCoroutine(std::move(routine));
}

void ThreadUtilitys::StartCoroutine(const Engine::Coroutine& handle) {
    Core::Global::StopCoroutine(handle);
}

Engine::Task<void> ThreadUtilitys::AsTask(Engine::Routine routine) {
    auto async = Pool().Get();
    // Made in its own statement, because as arguments of one call this use of async and the move
    // of it would have no fixed order.
    auto bridge = async->Start(std::move(routine));
    return StartBridge(std::move(async), std::move(bridge));
}

Engine::Task<void> ThreadUtilitys::AsTask(Engine::Coroutine handle) {
    auto async = Pool().Get();
    auto bridge = async->Start(std::move(handle));
    return StartBridge(std::move(async), std::move(bridge));
}

std::unique_ptr<CoroutineAsync> ThreadUtilitys::CreateAsync() {
    return std::make_unique<CoroutineAsync>();
}

std::size_t ThreadUtilitys::PooledAsyncCount() {
    return Pool().FreeCount();
}

// ---- CoroutineAsync ----

Engine::Coroutine CoroutineAsync::Run(Engine::Routine routine) {
    return Core::Global::StartCoroutine(Start(std::move(routine)));
}

Engine::Coroutine CoroutineAsync::Run(Engine::Coroutine handle) {
    return Core::Global::StartCoroutine(Start(std::move(handle)));
}

Engine::Routine CoroutineAsync::Start(Engine::Routine routine) {
    _waitHandle.Reset();
    // The Set below is reached only when this await returns normally, which is why StartBridge
    // also sets the handle from Completed.
    co_await std::move(routine);
    _waitHandle.Set();
}

Engine::Routine CoroutineAsync::Start(Engine::Coroutine handle) {
    _waitHandle.Reset();
    co_await handle;
    _waitHandle.Set();
}

Engine::Task<void> CoroutineAsync::Wait() {
    // Blocks a pool thread until the handle is set. It captures a raw this, so the adapter must
    // outlive the wait; StartBridge's continuation holds a reference for that.
    return Engine::Task<>::Run([this] { _waitHandle.WaitOne(); });
}

}  // namespace Framework::Thread
