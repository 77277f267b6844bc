#pragma once
// A small fixed pool of worker threads for platform tasks and background work.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

class ThreadPool {
public:
    explicit ThreadPool(unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Any thread. Work that throws is logged to the console as an exception.
    void Submit(std::function<void()> work);
    unsigned Size() const { return static_cast<unsigned>(_threads.size()); }

    // Blocks until every queued job has run (jobs submitted meanwhile included).
    void WaitIdle();

    // The process-wide pool: max(4, hardware threads) workers, so that a few
    // blocking waits never starve the rest.
    static ThreadPool& Shared();

private:
    void Worker();
    std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    unsigned _busy = 0;
    bool _stop = false;
};

}  // namespace Engine
