/*
 * Converts trees of Value objects to sproto struct bytes and back, and prints them as one line of
 * text. Encoder walks a type's fields in schema order and looks each up by name in the map, so map
 * keys unknown to the type are passed over without an error. Decoder goes the other way, using the
 * tag of each wire record to find the field and its name. Both recurse for nested structs and
 * leave by exception on bad input, so a caller gets a whole result or none.
 */
#include "engine/sproto/Value.h"

#include <cmath>
#include <cstdio>

namespace Engine::Sproto {

Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

namespace {

// The cases follow the order of the alternatives in Value::v. Reordering that variant means
// changing this switch and the one in AppendText.
const char* ValueKind(const Value& v) {
    switch (v.v.index()) {
        case 0:
            return "integer";
        case 1:
            return "boolean";
        case 2:
            return "double";
        case 3:
            return "string";
        case 4:
            return "array";
        default:
            return "struct";
    }
}

[[noreturn]] void Mismatch(const Type& t, const Field& f, const char* expected, const Value& got) {
    throw EncodeError("." + t.name + "." + f.name + ": " + expected + " expected, got " + ValueKind(got));
}

class Encoder {
public:
    Encoder(const Schema& s, std::string& out) : _s(s), _out(out) {}

    // Writes one struct at the end of _out. The root has depth 0 and kMaxDepth is 64, so 64 levels
    // below the root pass and the 65th throws.
    void Struct(const Type& t, const Sproto::Struct& value, int depth) {
        if (depth > kMaxDepth) throw EncodeError("." + t.name + ": nesting too deep");
        StructWriter w(_out, t);
        for (const Field& f : t.fields) {
            auto it = value.find(f.name);
            // An absent field gets no record of its own; the writer covers the tag gap when a
            // later field is written.
            if (it == value.end()) continue;
            const Value& v = it->second;
            if (f.array) {
                const auto* a = std::get_if<Array>(&v.v);
                if (!a) Mismatch(t, f, "array", v);
                // The record comes first, then the bytes: the reader pairs item records with data
                // blocks purely by order.
                w.Item(f.tag);
                std::size_t pos = BeginItem(_out);
                ArrayBody(t, f, *a, depth);
                EndItem(_out, pos);
                continue;
            }
            switch (f.kind) {
                case Kind::Integer: {
                    std::int64_t i = Integer(t, f, v);
                    // Small values live in the record itself. Inline stores (value + 1) * 2 in 16
                    // bits, so 32766 gives 65534 and is the largest that fits; 32767 would wrap to
                    // 0, which marks an item.
                    if (FitsInline(i)) {
                        w.Inline(f.tag, static_cast<std::uint32_t>(i));
                    } else {
                        w.Item(f.tag);
                        PutIntegerItem(_out, i);
                    }
                    break;
                }
                case Kind::Boolean: {
                    const bool* b = std::get_if<bool>(&v.v);
                    if (!b) Mismatch(t, f, "boolean", v);
                    w.Inline(f.tag, *b ? 1 : 0);
                    break;
                }
                case Kind::Double:
                    w.Item(f.tag);
                    PutDoubleItem(_out, Double(t, f, v));
                    break;
                case Kind::String: {
                    const auto* s = std::get_if<std::string>(&v.v);
                    if (!s) Mismatch(t, f, "string", v);
                    w.Item(f.tag);
                    PutStringItem(_out, *s);
                    break;
                }
                case Kind::Struct: {
                    const auto* st = std::get_if<Sproto::Struct>(&v.v);
                    if (!st) Mismatch(t, f, "table", v);
                    w.Item(f.tag);
                    // The inner struct's Finish removes its unused record space before EndItem
                    // measures, so the length covers final bytes only. pos stays valid because
                    // everything removed lies after it.
                    std::size_t pos = BeginItem(_out);
                    Struct(_s.TypeAt(f.type), *st, depth + 1);
                    EndItem(_out, pos);
                    break;
                }
            }
        }
        w.Finish();
    }

private:
    // Returns the number to put on the wire, already multiplied by the field's scale. With scale
    // 100, integer 5 becomes 500 and double 1.239 becomes 124.
    std::int64_t Integer(const Type& t, const Field& f, const Value& v) {
        if (const auto* i = std::get_if<std::int64_t>(&v.v)) {
            if (f.scale == 1) return *i;
            // Compares before multiplying, since signed overflow is undefined. With scale 100 the
            // largest accepted integer is 92233720368547758.
            if (*i > INT64_MAX / f.scale || *i < INT64_MIN / f.scale)
                throw EncodeError("." + t.name + "." + f.name + ": fixed-point value out of range");
            return *i * f.scale;
        }
        if (const auto* d = std::get_if<double>(&v.v)) {
            double x = *d * static_cast<double>(f.scale);
            // Without a scale a fraction is a type error and is not rounded: 2.0 is accepted, 2.5
            // is not. NaN also fails here, as it differs from itself.
            if (f.scale == 1 && std::floor(x) != x) Mismatch(t, f, "integer", v);
            x = std::round(x);
            // Written as a negated test so that a NaN in a scaled field is refused too. The upper
            // bound is exclusive because 2^63 is one past INT64_MAX, and casting a double outside
            // the range is undefined.
            if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
                throw EncodeError(
                    "." + t.name + "." + f.name +
                    (f.scale == 1 ? ": integer out of range" : ": fixed-point value out of range"));
            return static_cast<std::int64_t>(x);
        }
        Mismatch(t, f, "integer", v);
    }

    double Double(const Type& t, const Field& f, const Value& v) {
        if (const auto* d = std::get_if<double>(&v.v)) return *d;
        if (const auto* i = std::get_if<std::int64_t>(&v.v)) return static_cast<double>(*i);
        Mismatch(t, f, "double", v);
    }

    // Writes the contents of an array item; the caller has opened it and will set its length. An
    // empty array writes nothing, not even the width byte, and NumberArray accepts such empty
    // data.
    void ArrayBody(const Type& t, const Field& f, const Array& a, int depth) {
        if (a.empty()) return;
        switch (f.kind) {
            case Kind::Integer: {
                std::vector<std::int64_t> values;
                values.reserve(a.size());
                // One width byte serves the whole array, so all values are converted before
                // anything is written. A single value outside 32 bits widens every element: {1,
                // 5000000000} takes 1 + 16 bytes.
                bool wide = false;
                for (const Value& v : a) {
                    values.push_back(Integer(t, f, v));
                    wide = wide || !FitsInt32(values.back());
                }
                _out.push_back(wide ? 8 : 4);
                for (std::int64_t i : values) {
                    if (wide)
                        PutU64(_out, static_cast<std::uint64_t>(i));
                    else
                        PutU32(_out, static_cast<std::uint32_t>(static_cast<std::int32_t>(i)));
                }
                break;
            }
            case Kind::Double:
                _out.push_back(8);
                for (const Value& v : a) {
                    double d = Double(t, f, v);
                    std::uint64_t bits;
                    std::memcpy(&bits, &d, 8);
                    PutU64(_out, bits);
                }
                break;
            case Kind::Boolean:
                for (const Value& v : a) {
                    const bool* b = std::get_if<bool>(&v.v);
                    if (!b) Mismatch(t, f, "boolean", v);
                    _out.push_back(*b ? 1 : 0);
                }
                break;
            case Kind::String:
                for (const Value& v : a) {
                    const auto* s = std::get_if<std::string>(&v.v);
                    if (!s) Mismatch(t, f, "string", v);
                    PutStringItem(_out, *s);
                }
                break;
            case Kind::Struct:
                for (const Value& v : a) {
                    const auto* st = std::get_if<Sproto::Struct>(&v.v);
                    if (!st) Mismatch(t, f, "table", v);
                    std::size_t pos = BeginItem(_out);
                    // Only the struct adds a level of depth; the array around it does not.
                    Struct(_s.TypeAt(f.type), *st, depth + 1);
                    EndItem(_out, pos);
                }
                break;
        }
    }

    const Schema& _s;
    std::string& _out;
};

// Undoes the fixed-point scaling: 12345 with scale 100 gives the double 123.45. Plain integers
// stay int64, so no digits are lost.
Value Scaled(const Field& f, std::int64_t v) {
    if (f.scale == 1) return Value(v);
    return Value(static_cast<double>(v) / static_cast<double>(f.scale));
}

class Decoder {
public:
    explicit Decoder(const Schema& s) : _s(s) {}

    Sproto::Struct Struct(const Type& t, Bytes bytes, int depth, std::size_t* consumed) {
        if (depth > kMaxDepth) throw DecodeError();
        Sproto::Struct out;
        StructReader r(bytes);
        WireItem item;
        while (r.Next(item)) {
            const Field* f = t.FindTag(item.tag);
            // A tag the type does not have is skipped, so messages from a peer with extra fields
            // still decode. Next has already moved past the item's data.
            if (!f) continue;
            if (item.inlined) {
                // The record holds no kind, so the schema decides how to read it. Only single
                // integers and booleans have an inline form; an inline record for an array,
                // double, string or struct is malformed.
                if (f->array) throw DecodeError();
                if (f->kind == Kind::Integer)
                    out[f->name] = Scaled(*f, item.value);
                else if (f->kind == Kind::Boolean)
                    out[f->name] = Value(item.value != 0);
                else
                    throw DecodeError();
                continue;
            }
            if (f->array) {
                out[f->name].v.emplace<Array>(ArrayValue(*f, item.data, depth));
                continue;
            }
            switch (f->kind) {
                case Kind::Integer:
                    out[f->name] = Scaled(*f, ItemInteger(item.data));
                    break;
                case Kind::Boolean:
                    throw DecodeError();
                case Kind::Double:
                    out[f->name] = Value(ItemDouble(item.data));
                    break;
                case Kind::String:
                    out[f->name] =
                        Value(std::string(reinterpret_cast<const char*>(item.data.data()), item.data.size()));
                    break;
                case Kind::Struct:
                    out[f->name].v.emplace<Sproto::Struct>(
                        Struct(_s.TypeAt(f->type), item.data, depth + 1, nullptr));
                    break;
            }
        }
        if (consumed) *consumed = r.Consumed();
        return out;
    }

private:
    Array ArrayValue(const Field& f, Bytes data, int depth) {
        Array a;
        switch (f.kind) {
            case Kind::Integer:
            case Kind::Double: {
                // The constructor checks the width byte and the total length, so the indexed reads
                // below stay inside data.
                NumberArray n(data, f.kind == Kind::Double);
                a.reserve(n.Size());
                for (std::size_t i = 0; i < n.Size(); ++i)
                    if (f.kind == Kind::Double)
                        a.emplace_back().v.emplace<double>(n.Double(i));
                    else
                        a.push_back(Scaled(f, n.Integer(i)));
                break;
            }
            case Kind::Boolean:
                a.reserve(data.size());
                for (std::uint8_t b : data)
                    a.emplace_back().v.emplace<bool>(b != 0);
                break;
            case Kind::String:
            case Kind::Struct: {
                ItemArray items(data);
                // Count walks the whole list and throws on a bad length before any element is
                // built. It does not move the position used by Next.
                a.reserve(items.Count());
                Bytes e;
                while (items.Next(e)) {
                    if (f.kind == Kind::String)
                        a.emplace_back().v.emplace<std::string>(reinterpret_cast<const char*>(e.data()),
                                                                e.size());
                    else
                        a.emplace_back().v.emplace<Sproto::Struct>(
                            Struct(_s.TypeAt(f.type), e, depth + 1, nullptr));
                }
                break;
            }
        }
        return a;
    }

    const Schema& _s;
};

void AppendText(std::string& out, const Value& v);

void AppendStruct(std::string& out, const Struct& s) {
    out += "{";
    bool first = true;
    for (const auto& [k, v] : s) {
        out += first ? " " : ", ";
        first = false;
        out += k + " = ";
        AppendText(out, v);
    }
    out += first ? "}" : " }";
}

void AppendText(std::string& out, const Value& v) {
    switch (v.v.index()) {
        case 0:
            out += std::to_string(std::get<std::int64_t>(v.v));
            break;
        case 1:
            out += std::get<bool>(v.v) ? "true" : "false";
            break;
        case 2: {
            // Fourteen significant digits with sign, point and an exponent such as e-308 take at
            // most 21 characters, so 32 is enough. A whole double prints like an integer: 3.0
            // gives 3.
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.14g", std::get<double>(v.v));
            out += buf;
            break;
        }
        case 3:
            out += "\"" + std::get<std::string>(v.v) + "\"";
            break;
        case 4: {
            const Array& a = std::get<Array>(v.v);
            out += "{";
            for (std::size_t i = 0; i < a.size(); ++i) {
                out += i ? ", " : " ";
                AppendText(out, a[i]);
            }
            out += a.empty() ? "}" : " }";
            break;
        }
        default:
            AppendStruct(out, std::get<Struct>(v.v));
            break;
    }
}

}  // namespace

// type must be a valid index: TypeAt does not check it, so the -1 that FindType returns for an
// unknown name has to be caught by the caller.
std::string Encode(const Schema& schema, int type, const Struct& value) {
    std::string out;
    Encoder(schema, out).Struct(schema.TypeAt(type), value, 0);
    return out;
}

Struct Decode(const Schema& schema, int type, Bytes bytes, std::size_t* consumed) {
    return Decoder(schema).Struct(schema.TypeAt(type), bytes, 0, consumed);
}

std::string ToText(const Value& value) {
    std::string out;
    AppendText(out, value);
    return out;
}

std::string ToText(const Struct& value) {
    std::string out;
    AppendStruct(out, value);
    return out;
}

}  // namespace Engine::Sproto
