/*
 * Converts between Lua values and JSON text and registers the native modules by name. Encode walks
 * a Lua value recursively and feeds RapidJSON's writer; Decode lets RapidJSON's reader drive
 * DecodeHandler, which builds the result on the Lua stack. Both directions share two metatables
 * kept in the Lua registry that mark a table as object or array, so an empty container keeps its
 * JSON kind through a round trip. Bad arguments and values that cannot be encoded throw JsonError,
 * while text that cannot be parsed makes Decode return nil and a message.
 */
#include "engine/lua/Modules.h"

#include "engine/lua/SprotoModule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

extern "C" int luaopen_lpeg(lua_State* L);

namespace Engine::Lua {

namespace {

// Registry keys of the two marker metatables.
const char kObjectMarker = 0;
// Only the address of a marker serves as its key, so both can hold 0, but they must stay two
// separate objects.
const char kArrayMarker = 0;
// Limits nesting in both directions: the 1000th nested container still passes and the 1001st is
// refused, so whatever decodes is also shallow enough to encode.
constexpr int kMaxDepth = 1000;

// Leaves the marker metatable on top of the stack in both branches, creating it on the first call.
void PushMarker(lua_State* L, const char* key, const char* kind) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, kind);
    lua_setfield(L, -2, "__jsontype");
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

// 1 object marker, 2 array marker, 0 neither. The table is at idx.
int MarkerOf(lua_State* L, int idx) {
    // The markers are compared by identity, so a table with a metatable of its own counts as
    // unmarked; the __jsontype string is not read.
    if (!lua_getmetatable(L, idx)) return 0;
    int kind = 0;
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectMarker) == LUA_TTABLE && lua_rawequal(L, -1, -2)) kind = 1;
    lua_pop(L, 1);
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kArrayMarker) == LUA_TTABLE && lua_rawequal(L, -1, -2)) kind = 2;
    lua_pop(L, 2);  // the marker and the metatable
    return kind;
}

struct EncodeOptions {
    bool pretty = false;
    bool sortKeys = false;
    bool emptyAsArray = false;
};

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// JSON keys are strings, so numbers become text: 3 gives "3" and 0.5 gives "0.5". The type is
// tested before lua_tolstring is called because that call converts a number in place, and a
// changed key would break the lua_next walk of the caller.
std::string KeyText(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return std::string(s, n);
        }
        case LUA_TNUMBER:
            if (lua_isinteger(L, idx)) return std::to_string(lua_tointeger(L, idx));
            {
                lua_Number d = lua_tonumber(L, idx);
                if (!std::isfinite(d)) throw JsonError("cannot encode a non-finite number as a key");
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.17g", d);
                return buf;
            }
        default:
            throw JsonError(std::string("cannot encode a table key of type ") + luaL_typename(L, idx));
    }
}

template <typename W>
class Encoder {
public:
    Encoder(lua_State* L, W& w, const EncodeOptions& o) : _L(L), _w(w), _o(o) {}

    void Encode(int idx, int depth) {
        idx = lua_absindex(_L, idx);
        switch (lua_type(_L, idx)) {
            case LUA_TNIL:
                _w.Null();
                break;
            case LUA_TBOOLEAN:
                _w.Bool(lua_toboolean(_L, idx) != 0);
                break;
            case LUA_TNUMBER:
                // Integers and floats are kept apart so that 64-bit integers lose no digits:
                // through a double, 9007199254740993 would come out ending in 2.
                if (lua_isinteger(_L, idx)) {
                    _w.Int64(static_cast<std::int64_t>(lua_tointeger(_L, idx)));
                } else {
                    lua_Number d = lua_tonumber(_L, idx);
                    if (!std::isfinite(d)) throw JsonError("cannot encode a non-finite number");
                    _w.Double(d);
                }
                break;
            case LUA_TSTRING: {
                std::size_t n = 0;
                const char* s = lua_tolstring(_L, idx, &n);
                _w.String(s, static_cast<rapidjson::SizeType>(n));
                break;
            }
            case LUA_TLIGHTUSERDATA:
                if (lua_touserdata(_L, idx) != nullptr)
                    throw JsonError("cannot encode a light userdata value");
                _w.Null();
                break;
            case LUA_TTABLE:
                Table(idx, depth);
                break;
            default:
                throw JsonError(std::string("cannot encode a ") + luaL_typename(_L, idx) + " value");
        }
    }

private:
    void Table(int idx, int depth) {
        if (depth >= kMaxDepth) throw JsonError("nesting too deep (a cycle?)");
        if (!lua_checkstack(_L, 6)) throw JsonError("Lua stack overflow");
        int marker = MarkerOf(_L, idx);
        // A marked array goes by its raw length: keys outside 1..n are left out, a hole is written
        // as null, and an empty one still gives [].
        if (marker == 2) return Array(idx, static_cast<lua_Integer>(lua_rawlen(_L, idx)), depth);
        // A marked object skips this scan, so object({1, 2}) is written with the keys "1" and "2"
        // and not as an array.
        if (marker == 0) {
            lua_Integer count = 0, max = 0;
            bool sequence = true;
            lua_pushnil(_L);
            while (lua_next(_L, idx)) {
                lua_pop(_L, 1);
                ++count;
                // Distinct positive integer keys whose largest equals their count are exactly
                // 1..n. Keys 1, 2, 3 give count 3 and max 3, an array; keys 1, 2, 4 give count 3
                // and max 4, an object.
                if (sequence && lua_isinteger(_L, -1) && lua_tointeger(_L, -1) >= 1)
                    max = std::max<lua_Integer>(max, lua_tointeger(_L, -1));
                else
                    sequence = false;
            }
            // An unmarked empty table could be either kind: it becomes {} unless the option asks
            // for [].
            if (count == 0 && _o.emptyAsArray) return Array(idx, 0, depth);
            if (count > 0 && sequence && max == count) return Array(idx, count, depth);
        }
        Object(idx, depth);
    }

    void Array(int idx, lua_Integer n, int depth) {
        _w.StartArray();
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(_L, idx, i);
            Encode(-1, depth + 1);
            lua_pop(_L, 1);
        }
        _w.EndArray();
    }

    void Object(int idx, int depth) {
        _w.StartObject();
        if (!_o.sortKeys) {
            lua_pushnil(_L);
            while (lua_next(_L, idx)) {
                std::string key = KeyText(_L, -2);
                _w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
                Encode(-1, depth + 1);
                // Only the value goes; lua_next needs the key to find the next entry.
                lua_pop(_L, 1);
            }
        } else {
            // Keys are copied into a scratch table so that the values can be fetched in order.
            std::vector<std::pair<std::string, lua_Integer>> keys;
            lua_newtable(_L);
            int scratch = lua_gettop(_L);
            lua_pushnil(_L);
            while (lua_next(_L, idx)) {
                lua_pop(_L, 1);
                // The text alone cannot fetch the value, since the number 1 and the string "1"
                // share it, so the slot of the original key goes along. The slot also settles ties
                // in the sort, which goes by bytes: "10" comes before "2".
                keys.emplace_back(KeyText(_L, -1), static_cast<lua_Integer>(keys.size() + 1));
                lua_pushvalue(_L, -1);
                lua_rawseti(_L, scratch, keys.back().second);
            }
            std::sort(keys.begin(), keys.end());
            for (const auto& [text, slot] : keys) {
                _w.Key(text.data(), static_cast<rapidjson::SizeType>(text.size()));
                lua_rawgeti(_L, scratch, slot);
                lua_rawget(_L, idx);
                Encode(-1, depth + 1);
                lua_pop(_L, 1);
            }
            lua_pop(_L, 1);
        }
        _w.EndObject();
    }

    lua_State* _L;
    W& _w;
    const EncodeOptions& _o;
};

int Encode(lua_State* L) {
    EncodeOptions o;
    if (lua_istable(L, 2)) {
        lua_getfield(L, 2, "pretty");
        o.pretty = lua_toboolean(L, -1);
        lua_getfield(L, 2, "sort_keys");
        o.sortKeys = lua_toboolean(L, -1);
        lua_getfield(L, 2, "empty_table_as_array");
        o.emptyAsArray = lua_toboolean(L, -1);
        lua_pop(L, 3);
    } else if (!lua_isnoneornil(L, 2)) {
        throw JsonError("bad argument #2 to 'encode' (table expected)");
    }
    // Drops the options and turns a missing argument into nil, so encode() gives "null".
    lua_settop(L, 1);
    rapidjson::StringBuffer buffer;
    if (o.pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
        Encoder(L, w, o).Encode(1, 0);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        Encoder(L, w, o).Encode(1, 0);
    }
    lua_pushlstring(L, buffer.GetString(), buffer.GetSize());
    return 1;
}

// Magnitude side of a number that from_chars found out of range: true when it
// lies above the largest double, false when it underflows towards zero.
bool Overflows(const char* s, const char* end) {
    if (s < end && *s == '-') ++s;
    long lead = 0;  // decimal exponent of the first significant digit
    bool seen = false, fraction = false;
    for (; s < end && *s != 'e' && *s != 'E'; ++s) {
        if (*s == '.') {
            fraction = true;
            continue;
        }
        // Zeros ahead of the first significant digit lower the exponent only after the point.
        // "0.01" steps to -1 at its first fractional zero, and the final decrement gives -2.
        if (!seen && *s != '0') seen = true;
        if (seen && !fraction) ++lead;
        if (!seen && fraction) --lead;
    }
    if (seen) --lead;  // "123" leads at 10^2, "0.01" at 10^-2
    long exp = 0;
    bool negative = false;
    if (s < end) {
        ++s;
        if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
        // The exponent is capped at 100000000, so a long run of digits cannot overflow it.
        for (; s < end; ++s)
            exp = std::min(exp * 10 + (*s - '0'), 100000000L);
    }
    // A value outside the range of a double is far from 1, so the sign of its decimal exponent
    // tells the side: "1e400" gives 400, "1e-400" gives -400. Digits that are all zero, as in
    // "0e400", never count as too big.
    return seen && lead + (negative ? -exp : exp) >= 0;
}

}  // namespace

NumberValue ConvertJsonNumber(const char* s, std::size_t n) {
    const char* end = s + n;
    NumberValue v;
    bool integral = std::none_of(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; });
    if (integral) {
        std::int64_t i = 0;
        // "9223372036854775807" becomes an Integer; one more does not fit and goes on to the
        // double conversion. "-0" has neither point nor exponent and becomes the integer 0.
        if (std::from_chars(s, end, i).ec == std::errc()) {
            v.kind = NumberValue::Kind::Integer;
            v.integer = i;
            return v;
        }
        // Above the signed range a JSON integer can only be a float in Lua.
    }
    double d = 0;
    auto r = std::from_chars(s, end, d);
    if (r.ec == std::errc::result_out_of_range) {
        if (Overflows(s, end)) {
            v.kind = NumberValue::Kind::TooBig;
            return v;
        }
        // Too small for a double: the value becomes zero but keeps its sign, so "-1e-400" gives
        // -0.0.
        d = (n > 0 && s[0] == '-') ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || r.ptr != end) {
        v.kind = NumberValue::Kind::TooBig;  // not a number the reader would pass on
        return v;
    }
    v.kind = NumberValue::Kind::Float;
    v.number = d;
    return v;
}

namespace {

// The reader refuses some numbers that a double holds ("0e400", an integer
// of 309 digits just under the largest double). Rewrites every fractional
// number of the document in its shortest exact form, which it accepts.
std::string ShortenNumbers(const char* text, std::size_t n) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        char c = text[i];
        if (c == '"') {
            std::size_t j = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. That step can pass the end of the text, hence the clamp below.
            while (j < n && text[j] != '"')
                j += text[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, n);
            out.append(text + i, j - i);
            i = j;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t j = i;
            // strchr also finds the terminating zero of its set, so a NUL in the text has to be
            // excluded separately.
            while (j < n && (std::strchr("+-.eE", text[j]) || (text[j] >= '0' && text[j] <= '9')) && text[j])
                ++j;
            NumberValue v = ConvertJsonNumber(text + i, j - i);
            // Integers and runs that are no valid number, such as "1.2.3", are copied as they
            // stand, which leaves their errors to the reader.
            if (v.kind == NumberValue::Kind::Float) {
                char buf[40];
                auto r = std::to_chars(buf, buf + sizeof buf, v.number);
                std::string_view shortest(buf, static_cast<std::size_t>(r.ptr - buf));
                out.append(shortest);
                // Without a point or exponent the second parse would take the number for an
                // integer: 100.0 is shortened to "100" and written as "100.0".
                if (shortest.find_first_of(".e") == std::string_view::npos) out.append(".0");
            } else {
                out.append(text + i, j - i);
            }
            i = j;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// Builds Lua values directly from the parser's events.
class DecodeHandler {
public:
    explicit DecodeHandler(lua_State* L) : _L(L) {}

    bool Null() {
        // A nil would vanish from its table, so null is a light userdata holding the null pointer,
        // the same value as the module's null field.
        lua_pushlightuserdata(_L, nullptr);
        return Added();
    }
    bool Bool(bool b) {
        lua_pushboolean(_L, b);
        return Added();
    }
    bool Int(int i) { return Int64(i); }
    bool Uint(unsigned u) { return Int64(u); }
    bool Int64(std::int64_t i) {
        lua_pushinteger(_L, static_cast<lua_Integer>(i));
        return Added();
    }
    bool Uint64(std::uint64_t u) {
        // Above the signed range a JSON integer can only be a float in Lua.
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            lua_pushnumber(_L, static_cast<lua_Number>(u));
        else
            lua_pushinteger(_L, static_cast<lua_Integer>(u));
        return Added();
    }
    bool Double(double d) {
        lua_pushnumber(_L, d);
        return Added();
    }
    // Numbers arrive as their text and are converted here: the reader's own
    // conversion is wrong (and can crash) for long or extreme numbers.
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        NumberValue v = ConvertJsonNumber(s, n);
        if (v.kind == NumberValue::Kind::TooBig) {
            // Returning false stops the parse; the flag lets Decode tell this refusal from the
            // reader's own.
            tooBig = true;
            return false;
        }
        if (v.kind == NumberValue::Kind::Integer)
            lua_pushinteger(_L, static_cast<lua_Integer>(v.integer));
        else
            lua_pushnumber(_L, v.number);
        return Added();
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        lua_pushlstring(_L, s, n);
        return Added();
    }
    bool StartObject() { return Start(&kObjectMarker, "object", false); }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        lua_pushlstring(_L, s, n);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return End(); }
    bool StartArray() { return Start(&kArrayMarker, "array", true); }
    bool EndArray(rapidjson::SizeType) { return End(); }

    bool tooDeep = false;
    bool tooBig = false;

private:
    // One entry per open container, whose table lies on the Lua stack. The count is the last index
    // filled and is used for arrays only.
    struct Level {
        bool array;
        lua_Integer count;
    };
    bool Start(const char* marker, const char* kind, bool array) {
        if (_levels.size() >= static_cast<std::size_t>(kMaxDepth) || !lua_checkstack(_L, 6)) {
            tooDeep = true;
            return false;
        }
        lua_newtable(_L);
        PushMarker(_L, marker, kind);
        lua_setmetatable(_L, -2);
        _levels.push_back({array, 0});
        return true;
    }
    bool End() {
        // The level goes first, so that Added stores the finished container into its parent. In
        // {"a":[1]} the closed array is set as "a" of the outer table; the outermost value has no
        // parent and stays on the stack as the result.
        _levels.pop_back();
        return Added();
    }
    bool Added() {
        if (_levels.empty()) return true;
        Level& l = _levels.back();
        if (l.array)
            lua_rawseti(_L, -2, ++l.count);
        else
            lua_rawset(_L, -3);
        return true;
    }

    lua_State* _L;
    std::vector<Level> _levels;
};

int Decode(lua_State* L) {
    std::size_t n = 0;
    const char* text = lua_tolstring(L, 1, &n);
    if (!text)
        throw JsonError(std::string("bad argument #1 to 'decode' (string expected, got ") +
                        luaL_typename(L, 1) + ")");
    int top = lua_gettop(L);
    DecodeHandler handler(L);
    auto parse = [&](const char* doc, std::size_t size) {
        rapidjson::Reader reader;
        rapidjson::MemoryStream ms(doc, size);
        // The iterative parser does not recurse on the C++ stack, so nesting is bounded by the
        // handler's limit. Numbers are requested as text, which arrives at RawNumber.
        return reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(ms,
                                                                                                    handler);
    };
    rapidjson::ParseResult ok = parse(text, n);
    // Here the reader itself refused a number, which a double may still hold. What the failed
    // parse left on the stack is dropped, the handler starts again with no open levels, and the
    // rewritten text is parsed once.
    if (!ok && ok.Code() == rapidjson::kParseErrorNumberTooBig && !handler.tooBig) {
        lua_settop(L, top);
        handler = DecodeHandler(L);
        std::string shortened = ShortenNumbers(text, n);
        ok = parse(shortened.data(), shortened.size());
    }
    if (!ok) {
        lua_settop(L, top);
        lua_pushnil(L);
        if (handler.tooDeep)
            lua_pushfstring(L, "nesting too deep at offset %d", static_cast<int>(ok.Offset()));
        else if (handler.tooBig)
            lua_pushfstring(L, "Number too big to be stored in double. (at offset %d)",
                            static_cast<int>(ok.Offset()));
        else
            lua_pushfstring(L, "%s (at offset %d)", rapidjson::GetParseError_En(ok.Code()),
                            static_cast<int>(ok.Offset()));
        return 2;
    }
    return 1;
}

// Marks the given table itself, not a copy, and replaces the metatable it had. Without an argument
// a new table is marked.
int Mark(lua_State* L, const char* key, const char* kind) {
    if (lua_isnoneornil(L, 1)) {
        lua_settop(L, 0);
        lua_newtable(L);
    } else if (!lua_istable(L, 1)) {
        throw JsonError(std::string("table expected, got ") + luaL_typename(L, 1));
    }
    lua_settop(L, 1);
    PushMarker(L, key, kind);
    lua_setmetatable(L, 1);
    return 1;
}
int MakeObject(lua_State* L) {
    return Mark(L, &kObjectMarker, "object");
}
int MakeArray(lua_State* L) {
    return Mark(L, &kArrayMarker, "array");
}
int IsObject(lua_State* L) {
    lua_pushboolean(L, lua_istable(L, 1) && MarkerOf(L, 1) == 1);
    return 1;
}
int IsArray(lua_State* L) {
    lua_pushboolean(L, lua_istable(L, 1) && MarkerOf(L, 1) == 2);
    return 1;
}

}  // namespace

int OpenRapidJson(lua_State* L) {
    // The functions that throw are registered through Protected; isobject and isarray throw
    // nothing themselves and are registered directly.
    const luaL_Reg functions[] = {{"encode", &Protected<&Encode>},
                                  {"decode", &Protected<&Decode>},
                                  {"object", &Protected<&MakeObject>},
                                  {"array", &Protected<&MakeArray>},
                                  {"isobject", &IsObject},
                                  {"isarray", &IsArray},
                                  {nullptr, nullptr}};
    luaL_newlib(L, functions);
    // Light userdata are equal when their addresses are, so scripts can compare a decoded value
    // with this field.
    lua_pushlightuserdata(L, nullptr);
    lua_setfield(L, -2, "null");
    lua_pushliteral(L, "rapidjson");
    lua_setfield(L, -2, "_NAME");
    return 1;
}

int OpenLpeg(lua_State* L) {
    return luaopen_lpeg(L);
}

void PreloadNativeModules(State& state) {
    state.Preload("lpeg", &OpenLpeg);
    state.Preload("rapidjson", &OpenRapidJson);
    state.Preload("sproto.core", &OpenSprotoCore);
}

}  // namespace Engine::Lua
