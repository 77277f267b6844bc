#pragma once
// Handles into the Lua state as the framework sees them. Both are disposable:
// Dispose releases the handle's reference into the state (safe on any thread;
// the state releases it in its next tick). Use after the state has closed, or
// after Dispose, throws Engine::Lua::LuaException.
//
// Link engine_lua to use these headers.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/lua/Lua.h"

namespace Framework::Lua {

class ILuaFunction;

class ILuaTable {
public:
    virtual ~ILuaTable() = default;

    // The table behind the handle (empty once disposed).
    virtual const Engine::Lua::Table& LuaRef() const = 0;
    virtual void Dispose() = 0;

    // Reads and stores go through the table's metatable. A missing key reads as
    // none for handles, callbacks and objects, and as zero / false / "" for plain values.
    template <typename T>
    T Get(std::string_view key) const {
        return LuaRef().template Get<T>(key);
    }
    template <typename TKey, typename TValue>
    void Get(const TKey& key, TValue& value) const {
        value = LuaRef().template Get<TValue, TKey>(key);
    }
    template <typename T>
    T GetInPath(std::string_view path) const {
        return LuaRef().template GetInPath<T>(path);
    }
    template <typename T>
    void SetInPath(std::string_view path, const T& value) const {
        LuaRef().SetInPath(path, value);
    }
    template <typename TKey, typename TValue>
    void Set(const TKey& key, const TValue& value) const {
        LuaRef().template Set<TKey, TValue>(key, value);
    }
    template <typename TValue>
    void Set(std::string_view key, const TValue& value) const {
        LuaRef().template Set<std::string_view, TValue>(key, value);
    }
    // Untyped store under a string key.
    void SetStrKeyValue(std::string_view key, const Engine::Lua::Value& value) const {
        LuaRef().template Set<std::string_view, Engine::Lua::Value>(key, value);
    }
    // A host object of interface type T backed by the table, or a typed callback.
    template <typename T>
    auto Cast() const {
        return LuaRef().template Cast<T>();
    }
    void SetMetaTable(const ILuaTable& metaTable) const { LuaRef().SetMetaTable(metaTable.LuaRef()); }
    void SetMetaTable(std::nullptr_t) const { LuaRef().SetMetaTable(Engine::Lua::Table()); }
};

class ILuaFunction {
public:
    virtual ~ILuaFunction() = default;

    virtual const Engine::Lua::Function& LuaRef() const = 0;
    virtual void Dispose() = 0;

    std::vector<Engine::Lua::Value> Call(const std::vector<Engine::Lua::Value>& args) const {
        return LuaRef().CallWith(args);
    }
    // The results converted to the given types (missing ones read as none / zero).
    template <typename... R>
    requires(sizeof...(R) > 0) std::tuple<R...> Call(const std::vector<Engine::Lua::Value>& args)
    const;

    void SetEnv(const ILuaTable& env) const { LuaRef().SetEnv(env.LuaRef()); }
    template <typename F>
    std::function<F> Cast() const {
        return LuaRef().template Cast<F>();
    }
    template <typename T>
    void Action(T a) const {
        LuaRef().Action(std::forward<T>(a));
    }
    template <typename T, typename TResult>
    TResult Func(T a) const {
        return LuaRef().template Func<TResult>(std::forward<T>(a));
    }
    template <typename T1, typename T2>
    void Action(T1 a1, T2 a2) const {
        LuaRef().Action(std::forward<T1>(a1), std::forward<T2>(a2));
    }
    template <typename T1, typename T2, typename TResult>
    TResult Func(T1 a1, T2 a2) const {
        return LuaRef().template Func<TResult>(std::forward<T1>(a1), std::forward<T2>(a2));
    }
};

// The runtime's own handles.
class LuaTable final : public ILuaTable, public Engine::Lua::TableBacked {
public:
    explicit LuaTable(Engine::Lua::Table table) : _table(std::move(table)) {}
    const Engine::Lua::Table& LuaRef() const override { return _table; }
    const Engine::Lua::Table& BackingTable() const override { return _table; }
    void Dispose() override { _table.Dispose(); }

private:
    Engine::Lua::Table _table;
};

class LuaFunction final : public ILuaFunction {
public:
    explicit LuaFunction(Engine::Lua::Function function) : _function(std::move(function)) {}
    const Engine::Lua::Function& LuaRef() const override { return _function; }
    void Dispose() override { _function.Dispose(); }

private:
    Engine::Lua::Function _function;
};

template <typename... R>
requires(sizeof...(R) > 0) std::tuple<R...> ILuaFunction::Call(const std::vector<Engine::Lua::Value>& args)
const {
    namespace L = Engine::Lua;
    lua_State* s = LuaRef().Checked();
    L::detail::StackGuard g(s);
    L::detail::EnsureStack(s, static_cast<int>(args.size()) + 4);
    LuaRef().Push(s);
    for (const auto& a : args)
        a.Push(s);
    L::detail::ProtectedCall(s, static_cast<int>(args.size()), static_cast<int>(sizeof...(R)));
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::tuple<R...>{L::detail::GetOrZero<R>(s, g.top + 1 + static_cast<int>(I))...};
    }
    (std::index_sequence_for<R...>{});
}

}  // namespace Framework::Lua

// Conversions: the interfaces travel as the Lua values behind them.
namespace Engine::Lua {

template <>
struct Stack<std::shared_ptr<Framework::Lua::ILuaTable>> {
    static constexpr const char* kLuaType = "table?";
    static void Push(lua_State* L, const std::shared_ptr<Framework::Lua::ILuaTable>& t) {
        if (t)
            t->LuaRef().Push(L);
        else
            lua_pushnil(L);
    }
    static std::shared_ptr<Framework::Lua::ILuaTable> Get(lua_State* L, int idx) {
        Table t = Stack<Table>::Get(L, idx);
        if (t.IsEmpty()) return nullptr;
        return std::make_shared<Framework::Lua::LuaTable>(std::move(t));
    }
    static bool Is(lua_State* L, int idx) { return Stack<Table>::Is(L, idx); }
};
template <>
struct Stack<Framework::Lua::ILuaTable*> {
    static constexpr const char* kLuaType = "table?";
    // Tables and functions arrive through the shared handle (bound calls keep it alive).
    static Framework::Lua::ILuaTable* Get(lua_State* L, int idx) {
        if (!lua_isnoneornil(L, idx)) detail::ThrowExpected(L, idx, "table");
        return nullptr;
    }
    static void Push(lua_State* L, const Framework::Lua::ILuaTable* t) {
        if (t)
            t->LuaRef().Push(L);
        else
            lua_pushnil(L);
    }
    static bool Is(lua_State* L, int idx) { return Stack<Table>::Is(L, idx); }
};

template <>
struct Stack<std::shared_ptr<Framework::Lua::ILuaFunction>> {
    static constexpr const char* kLuaType = "function?";
    static void Push(lua_State* L, const std::shared_ptr<Framework::Lua::ILuaFunction>& f) {
        if (f)
            f->LuaRef().Push(L);
        else
            lua_pushnil(L);
    }
    static std::shared_ptr<Framework::Lua::ILuaFunction> Get(lua_State* L, int idx) {
        Function f = Stack<Function>::Get(L, idx);
        if (f.IsEmpty()) return nullptr;
        return std::make_shared<Framework::Lua::LuaFunction>(std::move(f));
    }
    static bool Is(lua_State* L, int idx) { return Stack<Function>::Is(L, idx); }
};
template <>
struct Stack<Framework::Lua::ILuaFunction*> {
    static constexpr const char* kLuaType = "function?";
    // Tables and functions arrive through the shared handle (bound calls keep it alive).
    static Framework::Lua::ILuaFunction* Get(lua_State* L, int idx) {
        if (!lua_isnoneornil(L, idx)) detail::ThrowExpected(L, idx, "function");
        return nullptr;
    }
    static void Push(lua_State* L, const Framework::Lua::ILuaFunction* f) {
        if (f)
            f->LuaRef().Push(L);
        else
            lua_pushnil(L);
    }
    static bool Is(lua_State* L, int idx) { return Stack<Function>::Is(L, idx); }
};

}  // namespace Engine::Lua

namespace Framework::Lua::detail {
inline bool RegisterHandleCasts() {
    namespace L = Engine::Lua;
    L::CastRegistry::Register<ILuaTable>(
        [](const L::Table& t) -> std::shared_ptr<ILuaTable> { return std::make_shared<LuaTable>(t); });
    L::CastRegistry::Register<ILuaFunction>([](const L::Table& t) -> std::shared_ptr<ILuaFunction> {
        lua_State* s = t.Checked();
        L::detail::StackGuard g(s);
        t.Push(s);
        return std::make_shared<LuaFunction>(L::Function::FromStack(s, -1));
    });
    return true;
}
// Tables can stand for these interfaces wherever this header is linked in.
inline const bool kHandleCastsRegistered = RegisterHandleCasts();
}  // namespace Framework::Lua::detail
