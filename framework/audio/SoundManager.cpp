/*
 * Plays music on one reused player and effects on players drawn from a pool, and keeps both in
 * lists so that volume, speed and stop calls can reach them. A play picks or makes a player, sets
 * its name, loop flag and sign, and then starts it. When a player is disposed, the factory calls
 * back here and the lists drop it. Effects may lower looping music for half their length, with one
 * shared timer to bring it back. Playing needs Awake to have run, since the factory is made there.
 */
#include "framework/audio/SoundManager.h"

#include <algorithm>

#include "api/asset/IAssetManager.h"
#include "api/logger/ILogger.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Console.h"
#include "engine/core/Time.h"
#include "framework/core/Global.h"
#include "framework/timer/TimerHelper.h"
#include "framework/timer/TimerManager.h"

namespace Framework::AudioSound {

SoundManager::SoundManager() = default;

SoundManager::~SoundManager() {
    // The timer's handler captures this object, so it must not fire after destruction, even if
    // OnDestroy never ran.
    if (_duckTimer) _duckTimer.Stop();
}

void SoundManager::Awake() {
    EffectList.clear();
    MusicList.clear();
    igroeTimeMusic = true;
    igroeTimeEffect = false;
    MusicVolume = 1;
    EffectVolume = 1;
    if (GetGameObject() && !GetGameObject()->GetComponent<Engine::AudioListener>())
        GetGameObject()->AddComponent<Engine::AudioListener>();
    // Both callbacks capture this object, so the factory must not outlive it; OnDestroy releases
    // it.
    _factory = std::make_unique<SoundFactory>([this](const std::string& name) { return GetClipAtName(name); },
                                              POOL_ROOT_NAME, [this](Sound& s) { OnSoundDisposed(s); });
}

// The timer stops first, so no restore can run during teardown. Dropping the factory last detaches
// players that callers still hold, and they no longer call back here.
void SoundManager::OnDestroy() {
    if (_duckTimer) _duckTimer.Stop();
    _ducked.clear();
    MusicSound.reset();
    EffectList.clear();
    MusicList.clear();
    _factory.reset();
    Core::ComponentService::OnDestroy();
}

std::string SoundManager::GetSoundPath(const std::string& soundName) {
    return "sounds/" + soundName + ".mp3";
}

// Looks in the cache first, then asks the custom loader if one is set, otherwise the asset
// manager. A failed load is cached as null too: later calls for that name warn again but do not
// load again.
std::shared_ptr<Engine::AudioClip> SoundManager::GetClipAtName(const std::string& clipName) {
    std::shared_ptr<Engine::AudioClip> clip;
    auto it = _clipdict.find(clipName);
    if (it != _clipdict.end()) {
        clip = it->second;
    } else {
        const std::string path = GetSoundPath(clipName);
        bool asked = true;
        if (_clipLoader) {
            clip = _clipLoader(path);
        } else if (Asset::IAssetManager* assets = Core::Global::AssetManager()) {
            clip = assets->LoadAsset<Engine::AudioClip>(path, true);
        } else {
            asked = false;  // nobody to ask yet: not remembered as missing
        }
        if (asked) _clipdict[clipName] = clip;
    }
    if (!clip) {
        Core::Global::Logger("Asset").Warn("找不到指定资源:" + clipName);
        return nullptr;
    }
    return clip;
}

std::shared_ptr<Sound> SoundManager::NewSound(const std::string& clipName) {
    if (!_factory) return nullptr;
    std::shared_ptr<Sound> s = _factory->Create();
    if (s) s->SetClipName(clipName);
    return s;
}

std::shared_ptr<ISound> SoundManager::CreateSound(const std::string& clipName) {
    return NewSound(clipName);
}

// Reached from Sound::Dispose, which holds its own reference, so erasing the list entries here
// cannot destroy the player in the middle of its hand-back.
void SoundManager::OnSoundDisposed(Sound& sound) {
    auto drop = [&](std::vector<std::shared_ptr<Sound>>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &sound; }),
                   list.end());
    };
    drop(EffectList);
    drop(MusicList);
    if (MusicSound.get() == &sound) MusicSound.reset();
}

namespace {
void AppendOnce(std::vector<std::shared_ptr<Sound>>& list, const std::shared_ptr<Sound>& s) {
    if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
}
}  // namespace

// A reused player keeps its loop flag and sign and gets only the new name. The caller must still
// start it, as the old clip plays on until then.
std::shared_ptr<Sound> SoundManager::MusicPlayerFor(const std::string& clipName) {
    if (MusicSound) {
        MusicSound->SetClipName(clipName);
        return MusicSound;
    }
    auto s = NewSound(clipName);
    if (!s) return nullptr;
    s->SetIsLoop(true);
    MusicSound = s;
    AppendOnce(MusicList, s);
    return s;
}

void SoundManager::Play(const std::string& clipName, int type) {
    if (type == SOUND_MUSIC) {
        // Asking for the current music again does not restart it. MusicSound is cleared on
        // disposal, so music that has ended can be played again by the same name.
        if (MusicSound && MusicSound->ClipName() == clipName) return;
        // Held: the play may dispose the player at once (and clear MusicSound).
        if (auto music = MusicPlayerFor(clipName)) music->Play(MusicVolume, igroeTimeMusic);
    } else if (type == SOUND_EFFECT) {
        auto s = NewSound(clipName);
        if (!s) return;
        s->SetIsLoop(false);
        AppendOnce(EffectList, s);
        s->Play(EffectVolume, igroeTimeEffect);
    }
}

void SoundManager::Play(const std::string& clipName, const PlayerSign& playerSign, bool isLoop, bool ignore,
                        int type, float reduceRatio) {
    if (type == SOUND_MUSIC) {
        if (MusicSound && MusicSound->ClipName() == clipName) {
            // Same music: it keeps playing and answers to the new sign.
            MusicSound->SetPlayerSign(playerSign);
            return;
        }
        if (auto music = MusicPlayerFor(clipName)) {
            music->SetPlayerSign(playerSign);
            music->Play(MusicVolume, ignore);
        }
        return;
    }
    if (type != SOUND_EFFECT) return;
    // An effect with a sign already in the list takes over that player, so the new clip replaces
    // the old one instead of sounding beside it. The sign already matches and is not set again.
    std::shared_ptr<Sound> s = FindBySign(EffectList, playerSign, false);
    if (s) {
        s->SetClipName(clipName);
        s->SetIsLoop(isLoop);
    } else {
        s = NewSound(clipName);
        if (!s) return;
        s->SetIsLoop(isLoop);
        s->SetPlayerSign(playerSign);
        AppendOnce(EffectList, s);
    }
    Engine::AudioSource* source = s->Play(EffectVolume, ignore);
    // A ratio of 1 or more, or a negative one, means no lowering, and muted effects do not lower
    // the music either. The clip is checked because its length sets the duration.
    if (reduceRatio >= 0 && reduceRatio < 1 && EffectVolume > 0 && source && source->Clip())
        SetBgmVolum(reduceRatio, source->Clip()->Length());
}

// Lowers looping music to a share of MusicVolume for half the effect's length: with MusicVolume
// 0.8, ratio 0.5 and a 6 second effect, the music plays at 0.4 for 3 seconds.
void SoundManager::SetBgmVolum(float ratio, float soundLen) {
    const float half = soundLen * 0.5f;
    std::vector<std::shared_ptr<Sound>> lowered;
    // Walks backwards so that erasing an entry does not shift those still to be visited.
    for (auto i = MusicList.size(); i-- > 0;) {
        auto s = MusicList[i];
        if (!s->IsPlaying()) {
            MusicList.erase(MusicList.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!s->IsLoop() || half <= 0) continue;
        lowered.push_back(s);
    }
    if (lowered.empty()) return;
    if (!::Timer::TimerHelper::Runtime()) {
        // Without the timer runtime the music could not come back up: leave it.
        Engine::Console::LogWarning("SoundManager: no timer runtime, the music is not lowered");
        return;
    }
    for (auto& s : lowered) {
        s->SetVolume(MusicVolume * ratio);
        // One record per player: a repeated lowering only refreshes the generation, so the restore
        // matches the play lowered last.
        auto it = std::find_if(_ducked.begin(), _ducked.end(),
                               [&](const Ducked& d) { return d.sound.lock() == s; });
        if (it != _ducked.end())
            it->generation = s->Generation();
        else
            _ducked.push_back({s, s->Generation()});
    }
    // Made on first need, with the handler added once; adding it at every start would run Restore
    // several times per expiry.
    if (!_duckTimer) {
        _duckTimer = Core::Global::TimerManager().CreateUnScaleTimer();
        _duckTimer.OnExpire().Add([this] { Restore(); });
    }
    // One restore for every overlapping duck: it moves out, never in.
    if (_duckTimer.IsScheduled() && _duckTimer.Remaining() >= half) return;
    // Reached when the timer is idle or would end too early. With 1 second left and a half of 3,
    // it starts again at 3; with 5 seconds left the call has already returned.
    _duckTimer.Stop();
    _duckTimer.Start(half, false);
}

// Uses the MusicVolume of this moment, so a change made during the lowering counts. A player
// lowered at generation 4 and since replayed is at 5 and is skipped, because that play set its own
// volume.
void SoundManager::Restore() {
    auto ducked = std::move(_ducked);
    _ducked.clear();
    for (const Ducked& d : ducked) {
        auto s = d.sound.lock();
        if (s && s->Generation() == d.generation && s->IsPlaying()) s->SetVolume(MusicVolume);
    }
}

float SoundManager::DuckRemaining() const {
    return _duckTimer && _duckTimer.IsScheduled() ? _duckTimer.Remaining() : -1.0f;
}

// Passing -1 keeps the stored volume but still applies it, along with the current time scale, to
// playing effects. This overwrites volumes and speeds set on single players.
void SoundManager::EffectSet(float volume) {
    if (volume != -1.0f) EffectVolume = volume;
    for (auto i = EffectList.size(); i-- > 0;) {
        auto s = EffectList[i];
        if (s->IsPlaying()) {
            s->SetVolume(EffectVolume);
            s->SetSpeed(igroeTimeEffect ? 1.0f : Engine::Time::TimeScale());
        } else {
            EffectList.erase(EffectList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Works like EffectSet for music. It also ends a lowering early, since playing music goes straight
// to MusicVolume; the pending restore then sets that same level.
void SoundManager::MusicSet(float volume) {
    if (volume != -1.0f) MusicVolume = volume;
    for (auto i = MusicList.size(); i-- > 0;) {
        auto s = MusicList[i];
        if (s->IsPlaying()) {
            s->SetVolume(MusicVolume);
            s->SetSpeed(igroeTimeMusic ? 1.0f : Engine::Time::TimeScale());
        } else {
            MusicList.erase(MusicList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void SoundManager::StopAll() {
    // Works on copies, because Dispose calls back into OnSoundDisposed, which erases from the live
    // lists.
    auto music = MusicList;
    for (auto i = music.size(); i-- > 0;) {
        if (music[i]->IsPlaying()) {
            MusicSound.reset();
            music[i]->Dispose();
        }
    }
    auto effects = EffectList;
    for (auto i = effects.size(); i-- > 0;)
        if (effects[i]->IsPlaying()) effects[i]->Dispose();
    // What was not playing is pruned; what was disposed has left already.
    auto prune = [](std::vector<std::shared_ptr<Sound>>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& s) { return !s->IsPlaying(); }),
                   list.end());
    };
    prune(MusicList);
    prune(EffectList);
}

std::shared_ptr<Sound> SoundManager::FindBySign(const std::vector<std::shared_ptr<Sound>>& list,
                                                const PlayerSign& sign, bool fromBack) {
    if (fromBack) {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if ((*it)->GetPlayerSign() == sign) return *it;
    } else {
        for (const auto& s : list)
            if (s->GetPlayerSign() == sign) return s;
    }
    return nullptr;
}

// Effects come before music and later entries before earlier ones, so when a sign is shared the
// most recently added effect answers.
std::shared_ptr<Sound> SoundManager::FindAnyBySign(const PlayerSign& sign) const {
    if (auto s = FindBySign(EffectList, sign, true)) return s;
    return FindBySign(MusicList, sign, true);
}

// Stops at most one player per call: music with the sign is reached only when no listed effect has
// it.
void SoundManager::StopByPlayerSign(const PlayerSign& playerSign) {
    if (auto s = FindBySign(EffectList, playerSign, true)) {
        s->Dispose();
        return;
    }
    if (auto s = FindBySign(MusicList, playerSign, true)) {
        MusicSound.reset();
        s->Dispose();
    }
}

void SoundManager::SetSpeedBySign(const PlayerSign& playerSign, float speed) {
    if (auto s = FindAnyBySign(playerSign)) s->SetSpeed(speed);
}

void SoundManager::SetVolumeBySign(const PlayerSign& playerSign, float volume) {
    if (auto s = FindAnyBySign(playerSign)) s->SetVolume(volume);
}

}  // namespace Framework::AudioSound
