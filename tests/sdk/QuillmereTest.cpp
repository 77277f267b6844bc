// The PC adapter over the library stand-in (built beside the executable) and
// the window-system stand-in: the one-second wait, the window it hands the
// library, failures reported instead of a silent stop, login parameters read
// safely, the payment windows, and no call without a live handle.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/platform/WindowSystem.h"
#include "sdk/quillmere/QuillmereGameSDK.h"
#include "tests/sdk/SdkFixture.h"
#include "tests/support/TempDir.h"

using namespace SDK;
using namespace SDK::QuillmereGame;
using Engine::WindowSystem;

namespace {

// Drives the PC adapter through GameSDK and checks it from three sides: the reports its listener
// receives, the JSON lines the library writes for its calls, and the console text. A JSON file
// written by Configure steers the library's answers, and environment variables carry its path and
// the log's path. A typical test calls Started to select channel 7 and step past the wait, then
// Login, Logout or Pay. The last two tests use the window system and the library loader directly.
std::string StandIn() {
    const char* bin = std::getenv("EMBER_BIN_DIR");
    return std::string(bin ? bin : ".") + "/QuillmereGameEngine.so";
}

class QuillmereTest : public SdkTest::SdkFixture {
protected:
    void SetUp() override {
        // The base builds the runtime and listener first. The window list and gameMainptrWnd are
        // static, so values left by an earlier test would otherwise show up here.
        SdkFixture::SetUp();
        WindowSystem::Reset();
        QuillmereGameSDK::gameMainptrWnd = 0;
        QuillmereGameSDK::SetLibraryPath(StandIn());
        setenv("EMBER_PC_SDK_LOG", (_dir / "calls.jsonl").c_str(), 1);
        Configure(R"({"loginParam": "uid=7&ticket=secret-ticket"})");
    }
    void TearDown() override {
        unsetenv("EMBER_PC_SDK_LOG");
        unsetenv("EMBER_PC_SDK_CONFIG");
        WindowSystem::Reset();
        SdkFixture::TearDown();
    }
    // Replaces the whole file on each call. The temporary stream closes at the end of its
    // statement, so the text is written before the path is published.
    void Configure(const std::string& json) {
        std::ofstream(_dir / "pc.json") << json;
        setenv("EMBER_PC_SDK_CONFIG", (_dir / "pc.json").c_str(), 1);
    }
    // Init and the second of game time it waits.
    QuillmereGameSDK* Started() {
        // Forty frames of 1/30 s are about 1.33 s, enough to pass the one-second wait. StepUntil
        // returns at once if an Init report is already listed, so a test that starts twice must
        // clear reports first.
        Channel(7);
        GameSDK::Init(_listener);
        auto* pc = dynamic_cast<QuillmereGameSDK*>(GameSDK::Adapter());
        StepUntil([&] { return ReportsOf("Init") > 0; }, 40);
        return pc;
    }
    // Reads the file afresh on each call, one JSON document per line. A file that does not exist
    // yet gives an empty list, which is how a test sees that no call was made. Documents cannot be
    // copied, so each is parsed in place.
    std::vector<rapidjson::Document> Log() const {
        std::vector<rapidjson::Document> out;
        std::ifstream in(_dir / "calls.jsonl");
        std::string line;
        while (std::getline(in, line)) {
            out.emplace_back();
            out.back().Parse(line.c_str());
        }
        return out;
    }
    std::vector<std::string> LoggedCalls() const {
        std::vector<std::string> out;
        for (auto& d : Log())
            out.push_back(d["call"].GetString());
        return out;
    }

    TestSupport::TempDir _dir{"ember-pc-sdk"};
};

}  // namespace

TEST_F(QuillmereTest, InitWaitsOneSecondOfGameTimeAndHandsTheLibraryTheMainWindow) {
    // Right title, wrong process. It is created before the main window, so a search by title alone
    // would meet it first.
    WindowSystem::CreateWindow(QuillmereGameSDK::DisplayName(), 0, WindowSystem::CurrentProcessId() + 1);
    Engine::WindowHandle other = WindowSystem::CreateWindow("别的窗口");
    WindowSystem::CreateWindow(QuillmereGameSDK::DisplayName(), other);  // a child: skipped
    Engine::WindowHandle main = WindowSystem::CreateMainWindow(QuillmereGameSDK::DisplayName());
    Channel(7);
    GameSDK::Init(_listener);
    EXPECT_NE(Engine::GameObject::Find("[QuillmereGameSDK]"), nullptr);
    // Nine steps of 0.1 s reach 0.9 s, short of the wait; three more reach 1.2 s, which leaves
    // room for rounding in the summed floats.
    Step(9, 0.1f);
    EXPECT_TRUE(reports.empty()) << "0.9 s of game time";
    EXPECT_TRUE(LoggedCalls().empty());
    Step(3, 0.1f);
    ASSERT_EQ(ReportsOf("Init"), 1u);
    // The default is the opposite of the expected value, so a report without a result field fails
    // here as well.
    EXPECT_TRUE(reports[0].result.Get<bool>("result", false));
    EXPECT_EQ(reports[0].result.Text("error"), "初始化成功");
    EXPECT_EQ(QuillmereGameSDK::gameMainptrWnd, main);
    auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_STREQ(log[0]["call"].GetString(), "GameEngine_Init_f");
    EXPECT_EQ(std::string(log[0]["gameKey"].GetString()), QuillmereGameSDK::GameKey());
    EXPECT_EQ(log[0]["gameType"].GetInt(), 2);
    EXPECT_EQ(log[0]["window"].GetUint64(), main);
    EXPECT_STREQ(log[1]["call"].GetString(), "GameEngine_GetInterface_f");
    EXPECT_TRUE(dynamic_cast<QuillmereGameSDK*>(GameSDK::Adapter())->Initialised());
}

TEST_F(QuillmereTest, WithoutAWindowOfItsOwnTheLibraryGetsANullWindow) {
    // One window is top-level with another title, the other has the right title but a parent, so
    // neither the enumeration nor the title lookup accepts one. Init still goes ahead with handle
    // 0.
    WindowSystem::CreateWindow(QuillmereGameSDK::DisplayName(), WindowSystem::CreateWindow("parent"));
    Started();
    auto log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0]["window"].GetUint64(), 0u);
}

TEST_F(QuillmereTest, FindWindowIsTriedWhenTheEnumerationFindsNothing) {
    // The process's own title is another; FindWindow goes by title alone.
    Engine::WindowHandle foreign =
        WindowSystem::CreateWindow(QuillmereGameSDK::DisplayName(), 0, WindowSystem::CurrentProcessId() + 7);
    Started();
    EXPECT_EQ(Log()[0]["window"].GetUint64(), foreign);
}

TEST_F(QuillmereTest, AFailedInitOrAMissingLibraryIsReportedWithTheError) {
    struct Case {
        std::string library, config, says;
    };
    const Case cases[] = {
        {StandIn(), R"({"init": false})", "GameEngine_Init_f failed"},
        {(_dir / "nothing.so").string(), "{}", "cannot open library"},
    };
    for (const auto& c : cases) {
        // Without this, Started would find the first case's Init report and not step at all in the
        // second.
        reports.clear();
        QuillmereGameSDK::SetLibraryPath(c.library);
        Configure(c.config);
        auto* pc = Started();
        ASSERT_EQ(ReportsOf("Init"), 1u) << c.says;
        EXPECT_FALSE(reports[0].result.Get<bool>("result", true));
        EXPECT_NE(reports[0].result.Text("error").find(c.says), std::string::npos)
            << reports[0].result.Text("error");
        EXPECT_FALSE(pc->Initialised());
        // No handle, so no library call: login says so.
        pc->Login();
        ASSERT_EQ(ReportsOf("Login"), 1u);
        EXPECT_FALSE(reports.back().result.Get<bool>("result", true));
    }
    for (const auto& call : LoggedCalls())
        EXPECT_EQ(call, "GameEngine_Init_f") << "the interface is not taken from a failed init";
}

TEST_F(QuillmereTest, LoginHandsOnTheParameterTextAndLogsOnlyItsLength) {
    auto* pc = Started();
    pc->Login();
    ASSERT_EQ(ReportsOf("Login"), 1u);
    EXPECT_TRUE(reports.back().result.Get<bool>("result", false));
    EXPECT_EQ(reports.back().result.Text("LoginMsg"), "uid=7&ticket=secret-ticket");
    // The ticket reaches the listener in full but must not appear in the console, where the byte
    // count replaces it: 5 for uid=7, 1 for &, 7 for ticket= and 13 for secret-ticket make 26.
    EXPECT_EQ(console.Count("secret-ticket"), 0u);
    EXPECT_EQ(console.Count("登录:(26 bytes):"), 1u);
}

TEST_F(QuillmereTest, OddParameterSizesGiveNoReportOrACappedText) {
    struct Case {
        std::string config;
        std::optional<std::size_t> length;  // none: no report
    };
    // paramSize sets the size the library claims, whatever the text's real length. A size of zero
    // or less gives no report. With a terminated text the terminator wins, so a claim of
    // 2000000000 still yields the 3 bytes of abc. An unterminated text is read up to the claimed 8
    // bytes, or up to MaxGameParamSize when the claim is larger.
    const Case cases[] = {
        {R"({"loginParam": ""})", std::nullopt},
        {R"({"loginParam": "abc", "paramSize": -5})", std::nullopt},
        {R"({"loginParam": "abc", "paramSize": 0})", std::nullopt},
        {R"({"loginParam": "abc", "paramSize": 2000000000})", 3},
        {R"({"paramSize": 8, "unterminated": true})", 8},
        {R"({"paramSize": 2000000000, "unterminated": true})", QuillmereGameSDK::MaxGameParamSize},
    };
    for (const auto& c : cases) {
        reports.clear();
        GameSDK::Reset();
        Configure(c.config);
        auto* pc = Started();
        // Rules out a failed init as the reason when a case expects no login report.
        ASSERT_TRUE(pc->Initialised());
        pc->Login();
        if (!c.length) {
            EXPECT_EQ(ReportsOf("Login"), 0u) << c.config;
        } else {
            ASSERT_EQ(ReportsOf("Login"), 1u) << c.config;
            EXPECT_EQ(reports.back().result.Text("LoginMsg").size(), *c.length) << c.config;
        }
    }
}

TEST_F(QuillmereTest, LogoutReleasesAndClearsTheHandle) {
    auto* pc = Started();
    pc->Logout();
    ASSERT_EQ(ReportsOf("Logout"), 1u);
    EXPECT_EQ(reports.back().result.Text("error"), "注销成功");
    EXPECT_FALSE(pc->Initialised());
    const auto calls = LoggedCalls().size();
    pc->Logout();
    // The payment is complete, so it is the cleared handle that stops it and not a missing
    // argument.
    SDKParams p;
    p.Set("type", "1");
    p.Set("chUserID", "u");
    p.Set("chSkey", "k");
    p.Set("chAmount", "6");
    pc->Pay(p);
    EXPECT_EQ(LoggedCalls().size(), calls) << "nothing reaches the library after the release";
    EXPECT_EQ(ReportsOf("Logout"), 1u);
}

TEST_F(QuillmereTest, ARefusedReleaseGivesNoReport) {
    Configure(R"({"release": false})");
    auto* pc = Started();
    pc->Logout();
    EXPECT_EQ(ReportsOf("Logout"), 0u);
    EXPECT_TRUE(pc->Initialised());
}

TEST_F(QuillmereTest, PayTypeOneOpensTheThreeTextWindowOthersTheSevenText) {
    auto* pc = Started();
    SDKParams p;
    p.Set("type", "1");
    p.Set("chUserID", "u1");
    p.Set("chSkey", "sk");
    p.Set("chAmount", "600");
    pc->Pay(p);
    // Here type is a stored integer, where the first payment used text; both are read. The value 3
    // is not 1, so it selects the seven-text window, which needs the four further texts below.
    p.Set("type", SDKValue(std::int64_t{3}));
    p.Set("chRid", "r");
    p.Set("chPid", "p");
    p.Set("strExtscp", "e");
    p.Set("strPayKey", "pk");
    pc->ShowPage(p);
    auto log = Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_STREQ(log[2]["call"].GetString(), "BShowIapPayWnd_f");
    EXPECT_STREQ(log[2]["chUserID"].GetString(), "u1");
    EXPECT_STREQ(log[2]["chSkey"].GetString(), "sk");
    EXPECT_STREQ(log[2]["chAmount"].GetString(), "600");
    EXPECT_FALSE(log[2].HasMember("chRid"));
    EXPECT_STREQ(log[3]["call"].GetString(), "BShowMiniPayWnd_f");
    EXPECT_STREQ(log[3]["strPayKey"].GetString(), "pk");
    EXPECT_TRUE(log[3]["validHandle"].GetBool());
    // Opening a window is not the outcome of a payment, so no Pay report is sent.
    EXPECT_EQ(ReportsOf("Pay"), 0u);
}

TEST_F(QuillmereTest, BadPaymentsAreRefusedBeforeTheLibrary) {
    auto* pc = Started();
    const auto calls = LoggedCalls().size();
    struct Case {
        std::vector<std::pair<std::string, std::string>> args;
        const char* says;
    };
    const Case cases[] = {
        {{{"type", "one"}, {"chUserID", "u"}, {"chSkey", "k"}, {"chAmount", "1"}}, "\"type\""},
        {{{"chUserID", "u"}, {"chSkey", "k"}, {"chAmount", "1"}}, "\"type\""},
        {{{"type", "1"}, {"chUserID", "u"}, {"chAmount", "1"}}, "\"chSkey\" is missing"},
        {{{"type", "2"},
          {"chUserID", "u"},
          {"chSkey", "k"},
          {"chAmount", "1"},
          {"chRid", "r"},
          {"chPid", "p"},
          {"strExtscp", "e"}},
         "\"strPayKey\" is missing"},
    };
    for (const auto& c : cases) {
        SDKParams p;
        for (auto& [k, v] : c.args)
            p.Set(k, v);
        // Bad arguments throw std::invalid_argument naming the argument. An ordinary return is
        // recorded as a failure, and the loop goes on with the next case.
        try {
            pc->Pay(p);
            ADD_FAILURE() << c.says;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(LoggedCalls().size(), calls);
}

TEST_F(QuillmereTest, ARefusedPaymentWindowIsLogged) {
    Configure(R"({"pay": false})");
    auto* pc = Started();
    SDKParams p;
    p.Set("type", "1");
    p.Set("chUserID", "u");
    p.Set("chSkey", "k");
    p.Set("chAmount", "6");
    pc->Pay(p);
    EXPECT_EQ(console.Count("the library refused the BShowIapPayWnd_f payment window"), 1u);
}

TEST(WindowSystemTest, EnumerationStopsEarlyAndQueriesAnswerByHandle) {
    WindowSystem::Reset();
    auto a = WindowSystem::CreateWindow("a");
    auto b = WindowSystem::CreateWindow("b");
    auto child = WindowSystem::CreateWindow("c", a, 42);
    std::vector<Engine::WindowHandle> seen;
    // A callback that returns false ends the walk, and EnumWindows then returns false too. It
    // stops at the first window, so the second is not visited; the 9 is handed through unchanged.
    EXPECT_FALSE(WindowSystem::EnumWindows(
        [&](Engine::WindowHandle h, std::intptr_t param) {
            seen.push_back(h);
            EXPECT_EQ(param, 9);
            return h != a;
        },
        9));
    EXPECT_EQ(seen, std::vector<Engine::WindowHandle>{a});
    seen.clear();
    EXPECT_TRUE(WindowSystem::EnumWindows(
        [&](Engine::WindowHandle h, std::intptr_t) {
            seen.push_back(h);
            return true;
        },
        0));
    EXPECT_EQ(seen, (std::vector<Engine::WindowHandle>{a, b})) << "top-level windows only";
    EXPECT_EQ(WindowSystem::GetParent(child), a);
    EXPECT_EQ(WindowSystem::GetWindowThreadProcessId(child), 42u);
    // Room for one character and the terminator; the returned count of 1 leaves the terminator
    // out.
    char buf[2];
    EXPECT_EQ(WindowSystem::GetWindowText(b, buf, 2), 1);
    EXPECT_STREQ(buf, "b");
    EXPECT_EQ(WindowSystem::FindWindow(nullptr, "c"), 0u) << "children are not found by title";
    // Zero is also the length of an empty title, so the last error is what marks a bad handle.
    // Clearing it first proves that this call set it.
    WindowSystem::SetLastError(0);
    EXPECT_EQ(WindowSystem::GetWindowTextLength(0x1), 0);
    EXPECT_EQ(WindowSystem::GetLastError(), WindowSystem::ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(QuillmereGameSDK::MessageBox("正文", "标题"), 1);
    ASSERT_EQ(WindowSystem::MessageBoxes().size(), 1u);
    EXPECT_EQ(WindowSystem::MessageBoxes()[0].caption, "标题");
    WindowSystem::Reset();
}

TEST(DynamicLibraryTest, MissingLibrariesAndSymbolsGiveAnErrorText) {
    std::string error;
    EXPECT_EQ(Engine::DynamicLibrary::Open("/nonexistent/lib.so", error), nullptr);
    EXPECT_NE(error.find("cannot open library /nonexistent/lib.so"), std::string::npos);
    auto lib = Engine::DynamicLibrary::Open(StandIn(), error);
    ASSERT_NE(lib, nullptr) << error;
    EXPECT_NE(lib->Symbol("GameEngine_Init_f", error), nullptr);
    EXPECT_EQ(lib->Symbol("gameengine_init_f", error), nullptr) << "names are exact";
    EXPECT_NE(error.find("has no function gameengine_init_f"), std::string::npos);
}
