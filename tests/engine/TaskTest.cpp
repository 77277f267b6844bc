// Platform tasks: results, errors, continuations, coroutines and their threads.
#include <atomic>
#include <thread>

#include "EngineTestSupport.h"
#include "engine/core/MainThread.h"
#include "engine/core/Task.h"

using namespace Engine;
using namespace EngineTest;

namespace {
// Passed to Wait where another thread has to finish the work. The bound matters only if a task
// hangs: Wait then returns false and the assertion fails instead of blocking the test run.
constexpr auto kLong = std::chrono::seconds(10);  // upper bound for worker work, never reached normally

class TaskTest : public EngineFixture {};

// If t failed or was canceled, co_await throws here and the returned task takes over the error,
// which is what lets it pass through a chain.
Task<int> AddOne(Task<int> t) {
    int v = co_await t;
    co_return v + 1;
}

// Collects the thread ids seen before and after an await. Add takes the lock because the two calls
// may come from different threads; the tests read ids without it, once the coroutine has finished.
struct ThreadRecord {
    std::mutex m;
    std::vector<std::thread::id> ids;
    void Add() {
        std::lock_guard lock(m);
        ids.push_back(std::this_thread::get_id());
    }
};

// The body starts at once on the calling thread, so ids[0] is the caller and ids[1] is whichever
// thread resumed it. rec is a plain pointer and must outlive the coroutine.
Task<int> AwaitAndRecord(Task<int> t, ThreadRecord* rec) {
    rec->Add();
    int v = co_await t;
    rec->Add();
    co_return v * 2;
}
}  // namespace

TEST_F(TaskTest, StatesOfCompletedTasks) {
    struct Case {
        const char* name;
        Task<int> task;
        TaskStatus status;
    };
    TaskCompletionSource<int> pending;
    const std::vector<Case> cases = {
        {"result", Task<int>::FromResult(3), TaskStatus::RanToCompletion},
        {"exception", Task<int>::FromException(std::runtime_error("bad")), TaskStatus::Faulted},
        {"canceled", Task<int>::FromCanceled(), TaskStatus::Canceled},
        {"pending", pending.Task(), TaskStatus::Running},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.task.Status(), c.status);
        EXPECT_EQ(c.task.IsCompleted(), c.status != TaskStatus::Running);
        EXPECT_EQ(c.task.IsFaulted(), c.status == TaskStatus::Faulted);
        EXPECT_EQ(c.task.IsCanceled(), c.status == TaskStatus::Canceled);
    }
    // The checks from here on address the rows by index, so the order of the table matters.
    EXPECT_EQ(cases[0].task.Result(), 3);
    EXPECT_THROW(cases[1].task.Result(), std::runtime_error);
    EXPECT_EQ(cases[1].task.ErrorMessage(), "bad");
    EXPECT_THROW(cases[2].task.Result(), TaskCanceledException);
    EXPECT_FALSE(cases[3].task.Wait(std::chrono::milliseconds(1)));
    pending.SetResult(8);
    // A task can be completed once. SetResult throws on a second attempt while the Try form
    // returns false, and the value 8 stays in place.
    EXPECT_THROW(pending.SetResult(9), std::logic_error);
    EXPECT_FALSE(pending.TrySetException(std::make_exception_ptr(std::runtime_error("late"))));
    // The copy in the table shares its state with the source, so it sees the result set after the
    // copy was made.
    EXPECT_EQ(cases[3].task.Result(), 8);
    EXPECT_FALSE(Task<int>().IsValid());
    EXPECT_THROW(Task<int>().Result(), std::logic_error);
}

TEST_F(TaskTest, RunExecutesOnAPoolThreadAndContinueWithChains) {
    auto main = std::this_thread::get_id();
    // Atomic because the worker writes it and this thread reads it.
    std::atomic<bool> onWorker{false};
    Task<int> t = Task<>::Run([&] {
        onWorker = std::this_thread::get_id() != main;
        return 20;
    });
    Task<int> doubled = t.ContinueWith([](Task<int> prev) { return prev.Result() * 2; });
    Task<> last = doubled.ContinueWith([](Task<int> prev) {
        // A throw in a continuation faults the task it returns, so a wrong value shows up as an
        // unsuccessful "last".
        if (prev.Result() != 40) throw std::runtime_error("wrong value");
    });
    // Waiting for the end of the chain covers t and doubled too. No Step runs in this test, so the
    // chain must finish while the main thread merely waits.
    ASSERT_TRUE(last.Wait(kLong));
    EXPECT_TRUE(last.IsCompletedSuccessfully());
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(doubled.Result(), 40);

    Task<int> failing = Task<>::Run([]() -> int { throw std::runtime_error("worker error"); });
    Task<int> recovered =
        failing.ContinueWith([](Task<int> prev) { return prev.IsFaulted() ? -1 : prev.Result(); });
    EXPECT_EQ(recovered.Result(), -1);
    EXPECT_EQ(failing.ErrorMessage(), "worker error");

    // A function returning a task is unwrapped.
    Task<int> unwrapped = Task<>::Run([] { return AddOne(Task<int>::FromResult(1)); });
    EXPECT_EQ(unwrapped.Result(), 2);
}

TEST_F(TaskTest, AwaitOnTheMainThreadResumesOnTheMainThreadInAFrame) {
    ThreadRecord rec;
    TaskCompletionSource<int> tcs;
    Task<int> outer = AwaitAndRecord(tcs.Task(), &rec);
    // Completed from a worker thread while the coroutine waits.
    std::thread([&] { tcs.SetResult(21); }).join();
    // The join above guarantees that SetResult has already returned, so an unfinished task here
    // means the resume was queued and not run on the completing thread.
    EXPECT_FALSE(outer.IsCompleted()) << "the continuation waits for the main-thread drain";
    EXPECT_EQ(MainThread::Pending(), 1u);
    runtime->Step(0.02f);
    ASSERT_TRUE(outer.IsCompleted());
    EXPECT_EQ(outer.Result(), 42);
    ASSERT_EQ(rec.ids.size(), 2u);
    EXPECT_EQ(rec.ids[0], std::this_thread::get_id());
    EXPECT_EQ(rec.ids[1], std::this_thread::get_id());
}

TEST_F(TaskTest, AwaitOffTheMainThreadResumesOnAPoolThread) {
    ThreadRecord rec;
    TaskCompletionSource<int> tcs;
    // Start the coroutine on a plain thread: its continuation has no main-thread context.
    Task<int> outer;
    std::thread([&] { outer = AwaitAndRecord(tcs.Task(), &rec); }).join();
    // Completed from the main thread on purpose: where the coroutine resumes depends on the thread
    // that began the await, not on the one that sets the result.
    tcs.SetResult(5);
    ASSERT_TRUE(outer.Wait(kLong));
    EXPECT_EQ(outer.Result(), 10);
    EXPECT_EQ(MainThread::Pending(), 0u);
    ASSERT_EQ(rec.ids.size(), 2u);
    EXPECT_NE(rec.ids[1], std::this_thread::get_id());
}

TEST_F(TaskTest, WithoutARuntimeTheMainThreadIsNoContext) {
    // Must come before the coroutine starts, as the await then finds no runtime whose frames could
    // resume it.
    runtime.reset();
    ThreadRecord rec;
    TaskCompletionSource<int> tcs;
    Task<int> outer = AwaitAndRecord(tcs.Task(), &rec);
    tcs.SetResult(1);
    ASSERT_TRUE(outer.Wait(kLong)) << "resumed on the pool, nobody needs to drain";
    EXPECT_EQ(outer.Result(), 2);
}

TEST_F(TaskTest, ErrorsPropagateThroughAwaitChains) {
    TaskCompletionSource<int> tcs;
    Task<int> chain = AddOne(AddOne(tcs.Task()));
    tcs.SetException(std::runtime_error("root cause"));
    // Both awaits began on the main thread, so their resumes need frames; a plain Wait would block
    // the thread that has to run them.
    runtime->RunUntil([&] { return chain.IsCompleted(); }, 10);
    ASSERT_TRUE(chain.IsFaulted());
    EXPECT_EQ(chain.ErrorMessage(), "root cause");
}

TEST_F(TaskTest, DelayCompletesLaterAndWhenAllJoins) {
    Task<> immediate = Task<>::Delay(0);
    EXPECT_TRUE(immediate.IsCompleted());
    // Only checked for being unfinished; the test does not wait for it.
    Task<> longOne = Task<>::Delay(60000);
    EXPECT_FALSE(longOne.IsCompleted());
    Task<> shortOne = Task<>::Delay(5);
    EXPECT_TRUE(shortOne.Wait(kLong));

    TaskCompletionSource<> a, b;
    Task<> all = Task<>::WhenAll({a.Task(), b.Task()});
    a.SetResult();
    // One finished task is not enough. The join ends when b does, and takes over its error.
    EXPECT_FALSE(all.IsCompleted());
    b.SetException(std::runtime_error("b failed"));
    ASSERT_TRUE(all.Wait(kLong));
    EXPECT_TRUE(all.IsFaulted());
    EXPECT_EQ(all.ErrorMessage(), "b failed");
    // With nothing to wait for, the join is complete from the start.
    EXPECT_TRUE(Task<>::WhenAll({}).IsCompletedSuccessfully());
}

TEST_F(TaskTest, ContinuationContextsRunWhereAsked) {
    struct Case {
        const char* name;
        TaskContinuation where;
        bool onMainAfterStep;  // runs only in the drain of a frame
    };
    for (const Case& c : {Case{"main thread", TaskContinuation::MainThread, true},
                          Case{"captured on main", TaskContinuation::Captured, true},
                          Case{"pool", TaskContinuation::ThreadPool, false}}) {
        SCOPED_TRACE(c.name);
        TaskCompletionSource<int> tcs;
        std::atomic<bool> ran{false};
        // Not atomic, but read only after the continuation has run: after Step on this same
        // thread, or after Wait has seen the pool task finish.
        std::thread::id where;
        Task<> cont = tcs.Task().ContinueWith(
            [&](Task<int>) {
                where = std::this_thread::get_id();
                ran = true;
            },
            c.where);
        tcs.SetResult(1);
        if (c.onMainAfterStep) {
            // Even though SetResult is called on the main thread, the continuation does not run
            // inside it. The pool row has no such check, since its continuation may already have
            // run by now.
            EXPECT_FALSE(ran.load());
            runtime->Step(0.02f);
            EXPECT_TRUE(ran.load());
            EXPECT_EQ(where, std::this_thread::get_id());
        } else {
            ASSERT_TRUE(cont.Wait(kLong));
            EXPECT_NE(where, std::this_thread::get_id());
        }
    }
}

TEST_F(TaskTest, AsyncOperationAsTaskAndCompletionEvent) {
    auto op = std::make_shared<ManualAsyncOperation>();
    int events = 0;
    op->Completed().Subscribe([&](AsyncOperation& o) {
        ++events;
        EXPECT_TRUE(o.IsDone());
    });
    Task<> t = op->AsTask();
    op->SetProgress(0.5f);
    EXPECT_FLOAT_EQ(op->Progress(), 0.5f);
    EXPECT_FALSE(t.IsCompleted());
    op->Complete();
    // The second call must change nothing, so the event count stays at 1.
    op->Complete();
    EXPECT_EQ(events, 1);
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    // Checked without a Step: the task is completed within Complete itself, not in a later frame.
    EXPECT_TRUE(t.IsCompletedSuccessfully());
    bool late = false;
    op->OnCompleted([&](AsyncOperation&) { late = true; });
    EXPECT_TRUE(late) << "subscribing after completion calls at once";
}
