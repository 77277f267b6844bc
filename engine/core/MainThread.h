#pragma once
// The engine's synchronisation context: work posted from any thread runs on
// the main thread when the runtime drains the queue, once per frame.
#include <functional>
#include <thread>

namespace Engine {

class MainThread {
public:
    using Action = std::function<void()>;

    // Any thread. The action runs in the next drain (never inside Post).
    static void Post(Action action);

    // Main thread, once per frame (the runtime calls it). Runs what was posted
    // before the drain began; work posted meanwhile waits for the next drain.
    // An exception from an action is logged to the console and the drain goes on.
    // Returns the number of actions run.
    static std::size_t Drain();

    static std::size_t Pending();

    // The thread that owns the scene; set by the runtime that drives frames.
    static void SetMainThread(std::thread::id id = std::this_thread::get_id());
    static bool IsMainThread();
};

}  // namespace Engine
