// The Lua manager and its script loaders against real script bundles built by
// the content tool: module resolution order and case, require versus a run with
// an environment table, errors, restarts, closing, the preload, collection.
#include <filesystem>

#include "engine/assetbundle/AssetBundleFile.h"
#include "engine/sproto/Compiler.h"
#include "framework/asset/AssetBundleManager.h"
#include "framework/core/Services.h"
#include "tests/lua/LuaHostFixture.h"

namespace fs = std::filesystem;
using namespace LuaHostTest;
using Engine::Lua::LuaException;
using Engine::Lua::Table;
using Engine::Lua::Value;

namespace {

// Each script says which copy it is and under which chunk name it ran.
std::string Identity(const std::string& copy) {
    // Level 1 of debug.getinfo is the chunk itself, so source is the name the loader gave it. The
    // copy name is pasted between single quotes and must not contain one.
    return "return { copy = '" + copy + "', source = debug.getinfo(1, 'S').source }";
}

std::map<std::string, std::string> OrderScripts() {
    return {
        {"3rd/perf/order/a.lua", Identity("perf")}, {"3rd/sproto/order/a.lua", Identity("sproto")},
        {"3rd/tdr/order/a.lua", Identity("tdr")},   {"3rd/sproto/order/b.lua", Identity("sproto")},
        {"3rd/tdr/order/b.lua", Identity("tdr")},   {"3rd/tdr/order/c.lua", Identity("tdr")},
        {"base/order/c.lua", Identity("base")},     {"3rd/sproto/mix.lua", Identity("sproto")},
        {"base/mix.lua", Identity("base")},         {"core/mix.lua", Identity("core")},
        {"game/mix.lua", Identity("game")},         {"base/dup.lua", Identity("base")},
        {"game/dup.lua", Identity("game")},         {"core/x.lua", Identity("core")},
        {"game/x.lua", Identity("game")},           {"game/ui/login.lua", Identity("game")},
        {"game/ui/Été.lua", Identity("game")},
    };
}

class LuaManagerTest : public LuaHost {};

TEST_F(LuaManagerTest,
       ModulesResolveThroughTheLoadersInOrderIgnoringCaseAndKeepTheCallersCaseInTheChunkName) {
    UseScripts(OrderScripts());
    auto& lua = Started();
    struct Case {
        const char* module;
        const char* copy;
        const char* chunk;
    };
    // Dots in a module name become slashes below the folder that holds it. UI.Login finds the
    // stored game/ui/login.lua, yet its chunk is named game/UI/Login.lua after the caller's
    // spelling.
    const Case cases[] = {
        {"order.a", "perf", "3rd/perf/order/a.lua"},
        {"order.b", "sproto", "3rd/sproto/order/b.lua"},
        {"order.c", "tdr", "3rd/tdr/order/c.lua"},
        {"mix", "sproto", "3rd/sproto/mix.lua"},
        {"dup", "base", "base/dup.lua"},
        {"x", "core", "core/x.lua"},
        {"ui.login", "game", "game/ui/login.lua"},
        {"UI.Login", "game", "game/UI/Login.lua"},
        {"ORDER.A", "perf", "3rd/perf/ORDER/A.lua"},
        // Case beyond ASCII: stored lower-cased as the engine lists it, found in any case.
        {"ui.été", "game", "game/ui/été.lua"},
        {"UI.ÉTÉ", "game", "game/UI/ÉTÉ.lua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        auto env = lua.NewTableAtGlobal();
        // A run with a table bypasses the module cache, so the chunk name comes from this very
        // call and not from an earlier spelling of the same module.
        auto results = lua.DoFileWithResults(c.module, *env);
        ASSERT_EQ(results.size(), 1u);
        Table t = results[0].AsTable();
        EXPECT_EQ(t.Get<std::string>("copy"), c.copy);
        EXPECT_EQ(t.Get<std::string>("source"), c.chunk);
        // require finds the same copy.
        Table viaRequire = lua.DoFile(c.module).at(0).AsTable();
        EXPECT_EQ(viaRequire.Get<std::string>("copy"), c.copy);
        EXPECT_TRUE(lua.ExistsScript(c.module));
    }
    // The extension is not part of a module name: its dot would be read as one more folder.
    // "order" is a folder that holds scripts but is no script itself.
    for (const char* missing : {"ui.login.lua", "nothing", "", "order"}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(lua.ExistsScript(missing));
        auto env = lua.NewTableAtGlobal();
        EXPECT_THROW(lua.DoFileWithResults(missing, *env), LuaException);
        try {
            lua.DoFile(missing);
            // Without this line, a require that succeeded would pass unnoticed. It does not end
            // the test, so the remaining names are still tried.
            ADD_FAILURE() << "require found a module that does not exist";
        } catch (const LuaException& e) {
            EXPECT_NE(std::string(e.what()).find("not found"), std::string::npos) << e.what();
        }
    }
}

TEST_F(LuaManagerTest, RequireRunsOncePerStateWhileARunWithATableRunsEveryTime) {
    // The script counts in _G because a plain global write would land in the table it is run with,
    // and the count would be lost between the two kinds of run.
    UseScripts({{"game/counter.lua", "_G.runs = (_G.runs or 0) + 1; return _G.runs"}});
    auto& lua = Started();
    EXPECT_EQ(lua.DoFile("counter").at(0).AsInteger(), 1);
    EXPECT_EQ(lua.DoFile("counter").at(0).AsInteger(), 1) << "the cached module value";
    auto env = lua.NewTableAtGlobal();
    // The count goes on from the single require: 1 after both require calls, then 2 and 3 for the
    // two runs with a table.
    EXPECT_EQ(lua.DoFileWithResults("counter", *env).at(0).AsInteger(), 2);
    EXPECT_EQ(lua.DoFileWithResults("counter", *env).at(0).AsInteger(), 3);
    EXPECT_EQ(Eval("return runs").AsInteger(), 3);
    // A new state starts the module cache afresh; the scripts are the same.
    lua.ReStart();
    // Both the module cache and _G.runs belong to the old state, so the count starts at 1 again.
    EXPECT_EQ(lua.DoFile("counter").at(0).AsInteger(), 1);
}

TEST_F(LuaManagerTest, AModuleNameIsNeverSplicedIntoSourceText) {
    UseScripts({{"game/ok.lua", "return 'ok'"}});
    auto& lua = Started();
    // Each name closes a different kind of Lua string: double quotes, single quotes and long
    // brackets. If the name were pasted into a require statement, the rest would run as code and
    // set injected.
    const char* names[] = {"ok\"); injected = true; (\"", "ok') injected = true --",
                           "]] injected = true --[["};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_THROW(lua.DoFile(name), LuaException);
        EXPECT_TRUE(Eval("return injected").IsNil());
        EXPECT_TRUE(lua.LoadFile<Engine::Lua::Function>(name).IsAlive()) << "compiles without running";
        // The function from LoadFile looks the module up only when it is called, so an unknown
        // name loads without error and fails here.
        EXPECT_THROW(lua.LoadFile<Engine::Lua::Function>(name).Call(), LuaException);
        EXPECT_TRUE(Eval("return injected").IsNil());
    }
    // The compiled require runs the module when called, and the chunk is "chunk".
    auto run = lua.LoadFile<std::function<std::string()>>("ok");
    EXPECT_EQ(run(), "ok");
}

TEST_F(LuaManagerTest, ScriptErrorsReachTheCallerWithTheLuaMessageAndTheStateStaysUsable) {
    UseScripts({
        {"game/broken.lua", "local x = \n\n = 1"},
        {"game/fails.lua", "local t = {}\nreturn t.missing.field"},
        {"game/raises.lua", "error('no troops left')"},
    });
    auto& lua = Started();
    struct Case {
        const char* module;
        const char* part;
    };
    // Lua writes [string "..."] around a chunk name that starts with neither "@" nor "=", which is
    // why the script path appears in this form.
    const Case cases[] = {
        {"broken", "[string \"game/broken.lua\"]:3:"},
        {"fails", "[string \"game/fails.lua\"]:2:"},
        {"raises", "no troops left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        auto env = lua.NewTableAtGlobal();
        try {
            lua.DoFileWithResults(c.module, *env);
            ADD_FAILURE() << "no error";
        } catch (const LuaException& e) {
            EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << e.what();
        }
        // The same script must also fail through require, and the sum after it shows that neither
        // error left the state unusable.
        EXPECT_THROW(lua.DoFile(c.module), LuaException);
        EXPECT_EQ(Eval("return 40 + 2").AsInteger(), 42);
    }
    EXPECT_THROW(lua.DoString("return +", "mychunk"), LuaException);
    try {
        lua.DoString("error('at chunk')", "mychunk");
    } catch (const LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("mychunk"), std::string::npos) << e.what();
    }
}

TEST_F(LuaManagerTest, StartupTwiceTellsOnUninitOnceDisposesTheFirstStateAndKeepsTheScripts) {
    UseScripts({{"game/a.lua", "return 1"}, {"base/b.lua", "return 2"}});
    auto source = std::make_shared<CountingSource>();
    // The source has to be in place before Startup, which is where the preload reads the bundles.
    Framework::Lua::ScriptLoaderBase::SetBundleSource(source);
    auto& lua = Manager();
    EXPECT_FALSE(lua.ExistsScript("a")) << "no loaders before the first Startup";
    // Subscribed before the first Startup: told at that Startup.
    auto told = std::make_shared<int>(0);
    lua.OnUninit().Subscribe([told] { ++*told; });
    lua.Startup();
    EXPECT_EQ(*told, 1);
    // Only the base and game bundles exist here, but CountingSource counts each attempt before it
    // reads, so the absent 3rd and core bundles count too.
    EXPECT_EQ(source->reads, 4) << "the four script bundles, once";
    // This handle belongs to the first state and is kept only to see whether that state is gone
    // after the second Startup.
    Table first = lua.Global()->LuaRef();
    EXPECT_TRUE(first.IsAlive());
    // With the bundle files deleted, the scripts can only come from the preloaded copies in
    // memory.
    fs::remove_all(*_dir / "StreamingAssets");
    lua.Startup();
    EXPECT_EQ(*told, 2);
    EXPECT_FALSE(first.IsAlive()) << "the first state is disposed";
    EXPECT_EQ(source->reads, 4) << "a restart reads nothing again";
    EXPECT_EQ(lua.DoFile("a").at(0).AsInteger(), 1);
    EXPECT_EQ(lua.DoFile("b").at(0).AsInteger(), 2);
}

TEST_F(LuaManagerTest, CloseThenStartupGivesAWorkingStateAndMembersNeedAStartedState) {
    UseScripts({{"game/a.lua", "return 'a'"}});
    auto& lua = Manager();
    lua.FullGc();  // nothing to collect, no error
    // A call without a state throws std::logic_error, whereas a failing script throws
    // LuaException. FullGc and ExistsScript are the exceptions here and work without a state.
    EXPECT_THROW(lua.DoString("return 1"), std::logic_error);
    lua.Startup();
    auto told = std::make_shared<int>(0);
    lua.OnUninit().Subscribe([told] { ++*told; });
    // Close raises OnUninit just as a restart does, so a subscriber needs only this one event to
    // let go of its Lua handles.
    lua.Close();
    EXPECT_EQ(*told, 1);
    EXPECT_FALSE(lua.IsStarted());
    lua.FullGc();
    EXPECT_TRUE(lua.ExistsScript("a")) << "the loaders survive Close";
    EXPECT_THROW(lua.DoFile("a"), std::logic_error);
    EXPECT_THROW(lua.NewTable(), std::logic_error);
    EXPECT_THROW(lua.NewTableAtGlobal(), std::logic_error);
    EXPECT_THROW(lua.Global(), std::logic_error);
    EXPECT_THROW(lua.LuaGC(), std::logic_error);
    EXPECT_THROW(lua.Get<int>("x"), std::logic_error);
    // The loaders and their scripts are still there after Close, so a new Startup is enough to run
    // modules again.
    lua.Startup();
    EXPECT_EQ(lua.DoFile("a").at(0).AsString(), "a");
}

TEST_F(LuaManagerTest, ATableAtGlobalReadsGlobalsAndKeepsItsOwnWrites) {
    auto& lua = Started();
    lua.Set("shared", 7);
    // With two template arguments the first is the key type, and the key is used as it stands.
    // With only the value type, as in Get<std::string>("deep.er.still"), the dots are followed
    // through nested tables.
    lua.Set<std::string, std::string>("a.b", "not a path");
    auto env = lua.NewTableAtGlobal();
    lua.DoString("own = 1");  // a global
    Engine::Lua::State& state = *lua.Env();
    // Run with env as its table, the chunk reads shared from the globals and gets 7, so
    // local_value becomes 8. Both assignments land in env, which leaves the global own at 1.
    state.DoString("local_value = shared + 1; own = 5", "chunk", env->LuaRef());
    EXPECT_EQ(env->Get<int>("shared"), 7) << "unset names read the global";
    EXPECT_EQ(env->Get<int>("local_value"), 8);
    EXPECT_EQ(lua.Get<int>("own"), 1) << "the global table is untouched";
    EXPECT_EQ(env->Get<int>("own"), 5);
    EXPECT_TRUE(lua.Get<Value>("local_value").IsNil());
    EXPECT_EQ((lua.Get<std::string, std::string>("a.b")), "not a path") << "a single key, not walked";
    lua.DoString("deep = { er = { still = 'here' } }");
    EXPECT_EQ(lua.Get<std::string>("deep.er.still"), "here") << "dotted paths are walked";
    EXPECT_TRUE(lua.ContainsKey(std::string("deep")));
    EXPECT_FALSE(lua.ContainsKey(std::string("nope")));
    auto plain = lua.NewTable();
    EXPECT_TRUE(plain->Get<Value>("shared").IsNil()) << "a plain new table has no global fallback";
}

// Bundles written straight with the container writer, for contents the content
// tool refuses to make (assets outside the scripts folder, a key twice).
void WriteBundle(const fs::path& folder, const std::string& name,
                 const std::vector<std::pair<std::string, std::string>>& assets) {
    Engine::AssetBundleFileWriter w(name);
    for (const auto& [path, text] : assets)
        w.Add(path, Engine::BundleAssetType::TextAsset, std::string_view(text));
    // The name contains a folder, as in "scripts/base.ab", which must exist before the file is
    // written.
    fs::create_directories((folder / name).parent_path());
    // A failed ASSERT leaves only this helper: the test is marked as failed, but its body goes on
    // after the call.
    ASSERT_TRUE(w.WriteFile(folder / name));
}

TEST_F(LuaManagerTest, ThePreloadSkipsForeignNamesStopsAtADuplicateKeyAndGoesOnPastAMissingBundle) {
    const fs::path bundles = *_dir / "StreamingAssets" / "AssetBundles";
    // A script's key is its asset path without this prefix, so base/one.lua.bytes is the key of
    // the first asset below. An asset outside the prefix has no key and is skipped with a console
    // line.
    const std::string p = "assets/assetspackages/scripts/";
    // scripts/3rd.ab is missing; base has a foreign asset; core repeats a key
    // of base; game comes after the duplicate and is never read.
    WriteBundle(bundles, "scripts/base.ab",
                {{p + "base/one.lua.bytes", "return 1"},
                 {p + "zz/late.lua.bytes", "return 'late'"},
                 {"assets/assetspackages/config/settings.lua.bytes", "return 'foreign'"},
                 {"assets/scripts/short.lua.bytes", "return 'short'"}});
    // Assets are read in path order: core/two first, then the repeated key.
    WriteBundle(bundles, "scripts/core.ab",
                {{p + "core/two.lua.bytes", "return 2"}, {p + "zz/late.lua.bytes", "return 'again'"}});
    // This bundle is sound in itself, so the absence of its script can only come from the preload
    // having stopped earlier.
    WriteBundle(bundles, "scripts/game.ab", {{p + "game/three.lua.bytes", "return 3"}});
    auto& lua = Started();
    const auto& scripts = Framework::Lua::ScriptLoaderBase::LuaScripts();
    EXPECT_EQ(scripts.count("base/one.lua.bytes"), 1u);
    EXPECT_EQ(scripts.count("core/two.lua.bytes"), 1u);
    EXPECT_EQ(scripts.count("game/three.lua.bytes"), 0u) << "the preload ended at the duplicate";
    for (const auto& [key, bytes] : scripts)
        EXPECT_EQ(key.find("config"), std::string::npos) << key;
    // The three are base/one and zz/late from the base bundle and core/two, which was read before
    // the repeated key.
    EXPECT_EQ(scripts.size(), 3u);
    EXPECT_EQ(lua.DoFile("one").at(0).AsInteger(), 1);
    EXPECT_EQ(*scripts.at("zz/late.lua.bytes"), "return 'late'") << "the first copy stays";
    EXPECT_EQ(_console->Count("scripts/3rd.ab not read"), 1u);
    EXPECT_EQ(_console->Count("skipped \"assets/assetspackages/config/settings.lua.bytes\""), 1u);
    EXPECT_EQ(_console->Count("skipped \"assets/scripts/short.lua.bytes\""), 1u);
    EXPECT_EQ(_console->Count("\"zz/late.lua.bytes\" is already present"), 1u);
}

TEST_F(LuaManagerTest, AFullCollectionRunsEveryTenSecondsWhileTheManagerIsEnabled) {
    auto& lua = Started();
    // Only full collections may free the weakly held table.
    lua.DoString("collectgarbage('stop'); weak = setmetatable({}, { __mode = 'v' }); weak[1] = {}");
    // Only the nil test is kept, not a handle to the table, since a handle would keep the table
    // alive through the collection.
    auto alive = [&] { return !Eval("return weak[1]").IsNil(); };
    _runtime->RunFrames(99, 0.1f);  // 9.9 s
    EXPECT_TRUE(alive());
    EXPECT_EQ(lua.AutoCollections(), 0);
    // Two more frames bring the time to 10.1 s. Going past the limit instead of stopping exactly
    // on it keeps float rounding of the 0.1 s steps from deciding the result.
    _runtime->RunFrames(2, 0.1f);
    EXPECT_FALSE(alive());
    EXPECT_EQ(lua.AutoCollections(), 1);
    // Disabled: no collection; enabled again: a new ten seconds from then.
    lua.SetEnabled(false);
    // Fifteen seconds pass while disabled, more than a whole interval. If they counted, a
    // collection would come as soon as the manager is enabled again.
    _runtime->RunFrames(150, 0.1f);
    EXPECT_EQ(lua.AutoCollections(), 1);
    lua.SetEnabled(true);
    _runtime->RunFrames(99, 0.1f);
    EXPECT_EQ(lua.AutoCollections(), 1);
    _runtime->RunFrames(2, 0.1f);
    EXPECT_EQ(lua.AutoCollections(), 2);
    // The framework's "full garbage collection" is this state's too.
    lua.DoString("weak[1] = {}");
    // The table has to be seen alive first, or the check after Collect would also pass for one
    // that was never stored.
    EXPECT_TRUE(alive());
    Framework::Core::GC::Collect();
    EXPECT_FALSE(alive());
}

TEST_F(LuaManagerTest, NativeModulesOpenByRequireAndASavedSprotoSchemaSurvivesARestart) {
    auto& lua = Started();
    EXPECT_EQ(Eval("return require('rapidjson').encode({ 1, 2 })").AsString(), "[1,2]");
    EXPECT_EQ(Eval("return type(require('lpeg').P)").AsString(), "function");
    EXPECT_EQ(Eval("return #require('client.crypt').randomkey()").AsInteger(), 8);
    const std::string bin = Engine::Sproto::CompileSchema(".Hero { name 0 : string  level 1 : integer }");
    // The compiled schema is binary and travels as a std::string, which carries its length, so
    // zero bytes do not cut it short.
    lua.Set<std::string, std::string>("bin", bin);
    // saveproto stores the schema in slot 9, outside the Lua state. The global bin is lost in the
    // restart, so loadproto(9) has nothing but that slot to work from.
    lua.DoString("local core = require 'sproto.core' core.saveproto(core.newproto(bin), 9)");
    lua.Startup();  // a restart: the first state and its handles are gone
    // Encoding and decoding a whole record shows that the saved schema still describes its fields,
    // not merely that the slot is filled.
    EXPECT_EQ(Eval(R"(
        local core = require "sproto.core"
        local Hero = core.querytype(core.loadproto(9), "Hero")
        return core.decode(Hero, core.encode(Hero, { name = "kept", level = 3 })).name
    )")
                  .AsString(),
              "kept");
}

}  // namespace

namespace {

TEST(LuaUninitEvent, SubscribersRunInOrderAndOneRemovedDuringTheRaiseIsSkipped) {
    Framework::Lua::UninitEvent e;
    std::vector<std::string> calls;
    // Each id is known only after its Subscribe returns, so the handlers capture these variables
    // by reference and read them during Invoke, when they have been set.
    Engine::SubscriptionId second = 0, self = 0;
    e.Subscribe([&] {
        calls.push_back("first");
        e.Unsubscribe(second);  // an earlier handler takes a later one away
    });
    second = e.Subscribe([&] { calls.push_back("second"); });
    self = e.Subscribe([&] {
        calls.push_back("self");
        e.Unsubscribe(self);  // safe while it runs
        calls.push_back("self still running");
    });
    // This handler follows the one that removes itself, so it would be missed if that removal
    // shifted the list under the running loop.
    e.Subscribe([&] { calls.push_back("last"); });
    EXPECT_EQ(e.Count(), 4u);
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self", "self still running", "last"}));
    // Of the four subscribers, the second and the one that removed itself are gone, which leaves
    // 2.
    EXPECT_EQ(e.Count(), 2u);
    // Removing an id that is already gone is no error and returns false.
    EXPECT_FALSE(e.Unsubscribe(second));
}

}  // namespace

namespace {

class LuaManagerBundles : public LuaHost {};

TEST_F(LuaManagerBundles, ThePreloadReadsThroughTheBundleManagerAndLeavesItsCachedBundlesAlive) {
    auto infos = BuildScriptBundles(*_dir,
                                    {{"3rd/perf/p.lua", "return 'p'"},
                                     {"base/b.lua", "return 'b'"},
                                     {"core/c.lua", "return 'c'"},
                                     {"game/g.lua", "return 'g'"}},
                                    /*downloaded=*/true);
    // The files are only where the update put them: the preload goes through the manager.
    ASSERT_FALSE(fs::exists(*_dir / "StreamingAssets" / "AssetBundles" / "scripts" / "base.ab"));
    auto bundles = std::make_shared<Framework::Asset::AssetBundleManager>();
    // The file list must be set and the manager registered as a service before Started, because
    // the preload looks for its bundles during Startup.
    ASSERT_TRUE(bundles->SetFileInfos(infos));
    Framework::Core::Services::AddService<Framework::Asset::IAssetBundleManager>(bundles);
    auto& lua = Started();
    // Each script returns its own module name, so one loop checks that all four bundles were read.
    for (const char* m : {"p", "b", "c", "g"})
        EXPECT_EQ(lua.DoFile(m).at(0).AsString(), m);
    for (const char* name : {"scripts/3rd.ab", "scripts/base.ab", "scripts/core.ab", "scripts/game.ab"}) {
        SCOPED_TRACE(name);
        auto cached = bundles->CachedBundle(name);
        ASSERT_TRUE(cached) << "the manager keeps what it loaded";
        EXPECT_FALSE(cached->IsUnloaded()) << "no dead bundle in its cache";
        EXPECT_EQ(cached->LoadedObjectCount(), 0u) << "the scripts' text objects were let go";
        bool isCache = false;
        // Loading the bundle again must give the cached object, and its asset names must still be
        // readable. This would fail if the preload had unloaded a bundle that the manager still
        // holds.
        auto again = bundles->LoadAssetBundle(name, isCache);
        EXPECT_EQ(again, cached);
        EXPECT_FALSE(again->GetAllAssetNames().empty());
    }
}

TEST_F(LuaManagerBundles, WithoutAFileListTheManagerGivesNothingAndTheBundleFilesAreRead) {
    UseScripts({{"game/g.lua", "return 'g'"}});
    // The manager is registered but knows no bundles, so the preload falls back to the files in
    // StreamingAssets. The empty cache checked at the end shows that nothing came through the
    // manager.
    auto bundles = std::make_shared<Framework::Asset::AssetBundleManager>();  // no file list yet
    Framework::Core::Services::AddService<Framework::Asset::IAssetBundleManager>(bundles);
    auto& lua = Started();
    EXPECT_EQ(lua.DoFile("g").at(0).AsString(), "g");
    EXPECT_EQ(bundles->CachedCount(), 0u);
}

}  // namespace

namespace {

class LuaManagerPrint : public LuaHost {};

TEST_F(LuaManagerPrint, PrintWritesOneConsoleLineWithItsArgumentsAsTostringShowsThem) {
    auto& lua = Started();
    // The arguments are joined with tabs, as Lua's print does. The nil in the middle must not end
    // the list, and the vector is shown through its own tostring.
    lua.DoString("print('城', 1, 2.5, nil, true, Engine.Vector3(1, 2, 3))");
    EXPECT_EQ(_console->Count("城\t1\t2.5\tnil\ttrue\t(1, 2, 3)"), 1u);
    lua.DoString("print()");
    // An empty print still writes a line. back() has an element to return because the print above
    // has already logged one.
    EXPECT_EQ(_console->All(Engine::LogType::Log).back(), "");
}

}  // namespace

namespace {

class LuaManagerGlobal : public LuaHost {};

TEST_F(LuaManagerGlobal, DisposingAGlobalHandleLeavesTheManagersOwn) {
    auto& lua = Started();
    lua.Set("x", 1);
    // Global() gives a handle of its own, so disposing it ends only that handle. The global table
    // stays reachable through a new handle and through the manager's Get.
    auto handle = lua.Global();
    handle->Dispose();
    EXPECT_THROW(handle->Get<int>("x"), Engine::Lua::LuaException);
    EXPECT_EQ(lua.Global()->Get<int>("x"), 1);
    EXPECT_EQ(lua.Get<int>("x"), 1);
}

}  // namespace
