// Safety rules and address encoding of bundle names.
#include <gtest/gtest.h>

#include "framework/records/BundleNames.h"
#include "tests/asset/LogCapture.h"

using Framework::Asset::ABFileInfo;
using Framework::Asset::BundleNames;
using Framework::Asset::ToLowerAssetPath;

// Checks the name rules of BundleNames and the functions that build on them, each test walking its
// own table or list with no shared state. One set of rules shows up three times: as a yes or no
// with a reason, as a refusal to build a local path, and as a filter over a list of file entries.
// URL encoding and the lower-casing of asset paths are checked separately, since they transform
// text instead of refusing it.
TEST(BundleNames, SafeAndUnsafeNames) {
    struct Case {
        // Holds a std::string, not a char pointer, because the last case contains a NUL byte: read
        // as a C string it would end after "a", which is a safe name.
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"scripts/base.ab", true},
        {"ui/主城/主城.ab", true},
        {"a.b.c", true},
        {".hidden/x.ab", true},
        {"x", true},
        {"with space.ab", true},
        {"", false},
        {"/abs.ab", false},
        {"..", false},
        {"a/../b", false},
        {"a..b", false},  // any ".." is refused, not only whole segments
        {"a\\b", false},
        {"C:x", false},
        {"z:/x", false},
        {"1:/x", true},  // not a drive letter
        {"a//b", false},
        {"a/", false},
        {"./a", false},
        {"a/./b", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BundleNames::IsSafe(c.name), c.safe) << BundleNames::Printable(c.name);
        // The reason must be empty exactly when the name is safe, so the two answers cannot drift
        // apart.
        EXPECT_EQ(BundleNames::WhyUnsafe(c.name).empty(), c.safe);
    }
}

TEST(BundleNames, AddressesArePercentEncodedPerSegment) {
    struct Case {
        const char* name;
        const char* path;
    };
    // Letters, digits and - _ . ~ stay, and so does the slash between segments. Any other byte
    // here becomes % and two upper-case hex digits, so 主, three bytes in UTF-8, turns into
    // %E4%B8%BB.
    const Case cases[] = {
        {"scripts/base.ab", "scripts/base.ab"}, {"a-b_c~d.e/F9", "a-b_c~d.e/F9"},
        {"with space.ab", "with%20space.ab"},   {"ui/主城.ab", "ui/%E4%B8%BB%E5%9F%8E.ab"},
        {"q?x#y%z&.ab", "q%3Fx%23y%25z%26.ab"}, {"a+b=c;d:e", "a%2Bb%3Dc%3Bd%3Ae"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleNames::EncodeUrlPath(c.name), c.path) << c.name;
}

TEST(BundleNames, LocalPathsStayUnderTheRoot) {
    const std::filesystem::path root = std::filesystem::path("data") / "AssetBundles";
    std::filesystem::path out = "unchanged";
    ASSERT_TRUE(BundleNames::TryGetLocalPath(root, "ui/主城.ab", out));
    EXPECT_EQ(out, root / "ui" / std::filesystem::path(u8"主城.ab"));
    for (const char* bad : {"../x.ab", "/x.ab", "a//b", "C:x"}) {
        // Reset for each name, so that the check below proves a refused name leaves the output
        // path untouched.
        out = "unchanged";
        EXPECT_FALSE(BundleNames::TryGetLocalPath(root, bad, out)) << bad;
        EXPECT_EQ(out, std::filesystem::path("unchanged"));
    }
}

TEST(BundleNames, RemoveUnsafeEntriesKeepsOrderAndLogsEach) {
    std::vector<ABFileInfo> list(5);
    list[0].ABName = "a.ab";
    list[1].ABName = "../b.ab";
    list[2].ABName = "c.ab";
    list[3].ABName = "d.ab";
    // This entry's own name is fine; one unsafe dependency is enough to drop it. With entry 1 that
    // makes two removals, leaving a, c and e.
    list[3].LoadInfo.AllDependencies = {"a.ab", "e\\f.ab"};
    list[4].ABName = "e.ab";
    TestSupport::LogCapture log;
    EXPECT_EQ(BundleNames::RemoveUnsafeEntries(list), 2u);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].ABName, "a.ab");
    EXPECT_EQ(list[1].ABName, "c.ab");
    EXPECT_EQ(list[2].ABName, "e.ab");
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text.find("\"../b.ab\""), std::string::npos) << errors[0].text;
    // The backslash is logged escaped as \x5c, and the message names both the bad dependency and
    // the entry that lists it.
    EXPECT_NE(errors[1].text.find("\"e\\x5cf.ab\""), std::string::npos) << errors[1].text;
    EXPECT_NE(errors[1].text.find("\"d.ab\""), std::string::npos) << errors[1].text;
}

// Case mapping goes by character, not by ASCII byte, so accented Latin, Greek and Cyrillic letters
// change too, while 主城 has no case and stays.
TEST(BundleNames, AssetPathsLowerCaseWithUnicodesMapping) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Assets/AssetsPackages/UI/Login.Prefab", "assets/assetspackages/ui/login.prefab"},
        {"UI/主城/ÉTÉ.png", "ui/主城/été.png"},
        {"Ä/Ö/Ü/Ñ", "ä/ö/ü/ñ"},
        {"ΣΟΦΙΑ/ПРИВЕТ", "σοφια/привет"},
        {"bad\xC3(\xFF)", "bad\xC3(\xFF)"},  // not UTF-8: the bytes stay
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToLowerAssetPath(c.in), c.out) << c.in;
}
