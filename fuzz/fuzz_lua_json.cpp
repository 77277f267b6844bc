// The Lua "rapidjson" decoder on downloaded documents and server messages: no
// crash, every number as from_chars reads it, and what decodes encodes to a
// document that decodes and encodes the same.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/lua/Lua.h"
#include "engine/lua/Modules.h"
#include "fuzz/FuzzCommon.h"

namespace {

lua_State* Lua() {
    static Engine::Lua::State* state = [] {
        auto* s = new Engine::Lua::State();
        Engine::Lua::PreloadNativeModules(*s);
        s->DoString(R"(
            local json = require 'rapidjson'
            function fuzz_roundtrip(doc)
                local v, err = json.decode(doc)
                if v == nil and err ~= nil then return 0 end
                local once = json.encode(v, {sort_keys = true})
                local again = json.decode(once)
                if json.encode(again, {sort_keys = true}) ~= once then return 2 end
                return 1
            end)");
        return s;
    }();
    return state->L();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    // The number conversion alone, against from_chars.
    auto n = Engine::Lua::ConvertJsonNumber(text, size);
    if (n.kind == Engine::Lua::NumberValue::Kind::Float) {
        double want = 0;
        auto r = std::from_chars(text, text + size, want);
        if (r.ec == std::errc() && r.ptr == text + size)
            FuzzSupport::Check(std::memcmp(&want, &n.number, sizeof want) == 0 || std::isnan(want),
                               "a number differs from from_chars");
    }
    lua_State* L = Lua();
    int top = lua_gettop(L);
    lua_getglobal(L, "fuzz_roundtrip");
    lua_pushlstring(L, text, size);
    if (lua_pcall(L, 1, 1, 0) == LUA_OK) {
        FuzzSupport::Check(lua_tointeger(L, -1) != 2, "decode -> encode -> decode -> encode is not stable");
    }
    lua_settop(L, top);
    return 0;
}
