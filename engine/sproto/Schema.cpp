/*
 * Loads a schema binary into a read-only Schema, answers lookups by name or tag, and prints it as
 * text. Load first decodes everything into raw records, then builds the fields, then settles keys,
 * maps and lookup tables, and finally checks the protocols. The split is needed because types
 * refer to each other by index, including ones that come later. Any broken rule makes Load return
 * null, so callers do not see a half-built schema. The lookups depend on the tag order that Load
 * enforces.
 */
#include "engine/sproto/Schema.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "engine/sproto/Wire.h"

namespace Engine::Sproto {

const Field* Type::FindTag(int tag) const {
    // Uses the direct table if Load built one. With tags 0 and 3 the table is {0, -1, -1, 1}: tag
    // 3 gives fields[1], and tag 2 gives null.
    if (!_byTag.empty()) {
        if (tag < 0 || static_cast<std::size_t>(tag) >= _byTag.size()) return nullptr;
        std::int32_t i = _byTag[static_cast<std::size_t>(tag)];
        return i < 0 ? nullptr : &fields[static_cast<std::size_t>(i)];
    }
    // Reached when the highest tag is 1024 or more. The binary search needs the rising tag order
    // that Load checks.
    auto it =
        std::lower_bound(fields.begin(), fields.end(), tag, [](const Field& f, int t) { return f.tag < t; });
    return it != fields.end() && it->tag == tag ? &*it : nullptr;
}

const Field* Type::FindName(std::string_view name) const {
    // A linear search; names are unique within a type, so the first match is the sole one.
    for (const Field& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

int Schema::FindType(std::string_view name) const {
    auto it = _typeIndex.find(std::string(name));
    return it == _typeIndex.end() ? -1 : it->second;
}

const Protocol* Schema::FindProtocol(std::string_view name) const {
    auto it = _protocolIndex.find(std::string(name));
    return it == _protocolIndex.end() ? nullptr : &_protocols[static_cast<std::size_t>(it->second)];
}

const Protocol* Schema::FindProtocol(std::int64_t tag) const {
    // The comparison is made in 64 bits, so a tag too large for int finds nothing instead of being
    // cut down to some other protocol's tag.
    auto it = std::lower_bound(_protocols.begin(), _protocols.end(), tag,
                               [](const Protocol& p, std::int64_t t) { return p.tag < t; });
    return it != _protocols.end() && it->tag == tag ? &*it : nullptr;
}

namespace {

// Thrown by the small readers below when an item has the wrong form or range; Load catches it and
// returns null.
struct Malformed {};

std::int64_t Int(const WireItem& item) {
    return item.inlined ? static_cast<std::int64_t>(item.value) : ItemInteger(item.data);
}
bool Bool(const WireItem& item) {
    // A flag must be stored inline; any value other than zero counts as true.
    if (!item.inlined) throw Malformed{};
    return item.value != 0;
}
std::string Str(const WireItem& item) {
    if (item.inlined) throw Malformed{};
    return std::string(reinterpret_cast<const char*>(item.data.data()), item.data.size());
}
int SmallInt(const WireItem& item) {
    std::int64_t v = Int(item);
    // Tested before narrowing: 4294967297 would otherwise pass as 1.
    if (v < INT32_MIN || v > INT32_MAX) throw Malformed{};
    return static_cast<int>(v);
}

// A field as decoded, before its numbers are checked. An unset `buildin` means that `type` is an
// index into the type list.
struct RawField {
    Field f;
    std::optional<int> buildin;
    int type = 0;
    int key = -1;
};

// Members that are absent keep their defaults. Names, tag order and type ranges are checked in
// Load, which knows the neighbouring fields and the number of types.
RawField ParseField(Bytes bytes) {
    RawField r;
    StructReader reader(bytes);
    WireItem item;
    while (reader.Next(item)) {
        switch (item.tag) {
            case 0:
                r.f.name = Str(item);
                break;
            case 1:
                r.buildin = SmallInt(item);
                break;
            case 2:
                r.type = SmallInt(item);
                break;
            case 3:
                r.f.tag = SmallInt(item);
                break;
            case 4:
                r.f.array = Bool(item);
                break;
            case 5:
                r.key = SmallInt(item);
                break;
            case 6:
                r.f.map = Bool(item);
                break;
            default:
                break;  // later additions to the meta-schema
        }
    }
    return r;
}

// The caller limits `n` to 0 to 18; ten to the 18th fits in 64 bits, while the 19th power would
// overflow.
std::int64_t Pow10(int n) {
    std::int64_t v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

bool IsKeyKind(const Field& f) {
    return !f.array && f.kind != Kind::Struct && f.kind != Kind::Double;
}

}  // namespace

std::shared_ptr<const Schema> Schema::Load(std::string_view bin) {
    return Load(AsBytes(bin));
}

std::shared_ptr<const Schema> Schema::Load(Bytes bin) {
    auto s = std::make_shared<Schema>();
    // Runs parallel to `_types`: both grow together below, so one index serves for a type and its
    // raw fields.
    std::vector<std::vector<RawField>> rawFields;
    try {
        StructReader group(bin);
        WireItem item;
        while (group.Next(item)) {
            if (item.tag == 0 || item.tag == 1) {
                // Both lists need a body to walk, so an inline value is refused. Group members
                // with other tags are skipped.
                if (item.inlined) return nullptr;
                ItemArray elements(item.data);
                Bytes element;
                while (elements.Next(element)) {
                    StructReader r(element);
                    WireItem sub;
                    if (item.tag == 0) {
                        Type t;
                        std::vector<RawField> fields;
                        bool named = false;
                        while (r.Next(sub)) {
                            if (sub.tag == 0) {
                                t.name = Str(sub);
                                named = true;
                            } else if (sub.tag == 1) {
                                if (sub.inlined) return nullptr;
                                ItemArray fa(sub.data);
                                Bytes fb;
                                while (fa.Next(fb))
                                    fields.push_back(ParseField(fb));
                            }
                        }
                        if (!named || t.name.empty()) return nullptr;
                        s->_types.push_back(std::move(t));
                        rawFields.push_back(std::move(fields));
                    } else {
                        Protocol p;
                        // Tag 0 is valid, so a flag records whether the tag was present at all.
                        bool named = false, tagged = false;
                        while (r.Next(sub)) {
                            switch (sub.tag) {
                                case 0:
                                    p.name = Str(sub), named = true;
                                    break;
                                case 1:
                                    p.tag = SmallInt(sub), tagged = true;
                                    break;
                                case 2:
                                    p.request = SmallInt(sub);
                                    break;
                                case 3:
                                    p.response = SmallInt(sub);
                                    break;
                                case 4:
                                    p.confirm = Bool(sub);
                                    break;
                                default:
                                    break;
                            }
                        }
                        if (!named || !tagged || p.name.empty()) return nullptr;
                        s->_protocols.push_back(std::move(p));
                    }
                }
            }
        }
    } catch (const DecodeError&) {
        return nullptr;
    } catch (const Malformed&) {
        return nullptr;
    }

    const int ntypes = static_cast<int>(s->_types.size());
    // A repeated type name fails here, since it would make lookup by name ambiguous.
    for (int i = 0; i < ntypes; ++i)
        if (!s->_typeIndex.emplace(s->_types[static_cast<std::size_t>(i)].name, i).second) return nullptr;

    // Fields first without keys and maps (they need the element types' fields).
    for (int i = 0; i < ntypes; ++i) {
        Type& t = s->_types[static_cast<std::size_t>(i)];
        // Starting at -1 makes the one test below refuse negative, repeated and falling tags
        // alike.
        int last = -1;
        std::unordered_set<std::string> names;
        for (RawField& r : rawFields[static_cast<std::size_t>(i)]) {
            Field& f = r.f;
            if (f.name.empty() || !names.insert(f.name).second) return nullptr;
            if (f.tag <= last) return nullptr;
            last = f.tag;
            if (r.buildin) {
                switch (*r.buildin) {
                    case 0:
                        if (r.type < 0 || r.type > 18) return nullptr;
                        f.kind = Kind::Integer;
                        f.extra = r.type;
                        // Two decimal places give a scale of 100; a plain integer gives 1.
                        f.scale = Pow10(r.type);
                        break;
                    case 1:
                        f.kind = Kind::Boolean;
                        break;
                    case 2:
                        if (r.type != 0 && r.type != 1) return nullptr;
                        f.kind = Kind::String;
                        f.extra = r.type;
                        break;
                    case 3:
                        f.kind = Kind::Double;
                        break;
                    default:
                        return nullptr;
                }
            } else {
                // The index may point to a later type or to the type itself, as the full count is
                // known by now.
                if (r.type < 0 || r.type >= ntypes) return nullptr;
                f.kind = Kind::Struct;
                f.type = r.type;
            }
            // Moves the field out but leaves its raw record in place; the next pass reads the key
            // from the raw entry at the same position.
            t.fields.push_back(std::move(f));
        }
    }
    for (int i = 0; i < ntypes; ++i) {
        Type& t = s->_types[static_cast<std::size_t>(i)];
        auto& raws = rawFields[static_cast<std::size_t>(i)];
        for (std::size_t k = 0; k < t.fields.size(); ++k) {
            Field& f = t.fields[k];
            int key = raws[k].key;
            if (key >= 0 || f.map) {
                // Keys and maps describe how the elements of an array are looked up, so they need
                // an array of a declared type.
                if (!f.array || f.kind != Kind::Struct) return nullptr;
                const Type& element = s->_types[static_cast<std::size_t>(f.type)];
                if (f.map) {
                    // A map may not name a key as well. Its key is element field 0, which has the
                    // lowest tag because the fields are in rising order.
                    if (key >= 0 || element.fields.size() != 2 || !IsKeyKind(element.fields[0]))
                        return nullptr;
                } else {
                    const Field* kf = nullptr;
                    for (const Field& ef : element.fields)
                        if (ef.tag == key) kf = &ef;
                    if (!kf || !IsKeyKind(*kf)) return nullptr;
                    f.key = key;
                }
            }
        }
        // Numbering runs on from one type to the next, so a uid is unique in the whole schema:
        // after a type with two fields, the next type's uids start two higher.
        for (Field& f : t.fields)
            f.uid = static_cast<int>(s->_fieldCount++);
        // The last field has the highest tag, given the order checked above; a type without fields
        // counts as 0.
        int maxTag = t.fields.empty() ? 0 : t.fields.back().tag;
        // Three fields with highest tag 5 give 6 + 0 + 1 = 7; with highest tag 70000 they give 6 +
        // 2 + 1 = 9.
        t.maxRecords = 2 * t.fields.size() + static_cast<std::size_t>(maxTag) / 0x8000 + 1;
        // Limits the table to 1024 entries per type. Above that it stays empty, which is FindTag's
        // sign to search instead. A type without fields gets the single entry -1, so tag 0 finds
        // nothing.
        if (maxTag < 1024) {
            t._byTag.assign(static_cast<std::size_t>(maxTag) + 1, -1);
            for (std::size_t k = 0; k < t.fields.size(); ++k)
                t._byTag[static_cast<std::size_t>(t.fields[k].tag)] = static_cast<std::int32_t>(k);
        }
    }

    int lastTag = -1;
    for (std::size_t i = 0; i < s->_protocols.size(); ++i) {
        const Protocol& p = s->_protocols[i];
        // The same rising order as for fields, needed by the binary search in FindProtocol.
        if (p.tag <= lastTag) return nullptr;
        lastTag = p.tag;
        // -1 stands for no type here; any other value must be an index in the list.
        if (p.request < -1 || p.request >= ntypes || p.response < -1 || p.response >= ntypes) return nullptr;
        if (!s->_protocolIndex.emplace(p.name, static_cast<int>(i)).second) return nullptr;
    }
    return s;
}

namespace {

// Gives the name as schema text would write it, except that a declared type appears under its full
// dotted name.
std::string KindName(const Schema& s, const Field& f) {
    switch (f.kind) {
        case Kind::Integer:
            return f.extra ? "integer(" + std::to_string(f.extra) + ")" : "integer";
        case Kind::Boolean:
            return "boolean";
        case Kind::String:
            return f.extra == 1 ? "binary" : "string";
        case Kind::Double:
            return "double";
        case Kind::Struct:
            return s.TypeAt(f.type).name;
    }
    return "?";
}

}  // namespace

// A keyed array prints as `phones (2) *Person.Phone(type)`, and a map ends in `()` instead.
std::string Schema::Dump() const {
    std::string out = "=== " + std::to_string(_types.size()) + " types ===\n";
    for (const Type& t : _types) {
        out += t.name + "\n";
        for (const Field& f : t.fields) {
            out += "    " + f.name + " (" + std::to_string(f.tag) + ") " + (f.array ? "*" : "") +
                   KindName(*this, f);
            if (f.key >= 0) {
                // The key is stored as a tag, so it is turned back into the element field's name
                // for reading.
                const Field* kf = TypeAt(f.type).FindTag(f.key);
                out += "(" + (kf ? kf->name : std::to_string(f.key)) + ")";
            }
            if (f.map) out += "()";
            out += "\n";
        }
    }
    out += "=== " + std::to_string(_protocols.size()) + " protocols ===\n";
    for (const Protocol& p : _protocols) {
        out += "    " + p.name + " (" + std::to_string(p.tag) + ")";
        // Index 0 is printed too, as the test is for a negative value. "response nil" appears just
        // where there is no response type.
        if (p.request >= 0) out += " request:" + TypeAt(p.request).name;
        if (p.response >= 0)
            out += " response:" + TypeAt(p.response).name;
        else if (p.confirm)
            out += " response nil";
        out += "\n";
    }
    return out;
}

}  // namespace Engine::Sproto
