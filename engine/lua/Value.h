#pragma once
// A dynamically typed Lua value held on the host side: what untyped calls
// (Function::CallWith, variable argument lists, table traversal) work with.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/lua/Class.h"
#include "engine/lua/Handles.h"

namespace Engine::Lua {

struct Nil {
    bool operator==(const Nil&) const { return true; }
};

class Value {
public:
    enum class Kind { Nil, Boolean, Integer, Number, String, Table, Function, Object, LightUserdata, Other };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(Nil) {}
    Value(bool b) : _v(b) {}
    template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Value(I i)
        : _v(static_cast<std::int64_t>(i)) {}
    Value(double d) : _v(d) {}
    Value(float f) : _v(static_cast<double>(f)) {}
    Value(std::string s) : _v(std::move(s)) {}
    Value(std::string_view s) : _v(std::string(s)) {}
    Value(const char* s) : _v(std::string(s)) {}
    Value(Table t);
    Value(Function f);
    Value(ObjectRef o) : _v(std::move(o)) {}
    // A host object (engine objects are held weakly, others borrowed).
    template <typename T>
    requires std::is_class_v<T>
    static Value Object(T* p) {
        ObjectRef r;
        if (p) {
            r.ptr = p;
            r.cls = &ClassRegistry::Get<T>();
            if (r.cls->anchorOf) r.anchor = *r.cls->anchorOf(p);
        }
        return Value(std::move(r));
    }
    template <typename T>
    static Value Object(std::shared_ptr<T> p) {
        ObjectRef r;
        if (p) {
            r.ptr = p.get();
            r.cls = &ClassRegistry::Get<T>();
            if (r.cls->anchorOf) r.anchor = *r.cls->anchorOf(p.get());
            r.owner = std::move(p);
        }
        return Value(std::move(r));
    }
    static Value LightUserdata(void* p) {
        Value v;
        v._v = p;
        return v;
    }
    static Value FromReference(Reference r) {
        Value v;
        v._v = std::move(r);
        return v;
    }

    Kind GetKind() const;
    bool IsNil() const { return GetKind() == Kind::Nil; }

    // Checked accessors: throw LuaTypeError when the kind does not fit.
    bool AsBool() const;             // Lua truth: only nil and false are false
    std::int64_t AsInteger() const;  // integers, and floats with an exact integer value
    double AsNumber() const;
    const std::string& AsString() const;
    Table AsTable() const;  // nil gives an empty handle
    Function AsFunction() const;
    const ObjectRef& AsObject() const;
    void* AsLightUserdata() const;
    // The host object as T*, null when nil, gone, or not a T.
    template <typename T>
    T* AsPointer() const {
        if (GetKind() != Kind::Object) return nullptr;
        return static_cast<T*>(std::get<ObjectRef>(_v).As(&ClassRegistry::Get<T>()));
    }

    // Same Lua value: numbers by value (1 == 1.0), strings by content,
    // handles and objects by identity.
    bool operator==(const Value& o) const;

    void Push(lua_State* L) const;
    static Value FromStack(lua_State* L, int idx);

    // For messages and logs: the value as Lua's tostring would show simple values.
    std::string ToString() const;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Table, Function, ObjectRef, void*,
                 Reference>
        _v;
};

// The rest of the Lua arguments of a bound call, from its position on.
struct VarArgs {
    std::vector<Value> values;
};

}  // namespace Engine::Lua
