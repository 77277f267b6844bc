// Calls into scripts from host events that may outlive the Lua state: nothing
// happens off the state's thread or once it has closed, and the logged form
// turns a script error into one console line.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/lua/Lua.h"
#include "framework/lua/LuaBound.h"
#include "tests/support/ConsoleCapture.h"

using namespace Engine::Lua;
using Framework::Lua::CallIfAlive;
using Framework::Lua::CallIfAliveLogged;

namespace {

TEST(LuaBoundCall, RunsWithItsArgumentsWhileTheStateIsOpen) {
    State lua;
    // got sums up the calls: 1 + 2 makes 3, then 3 + 4 makes 10, so the last read fails if either
    // call is skipped, repeated or loses an argument.
    lua.DoString("got = 0; function add(a, b) got = got + a + b end");
    Function add = lua.Get<Function>("add");
    EXPECT_TRUE(CallIfAlive(add, 1, 2));
    EXPECT_TRUE(CallIfAliveLogged(add, 3, 4));
    EXPECT_EQ(lua.DoString("return got")[0].AsInteger(), 10);
    // A default-constructed Function refers to no script function; both forms report that as false
    // rather than by throwing.
    EXPECT_FALSE(CallIfAlive(Function()));
    EXPECT_FALSE(CallIfAliveLogged(Function()));
}

TEST(LuaBoundCall, AClosedStateIsNeitherCalledNorAnError) {
    TestSupport::ConsoleCapture console;
    auto lua = std::make_unique<State>();
    // Taken before Close and kept past it, like a handler that a host event still holds.
    Function fn = lua->DoString("return function() end")[0].AsFunction();
    lua->Close();
    // Starts as true, so the false expected below has to come from the call's return value.
    bool ran = true;
    EXPECT_NO_THROW(ran = CallIfAlive(fn, 1));
    EXPECT_FALSE(ran);
    ran = true;
    EXPECT_NO_THROW(ran = CallIfAliveLogged(fn, 1));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(console.Lines().empty());
}

TEST(LuaBoundCall, AnotherThreadDoesNotCallIntoTheState) {
    State lua;
    lua.DoString("calls = 0; function count() calls = calls + 1 end");
    Function count = lua.Get<Function>("count");
    bool plain = true, logged = true;
    std::thread other([&] {
        plain = CallIfAlive(count);
        logged = CallIfAliveLogged(count);
    });
    // Joining first makes the other thread's writes to plain and logged visible here, and leaves
    // the state to one thread again.
    other.join();
    EXPECT_FALSE(plain);
    EXPECT_FALSE(logged);
    EXPECT_EQ(lua.DoString("return calls")[0].AsInteger(), 0);
}

TEST(LuaBoundCall, AScriptErrorIsThrownByThePlainFormAndLoggedOnceByTheOther) {
    TestSupport::ConsoleCapture console;
    State lua;
    lua.DoString("function fail(what) error('handler broke: ' .. what) end");
    Function fail = lua.Get<Function>("fail");
    try {
        CallIfAlive(fail, "plain");
        // Reached if the plain form returns normally; without it a swallowed error would pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("handler broke: plain"), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(console.Lines().empty());

    bool ok = true;
    EXPECT_NO_THROW(ok = CallIfAliveLogged(fail, "logged"));
    EXPECT_FALSE(ok);
    auto lines = console.Lines();
    // ASSERT ends the test on a wrong count, because lines[0] would be out of range on an empty
    // list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, Engine::LogType::Exception);
    EXPECT_NE(lines[0].text.find("handler broke: logged"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("stack traceback"), std::string::npos) << lines[0].text;
    // The state still runs chunks after two script errors.
    EXPECT_EQ(lua.DoString("return 1 + 1")[0].AsInteger(), 2);
}

}  // namespace
