// "sproto.core" as scripts use it: handles, encode/decode of tables, packing,
// defaults, schemas shared between states.
#include <gtest/gtest.h>

#include <thread>

#include "SprotoTestSupport.h"
#include "engine/lua/Lua.h"
#include "engine/lua/Modules.h"
#include "engine/sproto/Compiler.h"

using namespace Engine::Lua;

namespace {

// Each helper is a Lua global, so chunks run later in the same state can call it. hex drops white
// space before pairing digits, so wanted bytes may be spaced and wrapped. The extra parentheses
// around gsub cut its second result, the match count. same walks both tables, since one pass over
// a would miss keys found only in b. show sorts keys by their text because pairs has no fixed
// order, and that makes its output fit for exact comparison. errorof gives nil when the call
// succeeds and the error value when it fails.
const char* kHelpers = R"(
core = require "sproto.core"
function hex(s)
    return (s:gsub("%s", ""):gsub("..", function(h) return string.char(tonumber(h, 16)) end))
end
function tohex(s)
    return (s:gsub(".", function(c) return string.format("%02X ", c:byte()) end))
end
-- Deep equality that tells integers from floats.
function same(a, b)
    if type(a) ~= type(b) then return false end
    if type(a) == "number" then return math.type(a) == math.type(b) and a == b end
    if type(a) ~= "table" then return a == b end
    for k, v in pairs(a) do if not same(v, b[k]) then return false end end
    for k in pairs(b) do if a[k] == nil then return false end end
    return true
end
function show(v, depth)
    depth = depth or 0
    if type(v) ~= "table" then return type(v) == "string" and string.format("%q", v) or tostring(v) end
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(x, y) return tostring(x) < tostring(y) end)
    local parts = {}
    for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. show(v[k], depth + 1) end
    return "{" .. table.concat(parts, ",") .. "}"
end
function errorof(f, ...)
    local ok, e = pcall(f, ...)
    if ok then return nil end
    return e
end
)";

// gtest builds a new fixture for each test, so each has its own Lua state and its own handles. A
// test may therefore delete sp or define further globals without touching another test.
class SprotoModuleTest : public ::testing::Test {
protected:
    // The order matters: the native modules must be in place before the helpers run, because their
    // first line requires sproto.core, and both schema binaries must be globals before the last
    // chunk loads them.
    void SetUp() override {
        PreloadNativeModules(lua);
        lua.DoString(kHelpers);
        lua.Global().Set("examples_bin", Engine::Sproto::CompileSchema(SprotoTest::kExampleSchema));
        lua.Global().Set("all_bin", Engine::Sproto::CompileSchema(SprotoTest::kAllSchema));
        // These names are set without local on purpose of scope: each DoString is a separate
        // chunk, and a local would be gone when this one ends. The type handles are taken here,
        // before a test can delete sp.
        lua.DoString(R"(
            ex = core.newproto(examples_bin)
            Person, Data = core.querytype(ex, "Person"), core.querytype(ex, "Data")
            sp = core.newproto(all_bin)
            All = core.querytype(sp, "All")
        )");
    }
    // Returns the values of the chunk's return statement in order, so the first Lua result is
    // element 0. A chunk that returns nothing leaves no element to index.
    std::vector<Value> Run(const std::string& code) { return lua.DoString(code); }
    // Takes a Lua expression, not a statement, as "return " is put in front. Just the first result
    // is read, and it has to be a string.
    std::string Str(const std::string& expr) { return Run("return " + expr)[0].AsString(); }
    State lua;
};

// Pins the exact wire bytes, so an encoder and decoder that are wrong in the same way still fail.
// In the first row 03 00 counts three header words; name is 00 00, meaning its data follows; age
// is 1C, 28, which is (13 + 1) * 2; marital false is 02, (0 + 1) * 2. After that come the length 5
// and the letters of Alice.
TEST_F(SprotoModuleTest, ByteExamplesEncodeExactlyAndDecodeBack) {
    // Each row holds type, table and bytes. An odd header word n skips (n + 1) / 2 tags: the 03 00
    // before number skips tags 0 and 1. Integer arrays begin with an element size: five small
    // numbers take 1 + 5 * 4 = 21 bytes (15 in hex), while values past 32 bits take 1 + 3 * 8 = 25
    // (19). fpn 1.82 travels as 182, hence (182 + 1) * 2 = 366, 6E 01. Decoding starts from the
    // wanted bytes, not the encoder's, so the two directions are judged apart.
    auto r = Run(R"(
        local cases = {
            { Person, { name = "Alice", age = 13, marital = false },
              "03 00 00 00 1C 00 02 00 05 00 00 00 41 6C 69 63 65" },
            { Person, { name = "Bob", age = 40, children = { { name = "Alice", age = 13 }, { name = "Carol", age = 5 } } },
              "04 00 00 00 52 00 01 00 00 00 03 00 00 00 42 6F 62 26 00 00 00 0F 00 00 00 02 00 00 00 1C 00 05 00 \
               00 00 41 6C 69 63 65 0F 00 00 00 02 00 00 00 0C 00 05 00 00 00 43 61 72 6F 6C" },
            { Data, { numbers = { 1, 2, 3, 4, 5 } },
              "01 00 00 00 15 00 00 00 04 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00" },
            { Data, { numbers = { (1 << 32) + 1, (1 << 32) + 2, (1 << 32) + 3 } },
              "01 00 00 00 19 00 00 00 08 01 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 03 00 00 00 01 00 00 00" },
            { Data, { bools = { false, true, false } }, "02 00 01 00 00 00 03 00 00 00 00 01 00" },
            { Data, { number = 100000, bignumber = -10000000000 },
              "03 00 03 00 00 00 00 00 04 00 00 00 A0 86 01 00 08 00 00 00 00 1C F4 AB FD FF FF FF" },
            { Data, { double = 0.01171875, doubles = { 0.01171875, 23.0, 4.0 } },
              "03 00 07 00 00 00 00 00 08 00 00 00 00 00 00 00 00 00 88 3F 19 00 00 00 08 00 00 00 00 00 00 88 3F \
               00 00 00 00 00 00 37 40 00 00 00 00 00 00 10 40" },
            { Data, { fpn = 1.82 }, "02 00 0B 00 6E 01" },
        }
        local bad = {}
        for i, c in ipairs(cases) do
            local bytes = core.encode(c[1], c[2])
            local want = hex(c[3])
            if bytes ~= want then bad[#bad + 1] = i .. ": encodes to " .. tohex(bytes) end
            local back, used = core.decode(c[1], want)
            if not same(back, c[2]) then bad[#bad + 1] = i .. ": decodes to " .. show(back) end
            if used ~= #want then bad[#bad + 1] = i .. ": consumed " .. used end
        end
        return table.concat(bad, "\n"), #cases
    )");
    // Mismatches are gathered as text instead of stopping at the first, so a failure prints each
    // broken row with its number.
    EXPECT_EQ(r[0].AsString(), "");
    // Guards the table itself: a nil in a row's place would end ipairs early and leave the rows
    // after it untested.
    EXPECT_EQ(r[1].AsInteger(), 8);
}

// Checks that encode followed by decode gives back an equal table, number subtype included, for
// values chosen around the limits of the format. The exact bytes are left to the byte examples.
TEST_F(SprotoModuleTest, EveryTypeRoundTrips) {
    // 0x7FFE is the largest integer that fits a header word: (0x7FFE + 1) * 2 = 0xFFFE, while
    // 0x7FFF would need 0x10000 and has to go to the data part. The values around 2147483647 and
    // -2147483648 cross from four to eight bytes, and one such element widens its whole array. far
    // has tag 40000, but one skip word covers at most 32768 tags, so far on its own needs more
    // than one. Packing works on groups of eight, so unpacked bytes may end in extra zeros, which
    // decode has to leave alone.
    auto r = Run(R"(
        local cases = {
            {}, { i = 0 }, { i = 0x7FFE }, { i = 0x7FFF }, { i = -1 },
            { i = 2147483647 }, { i = 2147483648 }, { i = -2147483648 }, { i = -2147483649 },
            { i = math.maxinteger }, { i = math.mininteger },
            { b = true }, { b = false }, { s = "" }, { s = "h\xC3\xA9llo" }, { bin = "\0\1\255" },
            { d = -0.5 }, { d = 1e300 }, { d = 0.0 }, { d = math.huge },
            { inner = { id = 1, label = "x" } }, { inner = {} },
            { ints = {} }, { ints = { 1, -1, 2147483647, -2147483648 } }, { ints = { 1, 2147483648, -5 } },
            { ints = { math.mininteger, math.maxinteger, 0 } },
            { bools = {} }, { bools = { true, false, true } },
            { strs = {} }, { strs = { "", "a", "bc" } },
            { dbls = {} }, { dbls = { 0.5, -2.25, 1e-300 } },
            { inners = {} }, { inners = { { id = 1 }, {}, { label = "z", id = -70000 } } },
            { byid = {} }, { byid = { [3] = { id = 3, label = "c" }, [70000] = { id = 70000 } } },
            { pairs = {} }, { pairs = { a = 1, b = -100000, c = 0 } },
            { fp = 1.5 }, { fp = -0.001 }, { fp = 0.0 }, { fp = 123456789.125 },
            { fps = {} }, { fps = { 1.25, -3.5, 0.0 } },
            { far = 12 }, { i = 1, far = -3, s = "both ends" },
            { i = 5, b = true, s = "all", bin = "b", d = 2.5, inner = { id = 9 }, ints = { 7 }, bools = { false },
              strs = { "q" }, dbls = { 1.0 }, inners = { { id = 2 } }, byid = { [4] = { id = 4 } },
              pairs = { k = 2 }, fp = 0.5, fps = { 0.25 }, far = 40000 },
        }
        local bad = {}
        for i, c in ipairs(cases) do
            local bytes = core.encode(All, c)
            local back, used = core.decode(All, bytes)
            if not same(back, c) then bad[#bad + 1] = i .. ": " .. show(c) .. " came back as " .. show(back) end
            if used ~= #bytes then bad[#bad + 1] = i .. ": consumed " .. used .. " of " .. #bytes end
            -- and through packing, as messages travel
            local again = core.decode(All, core.unpack(core.pack(bytes)))
            if not same(again, c) then bad[#bad + 1] = i .. ": lost in packing" end
        end
        return table.concat(bad, "\n"), #cases
    )");
    EXPECT_EQ(r[0].AsString(), "");
    // A loose floor, so rows can be added freely, yet a table cut short by a nil entry is noticed.
    EXPECT_GT(r[1].AsInteger(), 40);
}

// Covers input whose Lua number subtype differs from the field's. The field's type decides what
// comes back, so these values cannot be part of the strict round trip, where same would reject
// them.
TEST_F(SprotoModuleTest, ConversionsOnTheWay) {
    // Results come back in pairs of subtype and value, except the last: r[4] is the subtype of
    // out[3], and r[5] is the value of out[4].
    auto r = Run(R"(
        local out = {}
        out[1] = core.decode(All, core.encode(All, { i = 3.0 })).i           -- integral float: integer
        out[2] = core.decode(All, core.encode(All, { fp = 2 })).fp           -- fixed-point reads back a float
        out[3] = core.decode(All, core.encode(All, { d = 7 })).d             -- integer into a double
        out[4] = core.decode(All, core.encode(All, { fp = 0.0015 })).fp      -- rounded to three places
        return math.type(out[1]), out[1], math.type(out[2]), out[2], math.type(out[3]), out[4]
    )");
    EXPECT_EQ(r[0].AsString(), "integer");
    EXPECT_EQ(r[1].AsInteger(), 3);
    EXPECT_EQ(r[2].AsString(), "float");
    EXPECT_EQ(r[3].AsNumber(), 2.0);
    EXPECT_EQ(r[4].AsString(), "float");
    // The field keeps three decimals: 0.0015 * 1000 = 1.5 is rounded to 2 and read back as 2 /
    // 1000. Cutting off the fraction would give 0.001.
    EXPECT_DOUBLE_EQ(r[5].AsNumber(), 0.002);
}

// A reader with the older schema must get the fields it knows out of a message written with a
// newer one, at the top level and inside a nested struct.
TEST_F(SprotoModuleTest, UnknownTagsAreSkipped) {
    // The added tags lie between known ones (15 and 20000 come before far at 40000) and beyond the
    // last (50000), so skipping is tried both in the middle and at the end. inner, tag 5, is
    // written after tag 50000, so the test also needs the compiler to accept fields out of tag
    // order.
    lua.Global().Set("v2_bin", Engine::Sproto::CompileSchema(R"(
        .Inner { id 0 : integer  label 1 : string  extra 2 : *string }
        .Pair { key 0 : string  value 1 : integer }
        .All { i 0 : integer  s 2 : string  new1 15 : *Inner  new2 20000 : double  far 40000 : integer  new3 50000 : string
               inner 5 : Inner }
    )"));
    // All2 writes the bytes and All, from the fixture's schema, reads them. Names play no part in
    // matching: tags do.
    auto r = Run(R"(
        local v2 = core.newproto(v2_bin)
        local All2 = core.querytype(v2, "All")
        local bytes = core.encode(All2, { i = 1, s = "x", new1 = { { id = 1 } }, new2 = 0.5, far = 2, new3 = "later",
                                          inner = { id = 4, extra = { "e" } } })
        local back, used = core.decode(All, bytes)
        return show(back), used == #bytes
    )");
    // extra inside inner is gone as well, so the skipping also holds one level down.
    EXPECT_EQ(r[0].AsString(), "{far=2,i=1,inner={id=4},s=\"x\"}");
    // Skipped data still counts as used; otherwise a caller could not find where the message ends.
    EXPECT_TRUE(r[1].AsBool());
}

// Damaged input must end in one fixed error, never in a half-filled table. The text is compared
// whole: pcall calls the native function directly here, so no script position comes before it.
TEST_F(SprotoModuleTest, MalformedMessagesRaiseDecodeError) {
    // Each proper prefix of a message is tried, the empty one included. For the missing key,
    // sub(7) drops the six header bytes of a message with just inners, and the new header points
    // the same data at byid: 15 is 21, which skips (21 + 1) / 2 = 11 tags and lands on tag 11. In
    // unpack, FF 01 promises two raw groups, 16 bytes, and one follows; 51 has three bits set, so
    // three bytes are due, and two follow.
    auto r = Run(R"(
        local good = core.encode(All, { i = -7, s = "text", inners = { { id = 1, label = "a" } }, byid = { [2] = { id = 2 } },
                                        pairs = { k = 1 }, ints = { 1, 2 }, far = 1 })
        local messages = {}
        for n = 0, #good - 1 do
            local e = errorof(core.decode, All, good:sub(1, n))
            if e ~= "decode error" then messages[#messages + 1] = n .. ": " .. tostring(e) end
        end
        -- a keyed element without its key
        local nokey = core.encode(All, { inners = { { label = "no id" } } })
        local keyed = core.encode(core.querytype(sp, "All"), { byid = {} })
        local withoutKey = hex("02 00 15 00 00 00") .. nokey:sub(7)  -- inners' bytes under the byid tag
        local e = errorof(core.decode, All, withoutKey)
        if e ~= "decode error" then messages[#messages + 1] = "element without key: " .. tostring(e) end
        if errorof(core.unpack, hex("FF 01 00")) ~= "decode error" then messages[#messages + 1] = "truncated unpack" end
        if errorof(core.unpack, hex("51 08 03")) ~= "decode error" then messages[#messages + 1] = "truncated group" end
        return table.concat(messages, "\n"), #keyed
    )");
    EXPECT_EQ(r[0].AsString(), "");
}

// Without a size, decode stops by itself at the end of the message and reports how far it got.
// With a size it must keep within it, and a size beyond the string is an error, not a read past
// its end.
TEST_F(SprotoModuleTest, DecodeHonoursTheSizeAndReportsWhatItUsed) {
    auto r = Run(R"(
        local bytes = core.encode(Person, { name = "Alice", age = 13 })
        local t1, used1 = core.decode(Person, bytes .. "trailing junk")
        local t2, used2 = core.decode(Person, bytes .. "\0\0\0", #bytes)
        local e = errorof(core.decode, Person, bytes, #bytes + 1)
        return used1 == #bytes, used2 == #bytes, t2.name, e ~= nil
    )");
    EXPECT_TRUE(r[0].AsBool());
    EXPECT_TRUE(r[1].AsBool());
    EXPECT_EQ(r[2].AsString(), "Alice");
    EXPECT_TRUE(r[3].AsBool());
}

// Scripts depend on these texts to find the bad field, so they are matched in full. The path names
// type and field but no array position: a wrong second element in numbers is reported as
// .Data.numbers.
TEST_F(SprotoModuleTest, EncodeErrorsNameTheFieldAndType) {
    const struct {
        const char* call;
        // The text after the position. "got number" is also what a float gives in an integer
        // field, since it is Lua's type name and not the number's subtype.
        const char* message;
    } cases[] = {
        {"core.encode(Person, { age = 'old' })", ".Person.age: integer expected, got string"},
        {"core.encode(Person, { age = 1.5 })", ".Person.age: integer expected, got number"},
        {"core.encode(Person, { name = 5 })", ".Person.name: string expected, got number"},
        {"core.encode(Person, { marital = 1 })", ".Person.marital: boolean expected, got number"},
        {"core.encode(Person, { children = 'x' })", ".Person.children: table expected, got string"},
        {"core.encode(Person, { children = { 5 } })", ".Person.children: table expected, got number"},
        {"core.encode(Data, { numbers = { 1, 'two' } })", ".Data.numbers: integer expected, got string"},
        {"core.encode(Data, { bools = { true, 0 } })", ".Data.bools: boolean expected, got number"},
        {"core.encode(Person, 'text')", ".Person: table expected, got string"},
        // The same overflows word the same refusal as the C++ encoder's.
        {"core.encode(All, { fp = 1e30 })", ".All.fp: fixed-point value out of range"},
        {"core.encode(All, { fp = math.maxinteger })", ".All.fp: fixed-point value out of range"},
    };
    // Errors raised in a script carry its position first, as Lua's own do.
    for (const auto& c : cases) {
        // The call sits in a Lua function so that there is a script line to report. Handing
        // core.encode itself to errorof would bring the message without a position.
        std::string e = Str("errorof(function() local r = " + std::string(c.call) + " return r end)");
        EXPECT_EQ(e, std::string("[string \"chunk\"]:1: ") + c.message) << c.call;
    }
    // A table that contains itself ends in an error, not a crash.
    EXPECT_NE(Str("errorof(function() local t = { name = 'loop' } t.children = { t } return "
                  "core.encode(Person, t) end)")
                  .find("nesting too deep"),
              std::string::npos);
}

// A native function gets whatever a script passes, and a userdata of the wrong kind taken for the
// right one would be read as a different C++ object. The calls mix plain values, nil, a foreign
// userdata (io.stdout) and the module's own other handle kind.
TEST_F(SprotoModuleTest, HandlesAreCheckedOnEveryCall) {
    const char* calls[] = {
        "core.encode({}, {})",
        "core.encode(sp, {})",
        "core.decode(nil, '')",
        "core.decode(All, 42)",
        "core.decode(All, io.stdout)",
        "core.querytype(All, 'All')",
        "core.querytype('sp', 'All')",
        "core.querytype(sp, 5)",
        "core.protocol(All, 1)",
        "core.protocol(sp, {})",
        "core.default(sp)",
        "core.saveproto(All)",
        "core.deleteproto(io.stdout)",
        "core.dumpproto(nil)",
        "core.pack({})",
        "core.unpack(nil)",
        "core.newproto(nil)",
    };
    for (const char* call : calls) {
        // pcall's first result is false when the call raised an error, so this asks for a refusal
        // without fixing its wording.
        auto r = Run(std::string("return pcall(function() return ") + call + " end)");
        EXPECT_FALSE(r[0].AsBool()) << call;
    }
    // sp is a real handle but of a schema, not a type, so Lua can name it just as userdata. The
    // function name and argument number are part of what is checked.
    EXPECT_NE(Str("errorof(core.encode, sp, {})")
                  .find("bad argument #1 to 'encode' (sproto type expected, got userdata)"),
              std::string::npos);
    // Scripts cannot reach the handles' metatables.
    EXPECT_FALSE(Run("return getmetatable(sp)")[0].AsBool());
    EXPECT_FALSE(Run("return getmetatable(All)")[0].AsBool());
    EXPECT_EQ(Str("tostring(All)"), "sproto type: All");

    // After deleteproto the schema refuses use; type handles taken earlier keep theirs.
    auto r = Run(R"(
        core.deleteproto(sp)
        core.deleteproto(sp)
        local e = errorof(core.querytype, sp, "All")
        local back = core.decode(All, core.encode(All, { i = 1 }))
        return e, back.i
    )");
    EXPECT_NE(r[0].AsString().find("deleted"), std::string::npos);
    EXPECT_EQ(r[1].AsInteger(), 1);
}

// A protocol can be looked up by name, which gives the tag first, or by tag, which gives the name
// first. login has a request and a response, ping answers with an empty response, and bye has
// neither.
TEST_F(SprotoModuleTest, ProtocolsByNameAndTag) {
    // An empty response has a handle of its own: it encodes nil to an empty string, refuses a
    // table, decodes "" to nil and has no default.
    auto r = Run(R"(
        local tag, req, resp = core.protocol(sp, "login")
        local name, req2, resp2 = core.protocol(sp, 1)
        local ok = core.decode(resp, core.encode(resp, { ok = true })).ok
        local ptag, preq, presp = core.protocol(sp, "ping")
        local empty = core.encode(presp, nil)
        local refused = errorof(core.encode, presp, {}) ~= nil
        local decoded = core.decode(presp, "")
        local byeName, byeReq, byeResp = core.protocol(sp, 3)
        return tag, name, tostring(req), tostring(resp2), ok, ptag, tostring(preq), tostring(presp), empty, refused,
               decoded == nil, byeName, byeReq == nil and byeResp == nil,
               select("#", core.protocol(sp, "nope")), select("#", core.protocol(sp, 99)),
               select("#", core.querytype(sp, "Nope")), core.default(presp) == nil
    )");
    EXPECT_EQ(r[0].AsInteger(), 1);
    EXPECT_EQ(r[1].AsString(), "login");
    EXPECT_EQ(r[2].AsString(), "sproto type: All");
    // resp2 comes from the lookup by tag and req from the lookup by name, so both ways are checked
    // against the same protocol.
    EXPECT_EQ(r[3].AsString(), "sproto type: login.response");
    EXPECT_TRUE(r[4].AsBool());
    EXPECT_EQ(r[5].AsInteger(), 2);
    EXPECT_EQ(r[6].AsString(), "sproto type: ping.request");
    EXPECT_EQ(r[7].AsString(), "sproto type: empty response");
    EXPECT_EQ(r[8].AsString(), "");
    EXPECT_TRUE(r[9].AsBool());
    EXPECT_TRUE(r[10].AsBool());
    EXPECT_EQ(r[11].AsString(), "bye");
    // Unlike ping, bye yields nil for its response, and a script can tell "no answer" from "an
    // empty answer".
    EXPECT_TRUE(r[12].AsBool());
    // select("#") counts results, so 0 means that nothing at all was returned; a returned nil
    // would count as 1.
    EXPECT_EQ(r[13].AsInteger(), 0);
    EXPECT_EQ(r[14].AsInteger(), 0);
    EXPECT_EQ(r[15].AsInteger(), 0);
    EXPECT_TRUE(r[16].AsBool());
}

// The default table also describes the fields: an array carries __array with its element's default
// or its struct's name, and a nested struct carries __type in place of its own defaults.
TEST_F(SprotoModuleTest, DefaultsOfEveryField) {
    auto r = Run(R"(
        local d = core.default(All)
        return show(d), math.type(d.i), math.type(d.fp), math.type(d.fps.__array)
    )");
    // byid and pairs show the same form as plain arrays. Strings are quoted by show, so an empty
    // default stays visible.
    EXPECT_EQ(
        r[0].AsString(),
        "{b=false,bin=\"\",bools={__array=false},byid={__array=\"Inner\"},d=0.0,dbls={__array=0.0},far=0,"
        "fp=0.0,fps={__array=0.0},i=0,inner={__type=\"Inner\"},inners={__array=\"Inner\"},ints={__array=0},"
        "pairs={__array=\"Pair\"},s=\"\",strs={__array=\"\"}}");
    EXPECT_EQ(r[1].AsString(), "integer");
    EXPECT_EQ(r[2].AsString(), "float");
    EXPECT_EQ(r[3].AsString(), "float");
}

// A group of eight bytes becomes a mask byte and its non-zero bytes. 08 00 00 00 03 00 02 00 has
// bits 0, 4 and 6 set, 1 + 16 + 64 = 51 in hex, followed by 08 03 02.
TEST_F(SprotoModuleTest, PackingFromScripts) {
    auto r = Run(R"(
        local plain = hex("08 00 00 00 03 00 02 00 19 00 00 00 AA 01 00 00")
        local packed = core.pack(plain)
        local run = core.pack(string.rep("\x8A", 30))
        return tohex(packed), core.unpack(packed) == plain, tohex(run:sub(1, 2)), #run,
               core.unpack(run) == string.rep("\x8A", 30) .. "\0\0"
    )");
    EXPECT_EQ(r[0].AsString(), "51 08 03 02 31 19 AA 01 ");
    EXPECT_TRUE(r[1].AsBool());
    EXPECT_EQ(r[2].AsString(), "FF 03 ");
    // Thirty bytes are filled up with zeros to 32, four groups. FF starts a raw run and 03 is the
    // group count less one, so the size is 2 + 32 = 34, and unpacking returns the two added zeros
    // too.
    EXPECT_EQ(r[3].AsInteger(), 34);
    EXPECT_TRUE(r[4].AsBool());
}

// A bad binary gives no result instead of an error, which scripts can test with a plain nil check.
// That the whole binary loads is already proved by SetUp.
TEST_F(SprotoModuleTest, NewprotoRefusesMalformedBinaries) {
    auto r = Run(R"(
        local refused = 0
        for n = 0, #all_bin - 1 do
            if core.newproto(all_bin:sub(1, n)) == nil then refused = refused + 1 end
        end
        return refused, #all_bin, select("#", core.newproto("\1"))
    )");
    // n runs from 0 to the size less one, so there are as many cuts as bytes and each must be
    // refused.
    EXPECT_EQ(r[0].AsInteger(), r[1].AsInteger());
    EXPECT_EQ(r[2].AsInteger(), 0);
}

// Uses plain TEST because it needs several states with lifetimes of its own. Slots are shared by
// the states of the process, so slot 5 stays filled after this test, and slot 6 has to be left
// empty by others.
TEST(SprotoModuleShared, SavedSchemasOutliveTheirStateAndServeOthers) {
    const std::string bin = Engine::Sproto::CompileSchema(SprotoTest::kExampleSchema);
    {
        State first;
        PreloadNativeModules(first);
        first.Global().Set("bin", bin);
        // The script deletes its handle after saving, so from here on the slot alone has to keep
        // the schema.
        first.DoString(
            "local core = require 'sproto.core' local sp = core.newproto(bin) core.saveproto(sp, 5) "
            "core.deleteproto(sp)");
        first.Close();  // as when the Lua manager restarts its state
    }
    State second;
    PreloadNativeModules(second);
    // Nothing is compiled or loaded from a binary in this state: sp comes from the slot. The
    // numbers 16 and -1 lie on either side of the valid slots, while 6 is valid but unfilled,
    // which has its own message.
    auto r = second.DoString(R"(
        local core = require "sproto.core"
        local sp = core.loadproto(5)
        local Person = core.querytype(sp, "Person")
        local t = core.decode(Person, core.encode(Person, { name = "kept", age = 99 }))
        local e1 = select(2, pcall(core.loadproto, 6))
        local e2 = select(2, pcall(core.saveproto, sp, 16))
        local e3 = select(2, pcall(core.loadproto, -1))
        return t.name, t.age, e1, e2, e3
    )");
    EXPECT_EQ(r[0].AsString(), "kept");
    EXPECT_EQ(r[1].AsInteger(), 99);
    EXPECT_NE(r[2].AsString().find("slot 6 is empty"), std::string::npos) << r[2].AsString();
    EXPECT_NE(r[3].AsString().find("out of range"), std::string::npos);
    EXPECT_NE(r[4].AsString().find("out of range"), std::string::npos);

    // Several states on several threads use the one schema at once.
    auto work = [] {
        // Each thread makes its own state, since a Lua state must not be run by two threads at
        // once. The schema in slot 5 is what they share, and each round reads it for both encoding
        // and decoding.
        State s;
        PreloadNativeModules(s);
        auto out = s.DoString(R"(
            local core = require "sproto.core"
            local Person = core.querytype(core.loadproto(5), "Person")
            local n = 0
            for i = 1, 300 do
                local t = core.decode(Person, core.unpack(core.pack(core.encode(Person, { name = "p" .. i, age = i }))))
                if t.age == i and t.name == "p" .. i then n = n + 1 end
            end
            return n
        )");
        return out[0].AsInteger();
    };
    // Each thread writes its own variable, and they are read after both joins, so no lock is
    // needed.
    std::int64_t a = 0, b = 0;
    std::thread ta([&] { a = work(); });
    std::thread tb([&] { b = work(); });
    ta.join();
    tb.join();
    EXPECT_EQ(a, 300);
    EXPECT_EQ(b, 300);
}

}  // namespace
