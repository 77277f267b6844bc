// The shared byte and header helpers: CRC-32 in pieces, ASCII case folding,
// Content-Range values.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ascii.h"
#include "engine/core/Crc32.h"
#include "engine/web/ContentRange.h"

namespace {

// Checks three small helpers against fixed expected values: a CRC-32 whose running value can be
// carried from one piece of data to the next, a comparison that ignores case, and a Content-Range
// parser driven by a table of good and bad values.
TEST(ByteHelpers, Crc32KnownValueAndContinuation) {
    EXPECT_EQ(Engine::Crc32(std::string_view("123456789")), 0xCBF43926u);
    EXPECT_EQ(Engine::Crc32(std::string_view()), 0u);
    const std::string text = "123456789";
    // Splits the nine bytes 4 + 5. Starting from 0 and feeding the first result into the second
    // call must give the one-pass value.
    std::uint32_t c = Engine::Crc32Update(0, text.data(), 4);
    c = Engine::Crc32Update(c, text.data() + 4, text.size() - 4);
    EXPECT_EQ(c, 0xCBF43926u);
}

TEST(ByteHelpers, EqualsIgnoreCaseFoldsAsciiOnly) {
    EXPECT_TRUE(Engine::EqualsIgnoreCase("Content-Range", "content-range"));
    EXPECT_FALSE(Engine::EqualsIgnoreCase("bytes", "byte"));
    EXPECT_FALSE(Engine::EqualsIgnoreCase("\xC3\x84", "\xC3\xA4"));  // Ä and ä stay different
}

struct RangeCase {
    const char* value;
    std::optional<std::int64_t> first, last, total;
    bool valid;
};

TEST(ByteHelpers, ContentRangeValues) {
    const std::vector<RangeCase> cases = {
        {"bytes 0-9/100", 0, 9, 100, true},
        {"  BYTES 5-5/*", 5, 5, std::nullopt, true},
        {"bytes */42", std::nullopt, std::nullopt, 42, true},
        {"bytes 9-0/100", {}, {}, {}, false},
        {"bytes 5-/100", {}, {}, {}, false},
        {"bytes 0-9", {}, {}, {}, false},
        {"items 0-9/100", {}, {}, {}, false},
        {"bytes -1-9/100", {}, {}, {}, false},
        {"bytes 0-9/x", {}, {}, {}, false},
    };
    for (const auto& c : cases) {
        auto r = Engine::ParseContentRange(c.value);
        ASSERT_EQ(r.has_value(), c.valid) << c.value;
        // Rejected values stop here, so their empty fields are never compared.
        if (!r) continue;
        EXPECT_EQ(r->first, c.first) << c.value;
        EXPECT_EQ(r->last, c.last) << c.value;
        EXPECT_EQ(r->total, c.total) << c.value;
    }
}

}  // namespace
