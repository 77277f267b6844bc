// Errors in both directions: Lua errors reach C++ as LuaException with message and
// traceback; C++ exceptions inside bound calls reach Lua as ordinary errors, with
// every C++ frame unwound normally.
#include <gtest/gtest.h>

#include "TestClasses.h"
#include "engine/lua/Lua.h"

using namespace Engine::Lua;
using namespace LuaTest;

namespace {

class LuaErrorTest : public ::testing::Test {
protected:
    // The classes are bound before the state opens, so that it installs them.
    struct Binder {
        Binder() { BindTestClasses(); }
    } binder;
    State lua;
};

TEST_F(LuaErrorTest, LuaErrorsCarryMessageAndTraceback) {
    struct Case {
        const char* code;
        const char* message;  // expected start of Message()
    } cases[] = {
        {"error('boom')", "[string \"chunk\"]:1: boom"},
        {"local t = nil; return t.x", "[string \"chunk\"]:1: attempt to index a nil value (local 't')"},
        {"error(setmetatable({}, {__tostring = function() return 'custom' end}))", "custom"},
        {"error({})", "(error object is a table value)"},
        {"error('no position', 0)", "no position"},
    };
    for (const auto& c : cases) {
        try {
            lua.DoString(c.code);
            ADD_FAILURE() << c.code;
        } catch (const LuaException& e) {
            EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << c.code << " gave " << e.Message();
            EXPECT_EQ(e.Traceback().rfind("stack traceback:", 0), 0u) << e.Traceback();
            EXPECT_NE(std::string(e.what()).find(e.Traceback()), std::string::npos);
        }
    }
    // The traceback names the Lua functions on the way.
    try {
        lua.DoString("local function inner() error('deep') end\nlocal function outer() inner() end\nouter()",
                     "=deep.lua");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ(e.Message(), "deep.lua:1: deep");
        EXPECT_NE(e.Traceback().find("inner"), std::string::npos) << e.Traceback();
        EXPECT_NE(e.Traceback().find("outer"), std::string::npos) << e.Traceback();
    }
}

TEST_F(LuaErrorTest, SyntaxErrorsAreReportedWithoutRunning) {
    try {
        lua.DoString("ran = true\nreturn +", "broken");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("[string \"broken\"]:2:"), std::string::npos) << e.Message();
        EXPECT_TRUE(e.Traceback().empty());
    }
    EXPECT_TRUE(lua.Get<Value>("ran").IsNil());
}

TEST_F(LuaErrorTest, HostExceptionsBecomeLuaErrorsAfterUnwinding) {
    Sentinel::destroyed = 0;
    auto r = lua.DoString(R"(
        local ok, err = pcall(Test.Thrower.Fail, 'disk full')
        local ok2, err2 = pcall(Test.Thrower.FailWithLogic)
        return ok, err, ok2, err2
    )");
    EXPECT_FALSE(r[0].AsBool());
    EXPECT_EQ(r[1].AsString(), "disk full");
    EXPECT_FALSE(r[2].AsBool());
    EXPECT_EQ(r[3].AsString(), "logic failure");
    // Both frames ran their destructors: nothing jumped over them.
    EXPECT_EQ(Sentinel::destroyed, 2);
    // Uncaught in Lua, the host exception comes back to C++ as a LuaException.
    try {
        lua.DoString("local x = Test.Thrower.Fail('out of cheese') return x", "=script");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ(e.Message(), "script:1: out of cheese");
    }
    EXPECT_EQ(Sentinel::destroyed, 3);
    EXPECT_EQ(lua.DoString("return 'still fine'")[0].AsString(), "still fine");
}

TEST_F(LuaErrorTest, ErrorsCrossNestedCallsBothWays) {
    Sentinel::destroyed = 0;
    // C++ -> Lua -> C++ (with a live object) -> Lua error -> back out to C++.
    try {
        lua.DoString("return Test.Thrower.CallBack(function(x) error('inner ' .. x, 0) end, 5)");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("inner 5"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Sentinel::destroyed, 1);
    // The same path without an error returns normally.
    EXPECT_EQ(lua.DoString("return Test.Thrower.CallBack(function(x) return x * 3 end, 5)")[0].AsInteger(),
              16);
    EXPECT_EQ(Sentinel::destroyed, 2);
    // A Lua error can be caught in Lua even when it passed through C++.
    auto r = lua.DoString("return pcall(Test.Thrower.CallBack, function() error('caught', 0) end, 1)");
    EXPECT_FALSE(r[0].AsBool());
    EXPECT_EQ(r[1].AsString(), "caught");
}

TEST_F(LuaErrorTest, BadArgumentsNameTheArgumentAndTheCall) {
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"Test.Counter.Twice('x')", "bad argument #1 to 'Test.Counter.Twice' (integer expected, got string)"},
        {"Test.Counter.Twice()", "bad argument #1 to 'Test.Counter.Twice' (integer expected, got no value)"},
        {"Test.Counter.Twice(1 << 40)",
         "bad argument #1 to 'Test.Counter.Twice' (integer 1099511627776 out of range)"},
        {"Test.Counter.Twice(-(1 << 31) - 1)",
         "bad argument #1 to 'Test.Counter.Twice' (integer -2147483649 out of range)"},
        {"Test.Counter.Twice(2.5)",
         "bad argument #1 to 'Test.Counter.Twice' (number has no integer representation)"},
        {"Test.Vec2(1, 2).x = 'a'", "bad argument #1 to 'Test.Vec2.x' (number expected, got string)"},
        {"Test.Counter(1):set({})", "bad argument #1 to 'Test.Counter.set' (integer expected, got table)"},
        {"Test.Counter(1).set(5, 1)",
         "calling 'Test.Counter.set' on bad self (Test.Counter expected, got number)"},
        {"Test.Counter(1).get(Test.Vec2(1, 2))",
         "calling 'Test.Counter.get' on bad self (Test.Counter expected, got Test.Vec2)"},
        {"Test.Counter(1):Sum(1, 2, 3)",
         "no overload of 'Test.Counter.Sum' takes (Test.Counter, number, number, number)"},
        {"Test.Counter(1).doubled = 3", "property 'Test.Counter.doubled' is read-only"},
        {"Test.Counter(1).nosuch = 3", "cannot set 'nosuch' on Test.Counter: no such property"},
        {"Test.Counter(1).value = 1.5",
         "bad argument #1 to 'Test.Counter.value' (number has no integer representation)"},
    };
    for (const auto& c : cases) {
        try {
            lua.DoString(c.code, "=t");
            ADD_FAILURE() << c.code;
        } catch (const LuaException& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.code << "\n got: " << e.Message();
            EXPECT_EQ(e.Message().rfind("t:1:", 0), 0u) << e.Message();
        }
    }
}

}  // namespace

namespace {
// A call with one result leaves the caller's stack as it found it, whether the
// function fails, returns a value of the wrong type, or succeeds.
TEST_F(LuaErrorTest, OneResultCallsLeaveTheStackAsTheyFoundIt) {
    lua.DoString(R"(
        function fails(x) error('failed with ' .. tostring(x)) end
        function wrong(x) return {} end
        function twice(x) return x * 2 end
    )");
    lua_State* L = lua.L();
    lua_pushinteger(L, 77);  // the caller's own value
    const int top = lua_gettop(L);
    auto fails = lua.Get<Function>("fails");
    auto wrong = lua.Get<Function>("wrong");
    auto twice = lua.Get<Function>("twice");
    try {
        fails.Func<std::int64_t>(5);
        ADD_FAILURE() << "no error";
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("failed with 5"), std::string::npos) << e.Message();
        EXPECT_EQ(e.Traceback().rfind("stack traceback:", 0), 0u);
    }
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_THROW(wrong.Func<std::int64_t>(5), LuaTypeError);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(twice.Func<std::int64_t>(21), 42);
    EXPECT_EQ(twice.Func<double>(1.5), 3.0);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(lua_tointeger(L, -1), 77);
    lua_pop(L, 1);
}
}  // namespace
