/*
 * Gives Lua the sproto codec: scripts load a binary schema, look up a type or protocol in it, and
 * encode tables to bytes or decode bytes to tables with the handle they get. Schemas and type
 * handles are userdata that share ownership of an immutable Schema, so a type handle outlives the
 * deletion of its schema object. Encoder and Decoder both walk the schema's fields recursively and
 * find table keys through a cached array of field names. Encode, Pack and Unpack write into one
 * thread-local buffer, and a process-wide slot array passes schemas between states.
 */
#include "engine/lua/SprotoModule.h"

#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/core/Console.h"
#include "engine/lua/Stack.h"
#include "engine/sproto/Schema.h"
#include "engine/sproto/Wire.h"

namespace Engine::Lua {

namespace {

namespace S = Engine::Sproto;

// Everything below runs between Lua API calls that may raise a Lua error
// (memory errors only: tables are read raw, so no script code runs). The
// encoder and decoder therefore keep no automatic objects with destructors
// while they call Lua; the output buffer is a thread-local scratch string.

const char* const kSchemaMeta = "sproto.core.schema";
const char* const kTypeMeta = "sproto.core.type";
// The range is also spelled out as "0 to 15" in the message of Slot, so the two must change
// together.
constexpr int kSlots = 16;

// The content of a schema userdata. The pointer is null after deleteproto, and also for the moment
// between creating the userdata and filling it.
struct SchemaBox {
    std::shared_ptr<const S::Schema> schema;
};

// The content of a type userdata. It holds its own share of the schema, so the type index stays
// meaningful whatever happens to the schema object.
struct TypeBox {
    std::shared_ptr<const S::Schema> schema;
    int type = -1;  // -1: the empty response of a confirmed protocol
};

// Guards the slots, which all threads of the process share. A slot keeps its schema alive until
// another one is saved over it.
std::mutex g_slotsMutex;
std::array<std::shared_ptr<const S::Schema>, kSlots> g_slots;

// One buffer per thread, reused to spare allocations. An error can leave half a message in it, so
// each user clears it before writing and copies the result into a Lua string before anything else
// can use it.
std::string& Scratch() {
    thread_local std::string buffer;
    return buffer;
}

// Large messages should not pin their buffer for the life of the thread.
void TrimScratch() {
    std::string& b = Scratch();
    // clear() keeps the capacity, so the buffer is swapped with an empty string to give the memory
    // back. The threshold is 1 << 20 bytes, or 1 MiB.
    if (b.capacity() > (1u << 20)) std::string().swap(b);
}

[[noreturn]] void BadArgument(lua_State* L, int arg, const char* fn, const char* expected) {
    throw std::runtime_error(std::string("bad argument #") + std::to_string(arg) + " to '" + fn + "' (" +
                             expected + " expected, got " + luaL_typename(L, arg) + ")");
}

// Accepts a schema object that was already deleted, which lets deleteproto be called twice.
// Callers that need the schema itself have to test the pointer, as CheckSchema does.
SchemaBox& CheckSchemaBox(lua_State* L, int arg, const char* fn) {
    auto* box = static_cast<SchemaBox*>(luaL_testudata(L, arg, kSchemaMeta));
    if (!box) BadArgument(L, arg, fn, "sproto schema");
    return *box;
}

const S::Schema& CheckSchema(lua_State* L, int arg, const char* fn) {
    SchemaBox& box = CheckSchemaBox(L, arg, fn);
    if (!box.schema) throw std::runtime_error(std::string("'") + fn + "': the sproto schema was deleted");
    return *box.schema;
}

TypeBox& CheckType(lua_State* L, int arg, const char* fn) {
    auto* box = static_cast<TypeBox*>(luaL_testudata(L, arg, kTypeMeta));
    if (!box) BadArgument(L, arg, fn, "sproto type");
    return *box;
}

S::Bytes CheckBytes(lua_State* L, int arg, const char* fn) {
    // lua_tolstring would accept a number and convert it in place, so the type is tested first.
    // The returned view borrows Lua's own bytes and holds only while the string stays on the
    // stack.
    if (lua_type(L, arg) != LUA_TSTRING) BadArgument(L, arg, fn, "string");
    std::size_t n = 0;
    const char* p = lua_tolstring(L, arg, &n);
    return S::Bytes(reinterpret_cast<const std::uint8_t*>(p), n);
}

// The field names of a schema as Lua strings, indexed by Field::uid: kept in
// the schema object's user value and shared by its type handles, so encode
// and decode index an array instead of interning every name every time.
void PushNames(lua_State* L, int schemaArg, const S::Schema& schema) {
    // Once built, the table is found here on later calls and left on the stack as the result.
    if (lua_getiuservalue(L, schemaArg, 1) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_createtable(L, static_cast<int>(schema.FieldCount()), 0);
    for (const S::Type& t : schema.Types())
        for (const S::Field& f : t.fields) {
            lua_pushlstring(L, f.name.data(), f.name.size());
            // uid counts from 0 and Lua arrays from 1, hence the shift. Encoder and Decoder read
            // the names with the same uid + 1.
            lua_rawseti(L, -2, f.uid + 1);
        }
    // lua_setiuservalue pops the table it stores, so a copy is stored and the original remains for
    // the caller.
    lua_pushvalue(L, -1);
    lua_setiuservalue(L, schemaArg, 1);
}

// A type handle of the schema object at schemaArg.
void PushType(lua_State* L, int schemaArg, const std::shared_ptr<const S::Schema>& schema, int type) {
    // schemaArg is used after further pushes in PushNames, so it has to be a positive index and
    // not one relative to the top.
    PushNames(L, schemaArg, *schema);
    void* mem = lua_newuserdatauv(L, sizeof(TypeBox), 1);
    // The box is constructed before it gets its metatable; the other way round, the finaliser
    // could run on raw memory.
    new (mem) TypeBox{schema, type};
    luaL_setmetatable(L, kTypeMeta);
    // The stack holds the names and then the handle. Swapping them lets lua_setiuservalue pop the
    // names into the handle, which is left alone on top.
    lua_insert(L, -2);
    lua_setiuservalue(L, -2, 1);
}

int SchemaGc(lua_State* L) {
    // Ends only the C++ object and with it the share in the schema; the memory of the userdata
    // belongs to Lua.
    static_cast<SchemaBox*>(lua_touserdata(L, 1))->~SchemaBox();
    return 0;
}

int TypeGc(lua_State* L) {
    static_cast<TypeBox*>(lua_touserdata(L, 1))->~TypeBox();
    return 0;
}

int SchemaToString(lua_State* L) {
    auto* box = static_cast<SchemaBox*>(lua_touserdata(L, 1));
    if (box->schema)
        lua_pushfstring(L, "sproto schema: %d types, %d protocols",
                        static_cast<int>(box->schema->Types().size()),
                        static_cast<int>(box->schema->Protocols().size()));
    else
        lua_pushliteral(L, "sproto schema (deleted)");
    return 1;
}

int TypeToString(lua_State* L) {
    auto* box = static_cast<TypeBox*>(lua_touserdata(L, 1));
    if (box->type < 0)
        lua_pushliteral(L, "sproto type: empty response");
    else
        lua_pushfstring(L, "sproto type: %s", box->schema->TypeAt(box->type).name.c_str());
    return 1;
}

// ---- encoding ---------------------------------------------------------------------

[[noreturn]] void Mismatch(lua_State* L, const S::Type& t, const S::Field& f, const char* expected, int idx) {
    throw S::EncodeError("." + t.name + "." + f.name + ": " + expected + " expected, got " +
                         luaL_typename(L, idx));
}

// Writes one message by recursion: Struct goes through the fields, Field writes one value, Array
// writes the elements, and Element or Pair leads back down a level. Stack indices are handed on as
// absolute ones because each step pushes more values. The output is only appended to, apart from
// the widening in Array.
class Encoder {
public:
    // names: absolute index of the schema's name table.
    Encoder(lua_State* L, const S::Schema& s, int names, std::string& out)
        : _L(L), _s(s), _names(names), _out(out) {}

    // The table at absolute index idx.
    void Struct(const S::Type& t, int idx, int depth) {
        // A table that contains itself would otherwise recurse until the C++ stack ran out.
        if (depth > S::kMaxDepth) throw S::EncodeError("." + t.name + ": nesting too deep (a cycle?)");
        // Each level of nesting keeps values on the Lua stack while it goes deeper, so room is
        // requested level by level.
        if (!lua_checkstack(_L, 8)) throw S::EncodeError("Lua stack overflow");
        S::StructWriter w(_out, t);
        for (const S::Field& f : t.fields) {
            // The schema drives the walk, not the table: table keys that name no field are
            // ignored. The name is replaced by its value on the stack, and a field that is nil is
            // left out of the message.
            lua_rawgeti(_L, _names, f.uid + 1);
            if (lua_rawget(_L, idx) != LUA_TNIL) Field(w, t, f, lua_gettop(_L), depth);
            lua_pop(_L, 1);
        }
        w.Finish();
    }

private:
    // An entry of a *T() map: the key becomes the first field, the value the second.
    void Pair(const S::Type& t, int key, int value, int depth) {
        // Reads the first two fields of the type directly, so t must have both. Unlike Struct, it
        // does not test the depth itself; Array does that before the loop.
        S::StructWriter w(_out, t);
        Field(w, t, t.fields[0], key, depth);
        if (!lua_isnil(_L, value)) Field(w, t, t.fields[1], value, depth);
        w.Finish();
    }

    void Field(S::StructWriter& w, const S::Type& t, const S::Field& f, int idx, int depth) {
        // Arrays are tested ahead of the kind, since f.kind then describes the elements and not
        // the field itself.
        if (f.array) {
            if (!lua_istable(_L, idx)) Mismatch(_L, t, f, "table", idx);
            w.Item(f.tag);
            // The position returned here must go to the matching EndItem once the content is
            // written; nested items each keep their own.
            std::size_t pos = S::BeginItem(_out);
            Array(t, f, idx, depth);
            S::EndItem(_out, pos);
            return;
        }
        switch (f.kind) {
            case S::Kind::Integer: {
                std::int64_t v = Integer(t, f, idx);
                // Small values go into the field entry itself; the others get a data item of their
                // own.
                if (S::FitsInline(v)) {
                    w.Inline(f.tag, static_cast<std::uint32_t>(v));
                } else {
                    w.Item(f.tag);
                    S::PutIntegerItem(_out, v);
                }
                break;
            }
            case S::Kind::Boolean:
                if (lua_type(_L, idx) != LUA_TBOOLEAN) Mismatch(_L, t, f, "boolean", idx);
                // A boolean is always written inline, and Decoder refuses one that arrives as a
                // data item.
                w.Inline(f.tag, lua_toboolean(_L, idx) ? 1 : 0);
                break;
            case S::Kind::Double:
                w.Item(f.tag);
                S::PutDoubleItem(_out, Double(t, f, idx));
                break;
            case S::Kind::String:
                w.Item(f.tag);
                S::PutStringItem(_out, String(t, f, idx));
                break;
            case S::Kind::Struct: {
                if (!lua_istable(_L, idx)) Mismatch(_L, t, f, "table", idx);
                w.Item(f.tag);
                std::size_t pos = S::BeginItem(_out);
                Struct(_s.TypeAt(f.type), idx, depth + 1);
                S::EndItem(_out, pos);
                break;
            }
        }
    }

    std::int64_t Integer(const S::Type& t, const S::Field& f, int idx) {
        // Strings are refused here, because lua_tointegerx would accept "3" as a number.
        if (lua_type(_L, idx) != LUA_TNUMBER) Mismatch(_L, t, f, "integer", idx);
        if (f.scale == 1) {
            int ok = 0;
            // A float with an integral value passes, so 3.0 is written as 3 while 3.5 is a
            // mismatch.
            lua_Integer v = lua_tointegerx(_L, idx, &ok);
            if (!ok) Mismatch(_L, t, f, "integer", idx);
            return v;
        }
        if (lua_isinteger(_L, idx)) {
            lua_Integer v = lua_tointeger(_L, idx);
            // Fixed point stores the value times the scale: with scale 100, the integer 5 becomes
            // 500. Dividing the limits tests for overflow without causing it. A product that would
            // not fit goes on to the range test below.
            if (v <= INT64_MAX / f.scale && v >= INT64_MIN / f.scale) return v * f.scale;
        }
        // Rounding is needed because the product is often slightly off: 0.29 * 100 gives
        // 28.999999999999996, which a plain cast would turn into 28 and not 29.
        double x = std::round(lua_tonumber(_L, idx) * static_cast<double>(f.scale));
        // Written as a negated range so that NaN fails as well. The upper bound is excluded
        // because 2^63 is a valid double but one more than the largest 64-bit integer.
        if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
            throw S::EncodeError("." + t.name + "." + f.name + ": fixed-point value out of range");
        return static_cast<std::int64_t>(x);
    }

    double Double(const S::Type& t, const S::Field& f, int idx) {
        if (lua_type(_L, idx) != LUA_TNUMBER) Mismatch(_L, t, f, "number", idx);
        return lua_tonumber(_L, idx);
    }

    std::string_view String(const S::Type& t, const S::Field& f, int idx) {
        if (lua_type(_L, idx) != LUA_TSTRING) Mismatch(_L, t, f, "string", idx);
        std::size_t n = 0;
        const char* p = lua_tolstring(_L, idx, &n);
        // The view points into the Lua string, so the caller has to copy it out before popping the
        // value.
        return std::string_view(p, n);
    }

    void Element(const S::Type& t, const S::Field& f, const S::Type& et, int idx, int depth) {
        if (!lua_istable(_L, idx)) Mismatch(_L, t, f, "table", idx);
        std::size_t pos = S::BeginItem(_out);
        Struct(et, idx, depth + 1);
        S::EndItem(_out, pos);
    }

    void Array(const S::Type& t, const S::Field& f, int idx, int depth) {
        // Keyed arrays and maps are Lua tables with arbitrary keys, so they are walked with
        // lua_next and written in whatever order it yields. For a keyed array the table key itself
        // is not written: in {[7] = {id = 7}} only the element goes out, and its own field carries
        // the key.
        if (f.key >= 0 || f.map) {
            const S::Type& et = _s.TypeAt(f.type);
            // Tested here because Pair builds its struct without the check that Struct makes.
            if (depth + 1 > S::kMaxDepth)
                throw S::EncodeError("." + t.name + ": nesting too deep (a cycle?)");
            lua_pushnil(_L);
            while (lua_next(_L, idx)) {
                int top = lua_gettop(_L);
                if (f.map) {
                    std::size_t pos = S::BeginItem(_out);
                    // The entry's key lies just below its value. Field tests types before reading
                    // and never converts a key in place, which lua_next relies on.
                    Pair(et, top - 1, top, depth + 1);
                    S::EndItem(_out, pos);
                } else {
                    Element(t, f, et, top, depth);
                }
                lua_pop(_L, 1);
            }
            return;
        }
        // The raw length sets the number of elements. A hole inside it reads as nil and fails as a
        // mismatch, so positions never shift silently.
        lua_Integer n = static_cast<lua_Integer>(lua_rawlen(_L, idx));
        // An empty array is an item without content; the integer and double arrays then lack even
        // their width byte.
        if (n == 0) return;
        switch (f.kind) {
            case S::Kind::Integer: {
                std::size_t start = _out.size();
                // The width byte comes first and starts as 4 bytes per element. It is changed to 8
                // when the first value outside 32 bits turns up, so {1, 2} takes 1 + 8 bytes and
                // {1, 1 << 40} takes 1 + 16.
                _out.push_back(4);
                bool wide = false;
                for (lua_Integer i = 1; i <= n; ++i) {
                    lua_rawgeti(_L, idx, i);
                    std::int64_t v = Integer(t, f, lua_gettop(_L));
                    lua_pop(_L, 1);
                    if (!wide && !S::FitsInt32(v)) {
                        // Widen what was written so far: every element shares one width.
                        std::size_t count = static_cast<std::size_t>(i - 1);
                        _out.resize(start + 1 + 8 * count);
                        // Runs from the last element down because the wider slots overlap the old
                        // ones. With two elements, the one at offset 4 moves to 8 before the one
                        // at 0 is spread over 0 to 7; going upwards would overwrite the second
                        // before it was read.
                        for (std::size_t j = count; j-- > 0;) {
                            auto* p = reinterpret_cast<std::uint8_t*>(_out.data()) + start + 1;
                            // The cast to a signed 32-bit value extends the sign: 0xFFFFFFFF is
                            // read as -1 and becomes eight bytes of 0xFF.
                            std::int64_t old = static_cast<std::int32_t>(S::ReadU32(p + 4 * j));
                            auto u = static_cast<std::uint64_t>(old);
                            // Stores the lowest byte first, whatever the byte order of the
                            // machine.
                            for (int b = 0; b < 8; ++b)
                                p[8 * j + static_cast<std::size_t>(b)] =
                                    static_cast<std::uint8_t>(u >> (8 * b));
                        }
                        _out[start] = 8;
                        wide = true;
                    }
                    if (wide)
                        S::PutU64(_out, static_cast<std::uint64_t>(v));
                    else
                        S::PutU32(_out, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
                }
                break;
            }
            case S::Kind::Double:
                _out.push_back(8);
                for (lua_Integer i = 1; i <= n; ++i) {
                    lua_rawgeti(_L, idx, i);
                    double d = Double(t, f, lua_gettop(_L));
                    lua_pop(_L, 1);
                    std::uint64_t bits;
                    // Copies the bit pattern of the double; a cast would convert the number to an
                    // integer instead.
                    std::memcpy(&bits, &d, 8);
                    S::PutU64(_out, bits);
                }
                break;
            case S::Kind::Boolean:
                for (lua_Integer i = 1; i <= n; ++i) {
                    if (lua_rawgeti(_L, idx, i) != LUA_TBOOLEAN) Mismatch(_L, t, f, "boolean", -1);
                    // Booleans take one byte each and have no width byte in front.
                    _out.push_back(lua_toboolean(_L, -1) ? 1 : 0);
                    lua_pop(_L, 1);
                }
                break;
            case S::Kind::String:
                for (lua_Integer i = 1; i <= n; ++i) {
                    lua_rawgeti(_L, idx, i);
                    // The bytes are copied to the output before the pop, while the stack still
                    // keeps the string alive.
                    S::PutStringItem(_out, String(t, f, lua_gettop(_L)));
                    lua_pop(_L, 1);
                }
                break;
            case S::Kind::Struct: {
                const S::Type& et = _s.TypeAt(f.type);
                for (lua_Integer i = 1; i <= n; ++i) {
                    lua_rawgeti(_L, idx, i);
                    Element(t, f, et, lua_gettop(_L), depth);
                    lua_pop(_L, 1);
                }
                break;
            }
        }
    }

    lua_State* _L;
    const S::Schema& _s;
    int _names;
    std::string& _out;
};

// ---- decoding ---------------------------------------------------------------------

class Decoder {
public:
    // names: absolute index of the schema's name table.
    Decoder(lua_State* L, const S::Schema& s, int names) : _L(L), _s(s), _names(names) {}

    // Pushes the table; returns the struct's size on the wire.
    std::size_t Struct(const S::Type& t, S::Bytes bytes, int depth) {
        // Each nested struct passes through here, so deep nesting in the input ends in a
        // DecodeError before it can exhaust either stack.
        if (depth > S::kMaxDepth || !lua_checkstack(_L, 8)) throw S::DecodeError();
        S::StructReader r(bytes);
        // The size is only a hint. Bounding it by half the byte count keeps a short message of a
        // large type from reserving room for all fields: 10 bytes and 100 fields reserve 5.
        lua_createtable(_L, 0, static_cast<int>(std::min<std::size_t>(t.fields.size(), bytes.size() / 2)));
        S::WireItem item;
        while (r.Next(item)) {
            const S::Field* f = t.FindTag(item.tag);
            if (!f) continue;  // a field of a later version of the schema
            lua_rawgeti(_L, _names, f->uid + 1);
            // Value either pushes exactly one value or throws; the store below depends on the name
            // and that value being the top two. Fields absent from the message stay nil.
            Value(*f, item, depth);
            lua_rawset(_L, -3);
        }
        // Tells the caller where the struct ended, which decode passes on to the script as its
        // second result.
        return r.Consumed();
    }

private:
    void PushInteger(const S::Field& f, std::int64_t v) {
        // Undoes the scaling of the encoder: with scale 100, 125 becomes 1.25. Unscaled fields
        // remain exact 64-bit integers.
        if (f.scale == 1)
            lua_pushinteger(_L, static_cast<lua_Integer>(v));
        else
            lua_pushnumber(_L, static_cast<lua_Number>(v) / static_cast<lua_Number>(f.scale));
    }

    void Value(const S::Field& f, const S::WireItem& item, int depth) {
        // Only a single integer or boolean can be inline. An inline value for an array, string,
        // double or struct means that message and schema disagree.
        if (item.inlined) {
            if (f.array) throw S::DecodeError();
            if (f.kind == S::Kind::Integer)
                PushInteger(f, item.value);
            else if (f.kind == S::Kind::Boolean)
                lua_pushboolean(_L, item.value != 0);
            else
                throw S::DecodeError();
            return;
        }
        if (f.array) return Array(f, item.data, depth);
        switch (f.kind) {
            case S::Kind::Integer:
                PushInteger(f, S::ItemInteger(item.data));
                break;
            case S::Kind::Boolean:
                throw S::DecodeError();
            case S::Kind::Double:
                lua_pushnumber(_L, S::ItemDouble(item.data));
                break;
            case S::Kind::String:
                lua_pushlstring(_L, reinterpret_cast<const char*>(item.data.data()), item.data.size());
                break;
            case S::Kind::Struct:
                Struct(_s.TypeAt(f.type), item.data, depth + 1);
                break;
        }
    }

    void Array(const S::Field& f, S::Bytes data, int depth) {
        switch (f.kind) {
            case S::Kind::Integer:
            case S::Kind::Double: {
                // Reads the width byte and the numbers behind it; the flag tells it to expect
                // doubles.
                S::NumberArray a(data, f.kind == S::Kind::Double);
                lua_createtable(_L, static_cast<int>(a.Size()), 0);
                for (std::size_t i = 0; i < a.Size(); ++i) {
                    if (f.kind == S::Kind::Double)
                        lua_pushnumber(_L, a.Double(i));
                    else
                        PushInteger(f, a.Integer(i));
                    lua_rawseti(_L, -2, static_cast<lua_Integer>(i + 1));
                }
                return;
            }
            case S::Kind::Boolean:
                lua_createtable(_L, static_cast<int>(data.size()), 0);
                for (std::size_t i = 0; i < data.size(); ++i) {
                    // One byte per element, where any value but 0 counts as true.
                    lua_pushboolean(_L, data[i] != 0);
                    lua_rawseti(_L, -2, static_cast<lua_Integer>(i + 1));
                }
                return;
            case S::Kind::String: {
                S::ItemArray a(data);
                lua_createtable(_L, static_cast<int>(a.Count()), 0);
                S::Bytes e;
                lua_Integer i = 0;
                while (a.Next(e)) {
                    lua_pushlstring(_L, reinterpret_cast<const char*>(e.data()), e.size());
                    lua_rawseti(_L, -2, ++i);
                }
                return;
            }
            case S::Kind::Struct:
                // Leaves the switch for the shared code below, which also builds keyed arrays and
                // maps.
                break;
        }
        const S::Type& et = _s.TypeAt(f.type);
        S::ItemArray a(data);
        std::size_t count = a.Count();
        bool keyed = f.key >= 0 || f.map;
        // Keyed results go to the hash part of the table and plain lists to the array part, so the
        // count is reserved on the matching side.
        lua_createtable(_L, keyed ? 0 : static_cast<int>(count), keyed ? static_cast<int>(count) : 0);
        // A map takes its key from the first field of the element type, a keyed array from the
        // field whose tag is f.key. The pointer stays null for plain lists, which leave the loop
        // body before it is used.
        const S::Field* keyField = f.map ? &et.fields[0] : (f.key >= 0 ? et.FindTag(f.key) : nullptr);
        S::Bytes e;
        lua_Integer i = 0;
        while (a.Next(e)) {
            Struct(et, e, depth + 1);
            if (!keyed) {
                lua_rawseti(_L, -2, ++i);
                continue;
            }
            lua_rawgeti(_L, _names, keyField->uid + 1);
            // Lua refuses nil as a table key, so the missing field is caught here and reported as
            // bad data.
            if (lua_rawget(_L, -2) == LUA_TNIL) throw S::DecodeError();  // an element without its key
            if (f.map) {
                const S::Field& vf = et.fields[1];
                lua_rawgeti(_L, _names, vf.uid + 1);
                // The stack holds map, element, key and now the name, which the value replaces. If
                // the element has no value field, nil is stored and the key stays unset.
                lua_rawget(_L, -3);
                lua_rawset(_L, -4);  // map[key] = value
                lua_pop(_L, 1);      // the element
            } else {
                lua_insert(_L, -2);  // key, element
                // When two elements carry the same key, the later one replaces the earlier.
                lua_rawset(_L, -3);
            }
        }
    }

    lua_State* _L;
    const S::Schema& _s;
    int _names;
};

// ---- module functions ---------------------------------------------------------------

// The box is made (empty) before the schema exists, so no C++ object is live
// while Lua allocates.
SchemaBox& NewSchemaBox(lua_State* L) {
    void* mem = lua_newuserdatauv(L, sizeof(SchemaBox), 1);
    // An empty box is already a valid object for the finaliser, so an error after this point
    // leaves nothing half made.
    auto* box = new (mem) SchemaBox{};
    luaL_setmetatable(L, kSchemaMeta);
    return *box;
}

int NewProto(lua_State* L) {
    S::Bytes bin = CheckBytes(L, 1, "newproto");
    SchemaBox& box = NewSchemaBox(L);
    box.schema = S::Schema::Load(bin);
    // When no schema comes back from Load, the script gets no result at all, and the empty box is
    // left to the garbage collector.
    return box.schema ? 1 : 0;
}

int DeleteProto(lua_State* L) {
    // Gives up only the share of this object. Type handles and slots that hold the same schema go
    // on working.
    CheckSchemaBox(L, 1, "deleteproto").schema.reset();
    return 0;
}

int DumpProto(lua_State* L) {
    Engine::Console::Log(CheckSchema(L, 1, "dumpproto").Dump());
    return 0;
}

int Slot(lua_State* L, int arg, const char* fn) {
    // The slot is optional in both saveproto and loadproto, and nil means slot 0.
    if (lua_isnoneornil(L, arg)) return 0;
    int ok = 0;
    lua_Integer slot = lua_tointegerx(L, arg, &ok);
    if (!ok) BadArgument(L, arg, fn, "integer");
    if (slot < 0 || slot >= kSlots)
        throw std::runtime_error(std::string("'") + fn + "': slot " + std::to_string(slot) +
                                 " out of range (0 to 15)");
    return static_cast<int>(slot);
}

int SaveProto(lua_State* L) {
    SchemaBox& box = CheckSchemaBox(L, 1, "saveproto");
    if (!box.schema) throw std::runtime_error("'saveproto': the sproto schema was deleted");
    int slot = Slot(L, 2, "saveproto");
    std::lock_guard lock(g_slotsMutex);
    // Stores a shared pointer and not a copy of the schema, so states that load the slot use the
    // same immutable object.
    g_slots[static_cast<std::size_t>(slot)] = box.schema;
    return 0;
}

int LoadProto(lua_State* L) {
    int slot = Slot(L, 1, "loadproto");
    // The userdata is created before the lock is taken, so that no Lua call that might raise an
    // error runs while the mutex is held.
    SchemaBox& box = NewSchemaBox(L);
    {
        std::lock_guard lock(g_slotsMutex);
        box.schema = g_slots[static_cast<std::size_t>(slot)];
    }
    if (!box.schema) throw std::runtime_error("'loadproto': slot " + std::to_string(slot) + " is empty");
    return 1;
}

int QueryType(lua_State* L) {
    SchemaBox& box = CheckSchemaBox(L, 1, "querytype");
    if (!box.schema) throw std::runtime_error("'querytype': the sproto schema was deleted");
    if (lua_type(L, 2) != LUA_TSTRING) BadArgument(L, 2, "querytype", "string");
    int index = box.schema->FindType(lua_tostring(L, 2));
    // An unknown name gives no result and no error, so scripts can probe for a type.
    if (index < 0) return 0;
    PushType(L, 1, box.schema, index);
    return 1;
}

// Looks a protocol up by tag or by name and returns the other one of the two, then the request
// type and the response type. An unknown protocol, or a number with a fraction, gives no results.
int ProtocolInfo(lua_State* L) {
    SchemaBox& box = CheckSchemaBox(L, 1, "protocol");
    if (!box.schema) throw std::runtime_error("'protocol': the sproto schema was deleted");
    const S::Protocol* p = nullptr;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        int ok = 0;
        lua_Integer tag = lua_tointegerx(L, 2, &ok);
        if (!ok) return 0;
        p = box.schema->FindProtocol(static_cast<std::int64_t>(tag));
        if (!p) return 0;
        lua_pushlstring(L, p->name.data(), p->name.size());
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* name = lua_tolstring(L, 2, &n);
        p = box.schema->FindProtocol(std::string_view(name, n));
        if (!p) return 0;
        lua_pushinteger(L, p->tag);
    } else {
        BadArgument(L, 2, "protocol", "string or integer");
    }
    if (p->request >= 0)
        PushType(L, 1, box.schema, p->request);
    else
        lua_pushnil(L);
    // The response has three forms: a type handle, a handle of type -1 for a confirmed protocol
    // whose response has no body, and nil when there is no response. Scripts can pass the second
    // to encode and decode like other handles.
    if (p->response >= 0)
        PushType(L, 1, box.schema, p->response);
    else if (p->confirm)
        PushType(L, 1, box.schema, -1);
    else
        lua_pushnil(L);
    return 3;
}

int Encode(lua_State* L) {
    TypeBox& st = CheckType(L, 1, "encode");
    if (st.type < 0) {
        // An empty response encodes to an empty string, and a body passed for it is reported
        // instead of being dropped.
        if (!lua_isnoneornil(L, 2))
            throw std::runtime_error("'encode': this response has no body, nil expected, got " +
                                     std::string(luaL_typename(L, 2)));
        lua_pushliteral(L, "");
        return 1;
    }
    const S::Type& t = st.schema->TypeAt(st.type);
    if (!lua_istable(L, 2))
        throw S::EncodeError("." + t.name + ": table expected, got " + luaL_typename(L, 2));
    // Drops extra arguments, so that the names land at exactly index 3, which Encoder is told to
    // use.
    lua_settop(L, 2);
    lua_getiuservalue(L, 1, 1);  // the names, at 3
    std::string& out = Scratch();
    // Needed on each call, since an earlier one may have stopped in the middle of a message.
    out.clear();
    Encoder(L, *st.schema, 3, out).Struct(t, 2, 0);
    lua_pushlstring(L, out.data(), out.size());
    TrimScratch();
    return 1;
}

int Decode(lua_State* L) {
    TypeBox& st = CheckType(L, 1, "decode");
    if (st.type < 0) {
        lua_pushnil(L);
        return 1;
    }
    S::Bytes bytes = CheckBytes(L, 2, "decode");
    if (!lua_isnoneornil(L, 3)) {
        int ok = 0;
        lua_Integer size = lua_tointegerx(L, 3, &ok);
        if (!ok) BadArgument(L, 3, "decode", "integer");
        // The sign is tested first, because a negative size cast to unsigned would become a huge
        // number.
        if (size < 0 || static_cast<std::uint64_t>(size) > bytes.size())
            throw std::runtime_error("'decode': size " + std::to_string(size) + " outside the string of " +
                                     std::to_string(bytes.size()) + " bytes");
        bytes = bytes.first(static_cast<std::size_t>(size));
    }
    // Pads a missing size with nil or drops extra arguments, so that the names are at index 4. The
    // string stays at 2, which keeps the bytes being read alive.
    lua_settop(L, 3);
    lua_getiuservalue(L, 1, 1);  // the names, at 4
    std::size_t used = Decoder(L, *st.schema, 4).Struct(st.schema->TypeAt(st.type), bytes, 0);
    lua_pushinteger(L, static_cast<lua_Integer>(used));
    return 2;
}

int Pack(lua_State* L) {
    S::Bytes in = CheckBytes(L, 1, "pack");
    std::string& out = Scratch();
    out.clear();
    S::Pack(in, out);
    lua_pushlstring(L, out.data(), out.size());
    TrimScratch();
    return 1;
}

int Unpack(lua_State* L) {
    S::Bytes in = CheckBytes(L, 1, "unpack");
    std::string& out = Scratch();
    out.clear();
    // Unpack reports malformed input by returning false; what it wrote until then stays in the
    // buffer until the next clear.
    if (!S::Unpack(in, out)) throw S::DecodeError();
    lua_pushlstring(L, out.data(), out.size());
    TrimScratch();
    return 1;
}

void PushDefault(lua_State* L, const S::Schema& s, const S::Field& f) {
    switch (f.kind) {
        case S::Kind::Integer:
            if (f.scale == 1)
                lua_pushinteger(L, 0);
            else
                lua_pushnumber(L, 0.0);
            break;
        case S::Kind::Boolean:
            lua_pushboolean(L, 0);
            break;
        case S::Kind::String:
            lua_pushliteral(L, "");
            break;
        case S::Kind::Double:
            lua_pushnumber(L, 0.0);
            break;
        // A struct has no plain default, so the name of its type is pushed, which a script can use
        // to look the type up.
        case S::Kind::Struct: {
            const std::string& name = s.TypeAt(f.type).name;
            lua_pushlstring(L, name.data(), name.size());
            break;
        }
    }
}

int Default(lua_State* L) {
    TypeBox& st = CheckType(L, 1, "default");
    if (st.type < 0) {
        lua_pushnil(L);
        return 1;
    }
    const S::Type& t = st.schema->TypeAt(st.type);
    lua_createtable(L, 0, static_cast<int>(t.fields.size()));
    for (const S::Field& f : t.fields) {
        lua_pushlstring(L, f.name.data(), f.name.size());
        // Arrays and structs are described by a small table: a list of integers gives {__array =
        // 0}, a list of structs {__array = "Person"} and a single struct {__type = "Person"}.
        // Other fields get their zero value directly.
        if (f.array || f.kind == S::Kind::Struct) {
            lua_createtable(L, 0, 1);
            PushDefault(L, *st.schema, f);
            lua_setfield(L, -2, f.array ? "__array" : "__type");
        } else {
            PushDefault(L, *st.schema, f);
        }
        lua_rawset(L, -3);
    }
    return 1;
}

void NewMeta(lua_State* L, const char* name, lua_CFunction gc, lua_CFunction tostring) {
    // The metatable is filled only the first time in a state. luaL_newmetatable leaves it on the
    // stack in either case, hence the pop outside the block.
    if (luaL_newmetatable(L, name)) {
        lua_pushcfunction(L, gc);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, tostring);
        lua_setfield(L, -2, "__tostring");
        // Scripts may not reach (or replace) the finaliser.
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_pop(L, 1);
}

}  // namespace

int OpenSprotoCore(lua_State* L) {
    // Both metatables have to exist before the first box is made: luaL_setmetatable would
    // otherwise attach nothing, and the box would never be finalised.
    NewMeta(L, kSchemaMeta, &SchemaGc, &SchemaToString);
    NewMeta(L, kTypeMeta, &TypeGc, &TypeToString);
    const luaL_Reg functions[] = {{"newproto", &Protected<&NewProto>},
                                  {"deleteproto", &Protected<&DeleteProto>},
                                  {"dumpproto", &Protected<&DumpProto>},
                                  {"saveproto", &Protected<&SaveProto>},
                                  {"loadproto", &Protected<&LoadProto>},
                                  {"querytype", &Protected<&QueryType>},
                                  {"protocol", &Protected<&ProtocolInfo>},
                                  {"encode", &Protected<&Encode>},
                                  {"decode", &Protected<&Decode>},
                                  {"pack", &Protected<&Pack>},
                                  {"unpack", &Protected<&Unpack>},
                                  {"default", &Protected<&Default>},
                                  {nullptr, nullptr}};
    luaL_newlib(L, functions);
    return 1;
}

}  // namespace Engine::Lua
