#include "framework/audio/LuaAudio.h"

#include "engine/lua/Lua.h"
#include "framework/audio/PlaySoundItem.h"
#include "framework/audio/SoundManager.h"
#include "framework/core/Global.h"

namespace Framework::AudioSound {

namespace L = Engine::Lua;

void RegisterLuaClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;

    L::Bind<ISound>("Framework.AudioSound.ISound")
        .Property("IsLoop", &ISound::IsLoop, &ISound::SetIsLoop)
        .Property("ClipName", &ISound::ClipName,
                  [](ISound& s, std::string n) { s.SetClipName(std::move(n)); })
        .Property("PlayerSign", &ISound::GetPlayerSign,
                  [](ISound& s, PlayerSign v) { s.SetPlayerSign(std::move(v)); })
        .Property("Source", &ISound::Source)
        .Method("Play", [](ISound& s) { return s.Play(); })
        .Method("Play",
                [](ISound& s, float volume, bool ignoreTimeScale) { return s.Play(volume, ignoreTimeScale); })
        .Method("SetSpeed", &ISound::SetSpeed)
        .Method("SetVolume", &ISound::SetVolume)
        .Method("Dispose", &ISound::Dispose);

    L::Bind<ISoundManager>("Framework.AudioSound.ISoundManager")
        .Method("CreateSound", &ISoundManager::CreateSound)
        .Method("Play", [](ISoundManager& m, const std::string& clip, int type) { m.Play(clip, type); })
        .Method("Play",
                [](ISoundManager& m, const std::string& clip, PlayerSign sign, bool isLoop, bool ignore,
                   int type, float reduceRatio) { m.Play(clip, sign, isLoop, ignore, type, reduceRatio); })
        .Method("StopAll", &ISoundManager::StopAll)
        .Method("StopByPlayerSign", [](ISoundManager& m, PlayerSign sign) { m.StopByPlayerSign(sign); })
        .Method("EffectSet", &ISoundManager::EffectSet)
        .Method("MusicSet", &ISoundManager::MusicSet)
        .Method("SetBgmVolum", &ISoundManager::SetBgmVolum);

    L::Bind<SoundManager>("Framework.AudioSound.SoundManager")
        .Base<ISoundManager>()
        .Property("MusicVolume", &SoundManager::MusicVolume)
        .Property("EffectVolume", &SoundManager::EffectVolume)
        .Property("igroeTimeMusic", &SoundManager::igroeTimeMusic)
        .Property("igroeTimeEffect", &SoundManager::igroeTimeEffect)
        .Property("MusicSound", [](const SoundManager& m) -> std::shared_ptr<ISound> { return m.MusicSound; })
        .Property("EffectCount", [](const SoundManager& m) { return static_cast<int>(m.EffectList.size()); })
        .Property("MusicCount", [](const SoundManager& m) { return static_cast<int>(m.MusicList.size()); })
        .Method("GetClipAtName", &SoundManager::GetClipAtName)
        .Static("GetSoundPath", &SoundManager::GetSoundPath)
        .Method("SetSpeedBySign",
                [](SoundManager& m, PlayerSign sign, float speed) { m.SetSpeedBySign(sign, speed); })
        .Method("SetVolumeBySign",
                [](SoundManager& m, PlayerSign sign, float volume) { m.SetVolumeBySign(sign, volume); });

    L::Bind<PlaySoundItem>("PlaySoundItem")
        .Property("ClipName", &PlaySoundItem::ClipName)
        .Property("BGM", &PlaySoundItem::BGM)
        .Property("Effect", &PlaySoundItem::Effect)
        .Property("Sign", &PlaySoundItem::Sign)
        .Property("Loop", &PlaySoundItem::Loop)
        .Property("PlayOnAwake", &PlaySoundItem::PlayOnAwake)
        .Method("OnClick", &PlaySoundItem::OnClick);

    L::Bind<Core::Global>("Framework.Core.Global")
        .StaticProperty("SoundManager", &Core::Global::SoundManager);
}

}  // namespace Framework::AudioSound
