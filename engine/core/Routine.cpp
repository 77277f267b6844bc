/*
 * Runs coroutines as routines that belong to a MonoBehaviour. Begin runs the body to its first
 * wait; each co_await is turned into a PendingWait stored on the CoroutineState, ReadyToResume
 * tests it against the frame and clocks, and Resume continues the innermost suspended body. Nested
 * routines share the outer state and return to their awaiter when they finish. Completion and
 * stopping both end in End, which frees the frames, logs an error, detaches from the host and
 * fires the completion event.
 */
#include "engine/core/Routine.h"

#include "engine/core/Component.h"
#include "engine/core/Console.h"
#include "engine/core/detail/Internal.h"

namespace Engine {

// ---- Coroutine handle

bool Coroutine::IsRunning() const {
    return _state && _state->Running();
}
bool Coroutine::IsDone() const {
    return _state && _state->Ended();
}
bool Coroutine::IsStopped() const {
    return _state && _state->Stopped();
}
std::exception_ptr Coroutine::Error() const {
    return _state ? _state->Error() : nullptr;
}
Event<>& Coroutine::Completed() const {
    if (!_state) throw std::logic_error("Completed() of an empty routine handle");
    return _state->Completed();
}
void Coroutine::OnCompleted(std::function<void()> fn) const {
    if (!fn || !_state) return;
    // A routine that has already ended will not fire its event again, so the callback runs right
    // away.
    if (_state->Ended())
        fn();
    else
        _state->Completed().Subscribe(std::move(fn));
}
MonoBehaviour* Coroutine::Host() const {
    return _state ? _state->Host() : nullptr;
}
void Coroutine::Stop() const {
    if (_state) _state->RequestStop();
}

namespace detail {

int CurrentFrame() {
    return Clock().frameCount;
}
double CurrentTime() {
    return Clock().time;
}
double CurrentRealtime() {
    return Clock().realtime;
}

// ---- state of one started routine

CoroutineState::CoroutineState(MonoBehaviour* host, std::coroutine_handle<RoutinePromise> root)
    : _host(host), _root(root), _leaf(root) {
    // The back pointer lets awaiters inside the body find this state; it must be set before the
    // first resume.
    _root.promise().state = this;
}

CoroutineState::~CoroutineState() {
    if (_root) _root.destroy();
}

void CoroutineState::Begin() {
    // Keeps this state alive through the step, even if the body drops the last other reference to
    // it.
    auto self = shared_from_this();
    _executing = true;
    _root.resume();
    _executing = false;
    AfterStep();
}

bool CoroutineState::ReadyToResume(int frame, double time, double realtime) const {
    if (_ended || _executing) return false;
    switch (_wait.kind) {
        case WaitKind::Frame:
            // Strictly greater, so a wait never resumes in the frame that issued it; even a wait
            // of 0 seconds lasts until a later frame. Waiting 2 seconds from frame 10 at time 5.0
            // sets until to 7.0 and resumes in the first later frame whose time is at least 7.0.
            return frame > _wait.issuedFrame;
        case WaitKind::Seconds:
            return frame > _wait.issuedFrame && time >= _wait.until;
        case WaitKind::SecondsRealtime:
            return frame > _wait.issuedFrame && realtime >= _wait.until;
        case WaitKind::Poll:
            if (frame <= _wait.issuedFrame) return false;
            try {
                return _wait.poll();
            } catch (...) {
                // The predicate's error is raised inside the routine.
                const_cast<CoroutineState*>(this)->_delivered = std::current_exception();
                // Reporting ready makes the routine resume, and await_resume then rethrows the
                // stored error where the body can catch it.
                return true;
            }
        // End-of-frame waits are never reported ready by this test.
        case WaitKind::EndOfFrame:
        case WaitKind::None:
            return false;
    }
    return false;
}

void CoroutineState::Resume() {
    if (_ended || _executing || !_leaf) return;
    auto self = shared_from_this();
    auto leaf = _leaf;
    // Cleared before resuming, because the body may store its next wait during the resume and
    // clearing afterwards would erase it.
    _wait = PendingWait{};
    _executing = true;
    leaf.resume();
    _executing = false;
    AfterStep();
}

void CoroutineState::RequestStop() {
    if (_ended) return;
    // A running coroutine frame must not be destroyed, so a routine that stops itself is only
    // flagged here and ended by AfterStep once it has suspended.
    if (_executing) {
        _stopAfterStep = true;
        return;
    }
    End(true);
}

void CoroutineState::SetWait(PendingWait w, std::coroutine_handle<> leaf) {
    _wait = std::move(w);
    _leaf = leaf;
}

void CoroutineState::RootFinished(std::exception_ptr error) {
    _finished = true;
    _error = error;
}

void CoroutineState::AfterStep() {
    // Finishing wins over stopping: a routine that stops itself and then returns in the same step
    // ends as finished, not stopped.
    if (_finished)
        End(false);
    else if (_stopAfterStep)
        End(true);
}

void CoroutineState::End(bool stopped) {
    if (_ended) return;
    auto self = shared_from_this();
    // Set before anything below runs foreign code, so destructors or handlers that call Stop()
    // find the routine ended and return at once.
    _ended = true;
    _stopped = stopped && !_finished;
    _wait = PendingWait{};
    _leaf = {};
    // Frames are destroyed outermost first; nested routines go with their awaiters.
    if (auto root = std::exchange(_root, {})) root.destroy();
    if (_error) {
        std::string what = "unknown exception";
        try {
            std::rethrow_exception(_error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::string where = "in a routine";
        if (_host) where += " of " + TypeNameOf(typeid(*_host)) + " on \"" + _host->Name() + "\"";
        Console::LogException(what, where);
    }
    // Runs after the log above, which still needs the host's name, and before the completion
    // handlers, which see Host() as null.
    if (MonoBehaviour* h = std::exchange(_host, nullptr)) h->ForgetCoroutine(this);
    try {
        _completed.Invoke();
    } catch (const std::exception& e) {
        Console::LogException(e.what(), "in a routine completion handler");
    } catch (...) {
        Console::LogException("unknown exception", "in a routine completion handler");
    }
}

// ---- promise and awaiters

Routine RoutinePromise::get_return_object() {
    return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
}

std::coroutine_handle<> RoutinePromise::FinalAwaiter::await_suspend(
    std::coroutine_handle<RoutinePromise> h) noexcept {
    auto& p = h.promise();
    // A nested body passes control directly to the body awaiting it. Only a root has no
    // continuation, and it reports its result to the state and returns to whoever resumed it.
    if (p.continuation) return p.continuation;
    if (p.state) p.state->RootFinished(p.error);
    return std::noop_coroutine();
}

namespace {
SimpleWaitAwaiter MakeWait(RoutinePromise* p, WaitKind kind, double until = 0) {
    SimpleWaitAwaiter a{p, {}, false};
    a.wait.kind = kind;
    a.wait.issuedFrame = CurrentFrame();
    a.wait.until = until;
    return a;
}
SimpleWaitAwaiter MakePoll(RoutinePromise* p, std::function<bool()> poll, bool readyNow) {
    SimpleWaitAwaiter a = MakeWait(p, WaitKind::Poll);
    a.wait.poll = std::move(poll);
    a.ready = readyNow;
    return a;
}
}  // namespace

void SimpleWaitAwaiter::await_suspend(std::coroutine_handle<> h) {
    promise->state->SetWait(std::move(wait), h);
}

void SimpleWaitAwaiter::await_resume() {
    if (auto e = promise->state->TakeDeliveredError()) std::rethrow_exception(e);
}

SimpleWaitAwaiter RoutinePromise::await_transform(WaitForFrame) {
    return MakeWait(this, WaitKind::Frame);
}
SimpleWaitAwaiter RoutinePromise::await_transform(WaitForEndOfFrame) {
    return MakeWait(this, WaitKind::EndOfFrame);
}
SimpleWaitAwaiter RoutinePromise::await_transform(const WaitForSeconds& w) {
    return MakeWait(this, WaitKind::Seconds, CurrentTime() + w.seconds);
}
SimpleWaitAwaiter RoutinePromise::await_transform(const WaitForSecondsRealtime& w) {
    return MakeWait(this, WaitKind::SecondsRealtime, CurrentRealtime() + w.seconds);
}
SimpleWaitAwaiter RoutinePromise::await_transform(const WaitUntil& w) {
    if (!w.predicate) return MakePoll(this, {}, true);
    std::function<bool()> pred = w.predicate;
    // The predicate is tested once at the co_await itself. If it throws here, the error rises
    // directly in the routine's body.
    bool now = pred();
    return MakePoll(this, std::move(pred), now);
}
SimpleWaitAwaiter RoutinePromise::await_transform(const WaitWhile& w) {
    if (!w.predicate) return MakePoll(this, {}, true);
    std::function<bool()> pred = w.predicate;
    bool now = !pred();
    // Polling waits for true, so the condition is inverted: the wait is over once the predicate
    // gives false.
    return MakePoll(
        this, [pred] { return !pred(); }, now);
}
SimpleWaitAwaiter RoutinePromise::await_transform(const Coroutine& c) {
    // The captured shared_ptr keeps the awaited routine's state alive while polling. An empty
    // handle counts as already finished.
    auto st = c.State();
    bool now = !st || st->Ended();
    return MakePoll(
        this, [st] { return !st || st->Ended(); }, now);
}
SimpleWaitAwaiter RoutinePromise::await_transform(AsyncOperation& op) {
    // Only the address is kept, so the operation must outlive the wait; the shared_ptr form below
    // keeps it alive itself.
    AsyncOperation* p = &op;
    return MakePoll(
        this, [p] { return p->IsDone(); }, op.IsDone());
}
SimpleWaitAwaiter RoutinePromise::AwaitOperation(std::shared_ptr<AsyncOperation> op) {
    if (!op) return MakePoll(this, {}, true);
    bool now = op->IsDone();
    return MakePoll(
        this, [op] { return op->IsDone(); }, now);
}
NestedAwaiter RoutinePromise::await_transform(Routine&& r) {
    return NestedAwaiter(this, std::move(r));
}
NestedAwaiter RoutinePromise::await_transform(Routine& r) {
    // Moves from the caller's variable, so a Routine can be awaited only once.
    return NestedAwaiter(this, std::move(r));
}

std::coroutine_handle<> NestedAwaiter::await_suspend(std::coroutine_handle<> h) {
    // The awaiter now owns the nested frame and frees it in await_resume, or when the outer frame
    // is destroyed.
    handle = inner.Release();
    auto& p = handle.promise();
    p.state = outer->state;
    p.continuation = h;
    return handle;  // run the nested body now, up to its first wait
}

void NestedAwaiter::await_resume() {
    if (!handle) return;
    // The error is copied out first because it lives in the promise, which goes away with the
    // frame. Rethrowing it carries a nested failure into the awaiting body.
    std::exception_ptr err = handle.promise().error;
    std::exchange(handle, {}).destroy();
    if (err) std::rethrow_exception(err);
}

}  // namespace detail
}  // namespace Engine
