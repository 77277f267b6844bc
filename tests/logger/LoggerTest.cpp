/*
 * Exercises the loggers from the text of one console line up to the HTTP error report. Error text
 * goes through Logger into a static list, either directly, from the engine console, or from a
 * worker thread by way of LoggerHelper, and CheckReportError later moves the whole list into one
 * POST. Because that state is static, the fixture resets it around each test. Worker entries are
 * taken over in a later frame, so those tests step frames before they look at the list, and the
 * upload tests step until nothing is in flight.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "engine/core/Application.h"
#include "framework/core/Global.h"
#include "framework/core/LogManager.h"
#include "framework/logger/Logger.h"
#include "framework/logger/LoggerHelper.h"
#include "tests/core/Fixture.h"
#include "tests/logger/LoopbackServer.h"
#include "tests/support/FrameDriver.h"

namespace Framework::Asset {
class AssetManager {};  // only its name matters here
}  // namespace Framework::Asset

using namespace Framework::Logger;
using FoundationTest::SceneTest;

namespace {

class LoggerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Context fields, the error list and the check counter are static, so a value such as the
        // scene name "World" set by one test would otherwise show up in the entries of the next.
        Logger::Reset();
        // Fixed device values make the "device:Model9/dev-1" part of each entry the same on any
        // machine.
        Engine::SystemInfo::SetDeviceModel("Model9");
        Engine::SystemInfo::SetDeviceUniqueIdentifier("dev-1");
    }
    void TearDown() override {
        // The clock is static too; a test that pins it must not leave later tests with a frozen
        // time.
        EngineLogger::SetClock(nullptr);
        Logger::Reset();
        SceneTest::TearDown();
    }
    // The entry as LogError builds it around a message, with the default context.
    static std::string Entry(const std::string& message) {
        // With an empty uid the result has two spaces before "device:", one from "uid: " and one
        // separator; a filled one reads "uid: u7 device:". The space after the message belongs to
        // the format as well, so comparisons need it.
        return "clientversion: uid:  device:Model9/dev-1 ip: platname: platChannel:outnet scenename:Launch "
               "debug_build_ver:" +
               Framework::Core::BuildSettings::BuildTag() + " \n " + message + " ";
    }
    // Runs frames until the predicate holds or maxMs of waiting is used up. Callers assert on the
    // result, so an upload that never ends fails the test instead of hanging it.
    bool StepUntil(const std::function<bool()>& pred, int maxMs = 10000) {
        return TestSupport::StepUntil([this] { Step(); }, pred, std::chrono::milliseconds(maxMs));
    }
};

TEST_F(LoggerTest, LoggersAreMadeOncePerName) {
    LogManager m;
    ILogger& a = m.GetLogger("Asset");
    EXPECT_EQ(&m.GetLogger("Asset"), &a);
    EXPECT_NE(&m.GetLogger("asset"), &a) << "names compare exactly";
    // The typed overload names the logger after the type, namespaces included, with dots in place
    // of "::". That is why the empty AssetManager above has to sit in Framework::Asset.
    EXPECT_EQ(m.GetLogger<Framework::Asset::AssetManager>().Name(), "Framework.Asset.AssetManager");
    EXPECT_EQ(m.GlobalLogger().Name(), "Global");
    EXPECT_EQ(&m.GlobalLogger(), &m.GetLogger("Global"));
    EXPECT_EQ(&Framework::Core::Global::Logger("Asset"),
              &Framework::Core::Global::LogManager().GetLogger("Asset"));
}

TEST_F(LoggerTest, LineFormatLevelsAndChannels) {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so this is 5 March 2024. Only minutes, seconds
    // and milliseconds reach the line: 07:42 plus 118 ms gives "07:42.118".
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 10;
    t.tm_min = 7;
    t.tm_sec = 42;
    // A negative value lets mktime work out whether daylight saving applies, so the local time
    // survives the round trip in any time zone.
    t.tm_isdst = -1;
    auto at = std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(118);
    EngineLogger::SetClock([at] { return at; });
    EngineLogger log("Asset");
    // Format wraps the level in a colour tag, while the console lines checked below carry the bare
    // level name.
    EXPECT_EQ(log.Format("找不到指定资源:x", EngineLogger::WARN),
              "[07:42.118]-[<color=#FFFF00>WARN</color>] Asset - 找不到指定资源:x");
    struct Case {
        std::function<void()> call;
        Engine::LogType channel;
        std::string text;
    };
    std::runtime_error boom("boom");
    // Fatal shares the Error channel and Debug shares Log, so the level name in the text is what
    // tells those apart. The overloads taking an exception append " Exception:" and its what()
    // text.
    std::vector<Case> cases = {
        {[&] { log.Debug("d"); }, Engine::LogType::Log, "[07:42.118]-[DEBUG] Asset - d"},
        {[&] { log.Info("i"); }, Engine::LogType::Log, "[07:42.118]-[INFO] Asset - i"},
        {[&] { log.Warn("w"); }, Engine::LogType::Warning, "[07:42.118]-[WARN] Asset - w"},
        {[&] { log.Error("e"); }, Engine::LogType::Error, "[07:42.118]-[ERROR] Asset - e"},
        {[&] { log.Fatal("f"); }, Engine::LogType::Error, "[07:42.118]-[FATAL] Asset - f"},
        {[&] { log.Info("i", boom); }, Engine::LogType::Log, "[07:42.118]-[INFO] Asset - i Exception:boom"},
        {[&] { log.Error("e", boom); }, Engine::LogType::Error,
         "[07:42.118]-[ERROR] Asset - e Exception:boom"},
        {[&] {
             log.WarnFormat("{0}+{1}", {1, 2});
         },
         Engine::LogType::Warning, "[07:42.118]-[WARN] Asset - 1+2"},
    };
    // The console is cleared before each call, so exactly one line must come from it.
    for (auto& k : cases) {
        _console->Clear();
        k.call();
        auto lines = _console->Lines();
        ASSERT_EQ(lines.size(), 1u) << k.text;
        EXPECT_EQ(lines[0].type, k.channel) << k.text;
        EXPECT_EQ(lines[0].text, k.text);
    }
    // One argument fills only index 0, so "{1}" has no value and formatting throws.
    EXPECT_THROW(log.InfoFormat("{1}", {0}), Framework::Core::FormatException);
}

TEST_F(LoggerTest, PlainLogsFormatOnlyWithArguments) {
    // An empty argument list leaves the braces as they are, so text that happens to contain "{0}"
    // can be logged without arguments.
    Logger::Log("value {0}", {});
    Logger::Log("value {0}", {7});
    Logger::Log(Framework::Core::FormatValue(3.5));
    EXPECT_EQ(_console->Texts(Engine::LogType::Log),
              (std::vector<std::string>{"value {0}", "value 7", "3.5"}));
    EXPECT_THROW(Logger::Log("{0} {1}", {1}), Framework::Core::FormatException);
}

TEST_F(LoggerTest, ErrorEntriesCarryTheContext) {
    // An empty message and an assert that holds must both add nothing; the single check below
    // covers the two.
    Logger::AddError("");
    Logger::Assert(true, "never");
    EXPECT_TRUE(Logger::ErrorList().empty());
    // The arguments are formatted into the message first, then the assert prefix and the context
    // go around it.
    Logger::Assert(false, "m {0}", {1});
    ASSERT_EQ(Logger::ErrorList().size(), 1u);
    EXPECT_EQ(Logger::ErrorList()[0], Entry("Assert failed! Message:\nm 1"));
    // The context is read when an entry is built: these values appear in the next entry, while the
    // one made above keeps its defaults.
    Logger::ClientVerstion = "1.2.3";
    Logger::LoginUid = "u7";
    Logger::LocalIP = "10.0.0.1";
    Logger::PlatName = "android";
    Logger::PlatChannel = "inner";
    Logger::SceneName = "World";
    Logger::LogError("x={0}", {"y"});
    EXPECT_EQ(
        Logger::ErrorList()[1],
        "clientversion:1.2.3 uid: u7 device:Model9/dev-1 ip:10.0.0.1 platname:android platChannel:inner "
        "scenename:World debug_build_ver:" +
            Framework::Core::BuildSettings::BuildTag() + " \n x=y ");
    EXPECT_TRUE(_console->Lines().empty()) << "entries are not written to the console";
    Logger::LogStackTrace("where");
    ASSERT_EQ(Logger::ErrorList().size(), 3u);
    // The stack text depends on the build, so only the part up to the line break after the message
    // is compared.
    EXPECT_NE(Logger::ErrorList()[2].find(" \n where\r\n"), std::string::npos);
}

TEST_F(LoggerTest, EngineErrorsBecomeEntriesAndOtherLinesDoNot) {
    LoggerHelper::Instance();
    Engine::Console::Log("plain");
    Engine::Console::LogWarning("warned");
    EXPECT_TRUE(Logger::ErrorList().empty());
    // The entry joins message, " \n" and stack trace. An error without a trace therefore still
    // ends in " \n", as in "an error \n".
    Engine::Console::LogException("it broke", "at Somewhere()");
    Engine::Console::LogError("an error");
    ASSERT_EQ(Logger::ErrorList().size(), 2u);
    EXPECT_EQ(Logger::ErrorList()[0], Entry("it broke \nat Somewhere()"));
    EXPECT_EQ(Logger::ErrorList()[1], Entry("an error \n"));
    // Raised on a worker: handed to the main thread, entered in the next frame.
    std::thread([] { Engine::Console::LogError("from a worker"); }).join();
    // The worker has been joined, so its error was already raised; the count stays at 2 because
    // entries are added on the main thread.
    EXPECT_EQ(Logger::ErrorList().size(), 2u);
    Step();
    ASSERT_EQ(Logger::ErrorList().size(), 3u);
    EXPECT_EQ(Logger::ErrorList()[2], Entry("from a worker \n"));
}

TEST_F(LoggerTest, HandOffKeepsOrderAndRunsInTheNextFrame) {
    LoggerHelper::Instance();
    std::thread([] {
        Logger::LogErrorToMainThread("e{0}", {1});
        Logger::LogToMainThread("plain line");
        Logger::LogErrorToMainThread("e2");
    }).join();
    EXPECT_TRUE(Logger::ErrorList().empty());
    // Errors and plain lines wait in one queue, which is how their order is kept. After the frame
    // the two errors are in the list and the plain line is on the console.
    EXPECT_EQ(LoggerHelper::QueuedCount(), 3u);
    Step();
    EXPECT_EQ(Logger::ErrorList(), (std::vector<std::string>{Entry("e1"), Entry("e2")}));
    EXPECT_EQ(_console->Count("plain line"), 1u);
}

TEST_F(LoggerTest, TheHelperIsMadeOnDemandFromAWorker) {
    // No helper may exist yet, or the test would not cover its creation. Two frames are stepped
    // below, against one where the helper was made beforehand.
    EXPECT_FALSE(LoggerHelper::HasInstance());
    std::thread([] { Logger::LogErrorToMainThread("late"); }).join();
    Step(2);
    EXPECT_TRUE(LoggerHelper::HasInstance());
    EXPECT_EQ(Logger::ErrorList(), (std::vector<std::string>{Entry("late")}));
}

TEST_F(LoggerTest, TheAppStartsTheHelperUnderTheMainObjectAndItCollectsTheEnginesErrors) {
    EXPECT_FALSE(LoggerHelper::HasInstance());
    MakeApp();
    ASSERT_TRUE(LoggerHelper::HasInstance());
    EXPECT_EQ(LoggerHelper::Instance()->GetTransform()->Parent(),
              Framework::Core::Global::MainObject()->GetTransform());
    Step();
    // The start itself may log errors, so the checks count from here instead of assuming an empty
    // list.
    const std::size_t before = Logger::ErrorList().size();
    Engine::Console::LogError("after the start");
    std::thread([] { Logger::LogErrorToMainThread("late"); }).join();
    Step(2);
    ASSERT_EQ(Logger::ErrorList().size(), before + 2);
    EXPECT_EQ(Logger::ErrorList()[before], Entry("after the start \n"));
    EXPECT_EQ(Logger::ErrorList()[before + 1], Entry("late"));
}

TEST_F(LoggerTest, ReportsAreBatchedEveryFifthCheckAndOneAtATime) {
    FoundationTest::LoopbackServer server;
    Framework::Core::BuildSettings::SetReportUrl(server.Url());
    Logger::AddError("first");
    Logger::AddError("second");
    // CheckReportError is called directly, without the helper's timer, so the number of checks is
    // exact.
    for (int i = 0; i < 4; ++i)
        Logger::CheckReportError();
    EXPECT_EQ(Logger::ErrorList().size(), 2u) << "nothing before the fifth check";
    Logger::CheckReportError();
    // The batch leaves the list as soon as the upload starts, so "third" below is collected
    // separately from it.
    EXPECT_TRUE(Logger::ErrorList().empty());
    EXPECT_TRUE(Logger::UploadInFlight());
    Logger::AddError("third");
    // Ten checks span two full cycles, yet the running upload holds back the next batch.
    for (int i = 0; i < 10; ++i)
        Logger::CheckReportError();
    EXPECT_EQ(Logger::ErrorList().size(), 1u) << "no batch while one is in flight";
    ASSERT_TRUE(StepUntil([] { return !Logger::UploadInFlight(); }));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/report");
    // Each entry is followed by " | " and a newline, the last one included.
    EXPECT_EQ(requests[0].body, "first | \nsecond | \n");
    EXPECT_NE(requests[0].contentType.find("text/plain"), std::string::npos);
}

TEST_F(LoggerTest, AFailedUploadIsKeptForTheNextCycle) {
    FoundationTest::LoopbackServer server;
    server.SetStatus(500);
    Framework::Core::BuildSettings::SetReportUrl(server.Url());
    Logger::AddError("a");
    for (int i = 0; i < 5; ++i)
        Logger::CheckReportError();
    Logger::AddError("b");  // collected while the upload runs
    ASSERT_TRUE(StepUntil([] { return !Logger::UploadInFlight(); }));
    // The failed batch goes back in front of what was collected meanwhile, so the order of arrival
    // is kept: "a", then "b".
    EXPECT_EQ(Logger::ErrorList(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(_console->Count("error report upload failed"), 1u);
    server.SetStatus(200);
    // A failure does not stop the cycle: five more checks send both entries in one request.
    for (int i = 0; i < 5; ++i)
        Logger::CheckReportError();
    ASSERT_TRUE(StepUntil([] { return !Logger::UploadInFlight(); }));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, "a | \nb | \n");
    EXPECT_TRUE(Logger::ErrorList().empty());
    // An address nothing listens on fails the same way.
    Framework::Core::BuildSettings::SetReportUrl("http://127.0.0.1:1/report");
    Logger::AddError("c");
    for (int i = 0; i < 5; ++i)
        Logger::CheckReportError();
    ASSERT_TRUE(StepUntil([] { return !Logger::UploadInFlight(); }));
    EXPECT_EQ(Logger::ErrorList(), (std::vector<std::string>{"c"}));
}

TEST_F(LoggerTest, WithoutAReportAddressNothingIsSentAndTheListStaysBounded) {
    Framework::Core::BuildSettings::SetReportUrl("");
    // This adds e0 to e(MAX_ERRORS + 4), five more than fit, so e0 to e4 are dropped and e5
    // becomes the front.
    for (std::size_t i = 0; i < Logger::MAX_ERRORS + 5; ++i)
        Logger::AddError("e" + std::to_string(i));
    for (int i = 0; i < 10; ++i)
        Logger::CheckReportError();
    EXPECT_FALSE(Logger::UploadInFlight());
    ASSERT_EQ(Logger::ErrorList().size(), Logger::MAX_ERRORS);
    EXPECT_EQ(Logger::ErrorList().front(), "e5") << "the oldest are dropped";
    EXPECT_EQ(Logger::ErrorList().back(), "e" + std::to_string(Logger::MAX_ERRORS + 4));
}

TEST_F(LoggerTest, TheHelperChecksOnceASecondOfGameTime) {
    LoggerHelper::Instance();
    // Half a second is too short for a check. The eight quarter steps bring the total to 2.5 s,
    // which holds two whole seconds. Both step sizes are exact in binary, so no rounding can shift
    // the count.
    Step(1, 0.5f);
    EXPECT_EQ(Logger::Counter(), 0);
    for (int i = 0; i < 8; ++i)
        Step(1, 0.25f);  // 2.5 s in all
    EXPECT_EQ(Logger::Counter(), 2);
}

TEST(LoggerMemoryTest, UseMemoryInWholeMebibytes) {
    struct Case {
        std::size_t bytes;
        const char* text;
    };
    // The division rounds down: 1048575 is one byte short of a mebibyte and gives 0, and 39321600
    // is 37.5 of them and gives 37.
    for (auto k : std::vector<Case>{{0, "0 mb"}, {1048575, "0 mb"}, {1048576, "1 mb"}, {39321600, "37 mb"}})
        EXPECT_EQ(Logger::UseMemory(k.bytes), k.text);
    EXPECT_EQ(Logger::UseTime(), 0);
    EXPECT_TRUE(LoggerConst::IsDebugEnabled() && LoggerConst::IsFatalEnabled());
}

}  // namespace
