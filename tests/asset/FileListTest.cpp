// The file list read in place against the record reader: the same bytes are
// accepted with the same values and refused with the same reason, and the path
// map built from either answers alike.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/records/AssetPathMaper.h"
#include "framework/records/BinaryFileTools.h"
#include "framework/records/FileList.h"
#include "tests/asset/Hex.h"
#include "tests/asset/RecordGen.h"

using Framework::Asset::ABFileInfo;
using Framework::Asset::AssetPathMaper;
using Framework::Asset::BinaryFileTools;
using Framework::Asset::FileList;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A value in EMBER_PROPERTY_SEED replaces the fixed default, so a failing run can be repeated with
// the seed its trace printed. The text is read as decimal, and strtoul turns text without leading
// digits into 0, which then is the seed.
std::uint32_t Seed() {
    if (const char* s = std::getenv("EMBER_PROPERTY_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    return 20241225u;
}

// Both readers over the same bytes; failures must agree on the reason.
void ExpectSameReading(const Bytes& data, const std::string& what) {
    // The record reader is the reference here: its verdict, reason and values are what both forms
    // of FileList::TryRead are held to.
    std::vector<ABFileInfo> records;
    std::string recordError;
    const bool recordOk = BinaryFileTools::TryGetABFileInfos(data, records, &recordError);
    FileList list;
    std::string listError;
    const bool listOk = FileList::TryRead(BinaryFileTools::ByteSpan(data), list, &listError);
    // At most one reader refused when this fails, so the message picks that reader's text:
    // listError if the records were accepted, recordError otherwise.
    ASSERT_EQ(listOk, recordOk) << what << ": " << (recordOk ? listError : recordError);
    if (!recordOk) {
        EXPECT_EQ(listError, recordError) << what;
        EXPECT_TRUE(list.Empty()) << what;
        // Two matching refusals end the comparison, since there are no values left to compare.
        return;
    }
    ASSERT_EQ(list.Size(), records.size()) << what;
    ASSERT_EQ(list.Infos(), records) << what;
    FileList moved;
    // The second form of TryRead takes over a vector, so it gets its own copy; data is const and
    // callers go on using it.
    Bytes copy = data;
    ASSERT_TRUE(FileList::TryRead(std::move(copy), moved)) << what;
    ASSERT_EQ(moved.Infos(), records) << what;
}

// A list whose strings are given as raw bytes behind their lengths.
Bytes RawList(const std::vector<std::pair<std::string, std::vector<std::string>>>& entries) {
    // The bytes follow the order the reader expects: list marker, 32-bit count, then one record
    // per entry. Fields not set here keep their defaults, so a case differs from another only in
    // bundle names and asset paths.
    Bytes data;
    BinaryFileTools::ToBytes(data, BinaryFileTools::FLAG_AB_FILE_INFOS);
    BinaryFileTools::ToBytes(data, static_cast<std::int32_t>(entries.size()));
    for (const auto& [name, paths] : entries) {
        ABFileInfo info;
        info.ABName = name;
        info.DownloadInfo.HashCode = "h";
        info.LoadInfo.AssetPaths = paths;
        BinaryFileTools::ToBytes(data, info);
    }
    return data;
}

}  // namespace

TEST(FileList, ReadsWhatTheRecordReaderReads) {
    const std::uint32_t seed = Seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TestSupport::RecordGen gen(seed);
    for (int i = 0; i < 300; ++i) {
        // A list may have no records at all, so the empty list is part of the random runs too.
        std::vector<ABFileInfo> infos(static_cast<std::size_t>(gen.Int(0, 10)));
        for (auto& e : infos)
            e = gen.FileInfo();
        Bytes data;
        BinaryFileTools::ToBytes(data, infos);
        // Zero to six stray bytes follow the list. The test does not say whether they are allowed,
        // only that both readers treat them alike.
        Bytes trailing = gen.Bytes(6);
        data.insert(data.end(), trailing.begin(), trailing.end());
        ExpectSameReading(data, "list " + std::to_string(i));
        // An ASSERT inside ExpectSameReading leaves only that function, so the failure has to be
        // checked here to stop the loop; otherwise one fault would be reported for hundreds of
        // lists.
        if (HasFailure()) return;

        // Cuts and flipped bytes: refused for the same reason, or read alike.
        Bytes cut(data.begin(), data.begin() + gen.Int(0, static_cast<int>(data.size()) - 1));
        // The cut may fall within the trailing bytes and leave the list itself whole, so agreement
        // is expected rather than refusal.
        ExpectSameReading(cut, "cut of list " + std::to_string(i));
        for (int m = 0; m < 8; ++m) {
            Bytes mutant = data;
            // One to three bytes are overwritten. Positions can repeat and a new value can equal
            // the old one, so a mutant may still be the original list.
            for (int k = gen.Int(1, 3); k > 0; --k)
                mutant[static_cast<std::size_t>(gen.Int(0, static_cast<int>(mutant.size()) - 1))] =
                    static_cast<std::uint8_t>(gen.Int(0, 255));
            ExpectSameReading(mutant, "mutant " + std::to_string(m) + " of list " + std::to_string(i));
        }
        if (HasFailure()) return;
    }
}

TEST(FileList, EdgeCasesOfTheEncoding) {
    struct Case {
        const char* name;
        Bytes data;
    };
    // Counts and lengths are four bytes, low byte first: ff ff ff ff is -1, fe ff ff ff is -2, and
    // 01 00 00 00 with nothing behind it promises a record that is not there. The loop below asks
    // only for agreement between the readers, so a case does not record which outcome is expected.
    const Case cases[] = {
        {"empty input", {}},
        {"marker only", TestSupport::Hex("\"ABFIS\"")},
        {"empty list", TestSupport::Hex("\"ABFIS\" 00 00 00 00")},
        {"negative count", TestSupport::Hex("\"ABFIS\" ff ff ff ff")},
        {"count beyond the bytes", TestSupport::Hex("\"ABFIS\" 01 00 00 00")},
        {"wrong marker", TestSupport::Hex("\"ABFIX\" 00 00 00 00")},
        // Negative string lengths read as empty strings; a negative array count
        // is refused.
        {"negative lengths",
         TestSupport::Hex("\"ABFIS\" 01 00 00 00 \"ABFI\" ff ff ff ff 80 00 00 80 00 00 00 00 02 00 00 00 "
                          "\"ABFDI\" 00 00 00 00 00 00 00 00 fe ff ff ff \"ABFLI\" 01 00 00 00 ff ff ff ff "
                          "00 00 00 00")},
        {"negative array count",
         TestSupport::Hex("\"ABFIS\" 01 00 00 00 \"ABFI\" 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                          "\"ABFDI\" 00 00 00 00 00 00 00 00 00 00 00 00 \"ABFLI\" ff ff ff ff 00 00 00 00 "
                          "00 00 00 00 00 00 00 00")},
        {"ill-formed text in every field",
         RawList(
             {{"a\xff.ab", {"ok/path", "bad\xc3(", "\xed\xa0\x80tail", "fine"}}, {"b.ab", {"\xf0\x9f"}}})},
    };
    for (const auto& c : cases)
        ExpectSameReading(c.data, c.name);
}

TEST(FileList, MapOverTheListAnswersAsTheRecordMap) {
    // Ill-formed paths are looked up in their decoded form, in the array that
    // had to be written again and in the ones that did not.
    const Bytes data = RawList({{"ui/a.ab", {"assets/ui/a.png", "assets/ui/\xff.png", "assets/ui/c.png"}},
                                {"ui/b.ab", {"assets/ui/b.png"}},
                                {"ui/\xc3.ab", {"assets/ui/d.png"}}});
    std::vector<ABFileInfo> records;
    ASSERT_TRUE(BinaryFileTools::TryGetABFileInfos(data, records));
    FileList list;
    ASSERT_TRUE(FileList::TryRead(BinaryFileTools::ByteSpan(data), list));
    // The list is moved into the map and must not be used after this line; the records are passed
    // as an lvalue because the loop at the end still needs them.
    const AssetPathMaper fromList(std::move(list));
    const AssetPathMaper fromRecords(records);
    // Three paths in the first bundle and one in each of the others make five, so a path with an
    // ill-formed byte counts like any other.
    EXPECT_EQ(fromList.AssetCount(), 5u);
    EXPECT_EQ(fromList.BundleCount(), fromRecords.BundleCount());
    // The bytes ef bf bd are U+FFFD, the replacement character that stands for the ill-formed ff
    // once decoded. Both spellings are asked for, along with changed capitals and one path that no
    // bundle holds.
    const char* const queries[] = {"assets/ui/a.png",    "Assets/UI/\xef\xbf\xbd.png",
                                   "assets/ui/\xff.png", "ASSETS/UI/C.PNG",
                                   "assets/ui/b.png",    "assets/ui/d.png",
                                   "assets/ui/e.png"};
    for (const char* q : queries) {
        // No bundle is named "-", so a string that still holds it after the call marks a miss. The
        // string_view form is then checked against that result.
        std::string a = "-", b = "-";
        EXPECT_EQ(fromList.TryGetBundleName(q, a), fromRecords.TryGetBundleName(q, b)) << q;
        EXPECT_EQ(a, b) << q;
        std::string_view view;
        EXPECT_EQ(fromList.TryGetBundleName(q, view), a != "-") << q;
        if (a != "-") {
            EXPECT_EQ(view, a) << q;
        }
    }
    // The names come from the records as read, so the third bundle is looked up by its decoded
    // name, not by the raw c3 byte written above.
    for (const ABFileInfo& r : records) {
        EXPECT_EQ(fromList.GetAssetBundleInfo(r.ABName), r);
        EXPECT_EQ(fromList.GetAssetBundleLocation(r.ABName), r.Location);
    }
    // An unknown bundle name has no default location; the call has to throw.
    EXPECT_THROW(fromList.GetAssetBundleLocation("ui/none.ab"), std::out_of_range);
}
