#pragma once
// Music and sound effects by clip name, as Global and the scripts see the
// manager, and one pooled player (ISound).
#include <memory>
#include <optional>
#include <string>

#include "api/core/IServer.h"

namespace Engine {
class AudioSource;
}

namespace Framework::AudioSound {

// A caller-chosen text that finds a playing sound again; may be absent.
using PlayerSign = std::optional<std::string>;

// Sound types of the Play calls; other values play nothing.
enum SoundType : int { SOUND_EFFECT = 1, SOUND_MUSIC = 2 };

class ISound {
public:
    virtual ~ISound() = default;
    virtual bool IsLoop() const = 0;
    virtual void SetIsLoop(bool loop) = 0;
    virtual const std::string& ClipName() const = 0;
    virtual void SetClipName(std::string name) = 0;
    virtual const PlayerSign& GetPlayerSign() const = 0;
    virtual void SetPlayerSign(PlayerSign sign) = 0;
    virtual Engine::AudioSource* Source() const = 0;
    // Plays ClipName with the current volume and pitch; returns the source.
    virtual Engine::AudioSource* Play() = 0;
    // Pitch 1 when ignoreTimeScale, else the game's time scale.
    virtual Engine::AudioSource* Play(float volume, bool ignoreTimeScale) = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual void SetVolume(float volume) = 0;
    // Stops it and hands it back to its pool.
    virtual void Dispose() = 0;
};

class ISoundManager : public virtual Core::IServer {
public:
    // A player from the pool with that clip name, in neither list.
    virtual std::shared_ptr<ISound> CreateSound(const std::string& clipName) = 0;
    virtual void Play(const std::string& clipName, int type) = 0;
    // reduceRatio in [0, 1) lowers the music while the effect plays.
    virtual void Play(const std::string& clipName, const PlayerSign& playerSign, bool isLoop, bool ignore,
                      int type, float reduceRatio) = 0;
    virtual void StopAll() = 0;
    virtual void StopByPlayerSign(const PlayerSign& playerSign) = 0;
    // -1 keeps the volume and re-applies volume and pitch.
    virtual void EffectSet(float volume) = 0;
    virtual void MusicSet(float volume) = 0;
    // Lowers looping music to ratio x MusicVolume for soundLen / 2 seconds.
    virtual void SetBgmVolum(float ratio, float soundLen) = 0;
};

}  // namespace Framework::AudioSound
