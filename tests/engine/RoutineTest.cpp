// Engine routines: every wait kind, synchronous start, stopping, errors, hosts, invokes.
#include <functional>

#include "EngineTestSupport.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

using namespace Engine;
using namespace EngineTest;

namespace {

// Gives the text Mark puts after the frame number, so a test can state the exact moment of a
// resume as one string such as "resumed@3:Routines". A phase without a case of its own becomes
// "other", which no expected line contains, so a resume in such a phase fails the comparison.
const char* PhaseName(Runtime::Phase p) {
    switch (p) {
        case Runtime::Phase::Idle:
            return "Idle";
        case Runtime::Phase::Routines:
            return "Routines";
        case Runtime::Phase::EndOfFrame:
            return "EndOfFrame";
        case Runtime::Phase::Update:
            return "Update";
        default:
            return "other";
    }
}

// "<tag>@<frame>:<phase>"
void Mark(const std::string& tag) {
    // Frame and phase are read at the moment of the call, so Mark belongs directly after the wait
    // being measured, and it needs a current Runtime.
    Journal::Get().Add(tag + "@" + std::to_string(Time::FrameCount()) + ":" +
                       PhaseName(Runtime::Current()->CurrentPhase()));
}

// Writes a line when destroyed: shows that a routine frame was torn down.
struct Guard {
    std::string name;
    explicit Guard(std::string n) : name(std::move(n)) {}
    // Passing a Guard by value to a coroutine moves it from the parameter into the routine frame.
    // The exchange leaves the source name empty, so that the source is destroyed silently and
    // "<name>.destroyed" is written once, for the copy that lives in the frame.
    Guard(Guard&& o) noexcept : name(std::exchange(o.name, {})) {}
    ~Guard() {
        if (!name.empty()) Journal::Get().Add(name + ".destroyed");
    }
};

// Runs test code inside the Update phase of a frame. That phase comes before Routines, so a
// condition set here can release a waiting routine in the same frame. With an empty fn it does
// nothing.
struct Driver : MonoBehaviour {
    std::function<void()> fn;
    void Update() override {
        if (fn) fn();
    }
};

// Waits n frames in a row; with n = 0 it ends without suspending.
Routine Frames(int n) {
    for (int i = 0; i < n; ++i)
        co_await NextFrame();
}
Routine RNext() {
    co_await NextFrame();
    Mark("resumed");
}
Routine RNull() {
    co_await nullptr;
    Mark("resumed");
}
Routine RFrame() {
    co_await WaitForFrame{};
    Mark("resumed");
}
Routine REnd() {
    co_await WaitForEndOfFrame{};
    Mark("resumed");
}
Routine RSeconds(float s) {
    co_await WaitForSeconds{s};
    Mark("resumed");
}
Routine RRealtime(float s) {
    co_await WaitForSecondsRealtime{s};
    Mark("resumed");
}
Routine RUntil(std::shared_ptr<bool> flag) {
    auto ready = [flag] { return *flag; };  // named: see the note in Routine.h
    co_await WaitUntil(ready);
    Mark("resumed");
}
Routine RWhile(std::shared_ptr<bool> flag) {
    // The predicate is the negation of the flag, so setting the flag to true releases this routine
    // just as it releases RUntil.
    auto waiting = [flag] { return !*flag; };
    co_await WaitWhile(waiting);
    Mark("resumed");
}
Routine RNested(int n) {
    // The nested routine is a temporary of this await, so its frame belongs to the outer frame and
    // goes away with it.
    co_await Frames(n);
    Mark("resumed");
}
// Unlike RNested, this waits for a routine that was already started through a host; the handle is
// only used to learn of its end.
Routine RHandle(Coroutine other) {
    co_await other;
    Mark("resumed");
}
Routine RTask(Task<int> t) {
    int v = co_await t;
    Mark("resumed");
    // Written after the resume line, so the resume stays the first line in the journal.
    Journal::Get().Add("value " + std::to_string(v));
}
// The shared_ptr parameter is kept in the routine frame, so the operation lives at least as long
// as the wait. ROpRef holds a plain pointer instead, and its caller must keep the operation alive.
Routine ROp(std::shared_ptr<ManualAsyncOperation> op) {
    co_await op;
    Mark("resumed");
}
Routine ROpRef(ManualAsyncOperation* op) {
    co_await *op;
    Mark("resumed");
}

class RoutineTest : public EngineFixture {
protected:
    Host* NewHost(const char* name = "host") { return GameObject::Create(name)->AddComponent<Host>(); }
    Driver* NewDriver(std::function<void()> fn) {
        auto* d = GameObject::Create("driver")->AddComponent<Driver>();
        d->fn = std::move(fn);
        return d;
    }
};

}  // namespace

TEST_F(RoutineTest, EveryWaitResumesInTheExpectedFrameAndPhase) {
    // State shared by a case's routine and its Update action. A fresh one is made for each case,
    // so a flag or a completed task from one row can't release the next.
    struct Env {
        std::shared_ptr<bool> flag = std::make_shared<bool>(false);
        TaskCompletionSource<int> tcs;
        std::shared_ptr<ManualAsyncOperation> op = std::make_shared<ManualAsyncOperation>();
        Host* host = nullptr;
    };
    struct Case {
        const char* name;
        float timeScale;
        std::function<Routine(Env&)> make;
        std::function<void(Env&)> onUpdate;  // called from an Update each frame
        int frame;                           // 0: resumed synchronously inside StartCoroutine
        const char* phase;
    };
    // Limits an action to the Update of one frame. Without the frame check it would run in every
    // Update until the routine ends. The action is captured by value because the returned function
    // outlives this call.
    auto at = [](int frame, std::function<void(Env&)> f) {
        return [frame, f](Env& e) {
            if (Time::FrameCount() == frame) f(e);
        };
    };
    const std::vector<Case> cases = {
        {"NextFrame", 1, [](Env&) { return RNext(); }, nullptr, 1, "Routines"},
        {"co_await nullptr", 1, [](Env&) { return RNull(); }, nullptr, 1, "Routines"},
        {"WaitForFrame", 1, [](Env&) { return RFrame(); }, nullptr, 1, "Routines"},
        {"WaitForEndOfFrame", 1, [](Env&) { return REnd(); }, nullptr, 1, "EndOfFrame"},
        {"WaitForSeconds 0 waits a frame", 1, [](Env&) { return RSeconds(0); }, nullptr, 1, "Routines"},
        // dt 0.1: game time 0.1, 0.2, 0.3 ...
        {"WaitForSeconds 0.25", 1, [](Env&) { return RSeconds(0.25f); }, nullptr, 3, "Routines"},
        // scale 0.5: game time 0.05 per frame, 0.25 at frame 5
        {"WaitForSeconds 0.22 at half speed", 0.5f, [](Env&) { return RSeconds(0.22f); }, nullptr, 5,
         "Routines"},
        {"WaitForSecondsRealtime ignores the scale", 0.5f, [](Env&) { return RRealtime(0.25f); }, nullptr, 3,
         "Routines"},
        {"WaitUntil", 1, [](Env& e) { return RUntil(e.flag); }, at(4, [](Env& e) { *e.flag = true; }), 4,
         "Routines"},
        {"WaitWhile", 1, [](Env& e) { return RWhile(e.flag); }, at(4, [](Env& e) { *e.flag = true; }), 4,
         "Routines"},
        {"WaitUntil already true", 1,
         [](Env& e) {
             *e.flag = true;
             // The flag is already true when StartCoroutine first tests the predicate, so the
             // routine runs through before any Step: frame 0, phase Idle.
             return RUntil(e.flag);
         },
         nullptr, 0, "Idle"},
        {"nested routine", 1, [](Env&) { return RNested(2); }, nullptr, 2, "Routines"},
        {"handle of a running routine", 1,
         [](Env& e) {
             // The other routine must be started first so that the handle refers to a running one.
             // It ends in frame 3, and the waiting routine is expected to go on in that same frame
             // and phase.
             Coroutine other = e.host->StartCoroutine(Frames(3));
             return RHandle(other);
         },
         nullptr, 3, "Routines"},
        {"task", 1, [](Env& e) { return RTask(e.tcs.Task()); }, at(2, [](Env& e) { e.tcs.SetResult(42); }), 2,
         "Routines"},
        {"completed task", 1, [](Env&) { return RTask(Task<int>::FromResult(5)); }, nullptr, 0, "Idle"},
        {"async operation", 1, [](Env& e) { return ROp(e.op); }, at(3, [](Env& e) { e.op->Complete(); }), 3,
         "Routines"},
        {"async operation by reference", 1, [](Env& e) { return ROpRef(e.op.get()); },
         at(3, [](Env& e) { e.op->Complete(); }), 3, "Routines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old runtime is destroyed before the new one is built; assignment alone would
        // construct the new one while the old still existed. The expected frames count from the
        // start of a runtime, so each case needs its own.
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        Journal::Get().Clear();
        // Set for every row, so that a 0.5 row does not slow down the one after it.
        Time::SetTimeScale(c.timeScale);
        Env env;
        env.host = NewHost();
        // The Driver refers to env by reference. This holds because the test steps the runtime
        // only inside the iteration that owns env.
        if (c.onUpdate) NewDriver([&env, f = c.onUpdate] { f(env); });
        Coroutine h = env.host->StartCoroutine(c.make(env));
        ASSERT_TRUE(h);
        // Stops as soon as the routine ends, and not at all for the frame 0 cases. The limit of 20
        // makes a routine that never resumes fail at the check for empty lines instead of looping
        // forever.
        for (int i = 0; i < 20 && h.IsRunning(); ++i)
            runtime->Step(0.1f);
        auto lines = Journal::Get().Take();
        ASSERT_FALSE(lines.empty());
        // Only the first line is compared, since the task cases add a "value" line after it.
        EXPECT_EQ(lines[0], "resumed@" + std::to_string(c.frame) + ":" + c.phase);
        EXPECT_TRUE(h.IsDone());
        EXPECT_FALSE(h.IsStopped());
    }
    EXPECT_EQ(console.CountType(LogType::Exception), 0);
}

TEST_F(RoutineTest, TaskValueIsReturnedToTheRoutine) {
    auto* host = NewHost();
    TaskCompletionSource<int> tcs;
    host->StartCoroutine(RTask(tcs.Task()));
    runtime->Step(0.1f);
    // Set between two steps, after frame 1 is over. The routine does not continue inside SetResult
    // but in the Routines phase of frame 2.
    tcs.SetResult(17);
    runtime->Step(0.1f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"resumed@2:Routines", "value 17"}));
}

namespace {
Routine TwoSteps() {
    Journal::Get().Add("first");
    co_await NextFrame();
    Journal::Get().Add("second");
}
}  // namespace

TEST_F(RoutineTest, StartRunsTheBodySynchronouslyUpToTheFirstWait) {
    auto* host = NewHost();
    Coroutine h = host->StartCoroutine(TwoSteps());
    // Taken before any Step, so "first" can only have been written inside StartCoroutine.
    EXPECT_EQ(Journal::Get().Take(), Lines({"first"}));
    EXPECT_TRUE(h.IsRunning());
    EXPECT_EQ(host->RunningCoroutineCount(), 1u);
    EXPECT_EQ(runtime->RoutineCount(), 1u);
    int completions = 0;
    h.Completed().Subscribe([&] { ++completions; });
    runtime->Step(0.1f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"second"}));
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(completions, 1);
    // A further frame after the end shows that the completion event is not raised again.
    runtime->Step(0.1f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(host->RunningCoroutineCount(), 0u);
    EXPECT_EQ(runtime->RoutineCount(), 0u);
    bool late = false;
    h.OnCompleted([&] { late = true; });
    EXPECT_TRUE(late) << "OnCompleted after the end calls at once";
}

namespace {
// Calling this only creates the frame; the body begins in StartCoroutine. If the routine is
// refused, *ran stays false, yet destroying the frame still destroys g and writes its line. The
// shared flag outlives the frame, so the test can read it afterwards.
Routine Guarded(Guard g, std::shared_ptr<bool> ran) {
    *ran = true;
    co_await NextFrame();
    Journal::Get().Add(g.name + ".continued");
}
}  // namespace

TEST_F(RoutineTest, HostsThatCannotRunRoutinesStartNothing) {
    struct Case {
        const char* name;
        std::function<Host*()> make;
    };
    // Tries to start a routine from its own OnDestroy, a moment that the table below can't set up
    // from outside.
    struct DestroyingHost : Host {
        std::shared_ptr<bool> ran = std::make_shared<bool>(false);
        Coroutine got;
        void OnDestroy() override { got = StartCoroutine(Guarded(Guard("d"), ran)); }
    };
    const std::vector<Case> cases = {
        {"inactive object",
         [&] {
             auto* h = NewHost();
             h->GetGameObject()->SetActive(false);
             return h;
         }},
        {"inactive parent",
         [&] {
             auto* p = GameObject::Create("p");
             auto* h = NewHost();
             h->GetTransform()->SetParent(p->GetTransform());
             p->SetActive(false);
             return h;
         }},
        {"disabled behaviour",
         [&] {
             auto* h = NewHost();
             h->SetEnabled(false);
             return h;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal::Get().Clear();
        Host* h = c.make();
        auto ran = std::make_shared<bool>(false);
        Coroutine co = h->StartCoroutine(Guarded(Guard("g"), ran));
        EXPECT_FALSE(co);
        EXPECT_FALSE(co.IsRunning());
        EXPECT_FALSE(*ran);
        EXPECT_EQ(Journal::Get().Take(), Lines({"g.destroyed"})) << "the body is dropped";
    }
    auto* d = GameObject::Create("dying")->AddComponent<DestroyingHost>();
    // Copied out first, because d must not be used once its object has been destroyed.
    auto ran = d->ran;
    Object::DestroyImmediate(d->GetGameObject());
    EXPECT_FALSE(*ran) << "a host being destroyed starts nothing";
}

TEST_F(RoutineTest, StoppingEndsTheRoutineAndTearsDownNestedFrames) {
    // One way to end a running routine per row. They differ in who asks for the stop, but all must
    // leave the same handle state and the same journal lines.
    struct Case {
        const char* name;
        std::function<void(Host*, Coroutine&)> stop;
    };
    const std::vector<Case> cases = {
        {"StopCoroutine", [](Host* h, Coroutine& c) { h->StopCoroutine(c); }},
        {"handle Stop", [](Host*, Coroutine& c) { c.Stop(); }},
        {"StopAllCoroutines", [](Host* h, Coroutine&) { h->StopAllCoroutines(); }},
        {"disable host", [](Host* h, Coroutine&) { h->SetEnabled(false); }},
        {"deactivate object", [](Host* h, Coroutine&) { h->GetGameObject()->SetActive(false); }},
        {"destroy host", [](Host* h, Coroutine&) { Object::DestroyImmediate(h); }},
        {"destroy object deferred", [](Host* h, Coroutine&) { Object::Destroy(h->GetGameObject()); }},
    };
    struct Local {
        // Takes five frames. The test runs 1 + 4 = 5 of them, so an unstopped Inner would reach
        // "inner.continued" in the last one, and the line comparison would notice.
        static Routine Inner(Guard) {
            for (int i = 0; i < 5; ++i)
                co_await NextFrame();
            Journal::Get().Add("inner.continued");
        }
        static Routine Outer(Guard) {
            co_await Inner(Guard("inner"));
            Journal::Get().Add("outer.continued");
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal::Get().Clear();
        Host* h = NewHost();
        Coroutine co = h->StartCoroutine(Local::Outer(Guard("outer")));
        ASSERT_TRUE(co.IsRunning());
        runtime->Step(0.1f);
        // Must be taken while h is still valid. After the stop it tells whether the host survived,
        // as h itself can't be used to find that out for the two destroy rows.
        Ref<Host> alive(h);
        c.stop(h, co);
        runtime->RunFrames(4, 0.1f);
        EXPECT_TRUE(co.IsDone());
        EXPECT_TRUE(co.IsStopped());
        auto lines = Journal::Get().Take();
        // Tearing down the outer frame takes the nested one (held by the pending await) with it;
        // neither continues.
        EXPECT_EQ(lines, Lines({"inner.destroyed", "outer.destroyed"}));
        if (alive) {
            // Each surviving row needs at most one of these two calls; making both brings the host
            // back to a running state whichever way it was stopped.
            h->SetEnabled(true);
            h->GetGameObject()->SetActive(true);
            runtime->RunFrames(3, 0.1f);
            EXPECT_TRUE(Journal::Get().Take().empty()) << "re-enabling does not restart it";
        }
    }
}

TEST_F(RoutineTest, StoppingItselfTakesEffectAtTheNextWait) {
    struct Local {
        static Routine SelfStop(Host* h) {
            Journal::Get().Add("before");
            // Called while StartCoroutine is still executing this body, so the frame can't be torn
            // down yet. The code runs on to the next co_await and is not resumed from there.
            h->StopAllCoroutines();
            Journal::Get().Add("after stop, same step");
            co_await NextFrame();
            Journal::Get().Add("never");
        }
    };
    Host* h = NewHost();
    Coroutine co = h->StartCoroutine(Local::SelfStop(h));
    // Holds without any Step: the stop was already recorded when StartCoroutine returned.
    EXPECT_TRUE(co.IsStopped());
    runtime->RunFrames(2, 0.1f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"before", "after stop, same step"}));
}

namespace {
// Throws after the given number of frames. With 0 it throws before the first wait, hence inside
// StartCoroutine. The message is taken by value so that the frame has its own copy across the
// waits.
Routine Failing(int frames, std::string message) {
    for (int i = 0; i < frames; ++i)
        co_await NextFrame();
    throw std::runtime_error(message);
}
Routine Counting(int frames) {
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame();
        Journal::Get().Add("tick");
    }
}
Routine Catching() {
    try {
        // The nested routine's exception comes out of this co_await one frame later, as if it had
        // been thrown here.
        co_await Failing(1, "inner failed");
    } catch (const std::exception& e) {
        Journal::Get().Add(std::string("caught: ") + e.what());
    }
    // Stands after the handler because C++ does not allow co_await inside a catch block. It also
    // shows that the outer routine can still wait after catching an error.
    co_await NextFrame();
    Journal::Get().Add("outer goes on");
}
}  // namespace

TEST_F(RoutineTest, AnErrorEndsOnlyItsRoutineAndIsLogged) {
    Host* h = NewHost();
    Coroutine bad = h->StartCoroutine(Failing(1, "boom in routine"));
    // Runs beside the failing routine on the same host. "bad" fails in frame 1, while the ticks of
    // frames 1, 2 and 3 must all appear.
    Coroutine good = h->StartCoroutine(Counting(3));
    Coroutine sync = h->StartCoroutine(Failing(0, "fails at once"));
    EXPECT_TRUE(sync.IsDone()) << "an error before the first wait ends it inside StartCoroutine";
    runtime->RunFrames(3, 0.1f);
    EXPECT_TRUE(bad.IsDone());
    // Ending by an error counts as done but not as stopped; Error() is what tells it from a normal
    // end.
    EXPECT_FALSE(bad.IsStopped());
    EXPECT_TRUE(bad.Error() != nullptr);
    EXPECT_TRUE(good.IsDone());
    EXPECT_EQ(good.Error(), nullptr);
    EXPECT_EQ(Journal::Get().Take(), Lines({"tick", "tick", "tick"}));
    EXPECT_EQ(console.Count(LogType::Exception, "boom in routine"), 1);
    EXPECT_EQ(console.Count(LogType::Exception, "fails at once"), 1);
}

TEST_F(RoutineTest, NestedErrorReachesTheOuterRoutine) {
    Host* h = NewHost();
    Coroutine co = h->StartCoroutine(Catching());
    runtime->RunFrames(3, 0.1f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"caught: inner failed", "outer goes on"}));
    EXPECT_EQ(co.Error(), nullptr);
    // An error caught by the outer routine is not logged; compare the uncaught ones in the test
    // above.
    EXPECT_EQ(console.CountType(LogType::Exception), 0);
}

namespace {
Routine AwaitTaskCatching(Task<int> t) {
    try {
        int v = co_await t;
        Journal::Get().Add("value " + std::to_string(v));
    } catch (const TaskCanceledException&) {
        Journal::Get().Add("canceled");
    } catch (const std::exception& e) {
        Journal::Get().Add(std::string("error: ") + e.what());
    }
}
}  // namespace

TEST_F(RoutineTest, FaultedOrCanceledTaskIsRaisedInTheRoutine) {
    struct Case {
        const char* name;
        std::function<Task<int>()> make;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"worker throws",
         [] { return Task<>::Run([]() -> int { throw std::runtime_error("worker failed"); }); },
         "error: worker failed"},
        {"worker returns", [] { return Task<>::Run([] { return 9; }); }, "value 9"},
        {"canceled", [] { return Task<int>::FromCanceled(); }, "canceled"},
        {"faulted source",
         [] {
             // The source is gone when this function returns, so the returned task must keep the
             // stored exception by itself.
             TaskCompletionSource<int> tcs;
             tcs.SetException(std::runtime_error("set by source"));
             return tcs.Task();
         },
         "error: set by source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Task<int> t = c.make();
        Host* h = NewHost();
        Coroutine co = h->StartCoroutine(AwaitTaskCatching(t));
        // Without this wait the two frames below could pass before the worker is done, and the
        // journal would still be empty.
        t.Wait(std::chrono::seconds(10));  // the worker finishing is not game time
        runtime->RunFrames(2, 0.1f);
        EXPECT_TRUE(co.IsDone());
        EXPECT_EQ(Journal::Get().Take(), Lines({c.expected}));
    }
}

TEST_F(RoutineTest, AnExceptionFromAPredicateIsRaisedInTheRoutine) {
    struct Local {
        static Routine R(std::shared_ptr<int> calls) {
            try {
                auto failsSecondTime = [calls] {
                    // The first check returns false so that the routine really has to wait; the
                    // throw then comes from a later check, and it must still surface at the
                    // co_await inside the try block.
                    if (++*calls == 2) throw std::runtime_error("predicate failed");
                    return false;
                };
                co_await WaitUntil(failsSecondTime);
            } catch (const std::exception& e) {
                Journal::Get().Add(e.what());
            }
        }
    };
    auto calls = std::make_shared<int>(0);
    Coroutine co = NewHost()->StartCoroutine(Local::R(calls));
    runtime->RunFrames(2, 0.1f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"predicate failed"}));
    EXPECT_TRUE(co.IsDone());
}

TEST_F(RoutineTest, ARoutineStartedDuringUpdateWaitsUntilTheNextFrame) {
    struct Starter : MonoBehaviour {
        bool started = false;
        void Update() override {
            // Without the flag, a second routine started in frame 2 would add another line in
            // frame 3.
            if (!started) {
                started = true;
                StartCoroutine(RNext());
            }
        }
    };
    GameObject::Create("s")->AddComponent<Starter>();
    // The routine starts in the Update of frame 1. Although the Routines phase of that frame is
    // still to come, NextFrame must not resume there, so frame 2 is expected.
    runtime->RunFrames(3, 0.1f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"resumed@2:Routines"}));
}

TEST_F(RoutineTest, InvokesFireOnGameTime) {
    struct Case {
        const char* name;
        float first, interval;  // interval 0: single Invoke
        bool cancelAfterFirst;
        // For first 0.25 and interval 0.5 the calls are due at 0.25, 0.75, 1.25 and 1.75, which
        // game time reaches at 0.3, 0.8, 1.3 and 1.8: frames 3, 8, 13 and 18. The next one, at
        // 2.25, lies beyond the 20 frames that are run.
        std::vector<int> frames;  // frames of dt 0.1 in which the call runs
    };
    // Calls are due at first, first + interval, ...; a call runs in the first frame
    // whose game time reaches its due time.
    const std::vector<Case> cases = {
        {"repeating", 0.25f, 0.5f, false, {3, 8, 13, 18}},
        {"repeating, cancelled", 0.25f, 0.5f, true, {3}},
        {"single", 0.45f, 0.0f, false, {5}},
        {"single at once", 0.0f, 0.0f, false, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        Host* h = NewHost();
        std::vector<int> frames;
        // Captured by reference, because the callback needs the id that is assigned only after the
        // callback has been passed on. This works since no call is made before the first frame,
        // even with a delay of 0.
        InvokeId id = 0;
        auto fn = [&] {
            frames.push_back(Time::FrameCount());
            if (c.cancelAfterFirst) h->CancelInvoke(id);
        };
        id = c.interval > 0 ? h->InvokeRepeating(fn, c.first, c.interval) : h->Invoke(fn, c.first);
        EXPECT_TRUE(h->IsInvoking(id));
        runtime->RunFrames(20, 0.1f);
        EXPECT_EQ(frames, c.frames);
        // After 20 frames only a repeating call that was not cancelled is still pending; a single
        // one is finished once it has run.
        EXPECT_EQ(h->IsInvoking(), c.interval > 0 && !c.cancelAfterFirst);
    }
    Host* h = NewHost();
    // The refusal returns 0, so 0 can't be taken for a valid id, and one error naming the interval
    // is logged.
    EXPECT_EQ(h->InvokeRepeating([] {}, 0, 0), 0u) << "a zero interval is refused";
    EXPECT_EQ(console.Count(LogType::Error, "interval"), 1);
}

TEST_F(RoutineTest, InvokesPauseWhileTheHostIsDisabledAndEndWithIt) {
    Host* h = NewHost();
    int calls = 0;
    h->InvokeRepeating([&] { ++calls; }, 0.0f, 0.1f);
    runtime->RunFrames(3, 0.1f);
    // The later checks are relative to this count, so they don't depend on how many calls the
    // first three frames made.
    int before = calls;
    EXPECT_GT(before, 0);
    h->SetEnabled(false);
    runtime->RunFrames(3, 0.1f);
    EXPECT_EQ(calls, before);
    h->SetEnabled(true);
    runtime->RunFrames(1, 0.1f);
    // Exactly one more call: those that fell due during the three disabled frames are not made up
    // for.
    EXPECT_EQ(calls, before + 1);
    Object::DestroyImmediate(h);
    runtime->RunFrames(3, 0.1f);
    EXPECT_EQ(calls, before + 1);
}
