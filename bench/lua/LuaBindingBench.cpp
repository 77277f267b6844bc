// The binding's cost next to hand-written Lua C API code doing the same thing:
// a C++ -> Lua call, a Lua -> C++ function call, a method call pair on a bound
// object (b:set(i) x = b:get()) and a property set and get. Prints ns per
// operation for both and their ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/support/RatioMain.h"
#include "engine/lua/Lua.h"

using namespace Engine::Lua;

namespace {

constexpr int kBatch = 1000;  // operations per Lua loop run

// Serves both sides: bound as Bench.Box, and built in place inside the hand-written userdata.
struct Box {
    std::int64_t value = 0;
    void set(std::int64_t v) { value = v; }
    std::int64_t get() const { return value; }
};

// The same methods on a class without properties.
struct MethodBox {
    std::int64_t value = 0;
    void set(std::int64_t v) { value = v; }
    std::int64_t get() const { return value; }
};

std::int64_t Add(std::int64_t a, std::int64_t b) {
    return a + b;
}

// The flag makes a repeated call return at once, so each class is registered a single time per
// process.
void BindOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    Bind<Box>("Bench.Box")
        .Method("set", &Box::set)
        .Method("get", &Box::get)
        .Property("value", &Box::value)
        .Static("add", &Add);
    Bind<MethodBox>("Bench.MethodBox").Method("set", &MethodBox::set).Method("get", &MethodBox::get);
}

// ---- the plain C API versions ----

int PlainAdd(lua_State* L) {
    // luaL_checkinteger raises a Lua error for an argument that is not an integer, so the sum is
    // reached with two valid values.
    lua_pushinteger(L, luaL_checkinteger(L, 1) + luaL_checkinteger(L, 2));
    return 1;
}
// luaL_checkudata compares the metatable with the one registered under this name and raises an
// error on a mismatch, so callers get no null pointer.
Box* CheckBox(lua_State* L) {
    return static_cast<Box*>(luaL_checkudata(L, 1, "PlainBox"));
}
int PlainSet(lua_State* L) {
    // b:set(i) passes the object as argument 1 and i as argument 2.
    CheckBox(L)->value = luaL_checkinteger(L, 2);
    return 0;
}
int PlainGet(lua_State* L) {
    lua_pushinteger(L, CheckBox(L)->value);
    return 1;
}
// Runs for b.value and also for the method lookup in b:get(). The property name is tested first,
// so a method lookup pays for one failed strcmp before it reaches the table.
int PlainIndex(lua_State* L) {
    Box* b = CheckBox(L);
    const char* k = luaL_checkstring(L, 2);
    if (std::strcmp(k, "value") == 0) {
        lua_pushinteger(L, b->value);
        return 1;
    }
    // lua_rawget replaces the key on top of the stack with the value found, so a copy of the key
    // is pushed. An unknown name gives nil.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}
// A userdata has no fields of its own, so each assignment to it arrives here with the object, the
// key and the new value as arguments 1 to 3.
int PlainNewIndex(lua_State* L) {
    Box* b = CheckBox(L);
    if (std::strcmp(luaL_checkstring(L, 2), "value") == 0) {
        b->value = luaL_checkinteger(L, 3);
        return 0;
    }
    return luaL_error(L, "no such field");
}

// The cast is to Box, not MethodBox, because InstallPlain builds a Box in this userdata too; the
// metatable name is what tells the two apart.
Box* CheckMethodBox(lua_State* L) {
    return static_cast<Box*>(luaL_checkudata(L, 1, "PlainMethodBox"));
}
int PlainMethodSet(lua_State* L) {
    CheckMethodBox(L)->value = luaL_checkinteger(L, 2);
    return 0;
}
int PlainMethodGet(lua_State* L) {
    lua_pushinteger(L, CheckMethodBox(L)->value);
    return 1;
}

// Creates the globals plain_add, pm and pb and leaves the stack as it found it. Lua owns both
// userdata, and the globals keep them from being collected. Box has a trivial destructor, so
// neither metatable needs __gc.
void InstallPlain(lua_State* L) {
    lua_register(L, "plain_add", &PlainAdd);
    // Methods only: the usual hand-written layout, __index is the method table.
    new (lua_newuserdatauv(L, sizeof(Box), 0)) Box();
    // The stack is now userdata, metatable; the method table goes on top, so index -2 is the table
    // being filled or, once its value is pushed, the metatable.
    luaL_newmetatable(L, "PlainMethodBox");
    lua_newtable(L);
    lua_pushcfunction(L, &PlainMethodSet);
    lua_setfield(L, -2, "set");
    lua_pushcfunction(L, &PlainMethodGet);
    lua_setfield(L, -2, "get");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "pm");
    // A property: __index and __newindex functions.
    new (lua_newuserdatauv(L, sizeof(Box), 0)) Box();
    luaL_newmetatable(L, "PlainBox");
    lua_newtable(L);  // methods
    lua_pushcfunction(L, &PlainSet);
    lua_setfield(L, -2, "set");
    lua_pushcfunction(L, &PlainGet);
    lua_setfield(L, -2, "get");
    // The closure takes the method table off the stack as its upvalue 1, where PlainIndex reads
    // it. That leaves the metatable at -2 for the next setfield.
    lua_pushcclosure(L, &PlainIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &PlainNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "pb");
}

// Holds the one Lua state with both versions installed: bb and bm are the bound objects, pb and pm
// the hand-written ones.
struct Fixture {
    Fixture() {
        BindOnce();
        lua = std::make_unique<State>();
        InstallPlain(lua->L());
        lua->Set("bb", &box);
        lua->Set("bm", &methodBox);
        // Each bound loop has a plain twin that differs just in the global it uses. add is made a
        // global so that it costs the same lookup as plain_add. The method and property loops copy
        // the object to a local first, which keeps that lookup out of the loop. For n = 1000 the
        // call loops return 500500, the sum of 1 to 1000, and the others return 1000.
        lua->DoString(R"(
            add = Bench.Box.add
            function inc(x) return x + 1 end
            function loop_call_bound(n) local x = 0 for i = 1, n do x = add(i, x) end return x end
            function loop_call_plain(n) local x = 0 for i = 1, n do x = plain_add(i, x) end return x end
            function loop_method_bound(n) local b, x = bm for i = 1, n do b:set(i) x = b:get() end return x end
            function loop_method_plain(n) local b, x = pm for i = 1, n do b:set(i) x = b:get() end return x end
            function loop_propmethod_bound(n) local b, x = bb for i = 1, n do b:set(i) x = b:get() end return x end
            function loop_propmethod_plain(n) local b, x = pb for i = 1, n do b:set(i) x = b:get() end return x end
            function loop_prop_bound(n) local b, x = bb for i = 1, n do b.value = i x = b.value end return x end
            function loop_prop_plain(n) local b, x = pb for i = 1, n do b.value = i x = b.value end return x end
        )");
    }
    // The objects are declared before lua, so they are destroyed after it: the state goes while
    // the addresses given to Set are still valid.
    Box box;
    MethodBox methodBox;
    std::unique_ptr<State> lua;
};

// Built on the first call and shared from then on, so the benchmarks and main all use the same
// state and its globals.
Fixture& F() {
    static Fixture f;
    return f;
}

// Records the operations in one iteration: 1 for a direct call, kBatch for a Lua loop. A set and
// get pair counts as one.
void Ops(benchmark::State& s, int perIteration) {
    s.counters["ops"] = perIteration;
}

void CppToLua_Bound(benchmark::State& s) {
    // The function is fetched once outside the loop, so the name lookup is not timed. Feeding x
    // back makes each call depend on the last.
    Function inc = F().lua->Get<Function>("inc");
    std::int64_t x = 0;
    for (auto _ : s)
        x = inc.Func<std::int64_t>(x);
    benchmark::DoNotOptimize(x);
    Ops(s, 1);
}

void CppToLua_Plain(benchmark::State& s) {
    lua_State* L = F().lua->L();
    lua_getglobal(L, "inc");
    // luaL_ref pops the function and returns an integer key for it, so the loop fetches it by
    // number and not by name.
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_Integer x = 0;
    for (auto _ : s) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushinteger(L, x);
        // On success or failure pcall replaces the function and argument with one value, so the
        // single pop below balances the stack.
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) s.SkipWithError(lua_tostring(L, -1));
        x = lua_tointeger(L, -1);
        lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    benchmark::DoNotOptimize(x);
    Ops(s, 1);
}

// One iteration is one call into Lua that runs kBatch operations, so the cost of entering Lua is
// spread over 1000 of them.
void RunLoop(benchmark::State& s, const char* name) {
    Function loop = F().lua->Get<Function>(name);
    for (auto _ : s)
        benchmark::DoNotOptimize(loop.Func<std::int64_t>(kBatch));
    Ops(s, kBatch);
}

void LuaToCpp_Bound(benchmark::State& s) {
    RunLoop(s, "loop_call_bound");
}
void LuaToCpp_Plain(benchmark::State& s) {
    RunLoop(s, "loop_call_plain");
}
void MethodPair_Bound(benchmark::State& s) {
    RunLoop(s, "loop_method_bound");
}
void MethodPair_Plain(benchmark::State& s) {
    RunLoop(s, "loop_method_plain");
}
// A class with properties: its __index must be a function, in the plain
// version too (PlainIndex: the property name, then the method table).
void MethodPairWithProperties_Bound(benchmark::State& s) {
    RunLoop(s, "loop_propmethod_bound");
}
void MethodPairWithProperties_Plain(benchmark::State& s) {
    RunLoop(s, "loop_propmethod_plain");
}
void PropertySetGet_Bound(benchmark::State& s) {
    RunLoop(s, "loop_prop_bound");
}
void PropertySetGet_Plain(benchmark::State& s) {
    RunLoop(s, "loop_prop_plain");
}

BENCHMARK(CppToLua_Bound);
BENCHMARK(CppToLua_Plain);
BENCHMARK(LuaToCpp_Bound);
BENCHMARK(LuaToCpp_Plain);
BENCHMARK(MethodPair_Bound);
BENCHMARK(MethodPair_Plain);
BENCHMARK(MethodPairWithProperties_Bound);
BENCHMARK(MethodPairWithProperties_Plain);
BENCHMARK(PropertySetGet_Bound);
BENCHMARK(PropertySetGet_Plain);

}  // namespace

// Runs the registered benchmarks, then the paired rows on the same Lua state; the exit code is
// that of the first part.
int main(int argc, char** argv) {
    // Both sides of a row do the same number of operations per iteration.
    int rc = BenchSupport::RunWithRatios(
        argc, argv,
        {{"C++ -> Lua call", "CppToLua_Bound", "CppToLua_Plain", "<= 1.15"},
         {"Lua -> C++ call", "LuaToCpp_Bound", "LuaToCpp_Plain", "<= 1.15"},
         {"method pair, class without properties", "MethodPair_Bound", "MethodPair_Plain", "<= 1.15"},
         {"method pair, class with properties", "MethodPairWithProperties_Bound",
          "MethodPairWithProperties_Plain", "<= 1.15"},
         {"property set and get", "PropertySetGet_Bound", "PropertySetGet_Plain", "<= 1.15"}});

    lua_State* L = F().lua->L();
    auto inc = std::make_shared<Function>(F().lua->Get<Function>("inc"));
    lua_getglobal(L, "inc");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // Shared by the first three rows, both sides. The pointer also lets the lambdas, which are not
    // mutable, write the value.
    auto x = std::make_shared<std::int64_t>(0);
    // A handler pushed once, below everything the rows push: the cheapest form
    // a call with a traceback can take.
    lua_pushcfunction(L, &Engine::Lua::detail::MessageHandler);
    // An absolute index, which stays right whatever the rows push above it.
    const int handlerOnce = lua_gettop(L);
    // Looks the function up once, when the row is built; the returned lambda shares ownership of
    // it and times the calls alone.
    auto loop = [](const char* name) {
        auto fn = std::make_shared<Function>(F().lua->Get<Function>(name));
        return [fn] { benchmark::DoNotOptimize(fn->Func<std::int64_t>(kBatch)); };
    };
    BenchSupport::PrintPaired({
        {"C++ -> Lua call", [inc, x] { *x = inc->Func<std::int64_t>(*x); },
         [L, ref, x] {
             lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
             lua_pushinteger(L, *x);
             // If the call fails, x keeps its value and the error message is popped in place of
             // the result.
             if (lua_pcall(L, 1, 1, 0) == LUA_OK) *x = lua_tointeger(L, -1);
             lua_pop(L, 1);
         },
         1, "<= 1.15"},
        // The binding keeps the traceback of a failing call, so it runs Lua with
        // a message handler; the same done by hand costs this much.
        {"C++ -> Lua call, plain with a message handler", [inc, x] { *x = inc->Func<std::int64_t>(*x); },
         [L, ref, x] {
             lua_pushcfunction(L, &Engine::Lua::detail::MessageHandler);
             lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
             lua_pushinteger(L, *x);
             // With handler, function and argument pushed, the handler is at -3. The call leaves
             // it under the result, hence two pops.
             if (lua_pcall(L, 1, 1, -3) == LUA_OK) *x = lua_tointeger(L, -1);
             lua_pop(L, 2);
         },
         1, "<= 1.15"},
        {"C++ -> Lua call, plain with a message handler pushed once",
         [inc, x] { *x = inc->Func<std::int64_t>(*x); },
         [L, ref, x, handlerOnce] {
             lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
             lua_pushinteger(L, *x);
             // The handler stays on the stack between calls, so just the result is popped.
             if (lua_pcall(L, 1, 1, handlerOnce) == LUA_OK) *x = lua_tointeger(L, -1);
             lua_pop(L, 1);
         },
         1, "<= 1.15"},
        {"Lua -> C++ call", loop("loop_call_bound"), loop("loop_call_plain"), kBatch, "<= 1.15"},
        {"method pair, class without properties", loop("loop_method_bound"), loop("loop_method_plain"),
         kBatch, "<= 1.15"},
        {"method pair, class with properties", loop("loop_propmethod_bound"), loop("loop_propmethod_plain"),
         kBatch, "<= 1.15"},
        {"property set and get", loop("loop_prop_bound"), loop("loop_prop_plain"), kBatch, "<= 1.15"},
    });
    // Removes the handler and anything above it, and must follow PrintPaired, whose third row uses
    // that slot.
    lua_settop(L, handlerOnce - 1);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    return rc;
}
