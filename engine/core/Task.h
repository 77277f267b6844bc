#pragma once
// Platform tasks: a shared completion state with a value or an error, usable
// from any thread, awaitable from coroutines.
//
//   Task<int> t = Task<>::Run([] { return 42; });        // on the thread pool
//   Task<int> Compute() { int v = co_await t; co_return v + 1; }
//
// A function returning Task<T> is a coroutine that starts at once (eagerly) and
// may co_await other tasks. The continuation of an await made on the main
// thread resumes on the main thread through MainThread::Post (drained once per
// frame); an await made on any other thread resumes on a pool thread. Inside an
// engine routine (Routine.h) `co_await task` is polled once per frame instead.
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {

enum class TaskStatus { Running, RanToCompletion, Faulted, Canceled };

// Raised by Result()/await of a canceled task.
class TaskCanceledException : public std::runtime_error {
public:
    TaskCanceledException() : std::runtime_error("a task was canceled") {}
};

// Where a continuation runs.
enum class TaskContinuation {
    ThreadPool,  // a pool thread (default for ContinueWith)
    MainThread,  // the next main-thread drain
    Captured,    // main thread if registered from the main thread, else pool
    Synchronous  // inline on the thread that completes the task (or at once if complete)
};

template <typename T = void>
class Task;
template <typename T = void>
class TaskCompletionSource;

namespace detail {

// Runs `fn` according to `where`; `fromMain` says whether registration happened
// on the main thread (used by Captured).
void ScheduleContinuation(TaskContinuation where, bool fromMain, std::function<void()> fn);
bool OnMainThread();
// Completes `done` after `ms` of wall-clock time (a single timer thread).
void ScheduleDelay(std::chrono::milliseconds ms, std::function<void()> done);

class TaskStateBase {
public:
    virtual ~TaskStateBase() = default;
    TaskStatus Status() const {
        std::lock_guard lock(mutex);
        return status;
    }
    bool IsCompleted() const { return Status() != TaskStatus::Running; }
    std::exception_ptr Error() const {
        std::lock_guard lock(mutex);
        return error;
    }
    void Wait() const {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return status != TaskStatus::Running; });
    }
    bool WaitFor(std::chrono::milliseconds ms) const {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, ms, [&] { return status != TaskStatus::Running; });
    }
    // Runs `fn` once the task is complete (see TaskContinuation).
    void AddContinuation(TaskContinuation where, std::function<void()> fn) {
        bool fromMain = OnMainThread();
        {
            std::lock_guard lock(mutex);
            if (status == TaskStatus::Running) {
                continuations.push_back(Pending{where, fromMain, std::move(fn)});
                return;
            }
        }
        ScheduleContinuation(where, fromMain, std::move(fn));
    }
    bool TrySetException(std::exception_ptr e) {
        return Finish([&] {
            status = TaskStatus::Faulted;
            error = std::move(e);
        });
    }
    bool TrySetCanceled() {
        return Finish([&] {
            status = TaskStatus::Canceled;
            error = std::make_exception_ptr(TaskCanceledException());
        });
    }
    // Throws the stored error for faulted and canceled tasks.
    void ThrowIfFailed() const {
        std::lock_guard lock(mutex);
        if (status == TaskStatus::Faulted || status == TaskStatus::Canceled) std::rethrow_exception(error);
    }

protected:
    template <typename F>
    bool Finish(F&& set) {
        std::vector<Pending> run;
        {
            std::lock_guard lock(mutex);
            if (status != TaskStatus::Running) return false;
            set();
            run.swap(continuations);
        }
        cv.notify_all();
        for (auto& p : run)
            ScheduleContinuation(p.where, p.fromMain, std::move(p.fn));
        return true;
    }

    struct Pending {
        TaskContinuation where;
        bool fromMain;
        std::function<void()> fn;
    };
    mutable std::mutex mutex;
    mutable std::condition_variable cv;
    TaskStatus status = TaskStatus::Running;
    std::exception_ptr error;
    std::vector<Pending> continuations;
};

template <typename T>
class TaskState : public TaskStateBase {
public:
    bool TrySetResult(T value) {
        return Finish([&] {
            result.emplace(std::move(value));
            status = TaskStatus::RanToCompletion;
        });
    }
    // Blocks until complete; throws on fault/cancel. Returns a copy of the value.
    T Get() const {
        Wait();
        ThrowIfFailed();
        std::lock_guard lock(mutex);
        return *result;
    }

private:
    std::optional<T> result;
};

template <>
class TaskState<void> : public TaskStateBase {
public:
    bool TrySetResult() {
        return Finish([&] { status = TaskStatus::RanToCompletion; });
    }
    void Get() const {
        Wait();
        ThrowIfFailed();
    }
};

template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<Task<T>> : std::true_type {};

// Awaiter used by Task coroutines and any other coroutine (not routines):
// resumes on the captured context.
template <typename T>
struct TaskAwaiter {
    std::shared_ptr<TaskState<T>> state;
    bool await_ready() const { return !state || state->IsCompleted(); }
    void await_suspend(std::coroutine_handle<> h) {
        state->AddContinuation(TaskContinuation::Captured, [h] { h.resume(); });
    }
    T await_resume() {
        if (!state) throw std::logic_error("await of an empty task");
        return state->Get();
    }
};

template <typename T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->TrySetException(std::current_exception()); }
};

}  // namespace detail

template <typename T>
class Task {
public:
    using ValueType = T;
    using State = detail::TaskState<T>;

    Task() = default;  // empty: IsValid() is false
    explicit Task(std::shared_ptr<State> state) : _state(std::move(state)) {}

    bool IsValid() const { return _state != nullptr; }
    TaskStatus Status() const { return _state ? _state->Status() : TaskStatus::Running; }
    // Completed in any way: value, error or cancel.
    bool IsCompleted() const { return _state && _state->IsCompleted(); }
    bool IsCompletedSuccessfully() const { return Status() == TaskStatus::RanToCompletion; }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
    // Blocks until complete (do not call on the main thread for work that needs
    // the main thread). Rethrows the task's error; TaskCanceledException if canceled.
    T Result() const {
        Require();
        return _state->Get();
    }
    std::exception_ptr Exception() const { return _state ? _state->Error() : nullptr; }
    // The error's what(), or "" when there is none.
    std::string ErrorMessage() const {
        auto e = Exception();
        if (!e) return {};
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            return ex.what();
        } catch (...) {
            return "unknown error";
        }
    }
    void Wait() const {
        Require();
        _state->Wait();
    }
    bool Wait(std::chrono::milliseconds timeout) const {
        Require();
        return _state->WaitFor(timeout);
    }

    // fn(Task<T>) -> R; returns Task<R> (unwrapped if R is itself a Task).
    template <typename F>
    auto ContinueWith(F fn, TaskContinuation where = TaskContinuation::ThreadPool) const;

    // Runs fn() on the shared thread pool. fn may return a value, void, or a Task (unwrapped).
    template <typename F>
    static auto Run(F fn);
    template <typename U = T>
    requires(!std::is_void_v<U>) static Task FromResult(U value) {
        auto s = std::make_shared<State>();
        s->TrySetResult(std::move(value));
        return Task(s);
    }
    template <typename U = T>
    requires std::is_void_v<U>
    static Task FromResult() {
        auto s = std::make_shared<State>();
        s->TrySetResult();
        return Task(s);
    }
    static Task FromException(std::exception_ptr e) {
        auto s = std::make_shared<State>();
        s->TrySetException(std::move(e));
        return Task(s);
    }
    template <typename E>
    static Task FromException(E e) {
        return FromException(std::make_exception_ptr(std::move(e)));
    }
    static Task FromCanceled() {
        auto s = std::make_shared<State>();
        s->TrySetCanceled();
        return Task(s);
    }
    // Completes after `ms` of wall-clock time (0 or less: already complete).
    static Task<void> Delay(int ms);
    static Task<void> Delay(std::chrono::milliseconds ms) { return Delay(static_cast<int>(ms.count())); }
    // Completes when all complete; faulted with the first error (in list order) if any faulted,
    // else canceled if any was canceled.
    static Task<void> WhenAll(std::vector<Task<void>> tasks);

    const std::shared_ptr<State>& StatePtr() const { return _state; }

    detail::TaskAwaiter<T> operator co_await() const { return {_state}; }

    // Coroutine support.
    struct promise_type;

private:
    void Require() const {
        if (!_state) throw std::logic_error("operation on an empty task");
    }
    std::shared_ptr<State> _state;
};

template <typename T>
struct Task<T>::promise_type : detail::TaskPromiseBase<T> {
    Task get_return_object() { return Task(this->state); }
    template <typename U>
    void return_value(U&& v) {
        this->state->TrySetResult(T(std::forward<U>(v)));
    }
};
template <>
struct Task<void>::promise_type : detail::TaskPromiseBase<void> {
    Task get_return_object() { return Task(this->state); }
    void return_void() { this->state->TrySetResult(); }
};

// The producer side of a task; any thread.
template <typename T>
class TaskCompletionSource {
public:
    TaskCompletionSource() : _state(std::make_shared<detail::TaskState<T>>()) {}
    Engine::Task<T> Task() const { return Engine::Task<T>(_state); }

    template <typename U = T>
    requires(!std::is_void_v<U>) void SetResult(U value) {
        if (!_state->TrySetResult(std::move(value))) throw std::logic_error("task already completed");
    }
    template <typename U = T>
    requires std::is_void_v<U>
    void SetResult() {
        if (!_state->TrySetResult()) throw std::logic_error("task already completed");
    }
    template <typename U = T>
    requires(!std::is_void_v<U>) bool TrySetResult(U value) { return _state->TrySetResult(std::move(value)); }
    template <typename U = T>
    requires std::is_void_v<U>
    bool TrySetResult() { return _state->TrySetResult(); }
    void SetException(std::exception_ptr e) {
        if (!_state->TrySetException(std::move(e))) throw std::logic_error("task already completed");
    }
    template <typename E>
    requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>) void SetException(E e) {
        SetException(std::make_exception_ptr(std::move(e)));
    }
    bool TrySetException(std::exception_ptr e) { return _state->TrySetException(std::move(e)); }
    void SetCanceled() {
        if (!_state->TrySetCanceled()) throw std::logic_error("task already completed");
    }
    bool TrySetCanceled() { return _state->TrySetCanceled(); }

private:
    std::shared_ptr<detail::TaskState<T>> _state;
};

// ---- implementation of the templates ----

namespace detail {
// Completes `tcs` from the outcome of calling fn (value, void, or inner task).
template <typename R, typename F>
void CompleteFrom(TaskCompletionSource<R>& tcs, F& fn);

template <typename F>
using CallResult = std::invoke_result_t<F&>;

template <typename F>
struct RunResult {
    using Raw = CallResult<F>;
    using Type = Raw;
};
template <typename F>
requires IsTask<CallResult<F>>::value struct RunResult<F> {
    using Type = typename CallResult<F>::ValueType;
};

template <typename R, typename F>
void CompleteFrom(TaskCompletionSource<R>& tcs, F& fn) {
    using Raw = CallResult<F>;
    try {
        if constexpr (IsTask<Raw>::value) {
            Raw inner = fn();
            if (!inner.IsValid()) {
                tcs.TrySetException(
                    std::make_exception_ptr(std::logic_error("function returned an empty task")));
                return;
            }
            auto st = inner.StatePtr();
            st->AddContinuation(TaskContinuation::Synchronous, [tcs, st]() mutable {
                auto status = st->Status();
                if (status == TaskStatus::Faulted)
                    tcs.TrySetException(st->Error());
                else if (status == TaskStatus::Canceled)
                    tcs.TrySetCanceled();
                else if constexpr (std::is_void_v<R>)
                    tcs.TrySetResult();
                else
                    tcs.TrySetResult(st->Get());
            });
        } else if constexpr (std::is_void_v<Raw>) {
            fn();
            tcs.TrySetResult();
        } else {
            tcs.TrySetResult(fn());
        }
    } catch (const TaskCanceledException&) {
        tcs.TrySetCanceled();
    } catch (...) {
        tcs.TrySetException(std::current_exception());
    }
}
}  // namespace detail

template <typename T>
template <typename F>
auto Task<T>::Run(F fn) {
    using R = typename detail::RunResult<F>::Type;
    TaskCompletionSource<R> tcs;
    auto task = tcs.Task();
    detail::ScheduleContinuation(TaskContinuation::ThreadPool, false,
                                 [tcs, fn = std::move(fn)]() mutable { detail::CompleteFrom(tcs, fn); });
    return task;
}

template <typename T>
template <typename F>
auto Task<T>::ContinueWith(F fn, TaskContinuation where) const {
    Require();
    Task self = *this;
    auto call = [fn = std::move(fn), self]() mutable { return fn(self); };
    using R = typename detail::RunResult<decltype(call)>::Type;
    TaskCompletionSource<R> tcs;
    auto task = tcs.Task();
    _state->AddContinuation(where,
                            [tcs, call = std::move(call)]() mutable { detail::CompleteFrom(tcs, call); });
    return task;
}

template <typename T>
Task<void> Task<T>::Delay(int ms) {
    TaskCompletionSource<void> tcs;
    auto task = tcs.Task();
    if (ms <= 0) {
        tcs.TrySetResult();
        return task;
    }
    detail::ScheduleDelay(std::chrono::milliseconds(ms), [tcs]() mutable { tcs.TrySetResult(); });
    return task;
}

template <typename T>
Task<void> Task<T>::WhenAll(std::vector<Task<void>> tasks) {
    struct Join {
        std::mutex m;
        std::size_t left;
        std::vector<Task<void>> tasks;
        TaskCompletionSource<void> tcs;
    };
    auto join = std::make_shared<Join>();
    join->left = tasks.size();
    join->tasks = tasks;
    auto result = join->tcs.Task();
    if (tasks.empty()) {
        join->tcs.TrySetResult();
        return result;
    }
    for (auto& t : tasks) {
        if (!t.IsValid()) throw std::logic_error("WhenAll of an empty task");
        t.StatePtr()->AddContinuation(TaskContinuation::Synchronous, [join] {
            {
                std::lock_guard lock(join->m);
                if (--join->left != 0) return;
            }
            for (auto& x : join->tasks)
                if (x.IsFaulted()) {
                    join->tcs.TrySetException(x.Exception());
                    return;
                }
            for (auto& x : join->tasks)
                if (x.IsCanceled()) {
                    join->tcs.TrySetCanceled();
                    return;
                }
            join->tcs.TrySetResult();
        });
    }
    return result;
}

}  // namespace Engine
