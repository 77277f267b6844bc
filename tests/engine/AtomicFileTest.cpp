// Whole-file replacement through a temporary file: what a success leaves, and
// that a failure leaves the old file and names the file it could not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Engine::AtomicWriteOptions;
using Engine::AtomicWriteStep;
using Engine::WriteFileAtomically;
using TestSupport::ReadFileBytes;
using TestSupport::TempDir;

namespace {

// Replaces files in a temporary folder and checks the result, the reported step and what is left
// on disk. Names lists a folder in sorted order, because directory iteration has no fixed order,
// and so shows any leftover temporary file. Each failure test blocks one stage, creating the
// folder, writing the temporary file or renaming it, by putting a file or folder in its way, and
// then checks that the old content is still there.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(AtomicFileTest, ReplacesTheDestinationWholeAndLeavesNoTemporaryFile) {
    // Covers the default options and both sync flags; the suffix varies so that a leftover would
    // show under its own name.
    const AtomicWriteOptions cases[] = {
        {},
        {.tempSuffix = ".part", .syncFile = true},
        {.tempSuffix = ".writing", .syncFile = true, .syncFolder = true},
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(std::string(options.tempSuffix));
        TempDir dir;
        const fs::path file = dir.Write("data.bin", "the old content, longer than the new one");
        // The length is given because the text holds a zero byte: 3 + 1 + 5 = 9. Without it the
        // string would end after "new".
        const std::string bytes("new\0bytes", 9);
        auto written = WriteFileAtomically(file, bytes, options);
        ASSERT_TRUE(written.Ok()) << written.error;
        EXPECT_EQ(written.failedAt, AtomicWriteStep::None);
        EXPECT_EQ(ReadFileBytes(file), bytes) << "no tail of the old content survives";
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"data.bin"});
    }
}

TEST(AtomicFileTest, CreatesTheMissingFolderUnlessAskedNotTo) {
    TempDir dir;
    const fs::path file = dir / "a/b/data.bin";
    // Two folder levels are missing and both are created.
    ASSERT_TRUE(WriteFileAtomically(file, std::string_view("x")).Ok());
    EXPECT_EQ(ReadFileBytes(file), "x");

    const fs::path elsewhere = dir / "missing/data.bin";
    auto written = WriteFileAtomically(elsewhere, std::string_view("x"), {.createFolder = false});
    // With folder creation off, the missing folder is noticed when the temporary file is opened.
    // The step is therefore Write, not Folder, and the message names the file with the default
    // ".tmp" suffix.
    EXPECT_EQ(written.failedAt, AtomicWriteStep::Write);
    EXPECT_NE(written.error.find((dir / "missing/data.bin.tmp").string()), std::string::npos)
        << written.error;
    EXPECT_FALSE(written.reason.empty());
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(AtomicFileTest, AFolderThatIsAFileFailsAndNamesIt) {
    TempDir dir;
    dir.Write("plain", "a file, not a folder");
    auto written = WriteFileAtomically(dir / "plain/data.bin", std::string_view("x"));
    // Folder creation is on by default and fails because "plain" is a regular file, so nothing
    // gets as far as the temporary file.
    EXPECT_EQ(written.failedAt, AtomicWriteStep::Folder);
    EXPECT_NE(written.error.find("cannot create folder " + (dir / "plain").string()), std::string::npos)
        << written.error;
    EXPECT_EQ(ReadFileBytes(dir / "plain"), "a file, not a folder");
}

TEST(AtomicFileTest, AFailedWriteLeavesTheOldDestinationAndNamesTheFile) {
    TempDir dir;
    const fs::path file = dir.Write("data.bin", "old");
    // The temporary file's name is taken by a folder: it cannot be opened for writing.
    fs::create_directory(dir / "data.bin.tmp");
    // The default suffix makes the temporary name data.bin.tmp, the one now taken by the folder.
    // The destination is not touched before the rename, so the old bytes remain.
    auto written = WriteFileAtomically(file, std::string_view("new"));
    EXPECT_EQ(written.failedAt, AtomicWriteStep::Write);
    // The message is made of the action, the path and the reason, so callers can show error alone
    // or build their own text from reason.
    EXPECT_EQ(written.error, "cannot write " + (dir / "data.bin.tmp").string() + ": " + written.reason);
    EXPECT_FALSE(written.reason.empty());
    EXPECT_EQ(ReadFileBytes(file), "old");
}

TEST(AtomicFileTest, AFailedRenameRemovesTheTemporaryFileAndNamesTheDestination) {
    TempDir dir;
    // A folder with content cannot be replaced by a file.
    dir.Write("data.bin/keep", "kept");
    auto written = WriteFileAtomically(dir / "data.bin", std::string_view("new"), {.tempSuffix = ".part"});
    EXPECT_EQ(written.failedAt, AtomicWriteStep::Rename);
    EXPECT_EQ(written.error, "cannot replace " + (dir / "data.bin").string() + ": " + written.reason);
    // The temporary file had been written in full by the time the rename failed, so the cleanup
    // has to remove it.
    EXPECT_FALSE(fs::exists(dir / "data.bin.part"));
    EXPECT_EQ(ReadFileBytes(dir / "data.bin/keep"), "kept");
}

}  // namespace
