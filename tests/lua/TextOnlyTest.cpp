// Scripts run text chunks only and load no native code: bytecode is refused by
// every loading function, package.loadlib and the native library searchers are
// gone, while preloaded native modules and text files still load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/lua/Lua.h"
#include "engine/lua/Modules.h"
#include "tests/support/TempDir.h"

using namespace Engine::Lua;

namespace {

// Works as a module opener: the table sits at index -2 once the string is pushed, lua_setfield
// pops the string, and the table left on top is the one result that the return value reports.
int OpenProbe(lua_State* L) {
    lua_newtable(L);
    lua_pushliteral(L, "probe");
    lua_setfield(L, -2, "name");
    return 1;
}

class TextOnlyTest : public ::testing::Test {
protected:
    // The dir global comes before the script because the script builds its paths from it. The dump
    // is written in binary mode so that newline translation cannot alter its bytes, and plain.lua
    // also returns its varargs, which shows whether arguments reach the chunk.
    void SetUp() override {
        PreloadNativeModules(lua);
        lua.Global().Set("dir", dir.Path().string());
        // A compiled chunk on disk, and the same code as text.
        lua.DoString(R"(
            local f = io.open(dir .. "/compiled.lua", "wb")
            f:write(string.dump(function() return "ran bytecode" end))
            f:close()
            f = io.open(dir .. "/plain.lua", "w")
            f:write("return 'ran text', ...")
            f:close()
        )");
    }
    // Declared before the state, so the state is destroyed first and the directory outlives it.
    TestSupport::TempDir dir{"ember-textonly"};
    State lua;
};

// load and loadfile report the refusal by returning nil and a message, while dofile and require
// raise an error, so the two groups are checked differently. Modes 'b' and 'bt' ask for binary
// chunks outright and are refused all the same.
TEST_F(TextOnlyTest, EveryLoadingFunctionRefusesBytecode) {
    const char* cases[] = {
        "return load(string.dump(function() return 1 end))",
        "return load(string.dump(function() return 1 end), 'x', 'b')",
        "return load(string.dump(function() return 1 end), 'x', 'bt', {})",
        "return loadfile(dir .. '/compiled.lua')",
        "return loadfile(dir .. '/compiled.lua', 'b')",
    };
    for (const char* code : cases) {
        SCOPED_TRACE(code);
        auto r = lua.DoString(code);
        // Stops here on a wrong count, since r[1] is read below.
        ASSERT_EQ(r.size(), 2u);
        EXPECT_TRUE(r[0].IsNil());
        EXPECT_NE(r[1].AsString().find("attempt to load a binary chunk"), std::string::npos)
            << r[1].AsString();
    }
    try {
        lua.DoString("dofile(dir .. '/compiled.lua')");
        ADD_FAILURE() << "dofile ran bytecode";
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("attempt to load a binary chunk"), std::string::npos) << e.Message();
    }
    lua.DoString("package.path = dir .. '/?.lua'");
    try {
        lua.DoString("require 'compiled'");
        ADD_FAILURE() << "require ran bytecode";
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("attempt to load a binary chunk"), std::string::npos) << e.Message();
    }
}

// y is assigned after g is loaded, yet g returns 6 because a global is looked up when the chunk
// runs. The reader function yields "return ", then "8", then nil, which ends the chunk, so e()
// gives 8.
TEST_F(TextOnlyTest, TextStillLoadsWithItsEnvironmentAndArguments) {
    auto r = lua.DoString(R"(
        local f = load("return x", "chunk", "t", {x = 5})
        local g = load("return y")
        y = 6
        local a, b = loadfile(dir .. "/plain.lua")(7)
        package.path = dir .. "/?.lua"
        local c = require("plain")
        local d = dofile(dir .. "/plain.lua")
        local pieces, i = {"return ", "8"}, 0
        local e = load(function() i = i + 1 return pieces[i] end)
        return f(), g(), a, b, c, d, e()
    )");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].AsInteger(), 5);
    EXPECT_EQ(r[1].AsInteger(), 6);
    EXPECT_EQ(r[2].AsString(), "ran text");
    EXPECT_EQ(r[3].AsInteger(), 7);
    EXPECT_EQ(r[4].AsString(), "ran text");
    EXPECT_EQ(r[5].AsString(), "ran text");
    EXPECT_EQ(r[6].AsInteger(), 8);
}

TEST_F(TextOnlyTest, NoNativeLoadingButPreloadedModulesStay) {
    {
        // The inner scope closes the stream, so the file is complete on disk before the script
        // runs.
        std::ofstream so(dir.Path() / "native.so");
        so << "not a library";
    }
    auto r = lua.DoString(R"(
        package.cpath = dir .. "/?.so"
        local ok, err = pcall(require, "native")
        return package.loadlib, #package.searchers, ok, err
    )");
    EXPECT_TRUE(r[0].IsNil());
    EXPECT_EQ(r[1].AsInteger(), 3);  // preload, the script loaders, text files
    EXPECT_FALSE(r[2].AsBool());
    // require lists the places it tried in its error, so the file name would appear here if cpath
    // had been searched.
    EXPECT_EQ(r[3].AsString().find("native.so"), std::string::npos)
        << "the native searcher looked: " << r[3].AsString();
    // Native modules registered by the host are still reached through require.
    lua.Preload("sproto.core", &OpenProbe);
    auto m = lua.DoString(
        "return require('lpeg') ~= nil, require('rapidjson') ~= nil, require('sproto.core').name");
    EXPECT_TRUE(m[0].AsBool());
    EXPECT_TRUE(m[1].AsBool());
    EXPECT_EQ(m[2].AsString(), "probe");
}

TEST_F(TextOnlyTest, ChunksAreNamedByTheirPathWithoutAPrefix) {
    // The loader declines a name by returning nullopt. Otherwise it rewrites path through the
    // reference, and the chunk takes its name from the new path, not from "ui.login".
    lua.AddLoader([](std::string& path) -> std::optional<std::string> {
        if (path != "ui.login") return std::nullopt;
        path = "game/ui/login.lua";
        return std::string("return debug.getinfo(1, 'S').source");
    });
    auto r = lua.DoString("return require 'ui.login'");
    EXPECT_EQ(r[0].AsString(), "game/ui/login.lua");
}

}  // namespace
