/*
 * Carries C++ classes, enums and functions over to Lua. Process-wide registries hold the
 * descriptions that the binding code fills; InstallClasses turns the named ones into global
 * tables, and a pushed object becomes a userdata box whose metatable is built from its class and
 * bases on first use. A call from Lua enters through a C closure, and the general route is
 * SafeDispatch, which picks the overload and turns exceptions into a message that the closure then
 * raises. Lua holds raw pointers to the descriptions, so they must outlive the states that use
 * them.
 */
#include "engine/lua/Class.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <unordered_map>

#include "engine/lua/Bind.h"
#include "engine/lua/Stack.h"

namespace Engine::Lua {

// ---- registries ----

namespace {
// The unique_ptrs keep each description at a fixed address while the maps rehash, which the lists,
// the base links and the light userdata in Lua states rely on. The lists also keep the order of
// registration, which the unordered maps lose.
struct Registries {
    std::mutex mutex;
    std::unordered_map<std::type_index, std::unique_ptr<ClassInfo>> classes;
    std::vector<ClassInfo*> classList;
    std::unordered_map<std::type_index, std::unique_ptr<EnumInfo>> enums;
    std::vector<EnumInfo*> enumList;
    std::unordered_map<std::type_index, CastRegistry::Factory> casts;
};
Registries& Reg() {
    static Registries r;
    return r;
}
}  // namespace

// Creates the description on the first request and returns that same one afterwards. The mutex is
// not recursive and is held while fill runs, so fill must not call back into the registry.
ClassInfo& ClassRegistry::Make(std::type_index type, void (*fill)(ClassInfo&)) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    auto& slot = r.classes[type];
    if (!slot) {
        slot = std::make_unique<ClassInfo>();
        fill(*slot);
        slot->_typeName = detail::Demangle(type.name());
        r.classList.push_back(slot.get());
    }
    return *slot;
}

ClassInfo* ClassRegistry::Find(std::type_index type) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(type);
    return it == r.classes.end() ? nullptr : it->second.get();
}

// Hands out the list itself without taking the lock, so no other thread may register a class while
// a caller walks it.
const std::vector<ClassInfo*>& ClassRegistry::All() {
    return Reg().classList;
}

EnumInfo& ClassRegistry::Enum(std::type_index type) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    auto& slot = r.enums[type];
    if (!slot) {
        slot = std::make_unique<EnumInfo>();
        r.enumList.push_back(slot.get());
    }
    return *slot;
}

const EnumInfo* ClassRegistry::FindEnum(std::type_index type) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.enums.find(type);
    return it == r.enums.end() ? nullptr : it->second.get();
}

const std::vector<EnumInfo*>& ClassRegistry::Enums() {
    return Reg().enumList;
}

void CastRegistry::Add(std::type_index type, Factory f) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    r.casts[type] = std::move(f);
}

// The pointer stays good while other types are added, since an unordered_map does not move its
// elements on a rehash. Adding the same type again replaces the factory it points to.
const CastRegistry::Factory* CastRegistry::Find(std::type_index type) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.casts.find(type);
    return it == r.casts.end() ? nullptr : &it->second;
}

void ModuleFunctions::Push(lua_State* L) const {
    detail::EnsureStack(L, 4);
    lua_createtable(L, 0, static_cast<int>(_sets.size()));
    for (const auto& [name, set] : _sets) {
        detail::PushOverloadSet(L, set.get());
        lua_setfield(L, -2, name.c_str());
    }
}

namespace detail {

// ---- small helpers ----

std::string Demangle(const char* mangled) {
    int status = 0;
    // The result is allocated with malloc, hence the free below. On failure it is null, the
    // mangled name is used instead, and free does nothing.
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : mangled;
    std::free(d);
    return out;
}

std::string TypeName(const std::type_info& t) {
    return Demangle(t.name());
}

// Marks a type as optional: "number" becomes "number?", while "any", "nil" and types already
// ending in "?" stay as they are. A function type is bracketed first, because in "fun(): T?" the
// mark would apply to the result only.
std::string NullableType(std::string t) {
    if (t == "any" || t == "nil" || (!t.empty() && t.back() == '?')) return t;
    if (t.compare(0, 4, "fun(") == 0) return "(" + t + ")?";
    return t + "?";
}

std::string EnumTypeName(std::type_index type) {
    const EnumInfo* e = ClassRegistry::FindEnum(type);
    return e && !e->name.empty() ? e->name : "integer";
}

void ThrowExpected(lua_State* L, int idx, const char* expected) {
    throw LuaTypeError(std::string(expected) + " expected, got " + TypeNameAt(L, idx));
}

void ThrowNoClass(const ClassInfo* cls, const char* what) {
    throw LuaTypeError(cls->DisplayName() + " " + what);
}

void ThrowStackOverflow() {
    throw LuaException("Lua stack overflow");
}

bool IsCallable(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TFUNCTION) return true;
    if (t != LUA_TTABLE && t != LUA_TUSERDATA) return false;
    // Nothing is pushed when the field is missing, so only the found case has a value to pop.
    if (luaL_getmetafield(L, idx, "__call") == LUA_TNIL) return false;
    lua_pop(L, 1);
    return true;
}

// ---- boxes ----

namespace {
// Only the addresses of these two matter: they serve as registry keys, distinct even though the
// stored values are equal.
const char kCacheKey = 0;
const char kHolderMetaKey = 0;

const char* Name(const ClassInfo* c) {
    return c->DisplayName().c_str();
}

// Makes a box and, for a value, raw room behind it for one instance. The storage comes back
// unconstructed: the caller builds the value there and sets ptr and inlineValue.
Box* NewBox(lua_State* L, const ClassInfo* cls, bool withValue, void** storage) {
    std::size_t extra = withValue ? cls->size + cls->align : 0;
    void* mem = lua_newuserdatauv(L, sizeof(Box) + extra, 0);
    Box* b = new (mem) Box();
    b->cls = cls;
    if (withValue) {
        auto at = reinterpret_cast<std::uintptr_t>(static_cast<char*>(mem) + sizeof(Box));
        std::uintptr_t a = cls->align ? cls->align : 1;
        // Rounds up to the class's alignment; the extra cls->align bytes allocated above leave
        // room for the shift. With alignment 16, address 1000 becomes 1015 / 16 * 16 = 1008.
        at = (at + a - 1) / a * a;
        *storage = reinterpret_cast<void*>(at);
    }
    PushClassMetatable(L, cls);
    lua_setmetatable(L, -2);
    return b;
}

// The path of links from `from` up to `to`, if `to` is `from` or one of its bases.
bool PathUp(const ClassInfo* from, const ClassInfo* to, std::vector<const ClassInfo::BaseLink*>& path) {
    if (from == to) return true;
    for (const auto& link : from->bases) {
        path.push_back(&link);
        if (PathUp(link.base, to, path)) return true;
        // A dead end: the link is taken back before the next base is tried.
        path.pop_back();
    }
    return false;
}

// ptr (an instance of `from`) as the more derived `to`, through the bases' down-casts.
void* Downcast(void* ptr, const ClassInfo* from, const ClassInfo* to) {
    std::vector<const ClassInfo::BaseLink*> path;
    // The path is searched from the derived class upwards and then undone from its far end. If C
    // derives from B and B from A, the path is C to B, B to A, and the casts run A to B, then B to
    // C.
    if (!PathUp(to, from, path)) return nullptr;
    for (auto it = path.rbegin(); it != path.rend() && ptr; ++it) {
        // Base sets no down-cast for a base that is not polymorphic, since dynamic_cast cannot
        // work from it.
        if (!(*it)->down) return nullptr;
        ptr = (*it)->down(ptr);
    }
    return ptr;
}

// Pushes this state's table of boxes keyed by object identity, which lets one object keep one box.
// Its values are weak; otherwise the cache would keep the boxes, and the owners they hold, from
// ever being collected.
void PushCache(lua_State* L) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCacheKey);
}

// Lua frees only the memory block, so the inline value is destroyed and the two references are
// released here. Clearing magic makes ToBox refuse the box afterwards, so a second call does
// nothing.
int BoxGc(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) return 0;
    if (b->inlineValue && b->cls->destroy) b->cls->destroy(b->ptr);
    b->inlineValue = false;
    b->owner.reset();
    b->anchor.reset();
    b->ptr = nullptr;
    b->magic = 0;
    return 0;
}

int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) {
        lua_pushliteral(L, "userdata");
        return 1;
    }
    if (b->Gone())
        lua_pushfstring(L, "%s: gone", Name(b->cls));
    else
        lua_pushfstring(L, "%s: %p", Name(b->cls), b->ptr);
    return 1;
}

int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    // Each pointer goes through its own class's identity function, since two boxes may see one
    // object through different classes. Inline values never compare equal here; a value class has
    // to bind its own "__eq", which BuildMetatable puts in place of this one.
    bool eq = a && b && !a->inlineValue && !b->inlineValue && a->ptr && b->ptr &&
              a->cls->identity(a->ptr) == b->cls->identity(b->ptr);
    lua_pushboolean(L, eq);
    return 1;
}

// __index of instances of classes with properties: upvalue 1 holds the
// methods (functions) and the properties (light userdata) in one table, so a
// lookup is one raw get. Classes without properties use that table itself.
int InstanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    // A method, or nil for an unknown name, is already the result. Light userdata marks a
    // property, whose getter still has to run.
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) return 1;
    auto* prop = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    if (prop->get.overloads.empty()) {
        return luaL_error(L, "property '%s' is write-only", prop->name.c_str());
    }
    // Leaves self alone on the stack, so that the getter is called with exactly one argument.
    lua_settop(L, 1);
    int r = SafeDispatch(L, prop->get, 1);
    if (r < 0) return lua_error(L);
    return r;
}

// __newindex of instances: upvalue 1 the property setters.
int InstanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) {
        const Box* b = ToBox(L, 1);
        return luaL_error(L, "cannot set '%s' on %s: no such property", luaL_tolstring(L, 2, nullptr),
                          b ? Name(b->cls) : "object");
    }
    auto* prop = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    if (prop->set.overloads.empty()) {
        return luaL_error(L, "property '%s' is read-only", prop->name.c_str());
    }
    lua_settop(L, 3);
    // With the key gone, self and the new value sit at 1 and 2, where a setter bound as a method
    // expects them.
    lua_remove(L, 2);
    int r = SafeDispatch(L, prop->set, 1);
    if (r < 0) return lua_error(L);
    return 0;
}

// Class tables: __index / __newindex for static properties (upvalue 1), __call for constructors.
int StaticIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) return 1;
    auto* prop = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    if (prop->get.overloads.empty()) {
        return luaL_error(L, "property '%s' is write-only", prop->name.c_str());
    }
    lua_settop(L, 2);
    // The table and key stay at 1 and 2 and the arguments begin at 3, so a static getter sees
    // none: 2 - 3 + 1 = 0.
    int r = SafeDispatch(L, prop->get, 3);
    if (r < 0) return lua_error(L);
    return r;
}

int StaticNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) {
        // A name that is no static property becomes an ordinary field of the class table. The raw
        // set is needed because a normal one would call this function again.
        lua_settop(L, 3);
        lua_rawset(L, 1);
        return 0;
    }
    auto* prop = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    if (prop->set.overloads.empty()) {
        return luaL_error(L, "property '%s' is read-only", prop->name.c_str());
    }
    lua_settop(L, 3);
    int r = SafeDispatch(L, prop->set, 3);
    if (r < 0) return lua_error(L);
    return 0;
}

int ConstructorCall(lua_State* L) {
    auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    // __call passes the class table as the first argument, so the constructor's own arguments
    // begin at 2.
    int r = SafeDispatch(L, *set, 2);
    if (r < 0) return lua_error(L);
    return r;
}

// Leaves the new metatable on the stack. Inherited members are copied into one flat table, so a
// lookup never walks the bases; the first class in the order to give a name wins, which lets a
// derived class hide a base's member.
void BuildMetatable(lua_State* L, const ClassInfo* cls) {
    lua_createtable(L, 0, 8);
    int mt = lua_gettop(L);
    lua_newtable(L);  // members: methods, and properties as light userdata
    lua_newtable(L);  // setters
    int members = mt + 1, setters = mt + 2;
    bool hasProperties = false;
    std::set<std::string> seen;
    std::vector<const ClassInfo*> order{cls};
    std::set<const ClassInfo*> visited;
    // Own members first, then each base in declaration order, depth first.
    std::vector<const ClassInfo*> stack{cls};
    order.clear();
    // Bases are pushed in reverse so that the first declared is popped first, and a base reached
    // twice is taken once. If D has bases B and C, and B has base A, the order is D, B, A, C.
    while (!stack.empty()) {
        const ClassInfo* c = stack.back();
        stack.pop_back();
        if (!visited.insert(c).second) continue;
        order.push_back(c);
        for (auto it = c->bases.rbegin(); it != c->bases.rend(); ++it)
            stack.push_back(it->base);
    }
    for (const ClassInfo* c : order) {
        for (const auto& [name, set] : c->methods) {
            if (!seen.insert(name).second) continue;
            PushOverloadSet(L, set.get());
            lua_setfield(L, members, name.c_str());
        }
        for (const auto& [name, prop] : c->properties) {
            // Methods and properties share one set of names, so a property also hides a base's
            // method of that name, and a method hides a base's property along with its setter.
            if (!seen.insert(name).second) continue;
            lua_pushlightuserdata(L, prop.get());
            lua_setfield(L, members, name.c_str());
            lua_pushlightuserdata(L, prop.get());
            lua_setfield(L, setters, name.c_str());
            hasProperties = true;
        }
    }
    // The setters table is on top and is consumed as the upvalue, which leaves the members table
    // on top for the __index step. Swapping the two steps would exchange the tables.
    lua_pushcclosure(L, &InstanceNewIndex, 1);  // takes setters
    lua_setfield(L, mt, "__newindex");
    // Without properties the members table is the __index: method lookups then
    // cost the interpreter a table access and no call.
    if (hasProperties) lua_pushcclosure(L, &InstanceIndex, 1);  // takes members
    lua_setfield(L, mt, "__index");
    lua_pushcfunction(L, &BoxGc);
    lua_setfield(L, mt, "__gc");
    lua_pushcfunction(L, &BoxToString);
    lua_setfield(L, mt, "__tostring");
    lua_pushcfunction(L, &BoxEq);
    lua_setfield(L, mt, "__eq");
    lua_pushstring(L, Name(cls));
    lua_setfield(L, mt, "__name");
    // With this field set, getmetatable in a script returns the string and setmetatable raises an
    // error, so scripts cannot swap the metatable.
    lua_pushliteral(L, "host object");
    lua_setfield(L, mt, "__metatable");
    // Operators, the class's own before its bases'; they may replace the
    // identity __eq and the default __tostring.
    std::set<std::string> operators;
    for (const ClassInfo* c : order) {
        for (const auto& [name, set] : c->metamethods) {
            if (!operators.insert(name).second) continue;
            PushOverloadSet(L, set.get());
            lua_setfield(L, mt, name.c_str());
        }
    }
}

// Finds or makes the table at a dotted global path; pushes it.
void PushPathTable(lua_State* L, const std::string& path) {
    // For "Engine.GameObject" the first round steps from the globals to Engine and the second to
    // its GameObject. Existing tables are reused, so a class and others nested under its path can
    // be installed in either order.
    lua_pushglobaltable(L);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        int t = lua_rawget(L, -2);
        if (t == LUA_TNIL) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            // The stack is parent, new table, key, new table, so the parent is at -4; the set pops
            // the last two and leaves the new table on top.
            lua_rawset(L, -4);
        } else if (t != LUA_TTABLE) {
            // Takes off the value and its parent, so the stack is as it was on entry when the
            // exception leaves.
            lua_pop(L, 2);
            throw LuaException("cannot install '" + path + "': '" + part + "' is not a table");
        }
        lua_remove(L, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
}

void InstallClass(lua_State* L, const ClassInfo* cls) {
    StackGuard g(L);
    EnsureStack(L, 10);
    PushPathTable(L, cls->name);
    int t = lua_gettop(L);
    // Instance methods can also be called as Class.Method(obj, ...).
    for (const auto& [name, set] : cls->methods) {
        PushOverloadSet(L, set.get());
        lua_setfield(L, t, name.c_str());
    }
    for (const auto& [name, set] : cls->statics) {
        PushOverloadSet(L, set.get());
        lua_setfield(L, t, name.c_str());
    }
    for (const auto& c : cls->constants) {
        switch (c.kind) {
            case ClassInfo::Constant::Integer:
                lua_pushinteger(L, c.i);
                break;
            case ClassInfo::Constant::Number:
                lua_pushnumber(L, c.n);
                break;
            case ClassInfo::Constant::String:
                lua_pushlstring(L, c.s.data(), c.s.size());
                break;
        }
        lua_setfield(L, t, c.name.c_str());
    }
    lua_createtable(L, 0, 3);
    int mt = lua_gettop(L);
    if (cls->constructors && !cls->constructors->overloads.empty()) {
        PushOverloadSet(L, cls->constructors.get());
        // Class.New(...) has no class table in front of its arguments, unlike Class(...), so it is
        // pushed as a plain function and needs no shifted base.
        lua_setfield(L, t, "New");
        lua_pushlightuserdata(L, cls->constructors.get());
        lua_pushcclosure(L, &ConstructorCall, 1);
        lua_setfield(L, mt, "__call");
    }
    // Static properties are kept out of the class table itself, because Lua consults __index and
    // __newindex only for keys the table does not hold.
    if (!cls->staticProperties.empty()) {
        lua_newtable(L);
        for (const auto& [name, prop] : cls->staticProperties) {
            lua_pushlightuserdata(L, prop.get());
            lua_setfield(L, -2, name.c_str());
        }
        // The copy goes to the getter closure and the original to the setter closure, so both
        // share one table of properties.
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, &StaticIndex, 1);
        lua_setfield(L, mt, "__index");
        lua_pushcclosure(L, &StaticNewIndex, 1);
        lua_setfield(L, mt, "__newindex");
    }
    lua_setmetatable(L, t);
}

int HolderGc(lua_State* L) {
    auto* h = static_cast<FunctionHolder*>(lua_touserdata(L, 1));
    // A holder carries kBoxMagic + 1, which keeps it apart from a box. Its destructor has to be
    // run by hand, as Lua frees only the bytes.
    if (h && h->magic == kBoxMagic + 1) {
        h->~FunctionHolder();
    }
    return 0;
}

int HolderClosure(lua_State* L) {
    auto* h = static_cast<FunctionHolder*>(lua_touserdata(L, lua_upvalueindex(1)));
    int r = SafeDispatch(L, h->set, 1);
    if (r < 0) return lua_error(L);
    return r;
}

}  // namespace

Box* ToBox(lua_State* L, int idx) {
    // A script may pass a userdata of another library, so the size is checked before magic is
    // read. Light userdata has a type of its own and is refused as well.
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) < sizeof(Box)) return nullptr;
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    return b->magic == kBoxMagic ? b : nullptr;
}

void* Upcast(void* ptr, const ClassInfo* from, const ClassInfo* to) {
    if (!ptr) return nullptr;
    if (from == to) return ptr;
    for (const auto& link : from->bases) {
        // Each link applies its own cast on the way up, because with multiple inheritance a base
        // may lie at another address than the object.
        if (void* p = Upcast(link.up(ptr), link.base, to)) return p;
    }
    return nullptr;
}

bool IsA(const ClassInfo* from, const ClassInfo* to) {
    if (from == to) return true;
    for (const auto& link : from->bases)
        if (IsA(link.base, to)) return true;
    return false;
}

// The metatable is kept per state under the class's address and built at the first push, so
// members bound to the class after that do not appear in this state.
void PushClassMetatable(lua_State* L, const ClassInfo* cls) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, cls) == LUA_TTABLE) return;
    lua_pop(L, 1);
    BuildMetatable(L, cls);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, cls);
}

// Pushes the object's one box, reusing the cached box where it still stands for the same object. A
// null pointer becomes nil.
void PushPointer(lua_State* L, void* p, const ClassInfo* cls, std::shared_ptr<void> owner) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    EnsureStack(L, 8);
    // A base pointer to a derived object is pushed as its real class, so that scripts see the
    // derived members. If that class is not registered, or no down-cast leads to it, the declared
    // class is kept.
    if (cls->dynamicType) {
        const std::type_info& dt = cls->dynamicType(p);
        if (std::type_index(dt) != cls->type) {
            if (const ClassInfo* dyn = ClassRegistry::Find(dt)) {
                if (void* q = Downcast(p, cls, dyn)) {
                    p = q;
                    cls = dyn;
                }
            }
        }
    }
    const void* key = cls->identity(p);
    PushCache(L);
    if (lua_rawgetp(L, -1, key) == LUA_TUSERDATA) {
        Box* b = ToBox(L, -1);
        bool same = b && !b->inlineValue;
        // A cached box can outlast its object and the address be used again; where the class has
        // an anchor, comparing it tells the new object from the old.
        if (same && cls->anchorOf) same = !b->Gone() && b->anchor == *cls->anchorOf(p);
        if (same && b->cls != cls) {
            if (IsA(cls, b->cls)) {
                // Seen before through a base class: now known more precisely.
                b->ptr = p;
                b->cls = cls;
                PushClassMetatable(L, cls);
                lua_setmetatable(L, -2);
            } else if (!IsA(b->cls, cls)) {
                same = false;  // another object at the same address
            }
        }
        if (same) {
            // A box first made without an owner takes this one over, so that from now on it keeps
            // the object alive.
            if (!b->owner && owner) b->owner = std::move(owner);
            lua_remove(L, -2);
            return;
        }
    }
    // Drops the nil or the stale box. The cache is then on top, and the new box is stored under
    // the same key, replacing any old entry.
    lua_pop(L, 1);
    Box* b = NewBox(L, cls, false, nullptr);
    b->ptr = p;
    b->owner = std::move(owner);
    if (cls->anchorOf) b->anchor = *cls->anchorOf(p);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, key);
    lua_remove(L, -2);
}

void PushCopy(lua_State* L, const void* src, const ClassInfo* cls) {
    EnsureStack(L, 4);
    void* storage = nullptr;
    Box* b = NewBox(L, cls, true, &storage);
    cls->copyInto(storage, src);
    b->ptr = storage;
    // Set only once the copy has been built: if copyInto throws, __gc finds no inline value and
    // does not destroy one that never existed.
    b->inlineValue = true;
}

void PushMove(lua_State* L, void* src, const ClassInfo* cls) {
    EnsureStack(L, 4);
    void* storage = nullptr;
    Box* b = NewBox(L, cls, true, &storage);
    cls->moveInto(storage, src);
    b->ptr = storage;
    b->inlineValue = true;
}

// Nil, a missing argument and a box whose object is gone all give null, which the caller has to
// handle; a value of another type throws. boxOut is filled even when the object is gone.
void* ToPointer(lua_State* L, int idx, const ClassInfo* cls, const Box** boxOut) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    Box* b = ToBox(L, idx);
    if (!b) ThrowExpected(L, idx, Name(cls));
    if (boxOut) *boxOut = b;
    if (b->Gone()) return nullptr;
    void* p = Upcast(b->ptr, b->cls, cls);
    if (!p) ThrowExpected(L, idx, Name(cls));
    return p;
}

void InstallClasses(lua_State* L) {
    // A class may be registered merely by being named as a base. Until Bind gives it a name it has
    // no global table.
    for (const ClassInfo* cls : ClassRegistry::All())
        if (!cls->name.empty()) InstallClass(L, cls);
    for (const EnumInfo* e : ClassRegistry::Enums()) {
        if (e->name.empty()) continue;
        StackGuard g(L);
        EnsureStack(L, 6);
        PushPathTable(L, e->name);
        for (const auto& [name, value] : e->values) {
            lua_pushinteger(L, value);
            lua_setfield(L, -2, name.c_str());
        }
    }
}

// ---- calls ----

int SafeDispatch(lua_State* L, const OverloadSet& set, int base) noexcept {
    try {
        // The set must not be empty. A single overload is invoked without matching, so a wrong
        // argument is reported by its number and not as a missing overload.
        const Callable* c = &set.overloads.front();
        if (set.overloads.size() > 1) {
            // Arguments run from base to the top: with base 2 and top 3 there are two.
            int count = lua_gettop(L) - base + 1;
            c = nullptr;
            for (const auto& o : set.overloads) {
                // The first match in binding order wins, so where two signatures accept the same
                // arguments the one bound first is called.
                if (o.matches(L, base, count)) {
                    c = &o;
                    break;
                }
            }
            if (!c) {
                std::string types;
                for (int i = base; i <= lua_gettop(L); ++i)
                    types += (i > base ? ", " : "") + TypeNameAt(L, i);
                throw LuaTypeError("no overload of '" + set.name + "' takes (" + types + ")");
            }
        }
        return c->invoke(L, *c, base);
    } catch (...) {
        // Only the message is pushed here. The closures call lua_error after this function has
        // returned, as its jump could otherwise skip the destructors of C++ objects still in
        // scope.
        return PushCallError(L, set, base);
    }
}

int PushCallError(lua_State* L, const OverloadSet& set, int base) noexcept {
    try {
        // Rethrows the exception being handled so that it can be sorted by type, which works only
        // when called from inside a catch block.
        throw;
    } catch (const ArgError& e) {
        // Turns the stack index into an argument number, with self not counted for methods. With
        // base 1, index 3 of a method gives n = 3 and is reported as #2, while index 1 is reported
        // as a bad self.
        int n = e.index - base + 1;
        luaL_where(L, 1);
        if (set.isMethod && n == 1)
            lua_pushfstring(L, "calling '%s' on bad self (%s)", set.name.c_str(), e.Message().c_str());
        else
            lua_pushfstring(L, "bad argument #%d to '%s' (%s)", set.isMethod ? n - 1 : n, set.name.c_str(),
                            e.Message().c_str());
        lua_concat(L, 2);
    } catch (const LuaException& e) {
        luaL_where(L, 1);
        lua_pushlstring(L, e.Message().data(), e.Message().size());
        lua_concat(L, 2);
    } catch (const std::exception& e) {
        luaL_where(L, 1);
        lua_pushstring(L, e.what());
        lua_concat(L, 2);
    } catch (...) {
        luaL_where(L, 1);
        lua_pushfstring(L, "unknown C++ exception in '%s'", set.name.c_str());
        lua_concat(L, 2);
    }
    return -1;
}

// The same contract as SafeDispatch for a plain function without an overload set: the result
// count, or -1 with the message on top for the caller to raise.
int RunProtected(lua_State* L, int (*fn)(lua_State*)) noexcept {
    try {
        return fn(L);
    } catch (const LuaException& e) {
        luaL_where(L, 1);
        lua_pushlstring(L, e.Message().data(), e.Message().size());
        lua_concat(L, 2);
    } catch (const std::exception& e) {
        luaL_where(L, 1);
        lua_pushstring(L, e.what());
        lua_concat(L, 2);
    } catch (...) {
        luaL_where(L, 1);
        lua_pushliteral(L, "unknown C++ exception");
        lua_concat(L, 2);
    }
    return -1;
}

int DispatchClosure(lua_State* L) {
    auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    int r = SafeDispatch(L, *set, 1);
    if (r < 0) return lua_error(L);
    return r;
}

// The function is chosen at the time of the push, so a closure made while the set had one
// signature does not learn of overloads added later.
void PushOverloadSet(lua_State* L, const OverloadSet* set) {
    lua_pushlightuserdata(L, const_cast<OverloadSet*>(set));
    // One signature: its own C function, no choosing of overloads.
    lua_CFunction fn = set->overloads.size() == 1 && set->overloads.front().direct
                           ? set->overloads.front().direct
                           : &DispatchClosure;
    lua_pushcclosure(L, fn, 1);
}

// Pushes a Lua function that owns its callable: the holder is a userdata kept as the closure's
// upvalue, so it lives until the function is collected.
void PushFunctionHolder(lua_State* L, std::type_index type, Callable c, const char* name) {
    EnsureStack(L, 4);
    void* mem = lua_newuserdatauv(L, sizeof(FunctionHolder), 0);
    auto* h = new (mem) FunctionHolder{kBoxMagic + 1, type, OverloadSet{}};
    h->set.name = name;
    h->set.overloads.push_back(std::move(c));
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kHolderMetaKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, &HolderGc);
        // __gc has to be in the metatable before lua_setmetatable is called, since Lua marks an
        // object for finalization at that moment.
        lua_setfield(L, -2, "__gc");
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kHolderMetaKey);
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &HolderClosure, 1);
}

FunctionHolder* ToFunctionHolder(lua_State* L, int idx) {
    // Functions made by PushFunctionHolder are known by their C function; anything else gives
    // null. The holder still belongs to Lua and is valid only while the function is reachable.
    if (lua_tocfunction(L, idx) != &HolderClosure) return nullptr;
    if (!lua_getupvalue(L, idx, 1)) return nullptr;
    auto* h = static_cast<FunctionHolder*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return h;
}

// Returns the existing set for a name already bound, which is how a second binding adds an
// overload and does not replace the first.
OverloadSet& SlotIn(std::map<std::string, std::unique_ptr<OverloadSet>>& map, const std::string& key,
                    const std::string& fullName, bool isMethod) {
    auto& slot = map[key];
    if (!slot) slot = std::make_unique<OverloadSet>();
    slot->name = fullName;
    slot->isMethod = isMethod;
    return *slot;
}

// Getter and setter of one name share a slot even when bound by separate calls. The full name is
// repeated in both sets because error messages take it from the set being called.
PropertyInfo& PropertyIn(std::map<std::string, std::unique_ptr<PropertyInfo>>& map, const std::string& key,
                         const std::string& fullName, bool isMethod) {
    auto& slot = map[key];
    if (!slot) slot = std::make_unique<PropertyInfo>();
    slot->name = fullName;
    slot->get.name = fullName;
    slot->get.isMethod = isMethod;
    slot->set.name = fullName;
    slot->set.isMethod = isMethod;
    return *slot;
}

}  // namespace detail
}  // namespace Engine::Lua
