/*
 * Runs queued jobs on a fixed set of threads. Submit appends to a queue, workers take jobs from
 * its front and run them outside the lock, and _idle is signalled once the queue is empty and no
 * job is running. _mutex guards the queue, the busy count and the stop flag.
 */
#include "engine/core/ThreadPool.h"

#include <algorithm>
#include <exception>

#include "engine/core/Console.h"

namespace Engine {

ThreadPool::ThreadPool(unsigned threads) {
    threads = std::max(1u, threads);
    for (unsigned i = 0; i < threads; ++i)
        _threads.emplace_back([this] { Worker(); });
}

// Workers leave only once the queue is empty, so jobs already queued still run before the joins
// return.
ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    for (auto& t : _threads)
        t.join();
}

void ThreadPool::Submit(std::function<void()> work) {
    if (!work) return;
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(work));
    }
    _wake.notify_one();
}

void ThreadPool::WaitIdle() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [&] { return _jobs.empty() && _busy == 0; });
}

void ThreadPool::Worker() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stop || !_jobs.empty(); });
            if (_jobs.empty()) return;  // stopping and drained
            job = std::move(_jobs.front());
            _jobs.pop_front();
            // Counted under the same lock as the pop, so WaitIdle cannot see an empty queue while
            // a taken job is still uncounted.
            ++_busy;
        }
        try {
            job();
        } catch (const std::exception& e) {
            Console::LogException(e.what());
        } catch (...) {
            Console::LogException("unknown exception in worker job");
        }
        {
            std::lock_guard lock(_mutex);
            --_busy;
            if (_jobs.empty() && _busy == 0) _idle.notify_all();
        }
    }
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool(std::max(4u, std::thread::hardware_concurrency()));
    return pool;
}

}  // namespace Engine
