#pragma once
// Messages as plain C++ values, for native peers (the demo server), tools and
// tests. Arrays of every kind, keyed ones included, are sequences here: a
// keyed element carries its key field anyway.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/sproto/Schema.h"
#include "engine/sproto/Wire.h"

namespace Engine::Sproto {

struct Value;
using Array = std::vector<Value>;
using Struct = std::map<std::string, Value>;

struct Value {
    // Fixed-point integers decode to double; either integer or double encodes into them.
    std::variant<std::int64_t, bool, double, std::string, Array, Struct> v;

    Value() : v(std::int64_t{0}) {}
    Value(std::int64_t i) : v(i) {}
    Value(int i) : v(std::int64_t{i}) {}
    Value(bool b) : v(b) {}
    Value(double d) : v(d) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(Array a) : v(std::move(a)) {}
    Value(Struct s) : v(std::move(s)) {}
    // Out of line: inlined copies of the recursive variant draw false
    // maybe-uninitialized warnings from GCC 12 in every caller.
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    bool operator==(const Value&) const = default;
};

// Encodes `value` as type `type` of `schema`. Throws EncodeError naming the
// field (".Person.age: integer expected, got string").
std::string Encode(const Schema& schema, int type, const Struct& value);
// Decodes one struct; `consumed`, if given, receives its size. Throws DecodeError.
Struct Decode(const Schema& schema, int type, Bytes bytes, std::size_t* consumed = nullptr);

// One-line text of a value, for logs: { age = 13, name = "Alice" }.
std::string ToText(const Value& value);
std::string ToText(const Struct& value);

}  // namespace Engine::Sproto
