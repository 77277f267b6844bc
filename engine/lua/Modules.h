#pragma once
// Native modules opened by `require`.
#include <cstddef>
#include <cstdint>

#include "engine/lua/State.h"

namespace Engine::Lua {

// "rapidjson": encode(value [, options]), decode(text), null, object([t]), array([t]),
// isobject(t), isarray(t). Integers stay exact 64-bit integers both ways; decoded
// objects and arrays carry the object and array markers so they encode back the same.
// options: pretty, sort_keys, empty_table_as_array (booleans).
int OpenRapidJson(lua_State* L);

// A JSON number's text as "rapidjson" decodes it: an integer when it has neither
// fraction nor exponent and fits 64 signed bits, otherwise the nearest double
// (underflow gives a signed zero); TooBig above the largest double.
struct NumberValue {
    enum class Kind { Integer, Float, TooBig } kind = Kind::Float;
    std::int64_t integer = 0;
    double number = 0;
};
NumberValue ConvertJsonNumber(const char* text, std::size_t length);

// "lpeg", Debian's static build.
int OpenLpeg(lua_State* L);

// Makes "lpeg", "rapidjson" and "sproto.core" available to require in this state.
void PreloadNativeModules(State& state);

}  // namespace Engine::Lua
