// The flat table under the asset path map: growth, duplicates, odd keys.
#include <gtest/gtest.h>

#include <string>

#include "framework/records/PathTable.h"

using Framework::Asset::PathTable;

TEST(PathTable, GrowsFromEmptyAndFindsEveryKey) {
    for (bool reserve : {false, true}) {
        PathTable table;
        EXPECT_FALSE(table.Find("anything").has_value());
        constexpr std::uint32_t kKeys = 20000;
        // The longest key is 22 bytes: 9 for the folder, 9 digits for 19999 * 7919 = 158372081 and
        // 4 for the extension. So 24 per key is enough room.
        if (reserve) table.Reserve(kKeys, kKeys * 24);
        for (std::uint32_t i = 0; i < kKeys; ++i) {
            ASSERT_TRUE(table.Insert("assets/x/" + std::to_string(i * 7919u) + ".png", i)) << i;
        }
        EXPECT_EQ(table.Size(), kKeys);
        for (std::uint32_t i = 0; i < kKeys; ++i) {
            auto v = table.Find("assets/x/" + std::to_string(i * 7919u) + ".png");
            ASSERT_TRUE(v.has_value()) << i;
            ASSERT_EQ(*v, i);
            // A key with its last letter cut off must not match, so a shared prefix is not enough.
            ASSERT_FALSE(table.Find("assets/x/" + std::to_string(i * 7919u) + ".pn").has_value());
        }
    }
}

TEST(PathTable, DuplicatesAndUnusualKeys) {
    PathTable table;
    struct Case {
        std::string key;
        std::uint32_t value;
    };
    // "a" and "a\0b" must stay separate keys, which needs lengths rather than NUL endings. The
    // value 0xFFFFFFFF is stored like any other and cannot double as a mark for "absent".
    const Case cases[] = {
        {"", 1}, {std::string("a\0b", 3), 2}, {"a", 3}, {std::string(1000, 'k'), 4}, {"主城", 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(table.Insert(c.key, c.value));
    for (const auto& c : cases) {
        std::uint32_t existing = 0;
        // A repeated key is refused, hands back the value stored first and leaves it in place; 99
        // must not show up.
        EXPECT_FALSE(table.Insert(c.key, 99, &existing));
        EXPECT_EQ(existing, c.value);
        EXPECT_EQ(table.Find(c.key), c.value);
    }
    EXPECT_EQ(table.Size(), std::size(cases));
    EXPECT_FALSE(table.Find(std::string("a\0", 2)).has_value());
}
