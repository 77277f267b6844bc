/*
 * Controls the life of a pooled effect made of particle systems, animators and trails. The
 * components are gathered once, and each time the object is enabled the start time is taken and a
 * routine begins that checks every frame whether the effect should end. Ending hands the object
 * back through the despawn function that the pool's creation call stored. Play, pause and a change
 * of clock shift the stored times, so that the time already played stays right.
 */
#include "framework/effect/Effect.h"

#include "engine/core/Console.h"
#include "engine/core/Time.h"

namespace Framework::Effect {

std::int64_t Effect::InstanceId() const {
    return GetGameObject() ? GetGameObject()->GetInstanceID() : 0;
}

double Effect::ClockOf(bool realTime) {
    return realTime ? Engine::Time::UnscaledTimeAsDouble() : Engine::Time::GetTimeAsDouble();
}

double Effect::Clock() const {
    return ClockOf(igroeTime);
}

// A negative start time means not enabled. While paused, the pause time stands in for the clock:
// started at 10 and paused at 14, the result stays 4 however long the pause lasts.
float Effect::Elapsed() const {
    if (_startTime < 0) return 0;
    double now = (_isPause && _pauseTime >= 0) ? _pauseTime : Clock();
    return static_cast<float>(now - _startTime);
}

// Runs from Awake or OnCreate, whichever comes first. The original time modes must be saved before
// ApplyRealTimeMode overwrites them, and each saved mode has the same index as its component.
void Effect::Collect() {
    if (_collected || !GetGameObject()) return;
    _collected = true;
    for (auto* p : GetGameObject()->GetComponentsInChildren<Engine::ParticleSystem>(true)) {
        _particles.emplace_back(p);
        _particleUnscaled.push_back(p->useUnscaledTime);
    }
    for (auto* a : GetGameObject()->GetComponentsInChildren<Engine::Animator>(true)) {
        _animators.emplace_back(a);
        _animatorModes.push_back(a->GetUpdateMode());
    }
    for (auto* t : GetGameObject()->GetComponentsInChildren<Engine::TrailRenderer>(true))
        _trailRenderers.emplace_back(t);
}

void Effect::Awake() {
    Collect();
}

void Effect::OnCreate(Pool::IPool<Engine::GameObject>& pool) {
    Collect();
    // The pool is kept as a plain pointer, so it must outlive the effects it created.
    Pool::IPool<Engine::GameObject>* p = &pool;
    _despawn = [this, p] { p->Despawn(Engine::Ref<Engine::GameObject>(GetGameObject())); };
}

void Effect::ClearTrails() {
    for (auto& t : _trailRenderers)
        if (auto* r = t.Get()) r->Clear();
}

// Leaving real-time mode brings back each component's own setting, so a particle system that was
// unscaled from the start stays unscaled. Components that are gone are skipped without shifting
// the indexes.
void Effect::ApplyRealTimeMode() {
    for (std::size_t i = 0; i < _particles.size(); ++i)
        if (auto* p = _particles[i].Get()) p->useUnscaledTime = igroeTime || _particleUnscaled[i];
    for (std::size_t i = 0; i < _animators.size(); ++i)
        if (auto* a = _animators[i].Get())
            a->SetUpdateMode(igroeTime ? Engine::Animator::UpdateMode::UnscaledTime : _animatorModes[i]);
}

void Effect::SetIgroeTime(bool on) {
    if (on == igroeTime) return;
    // Keep the play counted so far when the clock changes.
    double oldNow = Clock();
    igroeTime = on;
    double newNow = Clock();
    // Started at 10 with the old clock at 14 and the new one at 100, the start moves to 96, so 4
    // seconds still count as played.
    if (_startTime >= 0) _startTime += newNow - oldNow;
    if (_pauseTime >= 0) _pauseTime += newNow - oldNow;
    ApplyRealTimeMode();
}

void Effect::OnEnable() {
    _startTime = Clock();
    _life = StartCoroutine(Life());
    ClearTrails();
    ApplyRealTimeMode();
}

void Effect::OnDisable() {
    _startTime = -1;
    _isPause = false;
    _pauseTime = -1;
    ClearTrails();
}

void Effect::Play() {
    // The pause is cut out of the play time: started at 10, paused at 14 and resumed at 20, the
    // start moves to 16 and 4 seconds have elapsed.
    if (_isPause && _pauseTime >= 0) _startTime += Clock() - _pauseTime;
    _pauseTime = -1;
    _isPause = false;
    _isStop = false;
    if (GetGameObject()) GetGameObject()->SetActive(true);
    ClearTrails();
    for (auto& a : _animators)
        if (auto* an = a.Get()) an->SetSpeed(1);
    for (auto& p : _particles)
        if (auto* ps = p.Get()) ps->Play(false);
}

void Effect::Pause() {
    // A second pause keeps the time of the first.
    if (!_isPause) _pauseTime = Clock();
    _isPause = true;
    for (auto& a : _animators)
        if (auto* an = a.Get()) an->SetSpeed(0);
}

// Does not end the effect itself. With a negative duration, Life ends it once the content has come
// to rest, or at its next check if there is no content.
void Effect::Stop() {
    _isStop = true;
    for (auto& p : _particles)
        if (auto* ps = p.Get()) ps->Stop(false);
}

bool Effect::ContentBusy() const {
    for (const auto& p : _particles)
        if (auto* ps = p.Get(); ps && !ps->IsStopped()) return true;
    for (const auto& a : _animators) {
        auto* an = a.Get();
        if (!an) continue;
        for (int layer = 0; layer < an->LayerCount(); ++layer) {
            if (an->IsInTransition(layer)) return true;
            Engine::AnimatorStateInfo info = an->GetCurrentAnimatorStateInfo(layer);
            // A state at 0.4 of its length is still busy and one at 1 is done; a looping state
            // stays busy for as long as it is current.
            if (info.loop || info.normalizedTime < 1) return true;
        }
    }
    return false;
}

// Zero ends at the first check, a positive duration after that many seconds, and a negative one
// when the content is done.
bool Effect::ShouldEnd() const {
    if (_duration == 0) return true;
    if (_duration > 0) return Elapsed() >= _duration;
    bool hasContent = false;
    for (const auto& p : _particles)
        hasContent = hasContent || p.Get();
    for (const auto& a : _animators)
        hasContent = hasContent || a.Get();
    return hasContent ? !ContentBusy() : _isStop;
}

Engine::Routine Effect::Life() {
    // Never look inside the step that enabled the effect.
    co_await Engine::WaitForFrame{};
    for (;;) {
        if (ShouldEnd()) {
            End();
            co_return;
        }
        co_await Engine::WaitForFrame{};
    }
}

void Effect::End() {
    if (GetGameObject()) GetGameObject()->SetActive(false);
    // Clears the limit before the object goes back, so that the next use does not inherit it.
    _duration = -1;
    if (_despawn)
        _despawn();
    else
        Engine::Console::LogWarning("Effect " + Name() + " has no pool to go back to");
}

void Effect::DespawnImmediately() {
    // The routine is stopped first, or it could reach its own end later and despawn the object a
    // second time.
    if (_life) StopCoroutine(_life);
    _life = {};
    _duration = -1;
    if (_despawn) _despawn();
}

void Effect::OnDespawn() {
    _duration = -1;
}

}  // namespace Framework::Effect
