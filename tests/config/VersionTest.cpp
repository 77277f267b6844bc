// Version texts as the content server and the data folder deliver them.
#include <gtest/gtest.h>

#include "framework/records/Version.h"

using Framework::Core::Version;

// Checks that version texts are parsed, printed and ordered consistently. Parse and TryParse must
// agree: where one returns an empty optional, the other throws std::invalid_argument. Each table
// row goes through both, and accepted values are printed back in normal form. The ordering test
// then compares neighbours in an ascending list.
TEST(Version, ParsesTwoToFourComponentsAndToleratesSurroundings) {
    struct Case {
        const char* text;
        bool ok;
        Version value;
        const char* printed;
    };
    // A component runs from 0 to 2147483647, and one more is refused. Leading zeros vanish in
    // print, so "007.01" becomes "7.1". White space is accepted around the text but not inside it.
    const Case cases[] = {
        {"1.0.1", true, {1, 0, 1}, "1.0.1"},
        {"1.0", true, {1, 0}, "1.0"},
        {"10.20.30.40", true, {10, 20, 30, 40}, "10.20.30.40"},
        {"2147483647.0", true, {2147483647, 0}, "2147483647.0"},
        {"007.01", true, {7, 1}, "7.1"},
        {" 1.2.3\n", true, {1, 2, 3}, "1.2.3"},
        {"\t1.2\r\n\r\n", true, {1, 2}, "1.2"},
        {"\xEF\xBB\xBF"
         "1.0.1",
         true,
         {1, 0, 1},
         "1.0.1"},
        {"\xEF\xBB\xBF  3.4.5  \n", true, {3, 4, 5}, "3.4.5"},
        {"1", false, {}, ""},
        {"1.2.3.4.5", false, {}, ""},
        {"", false, {}, ""},
        {"   ", false, {}, ""},
        {"\xEF\xBB\xBF", false, {}, ""},
        {"1..2", false, {}, ""},
        {"1.2.", false, {}, ""},
        {".1.2", false, {}, ""},
        {"+1.2", false, {}, ""},
        {"1.-2", false, {}, ""},
        {"2147483648.0", false, {}, ""},
        {"1.2 3", false, {}, ""},
        {"1. 2", false, {}, ""},
        {"v1.2", false, {}, ""},
        {"1.2\xEF\xBB\xBF", false, {}, ""},  // a mark only counts at the start
    };
    for (const auto& c : cases) {
        auto v = Version::TryParse(c.text);
        ASSERT_EQ(v.has_value(), c.ok) << "[" << c.text << "]";
        if (c.ok) {
            EXPECT_EQ(*v, c.value) << c.text;
            EXPECT_EQ(v->ToString(), c.printed);
            EXPECT_EQ(Version::Parse(c.text), c.value);
        } else {
            EXPECT_THROW(Version::Parse(c.text), std::invalid_argument) << c.text;
        }
    }
}

TEST(Version, OrdersComponentByComponentWithAbsentBelowZero) {
    // Each strictly below the next.
    const char* ascending[] = {"0.9",   "1.0",    "1.0.0", "1.0.0.0", "1.0.1",
                               "1.0.9", "1.0.10", "1.1",   "1.10",    "2.0"};
    // Ten texts give nine neighbouring pairs. Components compare as numbers, so 1.0.9 is below
    // 1.0.10.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const Version a = Version::Parse(ascending[i]);
        const Version b = Version::Parse(ascending[i + 1]);
        EXPECT_LT(a, b) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(b, a);
        EXPECT_NE(a, b);
    }
    EXPECT_EQ(Version::Parse(" 1.0.1\n"), Version::Parse("1.0.1"));
    // An absent component reads as -1, which is what puts 1.0 below 1.0.0.
    EXPECT_EQ(Version(1, 2).Build(), -1);
    EXPECT_EQ(Version(1, 2).Revision(), -1);
}
