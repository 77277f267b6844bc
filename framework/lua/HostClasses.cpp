#include "framework/lua/HostClasses.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "engine/lua/Lua.h"
#include "framework/lua/Bindings.h"

namespace Framework::Lua {

namespace L = Engine::Lua;

namespace {
struct BinderState {
    bool registered = false;
    std::vector<HostClassBinder> binders;
};
BinderState& Binders() {
    static BinderState s;
    return s;
}
}  // namespace

void RegisterHostClasses() {
    auto& s = Binders();
    if (s.registered) return;
    s.registered = true;
    Bindings::BindEngine();
    Bindings::BindCore();
    Bindings::BindNetwork();
    Bindings::BindServices();
    Bindings::BindLoggers();
    Bindings::BindTime();
    Bindings::BindEvents();
    Bindings::BindLua();
    Bindings::BindAssets();
    Bindings::BindDownloads();
    Bindings::BindUI();
    Bindings::BindAudio();
    Bindings::BindTween();
    for (HostClassBinder binder : s.binders)
        binder();
}

void AddHostClassBinder(HostClassBinder binder) {
    auto& s = Binders();
    if (!binder || std::find(s.binders.begin(), s.binders.end(), binder) != s.binders.end()) return;
    s.binders.push_back(binder);
    if (s.registered) binder();
}

namespace {

std::string Signature(const L::Callable& c, bool method) {
    int n = c.arity - (method ? 1 : 0);
    std::string out = "(";
    for (int i = 0; i < n; ++i)
        out += (i ? ", " : "") + std::string(1, static_cast<char>('a' + i));
    if (c.variadic) out += (n > 0 ? ", ..." : "...");
    return out + ")";
}

// Every call form of a name: "`:Find(a)`" or "`.Destroy(a)` / `.Destroy(a, b)`".
std::string Forms(const std::string& prefix, const L::OverloadSet& set, bool method) {
    std::vector<std::string> forms;
    for (const auto& c : set.overloads)
        forms.push_back(Signature(c, method));
    std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    std::string out;
    for (const auto& f : forms)
        out += (out.empty() ? "`" : " / `") + prefix + f + "`";
    return out;
}

std::string Access(const L::PropertyInfo& p) {
    bool get = !p.get.overloads.empty(), set = !p.set.overloads.empty();
    return get && set ? "read-write" : get ? "read-only" : "write-only";
}

}  // namespace

std::string DescribeHostClasses() {
    RegisterHostClasses();
    std::vector<const L::ClassInfo*> classes;
    for (const L::ClassInfo* c : L::ClassRegistry::All())
        if (!c->name.empty()) classes.push_back(c);
    std::sort(classes.begin(), classes.end(),
              [](const L::ClassInfo* a, const L::ClassInfo* b) { return a->name < b->name; });
    std::vector<const L::EnumInfo*> enums;
    for (const L::EnumInfo* e : L::ClassRegistry::Enums())
        if (!e->name.empty()) enums.push_back(e);
    std::sort(enums.begin(), enums.end(),
              [](const L::EnumInfo* a, const L::EnumInfo* b) { return a->name < b->name; });

    std::ostringstream o;
    o << "# Host classes visible to Lua\n\n"
      << "Generated from the binding registry (`Framework::Lua::DescribeHostClasses`); the test\n"
      << "`LuaHostDocs.ListMatchesTheRegistry` fails when this file is out of date. Set\n"
      << "`EMBER_WRITE_LUA_API=1` when running it to rewrite the file.\n\n"
      << "Every class is reached through the global table path of its name. Instance members are\n"
      << "called with `:` (`go:SetActive(false)`), statics with `.` (`Engine.Time.deltaTime`).\n"
      << "Value types are copied into Lua; other host objects are shared with the host, and\n"
      << "engine objects read as gone (`Engine.IsNull(x)` is true) once destroyed. Byte arrays\n"
      << "travel as Lua strings, 64-bit integers exactly.\n\n";
    for (const L::ClassInfo* c : classes) {
        o << "## " << c->name << "\n\n";
        std::vector<std::string> bases;
        for (const auto& b : c->bases)
            if (!b.base->name.empty()) bases.push_back(b.base->name);
        if (!bases.empty()) {
            o << "Bases:";
            for (const auto& b : bases)
                o << " " << b;
            o << "\n\n";
        }
        if (c->byValue) o << "Value type (copied into Lua).\n\n";
        if (c->constructors && !c->constructors->overloads.empty())
            o << "- constructor " << Forms(c->name, *c->constructors, false) << "\n";
        for (const auto& [name, prop] : c->properties)
            o << "- property `" << name << "` (" << Access(*prop) << ")\n";
        for (const auto& [name, set] : c->methods)
            o << "- method " << Forms(":" + name, *set, true) << "\n";
        for (const auto& [name, prop] : c->staticProperties)
            o << "- static property `." << name << "` (" << Access(*prop) << ")\n";
        for (const auto& [name, set] : c->statics)
            o << "- static " << Forms("." + name, *set, false) << "\n";
        for (const auto& [name, set] : c->metamethods)
            o << "- operator `" << name << "`"
              << (set->overloads.size() > 1 ? " (" + std::to_string(set->overloads.size()) + " forms)" : "")
              << "\n";
        std::vector<std::string> constants;
        for (const auto& k : c->constants)
            constants.push_back(k.name);
        std::sort(constants.begin(), constants.end());
        for (const auto& k : constants)
            o << "- constant `." << k << "`\n";
        o << "\n";
    }
    for (const L::EnumInfo* e : enums) {
        o << "## " << e->name << " (enumeration)\n\n";
        for (const auto& [name, value] : e->values)
            o << "- `" << name << "` = " << value << "\n";
        o << "\n";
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

}  // namespace Framework::Lua
