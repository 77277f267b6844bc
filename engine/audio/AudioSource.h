#pragma once
// Audio sources and the listener. A source plays its clip from 0 on Play and
// advances, once per frame at the end of the frame, by the frame's unscaled time
// times its pitch (so the game's time scale does not slow it down; callers that
// want that set the pitch). It stops at the clip's length unless it loops. A
// source that is disabled, or whose object is deactivated, stops; one whose
// object becomes active with playOnAwake set plays.
//
// What the playing sources play is rendered by the mixer (AudioSystem.h) on a
// worker thread from per-frame snapshots, so volume, pitch and loop changes are
// heard from the frame they are made in.
#include <memory>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Serialization.h"

namespace Engine {

class AudioSource : public MonoBehaviour {
public:
    AudioSource();
    ~AudioSource() override;

    std::shared_ptr<AudioClip> Clip() const { return _clip; }
    // Changing the clip stops playback.
    void SetClip(std::shared_ptr<AudioClip> clip);
    float Volume() const { return _volume; }
    void SetVolume(float volume);  // clamped to 0..1
    float Pitch() const { return _pitch; }
    void SetPitch(float pitch);  // clamped to 0..3; 0 holds the position (silent)
    bool Loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }
    bool PlayOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }
    bool Mute() const { return _mute; }
    void SetMute(bool mute) { _mute = mute; }

    // From the start of the clip. Nothing plays without a clip with samples or
    // while the source is not active and enabled (warned).
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool IsPlaying() const { return _playing && !_paused; }
    bool IsPaused() const { return _playing && _paused; }
    // Playback position in seconds of the clip.
    float Time() const { return static_cast<float>(_time); }
    void SetTime(float seconds);

    // Engine side (AudioSystem): advances by `seconds` of unscaled time.
    void Advance(double seconds);
    double TimeAsDouble() const { return _time; }
    // Gain of the last rendered block (for ramps), negative before the first.
    float& LastGain() { return _lastGain; }

    EMBER_COMPONENT(AudioSource, "AudioSource", Property("clip", &AudioSource::Clip, &AudioSource::SetClip),
                    Property("volume", &AudioSource::Volume, &AudioSource::SetVolume),
                    Property("pitch", &AudioSource::Pitch, &AudioSource::SetPitch),
                    Property("loop", &AudioSource::Loop, &AudioSource::SetLoop),
                    Property("mute", &AudioSource::Mute, &AudioSource::SetMute),
                    Property("playOnAwake", &AudioSource::PlayOnAwake, &AudioSource::SetPlayOnAwake));

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<AudioClip> _clip;
    float _volume = 1;
    float _pitch = 1;
    bool _loop = false;
    bool _playOnAwake = true;
    bool _mute = false;
    bool _playing = false;
    bool _paused = false;
    double _time = 0;
    float _lastGain = -1;
};

// Hears the sources. The engine mixes every source whatever the listeners; the
// listener's static volume scales the whole mix and `pause` silences it and
// holds the sources.
class AudioListener : public Behaviour {
public:
    static float Volume();
    static void SetVolume(float volume);  // clamped to 0..1
    static bool Pause();
    static void SetPause(bool paused);

    EMBER_COMPONENT(AudioListener, "AudioListener");
};

}  // namespace Engine
