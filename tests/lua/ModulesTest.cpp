// Native modules opened by require, and script loaders consulted by require.
#include <gtest/gtest.h>

#include <map>

#include "engine/lua/Lua.h"
#include "engine/lua/Modules.h"

using namespace Engine::Lua;

namespace {

class LuaModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        PreloadNativeModules(lua);
        lua.DoString("json = require 'rapidjson'");
    }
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
    EXPECT_EQ(r[0].AsInteger(), 3);
    EXPECT_EQ(r[1].AsString(), "200");
    EXPECT_TRUE(r[2].IsNil());
    EXPECT_TRUE(r[3].AsBool());
}

TEST_F(LuaModulesTest, EncodesLuaValues) {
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
    std::string sparse = Encode("{[1] = 'a', [3] = 'c'}");
    EXPECT_TRUE(sparse == "{\"1\":\"a\",\"3\":\"c\"}" || sparse == "{\"3\":\"c\",\"1\":\"a\"}") << sparse;
    EXPECT_EQ(Encode("{b = 1, a = 2, c = {z = 1, y = 2}}", "{sort_keys = true}"),
              "{\"a\":2,\"b\":1,\"c\":{\"y\":2,\"z\":1}}");
    EXPECT_EQ(Encode("{list = {}}", "{empty_table_as_array = true}"), "{\"list\":[]}");
    EXPECT_EQ(Encode("{a = 1}", "{pretty = true}"), "{\n    \"a\": 1\n}");
}

TEST_F(LuaModulesTest, EncodeRefusesWhatJsonCannotHold) {
    const char* cases[] = {"print",      "0/0",
                           "1/0",        "coroutine.create(print)",
                           "{[{}] = 1}", "(function() local t = {}; t.t = t; return t end)()"};
    for (const char* expr : cases) {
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
    EXPECT_EQ(r[0].AsString(), "integer");
    EXPECT_EQ(r[1].AsInteger(), INT64_MAX);
    EXPECT_EQ(r[2].AsInteger(), INT64_MIN);
    EXPECT_EQ(r[3].AsString(), "float");
    EXPECT_EQ(r[4].AsString(), "float");
    EXPECT_EQ(r[5].AsString(), std::string("x\0y\xe4\xb8\xad", 6));
    EXPECT_EQ(r[6].AsInteger(), 3);
    EXPECT_TRUE(r[7].AsBool());
    EXPECT_TRUE(r[8].AsBool());
    EXPECT_TRUE(r[9].AsBool());
    EXPECT_TRUE(r[10].AsBool());
    // What decodes encodes back the same, empty containers included.
    const char* docs[] = {"[]", "{}", "[[],{}]", "{\"a\":[1,2,{\"b\":null}]}", "-0.0", "123456789012345678"};
    for (const char* doc : docs) {
        lua.Set("doc", std::string(doc));
        EXPECT_EQ(lua.DoString("return json.encode(json.decode(doc))")[0].AsString(), doc);
    }
}

TEST_F(LuaModulesTest, DecodeErrorsReturnNilAndAMessage) {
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
    EXPECT_THROW(lua.DoString("json.decode({})"), LuaException);
}

TEST_F(LuaModulesTest, ModulesWithoutABindingAreNotFound) {
    for (const char* name : {"sproto.core", "client.crypt.missing"}) {
        try {
            lua.DoString(std::string("require '") + name + "'");
            ADD_FAILURE() << name;
        } catch (const LuaException& e) {
            EXPECT_NE(e.Message().find(std::string("module '") + name + "' not found:"), std::string::npos)
                << e.Message();
        }
    }
}

TEST_F(LuaModulesTest, ScriptLoadersServeRequireWithTheirChunkNames) {
    std::map<std::string, std::string> scripts{
        {"game/ui/login.lua", "count = (count or 0) + 1; return {name = ...}"},
        {"game/broken.lua", "return +"},
        {"game/fails.lua", "error('at load')"},
    };
    int asked = 0;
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
    EXPECT_EQ(r[0].AsString(), "ui.login");
    EXPECT_TRUE(r[1].AsBool());
    EXPECT_EQ(r[2].AsInteger(), 1);  // a module runs once per state
    EXPECT_EQ(asked, 1);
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
    std::string path = "ui.login";
    EXPECT_TRUE(lua.FindScript(path).has_value());
    EXPECT_EQ(path, "game/ui/login.lua");
}

}  // namespace
