#pragma once
// Lets a worker thread wait until an engine routine has ended: the bridging
// routine resets the event, waits for the routine, then sets the event.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/core/Routine.h"
#include "engine/core/Task.h"

namespace Framework::Thread {

// A manual-reset event.
class ManualResetEvent {
public:
    void Set() {
        {
            std::lock_guard lock(_m);
            _set = true;
        }
        _cv.notify_all();
    }
    void Reset() {
        std::lock_guard lock(_m);
        _set = false;
    }
    void WaitOne() {
        std::unique_lock lock(_m);
        _cv.wait(lock, [&] { return _set; });
    }
    bool IsSet() {
        std::lock_guard lock(_m);
        return _set;
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    bool _set = false;
};

class CoroutineAsync {
public:
    // Pool bookkeeping.
    std::uint32_t PoolId = 0;
    bool IsActive = false;

    // Start(x) through Global::StartCoroutine.
    Engine::Coroutine Run(Engine::Routine routine);
    Engine::Coroutine Run(Engine::Coroutine handle);
    // The bridging routine: reset, wait for x, set.
    Engine::Routine Start(Engine::Routine routine);
    Engine::Routine Start(Engine::Coroutine handle);
    // A task on the thread pool that blocks its worker until the event is set.
    Engine::Task<void> Wait();

    ManualResetEvent& WaitHandle() { return _waitHandle; }

private:
    ManualResetEvent _waitHandle;
};

}  // namespace Framework::Thread
