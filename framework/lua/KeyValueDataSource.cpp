/*
 * Packs scalars, strings and custom objects into entries of a type code and raw bytes, and unpacks
 * them again. Numbers are stored little endian on every host, and a numeric or boolean reader
 * gives zero or false when the code or length does not match. The two dictionaries look a key up
 * and box its entry or fetch the object in its slot. The field codecs turn them into JSON arrays
 * and back; a read fills a scratch dictionary and moves it to the target only at the end, so a
 * failed read leaves the target as it was.
 */
#include "framework/lua/KeyValueDataSource.h"

#include <bit>
#include <cstring>

namespace {

// Shifting gives the same byte order on any machine, which copying memory would not. The value is
// made unsigned first, so negative numbers keep their bit pattern: an int16 of -2 is 0xFFFE and is
// stored as FE FF.
template <typename T>
std::vector<std::uint8_t> LittleEndian(T v) {
    using U = std::make_unsigned_t<T>;
    auto u = static_cast<U>(v);
    std::vector<std::uint8_t> out(sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
    return out;
}

// The reverse of LittleEndian. The length must match the type exactly; longer input is refused as
// well, not cut short.
template <typename T>
std::optional<T> FromLittleEndian(const std::vector<std::uint8_t>& b) {
    if (b.size() != sizeof(T)) return std::nullopt;
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Each byte is widened to U before the shift. Left as a byte it would become a 32-bit int, too
    // narrow for the upper half of a 64-bit value. Bytes 02 01 read as int16 give 2 | (1 << 8),
    // which is 258.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<U>(u | (static_cast<U>(b[i]) << (8 * i)));
    return static_cast<T>(u);
}

// The typed value when the entry carries that code and fitting bytes.
template <typename T>
T Read(const ValueEntry& e, std::uint8_t code) {
    // There is no conversion between types: an Int16 entry holding 5 reads as 0 when asked for as
    // Int32.
    if (e._type != code) return T{};
    if constexpr (std::is_same_v<T, bool>) {
        // Any non-zero byte counts as true, though ToEntry writes only 1 or 0.
        return e._value.size() == 1 && e._value[0] != 0;
    } else if constexpr (std::is_same_v<T, float>) {
        // The bits are rebuilt as an integer and then reinterpreted, so the stored float comes
        // back bit for bit.
        auto bits = FromLittleEndian<std::uint32_t>(e._value);
        return bits ? std::bit_cast<float>(*bits) : 0.0f;
    } else if constexpr (std::is_same_v<T, double>) {
        auto bits = FromLittleEndian<std::uint64_t>(e._value);
        return bits ? std::bit_cast<double>(*bits) : 0.0;
    } else {
        // A wrong length gives zero, which looks like a stored zero. Value() keeps the two apart.
        return FromLittleEndian<T>(e._value).value_or(T{});
    }
}

}  // namespace

ValueEntry ValueEntry::ToEntry(bool v) {
    return {BooleanCode, {static_cast<std::uint8_t>(v ? 1 : 0)}};
}
ValueEntry ValueEntry::ToEntry(std::uint8_t v) {
    return {ByteCode, {v}};
}
ValueEntry ValueEntry::ToEntry(std::int8_t v) {
    // The cast keeps the bits, so -1 is stored as 255 and Sbyte turns it back into -1.
    return {SbyteCode, {static_cast<std::uint8_t>(v)}};
}
ValueEntry ValueEntry::ToEntry(std::int16_t v) {
    return {Int16Code, LittleEndian(v)};
}
ValueEntry ValueEntry::ToEntry(std::uint16_t v) {
    return {UInt16Code, LittleEndian(v)};
}
ValueEntry ValueEntry::ToEntry(std::int32_t v) {
    return {Int32Code, LittleEndian(v)};
}
ValueEntry ValueEntry::ToEntry(std::uint32_t v) {
    return {UInt32Code, LittleEndian(v)};
}
ValueEntry ValueEntry::ToEntry(std::int64_t v) {
    return {Int64Code, LittleEndian(v)};
}
ValueEntry ValueEntry::ToEntry(std::uint64_t v) {
    return {UInt64Code, LittleEndian(v)};
}
ValueEntry ValueEntry::ToEntry(float v) {
    // Stores the bit pattern, not a rounded number: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
    return {SingleCode, LittleEndian(std::bit_cast<std::uint32_t>(v))};
}
ValueEntry ValueEntry::ToEntry(double v) {
    return {DoubleCode, LittleEndian(std::bit_cast<std::uint64_t>(v))};
}
ValueEntry ValueEntry::ToEntry(const std::string& v) {
    // The bytes are the string alone, with no length prefix or terminator, so null characters
    // inside it survive.
    return {StringCode, std::vector<std::uint8_t>(v.begin(), v.end())};
}
ValueEntry ValueEntry::ToEntry(const IValueEntrySerializer& serializer) {
    // Only the serializer's bytes are kept, not which class wrote them. The caller of Object must
    // bring a serializer that understands them.
    return {CustomCode, serializer.Serialize()};
}

bool ValueEntry::Boolean(const ValueEntry& e) {
    return Read<bool>(e, BooleanCode);
}
std::uint8_t ValueEntry::Byte(const ValueEntry& e) {
    return Read<std::uint8_t>(e, ByteCode);
}
std::int8_t ValueEntry::Sbyte(const ValueEntry& e) {
    return Read<std::int8_t>(e, SbyteCode);
}
std::int16_t ValueEntry::Int16(const ValueEntry& e) {
    return Read<std::int16_t>(e, Int16Code);
}
std::uint16_t ValueEntry::UInt16(const ValueEntry& e) {
    return Read<std::uint16_t>(e, UInt16Code);
}
std::int32_t ValueEntry::Int32(const ValueEntry& e) {
    return Read<std::int32_t>(e, Int32Code);
}
std::uint32_t ValueEntry::UInt32(const ValueEntry& e) {
    return Read<std::uint32_t>(e, UInt32Code);
}
std::int64_t ValueEntry::Int64(const ValueEntry& e) {
    return Read<std::int64_t>(e, Int64Code);
}
std::uint64_t ValueEntry::UInt64(const ValueEntry& e) {
    return Read<std::uint64_t>(e, UInt64Code);
}
float ValueEntry::Single(const ValueEntry& e) {
    return Read<float>(e, SingleCode);
}
double ValueEntry::Double(const ValueEntry& e) {
    return Read<double>(e, DoubleCode);
}
std::optional<std::string> ValueEntry::String(const ValueEntry& e) {
    // Unlike the numeric readers, this tells a wrong type from an empty string, which comes back
    // as a string of length 0.
    if (e._type != StringCode) return std::nullopt;
    return std::string(e._value.begin(), e._value.end());
}
void ValueEntry::Object(const ValueEntry& e, IValueEntrySerializer& serializer) {
    // On another type the serializer is left untouched and the caller gets no sign of it.
    if (e._type == CustomCode) serializer.Deserialize(e._value);
}

// The typed zeros choose the ToEntry overload, and with it the code and byte count:
// std::int16_t{0} gives two zero bytes under Int16Code. Custom and unknown codes have no default
// bytes and give a default-constructed entry.
ValueEntry ValueEntry::GetDefault(std::uint8_t type) {
    switch (type) {
        case BooleanCode:
            return ToEntry(false);
        case ByteCode:
            return ToEntry(std::uint8_t{0});
        case SbyteCode:
            return ToEntry(std::int8_t{0});
        case Int16Code:
            return ToEntry(std::int16_t{0});
        case UInt16Code:
            return ToEntry(std::uint16_t{0});
        case Int32Code:
            return ToEntry(std::int32_t{0});
        case UInt32Code:
            return ToEntry(std::uint32_t{0});
        case Int64Code:
            return ToEntry(std::int64_t{0});
        case UInt64Code:
            return ToEntry(std::uint64_t{0});
        case SingleCode:
            return ToEntry(0.0f);
        case DoubleCode:
            return ToEntry(0.0);
        case StringCode:
            return ToEntry(std::string());
        default:
            return ValueEntry();
    }
}

// Lengths are checked here because the typed readers hide a mismatch. An Int32 entry with three
// bytes reads as 0 through Int32, but gives an empty box here. A new fixed-size code needs its own
// length check.
ValueEntry::Boxed ValueEntry::Value() const {
    auto fits = [&](std::size_t n) { return _value.size() == n; };
    switch (_type) {
        case BooleanCode:
            return fits(1) ? Boxed(Boolean(*this)) : Boxed();
        case ByteCode:
            return fits(1) ? Boxed(Byte(*this)) : Boxed();
        case SbyteCode:
            return fits(1) ? Boxed(Sbyte(*this)) : Boxed();
        case Int16Code:
            return fits(2) ? Boxed(Int16(*this)) : Boxed();
        case UInt16Code:
            return fits(2) ? Boxed(UInt16(*this)) : Boxed();
        case Int32Code:
            return fits(4) ? Boxed(Int32(*this)) : Boxed();
        case UInt32Code:
            return fits(4) ? Boxed(UInt32(*this)) : Boxed();
        case Int64Code:
            return fits(8) ? Boxed(Int64(*this)) : Boxed();
        case UInt64Code:
            return fits(8) ? Boxed(UInt64(*this)) : Boxed();
        case SingleCode:
            return fits(4) ? Boxed(Single(*this)) : Boxed();
        case DoubleCode:
            return fits(8) ? Boxed(Double(*this)) : Boxed();
        case StringCode:
            // The dereference cannot fail, as this case has already matched the code String tests
            // for.
            return Boxed(*String(*this));
        case CustomCode:
            // The class behind a custom entry is not known here, so the raw bytes are handed out.
            return Boxed(_value);
        default:
            return Boxed();
    }
}

// ---- dictionaries ----------------------------------------------------------------

bool KeyValueDataSource::TryGetValue(const std::string& key, ValueEntry::Boxed& value) const {
    const ValueEntry* e = Find(key);
    value = e ? e->Value() : ValueEntry::Boxed();
    // The result says whether the key exists, not whether its value could be decoded. An entry
    // with bytes of the wrong length gives true and an empty box.
    return e != nullptr;
}

ValueEntry::Boxed KeyValueDataSource::GetValue(const std::string& key, ValueEntry::Boxed def) const {
    const ValueEntry* e = Find(key);
    // The default stands in only for a missing key; an entry that cannot be decoded gives an empty
    // box instead.
    return e ? e->Value() : def;
}

const std::type_info* KeyValueDataSource::GetDataType(const std::string& key) const {
    // Names the entry class for every key present, not the type of the value inside it.
    return Find(key) ? &typeid(ValueEntry) : nullptr;
}

bool KeyValueObjectSource::TryGetValue(const std::string& key, Engine::Object*& value) const {
    const ObjectSlot* s = Find(key);
    value = s ? s->Get() : nullptr;
    // True with a null value means the key is there but its slot gives no object.
    return s != nullptr;
}

Engine::Object* KeyValueObjectSource::GetValue(const std::string& key, Engine::Object* def) const {
    const ObjectSlot* s = Find(key);
    // A key whose slot gives no object returns null, not the default.
    return s ? s->Get() : def;
}

const std::type_info* KeyValueObjectSource::GetDataType(const std::string& key) const {
    const ObjectSlot* s = Find(key);
    Engine::Object* o = s ? s->Get() : nullptr;
    // Asks the object itself rather than the slot, so a missing key and a slot without an object
    // both give null.
    return o ? &typeid(*o) : nullptr;
}

// ---- template fields ---------------------------------------------------------------

namespace Engine {

namespace {

// Turns a JSON value into an entry of the wanted code. out is written only on success, and a
// number out of range is refused rather than wrapped: 300 for ByteCode fails instead of becoming
// 44.
bool ReadEntryValue(const JsonValue& v, std::uint8_t code, ValueEntry& out) {
    switch (code) {
        case ValueEntry::BooleanCode:
            if (!v.IsBool()) return false;
            out = ValueEntry::ToEntry(v.GetBool());
            return true;
        case ValueEntry::SingleCode:
            // Whole numbers are accepted too, so 3 is read as 3.0f. Digits beyond float precision
            // are lost here.
            if (!v.IsNumber()) return false;
            out = ValueEntry::ToEntry(static_cast<float>(v.GetDouble()));
            return true;
        case ValueEntry::DoubleCode:
            if (!v.IsNumber()) return false;
            out = ValueEntry::ToEntry(v.GetDouble());
            return true;
        case ValueEntry::StringCode:
            if (!v.IsString()) return false;
            out = ValueEntry::ToEntry(std::string(v.GetString(), v.GetStringLength()));
            return true;
        case ValueEntry::UInt64Code:
            // Handled before the shared integer path, since values above the int64 maximum would
            // fail its IsInt64 test.
            if (!v.IsUint64()) return false;
            out = ValueEntry::ToEntry(static_cast<std::uint64_t>(v.GetUint64()));
            return true;
        default:
            break;
    }
    // The codes left are integers held as int64 and then range checked. A JSON number written as
    // 3.0 is not an integer to RapidJSON and is refused.
    if (!v.IsInt64()) return false;
    const std::int64_t i = v.GetInt64();
    auto in = [i](std::int64_t lo, std::int64_t hi) { return i >= lo && i <= hi; };
    switch (code) {
        case ValueEntry::ByteCode:
            // The comma expression assigns only after the range test has passed, then yields true.
            return in(0, 255) && (out = ValueEntry::ToEntry(std::uint8_t(i)), true);
        case ValueEntry::SbyteCode:
            return in(-128, 127) && (out = ValueEntry::ToEntry(std::int8_t(i)), true);
        case ValueEntry::Int16Code:
            return in(-32768, 32767) && (out = ValueEntry::ToEntry(std::int16_t(i)), true);
        case ValueEntry::UInt16Code:
            return in(0, 65535) && (out = ValueEntry::ToEntry(std::uint16_t(i)), true);
        case ValueEntry::Int32Code:
            return in(INT32_MIN, INT32_MAX) && (out = ValueEntry::ToEntry(std::int32_t(i)), true);
        case ValueEntry::UInt32Code:
            return in(0, UINT32_MAX) && (out = ValueEntry::ToEntry(std::uint32_t(i)), true);
        case ValueEntry::Int64Code:
            out = ValueEntry::ToEntry(i);
            return true;
        default:
            // Custom and unknown codes have no "value" form; they can only be read from "bytes".
            return false;
    }
}

// The reverse of ReadEntryValue. A null result means there is no plain JSON form, which Write
// takes as the sign to store raw bytes. Smaller integers are widened to int64, while uint64 stays
// unsigned so that its upper half is not turned negative.
JsonValue WriteEntryValue(const ValueEntry& e, JsonAllocator& a) {
    ValueEntry::Boxed b = e.Value();
    return std::visit(
        [&](const auto& x) -> JsonValue {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate> || std::is_same_v<X, std::vector<std::uint8_t>>)
                return JsonValue(rapidjson::kNullType);
            else if constexpr (std::is_same_v<X, bool>)
                return JsonValue(x);
            else if constexpr (std::is_same_v<X, std::string>)
                return JsonValue(x.data(), static_cast<rapidjson::SizeType>(x.size()), a);
            else if constexpr (std::is_same_v<X, float>)
                return JsonValue(detail::FloatForJson(x));
            else if constexpr (std::is_same_v<X, double>)
                return JsonValue(x);
            else if constexpr (std::is_same_v<X, std::uint64_t>)
                return JsonValue(static_cast<std::uint64_t>(x));
            else
                return JsonValue(static_cast<std::int64_t>(x));
        },
        b);
}

}  // namespace

// Each item needs a string key and a type code. Its content comes from "bytes" if present, else
// from "value", else it is the default for the code. One bad item fails the whole read.
bool FieldCodec<KeyValueDataSource>::Read(const JsonValue& v, KeyValueDataSource& out, ReadContext&) {
    if (!v.IsArray()) return false;
    KeyValueDataSource next;
    for (const auto& item : v.GetArray()) {
        if (!item.IsObject() || !item.HasMember("key") || !item["key"].IsString()) return false;
        // The limit is tested before the cast, as 256 would otherwise wrap to 0 and pass for
        // another code.
        if (!item.HasMember("type") || !item["type"].IsUint() || item["type"].GetUint() > 255) return false;
        const auto code = static_cast<std::uint8_t>(item["type"].GetUint());
        ValueEntry entry;
        if (item.HasMember("bytes")) {
            const JsonValue& list = item["bytes"];
            if (!list.IsArray()) return false;
            std::vector<std::uint8_t> bytes;
            for (const auto& b : list.GetArray()) {
                if (!b.IsUint() || b.GetUint() > 255) return false;
                bytes.push_back(static_cast<std::uint8_t>(b.GetUint()));
            }
            // The byte count is not compared with the code here. A mismatch is kept in the entry
            // and shows up later as an empty box from Value().
            entry = ValueEntry(code, std::move(bytes));
        } else if (item.HasMember("value")) {
            if (!ReadEntryValue(item["value"], code, entry)) return false;
        } else {
            entry = ValueEntry::GetDefault(code);
        }
        next._serialized.push_back({item["key"].GetString(), std::move(entry)});
    }
    try {
        // Takes the collected list into the dictionary. std::invalid_argument from it becomes a
        // failed read; other exceptions pass through.
        next.OnAfterDeserialize();
    } catch (const std::invalid_argument&) {
        return false;
    }
    out = std::move(next);
    return true;
}

JsonValue FieldCodec<KeyValueDataSource>::Write(const KeyValueDataSource& v, WriteContext& c) {
    JsonValue arr(rapidjson::kArrayType);
    for (const auto& [key, entry] : v) {
        JsonValue o(rapidjson::kObjectType);
        o.AddMember("key", JsonValue(key.data(), static_cast<rapidjson::SizeType>(key.size()), c.Allocator()),
                    c.Allocator());
        o.AddMember("type", JsonValue(static_cast<unsigned>(entry._type)), c.Allocator());
        JsonValue value = WriteEntryValue(entry, c.Allocator());
        // Entries without a plain value keep their bytes, so custom data and entries of an odd
        // length survive a round trip. An entry of type None is written with key and type only,
        // and reading finds neither "bytes" nor "value" and falls back to GetDefault.
        if (value.IsNull() && entry._type != ValueEntry::None) {
            JsonValue bytes(rapidjson::kArrayType);
            for (std::uint8_t b : entry._value)
                bytes.PushBack(JsonValue(static_cast<unsigned>(b)), c.Allocator());
            o.AddMember("bytes", bytes, c.Allocator());
        } else if (!value.IsNull()) {
            o.AddMember("value", value, c.Allocator());
        }
        arr.PushBack(o, c.Allocator());
    }
    return arr;
}

bool FieldCodec<KeyValueObjectSource>::Read(const JsonValue& v, KeyValueObjectSource& out, ReadContext& c) {
    if (!v.IsArray()) return false;
    KeyValueObjectSource next;
    for (const auto& item : v.GetArray()) {
        if (!item.IsObject() || !item.HasMember("key") || !item["key"].IsString()) return false;
        ObjectSlot slot;
        if (item.HasMember("value")) {
            const JsonValue& value = item["value"];
            // An object with a "ref" member is read as a reference, any other non-null value as an
            // asset. A null or missing "value" keeps the key with an empty slot.
            if (value.IsObject() && value.HasMember("ref")) {
                Ref<Object> ref;
                if (!FieldCodec<Ref<Object>>::Read(value, ref, c)) return false;
                slot = ObjectSlot(ref.Get());
            } else if (!value.IsNull()) {
                std::shared_ptr<Object> asset;
                if (!FieldCodec<std::shared_ptr<Object>>::Read(value, asset, c)) return false;
                slot = ObjectSlot(std::move(asset));
            }
        }
        next._serialized.push_back({item["key"].GetString(), std::move(slot)});
    }
    try {
        next.OnAfterDeserialize();
    } catch (const std::invalid_argument&) {
        return false;
    }
    out = std::move(next);
    return true;
}

JsonValue FieldCodec<KeyValueObjectSource>::Write(const KeyValueObjectSource& v, WriteContext& c) {
    JsonValue arr(rapidjson::kArrayType);
    for (const auto& [key, slot] : v) {
        JsonValue o(rapidjson::kObjectType);
        o.AddMember("key", JsonValue(key.data(), static_cast<rapidjson::SizeType>(key.size()), c.Allocator()),
                    c.Allocator());
        // The asset comes first; the reference is written only when there is none, an empty slot
        // included.
        if (slot.asset)
            o.AddMember("value", FieldCodec<std::shared_ptr<Object>>::Write(slot.asset, c), c.Allocator());
        else
            o.AddMember("value", FieldCodec<Ref<Object>>::Write(slot.ref, c), c.Allocator());
        arr.PushBack(o, c.Allocator());
    }
    return arr;
}

// Rebuilds the target from the source's slots. Assets are shared between both copies, while
// referenced objects go through the context's Map, so that a reference can follow its object to
// the clone.
void FieldCodec<KeyValueObjectSource>::Clone(KeyValueObjectSource& d, const KeyValueObjectSource& s,
                                             CloneContext& c) {
    d.Reset();
    for (const auto& [key, slot] : s) {
        if (slot.asset) {
            d.Set(key, ObjectSlot(slot.asset));
        } else {
            Object* o = slot.ref.Get();
            // Map is asked only about a real object; an empty reference stays empty and its key is
            // still copied.
            d.Set(key, ObjectSlot(o ? c.Map(o) : nullptr));
        }
    }
}

}  // namespace Engine
