// The demo through the real executable with --audio-out: the mix file of the
// run has silence before the music, the music's level, the lowered level while
// the 2 s boom plays (0.3 of the music under the boom), the full level once the
// restore timer has run (music and boom), and the music alone after the boom.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/audio/AudioTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DemoSite.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using AudioTest::Rms;

namespace {

fs::path BinDir() {
    return TestSupport::ChildProcess::BinDir();
}

std::string RunCommand(const std::string& cmd, int& status) {
    auto r = TestSupport::RunCommand(cmd);
    status = r.status;
    return r.output;
}

TEST(DemoMix, TheMixFileHasTheMusicTheDuckedLevelAndSilenceWhereTheScriptPutThem) {
    const fs::path bin = BinDir();
    ASSERT_TRUE(fs::exists(bin / "emberstride")) << bin;
    TestSupport::TempDir dir("ember-demomix");
    TestSupport::DemoSite site(dir.Path(), "", 0);  // no game server: the script does not log in
    const fs::path mixPath = dir / "mix.wav";

    int status = -1;
    const std::string out = RunCommand((bin / "emberstride").string() + " run" + site.ClientOptions() +
                                           " --agree --seconds 6 --audio-out " + mixPath.string(),
                                       status);
    site.Stop();
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("music: BGM/main"), std::string::npos) << out;
    // The script reached the effect manager too: a pooled effect from the built-in bundle.
    EXPECT_NE(out.find("effect: Spark plays for 1 s"), std::string::npos) << out;
    EXPECT_EQ(out.find("找不到指定资源:"), std::string::npos) << out;
    EXPECT_NE(out.find("s of audio to " + mixPath.string()), std::string::npos) << out;

    AudioTest::Mix mix = AudioTest::ReadMix(mixPath);
    ASSERT_EQ(mix.rate, 48000);
    ASSERT_EQ(mix.channels, 2);
    const double seconds = static_cast<double>(mix.Frames()) / mix.rate;
    ASSERT_GT(seconds, 5.5);

    // The clips: music a 0.4 sine, the boom a 0.2 sine (RMS 0.283 and 0.141).
    const double music = 0.4 / std::sqrt(2.0), boom = 0.2 / std::sqrt(2.0);
    const double ducked = std::hypot(0.3 * music, boom), both = std::hypot(music, boom);
    const double tol = 0.02;

    // The music starts with the game phase, after the start-up phases' silence.
    double t0 = -1;
    for (std::size_t i = 0; i < mix.data.size(); ++i)
        if (std::fabs(mix.data[i]) > 0.01f) {
            t0 = static_cast<double>(i / 2) / mix.rate;
            break;
        }
    ASSERT_GT(t0, 0.0);
    if (t0 > 0.1) {
        EXPECT_LT(Rms(mix, 0, t0 - 0.05), 1e-3);
    }
    EXPECT_NEAR(Rms(mix, t0 + 0.2, t0 + 0.9), music, tol);

    // The boom comes 1.5 s of game time after the music: found where the level drops.
    double t1 = -1;
    for (double t = t0 + 1.2; t + 0.05 < seconds; t += 0.01)
        if (Rms(mix, t, t + 0.05) < (music + ducked) / 2) {
            t1 = t;
            break;
        }
    ASSERT_GT(t1, 0.0) << "the music was never lowered";
    ASSERT_LT(t1 + 2.8, seconds);
    EXPECT_NEAR(Rms(mix, t1 + 0.1, t1 + 0.85), ducked, tol);  // lowered for half the 2 s clip
    EXPECT_NEAR(Rms(mix, t1 + 1.15, t1 + 1.85), both, tol);   // back up under the boom
    EXPECT_NEAR(Rms(mix, t1 + 2.2, t1 + 2.8), music, tol);    // the boom has ended
}

}  // namespace
