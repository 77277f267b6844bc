/*
 * Checks how work passes between worker threads, the main thread and frame-driven routines, then
 * the levelled task queue and the coroutine registry. QueueTest uses Step as its frame pump: a
 * posted action waits until a step drains it, so the tests compare state before and after a step.
 * Where the end depends on another thread they use StepUntil, which keeps stepping up to a time
 * limit. The TaskNode and TaskQueue tests need no scene; several keep the done callbacks and call
 * them by hand to decide when a level ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "framework/thread/CoroutineAsync.h"
#include "framework/thread/CoroutineUitlitys.h"
#include "framework/thread/TaskQueue.h"
#include "framework/thread/ThreadUtilitys.h"
#include "tests/core/Fixture.h"
#include "tests/support/FrameDriver.h"

using FoundationTest::SceneTest;
using Framework::Thread::ThreadUtilitys;

namespace {

class QueueTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        MakeApp();
        Step();  // the phases settle in the first frame
    }
    void TearDown() override {
        // The delay scheduler outlives a single test, and one test installs a lambda that refers
        // to its own local vector. Clearing it here, which also happens after a failed ASSERT,
        // keeps later tests from calling into a dead frame.
        ThreadUtilitys::SetDelayScheduler(nullptr);
        SceneTest::TearDown();
    }
    // Steps until pred holds, for work that finishes on other threads.
    bool StepUntil(const std::function<bool()>& pred, int maxMs = 5000) {
        // The result is false when the limit passes first, so callers wrap the call in ASSERT_TRUE
        // and stop there instead of checking half-finished state.
        return TestSupport::StepUntil([this] { Step(); }, pred, std::chrono::milliseconds(maxMs));
    }
};

TEST_F(QueueTest, ActionsFromAWorkerRunInOrderAndOneFailureDoesNotStopTheRest) {
    std::vector<std::string> ran;
    // Joining before the checks puts the three posts in the queue in a known order, while no step
    // has yet had a chance to run them.
    std::thread([&] {
        ThreadUtilitys::ToMainThread([&] { ran.push_back("first"); });
        ThreadUtilitys::ToMainThread([] { throw std::runtime_error("second failed"); });
        ThreadUtilitys::ToMainThread([&] { ran.push_back("third"); });
    }).join();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(ThreadUtilitys::PendingCount(), 3u);
    Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"}));
    // The exception from the second action is caught inside the drain and logged once, which is
    // why Step itself does not throw and "third" still runs.
    EXPECT_EQ(_console->Count("second failed"), 1u);
    EXPECT_EQ(_console->Texts(Engine::LogType::Exception).size(), 1u);
    EXPECT_EQ(ThreadUtilitys::PendingCount(), 0u);
}

TEST_F(QueueTest, AnActionPostedDuringTheDrainRunsOneFrameLater) {
    std::vector<int> frames;
    ThreadUtilitys::ToMainThread([&] {
        frames.push_back(Engine::Time::FrameCount());
        // Posted while the queue is being drained. If the drain also took new entries, both frame
        // numbers would be there after the first Step, and an action that keeps reposting itself
        // would hold up the frame.
        ThreadUtilitys::ToMainThread([&] { frames.push_back(Engine::Time::FrameCount()); });
    });
    Step();
    ASSERT_EQ(frames.size(), 1u);
    Step();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], frames[0] + 1);
}

TEST_F(QueueTest, PostsFromManyThreadsAllArrive) {
    std::atomic<int> sum{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                ThreadUtilitys::ToMainThread([&] { sum.fetch_add(1); });
        });
    // The workers must be done before the single Step below, which then has to drain 4 x 1000
    // actions in one go.
    for (auto& th : threads)
        th.join();
    Step();
    EXPECT_EQ(sum.load(), 4000);
}

// One row of the delay table: the delay asked for, and the milliseconds the scheduler should
// receive or one of the two markers.
struct DelayCase {
    float seconds;
    int scheduledMs;  // -1: posted at once; -2: refused
};

TEST_F(QueueTest, DelayedPostsWaitToTheMillisecond) {
    std::vector<std::pair<int, ThreadUtilitys::Action>> scheduled;
    ThreadUtilitys::SetDelayScheduler(
        [&](int ms, ThreadUtilitys::Action post) { scheduled.emplace_back(ms, post); });
    // Fractions must survive the conversion: 1.9 s arrives as 1900, not 1000. Below zero the
    // border lies at -1: -0.5 counts as no delay, while -1.0 and -3.0 are refused.
    std::vector<DelayCase> cases = {{0.0f, -1},   {0.5f, 500}, {0.9f, 900}, {1.9f, 1900},
                                    {2.7f, 2700}, {-0.5f, -1}, {-1.0f, -2}, {-3.0f, -2}};
    for (const auto& k : cases) {
        // The scheduler list and the console are shared by the rows, so both are emptied for the
        // counts below to belong to one row.
        scheduled.clear();
        _console->Clear();
        int ran = 0;
        ThreadUtilitys::ToMainThread(k.seconds, [&] { ++ran; });
        Step();
        if (k.scheduledMs == -1) {
            EXPECT_TRUE(scheduled.empty()) << k.seconds;
            EXPECT_EQ(ran, 1) << k.seconds;
        } else if (k.scheduledMs == -2) {
            EXPECT_TRUE(scheduled.empty()) << k.seconds;
            EXPECT_EQ(ran, 0) << k.seconds;
            // A refusal shows up as one logged exception; it does not reach the caller of
            // ToMainThread.
            EXPECT_EQ(_console->Texts(Engine::LogType::Exception).size(), 1u) << k.seconds;
        } else {
            ASSERT_EQ(scheduled.size(), 1u) << k.seconds;
            EXPECT_EQ(scheduled[0].first, k.scheduledMs) << k.seconds;
            EXPECT_EQ(ran, 0) << "not before the delay";
            // Calling the captured function plays the part of the timer running out; the Step
            // after it gives a posted action the frame it needs.
            scheduled[0].second();
            Step();
            EXPECT_EQ(ran, 1) << k.seconds;
        }
    }
}

TEST_F(QueueTest, TheRealTimerPostsAfterItsDelay) {
    std::atomic<bool> ran{false};
    // Taken before the post, so the measured span includes the full delay and the lower bound of
    // 50 ms holds however slow the machine is.
    auto start = std::chrono::steady_clock::now();
    ThreadUtilitys::ToMainThread(0.05f, [&] { ran = true; });
    ASSERT_TRUE(StepUntil([&] { return ran.load(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST_F(QueueTest, AsyncActionWorksOffTheMainThreadAndCallsBackOnIt) {
    auto mainId = std::this_thread::get_id();
    std::thread::id workId, backId;
    int result = 0;
    ThreadUtilitys::AsyncAction(
        [&] {
            workId = std::this_thread::get_id();
            return 21;
        },
        [&](int v) {
            backId = std::this_thread::get_id();
            // Set last, because a nonzero result is what ends the wait below; backId is then
            // already filled in. The 21 from the worker becomes 42.
            result = v * 2;
        });
    ASSERT_TRUE(StepUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_NE(workId, mainId);
    EXPECT_EQ(backId, mainId);
    // A failing function skips the callback and reports its error.
    std::atomic<bool> called{false};
    ThreadUtilitys::AsyncAction([]() -> int { throw std::runtime_error("work failed"); },
                                [&](int) { called = true; });
    // The log entry is the sign that the failed work has been dealt with; checking the flag before
    // it appears would prove nothing.
    ASSERT_TRUE(StepUntil([&] { return _console->Count("work failed") == 1; }));
    EXPECT_FALSE(called.load());
}

TEST_F(QueueTest, AsRoutineFollowsTheTask) {
    // One way for a task to end. A fault must surface as the routine's error, while a cancel ends
    // the routine without one.
    struct Case {
        const char* name;
        std::function<void(Engine::TaskCompletionSource<int>&)> finish;
        bool failsRoutine;
    };
    std::vector<Case> cases = {
        {"value", [](auto& t) { t.SetResult(1); }, false},
        {"fault", [](auto& t) { t.SetException(std::runtime_error("task broke")); }, true},
        {"cancel", [](auto& t) { t.SetCanceled(); }, false},
    };
    for (auto& k : cases) {
        _console->Clear();
        Engine::TaskCompletionSource<int> tcs;
        auto handle = ThreadUtilitys::StartCoroutine(ThreadUtilitys::AsRoutine(tcs.Task()));
        ASSERT_TRUE(handle) << k.name;
        // Three frames with the task still open show that the routine really waits; after finish,
        // one more frame has to be enough.
        Step(3);
        EXPECT_TRUE(handle.IsRunning()) << k.name;
        k.finish(tcs);
        Step();
        EXPECT_TRUE(handle.IsDone()) << k.name;
        EXPECT_EQ(static_cast<bool>(handle.Error()), k.failsRoutine) << k.name;
        EXPECT_EQ(_console->Count("task broke"), k.failsRoutine ? 1u : 0u) << k.name;
    }
}

TEST_F(QueueTest, AsTaskCompletesWhenTheRoutineEndsAndReusesItsAdapter) {
    int frames = 0;
    // The lambda needs a name that outlives its routines: a coroutine reaches the captures through
    // the closure object, so a temporary closure would leave frames dangling after the first
    // suspension.
    auto body = [&frames]() -> Engine::Routine {
        for (int i = 0; i < 3; ++i) {
            ++frames;
            co_await Engine::WaitForFrame{};
        }
    };
    auto task = ThreadUtilitys::AsTask(body());
    EXPECT_FALSE(task.IsCompleted());
    ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(frames, 3);
    // Taken after the first task has completed and its adapter has gone back to the pool, as the
    // baseline for the reuse checks below.
    std::size_t pooled = ThreadUtilitys::PooledAsyncCount();
    EXPECT_GE(pooled, 1u);
    // The handle form waits for a routine already running.
    auto running = ThreadUtilitys::StartCoroutine(body());
    auto second = ThreadUtilitys::AsTask(running);
    EXPECT_EQ(ThreadUtilitys::PooledAsyncCount(), pooled - 1) << "the adapter came from the pool";
    ASSERT_TRUE(StepUntil([&] { return second.IsCompleted(); }));
    EXPECT_TRUE(running.IsDone());
    // The adapter is handed back on completion, so the pool returns to its baseline instead of
    // growing with each call.
    EXPECT_EQ(ThreadUtilitys::PooledAsyncCount(), pooled);
}

TEST_F(QueueTest, AsTaskFailsWithTheRoutineOrWhenItCannotRun) {
    auto failing = []() -> Engine::Routine {
        co_await Engine::WaitForFrame{};
        throw std::runtime_error("routine broke");
    };
    auto task = ThreadUtilitys::AsTask(failing());
    ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
    EXPECT_TRUE(task.IsFaulted());
    // The routine's exception text travels into the task unchanged.
    EXPECT_EQ(task.ErrorMessage(), "routine broke");
    // A routine stopped by its owner has ended: the task completes.
    auto endless = []() -> Engine::Routine {
        for (;;)
            co_await Engine::WaitForFrame{};
    };
    auto handle = ThreadUtilitys::StartCoroutine(endless());
    auto ended = ThreadUtilitys::AsTask(handle);
    // Gives the routine and the bridge that watches it a frame before the stop, so a running
    // routine is what gets stopped.
    Step();
    ThreadUtilitys::StartCoroutine(handle);  // the overload that stops
    ASSERT_TRUE(StepUntil([&] { return ended.IsCompleted(); }));
    EXPECT_TRUE(ended.IsCompletedSuccessfully());
    // The bridge itself stopped (its host goes inactive): canceled, no worker left blocked.
    auto cut = ThreadUtilitys::AsTask(endless());
    Step();
    // Deactivating the host ends the bridge while the endless routine has not finished, so the
    // task reports canceled and not success, unlike the stop through the handle above.
    Framework::Core::Global::MainObject()->SetActive(false);
    ASSERT_TRUE(StepUntil([&] { return cut.IsCompleted(); }));
    EXPECT_TRUE(cut.IsCanceled()) << static_cast<int>(cut.Status()) << " " << cut.ErrorMessage();
    // With the host inactive the routine cannot run: the task fails at once.
    Framework::Core::Global::MainObject()->SetActive(false);
    auto never = ThreadUtilitys::AsTask(endless());
    // Checked without a Step in between: the failure has to be there when AsTask returns.
    EXPECT_TRUE(never.IsFaulted());
}

// ---- TaskNode / TaskQueue ----

TEST(TaskNodeTest, ANodeWithoutActionsIsDoneAtOnce) {
    // This node is never started, so the single done counted below comes from the shared one. The
    // null action is not stored, hence a Count of zero.
    TaskNode node(nullptr, 3);
    int done = 0;
    node.OnDone.Subscribe([&] { ++done; });
    auto shared = std::make_shared<TaskNode>(nullptr, 3);
    shared->OnDone.Subscribe([&] { ++done; });
    shared->Start();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(node.Count(), 0u);
}

TEST(TaskNodeTest, EveryActionRunsOnceAndDoneComesAfterTheLast) {
    std::vector<std::string> log;
    TaskNode::DoneAction doneB, doneC;
    auto node = std::make_shared<TaskNode>(
        [&](TaskNode::DoneAction d) {
            log.push_back("A");
            d();  // at once
            // If repeated calls counted, A would use up the completions of B or C and done would
            // come too early.
            d();  // a second call does not count
        },
        1);
    node->AddAction([&](TaskNode::DoneAction d) {
        log.push_back("B");
        doneB = d;
    });
    node->AddAction([&](TaskNode::DoneAction d) {
        log.push_back("C");
        doneC = d;
    });
    node->AddAction(nullptr);
    node->OnDone.Subscribe([&] { log.push_back("done"); });
    node->Start();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C"}));
    // A has finished during Start and the null action was not added, which leaves B and C open.
    EXPECT_EQ(node->Count(), 2u);
    // The join makes this completion visible before the log is read; with B still open, done must
    // not appear yet.
    std::thread([&] { doneC(); }).join();  // any thread
    EXPECT_EQ(log.back(), "C");
    doneB();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C", "done"}));
    doneB();
    EXPECT_EQ(log.size(), 4u) << "done is raised once";
}

TEST(TaskQueueTest, LevelsRunFromHighestToLowestThenDone) {
    TaskQueue q;
    std::vector<std::string> log;
    std::vector<TaskNode::DoneAction> pending;
    // Builds an action that logs its name and parks its done callback. The name is captured by
    // copy because the action outlives this call; log and pending are shared by reference.
    auto later = [&](std::string name) {
        return [&, name](TaskNode::DoneAction d) {
            log.push_back(name);
            pending.push_back(d);
        };
    };
    q.AddTask(later("1"), 1);
    q.AddTask(later("5a"), 5);
    q.AddTask(later("3"), 3);
    q.AddTask(later("5b"), 5);
    EXPECT_EQ(q.Count(), 3) << "same level, one node";
    q.OnDone.Subscribe([&] { log.push_back("done"); });
    q.Start();
    EXPECT_EQ(log, (std::vector<std::string>{"5a", "5b"})) << "one level runs side by side";
    // Levels 3 and 1 are left: the running node has already been taken out of the queue.
    EXPECT_EQ(q.Count(), 2);
    auto finish = [&] {
        // The callbacks are moved out first, because the last one starts the next level, whose
        // actions push into pending while this loop is still running.
        auto ds = std::move(pending);
        pending.clear();
        for (auto& d : ds)
            d();
    };
    finish();
    EXPECT_EQ(log.back(), "3");
    finish();
    EXPECT_EQ(log.back(), "1");
    finish();
    EXPECT_EQ(log, (std::vector<std::string>{"5a", "5b", "3", "1", "done"}));
}

TEST(TaskQueueTest, EmptyQueueIsDoneAtOnceAndSynchronousActionsChain) {
    TaskQueue empty;
    int done = 0;
    empty.OnDone.Subscribe([&] { ++done; });
    empty.Start();
    EXPECT_EQ(done, 1);

    TaskQueue q;
    std::vector<int> order;
    // The levels are added out of order and each action finishes at once, so the whole chain 9, 4,
    // 2 runs inside Start. The 0 marks done, which is why its subscription must come first.
    for (int level : {2, 9, 4})
        q.AddTask(
            [&order, level](TaskNode::DoneAction d) {
                order.push_back(level);
                d();
            },
            level);
    q.OnDone.Subscribe([&] { order.push_back(0); });
    q.Start();
    EXPECT_EQ(order, (std::vector<int>{9, 4, 2, 0}));
}

TEST(TaskQueueTest, ATaskForARunningLevelGetsAFreshNodeAndRemoveAtDropsANode) {
    TaskQueue q;
    std::vector<std::string> log;
    TaskNode::DoneAction finishRunning;
    q.AddTask(
        [&](TaskNode::DoneAction d) {
            log.push_back("running");
            finishRunning = d;
        },
        5);
    q.AddTask(
        [&](TaskNode::DoneAction d) {
            log.push_back("low");
            d();
        },
        1);
    q.AddTask(
        [&](TaskNode::DoneAction d) {
            log.push_back("removed");
            d();
        },
        3);
    EXPECT_TRUE(q.RemoveAt(q.NodeAt(3)));
    // After the removal there is no node at level 3, so the second attempt has nothing to drop and
    // says so.
    EXPECT_FALSE(q.RemoveAt(q.NodeAt(3)));
    q.Start();
    // Level 5 is running and its node has left the queue, so this action gets a new node at the
    // same level. It runs before "low" because 5 is still the highest waiting level.
    q.AddTask(
        [&](TaskNode::DoneAction d) {
            log.push_back("joined late");
            d();
        },
        5);
    finishRunning();
    EXPECT_EQ(log, (std::vector<std::string>{"running", "joined late", "low"}));
}

// ---- CoroutineUitlitys ----

class RegistryTest : public SceneTest {};

TEST_F(RegistryTest, RoutinesAreNumberedAndForgottenWhenGone) {
    Framework::Common::CoroutineUitlitys reg;
    auto twoFrames = []() -> Engine::Routine {
        co_await Engine::WaitForFrame{};
        co_await Engine::WaitForFrame{};
    };
    {
        // The handle lives only in this block. Once it is gone and the routine has ended, number 0
        // still exists but gives an empty handle, whereas number 5 was never given out and throws.
        auto h = reg.Start(twoFrames());
        ASSERT_TRUE(h);
        EXPECT_EQ(reg.Item(0), h);
        EXPECT_EQ(Engine::GameObject::Find("[CoroutineUitlitys]"), reg.Obj()->GetGameObject());
    }
    Step(3);
    EXPECT_FALSE(reg.Item(0)) << "finished and released";
    EXPECT_THROW(reg.Item(5), std::out_of_range);
}

TEST_F(RegistryTest, StopAllEndsEveryRoutineAndRemovesTheHost) {
    Framework::Common::CoroutineUitlitys reg;
    int ticks = 0;
    auto forever = [&ticks]() -> Engine::Routine {
        for (;;) {
            ++ticks;
            co_await Engine::WaitForFrame{};
        }
    };
    auto a = reg.Start(forever());
    auto b = reg.Start(forever());
    Step();
    bool called = false;
    reg.StopAll([&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_TRUE(a.IsDone());
    EXPECT_TRUE(b.IsDone());
    EXPECT_EQ(Engine::GameObject::Find("[CoroutineUitlitys]"), nullptr);
    // Taken after StopAll; a routine that survived it would raise the count in the next two
    // frames.
    int before = ticks;
    Step(2);
    EXPECT_EQ(ticks, before);
    EXPECT_THROW(reg.Item(0), std::out_of_range) << "the list is cleared";
    auto c = reg.Start(forever());
    EXPECT_TRUE(c);
    // The two stopped routines had numbers 0 and 1, so the new one gets 2: clearing the list does
    // not restart the numbering, and an old number cannot reach a new routine.
    EXPECT_EQ(reg.Item(2), c) << "numbers keep counting";
    EXPECT_NE(Engine::GameObject::Find("[CoroutineUitlitys]"), nullptr) << "the host is made again";
}

}  // namespace
