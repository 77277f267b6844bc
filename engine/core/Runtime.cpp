/*
 * Drives the engine frame by frame: Step advances the clock, then runs the behaviour hooks, queued
 * work, invokes, routines and deferred destroys in a fixed order, and RunFrames, RunUntil and Run
 * are loops around it. Behaviours enter the lists through Enable and leave through Disable, which
 * only blanks their slots, so callbacks can change the lists that are being walked. Compact closes
 * the gaps between frames. Each behaviour stores its own indices into these lists, so whatever
 * moves an entry must update them. Shutdown tears everything down once, after which Step does
 * nothing.
 */
#include "engine/core/Runtime.h"

#include <cxxabi.h>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/Input.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/core/detail/Internal.h"

namespace Engine {
namespace detail {
namespace {
// Set by compare-exchange in the Runtime constructor and cleared at the end of its destructor, so
// at most one runtime is registered.
std::atomic<Runtime*> g_current{nullptr};
}

// Falls back to the raw type name when demangling fails. The demangler allocates its result with
// malloc, hence the free, which also accepts nullptr.
std::string TypeNameOf(const std::type_info& t) {
    int status = 0;
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : t.name();
    std::free(name);
    return out;
}

RuntimeImpl* RuntimeImpl::Current() {
    Runtime* rt = g_current.load(std::memory_order_acquire);
    return rt ? &rt->Impl() : nullptr;
}

RuntimeImpl::RuntimeImpl(Runtime* o) : owner(o) {
    scene.isScene = true;
    scene.runtime = o;
}

namespace {
// Which frame hooks the dynamic type of mb overrides. GCC can take the final
// overrider out of a bound member pointer; comparing it with the base class's
// empty hook tells whether a pass needs to call it. Where that cannot be
// told, every hook counts as overridden (always called, as before).
std::uint8_t OverriddenHooks(MonoBehaviour* mb) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using Fn = void (*)(MonoBehaviour*);
    // Overrides nothing, so its hooks resolve to the base class's own functions, the reference
    // values for the comparison below.
    struct Plain final : MonoBehaviour {};
    struct Defaults {
        Fn hook[RuntimeImpl::HookCount];
    };
    static const Defaults defaults = [] {
        Plain probe;
        MonoBehaviour* p = &probe;
        // The order here and in the array below must match the Hook values, because the same index
        // selects the mask bit and the list that Dispatch walks.
        return Defaults{{reinterpret_cast<Fn>(p->*(&MonoBehaviour::FixedUpdate)),
                         reinterpret_cast<Fn>(p->*(&MonoBehaviour::Update)),
                         reinterpret_cast<Fn>(p->*(&MonoBehaviour::LateUpdate))}};
    }();
    Fn actual[RuntimeImpl::HookCount] = {reinterpret_cast<Fn>(mb->*(&MonoBehaviour::FixedUpdate)),
                                         reinterpret_cast<Fn>(mb->*(&MonoBehaviour::Update)),
                                         reinterpret_cast<Fn>(mb->*(&MonoBehaviour::LateUpdate))};
#pragma GCC diagnostic pop
    std::uint8_t mask = 0;
    // Bit h stands for hook h: a type that overrides Update and LateUpdate but not FixedUpdate
    // gets 2 | 4 = 6.
    for (int h = 0; h < RuntimeImpl::HookCount; ++h)
        if (actual[h] != defaults.hook[h]) mask = static_cast<std::uint8_t>(mask | (1u << h));
    return mask;
#else
    (void)mb;
    return (1u << RuntimeImpl::HookCount) - 1;
#endif
}

// Closes gaps in place and keeps the order, writing each new index back through slotOf. [A, null,
// B] becomes [A, B], and B's slot changes from 2 to 1. Without the write-back, Disable would no
// longer find B.
template <typename T>
void CompactList(std::vector<MonoBehaviour*>& list, std::size_t& holes, T slotOf) {
    if (!holes) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < list.size(); ++r)
        if (MonoBehaviour* mb = list[r]) {
            slotOf(mb) = w;
            list[w++] = mb;
        }
    list.resize(w);
    holes = 0;
}
}  // namespace

// Expects mb not to be in the lists already: a second call would overwrite the stored slots, and
// Disable could no longer reach the first entries. The hook mask is computed once per behaviour,
// as its dynamic type stays the same.
void RuntimeImpl::Enable(MonoBehaviour* mb) {
    mb->_updateSlot = behaviours.size();
    behaviours.push_back(mb);
    if (!mb->_hookMaskKnown) {
        mb->_hookMask = OverriddenHooks(mb);
        mb->_hookMaskKnown = true;
    }
    for (int h = 0; h < HookCount; ++h)
        if (mb->_hookMask & (1u << h)) {
            // The entry carries a copy of _started, so a behaviour that is enabled again runs in
            // the next pass, while a new one is held back until Step has called its Start.
            mb->_hookSlot[h] = hooks[h].list.size();
            hooks[h].list.push_back({mb, mb->_started});
        }
    if (!mb->_started && mb->_startSlot == SIZE_MAX) {
        mb->_startSlot = startQueue.size();
        startQueue.push_back(mb);
    }
}

// Blanks the entries instead of erasing them, so the indices of a running pass and of other
// behaviours stay valid. Slots are checked for range and identity before use, and set to SIZE_MAX
// after, so a repeated call changes nothing.
void RuntimeImpl::Disable(MonoBehaviour* mb) {
    if (mb->_updateSlot != SIZE_MAX && mb->_updateSlot < behaviours.size() &&
        behaviours[mb->_updateSlot] == mb) {
        behaviours[mb->_updateSlot] = nullptr;
        ++behaviourHoles;
    }
    mb->_updateSlot = SIZE_MAX;
    for (int h = 0; h < HookCount; ++h) {
        std::size_t slot = mb->_hookSlot[h];
        auto& hl = hooks[h];
        if (slot != SIZE_MAX && slot < hl.list.size() && hl.list[slot].mb == mb) {
            hl.list[slot] = {nullptr, false};
            ++hl.holes;
        }
        mb->_hookSlot[h] = SIZE_MAX;
    }
    if (mb->_startSlot != SIZE_MAX && mb->_startSlot < startQueue.size() &&
        startQueue[mb->_startSlot] == mb) {
        startQueue[mb->_startSlot] = nullptr;
        ++startHoles;
    }
    mb->_startSlot = SIZE_MAX;
}

// Moves entries, so it must not run while a pass walks these lists by index. Step calls it before
// its first phase and after its last.
void RuntimeImpl::Compact() {
    CompactList(behaviours, behaviourHoles,
                [](MonoBehaviour* mb) -> std::size_t& { return mb->_updateSlot; });
    CompactList(startQueue, startHoles, [](MonoBehaviour* mb) -> std::size_t& { return mb->_startSlot; });
    for (int h = 0; h < HookCount; ++h) {
        auto& hl = hooks[h];
        if (!hl.holes) continue;
        std::size_t w = 0;
        for (std::size_t r = 0; r < hl.list.size(); ++r)
            if (MonoBehaviour* mb = hl.list[r].mb) {
                mb->_hookSlot[h] = w;
                // Copies the whole entry so that the started flag moves with the behaviour.
                hl.list[w++] = hl.list[r];
            }
        hl.list.resize(w);
        hl.holes = 0;
    }
}

// The count is taken up front, so routines added by a resumed one are not visited in this pass.
// Ended routines stay in place until the loop is over, since erasing earlier would shift the
// indices.
void RuntimeImpl::ResumeRoutines(bool endOfFrame) {
    const auto& clock = Clock();
    std::size_t n = routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A copy of the shared pointer, because resuming may start routines and reallocate the
        // vector.
        std::shared_ptr<CoroutineState> s = routines[i];
        if (!s->Running() || s->Executing()) continue;
        if (endOfFrame) {
            if (s->Wait().kind == WaitKind::EndOfFrame) s->Resume();
        } else if (s->ReadyToResume(clock.frameCount, clock.time, clock.realtime)) {
            s->Resume();
        }
    }
    routines.erase(
        std::remove_if(routines.begin(), routines.end(), [](const auto& s) { return !s->Running(); }),
        routines.end());
}

void RuntimeImpl::StopAllRoutines() {
    // The list is taken out first, so that code reacting to a stop can add routines without
    // disturbing the loop.
    auto list = std::move(routines);
    routines.clear();
    for (auto& s : list)
        s->RequestStop();
}

void RuntimeImpl::RunInvokes() {
    const auto& clock = Clock();
    std::size_t n = invokes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!invokes[i].fn) continue;
        MonoBehaviour* host = invokes[i].host.Get();
        if (!host) {
            invokes[i].fn = nullptr;
            continue;
        }
        // An invoke does not run in the frame that issued it, even with a zero delay. Due times
        // are compared with scaled time, so they stand still while the time scale is 0.
        if (invokes[i].issuedFrame >= clock.frameCount || clock.time < invokes[i].due) continue;
        // The invoke stays pending while its host is inactive, and runs in the first pass after
        // the host is active again if it is due by then.
        if (!host->IsActiveAndEnabled()) continue;
        auto fn = invokes[i].fn;  // the call may cancel or add invokes
        // Updated before the call, so an exception cannot make a single invoke run twice. A
        // repeating one advances from its old due time, not from now: with due 1.0, interval 0.1
        // and time 1.35 it runs once in this frame, is next due at 1.1, and catches up by one call
        // per frame.
        if (invokes[i].repeating)
            invokes[i].due += invokes[i].interval;
        else
            invokes[i].fn = nullptr;
        try {
            fn();
        } catch (const std::exception& e) {
            LogHookException("an invoked call", host, e.what());
        } catch (...) {
            LogHookException("an invoked call", host, "unknown exception");
        }
    }
    invokes.erase(std::remove_if(invokes.begin(), invokes.end(), [](const Invoke& v) { return !v.fn; }),
                  invokes.end());
}

// Only clears the function; RunInvokes erases the entry later. An invoked call can therefore
// cancel itself or others without shifting the loop's indices.
void RuntimeImpl::CancelInvokes(const MonoBehaviour* host) {
    for (auto& inv : invokes)
        if (inv.host.Identity() == host) inv.fn = nullptr;
}

void RuntimeImpl::RunDestroys() {
    if (destroys.empty()) return;
    double now = Clock().time;
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    // Sorts the entries by due time and drops those whose object is already gone.
    for (auto& d : destroys) {
        if (!d.object) continue;
        (d.due <= now ? due : later).push_back(std::move(d));
    }
    // Replaced before anything is destroyed, so that destroys requested by teardown code land in
    // the new list and wait for the next frame.
    destroys = std::move(later);
    // Each reference is looked up again, because destroying one object may have taken a later one
    // with it, such as a child.
    for (auto& d : due)
        if (Object* o = d.object.Get()) Lifecycle::DestroyNow(o);
}

namespace {
// Only behaviours whose type overrides the hook are in its list; the list is
// re-read per entry, so behaviours disabled during the pass are skipped and
// those enabled during it wait for the next pass.
template <void (MonoBehaviour::*hook)()>
void Dispatch(RuntimeImpl& impl, RuntimeImpl::Hook which, const char* what) {
    auto& list = impl.hooks[which].list;
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A copy, because the hook may enable behaviours and so reallocate the list.
        const RuntimeImpl::HookEntry entry = list[i];
        // Also skips behaviours still waiting for Start. As fixed steps come before the Start
        // phase, a new behaviour gets its first FixedUpdate in a later frame than its Start.
        if (!entry.started) continue;  // removed entries are never started
        MonoBehaviour* mb = entry.mb;
        try {
            (mb->*hook)();
        } catch (const std::exception& e) {
            LogHookException(what, mb, e.what());
        } catch (...) {
            LogHookException(what, mb, "unknown exception");
        }
    }
}

// Keeps an exception from a handler from ending the frame; it is logged without a host.
void RaiseGuarded(const Event<>& e, const char* what) {
    try {
        e.Invoke();
    } catch (const std::exception& ex) {
        LogHookException(what, nullptr, ex.what());
    } catch (...) {
        LogHookException(what, nullptr, "unknown exception");
    }
}
}  // namespace

}  // namespace detail

using detail::Clock;
using detail::RuntimeImpl;

Runtime::Runtime() {
    Runtime* expected = nullptr;
    // Built before the pointer is published, so whoever sees the runtime can already reach its
    // implementation. If the exchange fails, the constructor throws and the destructor does not
    // run, which leaves the existing runtime registered.
    _impl = std::make_unique<RuntimeImpl>(this);
    if (!detail::g_current.compare_exchange_strong(expected, this))
        throw std::logic_error("only one Engine::Runtime may exist at a time");
    // The constructing thread becomes the main thread, the only one from which Step accepts calls.
    MainThread::SetMainThread();
    Time::Reset();
    Input::Reset();
}

Runtime::~Runtime() {
    // Runs before the pointer is cleared, so teardown callbacks can still find the current
    // runtime.
    Shutdown();
    detail::g_current.store(nullptr, std::memory_order_release);
}

Runtime* Runtime::Current() {
    return detail::g_current.load(std::memory_order_acquire);
}

void Runtime::Step(float dt) {
    auto& impl = *_impl;
    if (impl.shutDown) return;
    // A callback that calls Step would restart the passes in the middle of the frame, so such a
    // call is rejected.
    if (impl.phase != Phase::Idle) {
        Console::LogError("Runtime::Step called from inside a frame; ignored");
        return;
    }
    if (!MainThread::IsMainThread()) {
        Console::LogError("Runtime::Step called off the main thread; ignored");
        return;
    }
    if (!(dt >= 0.0f)) dt = 0.0f;  // negative or NaN
    auto& c = Clock();
    impl.Compact();

    // 1. time (and the input injected since the last frame)
    impl.phase = Phase::Time;
    Input::BeginFrame();
    // A capture rate replaces the measured time: at 25 each frame advances by 0.04 s whatever dt
    // is. Only realtime still follows dt.
    float raw = c.captureFramerate > 0 ? 1.0f / static_cast<float>(c.captureFramerate) : dt;
    ++c.frameCount;
    c.unscaledDeltaTime = raw;
    c.unscaledTime += raw;
    c.realtime += dt;
    // The limit applies before the scale: raw 0.5 with a maximum of 0.1 and a scale of 2 gives
    // 0.2.
    c.deltaTime = std::min(raw, c.maximumDeltaTime) * c.timeScale;
    c.time += c.deltaTime;
    c.timeSinceLevelLoad += c.deltaTime;
    // The first frame sets the value; later ones move it a fifth of the way to the new delta, so
    // 0.020 with a delta of 0.030 becomes 0.022.
    c.smoothDeltaTime =
        c.frameCount == 1 ? c.deltaTime : c.smoothDeltaTime + (c.deltaTime - c.smoothDeltaTime) * 0.2f;

    // 2. fixed steps
    impl.phase = Phase::Fixed;
    // Runs as many steps as fit into the scaled time. With a step of 0.02 and time going from 0 to
    // 0.05, it runs at 0.02 and 0.04 and leaves 0.01 for later frames. The small tolerance keeps
    // rounding from delaying a step that is just due.
    while (c.fixedTime + c.fixedDeltaTime <= c.time + 1e-9) {
        c.fixedTime += c.fixedDeltaTime;
        // At half speed, a 0.02 step covers 0.04 of unscaled time. The check avoids dividing by a
        // zero scale.
        c.fixedUnscaledDeltaTime = c.timeScale > 0 ? c.fixedDeltaTime / c.timeScale : c.fixedDeltaTime;
        c.fixedUnscaledTime += c.fixedUnscaledDeltaTime;
        c.inFixedTimeStep = true;
        detail::Dispatch<&MonoBehaviour::FixedUpdate>(impl, RuntimeImpl::FixedHook, "FixedUpdate");
        detail::RaiseGuarded(impl.onFixedStep, "OnFixedStep");
        c.inFixedTimeStep = false;
    }

    // 3. early update
    impl.phase = Phase::EarlyUpdate;
    detail::RaiseGuarded(impl.onEarlyUpdate, "OnEarlyUpdate");

    // 4. Start of new behaviours (those enabled during the pass included)
    impl.phase = Phase::Start;
    // The size is read anew on each round, so behaviours queued by a Start call are started in the
    // same frame.
    for (std::size_t i = 0; i < impl.startQueue.size(); ++i) {
        MonoBehaviour* mb = impl.startQueue[i];
        if (!mb) continue;
        impl.startQueue[i] = nullptr;
        mb->_startSlot = SIZE_MAX;
        if (mb->_started || !mb->_enabledInScene) continue;
        // Set before the call, so Start runs once even if it throws or if it disables and enables
        // its own behaviour.
        mb->_started = true;
        for (int h = 0; h < RuntimeImpl::HookCount; ++h) {
            std::size_t slot = mb->_hookSlot[h];
            auto& hl = impl.hooks[h].list;
            // Lets the Update pass of this same frame include the behaviour. The slot is SIZE_MAX
            // for hooks it does not override, which fails the range check.
            if (slot < hl.size() && hl[slot].mb == mb) hl[slot].started = true;
        }
        detail::Lifecycle::CallGuarded(mb, &MonoBehaviour::Start, "Start");
    }
    // Each entry is null by now, so clearing loses nothing.
    impl.startQueue.clear();
    impl.startHoles = 0;

    // 5. update
    impl.phase = Phase::Update;
    detail::Dispatch<&MonoBehaviour::Update>(impl, RuntimeImpl::UpdateHook, "Update");

    // 6. main-thread queue
    impl.phase = Phase::Drain;
    MainThread::Drain();

    // 7. invokes and routines
    impl.phase = Phase::Routines;
    impl.RunInvokes();
    // Follows the invokes, so a condition that an invoke makes true can release a polling routine
    // in the same frame.
    impl.ResumeRoutines(false);

    // 8. late update
    impl.phase = Phase::LateUpdate;
    detail::Dispatch<&MonoBehaviour::LateUpdate>(impl, RuntimeImpl::LateHook, "LateUpdate");
    detail::RaiseGuarded(impl.onLateUpdate, "OnLateUpdate");

    // 9. end of frame
    impl.phase = Phase::EndOfFrame;
    // Includes routines that began waiting for the end of the frame earlier in this one, for
    // example in the previous pass or in LateUpdate.
    impl.ResumeRoutines(true);

    // 10. deferred destroys
    impl.phase = Phase::Destroy;
    // Comes after the last hooks and routines, so an object marked for destruction during the
    // frame still takes part in the rest of it.
    impl.RunDestroys();
    detail::RaiseGuarded(impl.onEndOfFrame, "OnEndOfFrame");
    ++c.renderedFrameCount;
    impl.phase = Phase::Idle;
    impl.Compact();
}

void Runtime::RunFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        Step(dt);
}

// Tests before each step and once more after the last: with maxFrames 3 there are at most 3 steps
// and 4 tests, and with 0 just one test.
bool Runtime::RunUntil(const std::function<bool()>& pred, int maxFrames, float dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        Step(dt);
    }
    return pred();
}

int Runtime::Run() {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    bool first = true;
    while (!Application::IsQuitRequested() && !_impl->shutDown) {
        int fps = Application::TargetFrameRate();
        if (fps <= 0) fps = 60;
        auto frameLength = std::chrono::duration<double>(1.0 / fps);
        auto start = clock::now();
        // Measured from start to start, so both work and waiting count. The first frame has no
        // predecessor and uses the nominal length, 0.02 s at 50 frames per second.
        double dt = first ? frameLength.count() : std::chrono::duration<double>(start - last).count();
        first = false;
        last = start;
        Step(static_cast<float>(dt));
        // Counted from this frame's start. After an overlong frame the time has already passed, so
        // the next one begins at once with a larger dt.
        auto next = start + std::chrono::duration_cast<clock::duration>(frameLength);
        while (!Application::IsQuitRequested()) {
            auto now = clock::now();
            if (now >= next) break;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
            // The wait function gets whole milliseconds, so a shorter rest is slept instead. The
            // rest of the frame is also slept when no function is set or it returns false.
            if (left.count() < 1 || !_impl->idleWait || !_impl->idleWait(left)) {
                std::this_thread::sleep_until(next);
                break;
            }
            // A true result means the loop goes on: queued work runs now, without waiting for the
            // next frame, and the remaining time is worked out again.
            MainThread::Drain();
        }
    }
    return Application::ExitCode();
}

void Runtime::SetIdleWait(std::function<bool(std::chrono::milliseconds)> wait) {
    _impl->idleWait = std::move(wait);
}

void Runtime::SetFocus(bool hasFocus) {
    // Stored before the callbacks, so HasFocus already gives them the new value.
    _impl->focus = hasFocus;
    _impl->ForEachEnabled([&](MonoBehaviour* mb) {
        try {
            mb->OnApplicationFocus(hasFocus);
        } catch (const std::exception& e) {
            detail::LogHookException("OnApplicationFocus", mb, e.what());
        }
    });
    // Saved after the callbacks, so that preferences they change are written too.
    if (!hasFocus) PlayerPrefs::Save();
}

void Runtime::SetPause(bool paused) {
    _impl->paused = paused;
    _impl->ForEachEnabled([&](MonoBehaviour* mb) {
        try {
            mb->OnApplicationPause(paused);
        } catch (const std::exception& e) {
            detail::LogHookException("OnApplicationPause", mb, e.what());
        }
    });
    if (paused) PlayerPrefs::Save();
}

bool Runtime::HasFocus() const {
    return _impl->focus;
}

void Runtime::LoadScene() {
    // A copy, because destroying a root changes the scene's own list.
    auto roots = _impl->scene.roots;
    // References instead of pointers, since destroying one root may destroy another before its
    // turn.
    std::vector<Ref<GameObject>> doomed;
    for (Transform* t : roots)
        if (!t->GetGameObject()->IsDontDestroyOnLoad()) doomed.emplace_back(t->GetGameObject());
    for (auto& r : doomed)
        if (GameObject* go = r.Get()) detail::Lifecycle::DestroyNow(go);
    Clock().timeSinceLevelLoad = 0;
    // Raised when the old roots are gone and the level clock is back at 0, so handlers can fill
    // the scene from there.
    detail::RaiseGuarded(_impl->onSceneLoaded, "OnSceneLoaded");
}

void Runtime::Shutdown() {
    auto& impl = *_impl;
    // Makes a second call return at once, as when the destructor follows an explicit shutdown.
    if (impl.shutDown) return;
    // Work handed to the main thread before the end still runs while the scene exists.
    MainThread::Drain();
    impl.ForEachEnabled([](MonoBehaviour* mb) {
        detail::Lifecycle::CallGuarded(mb, &MonoBehaviour::OnApplicationQuit, "OnApplicationQuit");
    });
    // Destroy everything; objects created by teardown code are destroyed too.
    for (int round = 0; round < 16 && !impl.scene.roots.empty(); ++round) {
        // Each round takes a new snapshot, which picks up objects created by the previous one. The
        // limit of 16 rounds ends the loop even if teardown code keeps creating more.
        std::vector<Ref<GameObject>> all;
        for (Transform* t : impl.scene.roots)
            all.emplace_back(t->GetGameObject());
        for (auto& r : all)
            if (GameObject* go = r.Get()) detail::Lifecycle::DestroyNow(go);
    }
    // From here on Step returns at once and the loop in Run ends.
    impl.shutDown = true;
    impl.StopAllRoutines();
    impl.invokes.clear();
    impl.destroys.clear();
    impl.scene.Clear();
    impl.behaviours.clear();
    impl.startQueue.clear();
    for (auto& h : impl.hooks)
        h = {};
    // Comes after the quit and destroy callbacks, so values they store are saved, and before the
    // unload.
    PlayerPrefs::Save();
    PlayerPrefs::Unload();
    Resources::Reset();
    Application::ResetRunState();
    Screen::ResetRunState();
    impl.onEarlyUpdate.Clear();
    impl.onFixedStep.Clear();
    impl.onLateUpdate.Clear();
    impl.onEndOfFrame.Clear();
    impl.onSceneLoaded.Clear();
}

bool Runtime::IsShutDown() const {
    return _impl->shutDown;
}

Event<>& Runtime::OnEarlyUpdate() {
    return _impl->onEarlyUpdate;
}
Event<>& Runtime::OnFixedStep() {
    return _impl->onFixedStep;
}
Event<>& Runtime::OnLateUpdate() {
    return _impl->onLateUpdate;
}
Event<>& Runtime::OnEndOfFrame() {
    return _impl->onEndOfFrame;
}
Event<>& Runtime::OnSceneLoaded() {
    return _impl->onSceneLoaded;
}

detail::World& Runtime::Scene() {
    return _impl->scene;
}

// Returns a snapshot of plain pointers: later scene changes do not show in it, and it does not
// keep the objects alive.
std::vector<GameObject*> Runtime::RootObjects() const {
    std::vector<GameObject*> out;
    for (Transform* t : _impl->scene.roots)
        out.push_back(t->GetGameObject());
    return out;
}

std::size_t Runtime::ObjectCount() const {
    return _impl->scene.objects.size();
}
std::size_t Runtime::BehaviourCount() const {
    // Blanked slots stay in the list until the next Compact, so they are subtracted: 5 slots with
    // 2 holes give 3.
    return _impl->behaviours.size() - _impl->behaviourHoles;
}
std::size_t Runtime::RoutineCount() const {
    // Counts only running routines, as ended ones stay in the list until the next resume pass.
    return static_cast<std::size_t>(std::count_if(_impl->routines.begin(), _impl->routines.end(),
                                                  [](const auto& s) { return s->Running(); }));
}
Runtime::Phase Runtime::CurrentPhase() const {
    return _impl->phase;
}

}  // namespace Engine
