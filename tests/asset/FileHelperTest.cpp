// The file helper: sizes whatever the locale, paths, the short MD5 form, and
// whole-file reads on the calling thread and on a worker.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <locale>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "framework/asset/FileHelper.h"
#include "tests/support/TempDir.h"

using Framework::IO::FileHelper;

namespace {

// Pins down the exact text and bytes that FileHelper returns, first for its pure conversions
// (sizes, extensions, paths, hashes) and then for reads of real files. The conversion tests are
// mostly tables with a trace per row, so a failure names its input. Two of them touch process-wide
// state: the locale test puts its change back before checking, and the path test sets the data
// folder before converting. The read tests share a fixture with a temporary folder and a running
// engine, and compare blocking reads with the task-based ones.
TEST(FileHelperTest, SizesInEachFormat) {
    struct Case {
        std::uint64_t size;
        const char* format;
        const char* text;
    };
    // Units step by 1024. K and M always show two decimals, so 1536 / 1024 gives 1.50KB, while G
    // and T drop trailing zeros: 1610612736 / 1073741824 gives 1.5GB and not 1.50GB.
    const Case cases[] = {
        {0, "B", "0B"},           {1536, "B", "1536B"},       {1536, "K", "1.50KB"},
        {1048576, "M", "1.00MB"}, {1048576, "X", "1.00MB"},  // an unknown format is "M"
        {1048576, "", "1.00MB"},  {1610612736, "G", "1.5GB"}, {1099511627776ull, "T", "1TB"},
        {5, "K", "0.00KB"},       {1023, "K", "1.00KB"},  // 0.999 rounds to two decimals
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + c.format);
        EXPECT_EQ(FileHelper::GetFileSize(c.size, c.format), c.text);
    }
}

TEST(FileHelperTest, AutomaticFormatPicksTheLargestUnitReached) {
    struct Case {
        std::uint64_t size;
        const char* text;
    };
    // The unit is chosen from the byte count before rounding. 1048575 is one byte short of a
    // megabyte, so it stays in KB, and 1023.999 then rounds up to 1024.00KB.
    const Case cases[] = {
        {0, "0B"},
        {1023, "1023B"},
        {1024, "1.00KB"},
        {1048575, "1024.00KB"},
        {1048576, "1.00MB"},
        {1073741824, "1GB"},
        {1099511627776ull * 3, "3TB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(FileHelper::GetFileSizeAutoFormat(c.size), c.text);
    }
    // The signed overload converts to unsigned first.
    EXPECT_EQ(FileHelper::GetFileSizeAutoFormat(std::int64_t{2048}), "2.00KB");
    // As an unsigned value -1 wraps to the largest 64-bit number, so both calls must give the same
    // text instead of a negative size.
    EXPECT_EQ(FileHelper::GetFileSizeAutoFormat(std::int64_t{-1}),
              FileHelper::GetFileSizeAutoFormat(UINT64_MAX));
}

// A C++ locale whose numbers use a decimal comma (always available, unlike
// the system's named locales).
struct CommaDecimals : std::numpunct<char> {
    // With this facet installed, a stream that follows the global locale would write 1,50 where
    // the test expects 1.50.
    char do_decimal_point() const override { return ','; }
};

TEST(FileHelperTest, TheDecimalSeparatorIsAPointInEveryLocale) {
    // The locale takes ownership of the facet, so the new needs no delete. The call returns the
    // locale it replaces, which is kept for restoring below.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    // The C library's locale too, when the system has one with a decimal comma.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    // setlocale returns null for a locale that is not installed, so the loop stops at the first
    // one that takes effect. If none does, only the C++ locale is put to the test.
    for (const char* n : names)
        if (std::setlocale(LC_NUMERIC, n)) break;
    // The texts are made while the comma locales are active but compared only after both are
    // reset, so the checks and their failure output run under normal settings.
    const std::string k = FileHelper::GetFileSize(1536, "K");
    const std::string m = FileHelper::GetFileSizeAutoFormat(std::uint64_t{1572864});
    const std::string g = FileHelper::GetFileSize(1610612736, "G");
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(previous);
    EXPECT_EQ(k, "1.50KB");
    EXPECT_EQ(m, "1.50MB");
    EXPECT_EQ(g, "1.5GB");
}

TEST(FileHelperTest, ExtensionsAndSeparators) {
    struct Case {
        const char* path;
        const char* extension;
    };
    // The extension keeps its dot, is lower-cased and starts at the last dot of the file name:
    // a.tar.GZ gives .gz. A dot in a folder name does not count, and a name ending in a dot has no
    // extension.
    const Case cases[] = {
        {"a/B.TXT", ".txt"},     {"a.b/c", ""}, {"file.", ""},
        {"x\\y\\Z.Lua", ".lua"}, {"noext", ""}, {"dir/.hidden", ".hidden"},
        {"a.tar.GZ", ".gz"},     {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileHelper::GetFileExtension(c.path), c.extension);
    }
    EXPECT_EQ(FileHelper::FormatToEnginePath("a\\b\\c/d"), "a/b/c/d");
    EXPECT_EQ(FileHelper::FormatToSysFilePath("a/b\\c/d"), "a\\b\\c\\d");
}

TEST(FileHelperTest, FullPathsInsideTheDataFolderBecomeAssetPaths) {
    // Has to come before the conversions, which measure each path against this folder.
    Engine::Application::SetDataPath("/tmp/game/data");
    struct Case {
        const char* full;
        // Empty for a path outside the data folder. /tmp/game/database begins with the same
        // characters as the folder but is a different one, so a plain prefix match would wrongly
        // accept it.
        std::optional<std::string> asset;
    };
    const Case cases[] = {
        {"/tmp/game/data/AssetsPackages/ui/a.png", std::string("Assets/AssetsPackages/ui/a.png")},
        {"\\tmp\\game\\data\\x\\y.txt", std::string("Assets/x/y.txt")},
        {"/tmp/game/data", std::string("Assets")},
        // Only the leading folder is stripped, once.
        {"/tmp/game/data/tmp/game/data/z.txt", std::string("Assets/tmp/game/data/z.txt")},
        {"/tmp/game/database/z.txt", std::nullopt},
        {"/elsewhere/data/z.txt", std::nullopt},
        {"relative/tmp/game/data/z.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full);
        EXPECT_EQ(FileHelper::FullPathToAssetPath(c.full), c.asset);
    }
}

TEST(FileHelperTest, HashesUseTheShortHexForm) {
    struct Case {
        std::string data;
        const char* hash;
    };
    // Each byte is written in hex without a leading zero, so the text can be shorter than 32
    // characters. For the empty input the bytes 00, 04 and 09 become 0, 4 and 9, which leaves 29.
    // The last digest has no byte below 10 hex and keeps its full length.
    const Case cases[] = {
        {"", "d41d8cd98f0b24e980998ecf8427e"},       // d41d8cd98f00b204e9800998ecf8427e
        {"abc", "90150983cd24fb0d6963f7d28e17f72"},  // 900150983cd24fb0d6963f7d28e17f72
        {"a", "cc175b9c0f1b6a831c399e269772661"},    // 0cc175b9c0f1b6a831c399e269772661
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(FileHelper::GetBytesHash(std::vector<std::uint8_t>(c.data.begin(), c.data.end())), c.hash);
        EXPECT_EQ(FileHelper::GetTextHash(c.data), c.hash);
    }
}

TEST(FileHelperTest, TextHashesHashTheEncodedBytes) {
    using E = FileHelper::Encoding;
    // Builds the expected hash from hand-written bytes, so the table shows the encoding itself and
    // not an opaque digest.
    auto hashOf = [](std::initializer_list<std::uint8_t> bytes) {
        return FileHelper::GetBytesHash(std::vector<std::uint8_t>(bytes));
    };
    struct Case {
        const char* text;
        E encoding;
        std::string expected;
    };
    // 中 is U+4E2D, hence 2D 4E in little-endian and 4E 2D in big-endian order. ASCII cannot hold
    // it and hashes a question mark instead. The emoji lies beyond 16 bits and takes the surrogate
    // pair D83D DE00. No byte-order mark is hashed.
    const Case cases[] = {
        {"A中", E::UTF8, hashOf({0x41, 0xE4, 0xB8, 0xAD})},
        {"A中", E::UTF16LE, hashOf({0x41, 0x00, 0x2D, 0x4E})},
        {"A中", E::UTF16BE, hashOf({0x00, 0x41, 0x4E, 0x2D})},
        {"A中", E::UTF32LE, hashOf({0x41, 0, 0, 0, 0x2D, 0x4E, 0, 0})},
        {"A中", E::ASCII, hashOf({0x41, '?'})},
        {"é", E::Latin1, hashOf({0xE9})},
        {"😀", E::UTF16LE, hashOf({0x3D, 0xD8, 0x00, 0xDE})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FileHelper::GetTextHash(c.text, c.encoding), c.expected);
    }
    EXPECT_EQ(FileHelper::EncodingFromName("Unicode"), E::UTF16LE);
    EXPECT_EQ(FileHelper::EncodingFromName("BigEndianUnicode"), E::UTF16BE);
    EXPECT_EQ(FileHelper::EncodingFromName("utf-8"), E::UTF8);
    // An unknown name yields no value; it does not fall back to UTF-8.
    EXPECT_EQ(FileHelper::EncodingFromName("klingon"), std::nullopt);
}

class FileReadTest : public ::testing::Test {
protected:
    TestSupport::TempDir _dir{"ember-filehelper"};
    // Declared after the folder, so it is destroyed first and the engine is gone before the files
    // are removed.
    Engine::Runtime _runtime;
};

TEST_F(FileReadTest, ReadsWholeFilesAndTellsAMissingOne) {
    auto path = _dir.Write("a.txt",
                           "\xEF\xBB\xBF"
                           "文本");
    EXPECT_EQ(FileHelper::ReadText(path.string()), "文本");
    // Three bytes of byte-order mark plus two characters of three bytes each. ReadBytes keeps the
    // mark, while ReadText strips it.
    EXPECT_EQ(FileHelper::ReadBytes(path.string()).size(), 9u);
    // The length is given because the data ends in a zero byte that a C string would lose. The
    // mark FF FE makes ReadText decode 41 00 as UTF-16 little-endian.
    auto utf16 = _dir.Write("b.txt", std::string("\xFF\xFE\x41\x00", 4));
    EXPECT_EQ(FileHelper::ReadText(utf16.string()), "A");
    try {
        FileHelper::ReadBytes((_dir / "missing.txt").string());
        FAIL() << "no error for a missing file";
    } catch (const std::filesystem::filesystem_error& e) {
        // Error codes compare by category as well as value, so the exception must carry the
        // generic code.
        EXPECT_EQ(e.code(), std::make_error_code(std::errc::no_such_file_or_directory));
    }
}

TEST_F(FileReadTest, AsynchronousReadsRunOnAWorkerAndCarryTheirError) {
    auto path = _dir.Write("c.bin", std::string("\x00\x01\x02", 3));
    auto bytes = FileHelper::AsyncReadBytes(path.string());
    auto text = FileHelper::AsyncReadText(path.string());
    // No error reaches the caller at the call.
    Engine::Task<std::vector<std::uint8_t>> missing;
    EXPECT_NO_THROW(missing = FileHelper::AsyncReadBytes((_dir / "missing.bin").string()));
    auto missingText = FileHelper::AsyncReadText((_dir / "missing.txt").string());
    EXPECT_EQ(bytes.Result(), (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_EQ(text.Result(), std::string("\x00\x01\x02", 3));
    // Status is only meaningful to compare once the task has finished, so the test waits first.
    missing.Wait();
    EXPECT_EQ(missing.Status(), Engine::TaskStatus::Faulted);
    EXPECT_THROW(missing.Result(), std::filesystem::filesystem_error);
    // No Wait comes before this one: Result alone must deliver the worker's exception, with its
    // type intact.
    EXPECT_THROW(missingText.Result(), std::filesystem::filesystem_error);
}

}  // namespace
