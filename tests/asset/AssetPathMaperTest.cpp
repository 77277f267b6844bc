// The path map built from a file list, and the refusal of unsafe bundle names.
#include <gtest/gtest.h>

#include "framework/records/AssetPathMaper.h"
#include "framework/records/BundleNames.h"
#include "tests/asset/LogCapture.h"

using Framework::Asset::ABFileInfo;
using Framework::Asset::ABLocationType;
using Framework::Asset::AssetPathMaper;
using Framework::Asset::BundleNames;

namespace {

// The hash is built from info.ABName rather than name, because name has already been moved from at
// that point. The entry "a.ab" gets the hash "h-a.ab", so entries with different names also differ
// in their hash.
ABFileInfo Entry(std::string name, std::vector<std::string> paths, std::vector<std::string> deps = {}) {
    ABFileInfo info;
    info.ABName = std::move(name);
    info.Location = ABLocationType::Default;
    info.DownloadInfo.HashCode = "h-" + info.ABName;
    info.LoadInfo.AssetPaths = std::move(paths);
    info.LoadInfo.AllDependencies = std::move(deps);
    return info;
}

// Holds 1 + 2 + 3 = 6 asset paths in three bundles, the totals the first test checks. The
// dependencies form a chain: the third bundle lists both the second and the first.
std::vector<ABFileInfo> SampleList() {
    return {
        Entry("scripts/base.ab", {"assets/assetspackages/lua/base.lua.bytes"}),
        Entry("data/table.ab", {"assets/data/table.txt", "assets/data/unit.txt"}, {"scripts/base.ab"}),
        Entry("ui/主城.ab",
              {"assets/assetspackages/ui/主城/主城.prefab", "assets/Data/Capital.txt", "assets/ui/été.png"},
              {"data/table.ab", "scripts/base.ab"}),
    };
}

}  // namespace

// Stored keys are compared as they were given. "Assets/Data/Table.txt" is lowered to
// "assets/data/table.txt" and hits, while "assets/Data/Capital.txt" is lowered to
// "assets/data/capital.txt", which is not the stored key, so even the exact stored spelling
// misses.
TEST(AssetPathMaper, AssetLookupsLowerCaseTheQueryOnly) {
    AssetPathMaper map(SampleList());
    struct Case {
        const char* query;
        const char* bundle;  // nullptr: not found
    };
    const Case cases[] = {
        {"assets/data/table.txt", "data/table.ab"},
        {"Assets/Data/Table.txt", "data/table.ab"},
        {"ASSETS/DATA/UNIT.TXT", "data/table.ab"},
        {"assets/assetspackages/ui/主城/主城.prefab", "ui/主城.ab"},
        {"Assets/AssetsPackages/UI/主城/主城.prefab", "ui/主城.ab"},
        {"assets/Data/Capital.txt", nullptr},  // stored with a capital: never found
        {"assets/data/capital.txt", nullptr},
        {"assets/data/table.tx", nullptr},
        {"", nullptr},
        {"assets/ui/été.png", "ui/主城.ab"},
        {"Assets/UI/ÉTÉ.png", "ui/主城.ab"},  // beyond ASCII too
    };
    for (const auto& c : cases) {
        // Preset so that a miss can be told from a write: a failed lookup has to leave the
        // caller's string alone.
        std::string bundle = "untouched";
        bool found = map.TryGetBundleName(c.query, bundle);
        EXPECT_EQ(found, c.bundle != nullptr) << c.query;
        EXPECT_EQ(bundle, c.bundle ? c.bundle : "untouched") << c.query;
    }
    EXPECT_EQ(map.AssetCount(), 6u);
    EXPECT_EQ(map.BundleCount(), 3u);

    // A query longer than the short-path buffer takes the other branch.
    std::string longPath = "assets/" + std::string(300, 'x') + ".txt";
    // The stored key has 7 + 300 + 4 = 311 characters, all lower case, so the upper-cased query
    // hits only if the long branch lowers it as well.
    AssetPathMaper longMap(std::vector<ABFileInfo>{Entry("long.ab", {longPath})});
    std::string bundle;
    std::string upper = longPath;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(longMap.TryGetBundleName(upper, bundle));
    EXPECT_EQ(bundle, "long.ab");
}

TEST(AssetPathMaper, DependenciesOnlyForBundlesThatHaveThem) {
    AssetPathMaper map(SampleList());
    struct Case {
        const char* bundle;
        // A known bundle without dependencies and an unknown bundle give the same answer, so this
        // lookup cannot tell them apart.
        std::vector<std::string> deps;  // empty: lookup is false
    };
    const Case cases[] = {
        {"scripts/base.ab", {}},
        {"data/table.ab", {"scripts/base.ab"}},
        {"ui/主城.ab", {"data/table.ab", "scripts/base.ab"}},
        {"UI/主城.ab", {}},  // bundle names are exact
        {"missing.ab", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> des{"untouched"};
        bool found = map.TryGetAllDependencies(c.bundle, des);
        EXPECT_EQ(found, !c.deps.empty()) << c.bundle;
        // A hit must replace the old content, not append to it, and keep the listed order.
        EXPECT_EQ(des, c.deps.empty() ? std::vector<std::string>{"untouched"} : c.deps) << c.bundle;
    }
}

TEST(AssetPathMaper, BundleRecordsAndUnknownNames) {
    // A named constant passed as an lvalue cannot be emptied by the map, so its entries can still
    // be compared with the map's records afterwards.
    const auto list = SampleList();
    AssetPathMaper map(list);
    for (const auto& entry : list)
        EXPECT_EQ(map.GetAssetBundleInfo(entry.ABName), entry);
    // This lookup returns the record itself and has no result to signal a miss, hence the
    // exception instead of false.
    EXPECT_THROW(map.GetAssetBundleInfo("missing.ab"), std::out_of_range);

    AssetPathMaper empty(std::vector<ABFileInfo>{});
    std::string bundle;
    std::vector<std::string> des;
    EXPECT_FALSE(empty.TryGetBundleName("assets/data/table.txt", bundle));
    EXPECT_FALSE(empty.TryGetAllDependencies("scripts/base.ab", des));
    EXPECT_THROW(empty.GetAssetBundleInfo("scripts/base.ab"), std::out_of_range);

    // Moving the map keeps its tables valid; the rvalue constructor as well.
    AssetPathMaper moved(std::move(map));
    EXPECT_TRUE(moved.TryGetBundleName("assets/data/unit.txt", bundle));
    EXPECT_EQ(bundle, "data/table.ab");
    // The temporary list is gone once this statement ends, so the lookup after it can only read
    // data the map owns.
    AssetPathMaper fromTemporary(SampleList());
    EXPECT_TRUE(fromTemporary.TryGetAllDependencies("ui/主城.ab", des));
    EXPECT_EQ(des.size(), 2u);
}

TEST(AssetPathMaper, DuplicateKeysEndTheBuild) {
    struct Case {
        const char* name;
        std::vector<ABFileInfo> list;
        // Text the exception message has to contain: the key that came twice.
        const char* mentions;
    };
    const Case cases[] = {
        {"same bundle twice", {Entry("a.ab", {"p1"}), Entry("a.ab", {"p2"})}, "a.ab"},
        {"same asset path in two bundles", {Entry("a.ab", {"p1"}), Entry("b.ab", {"p2", "p1"})}, "p1"},
        {"same asset path twice in one bundle", {Entry("a.ab", {"p1", "p1"})}, "p1"},
    };
    for (const auto& c : cases) {
        try {
            AssetPathMaper map(c.list);
            // Reached only when the constructor returned. An exception of another type is not
            // caught here and fails the test through gtest.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST(AssetPathMaper, UnsafeNamesRejectTheirEntryWithALoggedError) {
    struct Case {
        // A std::string, not a C string, so that the case "a\0b" with length 3 keeps its embedded
        // null.
        std::string name;        // bundle name
        std::string dependency;  // empty: none
    };
    const Case cases[] = {
        {"/etc/passwd", ""},
        {"../outside.ab", ""},
        {"ui/../../x.ab", ""},
        {"ui\\x.ab", ""},
        {"C:/x.ab", ""},
        {"c:x.ab", ""},
        {"ui//x.ab", ""},
        {"ui/", ""},
        {"", ""},
        {"./x.ab", ""},
        {std::string("a\0b", 3), ""},
        {"ok.ab", "../evil.ab"},
        {"ok.ab", "/abs.ab"},
        {"ok.ab", "d:\\w.ab"},
    };
    for (const auto& c : cases) {
        ABFileInfo bad = Entry(c.name, {"assets/bad.txt"});
        // In these cases the bundle name "ok.ab" is acceptable, yet one bad dependency drops the
        // whole entry, including its asset path.
        if (!c.dependency.empty()) bad.LoadInfo.AllDependencies = {c.dependency};
        // The bad entry sits between two good ones, so the test also shows that the build carries
        // on after a rejection.
        const std::vector<ABFileInfo> list = {Entry("good.ab", {"assets/good.txt"}), bad,
                                              Entry("after.ab", {"assets/after.txt"})};
        // Must exist before the map, since the error is logged while the constructor runs.
        TestSupport::LogCapture log;
        AssetPathMaper map(list);
        std::string bundle;
        EXPECT_FALSE(map.TryGetBundleName("assets/bad.txt", bundle)) << BundleNames::Printable(c.name);
        EXPECT_TRUE(map.TryGetBundleName("assets/good.txt", bundle));
        EXPECT_TRUE(map.TryGetBundleName("assets/after.txt", bundle));
        EXPECT_EQ(map.BundleCount(), 2u);
        auto errors = log.Errors();
        // ASSERT rather than EXPECT, because errors[0] is read below and must exist.
        ASSERT_EQ(errors.size(), 1u) << BundleNames::Printable(c.name);
        // The message has to quote the string that was refused: for "ok.ab" with "../evil.ab" that
        // is the dependency, not the bundle.
        const std::string offender = c.dependency.empty() ? c.name : c.dependency;
        EXPECT_NE(errors[0].text.find("\"" + BundleNames::Printable(offender) + "\""), std::string::npos)
            << errors[0].text;
    }
}
