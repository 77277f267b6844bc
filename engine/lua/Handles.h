#pragma once
// Table and function handles. Template members are defined in Stack.h, which
// every user reaches through "engine/lua/Lua.h".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/Reference.h"

namespace Engine::Lua {

class Value;
class Function;

template <typename T>
struct CastResult {
    using type = std::shared_ptr<T>;
};
template <typename R, typename... A>
struct CastResult<std::function<R(A...)>> {
    using type = std::function<R(A...)>;
};
template <typename T>
struct CastResult<std::shared_ptr<T>> {
    using type = std::shared_ptr<T>;
};

// A Lua table. Reads and writes go through its metatable (index and new-index
// handlers apply); errors raised by them come back as LuaException.
class Table : public Reference {
public:
    Table() = default;
    // References the value at idx (nil gives an empty handle); it must be a table.
    static Table FromStack(lua_State* L, int idx);

    // A missing key reads as none for handles, callbacks and objects, and as the
    // zero value for numbers, booleans and strings.
    template <typename T, typename K>
    T Get(const K& key) const;
    template <typename T>
    T Get(std::string_view key) const {
        return Get<T, std::string_view>(key);
    }
    template <typename K, typename V>
    void Get(const K& key, V& value) const {
        value = Get<V, K>(key);
    }
    // Dotted chain of string keys ("a.b.c") walked from this table. A missing link reads as none.
    template <typename T>
    T GetInPath(std::string_view path) const;
    template <typename K, typename V>
    void Set(const K& key, const V& value) const;
    template <typename V>
    void Set(std::string_view key, const V& value) const {
        Set<std::string_view, V>(key, value);
    }
    // Every link but the last must already be a table.
    template <typename V>
    void SetInPath(std::string_view path, const V& value) const;
    template <typename K>
    bool ContainsKey(const K& key) const;

    // Raw access (no metamethods).
    template <typename T, typename K>
    T RawGet(const K& key) const;
    template <typename K, typename V>
    void RawSet(const K& key, const V& value) const;

    void SetMetaTable(const Table& meta) const;  // an empty handle removes it
    Table GetMetaTable() const;
    std::int64_t Length() const;  // the # operator (metamethod included)
    // Every key and value pair (raw traversal).
    void ForEach(const std::function<void(const Value& key, const Value& value)>& fn) const;
    std::vector<Value> Keys() const;

    // A host object of interface type T backed by this table, or a typed callback
    // that calls the table (through its __call).
    template <typename T>
    typename CastResult<T>::type Cast() const;

    bool operator==(const Table& o) const { return RawEquals(o); }

private:
    using Reference::Reference;
    friend class Reference;
};

// A callable Lua value (a function, or anything with a __call metamethod).
class Function : public Reference {
public:
    Function() = default;
    static Function FromStack(lua_State* L, int idx);

    // Every result, as values.
    template <typename... A>
    std::vector<Value> Call(A&&... args) const;
    std::vector<Value> CallWith(const std::vector<Value>& args) const;
    // The first result converted to R (std::tuple<...> takes several).
    template <typename R, typename... A>
    R Func(A&&... args) const;
    template <typename... A>
    void Action(A&&... args) const;

    // Gives the function its own environment (its _ENV upvalue). Fails with
    // LuaException for a function that does not use _ENV.
    void SetEnv(const Table& env) const;
    // A typed callback bound to this function.
    template <typename F>
    std::function<F> Cast() const;

    bool operator==(const Function& o) const { return RawEquals(o); }

private:
    using Reference::Reference;
    friend class Reference;
};

namespace detail {
// With the function and its nargs arguments on top of L: a protected call that
// leaves nresults (or all, with LUA_MULTRET) on the stack, or throws LuaException.
// Returns the number of results left.
int ProtectedCall(lua_State* L, int nargs, int nresults);
// The same with the message handler already pushed (PushMessageHandler) at stack
// index `handler`, right below the function: no stack rotation. Returns the number
// of results, which start at handler + 1.
int CallWithHandler(lua_State* L, int handler, int nargs, int nresults);
// The message handler of bound calls: keeps the traceback of the error.
int MessageHandler(lua_State* L);
inline void PushMessageHandler(lua_State* L) {
    lua_pushcfunction(L, &MessageHandler);
}
// Throws the LuaException of a failed protected call (status) whose error is on top.
[[noreturn]] void ThrowCallError(lua_State* L, int status);
// CallWithHandler for a fixed result count (not LUA_MULTRET): nothing to count.
inline void CallWithHandlerFixed(lua_State* L, int handler, int nargs, int nresults) {
    int status = lua_pcall(L, nargs, nresults, handler);
    if (status != LUA_OK) ThrowCallError(L, status);
}
// t[k] with t at idx and k on top; replaces k with the value. Metamethod errors throw.
void GetTable(lua_State* L, int idx);
// t[k] = v with t at idx, k and v on top (popped). Metamethod errors throw.
void SetTable(lua_State* L, int idx);
}  // namespace detail

}  // namespace Engine::Lua
