// Build constants, the channel configuration record applied at start, and the
// local asset version.
#include <gtest/gtest.h>

#include <fstream>

#include "api/core/BuildSettings.h"
#include "engine/core/Application.h"
#include "framework/config/AppConst.h"
#include "framework/config/AppConstTools.h"
#include "framework/records/BinaryFileTools.h"
#include "tests/asset/LogCapture.h"
#include "tests/config/ScratchDir.h"

using Framework::Asset::BinaryFileTools;
using Framework::Core::ApkConfigInfo;
using Framework::Core::AppConst;
using Framework::Core::AppConstTools;
using Framework::Core::AppInfo;
using Framework::Core::BuildSettings;
using Framework::Core::Version;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Exercises the process-wide configuration state: constants derived from the build identity, a
// channel record copied over them, the address that record is fetched from, and the asset version
// read from the data folder. Bytes made by Record reach AppConstTools directly through
// WebRequestCallBack or through a replaced fetch starter run by GetOssConfig. The outcome is then
// read from the static members of AppConst and from captured log lines. Since that state is
// static, the fixture puts it back after each test, and tests that apply records in a loop also
// reset AppConst at the start of each round.
class ConfigTest : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT, which merely returns from the test body. The scene source
    // and fetch starter may hold lambdas that capture test locals by reference, so they must be
    // dropped before another test can call them.
    void TearDown() override {
        AppConst::ResetRuntimeValues();
        AppConstTools::SetSceneSource({});
        AppConstTools::SetFetchStarter({});
        BuildSettings::Reset();
    }
};

// Gives valid encoded bytes, so a case can cut or extend them without spelling out the format.
Bytes Record(const ApkConfigInfo& info) {
    Bytes data;
    BinaryFileTools::ToBytes(data, info);
    return data;
}

}  // namespace

TEST_F(ConfigTest, DerivedConstantsFollowTheBuildIdentity) {
    EXPECT_EQ(AppConst::Versions, AppInfo::GameVersion.ToString());
    EXPECT_EQ(AppInfo::GameVersion, Version::Parse(AppInfo::_gameVersion));
    EXPECT_EQ(AppConst::GameAgencyId, AppInfo::GameAgencyId);
    EXPECT_EQ(AppConst::GameAgency, AppInfo::GameAgencyName);
    EXPECT_TRUE(AppConst::Host.empty());
    EXPECT_EQ(AppConst::Port, 0);
    // The two arrays are parallel, so a layer added to just one of them fails here.
    EXPECT_EQ(AppConst::UI_LAYER_NAMES.size(), AppConst::UI_LAYER_IS_STACK.size());
    EXPECT_EQ(AppConst::UI_LAYER_NAMES[AppConst::UI_LAYER_DEFAULT], "[DEFAULT]");
    EXPECT_EQ(AppConst::UI_LAYER_NAMES[AppConst::UI_LAYER_TOP], "[TOP]");
    EXPECT_EQ(AppConst::BuglyAppID.size(), 10u);
    EXPECT_EQ(AppConst::AnalyticsAppID.size(), 32u);
}

TEST_F(ConfigTest, HurtFontPathsForKnownTypesOnly) {
    struct Case {
        const char* type;
        std::optional<std::string_view> path;
    };
    // The type is matched as text and not as a number: "01" finds nothing although "1" does.
    const Case cases[] = {
        {"1", AppConst::HURT_FONT_TYPE_PATH_1},
        {"2", AppConst::HURT_FONT_TYPE_PATH_2},
        {"3", AppConst::HURT_FONT_TYPE_PATH_3},
        {"4", std::nullopt},
        {"", std::nullopt},
        {"01", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppConst::GetHurtFontPath(c.type), c.path) << c.type;
    // Pins one literal path. The loop compares the lookup with the constants themselves, so it
    // would not notice a constant changing.
    EXPECT_EQ(*AppConst::GetHurtFontPath("2"), "ui/HurtFont/HurtFont2");
}

TEST_F(ConfigTest, DebugAllFormatsEveryField) {
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((ApkConfigInfo{"10.1.2.3", 9001, 7, "quillmerepcgame"}).DebugAll(),
              "host:10.1.2.3 port:9001 channel:7 name:quillmerepcgame");
    EXPECT_EQ(ApkConfigInfo{}.DebugAll(), "host: port:0 channel:0 name:");
}

TEST_F(ConfigTest, FetchedRecordIsAppliedOnlyWhenReadableWithAUsablePort) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool applied;
        bool logsPortWarning;
    };
    const ApkConfigInfo pc{"127.0.0.1", 8200, 7, "quillmerepcgame"};
    // One byte short of a full record, so decoding has to fail at the very end and leave the
    // runtime values alone.
    Bytes truncated = Record(pc);
    truncated.pop_back();
    Bytes trailing = Record(pc);
    trailing.push_back(0xEE);
    // The usable ports are 1 to 65535, and the rows sit on both sides of each limit: 0 and 65536
    // are refused, 1 and 65535 applied. Extra bytes after a complete record are tolerated, missing
    // ones are not.
    const Case cases[] = {
        {"channel 7 record", Record(pc), true, false},
        {"lowest port", Record({"h", 1, 5, "q"}), true, false},
        {"highest port", Record({"h", 65535, 5, "q"}), true, false},
        {"bytes after the record", trailing, true, false},
        {"port 0", Record({"h", 0, 5, "q"}), false, true},
        {"port 65536", Record({"h", 65536, 5, "q"}), false, true},
        {"negative port", Record({"h", -80, 5, "q"}), false, true},
        {"truncated record", truncated, false, false},
        {"another record kind",
         [] {
             // An empty bundle list is well-formed output of the same writer, so this row shows
             // that a different kind of record is not taken for a channel configuration.
             Bytes d;
             BinaryFileTools::ToBytes(d, std::vector<Framework::Asset::ABFileInfo>{});
             return d;
         }(),
         false, false},
        {"nothing", {}, false, false},
    };
    for (const auto& c : cases) {
        // Without this, values applied by an earlier row would still be there when a refused row
        // expects the build defaults.
        AppConst::ResetRuntimeValues();
        TestSupport::LogCapture log;
        AppConstTools::WebRequestCallBack(c.bytes);
        ApkConfigInfo expected;
        // Decodes the bytes a second time to learn what should have been applied. For the port
        // rows it also supplies the number sought in the warning, for example "port 65536".
        const bool read = BinaryFileTools::TryGetApkConfigInfo(c.bytes, expected);
        if (c.applied) {
            ASSERT_TRUE(read) << c.name;
            EXPECT_EQ(AppConst::GameAgencyId, expected.Channel) << c.name;
            EXPECT_EQ(AppConst::GameAgency, expected.ChannelName) << c.name;
            EXPECT_EQ(AppConst::Host, expected.Host) << c.name;
            EXPECT_EQ(AppConst::Port, expected.Port) << c.name;
            // Other lines may come before it, but the last one must be the applied record in
            // DebugAll form.
            ASSERT_FALSE(log.lines.empty()) << c.name;
            EXPECT_EQ(log.lines.back().text, expected.DebugAll()) << c.name;
        } else {
            EXPECT_EQ(AppConst::GameAgencyId, AppInfo::GameAgencyId) << c.name;
            EXPECT_EQ(AppConst::GameAgency, AppInfo::GameAgencyName) << c.name;
            EXPECT_TRUE(AppConst::Host.empty()) << c.name;
            EXPECT_EQ(AppConst::Port, 0) << c.name;
            // One warning line with the reason.
            ASSERT_EQ(log.lines.size(), 1u) << c.name;
            EXPECT_EQ(log.lines[0].type, Engine::LogType::Warning);
            if (c.logsPortWarning)
                EXPECT_NE(log.lines[0].text.find("port " + std::to_string(expected.Port)), std::string::npos)
                    << log.lines[0].text;
            else
                EXPECT_NE(log.lines[0].text.find("the record does not read ("), std::string::npos)
                    << log.lines[0].text;
            // Given the address, the line names it.
            TestSupport::LogCapture named;
            // The first capture has already been checked, so this second call can log again
            // without upsetting its count of one.
            AppConstTools::WebRequestCallBack(c.bytes, "http://127.0.0.1:1/configs/c.t.m.a.bytes");
            ASSERT_EQ(named.lines.size(), 1u) << c.name;
            EXPECT_NE(named.lines[0].text.find(
                          "channel configuration from http://127.0.0.1:1/configs/c.t.m.a.bytes "
                          "not applied: "),
                      std::string::npos)
                << named.lines[0].text;
        }
    }
}

TEST_F(ConfigTest, AFetchedRecordThatDoesNotReadIsNamedInOneLine) {
    BuildSettings::SetConfigUrl("http://127.0.0.1:1/configs/");
    AppConst::ResetRuntimeValues();
    AppConstTools::SetSceneSource([] {
        return AppConstTools::SceneStrings{"q", "android", "release", "zh_cn"};
    });
    // Calls done before returning, so the outcome is complete when GetOssConfig returns and no
    // frames have to be run.
    AppConstTools::SetFetchStarter([](const std::string&, auto done) { done(Bytes{1, 2, 3}); });
    TestSupport::LogCapture log;
    AppConstTools::GetOssConfig();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].type, Engine::LogType::Warning);
    // A search backwards from position 0 can match only at 0, which makes this a test for how the
    // line starts.
    EXPECT_EQ(log.lines[0].text.rfind(
                  "channel configuration from http://127.0.0.1:1/configs/q.android.release.zh_cn"
                  ".bytes not applied: the record does not read (",
                  0),
              0u)
        << log.lines[0].text;
    EXPECT_EQ(log.lines[0].text.find('\n'), std::string::npos);
    EXPECT_EQ(AppConst::GameAgencyId, AppInfo::GameAgencyId);
}

TEST_F(ConfigTest, SetApkInfoAndEditorInfo) {
    AppConst::SetApkInfo({"192.0.2.1", 7000, 8, "quillmerezhanzhanggame"});
    EXPECT_EQ(AppConst::GameAgencyId, 8);
    EXPECT_EQ(AppConst::GameAgency, "quillmerezhanzhanggame");
    EXPECT_EQ(AppConst::Host, "192.0.2.1");
    EXPECT_EQ(AppConst::Port, 7000);

    BuildSettings::SetDevServer("127.0.0.9");
    // Takes the host from the development server set just above and moves the port from 7000 to
    // 8200.
    AppConst::SetEditorApkInfo();
    EXPECT_EQ(AppConst::Host, "127.0.0.9");
    EXPECT_EQ(AppConst::Port, 8200);
    EXPECT_EQ(AppConst::GameAgencyId, 8);  // the channel stays as it was

    AppConst::ResetRuntimeValues();
    EXPECT_TRUE(AppConst::Host.empty());
    EXPECT_EQ(AppConst::GameAgencyId, AppInfo::GameAgencyId);
}

TEST_F(ConfigTest, GetOssConfigNamesTheRecordAfterTheSceneStrings) {
    BuildSettings::SetConfigUrl("http://127.0.0.1:1/configs/");
    EXPECT_EQ(AppConstTools::HttpHead(), "http://127.0.0.1:1/configs/");
    // The four parts are joined with dots and put straight after the head, so the configured
    // address has to bring its own trailing slash.
    EXPECT_EQ(AppConstTools::ConfigAddress("c", "t", "m", "a"), "http://127.0.0.1:1/configs/c.t.m.a.bytes");

    struct Case {
        std::optional<AppConstTools::SceneStrings> scene;
        bool fetches;
    };
    // Each of the four strings is blanked in turn, because one missing part is enough to stop the
    // fetch.
    const Case cases[] = {
        {AppConstTools::SceneStrings{"quillmere", "android", "release", "zh_cn"}, true},
        {AppConstTools::SceneStrings{"", "android", "release", "zh_cn"}, false},
        {AppConstTools::SceneStrings{"quillmere", "", "release", "zh_cn"}, false},
        {AppConstTools::SceneStrings{"quillmere", "android", "", "zh_cn"}, false},
        {AppConstTools::SceneStrings{"quillmere", "android", "release", ""}, false},
        {std::nullopt, false},  // no entry component
    };
    for (const auto& c : cases) {
        // Resets AppConst but leaves the configuration address in BuildSettings, which later
        // rounds still need.
        AppConst::ResetRuntimeValues();
        // Captures the loop variable by reference, so this source is valid for the current round
        // only and is replaced in the next.
        AppConstTools::SetSceneSource([&] { return c.scene; });
        std::vector<std::string> urls;
        AppConstTools::SetFetchStarter([&](const std::string& url, auto done) {
            urls.push_back(url);
            done(Record({"127.0.0.1", 8300, 7, "quillmerepcgame"}));
        });
        TestSupport::LogCapture log;
        EXPECT_EQ(AppConstTools::CheckCanGet(), c.fetches);
        AppConstTools::GetOssConfig();
        if (c.fetches) {
            ASSERT_EQ(urls.size(), 1u);
            EXPECT_EQ(urls[0], "http://127.0.0.1:1/configs/quillmere.android.release.zh_cn.bytes");
            EXPECT_EQ(AppConst::GameAgencyId, 7);
            EXPECT_EQ(AppConst::Port, 8300);
            EXPECT_TRUE(log.Errors().empty());
        } else {
            EXPECT_TRUE(urls.empty());
            EXPECT_EQ(AppConst::GameAgencyId, AppInfo::GameAgencyId);
            // A refused scene leaves exactly one error and starts no request.
            ASSERT_EQ(log.Errors().size(), 1u);
            EXPECT_EQ(log.Errors()[0].text, "读取oss文件失败!");
        }
    }
}

TEST_F(ConfigTest, AssetVersionComesFromTheDataFolder) {
    TestSupport::ScratchDir dir;
    // The data path is process-wide and not covered by the fixture, so it is kept here and put
    // back at the end. The checks in the loop are non-fatal, so a mismatch does not skip that
    // step.
    const std::string previous = Engine::Application::DataPath();
    Engine::Application::SetDataPath(dir.Path().string());
    struct Case {
        const char* content;  // nullptr: no file
        bool ok;
        Version value;
    };
    // A missing file means the default version, whereas a file that exists but is empty is an
    // error. A leading byte order mark and surrounding white space are accepted.
    const Case cases[] = {
        {nullptr, true, Version::Parse(AppInfo::DEFAULT_ASSET_VERSION)},
        {"2.3.4", true, {2, 3, 4}},
        {"\xEF\xBB\xBF"
         "2.3.4\r\n",
         true,
         {2, 3, 4}},
        {"  5.6 ", true, {5, 6}},
        {"not a version", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        const auto file = dir.Path() / "AssetVersion.bytes";
        // Removing a file that does not exist is not an error, so the first round needs no special
        // case.
        std::filesystem::remove(file);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // it is read. Binary mode keeps "\r\n" as written.
        if (c.content) std::ofstream(file, std::ios::binary) << c.content;
        if (c.ok) {
            // The expected value changes with the file from row to row, so a result remembered
            // from an earlier call would fail.
            EXPECT_EQ(AppInfo::AssetVersion(), c.value) << (c.content ? c.content : "(no file)");
        } else {
            EXPECT_THROW(AppInfo::AssetVersion(), std::invalid_argument) << c.content;
        }
    }
    Engine::Application::SetDataPath(previous);
}
