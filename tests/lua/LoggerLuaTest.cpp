// The loggers from Lua: every level form of a named logger, the log manager
// behind Global.LogManager, the report collector with the context fields set by
// the script, the level switches and the main-thread hand-off.
#include <algorithm>

#include "framework/logger/Logger.h"
#include "framework/logger/LoggerHelper.h"
#include "tests/lua/LuaHostFixture.h"

using namespace LuaHostTest;
using Framework::Logger::Logger;

namespace {

// Runs Lua chunks against the loggers and then checks, from C++, the two places their output ends
// up: the captured console and the static error list of Logger. That list outlives a test, so
// Logger is reset both before the script host starts and before it is torn down. Asserts inside a
// chunk check what the script sees, while the expectations after it check what reached the host.
// Text handed to the main thread appears only once the runtime has been stepped.
class LoggerLuaTest : public LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        Logger::Reset();
        Started();
    }
    void TearDown() override {
        Logger::Reset();
        LuaHost::TearDown();
    }
    // Counts entries, not occurrences, so text found twice in one entry still counts once.
    static std::size_t EntriesWith(const std::string& part) {
        const auto& list = Logger::ErrorList();
        return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [&](const std::string& e) {
            return e.find(part) != std::string::npos;
        }));
    }
};

TEST_F(LoggerLuaTest, NamedLoggersWriteEveryLevelForm) {
    // The tables fill numbered placeholders from zero: {"bg.png", 2} turns the first text into
    // "missing bg.png (2 tries)". Doubled braces stand for single ones, so "{0}{{}}" with "x"
    // gives "x{}". The variable line is left global so that Eval can read it afterwards.
    _lua->DoString(R"LUA(
        local LM = Framework.Core.Global.LogManager
        local asset = LM:GetLogger("Asset")
        assert(asset.Name == "Asset" and LM:GetLogger("Asset").Name == "Asset")
        assert(LM.GlobalLogger.Name == "Global")
        asset:WarnFormat("missing {0} ({1} tries)", {"bg.png", 2})
        asset:Info(42)
        asset:Debug("loaded", "io failure")
        asset:Error("gave up", "io failure")
        asset:FatalFormat("{0}{{}}", {"x"})
        local engine = Framework.Logger.EngineLogger("Own")
        assert(engine.Name == "Own")
        line = engine:Format("text", Framework.Logger.EngineLogger.WARN)
        local C = Framework.Logger.LoggerConst
        assert(C.IsDebugEnabled and C.IsInfoEnabled and C.IsWarnEnabled and C.IsErrorEnabled and C.IsFatalEnabled)
    )LUA");
    EXPECT_EQ(_console->Count("WARN</color>] Asset - missing bg.png (2 tries)"), 1u);
    EXPECT_EQ(_console->Count("INFO</color>] Asset - 42"), 1u);
    // For Debug the colour tag wraps the message instead of the level, so this match starts at the
    // logger's name.
    EXPECT_EQ(_console->Count("Asset - <color=#f00>loaded Exception:io failure</color>"), 1u);
    EXPECT_EQ(_console->Count("ERROR</color>] Asset - gave up Exception:io failure"), 1u);
    EXPECT_EQ(_console->Count("FATAL</color>] Asset - x{}"), 1u);
    EXPECT_NE(Eval("return line").AsString().find("-[<color=#FFFF00>WARN</color>] Own - text"),
              std::string::npos);
}

TEST_F(LoggerLuaTest, ErrorEntriesCarryTheContextTheScriptSet) {
    // Exactly three of these calls add an entry: both LogError calls and the Assert on false. The
    // Assert on true, AddError with an empty text or nil, and Log add none.
    _lua->DoString(R"LUA(
        local Logger = Framework.Logger.Logger
        assert(Logger.SceneName == "Launch" and Logger.PlatChannel == "outnet")
        Logger.ClientVerstion = "1.2.3"
        Logger.LoginUid = "u42"
        Logger.LocalIP = "10.0.0.7"
        Logger.PlatName = "android"
        Logger.SceneName = "Battle"
        Logger.PlatChannel = "quillmere"
        Logger.LogError("bad value {0}", {7})
        Logger.LogError("plain {0}")
        Logger.Assert(true, "not added")
        Logger.Assert(false, "checked {0}", {"x"})
        Logger.AddError("")
        Logger.AddError(nil)
        Logger.Log("kept {0}", {})
        Logger.Log("filled {0}", {"in"})
        assert(Logger.UseTime == 0 and Logger.UseMemory:match("^%d+ mb$"))
        assert(#Logger.ErrorList() == 3)
    )LUA");
    ASSERT_EQ(Logger::ErrorList().size(), 3u);
    // With a start position of 0, rfind can match only at the very beginning, so 0 means that the
    // entry opens with this text.
    EXPECT_EQ(Logger::ErrorList()[0].rfind("clientversion:1.2.3 uid: u42 device:", 0), 0u)
        << Logger::ErrorList()[0];
    EXPECT_EQ(
        EntriesWith(" ip:10.0.0.7 platname:android platChannel:quillmere scenename:Battle debug_build_ver:"),
        3u);
    EXPECT_EQ(EntriesWith("\n bad value 7 "), 1u);
    // Without an argument table the text is not formatted and its placeholder stays as written.
    EXPECT_EQ(EntriesWith("\n plain {0} "), 1u);
    EXPECT_EQ(EntriesWith("\n Assert failed! Message:\nchecked x "), 1u);
    // An empty argument table also leaves the placeholder alone instead of failing.
    EXPECT_EQ(_console->Count("kept {0}"), 1u);
    EXPECT_EQ(_console->Count("filled in"), 1u);
}

TEST_F(LoggerLuaTest, TheHandOffReachesTheMainThreadInTheNextFrame) {
    _lua->DoString(R"LUA(
        local Logger = Framework.Logger.Logger
        Logger.LogErrorToMainThread("first {0}", {1})
        Framework.Logger.LoggerHelper.LogToMainThread(Framework.Logger.LoggerHelper.LOG_TYPE.LOG_ERR, "second")
        Logger.LogToMainThread("plain line")
    )LUA");
    // Nothing may arrive during the call itself; the step below delivers it, in the order of the
    // calls.
    EXPECT_EQ(EntriesWith("first 1"), 0u);
    _runtime->Step(0.02f);
    ASSERT_EQ(Logger::ErrorList().size(), 2u);
    EXPECT_NE(Logger::ErrorList()[0].find("first 1"), std::string::npos);
    EXPECT_NE(Logger::ErrorList()[1].find("second"), std::string::npos);
    EXPECT_EQ(_console->Count("plain line"), 1u);
    // The helper now collects the engine's errors, not its warnings.
    _lua->DoString(
        R"LUA(Engine.Console.LogError("engine trouble") Engine.Console.LogWarning("only a warning"))LUA");
    EXPECT_EQ(EntriesWith("engine trouble \n"), 1u);
    EXPECT_EQ(EntriesWith("only a warning"), 0u);
}

TEST_F(LoggerLuaTest, AFormatThatDoesNotMatchItsArgumentsFailsTheCall) {
    // Placeholder {1} needs a second argument and the table holds one. The pcall turns the error
    // into false, so the chunk itself still returns.
    auto r = Eval(R"LUA(
        local ok, err = pcall(Framework.Logger.Logger.LogError, "{1}", {"only one"})
        return ok
    )LUA");
    EXPECT_FALSE(r.AsBool());
    EXPECT_TRUE(Logger::ErrorList().empty());
}

}  // namespace
