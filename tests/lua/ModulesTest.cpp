// Native modules opened by require, and script loaders consulted by require.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/lua/Lua.h"
#include "engine/lua/Modules.h"

using namespace Engine::Lua;

namespace {

// Drives the native modules and script loaders behind require by running Lua chunks and checking
// the values they return, indexed from zero. SetUp gives each test its own state with the native
// modules preloaded and the JSON module stored in the Lua global json, which Encode and the JSON
// chunks depend on. Documents to decode mostly travel through the Lua global doc, so their quotes
// and backslashes need no second layer of Lua escaping. Encoding problems surface as Lua errors,
// while malformed text given to decode comes back as nil plus a message.
class LuaModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Preloading comes first because the require below can only succeed once the state knows
        // the module. The result goes into a global, since a local would vanish when that chunk
        // ends.
        PreloadNativeModules(lua);
        lua.DoString("json = require 'rapidjson'");
    }
    // Both arguments are pasted in as Lua source, not passed as values: "{1, 2, 3}" runs as return
    // json.encode({1, 2, 3}, nil). An encoding error leaves here as a LuaException.
    std::string Encode(const std::string& expr, const std::string& options = "nil") {
        return lua.DoString("return json.encode(" + expr + ", " + options + ")")[0].AsString();
    }
    State lua;
};

TEST_F(LuaModulesTest, LpegMatchesPatterns) {
    auto r = lua.DoString(R"(
        local lpeg = require 'lpeg'
        local digits = lpeg.C(lpeg.R('09')^1)
        local list = lpeg.Ct(digits * (',' * digits)^0)
        local t = list:match('10,200,3')
        return #t, t[2], lpeg.match(digits, 'x1'), require('lpeg') == lpeg
    )");
    // The captures are the digit runs "10", "200" and "3", so the table has three entries and the
    // second is "200".
    EXPECT_EQ(r[0].AsInteger(), 3);
    EXPECT_EQ(r[1].AsString(), "200");
    // An lpeg match is anchored at the start of the subject, so 'x1' fails on its first character
    // although a digit follows.
    EXPECT_TRUE(r[2].IsNil());
    // A second require hands back the very same module table.
    EXPECT_TRUE(r[3].AsBool());
}

TEST_F(LuaModulesTest, EncodesLuaValues) {
    // expr passes through C++ and then Lua escaping: the quoted case reaches Lua as 'a"b\\c\n' and
    // holds a quote, one backslash and a newline. The smallest integer is written as a subtraction
    // because Lua reads the literal 9223372036854775808 as a float. A null json marks a case
    // without one fixed output.
    struct Case {
        const char* expr;
        const char* json;
    } cases[] = {
        {"1", "1"},
        {"-9223372036854775807 - 1", "-9223372036854775808"},
        {"9223372036854775807", "9223372036854775807"},
        {"1.5", "1.5"},
        {"1.0", "1.0"},
        {"true", "true"},
        {"json.null", "null"},
        {"nil", "null"},
        {"'a\"b\\\\c\\n'", "\"a\\\"b\\\\c\\n\""},
        {"'a\\0b'", "\"a\\u0000b\""},
        {"'中'", "\"中\""},
        {"{1, 2, 3}", "[1,2,3]"},
        {"{}", "{}"},
        {"json.array()", "[]"},
        {"json.object({})", "{}"},
        {"json.array({1, nil, 3})", "[1,null,3]"},
        {"{[1] = 'a', [3] = 'c'}", nullptr},  // sparse: an object, key order unspecified
        {"{x = {y = {}}}", "{\"x\":{\"y\":{}}}"},
        {"{[10] = true}", "{\"10\":true}"},
    };
    for (const auto& c : cases) {
        if (!c.json) continue;
        EXPECT_EQ(Encode(c.expr), c.json) << c.expr;
    }
    // Table traversal order is unspecified in Lua, so either key order is accepted. The gap at 2
    // makes the table an object, with its integer keys turned into strings.
    std::string sparse = Encode("{[1] = 'a', [3] = 'c'}");
    EXPECT_TRUE(sparse == "{\"1\":\"a\",\"3\":\"c\"}" || sparse == "{\"3\":\"c\",\"1\":\"a\"}") << sparse;
    // Sorting must reach nested tables too: y comes before z inside c.
    EXPECT_EQ(Encode("{b = 1, a = 2, c = {z = 1, y = 2}}", "{sort_keys = true}"),
              "{\"a\":2,\"b\":1,\"c\":{\"y\":2,\"z\":1}}");
    // Without this option a plain empty table encodes as {}, as in the table of cases above.
    EXPECT_EQ(Encode("{list = {}}", "{empty_table_as_array = true}"), "{\"list\":[]}");
    EXPECT_EQ(Encode("{a = 1}", "{pretty = true}"), "{\n    \"a\": 1\n}");
}

TEST_F(LuaModulesTest, EncodeRefusesWhatJsonCannotHold) {
    // In Lua 0/0 is NaN and 1/0 is infinity, neither of which JSON can write. The last expression
    // builds a table that contains itself, so encoding has to stop with an error instead of
    // descending forever.
    const char* cases[] = {"print",      "0/0",
                           "1/0",        "coroutine.create(print)",
                           "{[{}] = 1}", "(function() local t = {}; t.t = t; return t end)()"};
    for (const char* expr : cases) {
        // pcall turns the raised error into false plus the error value, so one refusal does not
        // end the loop and the message's type can be checked.
        auto r = lua.DoString(std::string("return pcall(json.encode, ") + expr + ")");
        EXPECT_FALSE(r[0].AsBool()) << expr;
        EXPECT_EQ(r[1].GetKind(), Value::Kind::String) << expr;
    }
}

TEST_F(LuaModulesTest, DecodesJsonWithExactIntegers) {
    auto r = lua.DoString(R"(
        local v = json.decode('{"big": 9223372036854775807, "neg": -9223372036854775808, "f": 2.5, "one": 1.0,'
            .. ' "s": "x\\u0000y\\u4e2d", "list": [1, null, true], "empty": {}, "none": []}')
        return math.type(v.big), v.big, v.neg, math.type(v.f), math.type(v.one), v.s,
               #v.list, v.list[2] == json.null, v.list[3], json.isobject(v.empty), json.isarray(v.none)
    )");
    // The largest 64-bit integer has no exact double, so a decoder that went through floating
    // point would fail these first checks.
    EXPECT_EQ(r[0].AsString(), "integer");
    EXPECT_EQ(r[1].AsInteger(), INT64_MAX);
    EXPECT_EQ(r[2].AsInteger(), INT64_MIN);
    EXPECT_EQ(r[3].AsString(), "float");
    // A fraction part decides the type: 1.0 stays a float although its value is whole.
    EXPECT_EQ(r[4].AsString(), "float");
    // The length is given because of the embedded zero byte: x, zero, y and the three UTF-8 bytes
    // of U+4E2D make 6.
    EXPECT_EQ(r[5].AsString(), std::string("x\0y\xe4\xb8\xad", 6));
    // The null in the middle is kept as json.null. A nil there would leave a hole, and the length
    // 3 would not be guaranteed.
    EXPECT_EQ(r[6].AsInteger(), 3);
    EXPECT_TRUE(r[7].AsBool());
    EXPECT_TRUE(r[8].AsBool());
    // Empty containers remember their kind after decoding, which is what lets [] and {} survive
    // the round trip below.
    EXPECT_TRUE(r[9].AsBool());
    EXPECT_TRUE(r[10].AsBool());
    // What decodes encodes back the same, empty containers included.
    const char* docs[] = {"[]", "{}", "[[],{}]", "{\"a\":[1,2,{\"b\":null}]}", "-0.0", "123456789012345678"};
    // The comparison is on text, so "-0.0" must keep both its sign and its fraction, and
    // 123456789012345678, which lies above 2^53 and has no exact double, must stay an integer.
    for (const char* doc : docs) {
        lua.Set("doc", std::string(doc));
        EXPECT_EQ(lua.DoString("return json.encode(json.decode(doc))")[0].AsString(), doc);
    }
}

// Every number decodes to the double from_chars gives (or the exact integer).
TEST_F(LuaModulesTest, DecodesNumbersExactly) {
    std::string zeros350 = "0." + std::string(350, '0');
    // The largest finite double written out in full. It must still decode, because only values
    // above it are refused.
    std::string maxAsInteger =
        "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781"
        "71540"
        "4589535143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084"
        "55133"
        "942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368";
    // Each of these must come back as a float: they have a fraction or an exponent, or they are
    // integers outside the signed 64-bit range. 18446744073709551615 would fit an unsigned integer
    // but is still a float here.
    const std::string cases[] = {
        "0.0000000000000000000000000",
        "0e100",
        "0.184467440737095516159",
        zeros350,
        "128.74836467836484838364836483643636483648e-336",
        "4.9406564584124654e-324",  // smallest denormal
        "2.2250738585072009e-308",  // largest denormal
        "2.2250738585072014e-308",  // smallest normal
        "2.4703282292062328e-324",  // just above half the smallest denormal: rounds up
        "1e-400",                   // underflows to zero
        "-1e-400",
        "1e308",
        "1.7976931348623157e308",
        "-0.0",
        "9223372036854775808",   // 2^63
        "-9223372036854775809",  // below the signed range
        "18446744073709551616",  // 2^64
        "18446744073709551615",
        "0.1",
        "3.141592653589793238462643383279",
        "123456789012345678901234567890e-10",
        "0e400",
        "1" + std::string(300, '0'),
        maxAsInteger,
        "1." + std::string(1000, '1') + "e-5",
    };
    for (const std::string& text : cases) {
        double want = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), want);
        // On a range error from_chars leaves want untouched, so the expected zero is set by hand
        // with the sign of the text. This fits underflow alone, so a number that is too large must
        // not be added to the list above.
        if (r.ec == std::errc::result_out_of_range)
            want = text[0] == '-' ? -0.0 : 0.0;  // the underflow cases
        lua.Set("doc", "[" + text + "]");
        // If decoding fails, t is nil and math.type(nil) gives nil, which tostring turns into
        // "nil". The assertion can then print err instead of tripping over a missing value.
        auto v = lua.DoString(
            "local t, err = json.decode(doc); return t and t[1], tostring(math.type(t and t[1])), err");
        ASSERT_EQ(v[1].AsString(), "float") << text << ": " << (v[2].IsNil() ? "" : v[2].AsString());
        double got = v[0].AsNumber();
        // Comparing bytes catches an error in the last bit and tells -0.0 from 0.0, which ==
        // treats as equal.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text << " gave " << got << " not " << want;
    }
    // Integers stay exact; "-0" is the integer zero as in Lua.
    struct Int {
        const char* text;
        long long value;
    } ints[] = {{"0", 0},
                {"-0", 0},
                {"9223372036854775807", INT64_MAX},
                {"-9223372036854775808", INT64_MIN},
                {"4294967296", 4294967296LL},
                {"-2147483649", -2147483649LL}};
    // 4294967296 is 2^32 and -2147483649 is one below the 32-bit minimum, so a path that narrows
    // to 32 bits would show.
    for (const Int& c : ints) {
        lua.Set("doc", std::string(c.text));
        auto v = lua.DoString("local n = json.decode(doc); return n, math.type(n)");
        EXPECT_EQ(v[1].AsString(), "integer") << c.text;
        EXPECT_EQ(v[0].AsInteger(), c.value) << c.text;
    }
    // Numbers above the largest double are refused, not turned into infinity.
    for (const char* text : {"1e309", "[1, 1.8e308]", "-1e400", "{\"a\": 0e400, \"b\": 2e308}"}) {
        // One number out of range fails the whole document. In the last text 0e400 is a valid
        // zero, so the refusal is due to 2e308.
        lua.Set("doc", std::string(text));
        auto v = lua.DoString("return json.decode(doc)");
        ASSERT_EQ(v.size(), 2u) << text;
        EXPECT_TRUE(v[0].IsNil()) << text;
        EXPECT_NE(v[1].AsString().find("too big"), std::string::npos) << v[1].AsString();
    }
    // The rewrite of refused numbers leaves strings alone.
    auto v = lua.DoString(R"(local t = json.decode('{"k\\"0e400": "0e400", "n": 0e400, "m": [1, -2.5e-400]}')
        return t['k"0e400'], t.n, math.type(t.n), t.m[1], math.type(t.m[1]), 1 / t.m[2])");
    // The key is k"0e400 with an escaped quote. A scan that took that quote for the end of the
    // string would treat the 0e400 after it as a number.
    EXPECT_EQ(v[0].AsString(), "0e400");
    EXPECT_EQ(v[1].AsNumber(), 0.0);
    EXPECT_EQ(v[2].AsString(), "float");
    EXPECT_EQ(v[3].AsInteger(), 1);
    EXPECT_EQ(v[4].AsString(), "integer");
    // Dividing by the element exposes the sign of zero: -2.5e-400 underflows to -0.0, and 1 / -0.0
    // is negative infinity.
    EXPECT_TRUE(std::isinf(v[5].AsNumber()) && v[5].AsNumber() < 0);
}

TEST_F(LuaModulesTest, DecodeErrorsReturnNilAndAMessage) {
    // In order: no value at all, an unclosed object, a trailing comma, a missing colon, a cut-off
    // literal, text after a complete value, and an unclosed string.
    const char* docs[] = {"", "{", "[1,]", "{\"a\" 1}", "tru", "[1] 2", "\"unterminated"};
    for (const char* doc : docs) {
        lua.Set("doc", std::string(doc));
        auto r = lua.DoString("return json.decode(doc)");
        ASSERT_EQ(r.size(), 2u) << doc;
        EXPECT_TRUE(r[0].IsNil()) << doc;
        EXPECT_NE(r[1].AsString().find("offset"), std::string::npos) << r[1].AsString();
    }
    // Deep nesting is refused without exhausting any stack.
    lua.Set("doc", std::string(100000, '['));
    auto r = lua.DoString("return json.decode(doc)");
    EXPECT_TRUE(r[0].IsNil());
    EXPECT_NE(r[1].AsString().find("too deep"), std::string::npos) << r[1].AsString();
    // Passing something other than text is a misuse by the caller and raises, unlike bad text,
    // which returns nil and a message.
    EXPECT_THROW(lua.DoString("json.decode({})"), LuaException);
}

TEST_F(LuaModulesTest, ModulesWithoutABindingAreNotFound) {
    // The real module loads, so the failures below come from the longer names and not from an
    // absent parent.
    EXPECT_EQ(lua.DoString("return type(require('sproto.core').encode)")[0].AsString(), "function");
    for (const char* name : {"sproto.core.missing", "client.crypt.missing"}) {
        try {
            lua.DoString(std::string("require '") + name + "'");
            ADD_FAILURE() << name;
        } catch (const LuaException& e) {
            // The name in the message must be the full one that was asked for, including its last
            // part.
            EXPECT_NE(e.Message().find(std::string("module '") + name + "' not found:"), std::string::npos)
                << e.Message();
        }
    }
}

TEST_F(LuaModulesTest, ScriptLoadersServeRequireWithTheirChunkNames) {
    // The loader captures this map and the counter below by reference, so both must stay alive
    // while the state can still call it.
    std::map<std::string, std::string> scripts{
        {"game/ui/login.lua", "count = (count or 0) + 1; return {name = ...}"},
        {"game/broken.lua", "return +"},
        {"game/fails.lua", "error('at load')"},
    };
    int asked = 0;
    // path is both input and output. It arrives as the module name and, on a hit, leaves as the
    // chunk name: ui.login becomes ui/login and then game/ui/login.lua. The work is done on a
    // copy, so a miss returns nullopt with path unchanged.
    lua.AddLoader([&](std::string& path) -> std::optional<std::string> {
        ++asked;
        std::string file = path;
        for (char& ch : file)
            if (ch == '.') ch = '/';
        file = "game/" + file + ".lua";
        auto it = scripts.find(file);
        if (it == scripts.end()) return std::nullopt;
        path = file;
        return it->second;
    });
    auto r = lua.DoString(
        "local a = require 'ui.login'; local b = require 'ui.login'; return a.name, rawequal(a, b), count");
    // The chunk receives the module name as its vararg, not the file name the loader reported.
    EXPECT_EQ(r[0].AsString(), "ui.login");
    EXPECT_TRUE(r[1].AsBool());
    EXPECT_EQ(r[2].AsInteger(), 1);  // a module runs once per state
    // The second require is answered from the loaded modules and does not reach the loader.
    EXPECT_EQ(asked, 1);
    // Three different failures: a syntax error names the module and file, a runtime error carries
    // the chunk name and line, and an unknown name is reported by the loaders.
    struct Case {
        const char* module;
        const char* message;
    } cases[] = {{"broken", "error loading module 'broken' from 'game/broken.lua'"},
                 {"fails", "[string \"game/fails.lua\"]:1: at load"},
                 {"nowhere", "no script 'nowhere' in the script loaders"}};
    for (const auto& c : cases) {
        try {
            lua.DoString(std::string("require '") + c.module + "'");
            ADD_FAILURE() << c.module;
        } catch (const LuaException& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
    // FindScript still consults the loaders for a module that is already loaded, and rewrites its
    // argument to the chunk name.
    std::string path = "ui.login";
    EXPECT_TRUE(lua.FindScript(path).has_value());
    EXPECT_EQ(path, "game/ui/login.lua");
}

}  // namespace
