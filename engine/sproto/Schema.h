#pragma once
// A loaded sproto schema: user types with their fields, and protocols. A Schema
// is immutable once built, so one instance may be shared by several Lua states
// and threads.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine::Sproto {

enum class Kind : std::uint8_t { Integer = 0, Boolean = 1, String = 2, Double = 3, Struct = 4 };

// Nesting of structs (and of arrays of structs) that encoders and decoders accept.
inline constexpr int kMaxDepth = 64;

struct Field {
    std::string name;
    int tag = 0;
    Kind kind = Kind::Integer;
    bool array = false;
    // Integer: decimal places of a fixed-point number. String: 1 for binary.
    int extra = 0;
    // Struct fields: index of the type.
    int type = -1;
    // *T(key): the tag of the element field used as key; -1 otherwise.
    int key = -1;
    // *T(): the element's first field maps to its second.
    bool map = false;
    // 10^extra for fixed-point integers.
    std::int64_t scale = 1;
    // Index among all fields of the schema (0 to FieldCount() - 1).
    int uid = 0;
};

struct Type {
    std::string name;
    std::vector<Field> fields;  // ascending tags
    // Records an encoder may need at most (fields plus skips).
    std::size_t maxRecords = 0;
    // Field by tag, or null.
    const Field* FindTag(int tag) const;
    const Field* FindName(std::string_view name) const;

private:
    friend class Schema;
    // Dense tag lookup when the tags are small; else binary search.
    std::vector<std::int32_t> _byTag;
};

struct Protocol {
    std::string name;
    int tag = 0;
    int request = -1;   // type index or -1
    int response = -1;  // type index or -1
    bool confirm = false;
};

class Schema {
public:
    // Parses a schema binary; null when it is malformed (bad records, indexes
    // outside the type list, tags not ascending, bad keys or maps).
    static std::shared_ptr<const Schema> Load(std::span<const std::uint8_t> bin);
    static std::shared_ptr<const Schema> Load(std::string_view bin);

    const std::vector<Type>& Types() const { return _types; }
    const std::vector<Protocol>& Protocols() const { return _protocols; }
    const Type& TypeAt(int index) const { return _types[static_cast<std::size_t>(index)]; }
    std::size_t FieldCount() const { return _fieldCount; }

    // Index of a type by full name, or -1.
    int FindType(std::string_view name) const;
    const Protocol* FindProtocol(std::string_view name) const;
    const Protocol* FindProtocol(std::int64_t tag) const;

    // Human-readable listing of types and protocols.
    std::string Dump() const;

private:
    std::vector<Type> _types;
    std::vector<Protocol> _protocols;
    std::size_t _fieldCount = 0;
    std::unordered_map<std::string, int> _typeIndex;
    std::unordered_map<std::string, int> _protocolIndex;
};

}  // namespace Engine::Sproto
