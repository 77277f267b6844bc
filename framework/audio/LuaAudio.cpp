/*
 * Makes the sound interfaces, the sound manager, the click-sound component and the global access
 * point known to Lua under fixed names, all in one function. Scripts can reach the manager through
 * the SoundManager property of Global, get sounds from CreateSound or MusicSound, and then drive
 * them through the ISound methods.
 */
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
    // Set before binding, so a later call returns at once even if a Bind below throws. The flag
    // has no lock, so two threads must not make the first call together.
    registered = true;

    // The setter lambdas take their value by copy and move it on into the sound. Play is bound
    // twice under one name, with no arguments and with two. Both go through lambdas, since a
    // pointer to a member carries no default arguments and does not choose between overloads by
    // itself.
    L::Bind<ISound>("Framework.AudioSound.ISound")
        .Summary("One sound played by the sound manager.")
        .Property("IsLoop", &ISound::IsLoop, &ISound::SetIsLoop, "Whether it loops.")
        .Property(
            "ClipName", &ISound::ClipName, [](ISound& s, std::string n) { s.SetClipName(std::move(n)); },
            "The clip's name.")
        .Property(
            "PlayerSign", &ISound::GetPlayerSign,
            [](ISound& s, PlayerSign v) { s.SetPlayerSign(std::move(v)); }, "The sign it plays under.")
        .Property("Source", &ISound::Source, "Its audio source.")
        .Method(
            "Play", [](ISound& s) { return s.Play(); }, "Plays at a volume, on unscaled time if told.")
        .Method(
            "Play",
            [](ISound& s, float volume, bool ignoreTimeScale) { return s.Play(volume, ignoreTimeScale); },
            "volume, ignoreTimeScale", "")
        .Method("SetSpeed", &ISound::SetSpeed, "speed", "Sets the playback speed.")
        .Method("SetVolume", &ISound::SetVolume, "volume", "Sets the volume.")
        .Method("Dispose", &ISound::Dispose, "Stops and lets go of the sound.");

    // The two Play forms place type differently: second in the short one, fifth of six in the long
    // one, so a script that extends a short call must move it. Both lambdas drop whatever Play
    // returns; CreateSound is the entry that hands a sound back.
    L::Bind<ISoundManager>("Framework.AudioSound.ISoundManager")
        .Summary("Plays music and sound effects.")
        .Method("CreateSound", &ISoundManager::CreateSound, "clipName", "A new sound of a clip.")
        .Method(
            "Play", [](ISoundManager& m, const std::string& clip, int type) { m.Play(clip, type); },
            "clip, type",
            "Plays a clip as music or an effect, with sign, loop, time and volume settings if given.")
        .Method(
            "Play",
            [](ISoundManager& m, const std::string& clip, PlayerSign sign, bool isLoop, bool ignore, int type,
               float reduceRatio) { m.Play(clip, sign, isLoop, ignore, type, reduceRatio); },
            "clip, sign, isLoop, ignore, type, reduceRatio", "")
        .Method("StopAll", &ISoundManager::StopAll, "Stops every sound.")
        .Method(
            "StopByPlayerSign", [](ISoundManager& m, PlayerSign sign) { m.StopByPlayerSign(sign); }, "sign",
            "Stops the sounds of a sign.")
        .Method("EffectSet", &ISoundManager::EffectSet, "volume", "Sets the effects volume.")
        .Method("MusicSet", &ISoundManager::MusicSet, "volume", "Sets the music volume.")
        .Method("SetBgmVolum", &ISoundManager::SetBgmVolum, "ratio, soundLen",
                "Fades the music volume by a ratio over a time.");

    // Base brings in the ISoundManager methods bound above, so they are not repeated here.
    // MusicSound spells out its return type so that scripts get the ISound bound earlier, whatever
    // pointer type the member has. EffectCount and MusicCount hand out the sizes, not the lists.
    L::Bind<SoundManager>("Framework.AudioSound.SoundManager")
        .Summary("The sound manager's state: volumes, counts, signs.")
        .Base<ISoundManager>()
        .Property("MusicVolume", &SoundManager::MusicVolume, "Music volume.")
        .Property("EffectVolume", &SoundManager::EffectVolume, "Effects volume.")
        .Property("igroeTimeMusic", &SoundManager::igroeTimeMusic, "Whether music runs on unscaled time.")
        .Property("igroeTimeEffect", &SoundManager::igroeTimeEffect, "Whether effects run on unscaled time.")
        .Property(
            "MusicSound", [](const SoundManager& m) -> std::shared_ptr<ISound> { return m.MusicSound; },
            "The music playing, or nil.")
        .Property(
            "EffectCount", [](const SoundManager& m) { return static_cast<int>(m.EffectList.size()); },
            "Effects playing.")
        .Property(
            "MusicCount", [](const SoundManager& m) { return static_cast<int>(m.MusicList.size()); },
            "Music tracks playing.")
        .Method("GetClipAtName", &SoundManager::GetClipAtName, "clipName", "A clip by name.")
        .Static("GetSoundPath", &SoundManager::GetSoundPath, "soundName", "The asset path of a sound name.")
        .Method(
            "SetSpeedBySign",
            [](SoundManager& m, PlayerSign sign, float speed) { m.SetSpeedBySign(sign, speed); },
            "sign, speed", "Sets the speed of the sounds of a sign.")
        .Method(
            "SetVolumeBySign",
            [](SoundManager& m, PlayerSign sign, float volume) { m.SetVolumeBySign(sign, volume); },
            "sign, volume", "Sets the volume of the sounds of a sign.");

    // Bound under a bare name, without the namespace prefix of the other classes here, and scripts
    // must use it that way. OnClick lets a script play the sound without a click.
    L::Bind<PlaySoundItem>("PlaySoundItem")
        .Summary("Plays a sound on click or wake.")
        .Property("ClipName", &PlaySoundItem::ClipName, "The sound clip to play.")
        .Property("BGM", &PlaySoundItem::BGM, "Plays the clip as background music.")
        .Property("Effect", &PlaySoundItem::Effect, "Plays the clip as a sound effect.")
        .Property("Sign", &PlaySoundItem::Sign, "The player sign the sound is played under.")
        .Property("Loop", &PlaySoundItem::Loop, "Whether the sound loops.")
        .Property("PlayOnAwake", &PlaySoundItem::PlayOnAwake, "Plays when the object wakes.")
        .Method("OnClick", &PlaySoundItem::OnClick, "Plays the sound (as a click would).");

    // Only a getter is given: scripts read the manager from the class itself, without an instance.
    L::Bind<Core::Global>("Framework.Core.Global")
        .StaticProperty("SoundManager", &Core::Global::SoundManager, "The sound manager.");
}

}  // namespace Framework::AudioSound
