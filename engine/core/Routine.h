#pragma once
// Engine routines: C++20 coroutines resumed by the runtime once per frame on the
// main thread.
//
//   Engine::Routine Blink(Engine::GameObject* go) {
//       for (;;) { go->SetActive(!go->ActiveSelf()); co_await Engine::WaitForSeconds{0.5f}; }
//   }
//   Engine::Coroutine h = behaviour->StartCoroutine(Blink(go));
//
// A Routine is a lazily started body; StartCoroutine runs it synchronously up to
// its first wait. Waits:
//   co_await WaitForFrame{} / co_await NextFrame() / co_await nullptr
//                                   resume in the next frame, after Update
//   co_await WaitForEndOfFrame{}    the end of this frame (after LateUpdate)
//   co_await WaitForSeconds{s}      s seconds of scaled game time (at least one frame)
//   co_await WaitForSecondsRealtime{s}  unscaled time
//   co_await WaitUntil(pred) / WaitWhile(pred)  checked at once, then once per frame
//   co_await otherRoutine           runs it nested; stopping the outer stops it;
//                                   its error is raised in the outer
//   co_await coroutineHandle        until that running routine has ended
//   co_await task                   Engine::Task, polled once per frame; returns the
//                                   value, raises the task's error (canceled:
//                                   TaskCanceledException)
//   co_await asyncOperation         Engine::AsyncOperation (reference or shared_ptr)
//   co_await x                      anything with `WaitUntil AsRoutineWait() const`
//                                   (reference or shared_ptr), e.g. a tween
// Except where noted, a wait issued in frame N is first checked in frame N+1.
// An error that escapes a routine ends that routine only and is logged with
// Console::LogException. Pass arguments to routine functions by value: a
// coroutine keeps its parameters, not what a lambda captured.
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"

namespace Engine {

class MonoBehaviour;
class Runtime;

// The wait types have constructors on purpose: GCC 12 destroys aggregate-initialised
// temporaries (and by-value lambda captures) twice when they appear inside a
// co_await expression. Classes with constructors are not affected. So write
//     auto ready = [state] { return state->done; };   // named first
//     co_await WaitUntil(ready);
// rather than putting a lambda that captures owning values (shared_ptr, string,
// std::function ...) directly into the co_await expression. Lambdas capturing
// only references, pointers or plain numbers are fine inline.
struct WaitForFrame {
    WaitForFrame() = default;
};
struct WaitForEndOfFrame {
    WaitForEndOfFrame() = default;
};
struct WaitForSeconds {
    float seconds = 0;
    WaitForSeconds() = default;
    WaitForSeconds(float s) : seconds(s) {}
};
struct WaitForSecondsRealtime {
    float seconds = 0;
    WaitForSecondsRealtime() = default;
    WaitForSecondsRealtime(float s) : seconds(s) {}
};
class WaitUntil {
public:
    template <typename F>
    requires std::is_invocable_r_v<bool, F&> WaitUntil(F pred) : predicate(std::move(pred)) {}
    std::function<bool()> predicate;
};
class WaitWhile {
public:
    template <typename F>
    requires std::is_invocable_r_v<bool, F&> WaitWhile(F pred) : predicate(std::move(pred)) {}
    std::function<bool()> predicate;
};
inline WaitForFrame NextFrame() {
    return {};
}

class Routine;

namespace detail {

struct RoutinePromise;
class CoroutineState;

enum class WaitKind { None, Frame, EndOfFrame, Seconds, SecondsRealtime, Poll };

// What the innermost suspended routine of a running coroutine waits for.
struct PendingWait {
    WaitKind kind = WaitKind::None;
    int issuedFrame = 0;
    double until = 0;
    std::function<bool()> poll;  // Poll: true when ready (may throw)
};

}  // namespace detail

// Handle of a started routine; empty when nothing was started. Copies share the
// same routine.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::shared_ptr<detail::CoroutineState> s) : _state(std::move(s)) {}

    explicit operator bool() const { return _state != nullptr; }
    bool IsRunning() const;
    // Ended in any way: finished, failed or stopped.
    bool IsDone() const;
    bool IsStopped() const;
    // The error that ended it, if any.
    std::exception_ptr Error() const;
    // Raised once when the routine ends (finished, failed or stopped). Subscribing
    // after the end does nothing; OnCompleted calls at once in that case.
    Event<>& Completed() const;
    void OnCompleted(std::function<void()> fn) const;
    // The component that runs it (nullptr once gone).
    MonoBehaviour* Host() const;
    void Stop() const;

    bool operator==(const Coroutine& o) const { return _state == o._state; }
    const std::shared_ptr<detail::CoroutineState>& State() const { return _state; }

private:
    std::shared_ptr<detail::CoroutineState> _state;
};

namespace detail {

class CoroutineState : public std::enable_shared_from_this<CoroutineState> {
public:
    CoroutineState(MonoBehaviour* host, std::coroutine_handle<RoutinePromise> root);
    ~CoroutineState();

    // Runtime side.
    void Begin();  // first synchronous run
    bool ReadyToResume(int frame, double time, double realtime) const;
    void Resume();       // resume the leaf (also delivers poll errors)
    void RequestStop();  // stop now, or after the current step if it is executing
    bool Running() const { return !_ended; }
    bool Ended() const { return _ended; }
    bool Stopped() const { return _stopped; }
    bool Executing() const { return _executing; }
    std::exception_ptr Error() const { return _error; }
    Event<>& Completed() { return _completed; }
    MonoBehaviour* Host() const { return _host; }
    void DetachHost() { _host = nullptr; }
    const PendingWait& Wait() const { return _wait; }

    // Promise side.
    void SetWait(PendingWait w, std::coroutine_handle<> leaf);
    void RootFinished(std::exception_ptr error);
    std::exception_ptr TakeDeliveredError() { return std::exchange(_delivered, nullptr); }

private:
    void AfterStep();
    void End(bool stopped);

    MonoBehaviour* _host;
    std::coroutine_handle<RoutinePromise> _root;
    std::coroutine_handle<> _leaf;
    PendingWait _wait;
    std::exception_ptr _error, _delivered;
    Event<> _completed;
    bool _executing = false, _stopAfterStep = false, _finished = false, _ended = false, _stopped = false;
};

struct RoutineAwaiterBase {
    RoutinePromise* promise = nullptr;
};

struct SimpleWaitAwaiter {
    RoutinePromise* promise;
    PendingWait wait;
    bool ready = false;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume();
};

struct NestedAwaiter;

template <typename T>
struct TaskRoutineAwaiter {
    RoutinePromise* promise;
    std::shared_ptr<TaskState<T>> state;
    bool await_ready() const { return !state || state->IsCompleted(); }
    void await_suspend(std::coroutine_handle<> h);
    T await_resume();
};

struct RoutinePromise {
    CoroutineState* state = nullptr;       // of the whole running coroutine (root and nested)
    std::coroutine_handle<> continuation;  // the outer routine when nested
    std::exception_ptr error;

    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    SimpleWaitAwaiter await_transform(WaitForFrame);
    SimpleWaitAwaiter await_transform(std::nullptr_t) { return await_transform(WaitForFrame{}); }
    SimpleWaitAwaiter await_transform(WaitForEndOfFrame);
    SimpleWaitAwaiter await_transform(const WaitForSeconds& w);
    SimpleWaitAwaiter await_transform(const WaitForSecondsRealtime& w);
    SimpleWaitAwaiter await_transform(const WaitUntil& w);
    SimpleWaitAwaiter await_transform(const WaitWhile& w);
    SimpleWaitAwaiter await_transform(const Coroutine& c);
    SimpleWaitAwaiter await_transform(AsyncOperation& op);
    template <typename Op>
    requires std::is_base_of_v<AsyncOperation, Op> SimpleWaitAwaiter
    await_transform(const std::shared_ptr<Op>& op) {
        return AwaitOperation(std::static_pointer_cast<AsyncOperation>(op));
    }
    // Objects that describe their own wait (tweens): `co_await x` or a shared
    // handle to x waits on x.AsRoutineWait(); an empty handle does not wait.
    template <typename A>
    requires requires(const A& a) {
        { a.AsRoutineWait() } -> std::convertible_to<WaitUntil>;
    }
    SimpleWaitAwaiter await_transform(const A& a) { return await_transform(WaitUntil(a.AsRoutineWait())); }
    template <typename A>
    requires requires(const A& a) {
        { a.AsRoutineWait() } -> std::convertible_to<WaitUntil>;
    }
    SimpleWaitAwaiter await_transform(const std::shared_ptr<A>& a) {
        if (!a) return await_transform(WaitUntil([] { return true; }));
        return await_transform(WaitUntil(a->AsRoutineWait()));
    }
    NestedAwaiter await_transform(Routine&& r);
    NestedAwaiter await_transform(Routine& r);
    template <typename T>
    TaskRoutineAwaiter<T> await_transform(const Task<T>& t) {
        return {this, t.StatePtr()};
    }

    SimpleWaitAwaiter AwaitOperation(std::shared_ptr<AsyncOperation> op);
};

}  // namespace detail

// The return type of routine functions. Move-only; owns the body until it is
// started (StartCoroutine) or awaited (nested).
class Routine {
public:
    using promise_type = detail::RoutinePromise;
    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }
    explicit operator bool() const { return static_cast<bool>(_h); }
    // Hands over the body (the caller owns and must destroy it).
    std::coroutine_handle<promise_type> Release() { return std::exchange(_h, {}); }

private:
    void Reset() {
        if (_h) _h.destroy();
        _h = {};
    }
    std::coroutine_handle<promise_type> _h;
};

namespace detail {

struct NestedAwaiter {
    RoutinePromise* outer;
    Routine inner;
    bool await_ready() const noexcept { return !inner; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> h);
    void await_resume();
    std::coroutine_handle<RoutinePromise> handle;  // set in await_suspend, owned here
    NestedAwaiter(RoutinePromise* o, Routine r) : outer(o), inner(std::move(r)) {}
    NestedAwaiter(NestedAwaiter&& o) noexcept
        : outer(o.outer), inner(std::move(o.inner)), handle(std::exchange(o.handle, {})) {}
    NestedAwaiter& operator=(NestedAwaiter&&) = delete;
    ~NestedAwaiter() {
        if (handle) handle.destroy();
    }
};

// Frame and time source used by the awaiters (the current runtime's clock).
int CurrentFrame();
double CurrentTime();
double CurrentRealtime();

template <typename T>
void TaskRoutineAwaiter<T>::await_suspend(std::coroutine_handle<> h) {
    PendingWait w;
    w.kind = WaitKind::Poll;
    w.issuedFrame = CurrentFrame();
    auto st = state;
    w.poll = [st] { return st->IsCompleted(); };
    promise->state->SetWait(std::move(w), h);
}

template <typename T>
T TaskRoutineAwaiter<T>::await_resume() {
    if (auto e = promise->state->TakeDeliveredError()) std::rethrow_exception(e);
    if (!state) throw std::logic_error("await of an empty task");
    return state->Get();
}

}  // namespace detail

}  // namespace Engine
