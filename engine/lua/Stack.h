/*
 * Moves values between C++ and Lua and builds the C functions through which Lua calls C++. A bound
 * function passes through Sig, which deduces its parameters, and MakeCallableFrom, which stores an
 * Invoker for it. At call time the Invoker turns stack slots into Arg objects, invokes the
 * function and hands the result to PushAny. Calls from C++ into Lua go the other way: the Table
 * and Function members push the referenced object and its operands, then read results with
 * GetOrZero. Conversions report failure by throwing, and the exception becomes a Lua error only
 * after the frames holding C++ objects have returned. Every route relies on exact stack positions,
 * so a new push must be matched in the index arithmetic and in the reserved slots.
 */
#pragma once
// Conversions between host values and Lua values (Stack<T>), the call machinery
// of bound functions, and the template members of the handles.
//
// Stack<T> has Push(L, value), Get(L, idx) (throws LuaTypeError) and Is(L, idx)
// (used to choose between overloads). Any class type without its own
// specialisation is a host object of a bound class.
#include <array>
#include <concepts>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/lua/Class.h"
#include "engine/lua/Handles.h"
#include "engine/lua/Value.h"

namespace Engine::Lua {

// Implemented by host objects that a Lua table stands behind (interface casts):
// pushing one pushes the table itself.
class TableBacked {
public:
    virtual ~TableBacked() = default;
    // Found by dynamic_cast when a pointer, shared_ptr or lvalue is pushed, so the pushed type has
    // to be polymorphic for the table to be noticed. The script then receives the table itself,
    // not a userdata wrapped around the host object.
    virtual const Table& BackingTable() const = 0;
};

// Host interfaces that a Lua table may implement (Table::Cast and arguments).
class CastRegistry {
public:
    using Factory = std::function<std::shared_ptr<void>(const Table&)>;
    // The typed factory is stored with its result erased to shared_ptr<void>. The entry is keyed
    // by typeid(I), and callers cast the result back to the same type they looked up, which is
    // what makes their static_pointer_cast valid.
    template <typename I>
    static void Register(std::function<std::shared_ptr<I>(const Table&)> make) {
        Add(typeid(I), [make = std::move(make)](const Table& t) -> std::shared_ptr<void> { return make(t); });
    }
    // Null means no factory is registered for the type. Callers use that both as a yes or no test
    // in Is and to choose between converting a table and raising an error.
    static const Factory* Find(std::type_index type);

private:
    static void Add(std::type_index type, Factory f);
};

// The second parameter exists for the enable_if specialisations below, which cover whole families
// such as integers, floats and enums.
template <typename T, typename Enable = void>
struct Stack;

namespace detail {

[[noreturn]] void ThrowExpected(lua_State* L, int idx, const char* expected);
std::string Demangle(const char* mangled);

// A conversion failure of one argument of a bound call (stack index `index`).
struct ArgError : LuaTypeError {
    // This is an absolute or relative stack index as passed to the conversion, not the argument's
    // ordinal, so whoever words the message has to allow for the base of the call.
    int index;
    ArgError(int i, const std::string& m) : LuaTypeError(m), index(i) {}
};
[[noreturn]] void ThrowNoClass(const ClassInfo* cls, const char* what);
std::string TypeName(const std::type_info& t);
[[noreturn]] void ThrowStackOverflow();
// lua_checkstack reports failure through its return value and raises nothing, so the failure can
// become a C++ exception that unwinds normally. Call it before pushing: the Lua API does not check
// for free slots itself.
inline void EnsureStack(lua_State* L, int extra) {
    if (!lua_checkstack(L, extra)) [[unlikely]]
        ThrowStackOverflow();
}

// kHostObject is declared only in the primary Stack template. A type with its own specialisation,
// such as std::string or std::vector, lacks the member, fails the requires clause and is treated
// as a plain value.
template <typename T>
// VarArgs is the rest of a call's arguments, never a host object.
concept HostClassConcept = std::is_class_v<T> && !std::is_same_v<T, VarArgs> && requires {
    Stack<T>::kHostObject;
};
template <typename T>
inline constexpr bool IsHostClass = HostClassConcept<T>;

template <typename T>
struct IsStdFunction : std::false_type {};
template <typename R, typename... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

template <typename T>
const ClassInfo* ClassOf() {
    return &ClassRegistry::Get<T>();
}

// The object at idx as T&; throws when it is nil, gone or of another class.
template <typename T>
T& ToRef(lua_State* L, int idx) {
    // The box is requested only to word the error. If the slot held a bound object that has since
    // gone, the message says so; otherwise the generic "expected" message is raised.
    const Box* box = nullptr;
    void* p = ToPointer(L, idx, ClassOf<T>(), &box);
    if (!p) {
        if (box && box->Gone())
            throw LuaTypeError(ClassOf<T>()->DisplayName() + " expected, got an object that is gone");
        ThrowExpected(L, idx, ClassOf<T>()->DisplayName().c_str());
    }
    return *static_cast<T*>(p);
}

// Pushes any host value. Lvalues of host classes are pushed by reference (the
// object itself) unless the class is bound by value; rvalues are moved in.
// Tuples push one value per element. Returns the number of values pushed.
template <typename X>
int PushAny(lua_State* L, X&& x);

}  // namespace detail

// ---- host objects ----------------------------------------------------------------

template <typename T, typename Enable>
struct Stack {
    // Types that no specialisation accepts end up here, for example a pointer to int. The
    // assertion turns them into one readable compile error.
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static constexpr bool kHostObject = true;
    // Copying is decided at run time by the class record: without a copyInto entry the push throws
    // before anything reaches the stack. The rvalue overload does the same with moveInto, so a
    // move-only class can still be returned by value.
    static void Push(lua_State* L, const T& v) {
        const ClassInfo* c = detail::ClassOf<T>();
        if (!c->copyInto) detail::ThrowNoClass(c, "cannot be copied into Lua");
        detail::PushCopy(L, &v, c);
    }
    static void Push(lua_State* L, T&& v) {
        const ClassInfo* c = detail::ClassOf<T>();
        if (!c->moveInto) detail::ThrowNoClass(c, "cannot be moved into Lua");
        detail::PushMove(L, &v, c);
    }
    // Returns a copy made from the object inside Lua. The constraint removes this member for types
    // that cannot be copied, while reference and pointer parameters still work because Arg does
    // not go through here for them.
    static T Get(lua_State* L, int idx) requires std::is_copy_constructible_v<T> {
        return detail::ToRef<T>(L, idx);
    }
    // Answers without throwing, as overload matching needs. IsA lets an object of a derived class
    // match a parameter of its base, and an object that is gone matches nothing.
    static bool Is(lua_State* L, int idx) {
        const detail::Box* b = detail::ToBox(L, idx);
        return b && !b->Gone() && detail::IsA(b->cls, detail::ClassOf<T>());
    }
};

template <typename T>
requires detail::IsHostClass<T>
struct Stack<T*> {
    // A null pointer makes the dynamic_cast yield null as well, so it falls through to
    // PushPointer. Constness is cast away, because one class record serves both T and const T.
    static void Push(lua_State* L, T* p) {
        if constexpr (std::is_polymorphic_v<T>) {
            if (auto* backed = dynamic_cast<const TableBacked*>(p)) {
                backed->BackingTable().Push(L);
                return;
            }
        }
        detail::PushPointer(L, const_cast<std::remove_cv_t<T>*>(p), detail::ClassOf<std::remove_cv_t<T>>());
    }
    // Nil and a missing argument both read as a null pointer, unlike ToRef, which throws for them.
    // A null coming back from ToPointer is passed on as it is.
    static T* Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        return static_cast<T*>(detail::ToPointer(L, idx, detail::ClassOf<std::remove_cv_t<T>>()));
    }
    // Tables are accepted here when an interface is registered, but Get does not convert them.
    // That is done by the pointer version of Arg, which has somewhere to keep the object the
    // factory makes.
    static bool Is(lua_State* L, int idx) {
        return lua_isnoneornil(L, idx) || Stack<std::remove_cv_t<T>>::Is(L, idx) ||
               (lua_type(L, idx) == LUA_TTABLE && CastRegistry::Find(typeid(std::remove_cv_t<T>)));
    }
};

template <typename T>
requires detail::IsHostClass<T>
struct Stack<std::shared_ptr<T>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        if constexpr (std::is_polymorphic_v<T>) {
            if (auto* backed = dynamic_cast<const TableBacked*>(p.get())) {
                backed->BackingTable().Push(L);
                return;
            }
        }
        using U = std::remove_cv_t<T>;
        // The second handle shares ownership with the caller's pointer, so the object stays alive
        // for as long as Lua's side holds that owner.
        detail::PushPointer(L, const_cast<U*>(p.get()), detail::ClassOf<U>(),
                            std::const_pointer_cast<U>(std::shared_ptr<T>(p)));
    }
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        using U = std::remove_cv_t<T>;
        if (lua_isnoneornil(L, idx)) return nullptr;
        // A table is never a boxed object, so it is dealt with first: with a registered factory it
        // becomes a new host object on each conversion, and without one the error names the class
        // that was expected.
        if (lua_type(L, idx) == LUA_TTABLE) {
            if (const auto* make = CastRegistry::Find(typeid(U)))
                return std::static_pointer_cast<T>((*make)(Table::FromStack(L, idx)));
            detail::ThrowExpected(L, idx, detail::ClassOf<U>()->DisplayName().c_str());
        }
        // The box supplies the owner for the aliasing constructor below. That constructor shares
        // the owner's count but points at p, so the result may be typed as a base class. With an
        // empty owner it is a non-null pointer with no count.
        const detail::Box* box = nullptr;
        void* p = detail::ToPointer(L, idx, detail::ClassOf<U>(), &box);
        if (!p) return nullptr;
        // Borrowed objects come back as handles that do not own them.
        return std::shared_ptr<T>(box->owner, static_cast<T*>(p));
    }
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
};

template <typename T>
struct Stack<Engine::Ref<T>> {
    static void Push(lua_State* L, const Engine::Ref<T>& r) { Stack<T*>::Push(L, r.Get()); }
    static Engine::Ref<T> Get(lua_State* L, int idx) { return Engine::Ref<T>(Stack<T*>::Get(L, idx)); }
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
};

// ---- plain values ------------------------------------------------------------------

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool b) { lua_pushboolean(L, b); }
    // Lua truthiness applies and nothing is refused: nil, false and a missing argument give false,
    // while 0 and the empty string give true. Is accepts only real booleans, so overload choice is
    // stricter than conversion.
    static bool Get(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
};

template <typename I>
struct Stack<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    // An unsigned 64-bit value above the signed maximum appears negative in Lua. For example
    // 18446744073709551615 is pushed as -1, and Get casts -1 back to the same value.
    static void Push(lua_State* L, I v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    static I Get(lua_State* L, int idx) {
        int ok = 0;
        // Lua converts more than integers here: 3, 3.0 and the string "10" succeed, while 3.5 and
        // "abc" do not. The type query afterwards separates a number with a fraction from a value
        // of the wrong kind, so each gets its own message.
        lua_Integer v = lua_tointegerx(L, idx, &ok);
        if (!ok) {
            if (lua_type(L, idx) == LUA_TNUMBER) throw LuaTypeError("number has no integer representation");
            detail::ThrowExpected(L, idx, "integer");
        }
        // Types narrower than lua_Integer are checked before the cast, which would otherwise wrap
        // silently. For an 8-bit unsigned type the limits are 0 and 255, so 300 throws "integer
        // 300 out of range" and does not become 44.
        if constexpr (sizeof(I) < sizeof(lua_Integer)) {
            if (v < static_cast<lua_Integer>(std::numeric_limits<I>::min()) ||
                v > static_cast<lua_Integer>(std::numeric_limits<I>::max()))
                throw LuaTypeError("integer " + std::to_string(v) + " out of range");
        } else if constexpr (std::is_unsigned_v<I> && sizeof(I) == sizeof(lua_Integer)) {
            // Unsigned 64-bit values travel as their bit pattern, so they stay exact.
        }
        return static_cast<I>(v);
    }
    // Numeric strings are refused here although Get would convert them, so with overloads for
    // integer and string the argument "10" picks the string one. A float such as 3.0 still matches
    // because it has an exact integer value.
    static bool Is(lua_State* L, int idx) {
        if (lua_isinteger(L, idx)) return true;
        if (lua_type(L, idx) != LUA_TNUMBER) return false;
        int ok = 0;
        lua_tointegerx(L, idx, &ok);
        return ok != 0;
    }
};

template <typename F>
struct Stack<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static void Push(lua_State* L, F v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static F Get(lua_State* L, int idx) {
        int ok = 0;
        lua_Number v = lua_tonumberx(L, idx, &ok);
        if (!ok) detail::ThrowExpected(L, idx, "number");
        return static_cast<F>(v);
    }
    // An integer such as 3 matches here as well as in the integer specialisation, whereas 3.5
    // matches only here. Overloads that differ just in integer against float are therefore both
    // candidates for 3.
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

// Enumerations travel as their underlying type and take over its range check. No test is made that
// the number is one of the named enumerators, so a function receiving an enum can see an unnamed
// value.
template <typename E>
struct Stack<E, std::enable_if_t<std::is_enum_v<E>>> {
    using U = std::underlying_type_t<E>;
    static void Push(lua_State* L, E v) { Stack<U>::Push(L, static_cast<U>(v)); }
    static E Get(lua_State* L, int idx) { return static_cast<E>(Stack<U>::Get(L, idx)); }
    static bool Is(lua_State* L, int idx) { return Stack<U>::Is(L, idx); }
};

template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
    static std::string Get(lua_State* L, int idx) {
        // The type test has to come first, since lua_tolstring returns null for anything but a
        // string or a number. A number is converted in place, changing the stack slot itself into
        // a string. The length is read separately so that embedded zero bytes survive.
        int t = lua_type(L, idx);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowExpected(L, idx, "string");
        std::size_t n = 0;
        const char* p = lua_tolstring(L, idx, &n);
        return std::string(p, n);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

// Views stay valid while the Lua string stays on the stack (the length of a bound call).
template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view s) { lua_pushlstring(L, s.data(), s.size()); }
    // For a number the view points into the string that lua_tolstring has just written into the
    // same slot, so the stack slot is what keeps the characters alive in that case too.
    static std::string_view Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowExpected(L, idx, "string");
        std::size_t n = 0;
        const char* p = lua_tolstring(L, idx, &n);
        return std::string_view(p, n);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

template <>
struct Stack<const char*> {
    static void Push(lua_State* L, const char* s) {
        if (s)
            lua_pushstring(L, s);
        else
            lua_pushnil(L);
    }
    // Nil maps to a null pointer and back. Otherwise the pointer refers to memory owned by Lua,
    // and as no length travels with it, a reader stops at the first zero byte.
    static const char* Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        int t = lua_type(L, idx);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowExpected(L, idx, "string");
        return lua_tostring(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        return lua_isnoneornil(L, idx) || lua_type(L, idx) == LUA_TSTRING;
    }
};
// Only Push exists, so a char* can be a result or an argument passed to Lua, but a bound function
// with a char* parameter does not compile.
template <>
struct Stack<char*> {
    static void Push(lua_State* L, const char* s) { Stack<const char*>::Push(L, s); }
};

// Byte strings travel as Lua strings.
template <>
struct Stack<std::vector<std::uint8_t>> {
    static void Push(lua_State* L, const std::vector<std::uint8_t>& b) {
        lua_pushlstring(L, reinterpret_cast<const char*>(b.data()), b.size());
    }
    static std::vector<std::uint8_t> Get(lua_State* L, int idx) {
        std::string_view s = Stack<std::string_view>::Get(L, idx);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
};

template <>
struct Stack<void*> {
    static void Push(lua_State* L, void* p) { lua_pushlightuserdata(L, p); }
    // Get accepts full userdata as well, returning the address of its block, and gives null for
    // any other type without an error. Is matches light userdata only.
    static void* Get(lua_State* L, int idx) { return lua_touserdata(L, idx); }
    static bool Is(lua_State* L, int idx) { return lua_islightuserdata(L, idx); }
};

template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
    static std::nullptr_t Get(lua_State*, int) { return nullptr; }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx); }
};
template <>
struct Stack<Nil> {
    static void Push(lua_State* L, Nil) { lua_pushnil(L); }
    static Nil Get(lua_State*, int) { return {}; }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx); }
};

template <>
struct Stack<Value> {
    static void Push(lua_State* L, const Value& v) { v.Push(L); }
    static Value Get(lua_State* L, int idx) { return Value::FromStack(L, idx); }
    static bool Is(lua_State*, int) { return true; }
};

template <>
struct Stack<Reference> {
    static void Push(lua_State* L, const Reference& r) { r.Push(L); }
    static Reference Get(lua_State* L, int idx) { return Reference::FromStack(L, idx); }
    static bool Is(lua_State*, int) { return true; }
};

template <>
struct Stack<Table> {
    static void Push(lua_State* L, const Table& t) { t.Push(L); }
    // Nil passes the check and reaches FromStack, and Is agrees, so a Table parameter can be given
    // nil in a matched call. Any other non-table value is refused before a handle is made.
    static Table Get(lua_State* L, int idx) {
        if (!lua_isnoneornil(L, idx) && lua_type(L, idx) != LUA_TTABLE)
            detail::ThrowExpected(L, idx, "table");
        return Table::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        return lua_isnoneornil(L, idx) || lua_type(L, idx) == LUA_TTABLE;
    }
};

namespace detail {
bool IsCallable(lua_State* L, int idx);
}

template <>
struct Stack<Function> {
    static void Push(lua_State* L, const Function& f) { f.Push(L); }
    static Function Get(lua_State* L, int idx) {
        if (!lua_isnoneornil(L, idx) && !detail::IsCallable(L, idx))
            detail::ThrowExpected(L, idx, "function");
        return Function::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || detail::IsCallable(L, idx); }
};

template <typename T>
struct Stack<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Stack<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
    // Absence is decided by nil alone, not by truthiness, so an optional<bool> keeps three states:
    // nil gives nullopt, while false gives an optional that holds false.
    static std::optional<T> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Stack<T>::Get(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::Is(L, idx); }
};

// Byte vectors are excluded because they have their own specialisation and become strings, not
// tables of numbers.
template <typename T, typename A>
requires(!std::is_same_v<T, std::uint8_t>) struct Stack<std::vector<T, A>> {
    static void Push(lua_State* L, const std::vector<T, A>& v) {
        detail::EnsureStack(L, 3);
        lua_createtable(L, static_cast<int>(v.size()), 0);
        lua_Integer i = 0;
        for (const auto& e : v) {
            detail::PushAny(L, e);
            // lua_rawseti pops the element, leaving the table on top for the next round. The
            // counter is raised before use because Lua arrays begin at 1: the vector {7, 8}
            // becomes t[1] = 7 and t[2] = 8.
            lua_rawseti(L, -2, ++i);
        }
    }
    static std::vector<T, A> Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) detail::ThrowExpected(L, idx, "table");
        // Elements are pushed during the loop, which shifts negative indices: an idx of -1 would
        // then name the element and no longer the table. The absolute index stays fixed.
        idx = lua_absindex(L, idx);
        detail::EnsureStack(L, 3);
        std::vector<T, A> out;
        // The raw length ignores any __len metamethod. A nil inside that length is converted like
        // any other element, so it throws for integers and becomes null for host pointers.
        lua_Unsigned n = lua_rawlen(L, idx);
        out.reserve(n);
        for (lua_Unsigned i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
            out.push_back(Stack<T>::Get(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    // Only the container type is tested, not its elements. Overloads taking a vector<int>, a
    // vector<string> or a map all match the same table, so they cannot be told apart by Is.
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
};

namespace detail {
template <typename M>
struct MapStack {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static void Push(lua_State* L, const M& m) {
        EnsureStack(L, 4);
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            PushAny(L, k);
            PushAny(L, v);
            // Takes the value from the top and the key below it, so the key must be pushed first.
            // Both are popped, and the table is on top again for the next pair.
            lua_rawset(L, -3);
        }
    }
    static M Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) ThrowExpected(L, idx, "table");
        idx = lua_absindex(L, idx);
        EnsureStack(L, 4);
        M out;
        // The guard restores the stack when a key or value conversion throws halfway through the
        // walk, when a key and other values are still pushed.
        StackGuard g(L);
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            // Convert copies so that string conversion never touches the key lua_next needs.
            lua_pushvalue(L, -2);
            // After the copy the stack holds key, value, key copy from the bottom up, so -1 is the
            // copy and -2 the value. Popping two leaves the original key for lua_next. Keys that
            // become equal after conversion, such as 1 and "1" in a string map, are not merged:
            // emplace keeps the first one visited.
            K k = Stack<K>::Get(L, -1);
            V v = Stack<V>::Get(L, -2);
            out.emplace(std::move(k), std::move(v));
            lua_pop(L, 2);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
};
}  // namespace detail

template <typename K, typename V, typename C, typename A>
struct Stack<std::map<K, V, C, A>> : detail::MapStack<std::map<K, V, C, A>> {};
template <typename K, typename V, typename H, typename E, typename A>
struct Stack<std::unordered_map<K, V, H, E, A>> : detail::MapStack<std::unordered_map<K, V, H, E, A>> {};

// ---- callables ---------------------------------------------------------------------

template <typename... T>
struct TypeList {};

namespace detail {

// Reads the signature from the operator() of a lambda or functor and drops its class, because the
// functor object is not something Lua passes. An overloaded or generic operator() has no single
// address and does not compile here.
template <typename F>
struct FunctorSig;
template <typename R, typename C, typename... A>
struct FunctorSig<R (C::*)(A...)> {
    using Ret = R;
    using Args = TypeList<A...>;
};
template <typename R, typename C, typename... A>
struct FunctorSig<R (C::*)(A...) const> : FunctorSig<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct FunctorSig<R (C::*)(A...) noexcept> : FunctorSig<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct FunctorSig<R (C::*)(A...) const noexcept> : FunctorSig<R (C::*)(A...)> {};

// Ret and Args (the Lua-facing parameter list: `self` first for member functions).
template <typename F>
struct Sig : FunctorSig<decltype(&F::operator())> {};
template <typename R, typename... A>
struct Sig<R (*)(A...)> {
    using Ret = R;
    using Args = TypeList<A...>;
};
template <typename R, typename... A>
struct Sig<R (*)(A...) noexcept> : Sig<R (*)(A...)> {};
// A member function gains its object as the first parameter, so Lua has to pass the instance in
// the first slot. Since this is a reference, a nil instance is refused by the conversion, never
// dereferenced.
template <typename R, typename C, typename... A>
struct Sig<R (C::*)(A...)> {
    using Ret = R;
    using Args = TypeList<C&, A...>;
};
template <typename R, typename C, typename... A>
struct Sig<R (C::*)(A...) const> {
    using Ret = R;
    using Args = TypeList<const C&, A...>;
};
template <typename R, typename C, typename... A>
struct Sig<R (C::*)(A...) noexcept> : Sig<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct Sig<R (C::*)(A...) const noexcept> : Sig<R (C::*)(A...) const> {};
template <typename R, typename C, typename... A>
struct Sig<R (C::*)(A...)&> : Sig<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct Sig<R (C::*)(A...) const&> : Sig<R (C::*)(A...) const> {};

// How many Lua arguments a parameter takes.
template <typename P>
inline constexpr int kSlots =
    std::is_same_v<std::decay_t<P>, lua_State*> || std::is_same_v<std::decay_t<P>, VarArgs> ? 0 : 1;

// Holds one converted argument for the length of a call.
template <typename P, typename = void>
struct Arg {
    using D = std::remove_cvref_t<P>;
    // Reference parameters bind to this copy, which is why the Arg must outlive the call;
    // Invoker::Run keeps all of them in a tuple for that purpose.
    D v;
    Arg(lua_State* L, int idx) : v(Stack<D>::Get(L, idx)) {}
    // Takes a value that ConvertArg has already read and checked, so the stack is not read a
    // second time.
    Arg(std::in_place_t, D value) : v(value) {}
    // A parameter that is not an lvalue reference receives the stored value by move, so get may be
    // called only once per call.
    decltype(auto) get() {
        if constexpr (std::is_lvalue_reference_v<P>)
            return static_cast<P>(v);
        else
            return std::move(v);
    }
    static bool Is(lua_State* L, int idx) { return Stack<D>::Is(L, idx); }
};

// Host objects by value or reference: no copy unless the parameter is a value.
template <typename P>
struct Arg<P, std::enable_if_t<IsHostClass<std::remove_cvref_t<P>>>> {
    using D = std::remove_cvref_t<P>;
    std::shared_ptr<D> keep;  // a table cast to the interface, alive for the call
    D* p;
    Arg(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TTABLE && CastRegistry::Find(typeid(D))) {
            keep = Stack<std::shared_ptr<D>>::Get(L, idx);
            p = keep.get();
        } else {
            // Nil cannot become a reference, so ToRef throws for it; a function that wants to
            // allow nil takes a pointer.
            p = &ToRef<D>(L, idx);
        }
    }
    // An lvalue reference is the object that Lua holds, so changes made by the callee are visible
    // to the script. An rvalue reference leaves Lua's object in its moved-from state, and only a
    // by-value parameter makes a copy.
    decltype(auto) get() {
        if constexpr (std::is_lvalue_reference_v<P>)
            return static_cast<P>(*p);
        else if constexpr (std::is_rvalue_reference_v<P>)
            return std::move(*p);
        else
            return D(*p);
    }
    static bool Is(lua_State* L, int idx) {
        return Stack<D>::Is(L, idx) || (lua_type(L, idx) == LUA_TTABLE && CastRegistry::Find(typeid(D)));
    }
};

// Host pointers; a table cast to an interface is kept alive for the call.
template <typename P>
struct Arg<P,
           std::enable_if_t<std::is_pointer_v<std::remove_cvref_t<P>> &&
                            IsHostClass<std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<P>>>>>> {
    using T = std::remove_pointer_t<std::remove_cvref_t<P>>;
    using U = std::remove_cv_t<T>;
    std::shared_ptr<T> keep;
    T* p = nullptr;
    Arg(lua_State* L, int idx) {
        // A table without a registered interface throws inside the shared_ptr conversion. The
        // object made for a registered one is released when this Arg is destroyed, so the callee
        // must not store the raw pointer beyond the call.
        if (lua_type(L, idx) == LUA_TTABLE) {
            keep = Stack<std::shared_ptr<T>>::Get(L, idx);
            p = keep.get();
        } else {
            p = Stack<T*>::Get(L, idx);
        }
    }
    T* get() { return p; }
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
};

// Takes no Lua argument: kSlots is 0 for it, so the parameter after it reads the same index. A
// function can therefore ask for the state at any position without shifting its arguments.
template <>
struct Arg<lua_State*> {
    lua_State* L;
    Arg(lua_State* l, int) : L(l) {}
    lua_State* get() { return L; }
    static bool Is(lua_State*, int) { return true; }
};

template <typename P>
struct Arg<P, std::enable_if_t<std::is_same_v<std::remove_cvref_t<P>, VarArgs>>> {
    VarArgs v;
    Arg(lua_State* L, int idx) {
        // Collects from idx up to the current top. When no further arguments were passed, idx is
        // already past the top and the list stays empty.
        int top = lua_gettop(L);
        for (int i = idx; i <= top; ++i)
            v.values.push_back(Value::FromStack(L, i));
    }
    decltype(auto) get() {
        if constexpr (std::is_lvalue_reference_v<P>)
            return static_cast<P>(v);
        else
            return std::move(v);
    }
    static bool Is(lua_State*, int) { return true; }
};

// Gives each parameter's distance from the first argument, with the total in the last element. For
// (int, lua_State*, string) the result is 0, 1, 1, 2: the string shares offset 1 with the state,
// which uses no slot, and the arity is 2.
template <typename... P>
constexpr std::array<int, sizeof...(P) + 1> Offsets() {
    std::array<int, sizeof...(P) + 1> out{};
    int i = 0, at = 0;
    ((out[i++] = at, at += kSlots<P>), ...);
    out[i] = at;
    return out;
}

template <typename... P>
constexpr bool EndsVariadic() {
    if constexpr (sizeof...(P) == 0)
        return false;
    else
        return std::is_same_v<std::remove_cvref_t<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>>,
                              VarArgs>;
}

template <typename T>
struct IsTuple : std::false_type {};
template <typename... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
template <typename T>
struct TupleTypes;
template <typename... T>
struct TupleTypes<std::tuple<T...>> {
    using type = TypeList<T...>;
};

template <typename X>
int PushAny(lua_State* L, X&& x) {
    using D = std::decay_t<X>;
    // A tuple pushes its elements next to each other and not as a table, which is how a function
    // returns several Lua values. An empty tuple pushes nothing and returns 0.
    if constexpr (IsTuple<D>::value) {
        return std::apply([L](auto&&... e) { return (0 + ... + PushAny(L, std::forward<decltype(e)>(e))); },
                          std::forward<X>(x));
    } else if constexpr (IsHostClass<D>) {
        if constexpr (std::is_lvalue_reference_v<X>) {
            if constexpr (std::is_polymorphic_v<D>) {
                if (auto* backed = dynamic_cast<const TableBacked*>(&x)) {
                    backed->BackingTable().Push(L);
                    return 1;
                }
            }
            const ClassInfo* c = ClassOf<D>();
            // Classes not bound by value are pushed as a handle to the very object, with no owner
            // passed along, so its lifetime remains the host's business. Classes bound by value
            // are copied.
            if (!c->byValue) {
                PushPointer(L, const_cast<D*>(&x), c);
                return 1;
            }
            Stack<D>::Push(L, static_cast<const D&>(x));
        } else {
            Stack<D>::Push(L, std::move(x));
        }
        return 1;
    } else if constexpr (std::is_pointer_v<D> && IsHostClass<std::remove_cv_t<std::remove_pointer_t<D>>>) {
        Stack<std::remove_cv_t<std::remove_pointer_t<D>>*>::Push(L, x);
        return 1;
    } else {
        Stack<D>::Push(L, x);
        return 1;
    }
}

// Adds the stack index to a conversion failure. ArgError derives from LuaTypeError, so its handler
// has to stand first; otherwise an index already recorded would be replaced by this one.
template <typename P>
[[gnu::noinline]] Arg<P> ConvertArgSlow(lua_State* L, int idx) {
    try {
        return Arg<P>(L, idx);
    } catch (const ArgError&) {
        throw;
    } catch (const LuaTypeError& e) {
        throw ArgError(idx, e.Message());
    }
}

// A number that converts is read inline; every other value, and every refusal
// with its wording, takes the general conversion.
template <typename P>
inline Arg<P> ConvertArg(lua_State* L, int idx) {
    using D = std::remove_cvref_t<P>;
    // Mirrors the rules of the integer Stack::Get, and both must change together. With an 8-bit
    // unsigned parameter, 200 is returned here, while 300 leaves fits false and falls to the slow
    // path, which throws the range message.
    if constexpr (std::is_integral_v<D> && !std::is_same_v<D, bool>) {
        int ok = 0;
        lua_Integer v = lua_tointegerx(L, idx, &ok);
        bool fits = true;
        if constexpr (sizeof(D) < sizeof(lua_Integer))
            fits = v >= static_cast<lua_Integer>(std::numeric_limits<D>::min()) &&
                   v <= static_cast<lua_Integer>(std::numeric_limits<D>::max());
        if (ok && fits) [[likely]]
            return Arg<P>(std::in_place, static_cast<D>(v));
    } else if constexpr (std::is_floating_point_v<D>) {
        int ok = 0;
        lua_Number v = lua_tonumberx(L, idx, &ok);
        if (ok) [[likely]]
            return Arg<P>(std::in_place, static_cast<D>(v));
    }
    return ConvertArgSlow<P>(L, idx);
}

// The error message of a failed bound call of `set` (the exception being
// handled), pushed; returns -1. Same wording as SafeDispatch.
int PushCallError(lua_State* L, const OverloadSet& set, int base) noexcept;
int SafeDispatch(lua_State* L, const OverloadSet& set, int base) noexcept;

template <typename F, typename R, typename... P>
struct Invoker {
    static int Invoke(lua_State* L, const Callable& c, int base) {
        // The stored pointer has lost its type. The cast holds because MakeCallableFrom creates
        // the target as F and installs the Invoker for that same F.
        F& f = *static_cast<F*>(c.target.get());
        return Run(L, f, base, std::index_sequence_for<P...>{});
    }
    // A name whose only overload is this one. Should overloads be added later,
    // the call takes the general dispatch.
    static int Direct(lua_State* L) {
        const auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
        // With a single overload Matches is not consulted: surplus arguments are ignored, and a
        // missing one is seen as none by its conversion, which throws or yields its empty value.
        int r = set->overloads.size() == 1 ? TryInvoke(L, *set) : SafeDispatch(L, *set, 1);
        // lua_error does not return and, in a Lua built as C, jumps past destructors. TryInvoke
        // has returned by now, so the converted arguments are already destroyed.
        if (r < 0) return lua_error(L);  // raised from a frame without C++ objects
        return r;
    }
    // No exception may leave this function, since the frames above it belong to the Lua
    // interpreter. Everything caught is turned into a pushed message and a negative result.
    static int TryInvoke(lua_State* L, const OverloadSet& set) noexcept {
        try {
            return Invoke(L, set.overloads.front(), 1);
        } catch (...) {
            return PushCallError(L, set, 1);
        }
    }
    template <std::size_t... I>
    static int Run(lua_State* L, F& f, [[maybe_unused]] int base, std::index_sequence<I...>) {
        constexpr auto off = Offsets<P...>();
        // Brace initialisation converts strictly from left to right, so the first bad argument is
        // the one reported. All conversions finish before the function runs, so a bad last
        // argument means that no side effect of the call has happened.
        std::tuple<Arg<P>...> args{ConvertArg<P>(L, base + off[I])...};
        (void)off;
        if constexpr (std::is_void_v<R>) {
            std::invoke(f, std::get<I>(args).get()...);
            return 0;
        } else {
            // Naming R explicitly keeps its reference kind: a T& result is pushed as the object
            // itself, a T result is moved into Lua. The arguments are still alive here, so a
            // returned view into one of them is valid while it is pushed.
            return PushAny<R>(L, std::invoke(f, std::get<I>(args).get()...));
        }
    }
    // The count must equal the arity, or reach it for a variadic function. With (int, VarArgs) the
    // arity is 1, so three arguments match and none does not. An optional last parameter still
    // counts, so where this test is used it has to be passed as nil.
    static bool Matches(lua_State* L, int base, int count) {
        constexpr auto off = Offsets<P...>();
        constexpr int arity = off[sizeof...(P)];
        if (EndsVariadic<P...>() ? count < arity : count != arity) return false;
        return MatchAll(L, base, std::index_sequence_for<P...>{});
    }
    template <std::size_t... I>
    static bool MatchAll([[maybe_unused]] lua_State* L, [[maybe_unused]] int base,
                         std::index_sequence<I...>) {
        constexpr auto off = Offsets<P...>();
        (void)off;
        // Stops at the first argument that does not fit. No value is converted for the call, so
        // testing a candidate that is then rejected runs no factory and copies no object.
        return (true && ... && Arg<P>::Is(L, base + off[I]));
    }
};

// ---- Lua type names (the reference and editor annotations) ----

template <typename T>
std::string LuaTypeName();

// "T?" unless it already allows nil.
std::string NullableType(std::string t);
// The Lua name of a bound class; a class never bound reaches Lua as a bare userdata.
inline std::string BoundName(const ClassInfo* c) {
    return c->name.empty() ? "userdata" : c->name;
}
// The Lua name of a bound enumeration, or "integer".
std::string EnumTypeName(std::type_index type);

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVectorOf : std::false_type {};
template <typename T, typename A>
struct IsVectorOf<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsMapOf : std::false_type {};
template <typename K, typename V, typename C, typename A>
struct IsMapOf<std::map<K, V, C, A>> : std::true_type {};
template <typename K, typename V, typename H, typename E, typename A>
struct IsMapOf<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <typename T>
struct IsHandle : std::false_type {};
template <typename T>
struct IsHandle<std::shared_ptr<T>> : std::true_type {};
template <typename T>
struct IsHandle<Engine::Ref<T>> : std::true_type {};
template <typename T>
struct HandleTarget;
template <typename T>
struct HandleTarget<std::shared_ptr<T>> {
    using type = std::remove_cv_t<T>;
};
template <typename T>
struct HandleTarget<Engine::Ref<T>> {
    using type = std::remove_cv_t<T>;
};
template <typename F>
struct FunType;
template <typename R, typename... A>
struct FunType<std::function<R(A...)>> {
    // Builds an annotation with numbered parameter names. For function<int(bool, double)> the
    // result is "fun(arg1: boolean, arg2: number): integer"; a void result leaves the last part
    // out.
    static std::string Name() {
        std::string out = "fun(";
        int i = 0;
        ((out += (i ? ", arg" : "arg") + std::to_string(i + 1) + ": " + LuaTypeName<A>(), ++i), ...);
        out += ")";
        if constexpr (!std::is_void_v<R>) out += ": " + LuaTypeName<R>();
        return out;
    }
};

// A conversion may name its Lua type itself: `static constexpr const char* kLuaType`.
template <typename D>
concept NamesLuaType = requires {
    { Stack<D>::kLuaType } -> std::convertible_to<const char*>;
};

// The order of the branches matters. A name given by the conversion itself wins over everything,
// bool is tested before the integers because it is an integral type, and byte vectors are tested
// before vectors in general, so that they read as "string".
template <typename T>
std::string LuaTypeName() {
    using D = std::remove_cvref_t<T>;
    if constexpr (NamesLuaType<D>) {
        return Stack<D>::kLuaType;
    } else if constexpr (std::is_same_v<D, bool>) {
        return "boolean";
    } else if constexpr (std::is_same_v<D, VarArgs>) {
        return "...";
    } else if constexpr (std::is_enum_v<D>) {
        return EnumTypeName(typeid(D));
    } else if constexpr (std::is_integral_v<D>) {
        return "integer";
    } else if constexpr (std::is_floating_point_v<D>) {
        return "number";
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                         std::is_same_v<D, std::vector<std::uint8_t>>) {
        return "string";
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        return "string?";
    } else if constexpr (std::is_same_v<D, Value> || std::is_same_v<D, Reference>) {
        return "any";
    } else if constexpr (std::is_same_v<D, Table>) {
        return "table";
    } else if constexpr (std::is_same_v<D, Function>) {
        return "function";
    } else if constexpr (std::is_same_v<D, std::nullptr_t> || std::is_same_v<D, Nil>) {
        return "nil";
    } else if constexpr (std::is_same_v<D, void*>) {
        return "lightuserdata";
    } else if constexpr (std::is_same_v<D, lua_State*>) {
        return "thread";  // never listed: the state is not a Lua argument
    } else if constexpr (IsOptional<D>::value) {
        return NullableType(LuaTypeName<typename D::value_type>());
    } else if constexpr (IsStdFunction<D>::value) {
        return FunType<D>::Name();
    } else if constexpr (IsVectorOf<D>::value) {
        std::string e = LuaTypeName<typename D::value_type>();
        // An element name containing a space, question mark, parenthesis or comma is wrapped so
        // that the brackets apply to all of it. A vector<int> gives "integer[]", while a vector of
        // callbacks taking one int gives "(fun(arg1: integer))[]".
        bool simple = e.find_first_of(" ?(,") == std::string::npos;
        return (simple ? e : "(" + e + ")") + "[]";
    } else if constexpr (IsMapOf<D>::value) {
        return "table<" + LuaTypeName<typename D::key_type>() + ", " +
               LuaTypeName<typename D::mapped_type>() + ">";
    } else if constexpr (IsHandle<D>::value) {
        return NullableType(LuaTypeName<typename HandleTarget<D>::type>());
    } else if constexpr (std::is_pointer_v<D> && IsHostClass<std::remove_cv_t<std::remove_pointer_t<D>>>) {
        return NullableType(BoundName(ClassOf<std::remove_cv_t<std::remove_pointer_t<D>>>()));
    } else if constexpr (IsHostClass<D>) {
        return BoundName(ClassOf<D>());
    } else {
        return "any";
    }
}

template <typename P>
inline constexpr bool kIsLuaState = std::is_same_v<std::decay_t<P>, lua_State*>;

// Stores function pointers, not finished strings, so the array can be built at compile time while
// class names are looked up when they are asked for. VarArgs is listed although it uses no slot:
// (lua_State*, int, VarArgs) has two entries but an arity of 1.
template <typename... P>
constexpr auto ParamTypeArray() {
    constexpr std::size_t n = (std::size_t{0} + ... + (kIsLuaState<P> ? 0 : 1));
    std::array<LuaTypeNameFn, n> out{};
    [[maybe_unused]] std::size_t i = 0;
    ((kIsLuaState<P> ? void() : void(out[i++] = &LuaTypeName<P>)), ...);
    return out;
}

// Matches what PushAny returns for the same type: no entry for void, one per element for a tuple,
// and one for anything else.
template <typename R>
constexpr auto ResultTypeArray() {
    if constexpr (std::is_void_v<R>) {
        return std::array<LuaTypeNameFn, 0>{};
    } else if constexpr (IsTuple<std::decay_t<R>>::value) {
        return []<typename... E>(TypeList<E...>) {
            return std::array<LuaTypeNameFn, sizeof...(E)>{&LuaTypeName<E>...};
        }(typename TupleTypes<std::decay_t<R>>::type{});
    } else {
        return std::array<LuaTypeNameFn, 1>{&LuaTypeName<R>};
    }
}

// The arrays are static, so the raw pointers in value, and the pointer to value kept in each
// Callable, remain valid for the whole program.
template <typename R, typename... P>
struct SignatureOf {
    static constexpr auto params = ParamTypeArray<P...>();
    static constexpr auto results = ResultTypeArray<R>();
    static constexpr SignatureTypes value{params.data(), static_cast<int>(params.size()), results.data(),
                                          static_cast<int>(results.size())};
};

template <typename F, typename R, typename... P>
Callable MakeCallableFrom(F f, TypeList<P...>) {
    Callable c;
    c.invoke = &Invoker<F, R, P...>::Invoke;
    c.matches = &Invoker<F, R, P...>::Matches;
    c.direct = &Invoker<F, R, P...>::Direct;
    // Arity counts Lua slots and not C++ parameters: a lua_State* or a VarArgs parameter adds
    // nothing to it.
    c.arity = Offsets<P...>()[sizeof...(P)];
    c.variadic = EndsVariadic<P...>();
    c.target = std::make_shared<F>(std::move(f));
    c.types = &SignatureOf<R, P...>::value;
    return c;
}

// A callable with the Lua-facing signature deduced from F.
template <typename F>
Callable MakeCallable(F f) {
    using S = Sig<F>;
    return MakeCallableFrom<F, typename S::Ret>(std::move(f), typename S::Args{});
}

// Runs one call of a set (choosing the overload) and turns every C++ exception into
// an error message on the stack. Returns the result count, or -1 with the message
// pushed: the caller then raises it with lua_error from a frame without C++ objects.
int SafeDispatch(lua_State* L, const OverloadSet& set, int base) noexcept;
// The C function of every bound name: upvalue 1 is its OverloadSet.
int DispatchClosure(lua_State* L);
// Pushes a C closure that dispatches `set` (which must outlive the state).
void PushOverloadSet(lua_State* L, const OverloadSet* set);

// std::function values pushed into Lua: a userdata holding the callable.
struct FunctionHolder {
    std::uint32_t magic;
    // Records the exact std::function type, which Stack<std::function>::Get compares before
    // casting the untyped target back. Without that comparison, a callback of another signature
    // would be read as the wrong type.
    std::type_index type;
    OverloadSet set;
};
void PushFunctionHolder(lua_State* L, std::type_index type, Callable c, const char* name);
// The holder behind a pushed callback, or null.
FunctionHolder* ToFunctionHolder(lua_State* L, int idx);

// A named functor type is used here, not a lambda, so that Stack<std::function>::Push can
// recognise it through target and push the original Lua function again.
template <typename R, typename... A>
struct LuaCallback {
    Function fn;
    R operator()(A... a) const {
        if constexpr (std::is_void_v<R>)
            fn.Action(std::forward<A>(a)...);
        else
            return fn.template Func<R>(std::forward<A>(a)...);
    }
};

template <typename T>
T GetOrZeroSlow(lua_State* L, int idx) {
    // Nil gives zero, false or the empty string for these types. The others follow their own
    // Stack::Get: a pointer or optional becomes empty, while a vector refuses nil and throws.
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>) {
        if (lua_isnoneornil(L, idx)) return T{};
    }
    return Stack<T>::Get(L, idx);
}

// The value at idx, with nil read as the zero value for plain types.
template <typename T>
[[gnu::always_inline]] inline T GetOrZero(lua_State* L, int idx) {
    // Limited to integers at least as wide as lua_Integer, since narrower ones need the range
    // check in Stack::Get. Nil fails lua_tointegerx and goes to the slow path, which returns 0.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) >= sizeof(lua_Integer)) {
        // The common case first and inline: an integer, with no type query before it.
        int ok = 0;
        lua_Integer v = lua_tointegerx(L, idx, &ok);
        if (ok) [[likely]]
            return static_cast<T>(v);
    }
    return GetOrZeroSlow<T>(L, idx);
}

}  // namespace detail

template <typename R, typename... A>
struct Stack<std::function<R(A...)>> {
    using Fn = std::function<R(A...)>;
    static void Push(lua_State* L, const Fn& f) {
        if (!f) {
            lua_pushnil(L);
            return;
        }
        // A callback that came from Lua goes back as the same function, so a script comparing it
        // with its own finds them equal, and repeated round trips add no layers of wrapping.
        if (const auto* cb = f.template target<detail::LuaCallback<R, A...>>()) {
            cb->fn.Push(L);
            return;
        }
        detail::PushFunctionHolder(L, typeid(Fn), detail::MakeCallableFrom<Fn, R>(f, TypeList<A...>{}),
                                   "callback");
    }
    static Fn Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        // A host function that was pushed earlier with exactly this signature is returned as a
        // copy of the original std::function, so calling it does not pass through Lua. A holder
        // with any other signature continues to the general path below.
        if (auto* h = detail::ToFunctionHolder(L, idx); h && h->type == std::type_index(typeid(Fn)))
            return *static_cast<Fn*>(h->set.overloads.front().target.get());
        if (!detail::IsCallable(L, idx)) detail::ThrowExpected(L, idx, "function");
        return detail::LuaCallback<R, A...>{Function::FromStack(L, idx)};
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || detail::IsCallable(L, idx); }
};

// ---- C functions that may throw -------------------------------------------------------

namespace detail {
// Runs fn and turns a C++ exception into an error message on the stack (-1).
int RunProtected(lua_State* L, int (*fn)(lua_State*)) noexcept;
}  // namespace detail

// A lua_CFunction made from F, which reports errors by throwing (never by lua_error):
// the exception becomes a Lua error raised from a frame without C++ objects.
template <int (*F)(lua_State*)>
int Protected(lua_State* L) {
    // A negative result is read as failure with a message on the stack, so F must return a count
    // of zero or more when it succeeds.
    int r = detail::RunProtected(L, F);
    if (r < 0) return lua_error(L);
    return r;
}

// ---- handle members ------------------------------------------------------------------

template <typename T, typename K>
T Table::Get(const K& key) const {
    lua_State* L = Checked();
    // Restores the stack top on return and on a throw from any conversion below. The return value
    // is built before the guard is destroyed, so its slot is still there when it is read.
    detail::StackGuard g(L);
    detail::EnsureStack(L, 4);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    detail::PushAny(L, key);
    detail::GetTable(L, -2);
    // For plain types a missing key cannot be told apart from a stored zero, as nil reads as the
    // zero value. Use ContainsKey or an optional T where the difference matters.
    return detail::GetOrZero<T>(L, -1);
}

template <typename T, typename K>
T Table::RawGet(const K& key) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 4);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    detail::PushAny(L, key);
    // A raw read never runs an __index metamethod, so only entries stored in the table itself are
    // found.
    lua_rawget(L, -2);
    return detail::GetOrZero<T>(L, -1);
}

template <typename K, typename V>
void Table::Set(const K& key, const V& value) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 5);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    detail::PushAny(L, key);
    detail::PushAny(L, value);
    // The table is at -3 because the key and the value were pushed above it, and the key has to be
    // pushed first.
    detail::SetTable(L, -3);
}

template <typename K, typename V>
void Table::RawSet(const K& key, const V& value) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 5);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    detail::PushAny(L, key);
    detail::PushAny(L, value);
    // A raw write bypasses __newindex, and storing nil removes the entry.
    lua_rawset(L, -3);
}

template <typename K>
bool Table::ContainsKey(const K& key) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 4);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    detail::PushAny(L, key);
    detail::GetTable(L, -2);
    // Only nil counts as absent: a key whose value is false is reported as present.
    return !lua_isnil(L, -1);
}

namespace detail {
// Walks all but the last key of path from the table on top; leaves the last
// container on top (or nil) and returns the last key.
std::string_view WalkPath(lua_State* L, std::string_view path);
}  // namespace detail

template <typename T>
T Table::GetInPath(std::string_view path) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 6);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    std::string_view last = detail::WalkPath(L, path);
    // A missing container reads like a missing last key, giving zero for plain types and whatever
    // T makes of nil otherwise. Indexing the nil is avoided, as that would be an error.
    if (lua_isnil(L, -1)) return detail::GetOrZero<T>(L, -1);
    // The last key is passed with its length because a string_view need not end in a zero byte.
    lua_pushlstring(L, last.data(), last.size());
    detail::GetTable(L, -2);
    return detail::GetOrZero<T>(L, -1);
}

template <typename V>
void Table::SetInPath(std::string_view path, const V& value) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, 6);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    std::string_view last = detail::WalkPath(L, path);
    // Writing does not create the tables in between. Where GetInPath answers a missing container
    // with an empty value, a write that has nowhere to go is reported.
    if (lua_isnil(L, -1)) throw LuaException("no table on the way to '" + std::string(path) + "'");
    lua_pushlstring(L, last.data(), last.size());
    detail::PushAny(L, value);
    detail::SetTable(L, -3);
}

template <typename T>
typename CastResult<T>::type Table::Cast() const {
    using Out = typename CastResult<T>::type;
    if constexpr (detail::IsStdFunction<T>::value) {
        // A typed callback that calls the table.
        lua_State* L = Checked();
        detail::StackGuard g(L);
        Push(L);
        return Stack<T>::Get(L, -1);
    } else {
        using I = typename Out::element_type;
        // Called for its check alone, so that an unusable handle is caught before a factory
        // receives it; the returned state is not needed.
        Checked();
        const auto* make = CastRegistry::Find(typeid(I));
        if (!make) throw LuaException("no host interface " + detail::TypeName(typeid(I)) + " for Lua tables");
        // The factory receives this handle and its result is cast back to I, the type it was
        // looked up by.
        return std::static_pointer_cast<I>((*make)(*this));
    }
}

template <typename... A>
std::vector<Value> Function::Call(A&&... args) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, static_cast<int>(sizeof...(A)) + 4);
    detail::PushMessageHandler(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    int n = 0;
    ((n += detail::PushAny(L, std::forward<A>(args))), ...);
    // Example with a top of 5: the handler is at 6, the function at 7 and two arguments at 8 and
    // 9. The call replaces the function and arguments by its results, so three results occupy 7 to
    // 9, which is g.top + 2 to g.top + 1 + 3.
    int results = detail::CallWithHandler(L, g.top + 1, n, LUA_MULTRET);
    std::vector<Value> out;
    out.reserve(results);
    for (int i = g.top + 2; i <= g.top + 1 + results; ++i)
        out.push_back(Value::FromStack(L, i));
    return out;
}

namespace detail {
// Pops what a call pushed, counted as it goes, on every way out (no stack-top
// query needed: the counts are known).
struct PushedValues {
    // Count must equal what is on the stack above the starting point at every place where an
    // exception can be thrown; too low leaves values behind, too high removes the caller's.
    lua_State* L;
    int count = 0;
    ~PushedValues() {
        if (count) lua_pop(L, count);
    }
};
}  // namespace detail

template <typename R, typename... A>
R Function::Func(A&&... args) const {
    lua_State* L = Checked();
    detail::EnsureStack(L, static_cast<int>(sizeof...(A)) + 4);
    if constexpr (detail::IsTuple<R>::value) {
        detail::StackGuard g(L);
        detail::PushMessageHandler(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
        int n = 0;
        ((n += detail::PushAny(L, std::forward<A>(args))), ...);
        constexpr int k = static_cast<int>(std::tuple_size_v<R>);
        // Exactly k results are requested, so each tuple element has a slot even if the Lua
        // function returns fewer values; the missing ones arrive as nil and are read by GetOrZero.
        detail::CallWithHandlerFixed(L, g.top + 1, n, k);
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return R{detail::GetOrZero<std::tuple_element_t<I, R>>(L, g.top + 2 + static_cast<int>(I))...};
        }
        (std::make_index_sequence<k>{});
    } else {
        // One result: what is on the stack is counted, so the top is never asked for.
        detail::PushedValues pushed{L};
        detail::PushMessageHandler(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
        // Handler and function are on the stack now. The count is raised again after each
        // argument, so a conversion that throws for the second argument still removes the first.
        pushed.count = 2;
        int n = 0;
        ((n += detail::PushAny(L, std::forward<A>(args)), pushed.count = 2 + n), ...);
        pushed.count = 1;  // the call takes the function and the arguments; an error is popped
        // The handler is addressed from the top: with two arguments the stack holds handler,
        // function, a, b, so it sits at -4, which is -(2 + 2). Inserting another push before this
        // line would break that formula.
        detail::CallWithHandlerFixed(L, -(n + 2), n, 1);
        pushed.count = 2;  // the handler and the result
        // The result is converted before the destructor of pushed removes its slot, so returning
        // straight from the stack is in order.
        return detail::GetOrZero<R>(L, -1);
    }
}

template <typename... A>
void Function::Action(A&&... args) const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    detail::EnsureStack(L, static_cast<int>(sizeof...(A)) + 4);
    detail::PushMessageHandler(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _cell->ref);
    int n = 0;
    ((n += detail::PushAny(L, std::forward<A>(args))), ...);
    // No results are requested, so whatever the Lua function returns is dropped. An argument that
    // is a tuple counts as several values, which is why n is summed from PushAny and not taken
    // from sizeof...(A).
    detail::CallWithHandlerFixed(L, g.top + 1, n, 0);
}

template <typename F>
std::function<F> Function::Cast() const {
    lua_State* L = Checked();
    detail::StackGuard g(L);
    Push(L);
    // Goes through the std::function conversion, so a host function of the same signature is
    // unwrapped and any other callable is held in a LuaCallback.
    return Stack<std::function<F>>::Get(L, -1);
}

}  // namespace Engine::Lua
