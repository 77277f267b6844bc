#pragma once
// The sound manager (Global.SoundManager): background music and sound effects
// by clip name on pooled players, separate music and effect volumes, players
// found again by a caller-chosen sign, and music lowered while an effect plays.
//
// Lists: a player is in EffectList or MusicList from the Play that starts it
// until it is disposed (its clip ended, or it was stopped); a disposed player
// leaves both lists at once, and MusicSound is cleared when its player goes.
// Music ducking lowers the music at once and restores it when one unscaled
// restore timer expires; each ducking effect extends that timer, and the
// restore only touches the music plays it lowered that still play.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/audio/ISoundManager.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Serialization.h"
#include "framework/audio/Sound.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/timer/CTimer.h"

namespace Framework::AudioSound {

class SoundManager : public Core::ComponentService, public virtual ISoundManager {
public:
    static constexpr const char* POOL_ROOT_NAME = "[SoundPoolManager]";
    // Loads a clip by asset name ("sounds/BGM/main.mp3"); the default asks the
    // asset manager with caching on.
    using ClipLoader = std::function<std::shared_ptr<Engine::AudioClip>(const std::string& assetName)>;

    SoundManager();
    ~SoundManager() override;

    bool igroeTimeMusic = true;
    bool igroeTimeEffect = false;
    float MusicVolume = 1;
    float EffectVolume = 1;
    std::vector<std::shared_ptr<Sound>> EffectList;
    std::vector<std::shared_ptr<Sound>> MusicList;
    std::shared_ptr<Sound> MusicSound;

    std::shared_ptr<ISound> CreateSound(const std::string& clipName) override;
    void Play(const std::string& clipName, int type) override;
    void Play(const std::string& clipName, const PlayerSign& playerSign, bool isLoop, bool ignore, int type,
              float reduceRatio) override;
    void StopAll() override;
    void StopByPlayerSign(const PlayerSign& playerSign) override;
    void EffectSet(float volume) override;
    void MusicSet(float volume) override;
    void SetBgmVolum(float ratio, float soundLen) override;

    std::shared_ptr<Engine::AudioClip> GetClipAtName(const std::string& clipName);
    static std::string GetSoundPath(const std::string& soundName);
    void SetSpeedBySign(const PlayerSign& playerSign, float speed);
    void SetVolumeBySign(const PlayerSign& playerSign, float volume);
    void Uninit() {}

    void SetClipLoader(ClipLoader loader) { _clipLoader = std::move(loader); }
    SoundFactory* Factory() const { return _factory.get(); }
    // Seconds until the ducking restore, or a negative value when none is due.
    float DuckRemaining() const;

    EMBER_COMPONENT(SoundManager, "Framework.AudioSound.SoundManager");

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::shared_ptr<Sound> NewSound(const std::string& clipName);
    // The one music player switched to clipName, made (looping) on first use;
    // null when no player can be made for the clip.
    std::shared_ptr<Sound> MusicPlayerFor(const std::string& clipName);
    void OnSoundDisposed(Sound& sound);
    // The first (from the front) or last (from the back) player of a list with that sign.
    static std::shared_ptr<Sound> FindBySign(const std::vector<std::shared_ptr<Sound>>& list,
                                             const PlayerSign& sign, bool fromBack);
    std::shared_ptr<Sound> FindAnyBySign(const PlayerSign& sign) const;
    void Restore();

    std::unique_ptr<SoundFactory> _factory;
    std::map<std::string, std::shared_ptr<Engine::AudioClip>> _clipdict;
    ClipLoader _clipLoader;
    struct Ducked {
        std::weak_ptr<Sound> sound;
        std::uint64_t generation;
    };
    std::vector<Ducked> _ducked;
    Timer::CTimer _duckTimer;
};

}  // namespace Framework::AudioSound
