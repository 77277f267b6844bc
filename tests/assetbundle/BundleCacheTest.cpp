// The bundle download-and-cache service against the content server on a
// loopback port: download, cache hit, CRC refusal, HTTP failure, version
// change, uncached downloads and a damaged cached copy.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>

#include "engine/assetbundle/AssetBundleCache.h"
#include "tests/assetbundle/BundleTestSupport.h"
#include "tools/content/ContentServer.h"

using namespace BundleTest;
using Engine::AssetBundleCache;
using Engine::CachedAssetBundle;
using Engine::Hash128;

namespace {

// Reads the file whole in binary mode, so no byte is translated, and runs zlib's crc32 over it
// from a start value of 0. SetUp uses it for the CRC that requests pass, and the damage test uses
// it to compare the cached file with the original. A file that cannot be opened reads as empty and
// gives 0, the value a request takes as "do not check".
std::uint32_t CrcOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Both are plain labels, not digests of the bundle's content. The same bytes requested under kV2
// therefore count as a different version from those under kV1.
const Hash128 kV1 = Hash128::Parse("0123456789abcdef0123456789abcdef");
const Hash128 kV2 = Hash128::Parse("fedcba9876543210fedcba9876543210");

class BundleCacheTest : public RuntimeTest {
protected:
    // The base fixture goes first because Path() is used from here on. The bundle must be on disk
    // before its CRC is taken.
    void SetUp() override {
        RuntimeTest::SetUp();
        std::filesystem::create_directories(Path("site/ui"));
        Engine::AssetBundleFileWriter w("ui/login.ab");
        w.Add("assets/assetspackages/ui/login/title.txt", Engine::BundleAssetType::TextAsset,
              std::string_view("登录"));
        ASSERT_TRUE(w.WriteFile(Path("site/ui/login.ab")));
        _crc = CrcOf(Path("site/ui/login.ab"));
        _server = std::make_unique<Tools::Content::ContentServer>(Path("site"));
        _server->Start();
        // With an empty path the cache lies at data/BundleCache in the test's own folder, as the
        // first test checks.
        AssetBundleCache::SetRoot({});
    }
    void TearDown() override {
        _server->Stop();
        RuntimeTest::TearDown();
    }

    // This is plain concatenation: names such as "ui/login.ab" have no leading slash, so BaseUrl()
    // must end with one.
    std::string Url(const std::string& name) const { return _server->BaseUrl() + name; }

    // Requests one file and steps frames until the request is done, so callers can read the result
    // at once. The cache key is "ui/login.ab" whatever the name is; only the URL follows it. A
    // timeout is recorded as a failure, and the unfinished request is still returned.
    std::shared_ptr<Engine::AssetBundleDownloadRequest> Fetch(const std::string& name, Hash128 hash,
                                                              std::uint32_t crc) {
        auto rq = AssetBundleCache::GetAssetBundle(Url(name), CachedAssetBundle{"ui/login.ab", hash}, crc);
        EXPECT_TRUE(StepUntil([&] { return rq->IsDone(); }));
        return rq;
    }

    std::uint32_t _crc = 0;
    std::unique_ptr<Tools::Content::ContentServer> _server;
};

TEST_F(BundleCacheTest, DownloadsOnceThenLoadsTheCachedCopy) {
    // Checks on the counter are relative to this reading, so downloads made earlier in the process
    // do not matter.
    const auto downloads = AssetBundleCache::DownloadCount();
    const int asked = Frame();
    auto rq = Fetch("ui/login.ab", kV1, _crc);
    ASSERT_TRUE(rq->GetAssetBundle()) << rq->Error();
    // A request may not finish in the frame that made it, however fast the loopback server
    // answers.
    EXPECT_GT(Frame(), asked);
    EXPECT_FALSE(rq->FromCache());
    EXPECT_EQ(rq->ResponseCode(), 200);
    EXPECT_EQ(AssetBundleCache::DownloadCount(), downloads + 1);
    auto cachedPath = AssetBundleCache::PathOf({"ui/login.ab", kV1});
    // Below the data folder, one escaped folder per name, one per version.
    EXPECT_EQ(cachedPath, Path("data") / "BundleCache" / "ui%2Flogin%2Eab" / kV1.ToString() / "__data");
    EXPECT_TRUE(std::filesystem::is_regular_file(cachedPath));
    // No file with the temporary suffix may remain beside the finished copy.
    EXPECT_FALSE(std::filesystem::exists(cachedPath.string() + ".part"));
    auto text =
        rq->GetAssetBundle()->LoadAsset<Engine::TextAsset>("assets/assetspackages/ui/login/title.txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "登录");
    rq->GetAssetBundle()->Unload(true);

    // The server no longer has it: the cached copy of the same hash is enough.
    std::filesystem::remove(Path("site/ui/login.ab"));
    // With the file gone, a request to the server could only end in a 404. Success, FromCache()
    // and an unchanged counter together show that the server was not needed.
    auto again = Fetch("ui/login.ab", kV1, _crc);
    ASSERT_TRUE(again->GetAssetBundle()) << again->Error();
    EXPECT_TRUE(again->FromCache());
    EXPECT_EQ(AssetBundleCache::DownloadCount(), downloads + 1);
}

TEST_F(BundleCacheTest, FailuresGiveNoBundleAndLeaveNothingInTheCache) {
    struct Case {
        const char* what;
        std::string name;
        std::uint32_t crc;
        const char* errorPart;
    };
    // Flipping the lowest bit gives a value that always differs from the real CRC. The second case
    // asks for a file the server does not have, so it fails before any CRC matters.
    const Case cases[] = {
        {"wrong CRC", "ui/login.ab", _crc ^ 1u, "CRC"},
        {"missing on the server", "ui/none.ab", _crc, "404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rq = Fetch(c.name, kV1, c.crc);
        EXPECT_FALSE(rq->GetAssetBundle());
        EXPECT_NE(rq->Error().find(c.errorPart), std::string::npos) << rq->Error();
        // The check uses "ui/login.ab" in both cases because Fetch files every request under that
        // name, even the one for ui/none.ab.
        EXPECT_FALSE(AssetBundleCache::IsCached({"ui/login.ab", kV1}));
        auto dir = AssetBundleCache::PathOf({"ui/login.ab", kV1}).parent_path();
        EXPECT_FALSE(std::filesystem::exists(dir / "__data.part"));
    }
    // A later request with the right CRC succeeds.
    auto rq = Fetch("ui/login.ab", kV1, _crc);
    EXPECT_TRUE(rq->GetAssetBundle()) << rq->Error();
}

TEST_F(BundleCacheTest, ANewVersionIsDownloadedAndTheOldOneRemoved) {
    auto v1 = Fetch("ui/login.ab", kV1, _crc);
    ASSERT_TRUE(v1->GetAssetBundle());
    v1->GetAssetBundle()->Unload(false);
    const auto downloads = AssetBundleCache::DownloadCount();
    // The server still holds the same bytes; only the hash differs, and that alone must cause a
    // download.
    auto v2 = Fetch("ui/login.ab", kV2, 0);  // CRC 0: not checked
    ASSERT_TRUE(v2->GetAssetBundle()) << v2->Error();
    EXPECT_FALSE(v2->FromCache());
    EXPECT_EQ(AssetBundleCache::DownloadCount(), downloads + 1);
    EXPECT_TRUE(AssetBundleCache::IsCached({"ui/login.ab", kV2}));
    // Storing kV2 has removed kV1 without any explicit clearing. ClearCachedVersions below then
    // has just kV2 left to delete.
    EXPECT_FALSE(AssetBundleCache::IsCached({"ui/login.ab", kV1}));
    EXPECT_TRUE(AssetBundleCache::ClearCachedVersions("ui/login.ab"));
    EXPECT_FALSE(AssetBundleCache::IsCached({"ui/login.ab", kV2}));
}

TEST_F(BundleCacheTest, AZeroHashDownloadsEveryTimeAndCachesNothing) {
    const auto downloads = AssetBundleCache::DownloadCount();
    for (int i = 0; i < 2; ++i) {
        auto rq = Fetch("ui/login.ab", Hash128{}, _crc);
        ASSERT_TRUE(rq->GetAssetBundle()) << rq->Error();
        EXPECT_FALSE(rq->FromCache());
        rq->GetAssetBundle()->Unload(false);
    }
    EXPECT_EQ(AssetBundleCache::DownloadCount(), downloads + 2);
    // Not even the root folder may appear, which is stricter than finding no entry for the bundle.
    EXPECT_FALSE(std::filesystem::exists(AssetBundleCache::Root()));
}

TEST_F(BundleCacheTest, ADamagedCachedCopyIsDownloadedAgain) {
    auto first = Fetch("ui/login.ab", kV1, _crc);
    ASSERT_TRUE(first->GetAssetBundle());
    first->GetAssetBundle()->Unload(false);
    {
        // Truncation leaves just these seven bytes at the cached path. The inner scope closes the
        // stream, so they are written out before the next request reads the file.
        std::ofstream damage(AssetBundleCache::PathOf({"ui/login.ab", kV1}),
                             std::ios::binary | std::ios::trunc);
        damage << "garbage";
    }
    const auto downloads = AssetBundleCache::DownloadCount();
    auto second = Fetch("ui/login.ab", kV1, _crc);
    ASSERT_TRUE(second->GetAssetBundle()) << second->Error();
    EXPECT_FALSE(second->FromCache());
    EXPECT_EQ(AssetBundleCache::DownloadCount(), downloads + 1);
    // The new download has replaced the damaged file on disk, not merely supplied the bundle in
    // memory.
    EXPECT_EQ(CrcOf(AssetBundleCache::PathOf({"ui/login.ab", kV1})), _crc);
}

TEST(BundleCacheNames, EscapingKeepsEveryNameInsideTheRoot) {
    struct Case {
        const char* name;
        const char* folder;
    };
    // Letters, digits, '_' and '-' stay as they are; other characters here become '%' and two
    // upper-case hex digits, so '/' (0x2F) gives "%2F". Dots are escaped too: ".." becomes the
    // ordinary folder name "%2E%2E" and cannot climb out of the root.
    const Case cases[] = {
        {"ui/login.ab", "ui%2Flogin%2Eab"},
        {"..", "%2E%2E"},
        {"../../etc", "%2E%2E%2F%2E%2E%2Fetc"},
        {"languages/language", "languages%2Flanguage"},
        {"a b\\c", "a%20b%5Cc"},
        {"Ab_9-", "Ab_9-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssetBundleCache::EscapeName(c.name), c.folder);
        auto path = AssetBundleCache::PathOf({c.name, kV1});
        // The path is root, name, version, "__data", so three steps up must land on the root. A
        // separator surviving in the name would add a level and break this.
        EXPECT_EQ(path.parent_path().parent_path().parent_path(), AssetBundleCache::Root());
    }
}

}  // namespace
