// Table and function handles: metatable-aware access, paths, environments, and
// their behaviour after the state has closed or when dropped on other threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "api/lua/ILuaTable.h"
#include "engine/lua/Lua.h"

using namespace Engine::Lua;

namespace {

TEST(LuaHandle, ReadsAndWritesGoThroughTheMetatable) {
    State lua;
    // The write handler stores with rawset, since a plain assignment to the absent key would enter
    // __newindex again without end. Storing ten times the value makes it visible that the handler
    // ran.
    lua.DoString(R"(
        log = {}
        proxy = setmetatable({}, {
            __index = function(_, k) return 'default:' .. k end,
            __newindex = function(t, k, v) log[#log + 1] = k; rawset(t, k, v * 10) end,
        })
    )");
    Table proxy = lua.Get<Table>("proxy");
    EXPECT_EQ(proxy.Get<std::string>("absent"), "default:absent");
    proxy.Set("n", 4);
    // Set("n", 4) went through __newindex, which stored 40. The key now exists in the table
    // itself, so this read does not reach __index.
    EXPECT_EQ(proxy.Get<int>("n"), 40);
    // A raw read skips __index, finds nil and converts it to 0, where the ordinary read of the
    // same key gave "default:absent".
    EXPECT_EQ((proxy.RawGet<int, std::string>("absent")), 0);
    // Results are indexed from 0, so [1] is log[1], the key that the handler noted.
    EXPECT_EQ(lua.DoString("return #log, log[1]")[1].AsString(), "n");
    EXPECT_TRUE(proxy.ContainsKey(std::string("anything")));  // the __index handler answers every key
    // An error inside a handler comes back as an exception and the state stays usable.
    lua.DoString("bad = setmetatable({}, {__index = function() error('no reads here') end})");
    Table bad = lua.Get<Table>("bad");
    try {
        bad.Get<int>("x");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("no reads here"), std::string::npos);
    }
    EXPECT_EQ(lua.DoString("return 1 + 1")[0].AsInteger(), 2);
}

TEST(LuaHandle, DottedPathsWalkFromTheTable) {
    State lua;
    lua.DoString("a = { b = { c = 5 } }");
    Table g = lua.Global();
    // The path breaks at its last, middle and first step in turn. Each read gives 0, the int for
    // nil, and does not throw.
    struct Case {
        const char* path;
        int expected;
    } cases[] = {{"a.b.c", 5}, {"a.b.missing", 0}, {"a.missing.c", 0}, {"missing", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(g.GetInPath<int>(c.path), c.expected) << c.path;
    EXPECT_EQ(lua.Get<int>("a.b.c"), 5);
    g.SetInPath("a.b.d", std::string("x"));
    EXPECT_EQ(lua.DoString("return a.b.d")[0].AsString(), "x");
    // Writing is stricter than reading: a missing table on the way is not created, so the call
    // throws.
    EXPECT_THROW(g.SetInPath("a.nope.d", 1), LuaException);
    // Set does not walk: the dotted key is one key.
    lua.Set("p.q", 3);
    EXPECT_EQ(lua.DoString("return _G['p.q']")[0].AsInteger(), 3);
}

TEST(LuaHandle, EnvironmentTableReadsGlobalsAndKeepsItsOwnWrites) {
    State lua;
    lua.DoString("shared = 'global value'");
    Table env = lua.NewTable();
    Table meta = lua.NewTable();
    // Reads that miss in env fall through to the globals. No __newindex is set, so writes stay in
    // env.
    meta.Set("__index", lua.Global());
    env.SetMetaTable(meta);
    // The first statement reads shared before the second shadows it, so mine is built from the
    // global value. The raw reads below prove that both keys lie in env itself and are not found
    // through __index.
    lua.DoString("mine = shared .. '!'; shared = 'shadowed'", "chunk", env);
    EXPECT_EQ((env.RawGet<std::string, std::string>("mine")), "global value!");
    EXPECT_EQ((env.RawGet<std::string, std::string>("shared")), "shadowed");
    EXPECT_EQ(lua.Get<std::string>("shared"), "global value");
    EXPECT_TRUE(lua.Global().Get<Value>("mine").IsNil());
    // SetEnv gives a compiled chunk its own environment.
    Function chunk = lua.Load("x = 1; return y");
    // This table has no metatable, so the chunk sees nothing but what own holds: y is read from it
    // and x is written to it.
    Table own = lua.NewTable();
    own.Set("y", 9);
    chunk.SetEnv(own);
    EXPECT_EQ(chunk.Func<int>(), 9);
    EXPECT_EQ(own.Get<int>("x"), 1);
    EXPECT_TRUE(lua.Global().Get<Value>("x").IsNil());
}

TEST(LuaHandle, FunctionsCallWithValuesAndTypedResults) {
    State lua;
    // The function returns its argument count ahead of the arguments, so three values in give four
    // out: 3, 1, nil and "s". The nil in the middle must neither shorten the list nor shift what
    // follows.
    Function f = lua.DoString("return function(...) return select('#', ...), ... end")[0].AsFunction();
    auto out = f.CallWith({Value(1), Value(), Value("s")});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].AsInteger(), 3);
    EXPECT_TRUE(out[2].IsNil());
    EXPECT_EQ(out[3].AsString(), "s");
    // A callable table works as a function.
    lua.DoString("callable = setmetatable({}, {__call = function(self, a) return a * 2 end})");
    // Lua passes the table itself as the first argument of __call, so 21 arrives as a and gives
    // 42.
    auto twice = lua.Get<Table>("callable").Cast<std::function<int(int)>>();
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(lua.Get<Function>("callable").Func<int>(5), 10);
}

TEST(LuaHandle, HandlesOfAClosedStateFailCleanly) {
    auto lua = std::make_unique<State>();
    Table t = lua->DoString("return {a = 1}")[0].AsTable();
    Function f = lua->DoString("return function() return 1 end")[0].AsFunction();
    auto cb = f.Cast<int()>();
    // The interface handle is made from a copy of t, so it is tested and disposed separately from
    // t.
    auto wrapped = std::make_shared<Framework::Lua::LuaTable>(t);
    EXPECT_TRUE(t.IsAlive());
    lua->Close();
    EXPECT_FALSE(t.IsAlive());
    // Closing makes the handle dead but not empty: IsAlive turns false while IsEmpty does not turn
    // true.
    EXPECT_FALSE(t.IsEmpty());
    struct Case {
        const char* what;
        std::function<void()> use;
    } cases[] = {{"table read", [&] { t.Get<int>("a"); }},
                 {"table write", [&] { t.Set("a", 2); }},
                 {"function call", [&] { f.Call(); }},
                 {"typed callback", [&] { cb(); }},
                 {"interface handle", [&] { wrapped->Get<int>("a"); }}};
    for (const auto& c : cases) {
        try {
            c.use();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const LuaException& e) {
            EXPECT_NE(std::string(e.what()).find("closed"), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // Releasing after the close is a no-op, on this thread and on others.
    std::thread([moved = std::move(f)]() mutable { moved.Dispose(); }).join();
    wrapped->Dispose();
    t.Dispose();
    lua.reset();  // the state object goes; nothing may touch it any more
    // The typed callback outlives the State object, so dropping it here releases a handle whose
    // state is already destroyed.
    cb = nullptr;
}

TEST(LuaHandle, HandlesDroppedOnOtherThreadsAreReleasedByTheTick) {
    State lua;
    // The state may hold references of its own, so the counts below are compared with these
    // starting values and not with zero.
    const std::int64_t base = lua.LiveReferences();
    const std::size_t baseSlots = lua.RegistryReferenceCount();
    std::vector<Table> tables;
    for (int i = 0; i < 200; ++i)
        tables.push_back(lua.DoString("return {}")[0].AsTable());
    EXPECT_EQ(lua.LiveReferences(), base + 200);
    // Moving the vector into the thread makes clear() there drop the last handles. The join
    // ensures that all 200 are gone before the counts are read.
    std::thread([moved = std::move(tables)]() mutable { moved.clear(); }).join();
    // Nothing was touched from the other thread: the slots wait for the owner.
    EXPECT_EQ(lua.PendingReleases(), 200u);
    EXPECT_EQ(lua.LiveReferences(), base + 200);
    // Tick runs on the owning thread, frees the waiting slots and returns how many there were.
    EXPECT_EQ(lua.Tick(), 200u);
    EXPECT_EQ(lua.PendingReleases(), 0u);
    EXPECT_EQ(lua.LiveReferences(), base);
    EXPECT_EQ(lua.RegistryReferenceCount(), baseSlots);
    // Dropped on the owning thread, a slot goes at once.
    {
        Table t = lua.NewTable();
        Table copy = t;
        // Two handles count as one live reference, because the copy shares the slot of the
        // original.
        EXPECT_EQ(lua.LiveReferences(), base + 1);
    }
    EXPECT_EQ(lua.LiveReferences(), base);
    EXPECT_EQ(lua.PendingReleases(), 0u);
}

TEST(LuaHandle, UseOffTheOwningThreadIsRefused) {
    State lua;
    Function f = lua.DoString("return function() return 1 end")[0].AsFunction();
    std::string error;
    // The exception is caught inside the thread, since one that left the thread function would end
    // the process. The function is captured by reference, so its handle is still released on the
    // owning thread, and the join makes error ready to read.
    std::thread([&] {
        try {
            f.Call();
        } catch (const LuaException& e) {
            error = e.what();
        }
    }).join();
    EXPECT_NE(error.find("off the thread"), std::string::npos) << error;
    // The refused call did no harm to the handle: on its own thread it still works.
    EXPECT_EQ(f.Func<int>(), 1);
}

TEST(LuaHandle, IdentityIsRawEquality) {
    State lua;
    lua.DoString("t = {}; u = {}");
    // a and b come from two separate reads of the same table and still compare equal. t and u are
    // both empty but distinct, so content plays no part. Default handles equal one another and no
    // real table.
    Table a = lua.Get<Table>("t"), b = lua.Get<Table>("t"), c = lua.Get<Table>("u");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(Table() == Table());
    EXPECT_FALSE(a == Table());
}

}  // namespace
