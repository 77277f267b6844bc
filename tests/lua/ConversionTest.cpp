// Values crossing between C++ and Lua: integers, floats, strings, booleans,
// nil, tables, functions and typed callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/lua/Lua.h"

using namespace Engine::Lua;

namespace {

// Sends values through a Lua State in both directions and checks what arrives on the other side.
// Many tests load a small function that returns its argument together with Lua's own view of it,
// such as its type, length or text, and call it through Func with the expected C++ result types.
// Others assign a global in a script and read it with Get, or set it from C++ and read it in a
// script. Values that do not fit the requested type are expected to raise LuaTypeError. The test
// framework builds a new fixture for each test, so globals do not carry over.
class LuaConversionTest : public ::testing::Test {
protected:
    State lua;
};

TEST_F(LuaConversionTest, IntegersKeepEverySixtyFourBitValue) {
    // 2^53 + 1 is the smallest positive integer a double cannot hold. If integers passed through a
    // double anywhere, that value and its negative would come back changed.
    const std::int64_t cases[] = {0,
                                  -1,
                                  1,
                                  std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max(),
                                  (std::int64_t{1} << 53) + 1,
                                  -((std::int64_t{1} << 53) + 1),
                                  0x123456789ABCDEF0};
    auto echo = lua.DoString("return function(x) return x, math.type(x), tostring(x) end")[0].AsFunction();
    for (std::int64_t v : cases) {
        // A tuple result type collects several Lua return values in order.
        auto [back, type, text] = echo.Func<std::tuple<std::int64_t, std::string, std::string>>(v);
        EXPECT_EQ(back, v);
        EXPECT_EQ(type, "integer") << v;
        EXPECT_EQ(text, std::to_string(v));
    }
    // Literals written in Lua arrive exactly.
    EXPECT_EQ(lua.DoString("return 9007199254740993")[0].AsInteger(), 9007199254740993LL);
    // The minimum is taken from the math library because its digits cannot be written as a plain
    // integer literal: Lua reads 9223372036854775808 as a float before applying the minus sign.
    EXPECT_EQ(lua.DoString("return math.mininteger")[0].AsInteger(),
              std::numeric_limits<std::int64_t>::min());
}

TEST_F(LuaConversionTest, UnsignedSixtyFourBitTravelsAsItsBitPattern) {
    auto echo = lua.DoString("return function(x) return x end")[0].AsFunction();
    // Lua integers are signed, so values from 2^63 up are negative inside Lua. All bits set is -1
    // there, for example, and must still read back as the same unsigned number.
    for (std::uint64_t v :
         {std::uint64_t{0}, std::uint64_t{1} << 63, ~std::uint64_t{0}, std::uint64_t{0xFFFFFFFFFFFFFFC5ull}})
        EXPECT_EQ(echo.Func<std::uint64_t>(v), v);
}

TEST_F(LuaConversionTest, NarrowIntegersRejectOutOfRangeValues) {
    // Stores the expression in a global and reads it as a 32-bit integer, so the range check under
    // test happens in Get.
    auto get = [&](const char* expr) {
        lua.DoString(std::string("v = ") + expr);
        return lua.Get<std::int32_t>("v");
    };
    EXPECT_EQ(get("2147483647"), 2147483647);
    EXPECT_EQ(get("-2147483648"), -2147483648LL);
    EXPECT_EQ(get("3.0"), 3);  // a float with an exact integer value
    // One above the 32-bit maximum must raise, not wrap round to a negative number.
    EXPECT_THROW(get("2147483648"), LuaTypeError);
    EXPECT_THROW(get("1.5"), LuaTypeError);
    EXPECT_THROW(get("'abc'"), LuaTypeError);
    lua.DoString("v = 300");
    // 300 is over the 8-bit maximum of 255; cutting it down to eight bits would give 44.
    EXPECT_THROW(lua.Get<std::uint8_t>("v"), LuaTypeError);
    lua.DoString("v = -1");
    // A negative number has no unsigned 16-bit value, and wrapping would have given 65535.
    EXPECT_THROW(lua.Get<std::uint16_t>("v"), LuaTypeError);
}

TEST_F(LuaConversionTest, FloatsRoundTripBitForBit) {
    const double cases[] = {0.1,
                            -0.0,
                            1e308,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            1.0,
                            -123456.789};
    auto echo = lua.DoString("return function(x) return x, math.type(x) end")[0].AsFunction();
    for (double v : cases) {
        auto [back, type] = echo.Func<std::tuple<double, std::string>>(v);
        // Bytes are compared because -0.0 == 0.0 is true, so an ordinary comparison would miss a
        // lost sign.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
        // This matters most for 1.0, which must stay a float and not turn into the integer 1.
        EXPECT_EQ(type, "float") << v;
    }
    // NaN is not equal to itself, so it is tested apart from the table, and only for still being
    // NaN.
    double nan = echo.Func<double>(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nan));
}

TEST_F(LuaConversionTest, StringsAreByteExact) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    // Strings with a zero byte are built with an explicit length, since the constructor from a
    // plain literal stops at the first zero.
    const std::string cases[] = {std::string("a\0b", 3), std::string("\0", 1), "", "中文 текст", all};
    auto info = lua.DoString("return function(s) return s, #s, s:byte(1) end")[0].AsFunction();
    for (const auto& s : cases) {
        // For the empty string s:byte(1) returns no value at all, so the third result has to be
        // optional.
        auto [back, len, first] = info.Func<std::tuple<std::string, std::int64_t, std::optional<int>>>(s);
        EXPECT_EQ(back, s);
        EXPECT_EQ(len, static_cast<std::int64_t>(s.size()));
        if (!s.empty()) {
            // The cast keeps bytes from 128 up positive where char is signed, to match the 0 to
            // 255 range that s:byte gives.
            EXPECT_EQ(first, static_cast<unsigned char>(s[0]));
        }
    }
    // Built in Lua, read in C++.
    EXPECT_EQ(lua.DoString("return 'x\\0y\\255'")[0].AsString(), std::string("x\0y\xff", 4));
    // Byte vectors are strings on the Lua side.
    std::vector<std::uint8_t> bytes{0, 1, 254, 255};
    auto [asText, n, b0] = info.Func<std::tuple<std::string, int, int>>(bytes);
    EXPECT_EQ(asText, std::string("\0\1\xfe\xff", 4));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(b0, 0);
}

TEST_F(LuaConversionTest, MissingKeysReadAsZeroOrNone) {
    // A missing key gives the empty form of whichever type is asked for. Callers who must tell
    // absent from zero need optional or Value.
    Table g = lua.Global();
    EXPECT_EQ(g.Get<int>("missing"), 0);
    EXPECT_EQ(g.Get<double>("missing"), 0.0);
    EXPECT_EQ(g.Get<bool>("missing"), false);
    EXPECT_EQ(g.Get<std::string>("missing"), "");
    EXPECT_TRUE(g.Get<Table>("missing").IsEmpty());
    EXPECT_TRUE(g.Get<Function>("missing").IsEmpty());
    EXPECT_FALSE(g.Get<std::function<void()>>("missing"));
    EXPECT_FALSE(g.Get<std::optional<int>>("missing").has_value());
    EXPECT_TRUE(g.Get<Value>("missing").IsNil());
    // A present key of the wrong kind is an error, not a silent zero.
    lua.DoString("present = 'text'");
    EXPECT_THROW(g.Get<int>("present"), LuaTypeError);
    EXPECT_THROW(g.Get<Table>("present"), LuaTypeError);
}

TEST_F(LuaConversionTest, BooleansFollowLuaTruth) {
    // Only nil and false are false in Lua. Zero, the empty string and an empty table are true,
    // which differs from C++ habits for 0.
    struct Case {
        const char* expr;
        bool truth;
    } cases[] = {{"true", true}, {"false", false}, {"nil", false}, {"0", true}, {"''", true}, {"{}", true}};
    for (const auto& c : cases) {
        lua.DoString(std::string("v = ") + c.expr);
        EXPECT_EQ(lua.Get<bool>("v"), c.truth) << c.expr;
        EXPECT_EQ(lua.Get<Value>("v").AsBool(), c.truth) << c.expr;
    }
    auto t = lua.DoString("return function(b) return type(b), b end")[0].AsFunction();
    // False must arrive as a real boolean, not as nil.
    auto [type, b] = t.Func<std::tuple<std::string, bool>>(false);
    EXPECT_EQ(type, "boolean");
    EXPECT_FALSE(b);
}

TEST_F(LuaConversionTest, ContainersBecomeTablesAndBack) {
    auto echo = lua.DoString("return function(x) return x end")[0].AsFunction();
    std::vector<std::string> list{"a", std::string("\0", 1), "c"};
    EXPECT_EQ(echo.Func<std::vector<std::string>>(list), list);
    std::map<std::string, std::int64_t> map{{"one", 1}, {"big", std::numeric_limits<std::int64_t>::max()}};
    // The extra parentheses stop the macro from splitting its arguments at the comma inside the
    // template list.
    EXPECT_EQ((echo.Func<std::map<std::string, std::int64_t>>(map)), map);
    // The empty inner vector must keep its place as the second element.
    std::vector<std::vector<int>> nested{{1, 2}, {}, {3}};
    EXPECT_EQ(echo.Func<std::vector<std::vector<int>>>(nested), nested);
    // Lua-made tables read as containers.
    lua.DoString("t = {x = 1, y = 2}");
    EXPECT_EQ((lua.Get<std::map<std::string, int>>("t")), (std::map<std::string, int>{{"x", 1}, {"y", 2}}));
    lua.Set("list", std::vector<int>{5, 6, 7});
    EXPECT_EQ(lua.DoString("return #list, list[1], list[3]")[2].AsInteger(), 7);
}

TEST_F(LuaConversionTest, LuaFunctionsBecomeTypedCallbacks) {
    auto add = lua.DoString("return function(a, b) return a + b end")[0]
                   .AsFunction()
                   .Cast<std::int64_t(std::int64_t, std::int64_t)>();
    EXPECT_EQ(add(40, 2), 42);
    // The sum lands exactly on the 64-bit maximum, so neither the arguments nor the result may
    // pass through a double.
    EXPECT_EQ(add(std::numeric_limits<std::int64_t>::max() - 1, 1), std::numeric_limits<std::int64_t>::max());
    // A callback taken from a table field.
    lua.DoString("function greet(name) return 'hi ' .. name end");
    auto greet = lua.Global().Get<std::function<std::string(std::string)>>("greet");
    EXPECT_EQ(greet("bob"), "hi bob");
}

TEST_F(LuaConversionTest, HostCallbacksAreCallableFromLuaAndKeepIdentity) {
    int calls = 0;
    // The lambda counts its calls by reference, so the test can tell that the original callable
    // ran. With 3 and 'abcd' it returns 3 * 4 = 12.
    std::function<int(int, const std::string&)> cb = [&](int n, const std::string& s) {
        ++calls;
        return n * static_cast<int>(s.size());
    };
    lua.Set("cb", cb);
    EXPECT_EQ(lua.DoString("return cb(3, 'abcd')")[0].AsInteger(), 12);
    EXPECT_EQ(calls, 1);
    // Reading it back gives the same host callable, not a Lua wrapper.
    auto back = lua.Get<std::function<int(int, const std::string&)>>("cb");
    EXPECT_EQ(back(2, "xy"), 4);
    EXPECT_EQ(calls, 2);
    // A callback made from a Lua function pushes the original function again.
    lua.DoString("function f() end");
    auto f = lua.Get<std::function<void()>>("f");
    // Pushing the callback back must yield the very function f, since Lua compares functions by
    // identity.
    lua.Set("g", f);
    EXPECT_TRUE(lua.DoString("return f == g")[0].AsBool());
    // Bad arguments from Lua are reported, not crashed on.
    try {
        lua.DoString("cb('x', 'y')");
        FAIL() << "no error";
    } catch (const LuaException& e) {
        // The conversion fails before the host function runs, and the message names the first bad
        // argument although the second one is fine.
        EXPECT_NE(e.Message().find("bad argument #1 to 'callback' (integer expected, got string)"),
                  std::string::npos)
            << e.Message();
    }
}

TEST_F(LuaConversionTest, ValuesCoverEveryKind) {
    auto values =
        lua.DoString("return nil, true, 7, 7.5, 's', {}, print, coroutine.create(function() end), io.stdout");
    // The loop below indexes the table of kinds by this size, so a different count has to stop the
    // test here.
    ASSERT_EQ(values.size(), 9u);
    // Threads and userdata such as io.stdout have no kind of their own and are reported as Other.
    const Value::Kind kinds[] = {Value::Kind::Nil,      Value::Kind::Boolean, Value::Kind::Integer,
                                 Value::Kind::Number,   Value::Kind::String,  Value::Kind::Table,
                                 Value::Kind::Function, Value::Kind::Other,   Value::Kind::Other};
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].GetKind(), kinds[i]) << i;
    // Pushed back, each is the same Lua value.
    auto check = lua.Load(
        "local v = {...} return function(...) local w = {...} for i = 1, 9 do if v[i] ~= w[i] then return i "
        "end end return 0 end");
    // The first call keeps the nine values inside the returned function, and the second compares a
    // fresh push with them. The result is the index of the first mismatch, or 0. Tables compare by
    // identity, so a copied table would be caught at 6.
    auto cmp = check.CallWith(values)[0].AsFunction();
    EXPECT_EQ(cmp.CallWith(values)[0].AsInteger(), 0);
    // Equality follows Lua's rules: an integer and a float with the same value are equal, but a
    // string and a number are not.
    EXPECT_TRUE(Value(std::int64_t{1}) == Value(1.0));
    EXPECT_FALSE(Value("1") == Value(1));
}

}  // namespace
