/*
 * Compiles schema text in stages: Lex splits it into tokens, Parser gathers raw types and
 * protocols with their references still as names, and CompileSchema resolves, checks, sorts and
 * writes them. Nested and inline types end up in one flat map under full dotted names, and a
 * type's place in that sorted map is the number other records refer to it by. The writing stage
 * starts after the checks have passed. Each stage reports the first problem it meets by throwing
 * CompileError with the line it came from.
 */
#include "engine/sproto/Compiler.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "engine/sproto/Schema.h"
#include "engine/sproto/Wire.h"

namespace Engine::Sproto {

namespace {

// Decl is a name introduced by a dot, stored without it: `.Person` becomes Decl "Person". End
// closes the list and carries the last line number for errors at the end of the text.
enum class Tok { Name, Number, Decl, Punct, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    int line = 1;
};

std::vector<Token> Lex(std::string_view s) {
    std::vector<Token> out;
    int line = 1;
    std::size_t i = 0;
    // Dots are allowed inside a name so that `Person.Phone` is one token; places that need a plain
    // name reject the dot themselves.
    auto nameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    };
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '#') {
            // Stops in front of the newline, leaving it to the branch above, which keeps the line
            // count right.
            while (i < s.size() && s[i] != '\n')
                ++i;
        } else if (std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',') {
            // Semicolons and commas count as blanks, so they may separate fields but are never
            // required.
            ++i;
        } else if (c == '.' && i + 1 < s.size() &&
                   (std::isalpha(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_')) {
            // Ends at the next dot, so `.A.B` gives two Decl tokens; nested types are declared by
            // nesting their bodies and not by a dotted declaration.
            std::size_t j = i + 1;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                ++j;
            out.push_back({Tok::Decl, std::string(s.substr(i + 1, j - i - 1)), line});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Takes digits alone: `12ab` becomes the number 12 followed by the name ab. A minus
            // sign is not a token, so tags cannot be negative.
            std::size_t j = i;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                ++j;
            out.push_back({Tok::Number, std::string(s.substr(i, j - i)), line});
            i = j;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < s.size() && nameChar(s[j]))
                ++j;
            out.push_back({Tok::Name, std::string(s.substr(i, j - i)), line});
            i = j;
        } else if (c == '{' || c == '}' || c == '(' || c == ')' || c == ':' || c == '*') {
            out.push_back({Tok::Punct, std::string(1, c), line});
            ++i;
        } else {
            throw CompileError(line, std::string("unexpected character '") + c + "'");
        }
    }
    out.push_back({Tok::End, "", line});
    return out;
}

// The type name and argument stay as text here, because the type they refer to may be declared
// further down.
struct RawField {
    std::string name;
    int tag = 0;
    bool array = false;
    std::string typeName;
    // Tells `*Phone()` from `*Phone`: both leave `arg` empty, but the first asks for a map.
    bool hasParens = false;
    std::string arg;  // key name, or decimal places
    int line = 0;
};

struct RawType {
    std::string name;  // full dotted name
    std::vector<RawField> fields;
    int line = 0;
};

struct RawProtocol {
    std::string name;
    int tag = 0;
    // During parsing a reference to a named type is held with its line number in front;
    // CompileSchema replaces it with the bare name.
    std::string request, response;  // full type names, "" for none
    bool confirm = false;
    int line = 0;
};

// Recursive descent over the token list with one token of lookahead. It checks grammar and
// duplicates within a type; whether a referenced type exists is left to CompileSchema.
class Parser {
public:
    explicit Parser(std::vector<Token> t) : _t(std::move(t)) {}

    void Run() {
        while (Peek().kind != Tok::End) {
            if (Peek().kind == Tok::Decl) {
                TypeDecl("");
            } else if (Peek().kind == Tok::Name) {
                ProtocolDecl();
            } else {
                throw CompileError(Peek().line, "expected a type or a protocol, got '" + Peek().text + "'");
            }
        }
    }

    // Keyed by full name. The sorted order matters, as it later decides the type numbers.
    std::map<std::string, RawType> types;
    std::vector<RawProtocol> protocols;

private:
    const Token& Peek() const { return _t[_i]; }
    // Stays on the End token once there, so repeated calls return End and lead to an error message
    // instead of running past the vector.
    Token Take() { return _t[_i < _t.size() - 1 ? _i++ : _i]; }
    void Expect(const char* punct) {
        Token t = Take();
        if (t.kind != Tok::Punct || t.text != punct)
            throw CompileError(t.line, std::string("expected '") + punct + "', got '" + t.text + "'");
    }
    int Number(const char* what) {
        Token t = Take();
        if (t.kind != Tok::Number) throw CompileError(t.line, std::string("expected ") + what);
        // Nine digits at most keeps the value, up to 999999999, within int, so std::stoi cannot
        // overflow. Leading zeros count towards the nine.
        if (t.text.size() > 9) throw CompileError(t.line, std::string(what) + " too large");
        return std::stoi(t.text);
    }
    bool IsPunct(const char* p) const { return Peek().kind == Tok::Punct && Peek().text == p; }

    void AddType(RawType t) {
        // Line and name are copied out first because `t` is moved into the map, and the error text
        // still needs them.
        int line = t.line;
        std::string name = t.name;
        if (!types.emplace(name, std::move(t)).second) throw CompileError(line, "duplicate type " + name);
    }

    // After the type's name; parses `{ ... }`.
    void Body(RawType& type) {
        Expect("{");
        // Both sets belong to this body alone, so a nested type may reuse the tags and names of
        // the type around it.
        std::set<int> tags;
        std::set<std::string> names;
        while (!IsPunct("}")) {
            // Checked before a field is read so that an unclosed body is reported under its type's
            // name.
            if (Peek().kind == Tok::End) throw CompileError(Peek().line, "missing '}' of " + type.name);
            if (Peek().kind == Tok::Decl) {
                // A nested declaration adds a type and no field; it may stand anywhere among the
                // fields.
                TypeDecl(type.name);
                continue;
            }
            Token name = Take();
            if (name.kind != Tok::Name || name.text.find('.') != std::string::npos)
                throw CompileError(name.line, "expected a field name, got '" + name.text + "'");
            RawField f;
            f.name = name.text;
            f.line = name.line;
            f.tag = Number("a tag");
            Expect(":");
            if (IsPunct("*")) {
                Take();
                f.array = true;
            }
            Token tn = Take();
            if (tn.kind != Tok::Name) throw CompileError(tn.line, "expected a type name");
            f.typeName = tn.text;
            if (IsPunct("(")) {
                Take();
                f.hasParens = true;
                // Any token is accepted as the argument here. Its meaning depends on the field's
                // type, decimal places or a key field, so it is judged in CompileSchema.
                if (!IsPunct(")")) f.arg = Take().text;
                Expect(")");
            }
            if (!tags.insert(f.tag).second)
                throw CompileError(f.line, "duplicate tag " + std::to_string(f.tag) + " in " + type.name);
            if (!names.insert(f.name).second)
                throw CompileError(f.line, "duplicate field " + f.name + " in " + type.name);
            type.fields.push_back(std::move(f));
        }
        Take();
    }

    void TypeDecl(const std::string& parent) {
        Token d = Take();
        RawType t;
        // `.Phone` inside Person is stored as "Person.Phone".
        t.name = parent.empty() ? d.text : parent + "." + d.text;
        t.line = d.line;
        Body(t);
        // Added after its body, so nested types enter the map before the type that holds them.
        AddType(std::move(t));
    }

    void ProtocolDecl() {
        Token name = Take();
        if (name.text.find('.') != std::string::npos)
            throw CompileError(name.line, "bad protocol name " + name.text);
        RawProtocol p;
        p.name = name.text;
        p.line = name.line;
        p.tag = Number("a protocol tag");
        Expect("{");
        bool seenRequest = false, seenResponse = false;
        while (!IsPunct("}")) {
            // An unclosed protocol also ends here: the End token is neither keyword, so the check
            // below throws.
            Token k = Take();
            bool request = k.kind == Tok::Name && k.text == "request";
            bool response = k.kind == Tok::Name && k.text == "response";
            if (!request && !response)
                throw CompileError(k.line, "expected request or response, got '" + k.text + "'");
            // A flag is needed because `response nil` leaves the response name empty; testing the
            // name would let a second response through.
            bool& seen = request ? seenRequest : seenResponse;
            if (seen) throw CompileError(k.line, "duplicate " + k.text + " in " + p.name);
            seen = true;
            std::string& target = request ? p.request : p.response;
            if (IsPunct("{")) {
                RawType t;
                // An inline body becomes an ordinary type: the response of `login` is
                // "login.response". Declaring `.login { .response { } }` as well therefore fails
                // as a duplicate type.
                t.name = p.name + "." + k.text;
                t.line = k.line;
                Body(t);
                target = t.name;
                AddType(std::move(t));
            } else {
                Token tn = Take();
                if (tn.kind != Tok::Name) throw CompileError(tn.line, "expected a type name after " + k.text);
                if (tn.text == "nil") {
                    if (request) throw CompileError(tn.line, "request nil: leave the request out instead");
                    // Keeps `response nil` distinct from a protocol that mentions no response at
                    // all.
                    p.confirm = true;
                } else {
                    // Resolved later; remember the line.
                    target = "\n" + std::to_string(tn.line) + "\n" + tn.text;
                }
            }
        }
        Take();
        protocols.push_back(std::move(p));
    }

    std::vector<Token> _t;
    std::size_t _i = 0;
};

// Maps a basic type to the two numbers written for it, which Schema::Load switches on. String and
// binary share the first number and differ in the second.
const std::map<std::string, std::pair<int, int>>& Builtins() {
    static const std::map<std::string, std::pair<int, int>> b = {
        {"integer", {0, 0}}, {"boolean", {1, 0}}, {"string", {2, 0}}, {"binary", {2, 1}}, {"double", {3, 0}}};
    return b;
}

// A type name as written inside `scope` (a type's full name): the innermost match wins.
std::optional<std::string> Resolve(const std::map<std::string, RawType>& types, const std::string& scope,
                                   const std::string& name) {
    // For "Type" used in Person.Phone it tries "Person.Phone.Type", then "Person.Type", then
    // "Type", dropping one scope level each time.
    std::string s = scope;
    while (true) {
        std::string candidate = s.empty() ? name : s + "." + name;
        if (types.count(candidate)) return candidate;
        if (s.empty()) return std::nullopt;
        std::size_t dot = s.rfind('.');
        s = dot == std::string::npos ? "" : s.substr(0, dot);
    }
}

// With `buildin` set, `type` holds the decimal places or the binary mark; without it, `type` is
// the index of a declared type.
struct OutField {
    std::string name;
    std::optional<int> buildin;
    int type = 0;
    int tag = 0;
    bool array = false;
    // The key field's tag. Tag 0 is a valid key, so absence is -1.
    int key = -1;
    bool map = false;
};

// Carries nothing but a record capacity for StructWriter; its field list stays empty.
Type Room(std::size_t records) {
    Type t;
    t.maxRecords = records;
    return t;
}

// `w` must be the writer built over this same `out`, since the item is announced through one and
// its body appended through the other.
void PutString(std::string& out, StructWriter& w, int tag, const std::string& s) {
    w.Item(tag);
    PutStringItem(out, s);
}

// A value that fits goes into the record itself; a larger one gets an item of its own. Int in
// Schema.cpp reads both forms.
void PutInt(std::string& out, StructWriter& w, int tag, std::int64_t v) {
    if (FitsInline(v)) {
        w.Inline(tag, static_cast<std::uint32_t>(v));
    } else {
        w.Item(tag);
        PutIntegerItem(out, v);
    }
}

}  // namespace

std::string CompileSchema(std::string_view text) {
    // The whole text is parsed before any reference is resolved, so a type may be used above its
    // declaration and may refer to itself.
    Parser parser(Lex(text));
    parser.Run();
    auto& types = parser.types;

    std::vector<std::string> order;
    for (const auto& [name, t] : types)
        order.push_back(name);  // std::map keeps them sorted
    // The sample in the header gives Person 0, Person.Phone 1 and login.response 2, as capitals
    // sort before small letters. Adding a type can shift the numbers of those after it.
    std::map<std::string, int> index;
    for (std::size_t i = 0; i < order.size(); ++i)
        index[order[i]] = static_cast<int>(i);

    std::vector<std::vector<OutField>> outTypes;
    for (const std::string& name : order) {
        const RawType& t = types.at(name);
        std::vector<OutField> fields;
        for (const RawField& f : t.fields) {
            OutField o;
            o.name = f.name;
            o.tag = f.tag;
            o.array = f.array;
            // Basic names are tried first, so a field written `string` means the basic type even
            // if a type of that name is declared.
            auto b = Builtins().find(f.typeName);
            if (b != Builtins().end()) {
                o.buildin = b->second.first;
                o.type = b->second.second;
                if (f.hasParens) {
                    // The order of the tests protects std::stoi, which sees one or two digits at
                    // most. `integer(2)` passes and stores 2; `integer()` and `string(2)` are
                    // refused.
                    if (f.typeName != "integer" || f.arg.empty() ||
                        !std::all_of(f.arg.begin(), f.arg.end(),
                                     [](char c) { return c >= '0' && c <= '9'; }) ||
                        f.arg.size() > 2 || std::stoi(f.arg) > 18)
                        throw CompileError(f.line, "bad parameter (" + f.arg + ") of " + f.typeName + " in " +
                                                       name + " (only integer(N) with N from 0 to 18)");
                    o.type = std::stoi(f.arg);
                }
            } else {
                auto resolved = Resolve(types, name, f.typeName);
                if (!resolved) throw CompileError(f.line, "unknown type " + f.typeName + " in " + name);
                o.type = index.at(*resolved);
                if (f.hasParens) {
                    const RawType& element = types.at(*resolved);
                    if (!f.array) throw CompileError(f.line, "bad map key: " + f.name + " is not an array");
                    // A key must be one comparable value, which rules out arrays, declared types
                    // and doubles. Load applies the same rule through IsKeyKind.
                    auto keyable = [&](const RawField& ef) {
                        return !ef.array && Builtins().count(ef.typeName) && ef.typeName != "double";
                    };
                    if (f.arg.empty()) {
                        // The field with the lowest tag is the key, whatever order they were
                        // declared in. The size test comes first, so min_element has elements to
                        // look at.
                        if (element.fields.size() != 2 ||
                            !keyable(*std::min_element(
                                element.fields.begin(), element.fields.end(),
                                [](const RawField& a, const RawField& c) { return a.tag < c.tag; })))
                            throw CompileError(f.line,
                                               "bad map key: " + *resolved +
                                                   " needs exactly two fields, the first a basic type");
                        o.map = true;
                    } else {
                        const RawField* kf = nullptr;
                        for (const RawField& ef : element.fields)
                            if (ef.name == f.arg) kf = &ef;
                        if (!kf || !keyable(*kf))
                            throw CompileError(
                                f.line, "bad map key " + f.arg + ": not a basic field of " + *resolved);
                        // The tag is stored, not the name: `*Phone(type)` with `type 1` gives key
                        // 1.
                        o.key = kf->tag;
                    }
                }
            }
            fields.push_back(std::move(o));
        }
        // Load refuses fields whose tags do not rise, so declaration order is given up here.
        std::sort(fields.begin(), fields.end(),
                  [](const OutField& a, const OutField& c) { return a.tag < c.tag; });
        outTypes.push_back(std::move(fields));
    }

    auto& protocols = parser.protocols;
    // Protocol tags and names must be unique across the whole schema, unlike field tags, which are
    // unique per type.
    std::set<int> ptags;
    std::set<std::string> pnames;
    for (RawProtocol& p : protocols) {
        if (!ptags.insert(p.tag).second)
            throw CompileError(p.line, "duplicate protocol tag " + std::to_string(p.tag));
        if (!pnames.insert(p.name).second) throw CompileError(p.line, "duplicate protocol " + p.name);
        for (std::string* ref : {&p.request, &p.response}) {
            if (ref->empty() || ref->front() != '\n') continue;
            std::size_t second = ref->find('\n', 1);
            int line = std::stoi(ref->substr(1, second - 1));
            std::string name = ref->substr(second + 1);
            if (!types.count(name))
                throw CompileError(line, "unknown type " + name + " in protocol " + p.name);
            *ref = name;
        }
    }
    std::sort(protocols.begin(), protocols.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });

    std::string out;
    // Capacities for the four record shapes. The fullest is a field, with seven members under tags
    // 0 to 6.
    Type group = Room(4), typeRoom = Room(4), fieldRoom = Room(16), protoRoom = Room(12);
    StructWriter g(out, group);
    if (!order.empty()) {
        g.Item(0);
        // Each position from BeginItem goes to the matching EndItem once the body is written, so
        // the pairs must nest: field, field list, type, type list.
        std::size_t arrayPos = BeginItem(out);
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::size_t elemPos = BeginItem(out);
            StructWriter t(out, typeRoom);
            PutString(out, t, 0, order[i]);
            // A type with no fields leaves the list out, and Load then keeps its field list empty.
            if (!outTypes[i].empty()) {
                t.Item(1);
                std::size_t fieldsPos = BeginItem(out);
                for (const OutField& f : outTypes[i]) {
                    std::size_t fp = BeginItem(out);
                    StructWriter w(out, fieldRoom);
                    PutString(out, w, 0, f.name);
                    if (f.buildin) PutInt(out, w, 1, *f.buildin);
                    // A zero is left out for basic types because the reader starts from 0. For a
                    // declared type the index is written even when it is 0.
                    if (!f.buildin || f.type != 0) PutInt(out, w, 2, f.type);
                    PutInt(out, w, 3, f.tag);
                    if (f.array) w.Inline(4, 1);
                    if (f.key >= 0) PutInt(out, w, 5, f.key);
                    if (f.map) w.Inline(6, 1);
                    w.Finish();
                    EndItem(out, fp);
                }
                EndItem(out, fieldsPos);
            }
            t.Finish();
            EndItem(out, elemPos);
        }
        EndItem(out, arrayPos);
    }
    if (!protocols.empty()) {
        g.Item(1);
        std::size_t arrayPos = BeginItem(out);
        for (const RawProtocol& p : protocols) {
            std::size_t pp = BeginItem(out);
            StructWriter w(out, protoRoom);
            PutString(out, w, 0, p.name);
            PutInt(out, w, 1, p.tag);
            // Index 0 is a real type, so having no request is shown by leaving the member out.
            if (!p.request.empty()) PutInt(out, w, 2, index.at(p.request));
            if (!p.response.empty()) PutInt(out, w, 3, index.at(p.response));
            if (p.confirm) w.Inline(4, 1);
            w.Finish();
            EndItem(out, pp);
        }
        EndItem(out, arrayPos);
    }
    g.Finish();
    return out;
}

}  // namespace Engine::Sproto
