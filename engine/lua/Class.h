#pragma once
// Host classes as Lua sees them: the process-wide class registry and the userdata
// boxes that carry host objects into a state.
//
// Registration (Bind.h) happens on the main thread before the states that use it
// are opened; each state builds its metatables from the registry lazily.
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <lua.hpp>

#include "engine/core/Object.h"

namespace Engine::Lua {

struct ClassInfo;
struct OverloadSet;

// The Lua types of one bound signature, for the reference and the editor
// annotations. Names are resolved when asked: a class gets its Lua name after
// the signatures that use it may have been bound.
using LuaTypeNameFn = std::string (*)();
struct SignatureTypes {
    const LuaTypeNameFn* params = nullptr;  // Lua-facing parameters, `self` first for methods
    int paramCount = 0;
    const LuaTypeNameFn* results = nullptr;
    int resultCount = 0;
};

// One C++ callable as seen from Lua. `invoke` converts the Lua arguments starting
// at stack index `base`, calls, pushes the results and returns their count; it
// reports bad input by throwing (ArgError and the like).
struct Callable {
    using Invoker = int (*)(lua_State* L, const Callable& self, int base);
    using Matcher = bool (*)(lua_State* L, int base, int count);
    Invoker invoke = nullptr;
    Matcher matches = nullptr;
    // The C function for a name with this one signature: the call goes
    // straight to `invoke`'s code (upvalue 1 is the OverloadSet).
    lua_CFunction direct = nullptr;
    int arity = 0;          // Lua arguments taken
    bool variadic = false;  // takes any number past `arity`
    std::shared_ptr<void> target;
    // For the reference: the types from the C++ signature, and what the binding
    // line wrote (string literals): parameter names "name, kind: string?" (a type
    // after a colon overrides the derived one; "-> T" at the end, the results)
    // and a one-line summary.
    const SignatureTypes* types = nullptr;
    const char* params = nullptr;
    const char* summary = nullptr;
};

// A name with its overloads (by arity, then by argument types).
struct OverloadSet {
    std::string name;  // full name used in error messages
    bool isMethod = false;
    std::vector<Callable> overloads;
};

struct PropertyInfo {
    std::string name;
    const char* summary = nullptr;  // one line, for the reference
    OverloadSet get;                // empty: write-only
    OverloadSet set;                // empty: read-only
};

struct ClassInfo {
    std::string name;               // dotted global path; empty until bound
    const char* summary = nullptr;  // one line, for the reference
    std::type_index type{typeid(void)};
    bool byValue = false;  // references returned to Lua are copied

    // Filled from the C++ type when the entry is made.
    const std::type_info& (*dynamicType)(void*) = nullptr;  // polymorphic types only
    const void* (*identity)(void*) = nullptr;               // most-derived address
    const std::shared_ptr<Engine::detail::ObjectAnchor>* (*anchorOf)(void*) = nullptr;  // engine objects
    std::size_t size = 0, align = 0;
    void (*copyInto)(void* dst, const void* src) = nullptr;  // copy-constructs at dst
    void (*moveInto)(void* dst, void* src) = nullptr;
    void (*destroy)(void* p) = nullptr;           // runs the destructor in place
    void* (*cloneHeap)(const void* p) = nullptr;  // new T(*p)
    void (*deleteHeap)(void* p) = nullptr;        // delete (T*)p

    struct BaseLink {
        ClassInfo* base;
        void* (*up)(void*);
        void* (*down)(void*);  // null unless the base is polymorphic
    };
    std::vector<BaseLink> bases;

    std::map<std::string, std::unique_ptr<OverloadSet>> methods;
    std::map<std::string, std::unique_ptr<PropertyInfo>> properties;
    std::map<std::string, std::unique_ptr<OverloadSet>> statics;
    std::map<std::string, std::unique_ptr<PropertyInfo>> staticProperties;
    std::unique_ptr<OverloadSet> constructors;
    struct Constant {
        std::string name;
        enum Kind { Integer, Number, String } kind;
        lua_Integer i = 0;
        lua_Number n = 0;
        std::string s;
        const char* summary = nullptr;
    };
    std::vector<Constant> constants;
    // Operators on instances ("__add", "__eq", "__tostring" ...), own or from a base.
    std::map<std::string, std::unique_ptr<OverloadSet>> metamethods;

    bool IsEngineObject() const { return anchorOf != nullptr; }
    const std::string& DisplayName() const { return name.empty() ? _typeName : name; }
    std::string _typeName;
};

namespace detail {

inline constexpr std::uint32_t kBoxMagic = 0x58424C45u;

// The payload of every host-object userdata.
struct Box {
    std::uint32_t magic = kBoxMagic;
    bool inlineValue = false;  // the object lives inside this userdata
    void* ptr = nullptr;       // the object, as an instance of `cls`
    const ClassInfo* cls = nullptr;
    std::shared_ptr<void> owner;                           // shared ownership, if any
    std::shared_ptr<Engine::detail::ObjectAnchor> anchor;  // engine objects: weak hold

    bool Gone() const { return anchor && anchor->object.load(std::memory_order_acquire) == nullptr; }
};

// The box at idx, or null if the value is not a host object.
Box* ToBox(lua_State* L, int idx);

// ptr (an instance of `from`) as an instance of `to`; null if `to` is not `from` or one of its bases.
void* Upcast(void* ptr, const ClassInfo* from, const ClassInfo* to);
bool IsA(const ClassInfo* from, const ClassInfo* to);

// Pushes a host object held by pointer (nil for null). Engine objects are held weakly,
// `owner` (if any) shares ownership. The same live object always pushes the same userdata.
void PushPointer(lua_State* L, void* ptr, const ClassInfo* cls, std::shared_ptr<void> owner = {});
// Pushes a copy (or a move) of *src that the new userdata owns.
void PushCopy(lua_State* L, const void* src, const ClassInfo* cls);
void PushMove(lua_State* L, void* src, const ClassInfo* cls);

// The object at idx as an instance of cls: null for nil or a gone engine object.
// Throws LuaTypeError for anything else that is not an instance.
void* ToPointer(lua_State* L, int idx, const ClassInfo* cls, const Box** boxOut = nullptr);

// The class metatable for this state, built on first use; pushes it.
void PushClassMetatable(lua_State* L, const ClassInfo* cls);
// Creates the global tables of every named class and enumeration registered so far.
void InstallClasses(lua_State* L);

}  // namespace detail

// A host object detached from any state (what a Value keeps for userdata).
struct ObjectRef {
    void* ptr = nullptr;
    const ClassInfo* cls = nullptr;
    std::shared_ptr<void> owner;
    std::shared_ptr<Engine::detail::ObjectAnchor> anchor;

    bool Gone() const { return anchor && anchor->object.load(std::memory_order_acquire) == nullptr; }
    // Null when gone or not an instance of cls.
    void* As(const ClassInfo* target) const { return Gone() ? nullptr : detail::Upcast(ptr, cls, target); }
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, lua_Integer>> values;
};

class ClassRegistry {
public:
    // The entry for T, made (unnamed) on first request.
    template <typename T>
    static ClassInfo& Get();
    static ClassInfo* Find(std::type_index type);
    static const std::vector<ClassInfo*>& All();
    static EnumInfo& Enum(std::type_index type);
    static const EnumInfo* FindEnum(std::type_index type);
    static const std::vector<EnumInfo*>& Enums();

private:
    static ClassInfo& Make(std::type_index type, void (*fill)(ClassInfo&));
};

namespace detail {
template <typename T>
void FillClass(ClassInfo& c) {
    c.type = typeid(T);
    c._typeName = typeid(T).name();
    if constexpr (std::is_polymorphic_v<T>) {
        c.dynamicType = [](void* p) -> const std::type_info& { return typeid(*static_cast<T*>(p)); };
        c.identity = [](void* p) -> const void* { return dynamic_cast<const void*>(static_cast<T*>(p)); };
    } else {
        c.identity = [](void* p) -> const void* { return p; };
    }
    if constexpr (std::is_base_of_v<Engine::Object, T>) {
        c.anchorOf = [](void* p) -> const std::shared_ptr<Engine::detail::ObjectAnchor>* {
            return &static_cast<const Engine::Object*>(static_cast<T*>(p))->Anchor();
        };
    }
    if constexpr (!std::is_abstract_v<T>) {
        c.size = sizeof(T);
        c.align = alignof(T);
        if constexpr (std::is_destructible_v<T>) c.destroy = [](void* p) { static_cast<T*>(p)->~T(); };
        if constexpr (std::is_copy_constructible_v<T>) {
            c.copyInto = [](void* d, const void* s) { new (d) T(*static_cast<const T*>(s)); };
            c.cloneHeap = [](const void* s) -> void* { return new T(*static_cast<const T*>(s)); };
        }
        if constexpr (std::is_move_constructible_v<T>)
            c.moveInto = [](void* d, void* s) { new (d) T(std::move(*static_cast<T*>(s))); };
        if constexpr (std::is_destructible_v<T>) c.deleteHeap = [](void* p) { delete static_cast<T*>(p); };
    }
}
}  // namespace detail

template <typename T>
ClassInfo& ClassRegistry::Get() {
    using U = std::remove_cv_t<T>;
    static ClassInfo& info = Make(typeid(U), &detail::FillClass<U>);
    return info;
}

}  // namespace Engine::Lua
