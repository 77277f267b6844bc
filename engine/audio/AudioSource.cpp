/*
 * Holds the playback state of one source as a position in seconds plus playing and paused flags,
 * and moves that position when Advance is called. Construction and destruction add and remove the
 * source in AudioSystem, which keeps a raw pointer in between. The listener's volume and pause are
 * file-wide globals shared by all listeners.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"

namespace Engine {

namespace {
float g_listenerVolume = 1;
bool g_listenerPause = false;
}  // namespace

AudioSource::AudioSource() {
    AudioSystem::Register(this);
}

AudioSource::~AudioSource() {
    AudioSystem::Unregister(this);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Assigning the same clip again returns early and leaves playback running.
    if (clip == _clip) return;
    Stop();
    _clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    // NaN is tested first because std::clamp would pass it through.
    _volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetPitch(float pitch) {
    _pitch = std::isnan(pitch) ? 0.0f : std::clamp(pitch, 0.0f, 3.0f);
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Console::LogWarning("Can not play a disabled audio source");
        return;
    }
    _time = 0;
    _paused = false;
    // A negative value marks that no block was rendered since Play, so the first one starts at its
    // target gain instead of ramping from an old one.
    _lastGain = -1;
    _playing = _clip && _clip->HasSamples();
}

void AudioSource::Stop() {
    _playing = false;
    _paused = false;
    _time = 0;
}

void AudioSource::Pause() {
    if (_playing) _paused = true;
}

void AudioSource::UnPause() {
    _paused = false;
}

void AudioSource::SetTime(float seconds) {
    // Without a clip the length is 0, so any requested time becomes 0.
    float length = _clip ? _clip->Length() : 0.0f;
    _time = std::clamp(static_cast<double>(std::isnan(seconds) ? 0.0f : seconds), 0.0,
                       static_cast<double>(length));
}

void AudioSource::Advance(double seconds) {
    if (!IsPlaying() || seconds <= 0) return;
    double length = _clip ? static_cast<double>(_clip->SampleFrames()) / _clip->Frequency() : 0.0;
    if (length <= 0) {
        Stop();
        return;
    }
    // A looping 2 s clip at 1.9 s, advanced by 0.2 s at pitch 1, wraps to 0.1 s; without loop it
    // stops and returns to 0.
    _time += seconds * _pitch;
    if (_time >= length) {
        if (_loop)
            _time = std::fmod(_time, length);
        else
            Stop();
    }
}

void AudioSource::OnEnable() {
    if (_playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

float AudioListener::Volume() {
    return g_listenerVolume;
}
void AudioListener::SetVolume(float volume) {
    g_listenerVolume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}
bool AudioListener::Pause() {
    return g_listenerPause;
}
void AudioListener::SetPause(bool paused) {
    g_listenerPause = paused;
}

}  // namespace Engine
