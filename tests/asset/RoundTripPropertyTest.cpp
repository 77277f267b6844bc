// Write -> read over many generated records: everything the writer produces
// reads back equal, ends exactly where it was written, and rewrites identically.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/records/BinaryFileTools.h"
#include "tests/asset/RecordGen.h"

using Framework::Asset::ABFileInfo;
using Framework::Asset::BinaryFileTools;
using Framework::Core::ApkConfigInfo;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::uint32_t Seed() {
    if (const char* s = std::getenv("EMBER_PROPERTY_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    return 20240611u;
}

constexpr int kIterations = 2000;

}  // namespace

TEST(BinaryFileToolsProperty, RecordsRoundTripAtAnyOffset) {
    const std::uint32_t seed = Seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TestSupport::RecordGen gen(seed);
    for (int i = 0; i < kIterations; ++i) {
        const ABFileInfo info = gen.FileInfo();
        Bytes data = gen.Bytes(8);  // unrelated bytes before the record
        const std::size_t start = data.size();
        BinaryFileTools::ToBytes(data, info);
        const std::size_t end = data.size();
        Bytes after = gen.Bytes(8);
        data.insert(data.end(), after.begin(), after.end());

        ABFileInfo back;
        std::size_t index = start;
        ASSERT_TRUE(BinaryFileTools::TryGetABfileInfo(data, index, back)) << "iteration " << i;
        ASSERT_EQ(back, info) << "iteration " << i;
        ASSERT_EQ(index, end) << "iteration " << i;

        // The nested records read on their own too, in sequence.
        Bytes pair;
        BinaryFileTools::ToBytes(pair, info.DownloadInfo);
        BinaryFileTools::ToBytes(pair, info.LoadInfo);
        index = 0;
        Framework::Asset::ABFileDownloadInfo d;
        Framework::Asset::ABFileLoadInfo l;
        ASSERT_TRUE(BinaryFileTools::TryGetABDownloadInfo(pair, index, d));
        ASSERT_TRUE(BinaryFileTools::TryGetABLoadInfo(pair, index, l));
        ASSERT_EQ(index, pair.size());
        ASSERT_EQ(d, info.DownloadInfo);
        ASSERT_EQ(l, info.LoadInfo);
    }
}

TEST(BinaryFileToolsProperty, ListsAndConfigurationsRoundTripAndRewriteIdentically) {
    const std::uint32_t seed = Seed() + 1;
    SCOPED_TRACE("seed " + std::to_string(seed));
    TestSupport::RecordGen gen(seed);
    for (int i = 0; i < kIterations / 4; ++i) {
        std::vector<ABFileInfo> list(static_cast<std::size_t>(gen.Int(0, 12)));
        for (auto& e : list)
            e = gen.FileInfo();
        Bytes data;
        BinaryFileTools::ToBytes(data, list);
        std::vector<ABFileInfo> back;
        ASSERT_TRUE(BinaryFileTools::TryGetABFileInfos(data, back)) << "iteration " << i;
        ASSERT_EQ(back, list) << "iteration " << i;
        Bytes again;
        BinaryFileTools::ToBytes(again, back);
        ASSERT_EQ(again, data) << "iteration " << i;

        const ApkConfigInfo config = gen.Config();
        Bytes cfg;
        BinaryFileTools::ToBytes(cfg, config);
        ApkConfigInfo readConfig;
        ASSERT_TRUE(BinaryFileTools::TryGetApkConfigInfo(cfg, readConfig));
        ASSERT_EQ(readConfig, config);

        // Any cut of the list's bytes is refused.
        if (!data.empty()) {
            Bytes cut(data.begin(), data.begin() + gen.Int(0, static_cast<int>(data.size()) - 1));
            std::vector<ABFileInfo> partial;
            ASSERT_FALSE(BinaryFileTools::TryGetABFileInfos(cut, partial)) << "cut to " << cut.size();
        }
    }
}

TEST(BinaryFileToolsProperty, RandomBytesNeverEscapeTheReaders) {
    const std::uint32_t seed = Seed() + 2;
    SCOPED_TRACE("seed " + std::to_string(seed));
    TestSupport::RecordGen gen(seed);
    ABFileInfo sample = gen.FileInfo();
    Bytes valid;
    BinaryFileTools::ToBytes(valid, std::vector<ABFileInfo>{sample, gen.FileInfo()});
    int accepted = 0;
    for (int i = 0; i < kIterations; ++i) {
        // Flip a few bytes of a valid list: some mutants still read, none may throw.
        Bytes mutant = valid;
        for (int k = gen.Int(1, 4); k > 0; --k) {
            mutant[static_cast<std::size_t>(gen.Int(0, static_cast<int>(mutant.size()) - 1))] =
                static_cast<std::uint8_t>(gen.Int(0, 255));
        }
        std::vector<ABFileInfo> out;
        bool ok = false;
        ASSERT_NO_THROW(ok = BinaryFileTools::TryGetABFileInfos(mutant, out));
        if (ok) {
            ++accepted;
            // Whatever was accepted is a list the writer can reproduce and re-read.
            Bytes again;
            BinaryFileTools::ToBytes(again, out);
            std::vector<ABFileInfo> back;
            ASSERT_TRUE(BinaryFileTools::TryGetABFileInfos(again, back));
            ASSERT_EQ(back, out);
        } else {
            ASSERT_TRUE(out.empty());
        }
    }
    // Flips inside text and numbers keep the list readable; flips in flags and
    // lengths do not. Both kinds must have occurred.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, kIterations);
}
