#pragma once
// Designer-filled dictionaries that scripted components hand to their script:
// named plain values (KeyValueDataSource, each a typed byte encoding,
// ValueEntry) and named engine objects (KeyValueObjectSource). Templates store
// them as lists of entries:
//
//   "_values":  [ { "key": "speed", "type": 10, "value": 2.5 },
//                 { "key": "title", "type": 12, "value": "攻城" },
//                 { "key": "blob",  "type": 255, "bytes": [1, 2, 3] } ]
//   "_objects": [ { "key": "icon", "value": { "ref": 7 } },
//                 { "key": "bg",   "value": { "asset": "ui/Login/bg.png" } } ]
//
// "type" is the entry's type code (below); "bytes" gives the raw encoding for
// any code instead of "value". Keys are unique; a repeated key fails the load.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Serialization.h"

// The objects of a custom entry (code 255) encode themselves.
class IValueEntrySerializer {
public:
    virtual ~IValueEntrySerializer() = default;
    virtual std::vector<std::uint8_t> Serialize() const = 0;
    virtual void Deserialize(const std::vector<std::uint8_t>& bytes) = 0;
};

// A plain value as a type code and its bytes (little-endian numbers, UTF-8 text).
//   0 none, 1 bool, 2 uint8, 3 int8, 4 int16, 5 uint16, 6 int32, 7 uint32,
//   8 int64, 9 uint64, 10 float, 11 double, 12 text, 255 custom object bytes.
class ValueEntry {
public:
    enum : std::uint8_t {
        None = 0,
        BooleanCode = 1,
        ByteCode = 2,
        SbyteCode = 3,
        Int16Code = 4,
        UInt16Code = 5,
        Int32Code = 6,
        UInt32Code = 7,
        Int64Code = 8,
        UInt64Code = 9,
        SingleCode = 10,
        DoubleCode = 11,
        StringCode = 12,
        CustomCode = 255
    };
    // The decoded value; custom entries decode to their bytes.
    using Boxed = std::variant<std::monostate, bool, std::uint8_t, std::int8_t, std::int16_t, std::uint16_t,
                               std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double,
                               std::string, std::vector<std::uint8_t>>;

    std::uint8_t _type = None;
    std::vector<std::uint8_t> _value;

    ValueEntry() = default;
    ValueEntry(std::uint8_t type, std::vector<std::uint8_t> value) : _type(type), _value(std::move(value)) {}
    // Implicit conversions from the plain types.
    ValueEntry(bool v) : ValueEntry(ToEntry(v)) {}
    ValueEntry(std::int32_t v) : ValueEntry(ToEntry(v)) {}
    ValueEntry(std::int64_t v) : ValueEntry(ToEntry(v)) {}
    ValueEntry(double v) : ValueEntry(ToEntry(v)) {}
    ValueEntry(float v) : ValueEntry(ToEntry(v)) {}
    ValueEntry(const std::string& v) : ValueEntry(ToEntry(v)) {}
    ValueEntry(const char* v) : ValueEntry(ToEntry(std::string(v ? v : ""))) {}

    std::uint8_t Type() const { return _type; }
    // Empty (monostate) for code 0 and unknown codes, and for bytes that do not fit the code.
    Boxed Value() const;

    static ValueEntry ToEntry(bool v);
    static ValueEntry ToEntry(std::uint8_t v);
    static ValueEntry ToEntry(std::int8_t v);
    static ValueEntry ToEntry(std::int16_t v);
    static ValueEntry ToEntry(std::uint16_t v);
    static ValueEntry ToEntry(std::int32_t v);
    static ValueEntry ToEntry(std::uint32_t v);
    static ValueEntry ToEntry(std::int64_t v);
    static ValueEntry ToEntry(std::uint64_t v);
    static ValueEntry ToEntry(float v);
    static ValueEntry ToEntry(double v);
    static ValueEntry ToEntry(const std::string& v);
    static ValueEntry ToEntry(const char* v) { return ToEntry(std::string(v ? v : "")); }
    static ValueEntry ToEntry(const IValueEntrySerializer& serializer);

    // The value when the code is the reader's type, else that type's zero (none for text).
    static bool Boolean(const ValueEntry& e);
    static std::uint8_t Byte(const ValueEntry& e);
    static std::int8_t Sbyte(const ValueEntry& e);
    static std::int16_t Int16(const ValueEntry& e);
    static std::uint16_t UInt16(const ValueEntry& e);
    static std::int32_t Int32(const ValueEntry& e);
    static std::uint32_t UInt32(const ValueEntry& e);
    static std::int64_t Int64(const ValueEntry& e);
    static std::uint64_t UInt64(const ValueEntry& e);
    static float Single(const ValueEntry& e);
    static double Double(const ValueEntry& e);
    static std::optional<std::string> String(const ValueEntry& e);
    // Code 255: serializer.Deserialize(bytes); any other code: nothing.
    static void Object(const ValueEntry& e, IValueEntrySerializer& serializer);
    // Codes 1 to 11: the type's zero; 12: the empty text; anything else: an empty entry.
    static ValueEntry GetDefault(std::uint8_t type);

    bool operator==(const ValueEntry&) const = default;
};

// An insertion-ordered dictionary with the list form the serializer stores.
template <typename V>
class KeyValueSourceBase {
public:
    std::size_t Count() const { return _source.size(); }
    // Fails with std::out_of_range for an unknown key.
    const V& operator[](const std::string& key) const {
        for (const auto& [k, v] : _source)
            if (k == key) return v;
        throw std::out_of_range("The given key '" + key + "' was not present in the dictionary.");
    }
    // Inserts or replaces.
    void Set(const std::string& key, V value) {
        for (auto& [k, v] : _source)
            if (k == key) {
                v = std::move(value);
                return;
            }
        _source.emplace_back(key, std::move(value));
    }
    bool ContainsKey(const std::string& key) const { return Find(key) != nullptr; }
    bool Remove(const std::string& key) {
        for (auto it = _source.begin(); it != _source.end(); ++it)
            if (it->first == key) {
                _source.erase(it);
                return true;
            }
        return false;
    }
    // Drops the list and starts an empty dictionary.
    void Reset() {
        _serialized.clear();
        _source.clear();
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> out;
        for (const auto& e : _source)
            out.push_back(e.first);
        return out;
    }
    std::vector<V> Values() const {
        std::vector<V> out;
        for (const auto& e : _source)
            out.push_back(e.second);
        return out;
    }
    auto begin() const { return _source.begin(); }
    auto end() const { return _source.end(); }

    // The list the serializer stores (only around serialisation).
    struct KeyValueEntry {
        std::string _key;
        V _value;
        const std::string& Key() const { return _key; }
        const V& Value() const { return _value; }
    };
    std::vector<KeyValueEntry> _serialized;

    // Replaces the list with the dictionary's entries in order.
    void OnBeforeSerialize() {
        _serialized.clear();
        for (const auto& [k, v] : _source)
            _serialized.push_back({k, v});
    }
    // Builds the dictionary from the list, then drops the list. A repeated key
    // fails with std::invalid_argument and leaves the dictionary empty.
    void OnAfterDeserialize() {
        std::vector<std::pair<std::string, V>> next;
        next.reserve(_serialized.size());
        for (auto& e : _serialized) {
            for (const auto& n : next)
                if (n.first == e._key)
                    throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                                e._key);
            next.emplace_back(e._key, e._value);
        }
        _source = std::move(next);
        _serialized.clear();
    }

protected:
    const V* Find(const std::string& key) const {
        for (const auto& [k, v] : _source)
            if (k == key) return &v;
        return nullptr;
    }
    std::vector<std::pair<std::string, V>> _source;
};

class KeyValueDataSource : public KeyValueSourceBase<ValueEntry> {
public:
    // The decoded value, or none.
    bool TryGetValue(const std::string& key, ValueEntry::Boxed& value) const;
    ValueEntry::Boxed GetValue(const std::string& key, ValueEntry::Boxed def = {}) const;
    // None for an absent key, else the entry record's own type (the same for every key).
    const std::type_info* GetDataType(const std::string& key) const;
};

// Named engine objects: scene objects and components (held weakly) or assets (shared).
struct ObjectSlot {
    Engine::Ref<Engine::Object> ref;
    std::shared_ptr<Engine::Object> asset;
    ObjectSlot() = default;
    ObjectSlot(Engine::Object* o) : ref(o) {}
    ObjectSlot(std::shared_ptr<Engine::Object> a) : ref(a.get()), asset(std::move(a)) {}
    Engine::Object* Get() const { return ref.Get(); }
};

class KeyValueObjectSource : public KeyValueSourceBase<ObjectSlot> {
public:
    bool TryGetValue(const std::string& key, Engine::Object*& value) const;
    Engine::Object* GetValue(const std::string& key, Engine::Object* def = nullptr) const;
    // The run-time type of the stored object; none when absent or gone.
    const std::type_info* GetDataType(const std::string& key) const;
};

namespace Engine {
template <>
struct FieldCodec<KeyValueDataSource> {
    static bool Read(const JsonValue& v, KeyValueDataSource& out, ReadContext& c);
    static JsonValue Write(const KeyValueDataSource& v, WriteContext& c);
    static void Clone(KeyValueDataSource& d, const KeyValueDataSource& s, CloneContext&) { d = s; }
};
template <>
struct FieldCodec<KeyValueObjectSource> {
    static bool Read(const JsonValue& v, KeyValueObjectSource& out, ReadContext& c);
    static JsonValue Write(const KeyValueObjectSource& v, WriteContext& c);
    static void Clone(KeyValueObjectSource& d, const KeyValueObjectSource& s, CloneContext& c);
};
}  // namespace Engine
