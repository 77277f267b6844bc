/*
 * Builds a Lua state around the standard libraries, narrows its loaders to source text, and runs
 * host-supplied chunks in it. The constructor's steps depend on each other: the libraries are
 * opened first, then the loaders are restricted, then the host searcher is inserted, and the host
 * classes go in last. A script's require reaches Searcher, which finds its State through an
 * upvalue and asks the registered loaders for bytes. Checked guards most calls that touch the
 * stack, while the shared core carries the closed mark and the count of slots awaiting release,
 * and stays readable after Close.
 */
#include "engine/lua/State.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Console.h"

namespace Engine::Lua {

namespace {
// Only the address matters: it is a registry key that no string or integer key can collide with.
const char kStateKey = 0;

// Runs when an error is raised outside any protected call. The error object may be a table or nil,
// for which lua_tostring gives null, and null must not reach %s.
int Panic(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    std::fprintf(stderr, "unprotected Lua error: %s\n", msg ? msg : "(error object is not a string)");
    std::abort();
}

// Holds the pieces of a warning until its last piece arrives, plus the on/off switch, which starts
// on.
struct WarnBuffer {
    std::string text;
    bool on = true;
};

// Lua delivers one warning in pieces, with tocont set on all but the last. warn("a", "b") arrives
// as "a" then "b" and is logged once as "Lua warning: ab".
void Warn(void* ud, const char* msg, int tocont) {
    auto* w = static_cast<WarnBuffer*>(ud);
    // A control message must be a whole warning in one piece, so an '@' that opens a continued
    // warning is ordinary text. Unknown controls are dropped without logging.
    if (w->text.empty() && !tocont && msg[0] == '@') {
        std::string_view control(msg);
        if (control == "@on") w->on = true;
        if (control == "@off") w->on = false;
        return;
    }
    w->text += msg;
    if (tocont) return;
    // While switched off, the pieces are still gathered and then cleared, so a later "@on" starts
    // from an empty buffer.
    if (w->on) Engine::Console::LogWarning("Lua warning: " + w->text);
    w->text.clear();
}

// True for nil, a missing argument, and a host object that is gone or holds a null pointer. Any
// other value, false included, gives false.
int IsNull(lua_State* L) {
    const detail::Box* b = detail::ToBox(L, 1);
    lua_pushboolean(L, lua_isnoneornil(L, 1) || (b && (b->Gone() || !b->ptr)));
    return 1;
}

// Scripts arrive with downloads, so they run text chunks only and never load
// native code: load and loadfile take text whatever mode they are given,
// dofile and the package.path searcher read text, and the native library
// searchers and package.loadlib are gone. Native modules are registered with
// Preload and still reached through require.
int TextOnlyLoader(lua_State* L) {
    const int modeAt = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
    // Pads only up to the mode argument. The environment argument comes after it, and Lua's
    // loaders treat an absent environment differently from an explicit nil, so it must stay absent
    // if the caller left it out.
    if (lua_gettop(L) < modeAt) lua_settop(L, modeAt);
    lua_pushliteral(L, "t");
    lua_replace(L, modeAt);
    // The wrapped loader goes beneath the arguments, as lua_call expects, and is called with
    // everything above it.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Without a name, the null passed on makes luaL_loadfilex read standard input.
int TextOnlyDofile(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    // Fixes the base at one slot, even when no argument was given, so the results can be counted
    // as the top minus one: a chunk returning two values leaves a top of 3.
    lua_settop(L, 1);
    if (luaL_loadfilex(L, name, "t") != LUA_OK) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// package.searchers' file searcher, reading text only. Upvalue: the package table.
int TextFileSearcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "searchpath");
    lua_pushstring(L, name);
    // The path is read on each search, so a script's change to package.path takes effect at the
    // next require.
    lua_getfield(L, lua_upvalueindex(1), "path");
    if (!lua_isstring(L, -1)) {
        lua_pushliteral(L, "'package.path' must be a string");
        return 1;
    }
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2)) return 1;  // the "no file" message
    // On success searchpath gives one value and the call pads the second with nil; dropping that
    // leaves the file name on top.
    lua_pop(L, 1);
    const char* filename = lua_tostring(L, -1);
    if (luaL_loadfilex(L, filename, "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, filename,
                          lua_tostring(L, -1));
    // The second result is the loader data, which require hands to the chunk after the module
    // name.
    lua_pushstring(L, filename);
    return 2;
}

// The closure's upvalues must keep this order, the original loader first and the mode position
// second, because TextOnlyLoader reads them by number.
void WrapLoader(lua_State* L, const char* name, int modeAt) {
    lua_getglobal(L, name);
    lua_pushinteger(L, modeAt);
    lua_pushcclosure(L, &TextOnlyLoader, 2);
    lua_setglobal(L, name);
}

void RestrictToTextChunks(lua_State* L) {
    WrapLoader(L, "load", 3);
    WrapLoader(L, "loadfile", 2);
    lua_pushcfunction(L, &TextOnlyDofile);
    lua_setglobal(L, "dofile");
    lua_getglobal(L, "package");
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_getfield(L, -1, "searchers");
    // {preload, file, native library, native all-in-one}: keep the first two.
    for (lua_Integer i = static_cast<lua_Integer>(lua_rawlen(L, -1)); i > 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    // The searchers table is on top and package lies below it, so this copies package as the new
    // searcher's upvalue.
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, &TextFileSearcher, 1);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
}

// Makes the host searcher the second one. Entries are moved up from the end so none is
// overwritten: {preload, file} first copies file to slot 3, then slot 2 takes the new searcher.
void InsertSearcher(lua_State* L, State* state, lua_CFunction searcher) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    auto n = static_cast<lua_Integer>(lua_rawlen(L, -1));
    for (lua_Integer i = n; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushlightuserdata(L, state);
    lua_pushcclosure(L, searcher, 1);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
}
}  // namespace

State::State() {
    _L = luaL_newstate();
    if (!_L) throw LuaException("cannot create a Lua state");
    lua_atpanic(_L, &Panic);
    auto* warn = new WarnBuffer();
    lua_setwarnf(_L, &Warn, warn);
    _core = std::make_shared<detail::StateCore>(_L);
    luaL_openlibs(_L);
    RestrictToTextChunks(_L);

    // The warning buffer lives as long as the state: a userdata in the registry owns it.
    auto** slot = static_cast<WarnBuffer**>(lua_newuserdatauv(_L, sizeof(WarnBuffer*), 0));
    *slot = warn;
    // __gc must be in the metatable before lua_setmetatable, since Lua marks an object for
    // finalization at that call.
    lua_createtable(_L, 0, 1);
    // Clearing the warning function keeps finalizers that run later during close from writing to
    // the deleted buffer.
    lua_pushcfunction(_L, [](lua_State* L) -> int {
        delete *static_cast<WarnBuffer**>(lua_touserdata(L, 1));
        lua_setwarnf(L, nullptr, nullptr);
        return 0;
    });
    lua_setfield(_L, -2, "__gc");
    lua_setmetatable(_L, -2);
    // The reference is never given back, so the userdata stays reachable until lua_close.
    luaL_ref(_L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(_L, this);
    lua_rawsetp(_L, LUA_REGISTRYINDEX, &kStateKey);
    InsertSearcher(_L, this, &State::Searcher);

    lua_getglobal(_L, "Engine");
    if (!lua_istable(_L, -1)) {
        lua_pop(_L, 1);
        lua_newtable(_L);
        lua_pushvalue(_L, -1);
        lua_setglobal(_L, "Engine");
    }
    lua_pushcfunction(_L, &IsNull);
    lua_setfield(_L, -2, "IsNull");
    lua_pop(_L, 1);

    try {
        detail::InstallClasses(_L);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the state must be
        // closed here.
        Close();
        throw;
    }
}

State::~State() {
    Close();
}

// May be called repeatedly. The core is marked and _L cleared before lua_close, because finalizers
// run inside it, and host code they call must already see the state as closed.
void State::Close() {
    if (!_L) return;
    _core->MarkClosed();
    lua_State* L = _L;
    _L = nullptr;
    lua_close(L);
}

// Works from any coroutine, because all threads of a state share one registry.
State* State::From(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kStateKey);
    auto* s = static_cast<State*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return s;
}

lua_State* State::Checked() const {
    if (!_L) throw LuaException("the Lua state is closed");
    if (!_core->IsOwnerThread()) throw LuaException("the Lua state was used off its own thread");
    return _L;
}

Table State::Global() const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    lua_pushglobaltable(L);
    return Table::FromStack(L, -1);
}

Table State::NewTable() const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    lua_newtable(L);
    return Table::FromStack(L, -1);
}

Function State::Load(std::string_view code, std::string_view chunkName, const Table* env) {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 4);
    std::string name(chunkName);
    if (luaL_loadbufferx(L, code.data(), code.size(), name.c_str(), "t") != LUA_OK) {
        // The message is copied out because Lua owns the characters only while the string stays
        // reachable.
        std::string msg = lua_tostring(L, -1);
        throw LuaException(std::move(msg));
    }
    if (env) {
        // A chunk's first upvalue is its _ENV, so setting it swaps the globals the chunk sees.
        // lua_setupvalue pops the value only on success, hence the pop otherwise.
        env->Push(L);
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return Function::FromStack(L, -1);
}

namespace {
std::vector<Value> RunChunk(lua_State* L, std::string_view code, std::string_view chunkName,
                            const Table* env) {
    detail::StackGuard g(L);
    detail::EnsureStack(L, 4);
    std::string name(chunkName);
    if (luaL_loadbufferx(L, code.data(), code.size(), name.c_str(), "t") != LUA_OK) {
        std::string msg = lua_tostring(L, -1);
        throw LuaException(std::move(msg));
    }
    if (env) {
        env->Push(L);
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    // The call consumes the function, so the results start right above the guard's saved top.
    // "return 1, 'a'" gives n = 2, read from g.top + 1 and g.top + 2 in order.
    int n = detail::ProtectedCall(L, 0, LUA_MULTRET);
    std::vector<Value> out;
    out.reserve(n);
    for (int i = g.top + 1; i <= g.top + n; ++i)
        out.push_back(Value::FromStack(L, i));
    return out;
}
}  // namespace

std::vector<Value> State::DoString(std::string_view code, std::string_view chunkName) {
    return RunChunk(Checked(), code, chunkName, nullptr);
}

std::vector<Value> State::DoString(std::string_view code, std::string_view chunkName, const Table& env) {
    return RunChunk(Checked(), code, chunkName, &env);
}

void State::Preload(const std::string& name, lua_CFunction open) {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, open);
    lua_setfield(L, -2, name.c_str());
}

void State::AddLoader(ScriptLoader loader) {
    _loaders.push_back(std::move(loader));
}

std::optional<std::string> State::FindScript(std::string& path) const {
    for (const auto& loader : _loaders) {
        // Every loader gets a fresh copy, so a rewrite by one that finds nothing cannot mislead
        // the next. The caller's path changes only on success.
        std::string p = path;
        if (auto bytes = loader(p)) {
            path = std::move(p);
            return bytes;
        }
    }
    return std::nullopt;
}

namespace {
// The body of the searcher; never lets a C++ exception reach Lua. Returns the
// result count, or -1 with an error message pushed.
int SearchSafe(lua_State* L, const State* state) noexcept {
    try {
        std::size_t n = 0;
        const char* s = luaL_tolstring(L, 1, &n);
        std::string name(s, n);
        lua_pop(L, 1);
        std::string path = name;
        auto bytes = state->FindScript(path);
        if (!bytes) {
            lua_pushfstring(L, "no script '%s' in the script loaders", name.c_str());
            return 1;
        }
        // The chunk is named by its path as it stands ("game/ui/login.lua").
        if (luaL_loadbufferx(L, bytes->data(), bytes->size(), path.c_str(), "t") != LUA_OK) {
            lua_pushfstring(L, "error loading module '%s' from '%s':\n\t%s", name.c_str(), path.c_str(),
                            lua_tostring(L, -1));
            return -1;
        }
        lua_pushlstring(L, path.data(), path.size());
        return 2;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_pushliteral(L, "unknown C++ exception in a script loader");
    }
    return -1;
}
}  // namespace

int State::Searcher(lua_State* L) {
    auto* state = static_cast<const State*>(lua_touserdata(L, lua_upvalueindex(1)));
    int r = SearchSafe(L, state);
    // lua_error may jump without running destructors, so it is raised here, after SearchSafe has
    // returned and its strings and bytes are gone.
    if (r < 0) return lua_error(L);
    return r;
}

std::size_t State::Tick() {
    if (!_L) return 0;
    return _core->Drain();
}

void State::FullGc() {
    if (!_L) return;
    // Draining first drops the registry slots that would otherwise keep their values reachable
    // through this collection.
    Tick();
    lua_gc(_L, LUA_GCCOLLECT);
}

void State::InstallClasses() {
    detail::InstallClasses(Checked());
}

std::int64_t State::LiveReferences() const {
    return _core ? _core->LiveRefs() : 0;
}

std::size_t State::PendingReleases() const {
    return _core ? _core->PendingReleases() : 0;
}

// Counts non-number values under integer keys above the fixed slots. The warning buffer's userdata
// is among them, so an open state does not start at zero, and a reference to a number is not
// counted.
std::size_t State::RegistryReferenceCount() const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    std::size_t count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        // Free slots hold integers (the free list); the main thread and globals are fixed.
        if (lua_isinteger(L, -2) && lua_tointeger(L, -2) > LUA_RIDX_LAST && lua_type(L, -1) != LUA_TNUMBER)
            ++count;
        lua_pop(L, 1);
    }
    return count;
}

std::size_t State::MemoryInUse() const {
    lua_State* L = Checked();
    // Lua reports whole kilobytes and the remaining bytes separately: 23 and 512 make 23 * 1024 +
    // 512 = 24064.
    return static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT)) * 1024 +
           static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB));
}

}  // namespace Engine::Lua
