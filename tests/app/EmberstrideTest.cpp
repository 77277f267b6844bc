// Runs the real executable in a temporary data folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include "tests/support/ChildProcess.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "tests/core/Fixture.h"
#include "tests/support/FaultServer.h"
#include "tests/support/TempDir.h"

namespace {

using Result = TestSupport::CommandResult;

// A non-empty EMBER_BIN_DIR wins. Otherwise the path comes from this process's own binary, so the
// working directory does not matter: /b/tests/t goes up two parents to /b and gives
// /b/bin/emberstride.
std::string Bin() {
    if (const char* dir = std::getenv("EMBER_BIN_DIR"); dir && *dir) return std::string(dir) + "/emberstride";
    // Tests land in <build>/tests, the executable in <build>/bin.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "bin" / "emberstride").string();
}

// A content root and a configuration address where nothing listens.
const char* kQuiet = " --content-root http://127.0.0.1:9 --config-url http://127.0.0.1:9/config/";

// The arguments are pasted unquoted into one command text, so callers quote what needs it, as the
// '' of the empty-path cases does.
Result RunEmberstride(const std::string& args) {
    return TestSupport::RunCommand(Bin() + " " + args);
}

// Collects the phase names in the order they were logged: "EnterProcess:INIT" followed by a
// newline adds "INIT".
std::vector<std::string> Phases(const std::string& out) {
    std::vector<std::string> phases;
    std::size_t pos = 0;
    const std::string key = "EnterProcess:";
    while ((pos = out.find(key, pos)) != std::string::npos) {
        pos += key.size();
        // An escape character ends the name too, since a colour code may follow it. If neither is
        // found, end is npos and substr clamps the huge count to the rest of the output.
        std::size_t end = out.find_first_of("\n\x1b", pos);
        phases.push_back(out.substr(pos, end - pos));
    }
    return phases;
}

// Each test gets a folder of its own, but all runs within one test share Data(), which is how a
// later run can find what an earlier one stored.
class EmberstrideTest : public ::testing::Test {
protected:
    void SetUp() override { _dir = FoundationTest::MakeTempDir("emberstride"); }
    void TearDown() override { std::filesystem::remove_all(_dir); }
    std::string Data() const { return (_dir / "data").string(); }
    std::filesystem::path _dir;
};

TEST_F(EmberstrideTest, FirstRunWaitsForConsentAndTheSecondSkipsIt) {
    // Without --agree the run stays at INIT for all its 30 frames. The status is still 0, because
    // no phase was asked for with --until.
    auto first = RunEmberstride("run --data " + Data() + kQuiet + " --frames 30");
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(Phases(first.output), (std::vector<std::string>{"SETAKPDATA", "INIT"})) << first.output;
    EXPECT_NE(first.output.find("用户隐私协议--------1-------------"), std::string::npos);
    EXPECT_EQ(first.output.find("\x1b["), std::string::npos) << "colour tags are stripped off a terminal";
    EXPECT_EQ(first.output.find("<color"), std::string::npos);

    // No content server listens, so the update itself cannot finish; reaching
    // "UPDATE" shows the consent was taken (the full walk is the updater's test).
    auto agreed = RunEmberstride("run --data " + Data() + kQuiet + " --agree --until UPDATE --seconds 20");
    EXPECT_EQ(agreed.status, 0) << agreed.output;
    EXPECT_EQ(Phases(agreed.output), (std::vector<std::string>{"SETAKPDATA", "INIT", "UPDATE"}));
    auto accept = agreed.output.find("the player accepts the user agreement (--agree)");
    ASSERT_NE(accept, std::string::npos);
    // Both texts being present is not enough: the acceptance has to be logged before the phase
    // that depends on it.
    EXPECT_LT(accept, agreed.output.find("EnterProcess:UPDATE"));

    // The same data folder without --agree: reaching UPDATE now shows that the consent was stored
    // by the run before.
    auto second = RunEmberstride("run --data " + Data() + kQuiet + " --until UPDATE --seconds 20");
    EXPECT_EQ(second.status, 0) << second.output;
    auto phases = Phases(second.output);
    // Stops the test before begin() + 3 could pass the end of the vector. Only the first three
    // phases are compared, so later ones do not matter here.
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(phases.begin(), phases.begin() + 3),
              (std::vector<std::string>{"SETAKPDATA", "INIT", "UPDATE"}));
    EXPECT_EQ(second.output.find("用户隐私协议"), std::string::npos) << "no agreement on the second run";
}

TEST_F(EmberstrideTest, NotReachingTheWantedPhaseIsAFailure) {
    // Consent is never given, so the 20 frames run out at INIT and the wanted phase is not
    // reached.
    auto r = RunEmberstride("run --data " + Data() + kQuiet + " --until UPDATE --frames 20");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("before reaching \"UPDATE\""), std::string::npos) << r.output;
}

// No content server: the update ends with the restart dialog and a failed
// phase, and the run says so in its status even without --until.
TEST_F(EmberstrideTest, AnUpdateThatFailsEndsTheRunWithAFailureStatus) {
    auto r = RunEmberstride("run --data " + Data() + kQuiet + " --agree --frames 60");
    // The exact number is part of the contract here, while the tests of bad input only ask for a
    // status other than 0.
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_NE(r.output.find("emberstride: the run failed: phase \"UPDATE\" ended with an error"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("the dialog \"提示: 下载失败，请重启后重试！\" was shown"), std::string::npos)
        << r.output;
}

TEST_F(EmberstrideTest, BadInputGivesOneClearLineAndAFailure) {
    // Three different failures: valid JSON with a wrong type, text that is not JSON, and an
    // unknown key. The raw string leaves the escapes to the JSON parser, so the decoded key holds
    // a real newline and a control character.
    FoundationTest::WriteFile(_dir / "bad.json", "{ \"_channelName\": 5 }");
    FoundationTest::WriteFile(_dir / "broken.json", "{ nope");
    FoundationTest::WriteFile(_dir / "newline.json", R"({ "a\nb\u0001": "x" })");
    struct Case {
        std::string args, says;
    };
    // Each case pairs the arguments with a piece of the message they must produce. The key with
    // the newline is expected in escaped form; printed as it is, it would break the message into
    // two lines.
    std::vector<Case> cases = {
        {"run --frames x", "--frames needs a whole number"},
        {"run --bogus", "unknown option \"--bogus\""},
        {"run --data ''", "--data needs a path, not an empty text"},
        {"run --scene ''", "--scene needs a path, not an empty text"},
        {"run --until LOBBY", "--until needs one of"},
        {"run --log-level loud", "--log-level needs"},
        {"run --scene " + (_dir / "missing.json").string(), "cannot read scene file"},
        {"run --scene " + (_dir / "bad.json").string(), "\"_channelName\" must be a string"},
        {"run --scene " + (_dir / "broken.json").string(), "is not valid JSON"},
        {"run --scene " + (_dir / "newline.json").string(), "unknown field \"a\\nb\\x01\""},
        {"run --scene " + _dir.string(), "is a folder, not a file"},
        {"run --builtin " + (_dir / "nowhere").string(), "built-in content folder"},
        {"fly", "unknown command"},
        {"run --audio-out " + (_dir / "nowhere" / "mix.wav").string(), "cannot write"},
        {"run --snapshot-at GAME", "--snapshot-at needs a --snapshot before it"},
        {"run --snapshot a.png --snapshot-at LOBBY", "--snapshot-at needs SETAKPDATA"},
        {"run --console --snapshot " + (_dir / "nowhere" / "shot.png").string(),
         "cannot write the snapshot " + (_dir / "nowhere" / "shot.png").string() + ": the folder " +
             (_dir / "nowhere").string() + " does not exist"},
    };
    for (const auto& k : cases) {
        // A usable --data follows the arguments of every case, so in the case of the empty --data
        // the later value must not hide the error.
        auto r = RunEmberstride(k.args + " --data " + Data());
        EXPECT_NE(r.status, 0) << k.args;
        EXPECT_NE(r.output.find(k.says), std::string::npos) << k.args << "\n" << r.output;
        // Exactly one newline means the message is a single line and that nothing else, such as a
        // start-up log, was printed around it.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << k.args << "\n" << r.output;
    }
}

TEST_F(EmberstrideTest, HelpShowsTheDefaults) {
    // Help has to work with and without the command, and both forms must show the same defaults.
    for (const char* args : {"--help", "run --help"}) {
        auto r = RunEmberstride(args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_NE(r.output.find("usage: emberstride run"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("(default: info)"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("--content-root URL   the content server (default: http://"),
                  std::string::npos)
            << r.output;
    }
}

TEST_F(EmberstrideTest, SceneFileNamesTheChannelConfiguration) {
    // The configuration name is built from four fields joined by dots: "chan", "pc", "debug" and
    // "eu" become chan.pc.debug.eu.bytes below the configuration address.
    FoundationTest::WriteFile(_dir / "scene.json",
                              R"({ "_channelName": "chan", "_target": "pc", "_mode": "debug", "_area": "eu",
                                   "_startScriptName": "boot", "_isNewWelfare": true })");
    auto r = RunEmberstride("run --data " + Data() + kQuiet + " --scene " + (_dir / "scene.json").string() +
                            " --frames 5");
    EXPECT_EQ(r.status, 0) << r.output;
    // Nothing listens at that address, so the test looks for the requested URL in the output and
    // not for a loaded configuration.
    EXPECT_NE(r.output.find("http://127.0.0.1:9/config/chan.pc.debug.eu.bytes"), std::string::npos)
        << r.output;
}

// A content server that takes the connection and then says nothing: the
// version read waits in the background while frames go on, and the run ends at
// its own limit, not when the server gives up.
TEST_F(EmberstrideTest, AStalledContentServerDoesNotStopTheFrames) {
    // Atomic because the server's handler sets it while the test's own thread reads it.
    std::atomic<bool> askedVersion{false};
    const std::string document = "1.0.0";
    Tools::HttpServer server([&](const Tools::HttpRequest& request, Tools::HttpResponse& response) {
        // Noted before the fault is served, so the request counts even though its answer stalls.
        if (request.path.find("Version.txt") != std::string::npos) askedVersion = true;
        TestSupport::ServeWithFault(request, response, &document,
                                    TestSupport::Fault::Stall(0, std::chrono::seconds(120)), 1);
    });
    server.Start();
    // kQuiet cannot be used here because it sets the content root as well. Only the content server
    // stalls; the configuration address still refuses at once.
    std::string args = "run --data " + Data() + " --agree --content-root " + server.Url("/content") +
                       " --config-url http://127.0.0.1:9/config/";
    auto r = RunEmberstride(args + " --frames 90");
    // An update that is still waiting is no failure, unlike one that ended with an error, which
    // gives status 4.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("stopped at the frame or time limit after 90 frames, phase \"UPDATE\""),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("HttpReadString("), std::string::npos)
        << "the read ended before the run: " << r.output;
    // Without this check the test could pass on a run that never got as far as the version read.
    EXPECT_TRUE(askedVersion);
}

}  // namespace

namespace {

TEST_F(EmberstrideTest, SnapshotsAreWrittenAtTheirMomentsAsPng) {
    auto atStart = (_dir / "start.png").string();
    auto atEnd = (_dir / "end.png").string();
    // --snapshot-at belongs to the --snapshot before it. The first snapshot has none and is taken
    // at the end of the run; the second is taken at time 0, although it is named later.
    auto r = RunEmberstride("run --data " + Data() + kQuiet + " --frames 4 --snapshot " + atEnd +
                            " --snapshot " + atStart + " --snapshot-at 0");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("snapshot " + atStart + " (0.000000 s)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("snapshot " + atEnd + " (end of run)"), std::string::npos) << r.output;
    for (const auto& f : {atStart, atEnd}) {
        ASSERT_TRUE(std::filesystem::exists(f)) << f;
        std::FILE* in = std::fopen(f.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        unsigned char sig[8] = {};
        EXPECT_EQ(std::fread(sig, 1, 8, in), 8u);
        std::fclose(in);
        // Bytes 1 to 3 of the PNG signature are these letters; byte 0 is not a printable
        // character.
        EXPECT_EQ(sig[1], 'P');
        EXPECT_EQ(sig[2], 'N');
        EXPECT_EQ(sig[3], 'G');
    }
}

}  // namespace

namespace {

// The picture of a run, decoded; fails the test when it cannot be read.
std::shared_ptr<Engine::Texture2D> ReadPicture(const std::string& path) {
    std::string bytes = TestSupport::ReadFileBytes(path);
    std::string error;
    auto picture = Engine::Texture2D::FromImage(
        "snapshot", std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &error);
    // EXPECT and not ASSERT, because the ASSERT macros can only be used in functions that return
    // void. The caller has to check for null itself.
    EXPECT_TRUE(picture) << path << ": " << error;
    return picture;
}

bool Near(Engine::Color a, Engine::Color b) {
    return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f && std::fabs(a.b - b.b) < 0.02f;
}

TEST_F(EmberstrideTest, TheConsoleOptionPutsTheLogConsoleInTheSnapshot) {
    auto with = (_dir / "console.png").string();
    auto without = (_dir / "plain.png").string();
    // This run has a data folder of its own, so neither run can change what the other one shows.
    auto plain = RunEmberstride("run --data " + (_dir / "plain").string() + kQuiet +
                                " --frames 6 --snapshot " + without);
    ASSERT_EQ(plain.status, 0) << plain.output;
    // The console is a view: the agreement form below it still takes the click.
    auto r = RunEmberstride("run --data " + Data() + kQuiet +
                            " --agree --until UPDATE --seconds 20 --console --snapshot " + with);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("the player accepts the user agreement (--agree)"), std::string::npos)
        << r.output;
    auto picture = ReadPicture(with);
    auto before = ReadPicture(without);
    ASSERT_TRUE(picture && before);
    // The checks below use fixed pixel positions, which only make sense at this size.
    ASSERT_EQ(picture->Width(), 1280);
    ASSERT_EQ(picture->Height(), 720);

    // The console fills the lower half (rows counted from the bottom): its tool
    // bar at the top of that half, the rows of the list on the left and the
    // detail view on the right.
    const Engine::Color toolbar{0.16f, 0.18f, 0.24f, 1}, row{0.12f, 0.13f, 0.17f, 1},
        detail{0.10f, 0.11f, 0.15f, 1};
    // Row 344 lies just under the middle of the 720 rows, which is 360, and above the list rows
    // scanned below, which end at 327.
    EXPECT_TRUE(Near(picture->GetPixel(1200, 344), toolbar)) << "the tool bar";
    EXPECT_TRUE(Near(picture->GetPixel(20, 310), row)) << "a row of the list: the run's lines are listed";
    EXPECT_TRUE(Near(picture->GetPixel(1200, 100), detail)) << "the detail view";
    // The same pixels of the plain picture must differ, or the colours could simply belong to the
    // screen behind the console.
    EXPECT_FALSE(Near(before->GetPixel(1200, 344), toolbar))
        << "without --console the screen shows no console";
    EXPECT_FALSE(Near(before->GetPixel(1200, 100), detail));
    // The list's rows carry text: some pixels of the list are lit by glyphs.
    int lit = 0;
    for (int y = 0; y < 328; ++y)
        for (int x = 24; x < 780; ++x)
            if (picture->GetPixel(x, y).r > 0.5f) ++lit;
    EXPECT_GT(lit, 200);
}

}  // namespace
