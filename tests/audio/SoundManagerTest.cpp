// The sound manager over pooled players: music and effects by clip name, signs,
// volumes, and the music lowered while an effect plays, driven frame by frame
// with Runtime::Step (the restore timer runs on the unscaled clock).
#include <gtest/gtest.h>

#include <map>

#include "api/gameprocess/IGameProcess.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/lua/Lua.h"
#include "engine/lua/State.h"
#include "framework/app/App.h"
#include "framework/audio/LuaAudio.h"
#include "framework/audio/PlaySoundItem.h"
#include "framework/audio/SoundManager.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "framework/lua/HostClasses.h"
#include "framework/timer/TimerHelper.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/ConsoleCapture.h"

using namespace Framework::AudioSound;
using Framework::Core::Global;
using Framework::Core::Services;

namespace {

// Runs a SoundManager over clips held in memory. The loader looks a path up in clips and counts
// the request in loads, so a test can tell a remembered result from a second lookup.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The entry component hosts the framework's routines; its phases are not wanted here.
        Engine::GameObject* app = Engine::GameObject::Create("App");
        app->SetActive(false);
        app->AddComponent<Framework::Core::TestApp>();
        app->SetActive(true);
        Services::RemoveServices<Framework::GameProcess::IGameProcessManager>();
        Timer::TimerHelper::Init();
        // The keys are the paths the manager asks for: Play("BGM/main") requests
        // sounds/BGM/main.mp3. The lengths matter to the tests, since a duck lasts half its clip:
        // 1 s for boom, 0.1 s for click.
        clips["sounds/BGM/main.mp3"] = AudioTest::SineClip("main", 4.0f);
        clips["sounds/BGM/other.mp3"] = AudioTest::SineClip("other", 3.0f);
        clips["sounds/Effect/boom.mp3"] = AudioTest::SineClip("boom", 2.0f);
        clips["sounds/Effect/long.mp3"] = AudioTest::SineClip("long", 3.2f);
        clips["sounds/Effect/click.mp3"] = AudioTest::SineClip("click", 0.2f);
        manager = Global::MainObject()->AddComponent<SoundManager>();
        manager->SetClipLoader([this](const std::string& path) {
            // Counted before the lookup, so requests for a clip that does not exist are counted
            // too.
            ++loads[path];
            auto it = clips.find(path);
            return it == clips.end() ? nullptr : it->second;
        });
        Services::AddService<ISoundManager>(manager);
    }
    void TearDown() override {
        // Some tests end with the time scale at 0 or 0.5; putting it back here keeps that from
        // reaching the next test.
        Engine::Time::SetTimeScale(1.0f);
        // As the first member, runtime is destroyed last, after the clips and loads that the
        // loader refers to. Shutting down here happens while they are still alive.
        runtime.Shutdown();
        Services::ClearAllServices();
        Global::ClearAll();
    }
    // Frames of 0.05 s.
    void Run(float seconds) {
        // Rounded because the float quotient can fall just below a whole number: 0.9 s has to give
        // 18 frames and 0.15 s has to give 3.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.05f)); i < n; ++i)
            runtime.Step(0.05f);
    }
    // Without a music player this gives -1, which matches none of the expected volumes, so a check
    // fails instead of dereferencing null.
    float MusicLevel() { return manager->MusicSound ? manager->MusicSound->Source()->Volume() : -1.0f; }

    Engine::Runtime runtime;
    TestSupport::ConsoleCapture console;
    std::map<std::string, std::shared_ptr<Engine::AudioClip>> clips;
    std::map<std::string, int> loads;
    SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, StartUpMakesTheListenerAndThePoolRoot) {
    EXPECT_NE(Global::MainObject()->GetComponent<Engine::AudioListener>(), nullptr);
    ASSERT_NE(manager->Factory()->PoolRoot(), nullptr);
    EXPECT_EQ(manager->Factory()->PoolRoot()->Name(), "[SoundPoolManager]");
    EXPECT_EQ(Global::SoundManager(), manager);
}

TEST_F(SoundManagerTest, ADuckingEffectLowersTheMusicAtOnceAndTheMusicIsBackAfterHalfTheClip) {
    manager->Play("BGM/main", SOUND_MUSIC);
    Run(0.5f);
    ASSERT_FLOAT_EQ(MusicLevel(), 1.0f);
    // For an effect, the last argument is the level the music drops to. The restore is due 1 s
    // later, half of boom's 2 s.
    manager->Play("Effect/boom", std::string("hit"), false, true, SOUND_EFFECT, 0.3f);
    EXPECT_FLOAT_EQ(MusicLevel(), 0.3f);  // at once, inside the call
    Run(0.9f);
    EXPECT_FLOAT_EQ(MusicLevel(), 0.3f);
    Run(0.15f);  // 1 s (half of the 2 s clip) has passed
    EXPECT_FLOAT_EQ(MusicLevel(), 1.0f);
    // 2.05 s have now passed since the effect began, one frame more than its clip lasts.
    Run(1.0f);  // the effect has ended and gone back
    EXPECT_TRUE(manager->EffectList.empty());
    Run(1.0f);  // one second after the effect ended
    EXPECT_FLOAT_EQ(MusicLevel(), 1.0f);
    EXPECT_TRUE(manager->MusicSound->IsPlaying());
}

TEST_F(SoundManagerTest, DuckingAtTimeScaleZeroReturnsAndRestoresOnRealTime) {
    manager->Play("BGM/main", SOUND_MUSIC);
    Run(0.2f);
    Engine::Time::SetTimeScale(0.0f);
    manager->Play("Effect/boom", std::string("hit"), false, false, SOUND_EFFECT, 0.3f);
    EXPECT_FLOAT_EQ(MusicLevel(), 0.3f);
    // 21 frames of real time pass the restore due at 1 s; a timer on the scaled clock would not
    // move at all here.
    Run(1.05f);
    EXPECT_FLOAT_EQ(MusicLevel(), 1.0f);
    // An effect pitched by the time scale holds still and keeps its player.
    ASSERT_EQ(manager->EffectList.size(), 1u);
    // Its pitch equals the time scale, 0, and a source advances by frame time times pitch, so it
    // never gets nearer to its end.
    EXPECT_TRUE(manager->EffectList[0]->IsPlaying());
    EXPECT_EQ(manager->EffectList[0]->Source()->Time(), 0.0f);
}

TEST_F(SoundManagerTest, OverlappingDucksShareOneRestoreThatEachDuckMovesOut) {
    manager->Play("BGM/main", SOUND_MUSIC);
    Run(0.2f);
    manager->Play("Effect/boom", std::string("a"), false, true, SOUND_EFFECT, 0.3f);  // restore at +1.0
    Run(0.6f);
    // The level follows the newest duck, even though 0.5 is louder than the 0.3 still in force.
    manager->Play("Effect/boom", std::string("b"), false, true, SOUND_EFFECT, 0.5f);  // restore at +1.6
    EXPECT_FLOAT_EQ(MusicLevel(), 0.5f);
    // This is 1.2 s after the first duck, past its own restore time of 1.0 but before the 1.6 set
    // by the second.
    Run(0.6f);  // the first duck's time is over, the second still lowers
    EXPECT_FLOAT_EQ(MusicLevel(), 0.5f);
    // A shorter duck inside a longer one does not bring the restore in.
    manager->Play("Effect/click", std::string("c"), false, true, SOUND_EFFECT, 0.4f);
    // The click began at 1.2 s and lasts 0.2 s, so its own restore would fall at 1.3. At 1.4 the
    // music is still lowered, which shows that 1.6 stood.
    Run(0.2f);
    EXPECT_FLOAT_EQ(MusicLevel(), 0.4f);
    // Now at 1.7 s, past the shared restore time, and the music goes to its full level rather than
    // to an earlier duck's.
    Run(0.3f);
    EXPECT_FLOAT_EQ(MusicLevel(), 1.0f);
}

TEST_F(SoundManagerTest, TheRestoreLeavesAPlayerThatNowPlaysSomethingElse) {
    manager->Play("BGM/main", SOUND_MUSIC);
    Run(0.1f);
    // A plain pointer, used only to compare identity after the manager has let the player go.
    Sound* music = manager->MusicSound.get();
    manager->Play("Effect/boom", std::string("hit"), false, true, SOUND_EFFECT, 0.3f);
    // The effect and then the music are stopped while the restore is still pending, about 1 s
    // ahead.
    manager->StopByPlayerSign(std::string("hit"));
    manager->StopAll();
    EXPECT_EQ(manager->MusicSound, nullptr);
    // An effect volume of 0.6 differs from the full music level of 1.0, so a late write by the
    // restore would show up.
    manager->EffectSet(0.6f);
    manager->Play("Effect/long", SOUND_EFFECT);  // the music's old player, reused
    Sound* reused = manager->EffectList.back().get();
    ASSERT_TRUE(reused == music || manager->EffectList.size() == 1);
    // This passes the restore time, yet the 3.2 s clip is still playing, so the loop below has a
    // player to check.
    Run(1.2f);
    for (auto& s : manager->EffectList)
        EXPECT_FLOAT_EQ(s->Source()->Volume(), 0.6f) << "the restore wrote to a reused player";
}

TEST_F(SoundManagerTest, StoppingBySignStopsOnlyThatEffect) {
    // The music and the first effect share the sign "x" on purpose, to show which of them a stop
    // reaches first.
    manager->Play("BGM/main", std::string("x"), true, true, SOUND_MUSIC, 1.0f);
    manager->Play("Effect/long", std::string("x"), false, true, SOUND_EFFECT, 1.0f);
    manager->Play("Effect/long", std::string("y"), false, true, SOUND_EFFECT, 1.0f);
    ASSERT_EQ(manager->EffectList.size(), 2u);
    // Shared pointers keep both players available for checking after one has left the list.
    auto x = manager->EffectList[0], y = manager->EffectList[1];
    // Effects are matched before the music, so one call stops the effect and leaves the music with
    // the same sign running.
    manager->StopByPlayerSign(std::string("x"));
    EXPECT_FALSE(x->IsPlaying());
    EXPECT_TRUE(y->IsPlaying());
    ASSERT_NE(manager->MusicSound, nullptr);
    EXPECT_TRUE(manager->MusicSound->IsPlaying());
    EXPECT_EQ(manager->EffectList, (std::vector<std::shared_ptr<Sound>>{y}));  // the disposed player left
    manager->StopByPlayerSign(std::string("x"));                               // now the music's
    EXPECT_EQ(manager->MusicSound, nullptr);
    EXPECT_TRUE(y->IsPlaying());
}

TEST_F(SoundManagerTest, AReusedPlayerNeverAnswersToItsOldSign) {
    manager->Play("Effect/click", std::string("old"), false, true, SOUND_EFFECT, 1.0f);
    Sound* first = manager->EffectList[0].get();
    // Twice the click's 0.2 s, enough for it to end and its player to be released.
    Run(0.4f);  // the click ended; its player went back to the pool
    EXPECT_TRUE(manager->EffectList.empty());
    EXPECT_FALSE(first->IsActive());
    EXPECT_EQ(first->GetPlayerSign(), std::optional<std::string>("old"));  // kept while idle
    // This overload takes no sign, and the reused player's old one is cleared rather than kept.
    manager->Play("Effect/long", SOUND_EFFECT);
    ASSERT_EQ(manager->EffectList.size(), 1u);
    Sound* second = manager->EffectList[0].get();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->GetPlayerSign(), std::nullopt);
    // Neither call may find the player by its former sign: the volume stays at 1.0 and the clip
    // plays on.
    manager->SetVolumeBySign(std::string("old"), 0.1f);
    manager->StopByPlayerSign(std::string("old"));
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_FLOAT_EQ(second->Source()->Volume(), 1.0f);
}

TEST_F(SoundManagerTest, AMissingMusicClipLeavesMusicSoundEmptyAndCannotHijackALaterEffect) {
    manager->Play("BGM/none", SOUND_MUSIC);
    EXPECT_EQ(console.Count("找不到指定资源:BGM/none"), 1u);
    Run(0.1f);
    EXPECT_EQ(manager->MusicSound, nullptr);
    EXPECT_TRUE(manager->MusicList.empty());
    manager->Play("Effect/long", SOUND_EFFECT);  // takes the idle player
    auto effect = manager->EffectList.at(0);
    // The effect now holds the player that the failed music request left idle. Had MusicSound
    // still pointed to it, this call would replace the effect's clip.
    manager->Play("BGM/main", SOUND_MUSIC);
    ASSERT_NE(manager->MusicSound, nullptr);
    EXPECT_NE(manager->MusicSound, effect);
    EXPECT_EQ(effect->ClipName(), "Effect/long");
    EXPECT_TRUE(effect->IsPlaying());
    // The failed lookup is remembered for the run, and warned at every request.
    manager->Play("BGM/none", std::string("s"), true, true, SOUND_MUSIC, 1.0f);
    // Two requests for the missing clip reach the loader once, but each one logs its warning.
    EXPECT_EQ(loads["sounds/BGM/none.mp3"], 1);
    EXPECT_EQ(console.Count("找不到指定资源:BGM/none"), 2u);
}

TEST_F(SoundManagerTest, TheSameMusicKeepsPlayingAndAnotherClipSwitchesThePlayer) {
    manager->Play("BGM/main", SOUND_MUSIC);
    Run(0.5f);
    auto player = manager->MusicSound;
    // Asking for the clip that is already playing leaves its position at 0.5 s, where ten frames
    // have brought it.
    manager->Play("BGM/main", SOUND_MUSIC);
    EXPECT_NEAR(player->Source()->Time(), 0.5f, 1e-3);  // not restarted
    manager->Play("BGM/main", std::string("bgm"), true, true, SOUND_MUSIC, 1.0f);
    EXPECT_NEAR(player->Source()->Time(), 0.5f, 1e-3);  // the sign is set without a restart
    EXPECT_EQ(player->GetPlayerSign(), std::optional<std::string>("bgm"));
    // A different clip reuses the same player from position 0, so MusicList does not grow.
    manager->Play("BGM/other", SOUND_MUSIC);
    EXPECT_EQ(manager->MusicSound, player);
    EXPECT_EQ(player->Source()->Clip(), clips["sounds/BGM/other.mp3"]);
    EXPECT_EQ(player->Source()->Time(), 0.0f);
    EXPECT_EQ(manager->MusicList.size(), 1u);
    EXPECT_TRUE(player->Source()->Loop());
}

TEST_F(SoundManagerTest, TwoEffectsWithOneSignShareAPlayerAndUnknownTypesPlayNothing) {
    manager->Play("Effect/long", std::string("s"), false, true, SOUND_EFFECT, 1.0f);
    Run(0.3f);
    // The same sign finds the player of the first effect: boom replaces the clip, starts at 0 and
    // brings its own loop flag.
    manager->Play("Effect/boom", std::string("s"), true, true, SOUND_EFFECT, 1.0f);
    ASSERT_EQ(manager->EffectList.size(), 1u);
    EXPECT_EQ(manager->EffectList[0]->Source()->Clip(), clips["sounds/Effect/boom.mp3"]);
    EXPECT_EQ(manager->EffectList[0]->Source()->Time(), 0.0f);
    EXPECT_TRUE(manager->EffectList[0]->IsLoop());
    // Types 3 and 0 are neither music nor effect, so neither call adds a player.
    manager->Play("Effect/long", 3);
    manager->Play("Effect/long", std::string("t"), false, true, 0, 1.0f);
    EXPECT_EQ(manager->EffectList.size(), 1u);
}

TEST_F(SoundManagerTest, EffectSetMinusOneReappliesThePitchOfTheTimeScale) {
    manager->EffectSet(0.8f);
    manager->Play("Effect/long", SOUND_EFFECT);
    auto s = manager->EffectList.at(0);
    EXPECT_FLOAT_EQ(s->Source()->Pitch(), 1.0f);
    Engine::Time::SetTimeScale(0.5f);
    // -1 is not stored as a volume: EffectVolume stays at 0.8, while the playing effect's pitch
    // goes from 1.0 to the time scale of 0.5.
    manager->EffectSet(-1.0f);
    EXPECT_FLOAT_EQ(manager->EffectVolume, 0.8f);
    EXPECT_FLOAT_EQ(s->Source()->Volume(), 0.8f);
    EXPECT_FLOAT_EQ(s->Source()->Pitch(), 0.5f);
}

TEST_F(SoundManagerTest, TheUiSoundComponentPlaysMusicWhenShownAndEffectsWhenClicked) {
    auto* go = Engine::GameObject::Create("Button");
    // Inactive until the fields are set, so the component already knows its clip and mode when it
    // wakes.
    go->SetActive(false);
    auto* item = go->AddComponent<PlaySoundItem>();
    item->ClipName = "click";
    item->Effect = true;
    go->SetActive(true);
    EXPECT_TRUE(manager->EffectList.empty());  // not on awake
    // The component adds the folder itself: the name "click" is played as "Effect/click".
    item->OnClick();
    ASSERT_EQ(manager->EffectList.size(), 1u);
    EXPECT_EQ(manager->EffectList[0]->ClipName(), "Effect/click");

    auto* bgm = Engine::GameObject::Create("Panel");
    bgm->SetActive(false);
    auto* music = bgm->AddComponent<PlaySoundItem>();
    music->ClipName = "main";
    music->BGM = true;
    // Setting both flags is a conflict: the component logs it with the object's name and plays the
    // clip as music.
    music->Effect = true;
    bgm->SetActive(true);
    EXPECT_EQ(console.Count("Panel音效设置错误"), 1u);
    ASSERT_NE(manager->MusicSound, nullptr);
    EXPECT_EQ(manager->MusicSound->ClipName(), "BGM/main");
    // The sign is an empty string here, which is distinct from having no sign at all.
    EXPECT_EQ(manager->MusicSound->GetPlayerSign(), std::optional<std::string>(""));
}

TEST_F(SoundManagerTest, ScriptsReachTheManagerThroughGlobalSoundManager) {
    // The script finds Global and the manager's members through these registrations, so both come
    // before it runs.
    Framework::Lua::RegisterHostClasses();
    RegisterLuaClasses();
    Engine::Lua::State lua;
    // The script passes the types as plain numbers, 2 for music and 1 for effect. No frame runs
    // before it returns, so the volume it reads was lowered inside the Play call.
    auto r = lua.DoString(R"(
        local m = Framework.Core.Global.SoundManager
        m:Play("BGM/main", 2)
        m:Play("Effect/boom", "hit", false, true, 1, 0.3)
        local music = m.MusicSound
        return music.ClipName, music.Source.volume, m.EffectCount, music.Source.clip.length
    )");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].ToString(), "BGM/main");
    // The volume is a float that comes back through text, so it is compared within a tolerance
    // rather than exactly.
    EXPECT_NEAR(std::stod(r[1].ToString()), 0.3, 1e-6);
    EXPECT_EQ(r[2].ToString(), "1");
    EXPECT_NEAR(std::stod(r[3].ToString()), 4.0, 1e-6);
    // Stopping by sign takes the effect off the list within the call, without a frame in between.
    lua.DoString(R"(Framework.Core.Global.SoundManager:StopByPlayerSign("hit"))");
    EXPECT_TRUE(manager->EffectList.empty());
}

}  // namespace
