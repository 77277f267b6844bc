/*
 * Picks the thread a task continuation runs on and fires delay callbacks once they are due.
 * Continuations run inline, through the main-thread queue or on the shared pool. Delays wait in a
 * queue served by one timer thread, started by the first delay.
 */
#include "engine/core/Task.h"

#include <queue>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/core/Runtime.h"
#include "engine/core/ThreadPool.h"

namespace Engine::detail {

// The main thread is a synchronisation context only while a Runtime drains it.
bool OnMainThread() {
    return Runtime::Current() != nullptr && MainThread::IsMainThread();
}

void ScheduleContinuation(TaskContinuation where, bool fromMain, std::function<void()> fn) {
    switch (where) {
        case TaskContinuation::Synchronous:
            fn();
            return;
        case TaskContinuation::MainThread:
            MainThread::Post(std::move(fn));
            return;
        // fromMain was taken at registration, so the thread completing the task has no influence
        // here.
        case TaskContinuation::Captured:
            if (fromMain) {
                MainThread::Post(std::move(fn));
                return;
            }
            [[fallthrough]];
        case TaskContinuation::ThreadPool:
            ThreadPool::Shared().Submit(std::move(fn));
            return;
    }
}

namespace {
// One thread that completes delays at their deadlines.
class DelayTimer {
public:
    using Clock = std::chrono::steady_clock;
    void Add(std::chrono::milliseconds ms, std::function<void()> done) {
        {
            std::lock_guard lock(_mutex);
            if (!_thread.joinable()) _thread = std::thread([this] { Loop(); });
            _queue.push(Item{Clock::now() + ms, _seq++, std::move(done)});
        }
        _cv.notify_one();
    }
    // Stops the loop and joins it; delays still queued are dropped without running.
    ~DelayTimer() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _cv.notify_one();
        if (_thread.joinable()) _thread.join();
    }

private:
    struct Item {
        Clock::time_point at;
        std::uint64_t seq;
        std::function<void()> done;
        // With std::greater the earliest deadline is on top; equal deadlines fire in the order
        // added.
        bool operator>(const Item& o) const { return at != o.at ? at > o.at : seq > o.seq; }
    };
    void Loop() {
        std::unique_lock lock(_mutex);
        while (!_stop) {
            if (_queue.empty()) {
                _cv.wait(lock);
                continue;
            }
            auto at = _queue.top().at;
            if (Clock::now() < at) {
                // Add's notify ends this wait early, so a 100 ms delay added during a 500 ms wait
                // becomes the new top and is timed first.
                _cv.wait_until(lock, at);
                continue;
            }
            // top() is const, hence the cast; moving only done leaves at and seq intact for pop's
            // reordering.
            auto done = std::move(const_cast<Item&>(_queue.top()).done);
            _queue.pop();
            // Unlocked because done may run continuations inline that call Add, which would
            // deadlock on _mutex.
            lock.unlock();
            done();
            lock.lock();
        }
    }
    std::mutex _mutex;
    std::condition_variable _cv;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> _queue;
    std::uint64_t _seq = 0;
    std::thread _thread;
    bool _stop = false;
};

DelayTimer& Timer() {
    static DelayTimer t;
    return t;
}
}  // namespace

void ScheduleDelay(std::chrono::milliseconds ms, std::function<void()> done) {
    Timer().Add(ms, std::move(done));
}

}  // namespace Engine::detail
