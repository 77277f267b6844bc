#pragma once
// Lua tables standing for the message interfaces: a table cast to ICommand has
// its "Execute" function called with itself and the message; a table cast to
// IMessage keeps "Name", "Body" and "Type" as its fields and may define "ToString".
// Link engine_lua to use this header.
#include <any>
#include <memory>
#include <optional>
#include <string>

#include "api/core/IFacade.h"
#include "api/lua/ILuaTable.h"

namespace Framework::Lua {

class LuaCommand final : public Core::ICommand, public Engine::Lua::TableBacked {
public:
    explicit LuaCommand(Engine::Lua::Table table) : _table(std::move(table)) {}
    void Execute(Core::IMessage& message) override {
        auto fn = _table.Get<Engine::Lua::Function>("Execute");
        if (fn.IsEmpty()) throw Engine::Lua::LuaException("the Lua command has no Execute function");
        fn.Action(_table, message);
    }
    const Engine::Lua::Table& BackingTable() const override { return _table; }

private:
    Engine::Lua::Table _table;
};

class LuaMessage final : public Core::IMessage, public Engine::Lua::TableBacked {
public:
    explicit LuaMessage(Engine::Lua::Table table) : _table(std::move(table)) {}

    const std::string& Name() const override {
        _name = _table.Get<std::string>("Name");
        return _name;
    }
    // The body as the Lua value it is (an Engine::Lua::Value), or empty for nil.
    const std::any& Body() const override {
        auto v = _table.Get<Engine::Lua::Value>("Body");
        if (v.IsNil())
            _body.reset();
        else
            _body = std::move(v);
        return _body;
    }
    // Bodies that Lua can hold: Lua values, text, numbers, booleans and tables.
    void SetBody(std::any body) override { _table.Set("Body", ToValue(body)); }
    const std::optional<std::string>& Type() const override {
        auto t = _table.Get<std::optional<std::string>>("Type");
        _type = std::move(t);
        return _type;
    }
    void SetType(std::optional<std::string> type) override { _table.Set("Type", type); }
    std::string ToString() const override {
        auto fn = _table.Get<Engine::Lua::Function>("ToString");
        if (!fn.IsEmpty()) return fn.Func<std::string>(_table);
        auto body = _table.Get<Engine::Lua::Value>("Body");
        auto type = _table.Get<std::optional<std::string>>("Type");
        return "Notification Name: " + _table.Get<std::string>("Name") +
               "\nBody:" + (body.IsNil() ? std::string("null") : body.ToString()) +
               "\nType:" + type.value_or("null");
    }
    const Engine::Lua::Table& BackingTable() const override { return _table; }

    static Engine::Lua::Value ToValue(const std::any& a) {
        namespace L = Engine::Lua;
        if (!a.has_value()) return L::Value();
        if (auto* v = std::any_cast<L::Value>(&a)) return *v;
        if (auto* s = std::any_cast<std::string>(&a)) return L::Value(*s);
        if (auto* c = std::any_cast<const char*>(&a)) return L::Value(*c);
        if (auto* b = std::any_cast<bool>(&a)) return L::Value(*b);
        if (auto* i = std::any_cast<int>(&a)) return L::Value(*i);
        if (auto* l = std::any_cast<long long>(&a)) return L::Value(*l);
        if (auto* l2 = std::any_cast<long>(&a)) return L::Value(*l2);
        if (auto* d = std::any_cast<double>(&a)) return L::Value(*d);
        if (auto* f = std::any_cast<float>(&a)) return L::Value(*f);
        if (auto* t = std::any_cast<L::Table>(&a)) return L::Value(*t);
        if (auto* st = std::any_cast<std::shared_ptr<ILuaTable>>(&a))
            return *st ? L::Value((*st)->LuaRef()) : L::Value();
        throw std::invalid_argument("a Lua message body cannot hold a " +
                                    Engine::Lua::detail::TypeName(a.type()));
    }

private:
    Engine::Lua::Table _table;
    mutable std::string _name;
    mutable std::any _body;
    mutable std::optional<std::string> _type;
};

// A message class of the host (Framework::Core::Message or one like it: an IMessage
// constructible from a name) whose members read and write a Lua table.
template <typename M>
class LuaMessageOf final : public M, public Engine::Lua::TableBacked {
    static_assert(std::is_base_of_v<Core::IMessage, M>, "not a message class");

public:
    explicit LuaMessageOf(Engine::Lua::Table table) : M(std::string()), _lua(std::move(table)) {}
    const std::string& Name() const override { return _lua.Name(); }
    const std::any& Body() const override { return _lua.Body(); }
    void SetBody(std::any body) override { _lua.SetBody(std::move(body)); }
    const std::optional<std::string>& Type() const override { return _lua.Type(); }
    void SetType(std::optional<std::string> type) override { _lua.SetType(std::move(type)); }
    std::string ToString() const override { return _lua.ToString(); }
    const Engine::Lua::Table& BackingTable() const override { return _lua.BackingTable(); }

private:
    LuaMessage _lua;
};

// Lets Table::Cast<M>() and bound parameters of type M turn tables into messages.
template <typename M>
void RegisterMessageClassCast() {
    Engine::Lua::CastRegistry::Register<M>([](const Engine::Lua::Table& t) -> std::shared_ptr<M> {
        return std::make_shared<LuaMessageOf<M>>(t);
    });
}

namespace detail {
inline bool RegisterMessageCasts() {
    namespace L = Engine::Lua;
    L::CastRegistry::Register<Core::ICommand>(
        [](const L::Table& t) -> std::shared_ptr<Core::ICommand> { return std::make_shared<LuaCommand>(t); });
    L::CastRegistry::Register<Core::IMessage>(
        [](const L::Table& t) -> std::shared_ptr<Core::IMessage> { return std::make_shared<LuaMessage>(t); });
    return true;
}
inline const bool kMessageCastsRegistered = RegisterMessageCasts();
}  // namespace detail

}  // namespace Framework::Lua
