/*
 * Exposes the Crypt functions to Lua scripts as one module table. Small lambdas fix the argument
 * types the binding converts from Lua, and all but the XOR helper forward straight to Crypt. A
 * state first gets the opener through PreloadClientCrypt; when the opener runs, it pushes the
 * shared function list into that state.
 */
#include "framework/network/CryptModule.h"

#include <string>
#include <string_view>

#include "engine/lua/Bind.h"
#include "framework/network/Crypt.h"

namespace Engine::Lua {

namespace {
using Skynet::Bytes;
using Skynet::Crypt;

const ModuleFunctions& Functions() {
    // Built once on first use and never deleted, so the list serves every Lua state and stays
    // valid during static destruction.
    static const ModuleFunctions* m = [] {
        auto* f = new ModuleFunctions("client.crypt");
        f->Function("hashkey", [](const Bytes& key) { return Crypt::HashKey(key); })
            .Function("randomkey", [] { return Crypt::RandomKey(); })
            .Function("desencode",
                      [](const Bytes& key, const Bytes& text) { return Crypt::DesEncode(key, text); })
            .Function("desdecode",
                      [](const Bytes& key, const Bytes& text) { return Crypt::DesDecode(key, text); })
            .Function("hexencode", [](const Bytes& text) { return Crypt::HexEncode(text); })
            .Function("hexdecode", [](std::string_view text) { return Crypt::HexDecode(text); })
            .Function("hmac64", [](const Bytes& x, const Bytes& y) { return Crypt::HMAC64(x, y); })
            .Function("hmac64_md5", [](const Bytes& x, const Bytes& y) { return Crypt::HMAC64_MD5(x, y); })
            .Function("dhexchange", [](const Bytes& x) { return Crypt::DHExchange(x); })
            .Function("dhsecret", [](const Bytes& x, const Bytes& y) { return Crypt::DHSecret(x, y); })
            .Function("base64encode", [](const Bytes& data) { return Crypt::Base64Encode(data); })
            .Function("base64decode", [](std::string_view s) { return Crypt::Base64Decode(s); })
            .Function("sha1", [](const Bytes& data) { return Crypt::SHA1(data); })
            .Function("hmac_sha1",
                      [](const Bytes& key, const Bytes& data) { return Crypt::HMAC_SHA1(key, data); })
            .Function("hmac_hash",
                      [](const Bytes& key, const Bytes& text) { return Crypt::HMAC_HASH(key, text); })
            .Function("xor_str", [](std::string_view text, std::string_view key) {
                // Must come before the loop: with an empty key, the index below would be a modulo
                // by zero.
                if (key.empty()) throw Skynet::CryptError("Can't xor with an empty key");
                std::string out(text);
                // The key repeats along the text: with a 3-byte key, byte 4 is combined with
                // key[1]. Applying the same key again restores the text.
                for (std::size_t i = 0; i < out.size(); ++i)
                    out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
                return out;
            });
        return f;
    }();
    return *m;
}
}  // namespace

int OpenClientCrypt(lua_State* L) {
    Functions().Push(L);
    // Tells Lua that one value on the stack, the module, is the result.
    return 1;
}

void PreloadClientCrypt(State& state) {
    state.Preload("client.crypt", &OpenClientCrypt);
}

}  // namespace Engine::Lua
