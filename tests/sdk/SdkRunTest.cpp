// The executable end to end on the demo content served on a loopback port:
// the PC channel starts the phases only after its SDK reported "Init" (and
// quits with the dialog and its own status when that fails); a mobile channel
// logs in and pays from the demo scripts against the hub stand-in.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentBuild.h"
#include "tools/content/ContentServer.h"

namespace fs = std::filesystem;

namespace {

using Result = TestSupport::CommandResult;

// Runs the built executable as a child process and judges it by exit status, console output and
// the log files it leaves. SetUp builds the demo content into a temporary directory and starts a
// local server on it; Args then turns the directory and port into the command line shared by the
// content tests. The two PC tests add channel 7 with a library path, the mobile test adds channel
// 6 with a scripted hub, and the last test checks bad input.
std::string Bin() {
    const char* bin = std::getenv("EMBER_BIN_DIR");
    return bin ? bin : ".";
}

Result RunExe(const std::string& env, const std::string& args) {
    return TestSupport::RunCommand(env + " " + Bin() + "/emberstride " + args);
}

// A missing file gives an empty list, so callers assert the size before they index.
std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class SdkRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("EMBER_SOURCE_DIR");
        // Checked before use: a failed assertion leaves SetUp here, so a null source does not
        // reach fs::path below.
        ASSERT_TRUE(source && std::getenv("EMBER_BIN_DIR"));
        // The content build is given this directory as its streamingAssets, so it works on a copy
        // and not on the one beside the executable.
        fs::copy(fs::path(Bin()) / "builtin", _dir / "builtin", fs::copy_options::recursive);
        Tools::Content::BuildOptions o;
        o.source = fs::path(source) / "demo/content";
        o.output = _dir / "site";
        o.streamingAssets = _dir / "builtin";
        Tools::Content::Build(o);
        _server = std::make_unique<Tools::Content::ContentServer>(_dir / "site");
        _server->Start();
    }
    void TearDown() override { _server->Stop(); }

    // Reads the port from the server, so it can be called only after SetUp has started it.
    std::string Args() const {
        std::string root = "http://127.0.0.1:" + std::to_string(_server->Port());
        return "run --data " + (_dir / "data").string() + " --builtin " + (_dir / "builtin").string() +
               " --content-root " + root + " --config-url " + root + "/configs/ --agree";
    }
    // Writes the configuration as a side effect and returns the NAME=value pairs that RunExe puts
    // in front of the command. A second call overwrites the file of the first.
    std::string PcEnv(const std::string& config) {
        std::ofstream(_dir / "pc.json") << config;
        return "EMBER_PC_SDK_CONFIG=" + (_dir / "pc.json").string() +
               " EMBER_PC_SDK_LOG=" + (_dir / "calls.jsonl").string();
    }
    std::string StandIn() const { return Bin() + "/QuillmereGameEngine.so"; }

    TestSupport::TempDir _dir{"ember-sdk-run"};
    std::unique_ptr<Tools::Content::ContentServer> _server;
};

}  // namespace

TEST_F(SdkRunTest, ThePcChannelReachesTheGameOnlyAfterTheInitReport) {
    auto r = RunExe(PcEnv(R"({"loginParam": "x"})"),
                    Args() + " --channel 7 --pc-sdk " + StandIn() + " --until GAME --seconds 60");
    ASSERT_EQ(r.status, 0) << r.output;
    auto init = r.output.find("SDK-------Quillmere--延时2----初始化成功");
    ASSERT_NE(init, std::string::npos) << r.output;
    // find gives npos, the largest value, for absent text, so this also fails when the earlier
    // line is missing.
    EXPECT_LT(r.output.find("SDK-------Quillmere--延时1----初始化"), init);
    EXPECT_LT(init, r.output.find("EnterProcess:SETAKPDATA")) << r.output;
    EXPECT_NE(r.output.find("EnterProcess:GAME"), std::string::npos);
    auto calls = Lines(_dir / "calls.jsonl");
    ASSERT_GE(calls.size(), 1u);
    // The text stops before the window's value because the handle is not known in advance; the
    // check below just rules out 0.
    EXPECT_NE(calls[0].find(R"("call":"GameEngine_Init_f","gameKey":"fhzt","gameType":2,"window":)"),
              std::string::npos)
        << calls[0];
    EXPECT_EQ(calls[0].find(R"("window":0,)"), std::string::npos) << "the main window's handle: " << calls[0];
}

TEST_F(SdkRunTest, AFailedPcInitOrAMissingLibraryEndsWithTheDialogAndItsStatus) {
    struct Case {
        std::string env, library, says;
    };
    const Case cases[] = {
        {PcEnv(R"({"init": false})"), StandIn(), "GameEngine_Init_f failed"},
        {"", (_dir / "missing.so").string(), "cannot open library"},
    };
    for (const auto& c : cases) {
        auto r = RunExe(c.env, Args() + " --channel 7 --pc-sdk " + c.library + " --until GAME --seconds 60");
        // Status 4 marks a failed SDK start here; a rejected command line gives 2, as the last
        // test shows.
        EXPECT_EQ(r.status, 4) << r.output;
        EXPECT_NE(r.output.find("[Dialog] 提示: 平台初始化失败，游戏即将退出。"), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("EnterProcess:"), std::string::npos) << "the phases never start";
    }
}

TEST_F(SdkRunTest, AMobileChannelLogsInAndPaysFromTheDemoScripts) {
    // The stand-in confirms an exit a while after init, which ends the run.
    std::ofstream(_dir / "hub.json")
        << R"({"delayFrames": 2, "login": {"ok": true, "uid": "u-42", "token": "t"},
        "pay": ["ok"], "events": [{"afterFrames": 150, "callback": "onExitSuccess"}]})";
    // There is no --until here: the exit event after 150 frames ends the run, with --seconds 120
    // as the limit.
    auto r = RunExe("", Args() + " --channel 6 --sdk-script " + (_dir / "hub.json").string() +
                            " --analytics-log " + (_dir / "analytics.jsonl").string() + " --seconds 120");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* line :
         {"sdk report InitSDK: result true, error 初始化成功", "sdk report Login: result true",
          "sdk login: uid u-42", "[ChannelHub] EnterGame gameRoleID=\"r-1001\" gameRoleLevel=\"12\"",
          "[ChannelHub] Pay goodsID=\"gem_60\" cpOrderID=\"demo-order-1\" amount=6 price=6 count=1",
          "sdk report Pay: result true", "sdk demo done", "[ChannelHub] ExitGame"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    auto analytics = Lines(_dir / "analytics.jsonl");
    ASSERT_GE(analytics.size(), 7u);
    EXPECT_NE(analytics[0].find(R"("call":"OnStart")"), std::string::npos);
    // The first entry alone has a fixed place. The whole log is joined and searched, so the other
    // entries may come in any order.
    std::string all;
    for (auto& l : analytics)
        all += l + "\n";
    EXPECT_NE(all.find(R"("call":"SetAccount","accountId":"u-42")"), std::string::npos) << all;
    EXPECT_NE(all.find(R"("call":"OnChargeSuccess","orderId":"demo-order-1")"), std::string::npos) << all;
    EXPECT_NE(all.find(R"("call":"CusmtomeEvent","eventID":"demo_pay","dic.result":"ok")"),
              std::string::npos);
}

TEST_F(SdkRunTest, ABadAnswerScriptIsOneClearLine) {
    std::ofstream(_dir / "bad.json") << R"({"pay": ["maybe"]})";
    auto r = RunExe(
        "", "run --data " + (_dir / "data").string() + " --sdk-script " + (_dir / "bad.json").string());
    // Status 2 with a message marks bad input: an answer list holding maybe here, and a channel
    // number outside the four accepted ones below.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("\"pay\" must be a list"), std::string::npos) << r.output;
    auto c = RunExe("", "run --channel 9");
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.output.find("--channel needs 0, 6, 7 or 8"), std::string::npos) << c.output;
}
