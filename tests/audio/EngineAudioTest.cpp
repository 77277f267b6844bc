// Clips decode their samples from real encoded files; sources advance by
// unscaled time x pitch and end at the clip's length; the mix of a run, as
// written to its file, has the levels the sources played at.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempDir.h"

using namespace AudioTest;
using Engine::AudioClip;
using Engine::AudioSource;

namespace {

// One file to encode and decode again. The extension in file selects the encoder, and
// lengthTolerance is in seconds, wider for the lossy formats, whose decoded length can differ
// slightly from what went in.
struct DecodeCase {
    const char* file;
    AudioClip::Format format;
    int rate;
    int channels;
    float seconds;
    float lengthTolerance;
};

class ClipDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ClipDecodeTest, LengthAndLayoutComeFromTheDecodedSamples) {
    const DecodeCase& c = GetParam();
    TestSupport::TempDir dir("ember-audio");
    auto path = dir / c.file;
    ASSERT_TRUE(WriteAudioFile(path, Sine(c.seconds, c.rate, c.channels), c.rate, c.channels));
    AudioClip clip("clip", ReadBytes(path));
    EXPECT_EQ(clip.GetFormat(), c.format);
    ASSERT_TRUE(clip.HasSamples()) << clip.DecodeError();
    EXPECT_EQ(clip.Channels(), c.channels);
    EXPECT_EQ(clip.Frequency(), c.rate);
    // For m.wav, 27563 frames at 22050 Hz last about 1.250023 s, off by 23 microseconds and so
    // inside its 1e-4.
    EXPECT_NEAR(clip.Length(), c.seconds, c.lengthTolerance);
    // Whatever the codec did to the length, it has to agree with the number of decoded frames.
    EXPECT_FLOAT_EQ(clip.Length(), static_cast<float>(clip.SampleFrames()) / static_cast<float>(c.rate));
    // The tone is there, not silence: RMS of a 0.5 sine is about 0.354.
    double sum = 0;
    for (float v : clip.GetSamples()->data)
        sum += static_cast<double>(v) * v;
    EXPECT_NEAR(std::sqrt(sum / static_cast<double>(clip.GetSamples()->data.size())), 0.354, 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ClipDecodeTest,
    ::testing::Values(DecodeCase{"a.wav", AudioClip::Format::Wav, 48000, 2, 0.5f, 1e-6f},
                      DecodeCase{"m.wav", AudioClip::Format::Wav, 22050, 1, 1.25f, 1e-4f},
                      DecodeCase{"a.ogg", AudioClip::Format::Ogg, 44100, 2, 0.75f, 0.01f},
                      DecodeCase{"a.mp3", AudioClip::Format::Mp3, 48000, 2, 1.0f, 0.03f}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so a.wav
        // becomes a_wav.
        std::string n = info.param.file;
        for (char& ch : n)
            if (ch == '.') ch = '_';
        return n;
    });

TEST(ClipDecode, BytesThatAreNotAudioGiveNoSamplesAndNoLength) {
    // The explicit lengths 3 and 4 keep the NUL bytes, at which a plain C string would end.
    for (std::string bytes : {std::string(), std::string("\x00\x01\x02", 3), std::string("RIFF....WAVEjunk"),
                              std::string("\xFF\xFB\x90\x00", 4) + std::string(40, '\0')}) {
        AudioClip clip("x", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_FALSE(clip.HasSamples());
        EXPECT_EQ(clip.Length(), 0.0f);
        EXPECT_FALSE(clip.DecodeError().empty());
    }
}

class AudioSourceTest : public ::testing::Test {
protected:
    // Play-on-awake is switched off before the clip is set, so it is the test's own Play that
    // starts the source.
    AudioSource* MakeSource(std::shared_ptr<AudioClip> clip) {
        auto* go = Engine::GameObject::Create("Player");
        auto* s = go->AddComponent<AudioSource>();
        s->SetPlayOnAwake(false);
        s->SetClip(std::move(clip));
        return s;
    }
    Engine::Runtime runtime;
};

TEST_F(AudioSourceTest, AdvancesByUnscaledTimeTimesPitchAndEndsAtTheClipLength) {
    AudioSource* s = MakeSource(SineClip("two", 2.0f));
    Engine::Time::SetTimeScale(0.0f);  // the game's time scale does not hold a source
    s->SetPitch(0.5f);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    // Ten frames of 0.1 s at pitch 0.5 move the source 0.5 s; the fourteen at pitch 1 below add
    // 1.4 s and bring it to 1.9 s of 2.
    runtime.RunFrames(10, 0.1f);
    EXPECT_NEAR(s->Time(), 0.5f, 1e-4);
    s->SetPitch(1.0f);
    runtime.RunFrames(14, 0.1f);
    EXPECT_NEAR(s->Time(), 1.9f, 1e-4);
    EXPECT_TRUE(s->IsPlaying());
    // This frame reaches 2.0 s, the clip's length: the source stops and its position goes back to
    // 0.
    runtime.Step(0.1f);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(s->Time(), 0.0f);
}

TEST_F(AudioSourceTest, ALoopingSourceWrapsAndPlayRestartsFromZero) {
    AudioSource* s = MakeSource(SineClip("one", 1.0f));
    s->SetLoop(true);
    s->Play();
    // 1.3 s of play in a 1 s clip wraps once and leaves the position at 0.3 s.
    runtime.RunFrames(13, 0.1f);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(s->Time(), 0.3f, 1e-4);
    s->Play();
    EXPECT_EQ(s->Time(), 0.0f);
}

TEST_F(AudioSourceTest, NothingPlaysWithoutSamplesOrWhileDisabledAndDisablingStops) {
    AudioSource* none = MakeSource(nullptr);
    none->Play();
    EXPECT_FALSE(none->IsPlaying());
    // Three bytes that do not decode: the clip object exists but has no samples, a different case
    // from the null clip above.
    AudioSource* broken = MakeSource(std::make_shared<AudioClip>("bad", std::vector<std::uint8_t>{1, 2, 3}));
    broken->Play();
    EXPECT_FALSE(broken->IsPlaying());

    AudioSource* s = MakeSource(SineClip("one", 1.0f));
    s->SetEnabled(false);
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
    s->SetEnabled(true);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    // Deactivating the owner stops a source that is already playing, whereas the disabled case
    // above only keeps Play from starting one.
    s->GetGameObject()->SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenTheObjectBecomesActive) {
    auto* go = Engine::GameObject::Create("Auto");
    // The object is inactive while the component is added, so the clip is in place before
    // activation triggers play-on-awake.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->SetClip(SineClip("one", 1.0f));
    EXPECT_FALSE(s->IsPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());
}

// Levels of a scripted run, read back from the mix file.
TEST_F(AudioSourceTest, TheMixFileHasTheLevelsTheSourcesPlayedAtAndSilenceElsewhere) {
    TestSupport::TempDir dir("ember-mix");
    auto path = dir / "mix.wav";
    std::string error;
    ASSERT_TRUE(Engine::AudioSystem::StartCapture(path.string(), &error)) << error;
    AudioSource* s = MakeSource(SineClip("tone", 10.0f));
    runtime.RunFrames(10, 0.05f);  // 0.5 s of silence
    s->Play();
    runtime.RunFrames(20, 0.05f);  // 1 s at volume 1
    s->SetVolume(0.3f);
    runtime.RunFrames(20, 0.05f);  // 1 s at 0.3
    s->Stop();
    runtime.RunFrames(10, 0.05f);  // 0.5 s of silence
    auto stats = Engine::AudioSystem::StopCapture();
    // Sixty steps of 0.05 s give 2400 frames each at 48 kHz: 144000 frames, or 3 s.
    EXPECT_EQ(stats.frames, 60u * 2400u);

    Mix mix = ReadMix(path);
    ASSERT_EQ(mix.rate, 48000);
    ASSERT_EQ(mix.channels, 2);
    EXPECT_EQ(mix.Frames(), 3u * 48000u);
    EXPECT_LT(Rms(mix, 0.0, 0.5), 1e-4);
    // The window stays 0.05 s clear of the level changes at 0.5 s and 1.5 s. A 0.5 sine has an RMS
    // of 0.5 / sqrt(2), about 0.354, and the next window expects 0.3 of that, about 0.106.
    EXPECT_NEAR(Rms(mix, 0.55, 1.45), 0.354, 0.01);
    EXPECT_NEAR(Rms(mix, 1.55, 2.45), 0.3 * 0.354, 0.005);
    EXPECT_LT(Rms(mix, 2.55, 3.0), 1e-4);
}

TEST_F(AudioSourceTest, ThePitchAndTheClipRateSetHowFastTheMixRunsThroughAClip) {
    TestSupport::TempDir dir("ember-mix");
    auto path = dir / "mix.wav";
    ASSERT_TRUE(Engine::AudioSystem::StartCapture(path.string()));
    // A 1 s mono clip at 24 kHz played at pitch 2 lasts 0.5 s of the mix.
    AudioSource* s = MakeSource(SineClip("fast", 1.0f, 24000, 1));
    // Pitch 2 consumes 48000 clip frames per second, so the 24000 frames run out after 0.5 s. The
    // capture lasts 1 s, which leaves a second half that has to be silent.
    s->SetPitch(2.0f);
    s->Play();
    runtime.RunFrames(20, 0.05f);
    Engine::AudioSystem::StopCapture();
    Mix mix = ReadMix(path);
    EXPECT_NEAR(Rms(mix, 0.0, 0.45), 0.354, 0.01);
    EXPECT_LT(Rms(mix, 0.55, 1.0), 1e-4);
}

TEST(AudioMixer, VoicesAddUpAndTheOutputIsClamped) {
    auto loud = SineClip("loud", 0.1f, 48000, 1, 0.9f);
    Engine::AudioBlock block;
    // 4800 frames are 0.1 s at 48 kHz, exactly the length of the clip.
    block.frames = 4800;
    for (int i = 0; i < 3; ++i) {
        Engine::AudioVoice v;
        v.samples = loud->GetSamples();
        block.voices.push_back(v);
    }
    // Two values per frame, because the mixer writes interleaved stereo even for mono voices.
    std::vector<float> out(block.frames * 2);
    Engine::AudioMixer::Render(block, out.data());
    float peak = 0;
    for (float x : out)
        peak = std::max(peak, std::fabs(x));
    // One voice alone would peak at 0.9 and three unclamped ones near 2.7, so a peak of exactly 1
    // shows both the adding and the clamp.
    EXPECT_FLOAT_EQ(peak, 1.0f);
}

}  // namespace
