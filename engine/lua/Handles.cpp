/*
 * Reads, writes, measures and calls Lua values from C++ so that errors raised by metamethods or
 * called functions arrive as LuaException. Table access that may run a metamethod pushes a small C
 * helper and goes through ProtectedCall, while plain tables take a raw path. Each failed call ends
 * in ThrowCallError, which pairs the error message with the traceback that MessageHandler left in
 * a registry slot. The handle methods balance the stack with a StackGuard and reserve slots before
 * pushing.
 */
#include <cstring>

#include "engine/lua/Stack.h"

namespace Engine::Lua {

namespace detail {

namespace {
// Registry slot where the message handler leaves the traceback of the last error.
const char kTracebackKey = 0;
}  // namespace

// Turns the error value into a string, since ThrowCallError reads it as one. A value without a
// usable __tostring becomes a description: error({}) gives "(error object is a table value)".
int MessageHandler(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            lua_replace(L, 1);
        else
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1)), lua_replace(L, 1);
    }
    // Drops a non-string __tostring result that may still lie above the message.
    lua_settop(L, 1);
    luaL_traceback(L, L, nullptr, 1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
    return 1;
}

namespace {
// This and the two helpers below run under lua_pcall with the table at index 1, so a metamethod
// error unwinds to that call and not through C++ frames.
int GetHelper(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}
int SetHelper(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}
int LenHelper(lua_State* L) {
    lua_len(L, 1);
    return 1;
}

bool HasMetatable(lua_State* L, int idx) {
    if (!lua_getmetatable(L, idx)) return false;
    lua_pop(L, 1);
    return true;
}
}  // namespace

// The handler goes in below the function and comes out on both paths. With top 5 and nargs 2, fn
// is 3: the handler takes slot 3, the function moves to 4, and the results end up starting at 3.
int ProtectedCall(lua_State* L, int nargs, int nresults) {
    int fn = lua_gettop(L) - nargs;
    lua_pushcfunction(L, &MessageHandler);
    lua_insert(L, fn);
    int n = 0;
    try {
        n = CallWithHandler(L, fn, nargs, nresults);
    } catch (...) {
        lua_remove(L, fn);
        throw;
    }
    lua_remove(L, fn);
    return n;
}

int CallWithHandler(lua_State* L, int handler, int nargs, int nresults) {
    int status = lua_pcall(L, nargs, nresults, handler);
    if (status != LUA_OK) ThrowCallError(L, status);
    // The results replaced the function and arguments, so all that lies above the handler is
    // results.
    return lua_gettop(L) - handler;
}

void ThrowCallError(lua_State* L, int status) {
    {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        // Copied before the pop, because Lua may free the string once it leaves the stack.
        std::string message = s ? std::string(s, n) : std::string("(error object is not a string)");
        lua_pop(L, 1);
        std::string traceback;
        if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kTracebackKey) == LUA_TSTRING) traceback = lua_tostring(L, -1);
        lua_pop(L, 1);
        // Clears the slot so that a later failure for which Lua skips the handler, such as
        // LUA_ERRMEM, can't report this traceback.
        lua_pushnil(L);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
        if (status == LUA_ERRMEM) message = "not enough memory";
        throw LuaException(std::move(message), std::move(traceback));
    }
}

void GetTable(lua_State* L, int idx) {
    // The pushes below would shift a relative index.
    idx = lua_absindex(L, idx);
    if (lua_type(L, idx) == LUA_TTABLE && !HasMetatable(L, idx)) {
        lua_rawget(L, idx);
        return;
    }
    lua_pushcfunction(L, &GetHelper);
    // Reorders k into helper, t, k, the argument order GetHelper expects.
    lua_insert(L, -2);
    lua_pushvalue(L, idx);
    lua_insert(L, -2);
    ProtectedCall(L, 2, 1);
}

void SetTable(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    if (lua_type(L, idx) == LUA_TTABLE && !HasMetatable(L, idx)) {
        lua_rawset(L, idx);
        return;
    }
    lua_pushcfunction(L, &SetHelper);
    lua_insert(L, -3);
    lua_pushvalue(L, idx);
    lua_insert(L, -3);
    ProtectedCall(L, 3, 0);
}

std::string_view WalkPath(lua_State* L, std::string_view path) {
    for (;;) {
        std::size_t dot = path.find('.');
        if (dot == std::string_view::npos) return path;
        std::string_view key = path.substr(0, dot);
        path = path.substr(dot + 1);
        lua_pushlstring(L, key.data(), key.size());
        GetTable(L, -2);
        lua_remove(L, -2);
        if (lua_isnil(L, -1)) return path;
    }
}

}  // namespace detail

// ---- Table ----

Table Table::FromStack(lua_State* L, int idx) {
    Table t;
    if (lua_isnoneornil(L, idx)) return t;
    if (lua_type(L, idx) != LUA_TTABLE) detail::ThrowExpected(L, idx, "table");
    Reference r = Reference::FromStack(L, idx);
    t._cell = CellOf(r);
    return t;
}

void Table::SetMetaTable(const Table& meta) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 3);
    Push(L);
    meta.Push(L);
    lua_setmetatable(L, -2);
}

Table Table::GetMetaTable() const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 3);
    Push(L);
    if (!lua_getmetatable(L, -1)) return Table();
    return Table::FromStack(L, -1);
}

std::int64_t Table::Length() const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 4);
    Push(L);
    if (!detail::HasMetatable(L, -1)) return static_cast<std::int64_t>(lua_rawlen(L, -1));
    lua_pushcfunction(L, &detail::LenHelper);
    lua_insert(L, -2);
    detail::ProtectedCall(L, 1, 1);
    int ok = 0;
    lua_Integer n = lua_tointegerx(L, -1, &ok);
    // A __len result of 3.0 converts to 3, but 3.5 ends here.
    if (!ok) throw LuaTypeError("the length of the table is not an integer");
    return n;
}

void Table::ForEach(const std::function<void(const Value&, const Value&)>& fn) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 5);
    Push(L);
    int t = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t)) {
        Value k = Value::FromStack(L, -2);
        Value v = Value::FromStack(L, -1);
        // The key must stay on top for the next lua_next. The callback may change existing fields,
        // but adding new keys during the traversal is undefined in Lua.
        lua_pop(L, 1);
        fn(k, v);
    }
}

std::vector<Value> Table::Keys() const {
    std::vector<Value> keys;
    ForEach([&](const Value& k, const Value&) { keys.push_back(k); });
    return keys;
}

// ---- Function ----

Function Function::FromStack(lua_State* L, int idx) {
    Function f;
    if (lua_isnoneornil(L, idx)) return f;
    if (!detail::IsCallable(L, idx)) detail::ThrowExpected(L, idx, "function");
    Reference r = Reference::FromStack(L, idx);
    f._cell = CellOf(r);
    return f;
}

std::vector<Value> Function::CallWith(const std::vector<Value>& args) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, static_cast<int>(args.size()) + 4);
    detail::PushMessageHandler(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    for (const auto& a : args)
        a.Push(L);
    // The handler sits at g.top + 1 and the function above it. With g.top 3 and two results, the
    // handler is at 4 and the results at 5 and 6.
    int results = detail::CallWithHandler(L, g.top + 1, static_cast<int>(args.size()), LUA_MULTRET);
    std::vector<Value> out;
    out.reserve(results);
    for (int i = g.top + 2; i <= g.top + 1 + results; ++i)
        out.push_back(Value::FromStack(L, i));
    return out;
}

void Function::SetEnv(const Table& env) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 4);
    Push(L);
    // A callable table is a valid Function but has no upvalues, so it is refused here.
    if (lua_type(L, -1) != LUA_TFUNCTION) throw LuaException("SetEnv needs a Lua function");
    for (int i = 1;; ++i) {
        const char* name = lua_getupvalue(L, -1, i);
        if (!name) break;
        lua_pop(L, 1);
        if (std::strcmp(name, "_ENV") == 0) {
            env.Push(L);
            lua_setupvalue(L, -2, i);
            return;
        }
    }
    throw LuaException("the function has no _ENV upvalue");
}

}  // namespace Engine::Lua
