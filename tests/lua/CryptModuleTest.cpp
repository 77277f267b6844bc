// "client.crypt" as scripts use it: byte strings in and out, errors with the
// crypto's own messages.
#include <gtest/gtest.h>

#include "engine/lua/Lua.h"
#include "framework/network/Crypt.h"
#include "framework/network/CryptModule.h"

using namespace Engine::Lua;

namespace {

// Calls the crypto module from Lua scripts and checks its results against fixed values, against
// the C++ library and against its own inverse operations. The fixture preloads the module into a
// State and keeps it in the global "crypt", which the scripts in each test rely on. Byte data
// crosses as Lua strings, so zero and high bytes must survive. Bad input is expected to come back
// as a Lua error carrying the library's message.
class LuaCryptModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The module has to be preloaded before the script calls require, which is how it finds
        // "client.crypt".
        PreloadClientCrypt(lua);
        lua.DoString("crypt = require 'client.crypt'");
    }
    std::string Str(const std::string& expr) { return lua.DoString("return " + expr)[0].AsString(); }
    State lua;
};

TEST_F(LuaCryptModuleTest, KnownValues) {
    // Doubled backslashes leave the escape for Lua to read. The odd last digit in '0a1' is
    // dropped, giving the one byte 0x0a. A short xor key repeats: 1, 2, 3 with key 1 gives 0, 3,
    // 2.
    struct Case {
        const char* expr;
        std::string expected;
    } cases[] = {
        {"crypt.hashkey('abc')", std::string("\x8b\x5c\x88\x0b\xa1\x17\x9b\x1a", 8)},
        {"crypt.hashkey('')", std::string("\x05\x15\x00\x00\xa7\xc6\x67\x4e", 8)},
        {"crypt.dhexchange('\\1\\0\\0\\0\\0\\0\\0\\0')", std::string("\x05\0\0\0\0\0\0\0", 8)},
        {"crypt.hexdecode('0a1')", std::string("\x0a", 1)},
        {"crypt.hexencode('\\0\\255\\16')", "00ff10"},
        {"crypt.base64encode('hello')", "aGVsbG8="},
        {"crypt.base64decode('aGVsbG8=')", "hello"},
        {"crypt.hexencode(crypt.sha1('abc'))", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"crypt.hexencode(crypt.hmac_sha1('key', 'The quick brown fox jumps over the lazy dog'))",
         "de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9"},
        {"crypt.xor_str('\\1\\2\\3', '\\1')", std::string("\0\3\2", 3)},
        {"#crypt.randomkey()", ""},
    };
    for (const auto& c : cases) {
        // A random key has no fixed value, so only its length is checked and the empty expected
        // string is not used.
        if (std::string(c.expr) == "#crypt.randomkey()") {
            EXPECT_EQ(lua.DoString(std::string("return ") + c.expr)[0].AsInteger(), 8);
            continue;
        }
        EXPECT_EQ(Str(c.expr), c.expected) << c.expr;
    }
    // The module and the C++ library agree bit for bit.
    Skynet::Bytes key{1, 2, 3, 4, 5, 6, 7, 8}, text{'s', 'e', 'c', 'r', 'e', 't'};
    lua.Set("key", key);
    lua.Set("text", text);
    // The six bytes of text are padded to one block, hence the length of 8. The temporary result
    // lives until the end of the full expression, long enough for the string to copy it.
    EXPECT_EQ(lua.DoString("return crypt.desencode(key, text)")[0].AsString(),
              std::string(reinterpret_cast<const char*>(Skynet::Crypt::DesEncode(key, text).data()), 8));
    EXPECT_EQ(lua.DoString("return crypt.hmac64(key, key)")[0].AsString().size(), 8u);
    EXPECT_EQ(
        lua.DoString("return crypt.hmac_hash(key, 'text')")[0].AsString(),
        std::string(reinterpret_cast<const char*>(Skynet::Crypt::HMAC_HASH(key, {'t', 'e', 'x', 't'}).data()),
                    8));
}

TEST_F(LuaCryptModuleTest, DesRoundTripsEveryLength) {
    // The lengths run past two block borders. Padding takes at least one byte, so the encrypted
    // size is 8 for 0 to 7 bytes, 16 for 8 to 15, and 24 for 16 and 17. The last line checks that
    // both sides of a key exchange reach the same secret.
    auto r = lua.DoString(R"(
        local key = 'k3y!k3y!'
        for n = 0, 17 do
            local text = string.rep('x', n)
            local enc = crypt.desencode(key, text)
            if #enc ~= (n + 8) // 8 * 8 then return 'size', n end
            if crypt.desdecode(key, enc) ~= text then return 'text', n end
        end
        local a, b = crypt.randomkey(), crypt.randomkey()
        return crypt.dhsecret(crypt.dhexchange(a), b) == crypt.dhsecret(crypt.dhexchange(b), a)
    )");
    // A failing length returns two values, a label and the length, while success returns one. The
    // count tells them apart, and the message prints both.
    ASSERT_EQ(r.size(), 1u) << r[0].ToString() << " " << (r.size() > 1 ? r[1].ToString() : "");
    EXPECT_TRUE(r[0].AsBool());
}

TEST_F(LuaCryptModuleTest, BadInputRaisesTheCryptoMessage) {
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"crypt.desencode('short', 'x')", "Invalid key size 5, need 8 bytes"},
        {"crypt.desdecode('12345678', '1234567')", "Invalid des crypt text length 7"},
        {"crypt.desdecode('12345678', '')", "Invalid des crypt text length 0"},
        {"crypt.hmac64('1234567', '12345678')", "Invalid uint64 x"},
        {"crypt.hmac_hash('123', 'text')", "Invalid uint64 key"},
        {"crypt.dhexchange('1234')", "Invalid dh uint64 key"},
        {"crypt.dhexchange('\\0\\0\\0\\0\\0\\0\\0\\0')", "Can't be 0"},
        {"crypt.dhsecret('\\0\\0\\0\\0\\0\\0\\0\\0', '12345678')", "Can't be 0"},
        {"crypt.hashkey(nil)", "bad argument #1 to 'client.crypt.hashkey' (string expected, got nil)"},
        {"crypt.xor_str('abc', '')", "empty key"},
    };
    for (const auto& c : cases) {
        // Wrapping the call in a function lets pcall catch errors raised while arguments are
        // converted as well as those from the crypto code.
        auto r = lua.DoString(std::string("return pcall(function() return ") + c.call + " end)");
        EXPECT_FALSE(r[0].AsBool()) << c.call;
        // A substring search allows for extra text around the message.
        EXPECT_NE(r[1].ToString().find(c.message), std::string::npos)
            << c.call << " gave " << r[1].ToString();
    }
    // A wrong pad after decryption.
    auto r = lua.DoString(R"(
        local key = '12345678'
        local block = crypt.desencode(key, '1234567')   -- one block: 7 bytes and the 0x80 pad
        local other = crypt.desencode(key, '12345678')  -- its first block ends in '8', not a pad
        return pcall(crypt.desdecode, key, other:sub(1, 8))
    )");
    EXPECT_FALSE(r[0].AsBool());
    EXPECT_NE(r[1].ToString().find("Invalid des crypt text"), std::string::npos) << r[1].ToString();
}

}  // namespace
