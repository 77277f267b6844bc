/*
 * Keeps timelines of named states and clips in seconds. In an Animator, names become indices into
 * stateNames, and a layer holds a current index plus, during a cross-fade, a next one. Play and
 * CrossFade set these, Update passes the frame time to AdvanceBy, and Info turns an index and
 * seconds into the reported state. Layers are built on enable or on first use. An Animation copies
 * its clip lists into states once, and playback then works on those copies.
 */
#include "engine/fx/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace Engine {

// With duplicate names the first one wins; -1 means unknown, which callers test for or pass on to
// Info.
int Animator::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < stateNames.size(); ++i)
        if (stateNames[i] == name) return static_cast<int>(i);
    return -1;
}

AnimatorStateInfo Animator::Info(int state, float time) const {
    AnimatorStateInfo info;
    if (state < 0 || state >= static_cast<int>(stateNames.size())) {
        // No state: nothing runs, so it reads as finished.
        info.normalizedTime = 1;
        return info;
    }
    info.name = stateNames[static_cast<std::size_t>(state)];
    // stateLengths may be shorter than stateNames; a state without an entry has length 0.
    info.length = static_cast<std::size_t>(state) < stateLengths.size()
                      ? stateLengths[static_cast<std::size_t>(state)]
                      : 0;
    info.loop = std::find(loopStates.begin(), loopStates.end(), info.name) != loopStates.end();
    // The time is not wrapped, so looping states go past 1. A state without length reads as
    // finished, which also avoids a division by zero.
    info.normalizedTime = info.length > 0 ? time / info.length : 1.0f;
    return info;
}

void Animator::Rebind() {
    // Replaces all layers, dropping their times and pending fades. There is at least one layer
    // whatever layerCount says, and a changed layerCount takes effect only here.
    _layers.assign(static_cast<std::size_t>(std::max(1, layerCount)), Layer{});
    int initial = defaultState.empty() ? (stateNames.empty() ? -1 : 0) : IndexOf(defaultState);
    for (Layer& l : _layers)
        l.state = initial;
}

template <typename F>
void Animator::OnLayers(int layer, F&& f) {
    // Lets Play and CrossFade work before the first OnEnable. A layer index past the end is
    // ignored.
    if (_layers.empty()) Rebind();
    if (layer < 0) {
        for (Layer& l : _layers)
            f(l);
    } else if (layer < static_cast<int>(_layers.size())) {
        f(_layers[static_cast<std::size_t>(layer)]);
    }
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    int index = IndexOf(state);
    if (index < 0) return;
    OnLayers(layer, [&](Layer& l) {
        AnimatorStateInfo info = Info(index, 0);
        l.state = index;
        // The fraction becomes seconds: 0.5 in a state of 4 seconds starts at 2. A state without
        // length starts at 0.
        l.time = normalizedTime * info.length;
        l.next = -1;
    });
}

void Animator::CrossFade(const std::string& state, float duration, int layer) {
    int index = IndexOf(state);
    if (index < 0) return;
    OnLayers(layer, [&](Layer& l) {
        // With no time to fade, the switch happens at once instead of waiting for the next
        // AdvanceBy.
        if (duration <= 0) {
            l.state = index;
            l.time = 0;
            l.next = -1;
            return;
        }
        // The current state stays and keeps running. A second CrossFade before the first ends
        // replaces its target and restarts the fade.
        l.next = index;
        l.nextTime = 0;
        l.fade = duration;
        l.fadeElapsed = 0;
    });
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(_layers.size())) {
        // This method is const and cannot call Rebind, so before layers exist it works out the
        // same initial state Rebind would choose.
        int initial = defaultState.empty() ? (stateNames.empty() ? -1 : 0) : IndexOf(defaultState);
        return Info(layer == 0 || _layers.empty() ? initial : -1, 0);
    }
    const Layer& l = _layers[static_cast<std::size_t>(layer)];
    return Info(l.state, l.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(_layers.size())) return {};
    const Layer& l = _layers[static_cast<std::size_t>(layer)];
    // The default result has normalizedTime 0, whereas Info reports 1 for a missing state.
    if (l.next < 0) return {};
    return Info(l.next, l.nextTime);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < static_cast<int>(_layers.size()) &&
           _layers[static_cast<std::size_t>(layer)].next >= 0;
}

void Animator::AdvanceBy(float dt) {
    float step = dt * _speed;
    // Written as a negation so that NaN is refused too. With zero or negative speed nothing moves,
    // fades included.
    if (!(step > 0)) return;
    if (_layers.empty()) Rebind();
    for (Layer& l : _layers) {
        AnimatorStateInfo cur = Info(l.state, l.time);
        if (l.state >= 0) {
            l.time += step;
            // Non-looping states hold their last pose.
            // A looping state's normalised time keeps counting passes (1.5 is
            // halfway through the second); a state that does not loop holds at 1.
            if (!cur.loop && cur.length > 0) l.time = std::min(l.time, cur.length);
        }
        if (l.next >= 0) {
            l.nextTime += step;
            l.fadeElapsed += step;
            // The next state keeps the time it gathered during the fade, so it does not jump back.
            // With a fade of 0.25 and steps of 0.1, the third step hands over at 0.3 seconds.
            if (l.fadeElapsed >= l.fade) {
                l.state = l.next;
                l.time = l.nextTime;
                l.next = -1;
            }
        }
    }
}

void Animator::OnEnable() {
    Rebind();
}

void Animator::Update() {
    AdvanceBy(_updateMode == UpdateMode::UnscaledTime ? Engine::Time::UnscaledDeltaTime()
                                                      : Engine::Time::DeltaTime());
}

// ---------------------------------------------------------------- Animation

void Animation::Build() {
    // Runs once; later edits to the clip lists do not reach the states.
    if (_built) return;
    _built = true;
    _states.clear();
    for (std::size_t i = 0; i < clipNames.size(); ++i) {
        AnimationState s;
        s.name = clipNames[i];
        s.length = i < clipLengths.size() ? clipLengths[i] : 0;
        s.loop = std::find(loopClips.begin(), loopClips.end(), s.name) != loopClips.end();
        _states.push_back(s);
    }
}

std::vector<AnimationState>& Animation::States() {
    Build();
    return _states;
}

AnimationState* Animation::GetState(const std::string& clip) {
    for (AnimationState& s : States())
        if (s.name == clip) return &s;
    return nullptr;
}

bool Animation::Play(const std::string& clip) {
    Build();
    // An empty name picks the first clip. An unknown one returns false before anything is changed,
    // so the running clip goes on.
    AnimationState* target = clip.empty() ? (_states.empty() ? nullptr : &_states.front()) : GetState(clip);
    if (!target) return false;
    // Disabling every state first leaves the target as the only one playing.
    for (AnimationState& s : _states)
        s.enabled = false;
    target->enabled = true;
    target->time = 0;
    return true;
}

void Animation::Stop() {
    for (AnimationState& s : States()) {
        s.enabled = false;
        s.time = 0;
    }
}

bool Animation::IsPlaying() const {
    // Being const, this does not call Build; before the first build there are no states and the
    // answer is false.
    for (const AnimationState& s : _states)
        if (s.enabled) return true;
    return false;
}

bool Animation::IsPlaying(const std::string& clip) const {
    for (const AnimationState& s : _states)
        if (s.enabled && s.name == clip) return true;
    return false;
}

void Animation::OnEnable() {
    if (playAutomatically) Play();
}

void Animation::Update() {
    float dt = Engine::Time::DeltaTime();
    for (AnimationState& s : _states) {
        if (!s.enabled) continue;
        s.time += dt * s.speed;
        // Without a length there is no end to reach: a looping clip stays enabled, any other stops
        // at its first update.
        if (s.length <= 0) {
            s.enabled = s.loop;
        } else if (s.time >= s.length) {
            if (s.loop) {
                // Keeps the overshoot, so 2.3 seconds in a clip of 2 seconds continues at 0.3.
                s.time = std::fmod(s.time, s.length);
            } else {
                // Holding the time at the length makes NormalizedTime read 1 after the clip has
                // ended.
                s.time = s.length;
                s.enabled = false;
            }
        }
    }
}

}  // namespace Engine
