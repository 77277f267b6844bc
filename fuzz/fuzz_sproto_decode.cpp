// Sproto messages from the game server, through the C++ decoder and through
// "sproto.core". The first byte picks the type, the rest is the message.
#include <cstring>
#include <string>

#include "engine/lua/Lua.h"
#include "engine/lua/Modules.h"
#include "engine/sproto/Compiler.h"
#include "engine/sproto/Value.h"
#include "fuzz/FuzzCommon.h"

namespace S = Engine::Sproto;

namespace {

// Types sort as All, Data, Inner, Pair, Person, login.response (seeds rely on it).
const char* kSchema = R"(
.Person { name 0 : string  age 1 : integer  marital 2 : boolean  children 3 : *Person }
.Data { numbers 0 : *integer  bools 1 : *boolean  number 2 : integer  bignumber 3 : integer
        double 4 : double  doubles 5 : *double  fpn 6 : integer(2) }
.Inner { id 0 : integer  label 1 : string }
.Pair { key 0 : string  value 1 : integer }
.All { i 0 : integer  b 1 : boolean  s 2 : string  bin 3 : binary  d 4 : double  inner 5 : Inner
       ints 6 : *integer  bools 7 : *boolean  strs 8 : *string  dbls 9 : *double  inners 10 : *Inner
       byid 11 : *Inner(id)  pairs 12 : *Pair()  fp 13 : integer(3)  fps 14 : *integer(2)  far 40000 : integer }
login 1 { response { ok 0 : boolean } }
)";

struct Fixture {
    std::string bin = S::CompileSchema(kSchema);
    std::shared_ptr<const S::Schema> schema = S::Schema::Load(bin);
    Engine::Lua::State lua;

    Fixture() {
        FuzzSupport::Check(schema != nullptr, "the fuzz schema does not load");
        Engine::Lua::PreloadNativeModules(lua);
        lua.Global().Set("bin", bin);
        lua.DoString(R"(
            local core = require "sproto.core"
            local sp = core.newproto(bin)
            local names = { "All", "Data", "Inner", "Pair", "Person", "login.response" }
            local types = {}
            for i, n in ipairs(names) do types[i] = core.querytype(sp, n) end
            function fuzz_decode(i, bytes)
                local ok, t = pcall(core.decode, types[i], bytes)
                if ok then
                    -- what decodes must encode again
                    local again = core.encode(types[i], t)
                    assert(core.decode(types[i], again))
                end
                return ok
            end
        )");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture f;
    if (size == 0) return 0;
    const int ntypes = 6;
    const int type = data[0] % ntypes;
    S::Bytes message(data + 1, size - 1);

    bool cppOk = false;
    try {
        S::Struct value = S::Decode(*f.schema, type, message);
        cppOk = true;
        try {
            std::string again = S::Encode(*f.schema, type, value);
            S::Decode(*f.schema, type, S::AsBytes(again));
        } catch (const S::EncodeError&) {
            // Fixed-point values at the edge of the 64-bit range may not scale back.
        }
    } catch (const S::DecodeError&) {
    }

    lua_State* L = f.lua.L();
    lua_getglobal(L, "fuzz_decode");
    lua_pushinteger(L, type + 1);
    lua_pushlstring(L, reinterpret_cast<const char*>(message.data()), message.size());
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        const char* e = lua_tostring(L, -1);
        // The module decoded the input (the error came after, from encoding it
        // back); only a value too deep or too wide to encode may fail so. The
        // message stays on the stack and counts as a decoded input below.
        FuzzSupport::Check(
            e && (std::strstr(e, "nesting") || std::strstr(e, "range") || std::strstr(e, "records")),
            "a decoded table does not encode back");
    }
    bool luaOk = lua_toboolean(L, -1);
    lua_pop(L, 1);
    // Every input's tables go before the next one: libFuzzer counts what an
    // input leaves allocated and would take the garbage for a leak.
    lua_gc(L, LUA_GCCOLLECT);
    // The module refuses more (keyed elements without their key), never less.
    if (luaOk) FuzzSupport::Check(cppOk, "the module accepted what the decoder refused");
    return 0;
}
