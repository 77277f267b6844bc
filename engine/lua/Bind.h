#pragma once
// Class binding: one declaration per host class, e.g.
//
//   Bind<GameObject>("Engine.GameObject")
//       .Base<Object>()
//       .Method("SetActive", &GameObject::SetActive, "value", "Turns the object on or off.")
//       .Property("name", &GameObject::Name, &GameObject::SetName, "The object's name.")
//       .Static("Find", &GameObject::Find, "name", "The first active object of that name, or nil.");
//
// The strings after the function are for the API reference (docs/lua-api.md)
// and the editor annotations: the parameter names and a one-line summary (a
// member without parameters takes the summary alone). Types come from the C++
// signature; a name may carry its own ("callback: fun(asset: Engine.Object?)")
// where the signature says too little, and "-> T" at the end names the results.
// An overload whose summary is "" shares the first one given for its name.
// Both must be string literals (they are kept by pointer).
//
// Registration is process-wide; states opened afterwards see the class under
// its dotted global path. A name may be given several times with different
// signatures: calls then pick the overload by argument count, then by types.
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/lua/Stack.h"

namespace Engine::Lua {

// Picks one overload of a member function: Overload<void(int)>(&T::Set).
template <typename S, typename C>
constexpr auto Overload(S C::*f) {
    return f;
}
template <typename S>
constexpr auto Overload(S* f) {
    return f;
}

namespace detail {

template <typename T, typename List>
struct ReplaceSelf {
    using type = List;
};
template <typename T, typename C, typename... A>
requires std::is_base_of_v<C, T>
struct ReplaceSelf<T, TypeList<C&, A...>> {
    using type = TypeList<T&, A...>;
};
template <typename T, typename C, typename... A>
requires std::is_base_of_v<C, T>
struct ReplaceSelf<T, TypeList<const C&, A...>> {
    using type = TypeList<const T&, A...>;
};

// A member function of T or of one of its bases, or a callable taking the object first.
template <typename T, typename F>
Callable MakeMethod(F f) {
    using S = Sig<F>;
    if constexpr (std::is_member_function_pointer_v<F>)
        return MakeCallableFrom<F, typename S::Ret>(std::move(f),
                                                    typename ReplaceSelf<T, typename S::Args>::type{});
    else
        return MakeCallable(std::move(f));
}

// The reference texts of a binding line: (summary) or (parameter names, summary).
inline Callable Documented(Callable c, const char* first, const char* second) {
    c.params = second ? first : nullptr;
    c.summary = second ? second : first;
    return c;
}

// A setter, not the summary text that may stand in its place.
template <typename S>
concept NotText = !std::is_convertible_v<S, const char*>;

OverloadSet& SlotIn(std::map<std::string, std::unique_ptr<OverloadSet>>& map, const std::string& key,
                    const std::string& fullName, bool isMethod);
PropertyInfo& PropertyIn(std::map<std::string, std::unique_ptr<PropertyInfo>>& map, const std::string& key,
                         const std::string& fullName, bool isMethod = true);

}  // namespace detail

template <typename T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& c) : _c(c) {}

    template <typename B>
    ClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base class");
        ClassInfo& b = ClassRegistry::Get<B>();
        for (const auto& l : _c.bases)
            if (l.base == &b) return *this;
        ClassInfo::BaseLink link{&b, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); },
                                 nullptr};
        if constexpr (std::is_polymorphic_v<B>)
            link.down = [](void* p) -> void* { return dynamic_cast<T*>(static_cast<B*>(p)); };
        _c.bases.push_back(link);
        return *this;
    }

    template <typename F>
    ClassBuilder& Method(const std::string& name, F f, const char* doc = nullptr,
                         const char* doc2 = nullptr) {
        detail::SlotIn(_c.methods, name, Full(name), true)
            .overloads.push_back(detail::Documented(detail::MakeMethod<T>(std::move(f)), doc, doc2));
        return *this;
    }

    template <typename F>
    ClassBuilder& Static(const std::string& name, F f, const char* doc = nullptr,
                         const char* doc2 = nullptr) {
        detail::SlotIn(_c.statics, name, Full(name), false)
            .overloads.push_back(detail::Documented(detail::MakeCallable(std::move(f)), doc, doc2));
        return *this;
    }

    // A data member (read-write unless const) or a getter alone (read-only).
    template <typename G>
    ClassBuilder& Property(const std::string& name, G getter, const char* summary = nullptr) {
        PropertyInfo& p = detail::PropertyIn(_c.properties, name, Full(name));
        if constexpr (std::is_member_object_pointer_v<G>) {
            AddDataMember(p, getter);
        } else {
            p.get.overloads.push_back(detail::MakeMethod<T>(std::move(getter)));
        }
        Summarise(p, summary);
        return *this;
    }
    template <typename G, detail::NotText S>
    ClassBuilder& Property(const std::string& name, G getter, S setter, const char* summary = nullptr) {
        PropertyInfo& p = detail::PropertyIn(_c.properties, name, Full(name));
        p.get.overloads.push_back(detail::MakeMethod<T>(std::move(getter)));
        p.set.overloads.push_back(detail::MakeMethod<T>(std::move(setter)));
        Summarise(p, summary);
        return *this;
    }
    template <typename S>
    ClassBuilder& WriteOnly(const std::string& name, S setter, const char* summary = nullptr) {
        PropertyInfo& p = detail::PropertyIn(_c.properties, name, Full(name));
        p.set.overloads.push_back(detail::MakeMethod<T>(setter));
        Summarise(p, summary);
        return *this;
    }

    // A static variable (by address), or a getter with an optional setter.
    template <typename V>
    requires(!std::is_function_v<V>) ClassBuilder& StaticProperty(const std::string& name, V* variable,
                                                                  const char* summary = nullptr) {
        PropertyInfo& p = detail::PropertyIn(_c.staticProperties, name, Full(name), false);
        p.get.overloads.push_back(detail::MakeCallable([variable]() -> const V& { return *variable; }));
        if constexpr (!std::is_const_v<V>)
            p.set.overloads.push_back(detail::MakeCallable([variable](V v) { *variable = std::move(v); }));
        Summarise(p, summary);
        return *this;
    }
    template <typename G>
    requires(!std::is_pointer_v<G> || std::is_function_v<std::remove_pointer_t<G>>)
        ClassBuilder& StaticProperty(const std::string& name, G getter, const char* summary = nullptr) {
        PropertyInfo& p = detail::PropertyIn(_c.staticProperties, name, Full(name), false);
        p.get.overloads.push_back(detail::MakeCallable(std::move(getter)));
        Summarise(p, summary);
        return *this;
    }
    template <typename G, detail::NotText S>
    ClassBuilder& StaticProperty(const std::string& name, G getter, S setter, const char* summary = nullptr) {
        PropertyInfo& p = detail::PropertyIn(_c.staticProperties, name, Full(name), false);
        p.get.overloads.push_back(detail::MakeCallable(std::move(getter)));
        p.set.overloads.push_back(detail::MakeCallable(std::move(setter)));
        Summarise(p, summary);
        return *this;
    }

    // An operator on instances: "__add", "__sub", "__mul", "__div", "__unm",
    // "__eq", "__lt", "__le", "__len", "__concat" or "__tostring". Several
    // signatures may share a name ((Vector3, Vector3) and (Vector3, number) for
    // "__mul"); the call picks one by the argument types.
    template <typename F>
    ClassBuilder& Meta(const std::string& name, F f, const char* summary = nullptr) {
        static const char* const allowed[] = {"__add",    "__sub",  "__mul",     "__div", "__mod",
                                              "__unm",    "__eq",   "__lt",      "__le",  "__len",
                                              "__concat", "__idiv", "__tostring"};
        bool ok = false;
        for (const char* a : allowed)
            ok = ok || name == a;
        if (!ok) throw std::invalid_argument("'" + name + "' is not an operator a host class may define");
        detail::SlotIn(_c.metamethods, name, Full(name), false)
            .overloads.push_back(detail::Documented(detail::MakeCallable(std::move(f)), summary, nullptr));
        return *this;
    }

    // Class(...) and Class.New(...). Value classes are built into the userdata;
    // others are shared and owned by Lua.
    template <typename... A>
    ClassBuilder& Constructor(const char* doc = nullptr, const char* doc2 = nullptr) {
        static_assert(std::is_constructible_v<T, A...>, "no such constructor");
        if (_c.byValue) {
            if constexpr (std::is_move_constructible_v<T>)
                Ctors().overloads.push_back(detail::Documented(
                    detail::MakeCallable([](A... a) { return T(std::forward<A>(a)...); }), doc, doc2));
        } else {
            Ctors().overloads.push_back(detail::Documented(
                detail::MakeCallable([](A... a) { return std::make_shared<T>(std::forward<A>(a)...); }), doc,
                doc2));
        }
        return *this;
    }
    // A creation function whose result is pushed as usual.
    template <typename F>
    ClassBuilder& Factory(F f, const char* doc = nullptr, const char* doc2 = nullptr) {
        Ctors().overloads.push_back(detail::Documented(detail::MakeCallable(std::move(f)), doc, doc2));
        return *this;
    }

    ClassBuilder& Constant(const std::string& name, lua_Integer v, const char* summary = nullptr) {
        _c.constants.push_back({name, ClassInfo::Constant::Integer, v, 0, {}, summary});
        return *this;
    }
    ClassBuilder& Constant(const std::string& name, int v, const char* summary = nullptr) {
        return Constant(name, static_cast<lua_Integer>(v), summary);
    }
    ClassBuilder& Constant(const std::string& name, double v, const char* summary = nullptr) {
        _c.constants.push_back({name, ClassInfo::Constant::Number, 0, v, {}, summary});
        return *this;
    }
    ClassBuilder& Constant(const std::string& name, std::string v, const char* summary = nullptr) {
        _c.constants.push_back({name, ClassInfo::Constant::String, 0, 0, std::move(v), summary});
        return *this;
    }
    ClassBuilder& Constant(const std::string& name, const char* v, const char* summary = nullptr) {
        return Constant(name, std::string(v), summary);
    }

    // A one-line summary of the class itself, for the reference.
    ClassBuilder& Summary(const char* summary) {
        _c.summary = summary;
        return *this;
    }

    // References to T handed to Lua are copied (small value types such as vectors).
    // Call before Constructor.
    ClassBuilder& ByValue() {
        _c.byValue = true;
        return *this;
    }

    ClassInfo& Info() { return _c; }

private:
    std::string Full(const std::string& member) const { return _c.name + "." + member; }
    static void Summarise(PropertyInfo& p, const char* summary) {
        if (summary) p.summary = summary;
    }
    OverloadSet& Ctors() {
        if (!_c.constructors) {
            _c.constructors = std::make_unique<OverloadSet>();
            _c.constructors->name = _c.name;
        }
        return *_c.constructors;
    }
    template <typename V, typename C>
    void AddDataMember(PropertyInfo& p, V C::*m) {
        p.get.overloads.push_back(detail::MakeCallable([m](const T& self) -> const V& { return self.*m; }));
        if constexpr (!std::is_const_v<V>)
            p.set.overloads.push_back(detail::MakeCallable([m](T& self, V v) { self.*m = std::move(v); }));
    }

    ClassInfo& _c;
};

template <typename T>
ClassBuilder<T> Bind(const std::string& name) {
    ClassInfo& c = ClassRegistry::Get<T>();
    c.name = name;
    return ClassBuilder<T>(c);
}

template <typename E>
class EnumBuilder {
    static_assert(std::is_enum_v<E>);

public:
    explicit EnumBuilder(EnumInfo& e) : _e(e) {}
    EnumBuilder& Value(const std::string& name, E v) {
        _e.values.emplace_back(name, static_cast<lua_Integer>(v));
        return *this;
    }

private:
    EnumInfo& _e;
};

template <typename E>
EnumBuilder<E> BindEnum(const std::string& name) {
    EnumInfo& e = ClassRegistry::Enum(typeid(E));
    e.name = name;
    e.values.clear();
    return EnumBuilder<E>(e);
}

// The functions of a native module, bound like static members. Build it once
// (a function-local static) and push a fresh module table from it in luaopen_*.
class ModuleFunctions {
public:
    explicit ModuleFunctions(std::string moduleName) : _module(std::move(moduleName)) {}
    ModuleFunctions(const ModuleFunctions&) = delete;
    ModuleFunctions& operator=(const ModuleFunctions&) = delete;

    template <typename F>
    ModuleFunctions& Function(const std::string& name, F f, const char* doc = nullptr,
                              const char* doc2 = nullptr) {
        detail::SlotIn(_sets, name, _module + "." + name, false)
            .overloads.push_back(detail::Documented(detail::MakeCallable(std::move(f)), doc, doc2));
        return *this;
    }
    // Pushes a new table holding every function.
    void Push(lua_State* L) const;

private:
    std::string _module;
    std::map<std::string, std::unique_ptr<OverloadSet>> _sets;
};

}  // namespace Engine::Lua
