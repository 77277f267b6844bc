// The API reference of the host classes (docs/lua-api.md) and the editor
// annotations (docs/lua-api.lua), both made from the binding registry: the
// types from the C++ signatures, the names and summaries from the binding lines.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "engine/lua/Lua.h"
#include "framework/lua/Bindings.h"
#include "framework/lua/HostClasses.h"

namespace Framework::Lua {

namespace L = Engine::Lua;

namespace {

struct Param {
    std::string name, type;
};

// One call form as the reference shows it.
struct Form {
    std::vector<Param> params;
    std::vector<std::string> results;
    std::string summary;
    std::vector<std::string> problems;  // what the binding line still lacks
};

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Splits at `sep` outside brackets.
std::vector<std::string> SplitTop(const std::string& s, char sep) {
    std::vector<std::string> out;
    int depth = 0;
    std::string cur;
    for (char ch : s) {
        if (ch == '(' || ch == '<' || ch == '[' || ch == '{') ++depth;
        if (ch == ')' || ch == '>' || ch == ']' || ch == '}') --depth;
        if (ch == sep && depth == 0) {
            out.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!Trim(cur).empty() || !out.empty()) out.push_back(Trim(cur));
    return out;
}

// The position of a top-level "->", or npos.
std::size_t ArrowAt(const std::string& s) {
    int depth = 0;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        char ch = s[i];
        if (ch == '(' || ch == '<' || ch == '[' || ch == '{') ++depth;
        if (ch == ')' || ch == ']' || ch == '}') --depth;
        if (ch == '>' && !(i > 0 && s[i - 1] == '-')) --depth;
        if (ch == '-' && s[i + 1] == '>' && depth == 0) return i;
    }
    return std::string::npos;
}

bool IsLuaName(const std::string& s) {
    static const std::set<std::string> keywords = {
        "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
        "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};
    if (s.empty() || keywords.count(s)) return false;
    if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

Form MakeForm(const L::Callable& c, bool method, const char* sharedSummary) {
    Form f;
    std::vector<std::string> types;
    if (c.types)
        for (int i = method ? 1 : 0; i < c.types->paramCount; ++i)
            types.push_back(c.types->params[i]());
    if (c.types)
        for (int i = 0; i < c.types->resultCount; ++i)
            f.results.push_back(c.types->results[i]());
    bool variadic = !types.empty() && types.back() == "...";
    std::size_t named = types.size() - (variadic ? 1 : 0);

    std::string text = c.params ? c.params : "";
    if (std::size_t arrow = ArrowAt(text); arrow != std::string::npos) {
        f.results = SplitTop(text.substr(arrow + 2), ',');
        text = text.substr(0, arrow);
    }
    std::vector<std::string> names = SplitTop(text, ',');
    if (variadic && names.size() == named + 1 && names.back().rfind("...", 0) == 0) {
        // "..." written out, maybe with a type
    } else if (variadic && names.size() == named) {
        names.push_back("...");
    }
    if (!c.params && !types.empty() && !(variadic && named == 0))
        f.problems.push_back("parameter names");
    else if (names.size() != types.size())
        f.problems.push_back("parameter names (" + std::to_string(names.size()) + " given for " +
                             std::to_string(types.size()) + ")");
    for (std::size_t i = 0; i < types.size(); ++i) {
        Param p{"arg" + std::to_string(i + 1), types[i] == "..." ? "any" : types[i]};
        if (types[i] == "...") p.name = "...";
        if (i < names.size() && names.size() == types.size()) {
            std::string n = names[i], type;
            if (std::size_t colon = n.find(':'); colon != std::string::npos) {
                type = Trim(n.substr(colon + 1));
                n = Trim(n.substr(0, colon));
            }
            bool optional = !n.empty() && n.back() == '?';
            if (optional) n.pop_back();
            if (!type.empty()) p.type = type;
            if (optional) p.type = L::detail::NullableType(p.type);
            if (n != "..." && !IsLuaName(n)) f.problems.push_back("'" + n + "' is not a Lua name");
            p.name = n;
        }
        f.params.push_back(std::move(p));
    }
    const char* summary = c.summary && *c.summary ? c.summary : sharedSummary;
    if (summary) f.summary = summary;
    return f;
}

const char* SharedSummary(const L::OverloadSet& set) {
    for (const auto& c : set.overloads)
        if (c.summary && *c.summary) return c.summary;
    return nullptr;
}

std::vector<Form> Forms(const L::OverloadSet& set, bool method) {
    std::vector<Form> out;
    const char* shared = SharedSummary(set);
    for (const auto& c : set.overloads)
        out.push_back(MakeForm(c, method, shared));
    return out;
}

// A constructor always gives the new object.
std::vector<Form> Constructors(const L::OverloadSet& set) {
    std::vector<Form> out = Forms(set, false);
    for (Form& f : out)
        for (std::string& r : f.results)
            if (!r.empty() && r.back() == '?') r.pop_back();
    return out;
}

std::string ParamList(const Form& f) {
    std::string out = "(";
    for (std::size_t i = 0; i < f.params.size(); ++i)
        out += (i ? ", " : "") +
               (f.params[i].name == "..." ? "..." : f.params[i].name + ": " + f.params[i].type);
    return out + ")";
}

std::string ResultList(const Form& f) {
    std::string out;
    for (std::size_t i = 0; i < f.results.size(); ++i)
        out += (i ? ", " : "") + f.results[i];
    return out;
}

std::string MdForm(const std::string& prefix, const Form& f) {
    std::string out = "`" + prefix + ParamList(f);
    if (!f.results.empty()) out += " → " + ResultList(f);
    return out + "`";
}

std::string PropertyType(const L::PropertyInfo& p) {
    if (!p.get.overloads.empty()) {
        const L::Callable& g = p.get.overloads.front();
        if (g.types && g.types->resultCount > 0) return g.types->results[0]();
    }
    if (!p.set.overloads.empty()) {
        const L::Callable& s = p.set.overloads.front();
        if (s.types && s.types->paramCount > 0) return s.types->params[s.types->paramCount - 1]();
    }
    return "any";
}

std::string Access(const L::PropertyInfo& p) {
    bool get = !p.get.overloads.empty(), set = !p.set.overloads.empty();
    return get && set ? "read-write" : get ? "read-only" : "write-only";
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        out += ch;
    }
    return out + "\"";
}

std::string ConstantValue(const L::ClassInfo::Constant& k) {
    switch (k.kind) {
        case L::ClassInfo::Constant::Integer:
            return std::to_string(k.i);
        case L::ClassInfo::Constant::Number: {
            std::ostringstream o;
            o.precision(17);
            o << k.n;
            std::string s = o.str();
            if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
            return s;
        }
        case L::ClassInfo::Constant::String:
            return Quoted(k.s);
    }
    return "nil";
}

std::string ConstantType(const L::ClassInfo::Constant& k) {
    return k.kind == L::ClassInfo::Constant::Integer  ? "integer"
           : k.kind == L::ClassInfo::Constant::Number ? "number"
                                                      : "string";
}

std::string Namespace(const std::string& path) {
    std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(0, dot);
}

std::vector<const L::ClassInfo*> NamedClasses() {
    std::vector<const L::ClassInfo*> classes;
    for (const L::ClassInfo* c : L::ClassRegistry::All())
        if (!c->name.empty()) classes.push_back(c);
    std::sort(classes.begin(), classes.end(),
              [](const L::ClassInfo* a, const L::ClassInfo* b) { return a->name < b->name; });
    return classes;
}

std::vector<const L::EnumInfo*> NamedEnums() {
    std::vector<const L::EnumInfo*> enums;
    for (const L::EnumInfo* e : L::ClassRegistry::Enums())
        if (!e->name.empty()) enums.push_back(e);
    std::sort(enums.begin(), enums.end(),
              [](const L::EnumInfo* a, const L::EnumInfo* b) { return a->name < b->name; });
    return enums;
}

std::vector<std::string> BaseNames(const L::ClassInfo& c) {
    std::vector<std::string> bases;
    for (const auto& b : c.bases)
        if (!b.base->name.empty()) bases.push_back(b.base->name);
    return bases;
}

std::string Summary(const char* s) {
    return s ? std::string(" — ") + s : std::string();
}

void MdClass(std::ostringstream& o, const L::ClassInfo& c) {
    o << "### " << c.name << "\n\n";
    std::vector<std::string> bases = BaseNames(c);
    std::string intro;
    if (c.summary) intro = c.summary;
    if (!bases.empty()) {
        std::string list;
        for (const auto& b : bases)
            list += (list.empty() ? "" : ", ") + b;
        intro += (intro.empty() ? "" : " ") + std::string("Bases: ") + list + ".";
    }
    if (c.byValue) intro += (intro.empty() ? "" : " ") + std::string("Value type (copied into Lua).");
    if (!intro.empty()) o << intro << "\n\n";
    if (c.constructors && !c.constructors->overloads.empty())
        for (const Form& f : Constructors(*c.constructors))
            o << "- constructor " << MdForm(c.name, f)
              << Summary(f.summary.empty() ? nullptr : f.summary.c_str()) << "\n";
    for (const auto& [name, prop] : c.properties)
        o << "- `" << name << ": " << PropertyType(*prop) << "` (" << Access(*prop) << ")"
          << Summary(prop->summary) << "\n";
    for (const auto& [name, set] : c.methods)
        for (const Form& f : Forms(*set, true))
            o << "- " << MdForm(":" + name, f) << Summary(f.summary.empty() ? nullptr : f.summary.c_str())
              << "\n";
    for (const auto& [name, prop] : c.staticProperties)
        o << "- static `." << name << ": " << PropertyType(*prop) << "` (" << Access(*prop) << ")"
          << Summary(prop->summary) << "\n";
    for (const auto& [name, set] : c.statics)
        for (const Form& f : Forms(*set, false))
            o << "- static " << MdForm("." + name, f)
              << Summary(f.summary.empty() ? nullptr : f.summary.c_str()) << "\n";
    for (const auto& [name, set] : c.metamethods)
        for (const Form& f : Forms(*set, false)) {
            std::string types;
            for (const auto& p : f.params)
                types += (types.empty() ? "" : ", ") + p.type;
            o << "- operator `" << name << "(" << types << ")"
              << (f.results.empty() ? "" : " → " + ResultList(f)) << "`"
              << Summary(f.summary.empty() ? nullptr : f.summary.c_str()) << "\n";
        }
    std::vector<const L::ClassInfo::Constant*> constants;
    for (const auto& k : c.constants)
        constants.push_back(&k);
    std::sort(
        constants.begin(), constants.end(),
        [](const L::ClassInfo::Constant* a, const L::ClassInfo::Constant* b) { return a->name < b->name; });
    for (const auto* k : constants)
        o << "- constant `." << k->name << " = " << ConstantValue(*k) << "`" << Summary(k->summary) << "\n";
    o << "\n";
}

// ---- editor annotations ----

std::string LuaPath(const std::string& path) {
    std::string out;
    for (const std::string& part : SplitTop(path, '.'))
        out += out.empty() ? part : IsLuaName(part) ? "." + part : "[" + Quoted(part) + "]";
    return out;
}

std::string Member(const std::string& owner, const std::string& name) {
    return IsLuaName(name) ? LuaPath(owner) + "." + name : LuaPath(owner) + "[" + Quoted(name) + "]";
}

std::string FunType(const Form& f, const std::string& self) {
    std::string out = "fun(";
    bool first = true;
    if (!self.empty()) {
        out += "self: " + self;
        first = false;
    }
    for (const auto& p : f.params) {
        out += (first ? "" : ", ") + (p.name == "..." ? std::string("...: any") : p.name + ": " + p.type);
        first = false;
    }
    out += ")";
    if (!f.results.empty()) out += ": " + ResultList(f);
    return out;
}

// Writes one function: the form with most parameters as the declaration, the others as overloads.
void LuaFunction(std::ostringstream& o, const std::string& owner, const std::string& name,
                 const std::vector<Form>& forms, bool method) {
    std::size_t main = 0;
    for (std::size_t i = 1; i < forms.size(); ++i)
        if (forms[i].params.size() > forms[main].params.size()) main = i;
    const Form& f = forms[main];
    if (!f.summary.empty()) o << "---" << f.summary << "\n";
    for (const auto& p : f.params)
        o << "---@param " << p.name << " " << p.type << "\n";
    for (const auto& r : f.results)
        o << "---@return " << r << "\n";
    for (std::size_t i = 0; i < forms.size(); ++i)
        if (i != main) o << "---@overload " << FunType(forms[i], method ? owner : std::string()) << "\n";
    std::string args;
    for (const auto& p : f.params)
        args += (args.empty() ? "" : ", ") + p.name;
    if (method) {
        if (IsLuaName(name))
            o << "function " << LuaPath(owner) << ":" << name << "(" << args << ") end\n\n";
        else
            o << Member(owner, name) << " = function(self" << (args.empty() ? "" : ", " + args)
              << ") end\n\n";
    } else {
        if (IsLuaName(name) && LuaPath(owner).find('[') == std::string::npos)
            o << "function " << LuaPath(owner) << "." << name << "(" << args << ") end\n\n";
        else
            o << Member(owner, name) << " = function(" << args << ") end\n\n";
    }
}

const char* LuaOperator(const std::string& meta) {
    static const std::map<std::string, const char*> ops = {
        {"__add", "add"}, {"__sub", "sub"}, {"__mul", "mul"},       {"__div", "div"},  {"__mod", "mod"},
        {"__unm", "unm"}, {"__len", "len"}, {"__concat", "concat"}, {"__idiv", "idiv"}};
    auto it = ops.find(meta);
    return it == ops.end() ? nullptr : it->second;
}

void MakeTables(std::ostringstream& o, std::set<std::string>& made, const std::string& path) {
    std::string ns = Namespace(path);
    if (!ns.empty() && !made.count(ns)) {
        MakeTables(o, made, ns);
        o << LuaPath(ns) << " = {}\n\n";
        made.insert(ns);
    }
}

void LuaClass(std::ostringstream& o, std::set<std::string>& made, const L::ClassInfo& c) {
    MakeTables(o, made, c.name);
    if (c.summary) o << "---" << c.summary << "\n";
    std::vector<std::string> bases = BaseNames(c);
    o << "---@class " << c.name;
    for (std::size_t i = 0; i < bases.size(); ++i)
        o << (i ? ", " : " : ") << bases[i];
    o << "\n";
    auto field = [&o](const std::string& name, const L::PropertyInfo& p, const char* scope) {
        std::string note = Access(p) == "read-write" ? "" : std::string("(") + Access(p) + ") ";
        std::string line = "---@field " + (IsLuaName(name) ? name : "[" + Quoted(name) + "]") + " " +
                           PropertyType(p) + " " + scope + note + (p.summary ? p.summary : "");
        o << Trim(line) << "\n";
    };
    for (const auto& [name, prop] : c.properties)
        field(name, *prop, "");
    for (const auto& [name, prop] : c.staticProperties)
        field(name, *prop, "(static) ");
    for (const auto& k : c.constants)
        o << Trim("---@field " + (IsLuaName(k.name) ? k.name : "[" + Quoted(k.name) + "]") + " " +
                  ConstantType(k) + " (constant) " + (k.summary ? k.summary : ""))
          << "\n";
    for (const auto& [name, set] : c.metamethods) {
        const char* op = LuaOperator(name);
        if (!op) continue;
        for (const Form& f : Forms(*set, false)) {
            if (f.params.empty() || f.params[0].type != c.name || f.results.empty()) continue;
            o << "---@operator " << op;
            if (f.params.size() > 1 && name != "__unm" && name != "__len")
                o << "(" << f.params[1].type << ")";
            o << ": " << f.results.front() << "\n";
        }
    }
    std::vector<Form> ctors;
    if (c.constructors) ctors = Constructors(*c.constructors);
    for (const Form& f : ctors)
        o << "---@overload " << FunType(f, std::string()) << "\n";
    std::string self = LuaPath(c.name);
    if (made.count(c.name)) {
        o << self << " = " << self << "\n\n";
    } else {
        o << self << " = {}\n\n";
        made.insert(c.name);
    }
    if (!ctors.empty()) LuaFunction(o, c.name, "New", ctors, false);
    for (const auto& [name, set] : c.methods)
        LuaFunction(o, c.name, name, Forms(*set, true), true);
    for (const auto& [name, set] : c.statics)
        LuaFunction(o, c.name, name, Forms(*set, false), false);
}

}  // namespace

std::string DescribeHostClasses() {
    RegisterHostClasses();
    std::map<std::string, std::pair<std::vector<const L::ClassInfo*>, std::vector<const L::EnumInfo*>>>
        groups;
    for (const L::ClassInfo* c : NamedClasses())
        groups[Namespace(c->name)].first.push_back(c);
    for (const L::EnumInfo* e : NamedEnums())
        groups[Namespace(e->name)].second.push_back(e);

    std::ostringstream o;
    o << "# Host classes visible to Lua\n\n"
      << "Generated from the binding registry (`Framework::Lua::DescribeHostClasses`); the test\n"
      << "`LuaHostDocs.ListMatchesTheRegistry` fails when this file (or `docs/lua-api.lua`, the same\n"
      << "classes as editor annotations) is out of date. Set `EMBER_WRITE_LUA_API=1` when running it\n"
      << "to rewrite both.\n\n"
      << "Every class is reached through the global table path of its name. Instance members are\n"
      << "called with `:` (`go:SetActive(false)`), statics with `.` (`Engine.Time.deltaTime`).\n"
      << "Value types are copied into Lua; other host objects are shared with the host, and\n"
      << "engine objects read as gone (`Engine.IsNull(x)` is true) once destroyed. Byte arrays\n"
      << "travel as Lua strings, 64-bit integers exactly.\n\n"
      << "Types: `T?` may be nil (and a trailing parameter of that type may be left out); `T[]` is a\n"
      << "list (a sequence table); `table<K, V>` a map; `fun(...)` a Lua function called back with\n"
      << "those arguments; `any` whatever Lua value. `→` gives the results. A name bound several\n"
      << "times lists each form; the call picks one by argument count, then by argument types.\n\n";
    for (const auto& [ns, members] : groups) {
        o << "## " << (ns.empty() ? std::string("Global classes") : ns) << "\n\n";
        for (const L::ClassInfo* c : members.first)
            MdClass(o, *c);
        for (const L::EnumInfo* e : members.second) {
            o << "### " << e->name << " (enumeration)\n\n";
            for (const auto& [name, value] : e->values)
                o << "- `" << name << "` = " << value << "\n";
            o << "\n";
        }
    }
    o << Bindings::TweenLeftOut();
    o << DescribeScriptSurface();
    o << "## Native modules\n\n"
      << "- `require \"lpeg\"`: the pattern-matching library.\n"
      << "- `require \"rapidjson\"`: `encode`, `decode`, `null`, `object`, `array`, `isobject`, `isarray`.\n"
      << "- `require \"client.crypt\"`: the session crypto on byte strings.\n"
      << "- `require \"sproto.core\"` is not available yet and fails like any missing module.\n";
    return o.str();
}

std::string DescribeHostClassesForEditors() {
    RegisterHostClasses();
    std::ostringstream o;
    o << "---@meta\n"
      << "-- The host classes visible to Lua, as annotations for the Lua language server: put this\n"
      << "-- file on the workspace library path. Generated with docs/lua-api.md from the binding\n"
      << "-- registry; do not edit.\n\n";
    std::set<std::string> made;
    for (const L::ClassInfo* c : NamedClasses())
        LuaClass(o, made, *c);
    for (const L::EnumInfo* e : NamedEnums()) {
        MakeTables(o, made, e->name);
        o << "---@enum " << e->name << "\n" << LuaPath(e->name) << " = {\n";
        for (const auto& [name, value] : e->values)
            o << "    " << (IsLuaName(name) ? name : "[" + Quoted(name) + "]") << " = " << value << ",\n";
        o << "}\n\n";
        made.insert(e->name);
    }
    return o.str();
}

std::vector<std::string> UndocumentedMembers() {
    RegisterHostClasses();
    std::vector<std::string> out;
    auto check = [&out](const std::string& what, const std::vector<Form>& forms) {
        for (std::size_t i = 0; i < forms.size(); ++i) {
            std::vector<std::string> lacks = forms[i].problems;
            if (forms[i].summary.empty() && i == 0) lacks.push_back("summary");
            if (lacks.empty()) continue;
            std::string line = what + ParamList(forms[i]) + ": ";
            for (std::size_t k = 0; k < lacks.size(); ++k)
                line += (k ? ", " : "") + lacks[k];
            out.push_back(line);
        }
    };
    for (const L::ClassInfo* c : NamedClasses()) {
        if (c->constructors && !c->constructors->overloads.empty())
            check(c->name, Forms(*c->constructors, false));
        for (const auto& [name, set] : c->methods)
            check(c->name + ":" + name, Forms(*set, true));
        for (const auto& [name, set] : c->statics)
            check(c->name + "." + name, Forms(*set, false));
        for (const auto& [name, prop] : c->properties)
            if (!prop->summary) out.push_back(c->name + "." + name + " (property): summary");
        for (const auto& [name, prop] : c->staticProperties)
            if (!prop->summary) out.push_back(c->name + "." + name + " (static property): summary");
    }
    return out;
}

}  // namespace Framework::Lua
