// Records of downloaded bundles wait for the barrier that covers the bundles.
#include <gtest/gtest.h>

#include "framework/records/BinaryFileTools.h"
#include "framework/updater/RecordBatch.h"
#include "tests/updater/UpdaterFixture.h"

namespace UpdaterTest {
namespace {

using Framework::Updater::RecordBatch;

// Everything but the name is fixed, so a test can build the same info again and compare it with a
// record read back from disk.
ABFileInfo InfoOf(const std::string& name) {
    ABFileInfo info;
    info.ABName = name;
    info.Location = ABLocationType::Must;
    info.DownloadInfo.HashCode = "0123456789abcdef0123456789abcdef";
    info.DownloadInfo.Crc = 7;
    return info;
}

// Runs a batch without a background thread, where a commit happens inside Add or in the
// destructor. The limits are crossed one at a time, so each check has a single cause.
TEST(RecordBatch, RecordsAppearOnlyWhenTheBatchCommitsAndReadBack) {
    TestSupport::TempDir dir("ember-batch");
    auto bundle = [&](int i) { return dir.Path() / ("b" + std::to_string(i) + ".ab"); };
    auto record = [&](int i) { return dir.Path() / ("b" + std::to_string(i) + ".abFileInfo.bytes"); };
    {
        // Three files or 1,000 bytes, whichever comes first.
        RecordBatch batch(1000, 3);
        // Two files of 5 bytes make 10 bytes, below both limits, so both records stay pending.
        for (int i = 0; i < 2; ++i) {
            dir.Write(bundle(i).filename().string(), "bytes");
            batch.Add(bundle(i), record(i), InfoOf("b" + std::to_string(i)), 5);
        }
        EXPECT_FALSE(fs::exists(record(0)));
        EXPECT_FALSE(fs::exists(record(1)));
        EXPECT_EQ(batch.Pending(), 2u);
        dir.Write(bundle(2).filename().string(), "bytes");
        // The third file reaches the file limit with only 15 bytes. The commit runs within this
        // call, so its effects can be checked right after it.
        batch.Add(bundle(2), record(2), InfoOf("b2"), 5);
        EXPECT_EQ(batch.Pending(), 0u) << "the file limit commits";
        EXPECT_EQ(batch.Barriers(), 2) << "one for the bundles, one for the records";
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(fs::exists(record(i))) << i;

        dir.Write(bundle(3).filename().string(), std::string(1000, 'x'));
        // One file is far from the limit of three, but its 1,000 bytes reach the byte limit alone.
        batch.Add(bundle(3), record(3), InfoOf("b3"), 1000);
        EXPECT_TRUE(fs::exists(record(3))) << "the byte limit commits";

        dir.Write(bundle(4).filename().string(), "bytes");
        batch.Add(bundle(4), record(4), InfoOf("b4"), 5);
        EXPECT_FALSE(fs::exists(record(4)));
    }
    EXPECT_TRUE(fs::exists(record(4))) << "what is pending commits when the batch goes";
    // The record is read outside the block because only the batch's destructor wrote it.
    std::string bytes = TestSupport::ReadFileBytes(record(4));
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    ABFileInfo read;
    std::size_t index = 0;
    ASSERT_TRUE(Framework::Asset::BinaryFileTools::TryGetABfileInfo(data, index, read));
    EXPECT_EQ(read, InfoOf("b4"));
    EXPECT_FALSE(fs::exists(dir.Path() / "b4.abFileInfo.bytes.part"));
}

// One bad record must not cost the others theirs. The parent of x.rec is a regular file, so that
// record cannot be created, yet Commit still returns true and ok.rec is written.
TEST(RecordBatch, ARecordThatCannotBeWrittenLeavesTheOthers) {
    TestSupport::TempDir dir("ember-batch");
    dir.Write("ok.ab", "bytes");
    dir.Write("blocked", "a file where a folder should be");
    {
        RecordBatch batch;
        batch.Add(dir.Path() / "ok.ab", dir.Path() / "ok.rec", InfoOf("ok"), 5);
        batch.Add(dir.Path() / "ok.ab", dir.Path() / "blocked" / "x.rec", InfoOf("x"), 5);
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_TRUE(fs::exists(dir.Path() / "ok.rec"));
    EXPECT_FALSE(fs::exists(dir.Path() / "blocked" / "x.rec"));
}

TEST(RecordBatch, InTheBackgroundAFullBatchCommitsOnItsOwnAndCommitWaitsForWhatWasHandedOver) {
    TestSupport::TempDir dir("ember-batch");
    auto bundle = [&](int i) { return dir.Path() / ("b" + std::to_string(i) + ".ab"); };
    auto record = [&](int i) { return dir.Path() / ("b" + std::to_string(i) + ".abFileInfo.bytes"); };
    // The bundle is on disk before Add names it, since the batch's barrier has to cover a file
    // that exists.
    auto add = [&](RecordBatch& batch, int i) {
        dir.Write(bundle(i).filename().string(), "bytes");
        batch.Add(bundle(i), record(i), InfoOf("b" + std::to_string(i)), 5);
    };
    {
        RecordBatch batch(1000, 3, RecordBatch::Background::Yes);
        for (int i = 0; i < 3; ++i)
            add(batch, i);
        // The full batch went to the batch's thread; nothing is left to hand over.
        EXPECT_TRUE(batch.Commit()) << "waits for the commit handed over before";
        EXPECT_EQ(batch.Pending(), 0u);
        // The explicit Commit found nothing pending and added no barrier, so the count is still
        // the two of the full batch.
        EXPECT_EQ(batch.Barriers(), 2);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(fs::exists(record(i))) << i;

        add(batch, 3);
        EXPECT_EQ(batch.Pending(), 1u);
        EXPECT_FALSE(fs::exists(record(3))) << "below the limits nothing commits by itself";
        Engine::Task<bool> committed = batch.CommitAsync();
        // Taking the result first makes the checks below independent of the batch's thread. This
        // commit of one file costs two more barriers, 2 + 2 = 4.
        EXPECT_TRUE(committed.Result());
        EXPECT_TRUE(fs::exists(record(3)));
        EXPECT_EQ(batch.Barriers(), 4);

        // Left pending on purpose: the destructor has to commit it in background mode too.
        add(batch, 4);
    }
    EXPECT_TRUE(fs::exists(record(4))) << "what is pending commits when the batch goes";
    EXPECT_FALSE(fs::exists(dir.Path() / "b4.abFileInfo.bytes.part"));
}

}  // namespace
}  // namespace UpdaterTest
