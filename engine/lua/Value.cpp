/*
 * Carries single Lua values between the stack and C++ as a variant. FromStack picks the
 * alternative from the Lua type, Push writes it back, and the accessors unpack it, mostly throwing
 * on a mismatch. Numbers and strings are copied, while tables, functions and values without a kind
 * of their own are held through handles. Host objects travel as a pointer with its class, anchor
 * and owner, and can therefore turn out to be gone between being read and being used.
 */
#include "engine/lua/Value.h"

#include <cmath>
#include <cstdio>

#include "engine/lua/Stack.h"

namespace Engine::Lua {

// An empty handle leaves the variant at its default, nil, so a Table alternative built this way is
// never empty. AsTable makes the reverse trip, from nil to an empty handle.
Value::Value(Table t) {
    if (!t.IsEmpty()) _v = std::move(t);
}
Value::Value(Function f) {
    if (!f.IsEmpty()) _v = std::move(f);
}

// The numbers are positions in the variant's declaration. Inserting an alternative there shifts
// the cases here and in Push, so all three must change together.
Value::Kind Value::GetKind() const {
    switch (_v.index()) {
        case 0:
            return Kind::Nil;
        case 1:
            return Kind::Boolean;
        case 2:
            return Kind::Integer;
        case 3:
            return Kind::Number;
        case 4:
            return Kind::String;
        case 5:
            return Kind::Table;
        case 6:
            return Kind::Function;
        case 7:
            return Kind::Object;
        case 8:
            return Kind::LightUserdata;
        default:
            return Kind::Other;
    }
}

namespace {
const char* KindName(Value::Kind k) {
    switch (k) {
        case Value::Kind::Nil:
            return "nil";
        case Value::Kind::Boolean:
            return "boolean";
        case Value::Kind::Integer:
            return "integer";
        case Value::Kind::Number:
            return "number";
        case Value::Kind::String:
            return "string";
        case Value::Kind::Table:
            return "table";
        case Value::Kind::Function:
            return "function";
        case Value::Kind::Object:
            return "host object";
        case Value::Kind::LightUserdata:
            return "light userdata";
        default:
            return "other value";
    }
}
// Marked noreturn so that the accessors can end with it without returning a value. AsInteger on a
// string throws "integer expected, got string".
[[noreturn]] void Mismatch(const char* expected, Value::Kind got) {
    throw LuaTypeError(std::string(expected) + " expected, got " + KindName(got));
}
}  // namespace

// Accepts every kind: the integer 0 and an empty string are true, as in Lua.
bool Value::AsBool() const {
    if (auto* b = std::get_if<bool>(&_v)) return *b;
    return !IsNil();
}

std::int64_t Value::AsInteger() const {
    if (auto* i = std::get_if<std::int64_t>(&_v)) return *i;
    if (auto* d = std::get_if<double>(&_v)) {
        lua_Integer out = 0;
        // The range test comes before the conversion, as casting an out-of-range double is
        // undefined. Comparing back rejects fractions: 3.0 gives 3, but 3.5 floors to 3, which
        // differs from 3.5, and throws. Strings are not converted, so "10" is a mismatch.
        if (lua_numbertointeger(std::floor(*d), &out) && static_cast<double>(out) == *d) return out;
        throw LuaTypeError("number has no integer representation");
    }
    Mismatch("integer", GetKind());
}

double Value::AsNumber() const {
    if (auto* d = std::get_if<double>(&_v)) return *d;
    // Integers beyond 2^53 in magnitude may be rounded, since a double cannot hold them all.
    if (auto* i = std::get_if<std::int64_t>(&_v)) return static_cast<double>(*i);
    Mismatch("number", GetKind());
}

// The reference points into this Value, so it must not outlive it or be kept across an assignment
// to it.
const std::string& Value::AsString() const {
    if (auto* s = std::get_if<std::string>(&_v)) return *s;
    Mismatch("string", GetKind());
}

Table Value::AsTable() const {
    if (IsNil()) return Table();
    if (auto* t = std::get_if<Table>(&_v)) return *t;
    Mismatch("table", GetKind());
}

Function Value::AsFunction() const {
    if (IsNil()) return Function();
    if (auto* f = std::get_if<Function>(&_v)) return *f;
    Mismatch("function", GetKind());
}

// Unlike AsTable and AsFunction, nil is a mismatch here, because there is no empty object to
// return by reference.
const ObjectRef& Value::AsObject() const {
    if (auto* o = std::get_if<ObjectRef>(&_v)) return *o;
    Mismatch("host object", GetKind());
}

void* Value::AsLightUserdata() const {
    if (auto* p = std::get_if<void*>(&_v)) return *p;
    Mismatch("light userdata", GetKind());
}

bool Value::operator==(const Value& o) const {
    Kind a = GetKind(), b = o.GetKind();
    bool an = a == Kind::Integer || a == Kind::Number, bn = b == Kind::Integer || b == Kind::Number;
    // Integer and Number are separate kinds, so numbers must be handled before the kinds are
    // compared, or 1 and 1.0 would differ. Two integers are compared without going through double,
    // which keeps 9007199254740993 distinct from 9007199254740992.
    if (an && bn) {
        if (a == Kind::Integer && b == Kind::Integer)
            return std::get<std::int64_t>(_v) == std::get<std::int64_t>(o._v);
        return AsNumber() == o.AsNumber();
    }
    if (a != b) return false;
    switch (a) {
        case Kind::Nil:
            return true;
        case Kind::Boolean:
            return std::get<bool>(_v) == std::get<bool>(o._v);
        case Kind::String:
            return std::get<std::string>(_v) == std::get<std::string>(o._v);
        case Kind::Table:
            return std::get<Table>(_v).RawEquals(std::get<Table>(o._v));
        case Kind::Function:
            return std::get<Function>(_v).RawEquals(std::get<Function>(o._v));
        case Kind::Object: {
            const auto& x = std::get<ObjectRef>(_v);
            const auto& y = std::get<ObjectRef>(o._v);
            // identity is given the object pointer, so it is not called once either side is gone.
            // The stored pointer and anchor are compared instead.
            if (x.Gone() || y.Gone()) return x.ptr == y.ptr && x.anchor == y.anchor;
            return x.cls->identity(x.ptr) == y.cls->identity(y.ptr);
        }
        case Kind::LightUserdata:
            return std::get<void*>(_v) == std::get<void*>(o._v);
        default:
            return std::get<Reference>(_v).RawEquals(std::get<Reference>(o._v));
    }
}

void Value::Push(lua_State* L) const {
    switch (_v.index()) {
        case 0:
            lua_pushnil(L);
            break;
        case 1:
            lua_pushboolean(L, std::get<bool>(_v));
            break;
        case 2:
            lua_pushinteger(L, std::get<std::int64_t>(_v));
            break;
        case 3:
            lua_pushnumber(L, std::get<double>(_v));
            break;
        case 4: {
            const auto& s = std::get<std::string>(_v);
            // The explicit length keeps embedded zero bytes, which a C string push would cut off.
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case 5:
            std::get<Table>(_v).Push(L);
            break;
        case 6:
            std::get<Function>(_v).Push(L);
            break;
        case 7: {
            const auto& o = std::get<ObjectRef>(_v);
            // An object that has gone since it was stored reaches the script as nil, not as a dead
            // object.
            if (!o.ptr || o.Gone())
                lua_pushnil(L);
            else
                detail::PushPointer(L, o.ptr, o.cls, o.owner);
            break;
        }
        case 8:
            lua_pushlightuserdata(L, std::get<void*>(_v));
            break;
        default:
            std::get<Reference>(_v).Push(L);
            break;
    }
}

// A missing argument reads as nil, just like an explicit one. The choice rests on the actual type,
// without Lua's coercions, so the string "10" stays a String.
Value Value::FromStack(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return Value();
        case LUA_TBOOLEAN:
            return Value(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER:
            // Lua's number subtype is kept: 1 becomes an Integer and 1.0 a Number.
            if (lua_isinteger(L, idx)) return Value(static_cast<std::int64_t>(lua_tointeger(L, idx)));
            return Value(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return Value(std::string(s, n));
        }
        case LUA_TTABLE:
            return Value(Table::FromStack(L, idx));
        case LUA_TFUNCTION:
            return Value(Function::FromStack(L, idx));
        case LUA_TLIGHTUSERDATA:
            return LightUserdata(lua_touserdata(L, idx));
        case LUA_TUSERDATA:
            // Userdata that ToBox does not recognise is not a host object and is kept as a plain
            // reference, of kind Other.
            if (const detail::Box* b = detail::ToBox(L, idx)) {
                ObjectRef r;
                r.cls = b->cls;
                r.anchor = b->anchor;
                // An inline value lives in the userdata's own memory, which Lua may collect, so it
                // needs a heap copy. Changes made through the resulting Value therefore do not
                // reach the script's object.
                if (b->inlineValue) {
                    // The copy outlives the userdata it came from.
                    void* copy = b->cls->cloneHeap ? b->cls->cloneHeap(b->ptr) : nullptr;
                    // Covers both a class with no clone function and a clone that returned null.
                    if (!copy) throw LuaTypeError(b->cls->DisplayName() + " cannot be copied out of Lua");
                    // The class's own deleter is attached because shared_ptr<void> cannot know how
                    // to destroy the copy.
                    r.owner = std::shared_ptr<void>(copy, b->cls->deleteHeap);
                    r.ptr = copy;
                } else {
                    // For a value that is not inline, no copy is made: the Value points at the
                    // same object and shares the box's owner, if it has one.
                    r.ptr = b->ptr;
                    r.owner = b->owner;
                }
                return Value(std::move(r));
            }
            return FromReference(Reference::FromStack(L, idx));
        default:
            return FromReference(Reference::FromStack(L, idx));
    }
}

std::string Value::ToString() const {
    switch (GetKind()) {
        case Kind::Nil:
            return "nil";
        case Kind::Boolean:
            return std::get<bool>(_v) ? "true" : "false";
        case Kind::Integer:
            return std::to_string(std::get<std::int64_t>(_v));
        case Kind::Number: {
            char buf[64];
            std::snprintf(buf, sizeof buf, LUA_NUMBER_FMT, std::get<double>(_v));
            std::string s = buf;
            // Only digits and a minus sign mean the float printed like an integer, so ".0" is
            // added as Lua does: 1.0 prints as "1" and becomes "1.0". Text such as "0.5", "1e+100"
            // or "inf" contains other characters and is left alone.
            if (s.find_first_not_of("-0123456789") == std::string::npos) s += ".0";
            return s;
        }
        case Kind::String:
            return std::get<std::string>(_v);
        case Kind::Object: {
            const auto& o = std::get<ObjectRef>(_v);
            return o.cls->DisplayName() + (o.Gone() ? ": gone" : "");
        }
        default:
            // Tables, functions and the remaining kinds show just their kind name, without the
            // address Lua's tostring would add.
            return KindName(GetKind());
    }
}

}  // namespace Engine::Lua
