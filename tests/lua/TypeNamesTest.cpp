// The Lua types the reference and the editor annotations give for C++
// signatures, and the texts a binding line attaches to a member.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/lua/Lua.h"

using namespace Engine::Lua;

namespace {

// The class and its members are the ones BindDocumentedClasses registers with names and texts. Its
// Lua type name comes from that binding, so a test that expects "Test.Documented" has to bind
// first.
struct Documented {
    int Twice(int v) const { return 2 * v; }
    std::string label;
};
// Left out of BindDocumentedClasses on purpose of the table below: a class without a binding is
// given as "userdata".
struct NeverBound {};
enum class Shade { Light, Dark };
// An enum without a binding falls back to "integer", while the bound Shade above is given by its
// registered name.
enum class Unnamed { A };

// Both tests that need the classes call this, in whichever order they run or when one runs alone.
// The static flag makes the second call return at once, so each class and enum is registered a
// single time per process.
void BindDocumentedClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    // The members cover each form of a binding line: names and a summary (Twice), no text (Bare)
    // and a single text (Alone).
    Bind<Documented>("Test.Documented")
        .Constructor<>("A documented thing.")
        .Method("Twice", &Documented::Twice, "value", "The value doubled.")
        .Method("Bare", [](Documented&) {})
        .Method(
            "Alone", [](Documented&) {}, "Does nothing.")
        .Property("label", &Documented::label, "Its label.");
    BindEnum<Shade>("Test.Shade").Value("Light", Shade::Light).Value("Dark", Shade::Dark);
}

template <typename T>
std::string TypeOf() {
    return detail::LuaTypeName<T>();
}

TEST(LuaTypeNames, FollowTheCppSignature) {
    BindDocumentedClasses();
    // The TypeOf calls run while this array is being filled, so the classes must already be bound
    // here. An element type that can be nil gets parentheses before its brackets: a vector of
    // optional int gives "(integer?)[]", as "integer?[]" would read differently.
    const std::pair<std::string, std::string> cases[] = {
        {TypeOf<bool>(), "boolean"},
        {TypeOf<int>(), "integer"},
        {TypeOf<std::uint64_t>(), "integer"},
        {TypeOf<float>(), "number"},
        {TypeOf<const std::string&>(), "string"},
        {TypeOf<std::string_view>(), "string"},
        {TypeOf<std::vector<std::uint8_t>>(), "string"},
        {TypeOf<const char*>(), "string?"},
        {TypeOf<std::optional<std::string>>(), "string?"},
        {TypeOf<std::optional<bool>>(), "boolean?"},
        {TypeOf<std::vector<int>>(), "integer[]"},
        {TypeOf<std::vector<std::optional<int>>>(), "(integer?)[]"},
        {TypeOf<std::map<std::string, double>>(), "table<string, number>"},
        {TypeOf<Documented>(), "Test.Documented"},
        {TypeOf<const Documented&>(), "Test.Documented"},
        {TypeOf<Documented*>(), "Test.Documented?"},
        {TypeOf<std::shared_ptr<Documented>>(), "Test.Documented?"},
        {TypeOf<NeverBound>(), "userdata"},
        {TypeOf<Shade>(), "Test.Shade"},
        {TypeOf<Unnamed>(), "integer"},
        {TypeOf<Table>(), "table"},
        {TypeOf<Function>(), "function"},
        {TypeOf<Value>(), "any"},
        {TypeOf<std::function<void(int, const std::string&)>>(), "fun(arg1: integer, arg2: string)"},
        {TypeOf<std::function<bool()>>(), "fun(): boolean"},
        {TypeOf<std::optional<std::function<void()>>>(), "(fun())?"},
    };
    for (const auto& [got, want] : cases)
        EXPECT_EQ(got, want);
}

TEST(LuaTypeNames, SignaturesSkipTheStateAndListEveryResult) {
    // The lua_State* is not counted as a parameter, which leaves the int and the VarArgs, two in
    // all. The tuple is spread out, so its two elements are two results and not one.
    Callable c =
        detail::MakeCallable([](lua_State*, int, VarArgs) { return std::tuple<bool, std::string>{}; });
    // These checks are fatal because the lines after them dereference the pointer and index the
    // arrays.
    ASSERT_NE(c.types, nullptr);
    ASSERT_EQ(c.types->paramCount, 2);
    EXPECT_EQ(c.types->params[0](), "integer");
    EXPECT_EQ(c.types->params[1](), "...");
    ASSERT_EQ(c.types->resultCount, 2);
    EXPECT_EQ(c.types->results[0](), "boolean");
    EXPECT_EQ(c.types->results[1](), "string");
    // A lambda that returns void has a count of 0 results, not one empty result.
    EXPECT_EQ(detail::MakeCallable([] {}).types->resultCount, 0);
}

TEST(LuaTypeNames, BindingLinesKeepNamesAndSummaries) {
    BindDocumentedClasses();
    const ClassInfo& c = ClassRegistry::Get<Documented>();
    const Callable& twice = c.methods.at("Twice")->overloads.front();
    EXPECT_STREQ(twice.params, "value");
    EXPECT_STREQ(twice.summary, "The value doubled.");
    // The types count self and v, two in all, while the text "value" names v alone. Code that
    // pairs names with types has to allow for self in front.
    ASSERT_EQ(twice.types->paramCount, 2) << "self first";
    EXPECT_EQ(twice.types->params[0](), "Test.Documented");
    const Callable& bare = c.methods.at("Bare")->overloads.front();
    // A text that was not given stays a null pointer, which differs from an empty string.
    EXPECT_EQ(bare.params, nullptr);
    EXPECT_EQ(bare.summary, nullptr);
    // One text alone is the summary.
    const Callable& alone = c.methods.at("Alone")->overloads.front();
    EXPECT_EQ(alone.params, nullptr);
    EXPECT_STREQ(alone.summary, "Does nothing.");
    EXPECT_STREQ(c.properties.at("label")->summary, "Its label.");
    EXPECT_STREQ(c.constructors->overloads.front().summary, "A documented thing.");
    // The texts do not change what the call does.
    State lua;
    // The class is bound before this state is created, and the script still finds it:
    // Test.Documented() runs the constructor without arguments and Twice(21) returns 2 * 21 = 42.
    EXPECT_EQ(lua.DoString("return Test.Documented():Twice(21)")[0].AsInteger(), 42);
}

}  // namespace
