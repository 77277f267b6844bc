// Schema text to schema binary, and the schema binary's checks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "SprotoTestSupport.h"
#include "engine/sproto/Compiler.h"
#include "engine/sproto/Value.h"

using namespace Engine::Sproto;

namespace {

// Compiled on the first call and kept for the rest of the run. A failed load would leave this
// pointer empty, so a test checks it before building binaries with it.
std::shared_ptr<const Schema> Meta() {
    static auto s = Schema::Load(CompileSchema(SprotoTest::kMetaSchema));
    return s;
}

TEST(SprotoSchema, CompilesEveryConstruct) {
    auto s = Schema::Load(CompileSchema(SprotoTest::kAllSchema));
    ASSERT_TRUE(s);
    // Sorted by full name; anonymous bodies are named after their protocol.
    std::vector<std::string> names;
    // Types are held by index, and fields and protocols refer to them by that index, so this order
    // is part of what other checks rely on.
    for (const Type& t : s->Types())
        names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"All", "Inner", "Pair", "login.response", "ping.request"}));
    const Type& all = s->TypeAt(s->FindType("All"));
    const Field* bin = all.FindName("bin");
    EXPECT_EQ(bin->kind, Kind::String);
    // For a string field, extra 1 marks binary, which Lua-side types cannot show.
    EXPECT_EQ(bin->extra, 1);
    // Three decimals: 1.5 is stored as the integer 1500.
    EXPECT_EQ(all.FindName("fp")->scale, 1000);
    // The 0 stands for Inner's id, which the dump below prints as *Inner(id).
    EXPECT_EQ(all.FindName("byid")->key, 0);
    EXPECT_TRUE(all.FindName("pairs")->map);
    EXPECT_EQ(all.FindTag(40000)->name, "far");
    // A tag inside a gap gives null, not the next field.
    EXPECT_EQ(all.FindTag(39999), nullptr);

    const Protocol* login = s->FindProtocol("login");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->tag, 1);
    EXPECT_EQ(s->TypeAt(login->request).name, "All");
    EXPECT_EQ(s->TypeAt(login->response).name, "login.response");
    const Protocol* ping = s->FindProtocol(2);
    ASSERT_TRUE(ping);
    // -1 means no response type, for ping as well as for bye. confirm is what tells "answers with
    // nothing" from "does not answer".
    EXPECT_TRUE(ping->confirm);
    EXPECT_EQ(ping->response, -1);
    const Protocol* bye = s->FindProtocol("bye");
    EXPECT_EQ(bye->request, -1);
    EXPECT_EQ(bye->response, -1);
    EXPECT_FALSE(bye->confirm);
    EXPECT_NE(s->Dump().find("byid (11) *Inner(id)"), std::string::npos) << s->Dump();
}

// Phone exists both at the top and inside Person. Within Person the bare name must find the inner
// one, while Other, outside it, gets the top one. The dotted form names the inner type from the
// root.
TEST(SprotoSchema, NestedTypesResolveInnermostFirst) {
    auto s = Schema::Load(CompileSchema(R"(
        .Phone { n 0 : integer }
        .Person {
            .Phone { number 0 : string }
            phone 0 : Phone
            phones 1 : *Person.Phone
        }
        .Other { p 0 : Phone }
    )"));
    ASSERT_TRUE(s);
    const Type& person = s->TypeAt(s->FindType("Person"));
    EXPECT_EQ(s->TypeAt(person.FindName("phone")->type).name, "Person.Phone");
    EXPECT_EQ(s->TypeAt(person.FindName("phones")->type).name, "Person.Phone");
    const Type& other = s->TypeAt(s->FindType("Other"));
    EXPECT_EQ(s->TypeAt(other.FindName("p")->type).name, "Phone");
}

TEST(SprotoSchema, CompileErrorsNameTheLine) {
    const struct {
        const char* text;
        int line;
        const char* words;
    } cases[] = {
        {".A {\n a 0 : integer\n b 0 : string\n}", 3, "duplicate tag 0 in A"},
        {".A {\n a 0 : Nowhere\n}", 2, "unknown type Nowhere in A"},
        {".P { a 0 : integer }\n.A {\n\n m 0 : *P(b)\n}", 4, "bad map key b"},
        {".P { a 0 : double  b 1 : integer }\n.A { m 0 : *P(a) }", 2, "bad map key a"},
        {".P { a 0 : integer }\n# two fields needed\n.A { m 0 : *P() }", 3, "bad map key"},
        {".P { a 0 : integer }\n.A { m 0 : P(a) }", 2, "bad map key"},
        {".A { a 0 : integer }\n.A { b 0 : integer }", 2, "duplicate type A"},
        {".A { a 0 : integer(19) }", 1, "bad parameter"},
        {".A { a 0 : integer\n", 2, "missing '}'"},
        {"p 1 { request Nowhere }", 1, "unknown type Nowhere in protocol p"},
        {"p 1 {}\nq 1 {}", 2, "duplicate protocol tag 1"},
        {".A { a 0 : integer a 1 : integer }", 1, "duplicate field a"},
        {"@", 1, "unexpected character"},
    };
    for (const auto& c : cases) {
        try {
            // Reaching the next statement means the text compiled, which is itself the failure.
            CompileSchema(c.text);
            ADD_FAILURE() << "compiled: " << c.text;
        } catch (const CompileError& e) {
            EXPECT_EQ(e.Line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            // rfind with position 0 can match just at the start, so this asks that the message
            // begin with its line.
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
                << e.what();
        }
    }
}

// Schema binaries written field by field with the meta-schema, so that each
// case breaks exactly one rule.
Struct FieldRec(const char* name, int tag, int buildin, int type = 0) {
    // buildin 0 is integer and 2 is string. A negative buildin leaves the entry out, which makes
    // the field a struct, and type is then the struct's index. Otherwise type refines the builtin:
    // 1 on a string is binary, 2 on an integer is two decimals.
    Struct f{{"name", name}, {"tag", tag}, {"type", type}};
    if (buildin >= 0) f["buildin"] = buildin;
    return f;
}

// Encodes whatever records it is given, so broken schemas can be written too. Meta() must have
// loaded, as it is dereferenced unchecked.
std::string Binary(const Struct& group) {
    auto m = Meta();
    return Encode(*m, m->FindType("group"), group);
}

TEST(SprotoSchema, MalformedBinariesAreRefused) {
    ASSERT_TRUE(Meta());
    // A is type 0 with two fields, B is type 1 and holds an A. Valid indices are therefore 0 and
    // 1.
    Struct good{
        {"type", Array{Struct{{"name", "A"}, {"fields", Array{FieldRec("x", 0, 0), FieldRec("y", 1, 2)}}},
                       Struct{{"name", "B"}, {"fields", Array{FieldRec("a", 0, -1, 0)}}}}},
        {"protocol", Array{Struct{{"name", "p"}, {"tag", 1}, {"request", 0}, {"response", 1}}}}};
    // Without this check, a mistake in the base would make each case below be refused for the
    // wrong reason.
    ASSERT_TRUE(Schema::Load(Binary(good)));

    std::vector<std::pair<const char*, Struct>> bad;
    // Changes a copy, so cases do not add up.
    auto with = [&](const char* why, auto change) {
        Struct g = good;
        change(g);
        bad.emplace_back(why, g);
    };
    // The written return type matters: without Array& the lambda would return a copy and the edit
    // would be lost.
    auto fieldsOf = [](Struct& g, int type) -> Array& {
        return std::get<Array>(std::get<Struct>(std::get<Array>(g["type"].v)[type].v)["fields"].v);
    };
    auto proto = [](Struct& g) -> Struct& { return std::get<Struct>(std::get<Array>(g["protocol"].v)[0].v); };
    with("struct index outside", [&](Struct& g) { fieldsOf(g, 1)[0] = FieldRec("a", 0, -1, 2); });
    with("negative struct index", [&](Struct& g) { fieldsOf(g, 1)[0] = FieldRec("a", 0, -1, -1); });
    // Two fields with tag 0: ascending means strictly, so equal tags are refused too.
    with("tags not ascending", [&](Struct& g) { fieldsOf(g, 0)[1] = FieldRec("y", 0, 2); });
    with("unknown buildin", [&](Struct& g) { fieldsOf(g, 0)[1] = FieldRec("y", 1, 4); });
    with("string subtype 2", [&](Struct& g) { fieldsOf(g, 0)[1] = FieldRec("y", 1, 2, 2); });
    with("duplicate field name", [&](Struct& g) { fieldsOf(g, 0)[1] = FieldRec("x", 1, 0); });
    with("request outside", [&](Struct& g) { proto(g)["request"] = 7; });
    with("response outside", [&](Struct& g) { proto(g)["response"] = 2; });
    with("key on a non-array", [&](Struct& g) {
        Struct f = FieldRec("a", 0, -1, 0);
        f["key"] = 0;
        fieldsOf(g, 1)[0] = f;
    });
    // The array flag is right this time, and A has just the tags 0 and 1, so the key alone is at
    // fault.
    with("key that is no field", [&](Struct& g) {
        Struct f = FieldRec("a", 0, -1, 0);
        f["array"] = true;
        f["key"] = 5;
        fieldsOf(g, 1)[0] = f;
    });
    // A has two fields and would do for a map; the added z makes three.
    with("map of a struct without two fields", [&](Struct& g) {
        fieldsOf(g, 0).push_back(FieldRec("z", 2, 0));
        Struct f = FieldRec("a", 0, -1, 0);
        f["array"] = true;
        f["map"] = true;
        fieldsOf(g, 1)[0] = f;
    });
    with("duplicate type name",
         [&](Struct& g) { std::get<Struct>(std::get<Array>(g["type"].v)[1].v)["name"] = "A"; });
    with("protocol tags not ascending", [&](Struct& g) {
        std::get<Array>(g["protocol"].v).push_back(Struct{{"name", "q"}, {"tag", 1}});
    });
    for (const auto& [why, g] : bad)
        EXPECT_FALSE(Schema::Load(Binary(g))) << why;

    // And bytes that are no struct at all.
    std::string bin = Binary(good);
    // Stops one byte short of the full binary, which has to load.
    for (std::size_t n = 0; n < bin.size(); ++n)
        EXPECT_FALSE(Schema::Load(std::string_view(bin).substr(0, n))) << "cut at " << n;
}

// Ties the compiler to the records used above. It also fixes which entries are left out, as an
// extra zero would change the bytes though not the meaning.
TEST(SprotoSchema, CompilerOutputMatchesTheMetaSchemaEncoding) {
    // The same schema built both ways gives the same bytes.
    std::string compiled = CompileSchema(
        ".A { x 0 : integer  y 1 : binary  m 2 : *B() }\n.B { k 0 : string  v 1 : integer(2) }\np 1 { "
        "request A response nil }");
    Struct x = FieldRec("x", 0, 0);
    // FieldRec writes type even when it is 0, while the compiler omits it for a plain builtin, so
    // it is removed from x and k.
    x.erase("type");
    Struct m = FieldRec("m", 2, -1, 1);
    m["array"] = true;
    m["map"] = true;
    Struct k = FieldRec("k", 0, 2);
    k.erase("type");
    Struct group{{"type", Array{Struct{{"name", "A"}, {"fields", Array{x, FieldRec("y", 1, 2, 1), m}}},
                                Struct{{"name", "B"}, {"fields", Array{k, FieldRec("v", 1, 0, 2)}}}}},
                 {"protocol", Array{Struct{{"name", "p"}, {"tag", 1}, {"request", 0}, {"confirm", true}}}}};
    // "response nil" appears as confirm with no response entry. Hex makes a mismatch readable.
    EXPECT_EQ(SprotoTest::ToHex(compiled), SprotoTest::ToHex(Binary(group)));
}

}  // namespace

namespace {

// A seed that is missing or empty would make every refusal below pass unread.
std::string Seed(const std::string& name) {
    const std::string path = std::string(EMBER_TEST_SOURCE_DIR) + "/fuzz/corpus/" + name;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that failed to open reads as empty without throwing, so one test covers both cases.
    if (bytes.empty()) throw std::runtime_error("seed " + path + " is missing or empty");
    return bytes;
}

// The fuzz seeds are assembled by a separate script from the format's
// description; the compiler must agree with it byte for byte.
TEST(SprotoSchema, CompilerAgreesWithTheIndependentlyAssembledSeeds) {
    EXPECT_EQ(
        SprotoTest::ToHex(Seed("sproto_newproto/person")),
        SprotoTest::ToHex(CompileSchema(
            ".Person { name 0 : string  age 1 : integer  marital 2 : boolean  children 3 : *Person }")));
    EXPECT_EQ(SprotoTest::ToHex(Seed("sproto_newproto/keyed_and_map")), SprotoTest::ToHex(CompileSchema(R"(
                  .Book { id 0 : integer  title 1 : binary  price 2 : integer(2)  score 5 : double }
                  .Shelf { byid 0 : *Book(id)  tags 1 : *Tag() }
                  .Tag { k 0 : string  v 1 : integer }
                  get 1 { request Book  response Shelf }
                  ping 2 { response nil }
              )")));
    // Refusal counts here because Seed has already made sure that there were bytes to refuse.
    EXPECT_FALSE(Schema::Load(Seed("sproto_newproto/index_outside")));
    EXPECT_FALSE(Schema::Load(Seed("sproto_newproto/tags_descending")));
    EXPECT_FALSE(Schema::Load(Seed("sproto_newproto/truncated")));
    // This seed is not a file without bytes, which Seed would reject, and it must load.
    EXPECT_TRUE(Schema::Load(Seed("sproto_newproto/empty")));
}

}  // namespace
