// Byte layout of the records, reader edge cases, and the refusal of counts and
// lengths that the data cannot hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "framework/records/BinaryFileTools.h"
#include "tests/support/AllocationProbe.h"
#include "tests/asset/Hex.h"

using Framework::Asset::ABFileDownloadInfo;
using Framework::Asset::ABFileInfo;
using Framework::Asset::ABFileLoadInfo;
using Framework::Asset::ABLocationType;
using Framework::Asset::BinaryFileTools;
using Framework::Asset::BinaryFlag;
using Framework::Asset::BinaryReadError;
using Framework::Core::ApkConfigInfo;
using TestSupport::Hex;
using TestSupport::ToHex;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds a record in which all strings and arrays hold something, so a cut or a changed byte can
// land in any field. The Chinese characters take three bytes each in UTF-8, so the 8-character
// bundle name is 12 bytes long. Written out, the record takes 200 bytes: 36 up to the nested
// download part, 49 for that part and 115 for the load part.
ABFileInfo SampleInfo() {
    ABFileInfo info;
    info.ABName = "ui/主城.ab";
    info.VariantName = "hd";
    info.UserData = {0x00, 0xff};
    info.Location = ABLocationType::Must;
    info.DownloadInfo = {7, 0xCAFEBABE, "0123456789abcdef0123456789abcdef"};
    info.LoadInfo.AssetPaths = {"assets/assetspackages/ui/主城/主城.prefab",
                                "assets/assetspackages/ui/a.png"};
    info.LoadInfo.AllDependencies = {"scripts/base.ab"};
    return info;
}

// Serialises one value into a fresh buffer. ToBytes appends to what it is given, so starting from
// an empty vector makes the result exactly the bytes of this value, and its size can be used as an
// offset in the tests below.
template <typename T>
Bytes Write(const T& value) {
    Bytes data;
    BinaryFileTools::ToBytes(data, value);
    return data;
}

}  // namespace

TEST(BinaryFileToolsWriter, PrimitivesAndSmallRecordsAreByteExact) {
    // The overload of ToBytes is picked by the argument type, so the lambdas spell out
    // std::int32_t{}, std::uint32_t{} or Bytes{}. A different type there could test another layout
    // without any compile error.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> write;
        const char* expected;
    };
    // In the expected column, pairs of digits are bytes in hex and text in quotes stands for its
    // own characters. Lengths and counts are four little-endian bytes, so "ab" gives 02 00 00 00
    // and then 61 62. Flags are the exception: they are written bare, with no length and no end
    // mark.
    const Case cases[] = {
        {"int32 zero", [](Bytes& d) { BinaryFileTools::ToBytes(d, std::int32_t{0}); }, "00 00 00 00"},
        {"int32 little-endian", [](Bytes& d) { BinaryFileTools::ToBytes(d, std::int32_t{0x12345678}); },
         "78 56 34 12"},
        {"int32 minus one", [](Bytes& d) { BinaryFileTools::ToBytes(d, std::int32_t{-1}); }, "ff ff ff ff"},
        {"int32 minimum",
         [](Bytes& d) { BinaryFileTools::ToBytes(d, std::numeric_limits<std::int32_t>::min()); },
         "00 00 00 80"},
        {"uint32 above int32 range", [](Bytes& d) { BinaryFileTools::ToBytes(d, std::uint32_t{0xFFFFFFFE}); },
         "fe ff ff ff"},
        {"two-letter string", [](Bytes& d) { BinaryFileTools::ToBytes(d, "ab"); }, "02 00 00 00 61 62"},
        {"empty string", [](Bytes& d) { BinaryFileTools::ToBytes(d, std::string()); }, "00 00 00 00"},
        {"string length counts UTF-8 bytes", [](Bytes& d) { BinaryFileTools::ToBytes(d, "资源"); },
         "06 00 00 00 e8 b5 84 e6 ba 90"},
        {"byte array",
         [](Bytes& d) {
             BinaryFileTools::ToBytes(d, Bytes{0x00, 0xff});
         },
         "02 00 00 00 00 ff"},
        {"empty byte array", [](Bytes& d) { BinaryFileTools::ToBytes(d, Bytes{}); }, "00 00 00 00"},
        {"string array",
         [](Bytes& d) {
             BinaryFileTools::ToBytes(d, std::vector<std::string>{"a", ""});
         },
         "02 00 00 00 01 00 00 00 61 00 00 00 00"},
        {"flag has no length or terminator",
         [](Bytes& d) { BinaryFileTools::ToBytes(d, BinaryFlag("ABFI")); }, "\"ABFI\""},
        {"empty flag writes nothing", [](Bytes& d) { BinaryFileTools::ToBytes(d, BinaryFlag("")); }, ""},
        {"empty list", [](Bytes& d) { BinaryFileTools::ToBytes(d, std::vector<ABFileInfo>{}); },
         "41 42 46 49 53 00 00 00 00"},
        {"download info",
         [](Bytes& d) {
             // The values show order and byte order together: -2 becomes fe ff ff ff, 0x01020304
             // becomes 04 03 02 01, and the one-letter hash follows its length of 1. No padding
             // stands between the flag and the first number, although the flag is five bytes long.
             BinaryFileTools::ToBytes(d, ABFileDownloadInfo{-2, 0x01020304, "h"});
         },
         "\"ABFDI\" fe ff ff ff 04 03 02 01 01 00 00 00 \"h\""},
        {"load info",
         [](Bytes& d) {
             BinaryFileTools::ToBytes(d, ABFileLoadInfo{{"a"}, {}});
         },
         "\"ABFLI\" 01 00 00 00 01 00 00 00 \"a\" 00 00 00 00"},
        {"channel configuration",
         [](Bytes& d) {
             // The number 8200 is 0x2008, so it appears as 08 20 00 00. The two numbers sit
             // between the two strings, and their different values would expose a swap.
             BinaryFileTools::ToBytes(d, ApkConfigInfo{"h", 8200, 7, "pc"});
         },
         "\"ACI\" 01 00 00 00 \"h\" 08 20 00 00 07 00 00 00 02 00 00 00 \"pc\""},
        {"writers append",
         [](Bytes& d) {
             // Both calls use the same buffer. Had the second one cleared it, the first four bytes
             // would be gone and only the five bytes of "x" with its length would be left instead
             // of nine.
             BinaryFileTools::ToBytes(d, std::int32_t{1});
             BinaryFileTools::ToBytes(d, "x");
         },
         "01 00 00 00 01 00 00 00 \"x\""},
    };
    for (const auto& c : cases) {
        Bytes data;
        c.write(data);
        // Both sides are turned into the same hex text, so quotes and spacing in the expected
        // column do not matter, and a failure prints readable bytes instead of a vector dump.
        EXPECT_EQ(ToHex(data), ToHex(Hex(c.expected))) << c.name;
    }
}

TEST(BinaryFileToolsWriter, FileInfoRecordNestsTheOtherTwoInOrder) {
    // The empty variant and hash still take four bytes each for their zero length, so the layout
    // has no optional fields. BuiltIn is stored as the number 2 in four bytes, right after the
    // user data and before the nested download flag.
    ABFileInfo info;
    info.ABName = "a.ab";
    info.VariantName = "";
    info.UserData = {9};
    info.Location = ABLocationType::BuiltIn;
    info.DownloadInfo = {1, 2, ""};
    info.LoadInfo = {{"p"}, {"d.ab"}};
    const Bytes expected =
        Hex("\"ABFI\" 04 00 00 00 \"a.ab\" 00 00 00 00 01 00 00 00 09 02 00 00 00"
            " \"ABFDI\" 01 00 00 00 02 00 00 00 00 00 00 00"
            " \"ABFLI\" 01 00 00 00 01 00 00 00 \"p\" 01 00 00 00 04 00 00 00 \"d.ab\"");
    EXPECT_EQ(ToHex(Write(info)), ToHex(expected));

    Bytes list = Write(std::vector<ABFileInfo>{info, info});
    Bytes header = Hex("\"ABFIS\" 02 00 00 00");
    // The size has to be asserted first, because std::equal with three iterators trusts the list
    // to be long enough. One record is 68 bytes here, so the list is 9 + 2 * 68 = 145 bytes.
    ASSERT_EQ(list.size(), header.size() + 2 * expected.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), list.begin()));
    // The list header is the five flag bytes plus a four-byte count, so the first record starts at
    // 9 and the second at 9 + 68 = 77. The records follow each other with no separator.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), list.begin() + 9));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), list.begin() + 9 + expected.size()));
}

TEST(BinaryFileToolsReader, StringsFollowTheirLength) {
    struct Case {
        const char* bytes;
        std::size_t start;
        bool ok;
        std::string value;
        std::size_t end;  // index afterwards (the start when it throws)
    };
    // A negative length such as fb ff ff ff (-5) is not an error for strings: it reads as empty
    // and moves the index by 4 only. The length counts raw bytes, not decoded ones, so 61 ff 62
    // ends at 7 although the decoded text is five bytes long. That expected text is split into two
    // literals because a following b would otherwise be taken as one more digit of the \xBD
    // escape.
    const Case cases[] = {
        {"02 00 00 00 61 62", 0, true, "ab", 6},
        {"00 00 00 00 61", 0, true, "", 4},
        {"fb ff ff ff 61 62", 0, true, "", 4},  // negative length: empty, only the length consumed
        {"00 00 00 80", 0, true, "", 4},
        {"ff ff 01 00 00 00 7a", 2, true, "z", 7},
        {"03 00 00 00 61 62", 0, false, "", 0},  // one byte short
        {"ff ff ff 7f 61", 0, false, "", 0},     // length far past the end
        {"02 00 00", 0, false, "", 0},           // the length itself is cut
        {"02 00 00 00 61 62", 7, false, "", 7},  // start past the end
        {"03 00 00 00 61 ff 62", 0, true,
         "a\xEF\xBF\xBD"
         "b",
         7},
        {"06 00 00 00 e8 b5 84 e6 ba 90", 0, true, "资源", 10},
        {"03 00 00 00 ef bb bf", 0, true, "\xEF\xBB\xBF", 7},  // a byte-order mark is text like any other
    };
    for (const auto& c : cases) {
        const Bytes data = Hex(c.bytes);
        std::size_t index = c.start;
        if (c.ok) {
            EXPECT_EQ(BinaryFileTools::GetString(data, index), c.value) << c.bytes;
        } else {
            EXPECT_THROW(BinaryFileTools::GetString(data, index), BinaryReadError) << c.bytes;
        }
        // This runs after both branches. When the reader throws, the index must still be the start
        // value, which is what lets a caller report or retry from the same place.
        EXPECT_EQ(index, c.end) << c.bytes;
    }
}

TEST(BinaryFileToolsReader, ArraysRefuseNegativeAndOversizedCounts) {
    struct Case {
        const char* bytes;
        bool ok;
        std::vector<std::string> strings;  // for GetStrings
        std::size_t end;
    };
    // Unlike a string length, a negative count is an error here. Two strings need at least 8 bytes
    // for their lengths alone, so a count of 2 with 4 bytes left is refused. In the last case the
    // count is fine and the string inside is too long, yet the index goes back to 0, the start of
    // the array, and not to the start of that string.
    const Case stringCases[] = {
        {"00 00 00 00", true, {}, 4},
        {"02 00 00 00 01 00 00 00 \"a\" 00 00 00 00", true, {"a", ""}, 13},
        {"ff ff ff ff", false, {}, 0},
        {"02 00 00 00 00 00 00 00", false, {}, 0},  // two strings cannot fit in 4 bytes
        {"01 00 00 00 05 00 00 00 \"abc\"", false, {}, 0},
    };
    for (const auto& c : stringCases) {
        const Bytes data = Hex(c.bytes);
        std::size_t index = 0;
        if (c.ok) {
            EXPECT_EQ(BinaryFileTools::GetStrings(data, index), c.strings) << c.bytes;
        } else {
            EXPECT_THROW(BinaryFileTools::GetStrings(data, index), BinaryReadError) << c.bytes;
        }
        EXPECT_EQ(index, c.end) << c.bytes;
    }

    struct ByteCase {
        const char* bytes;
        bool ok;
        Bytes value;
        std::size_t end;
    };
    // The good case has one byte left over: the count of 2 takes the index from 4 to 6 and the
    // final 01 stays unread. In the last case three bytes are announced and two are there, so
    // nothing is consumed.
    const ByteCase byteCases[] = {
        {"00 00 00 00", true, {}, 4},
        {"02 00 00 00 00 ff 01", true, {0x00, 0xff}, 6},
        {"ff ff ff ff 00", false, {}, 0},
        {"03 00 00 00 00 ff", false, {}, 0},
    };
    for (const auto& c : byteCases) {
        const Bytes data = Hex(c.bytes);
        std::size_t index = 0;
        if (c.ok) {
            EXPECT_EQ(BinaryFileTools::GetBytes(data, index), c.value) << c.bytes;
        } else {
            EXPECT_THROW(BinaryFileTools::GetBytes(data, index), BinaryReadError) << c.bytes;
        }
        EXPECT_EQ(index, c.end) << c.bytes;
    }

    // Two whole numbers and one spare byte. The same four ff bytes that GetInt would give as -1
    // come out of GetUInt as 4294967295.
    const Bytes ints = Hex("ff ff ff ff 78 56 34 12 01");
    std::size_t index = 0;
    EXPECT_EQ(BinaryFileTools::GetUInt(ints, index), 0xFFFFFFFFu);
    EXPECT_EQ(BinaryFileTools::GetInt(ints, index), 0x12345678);
    EXPECT_EQ(index, 8u);
    // One byte is left at index 8, which is too short for a number. The failed read must not move
    // past it, so the index is checked again.
    EXPECT_THROW(BinaryFileTools::GetInt(ints, index), BinaryReadError);
    EXPECT_EQ(index, 8u);
}

TEST(BinaryFileToolsReader, InvalidUtf8BecomesReplacementCharacters) {
    // The three bytes are U+FFFD in UTF-8, the replacement character.
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        const char* bytes;
        std::string text;
    };
    // A broken sequence gives one replacement for the longest start that could still have become
    // valid, and then decoding goes on at the next byte. So e6 ba gives one, since a third byte
    // could have completed it. In ed a0 80 the a0 can never follow ed, so all three bytes fail on
    // their own and give three. After the unfinished c2 the 00 survives as text, and its expected
    // value needs the counted string constructor because a literal would end at the zero.
    const Case cases[] = {
        {"\"plain\"", "plain"},
        {"e4 b8 bb f0 9f 98 80 c3 a9", "主😀é"},
        {"ff", R},
        {"80 80", R + R},                // stray continuation bytes, one each
        {"c0 af", R + R},                // overlong two-byte form
        {"e0 80 80", R + R + R},         // overlong three-byte form
        {"ed a0 80", R + R + R},         // surrogate
        {"f4 90 80 80", R + R + R + R},  // past U+10FFFF
        {"e6 ba", R},                    // cut three-byte character: one replacement
        {"e6 ba 61", R + "a"},
        {"f0 9f 98", R},
        {"f0 9f 98 f0 9f 98 80", R + "😀"},
        {"c2 00", R + std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BinaryFileTools::DecodeUtf8(Hex(c.bytes)), c.text) << c.bytes;
    }
}

TEST(BinaryFileToolsReader, VerifyFlagAdvancesOnlyOnAMatch) {
    struct Case {
        const char* bytes;
        std::size_t start;
        const char* flag;
        bool match;
        std::size_t end;
    };
    // Only as many bytes as the flag has are compared, so "ABFI" also matches the front of "ABFIS"
    // and leaves the index on the S. A start past the end, 9 in three bytes of data, is a plain
    // mismatch and not an exception.
    const Case cases[] = {
        {"\"ABFIS\"", 0, "ABFIS", true, 5},
        {"\"ABFIS\"", 0, "ABFI", true, 4},
        {"\"ABFI\"", 0, "ABFIS", false, 0},  // data ends inside the flag
        {"\"ABFDI\"", 0, "ABFLI", false, 0},
        {"\"xxACI\"", 2, "ACI", true, 5},
        {"\"ACI\"", 0, "", true, 0},  // an empty flag matches without consuming
        {"", 0, "ACI", false, 0},
        {"\"ACI\"", 9, "ACI", false, 9},
    };
    for (const auto& c : cases) {
        const Bytes data = Hex(c.bytes);
        std::size_t index = c.start;
        EXPECT_EQ(BinaryFileTools::VerifyFlag(data, index, BinaryFlag(c.flag)), c.match)
            << c.bytes << " " << c.flag;
        EXPECT_EQ(index, c.end) << c.bytes << " " << c.flag;
    }
}

namespace {

// Every record kind behind one signature: read from index 0, report success.
struct RecordKind {
    const char* name;
    Bytes sample;
    // Returns whether the record was read and moves the index past it on success. The list and
    // configuration readers take no index, so their lambdas leave it alone and an index check on
    // them holds trivially.
    std::function<bool(const Bytes&, std::size_t&)> read;
};

// Samples come from the writers themselves, so a change of layout that is made on both sides needs
// no edit here. The readers get a fresh output object on each call, which keeps one attempt from
// affecting the next.
std::vector<RecordKind> RecordKinds() {
    ABFileInfo info = SampleInfo();
    ApkConfigInfo config{"127.0.0.1", 8200, 7, "quillmerepcgame"};
    return {
        {"download info", Write(info.DownloadInfo),
         [](const Bytes& d, std::size_t& i) {
             ABFileDownloadInfo out;
             return BinaryFileTools::TryGetABDownloadInfo(d, i, out);
         }},
        {"load info", Write(info.LoadInfo),
         [](const Bytes& d, std::size_t& i) {
             ABFileLoadInfo out;
             return BinaryFileTools::TryGetABLoadInfo(d, i, out);
         }},
        {"file info", Write(info),
         [](const Bytes& d, std::size_t& i) {
             ABFileInfo out;
             return BinaryFileTools::TryGetABfileInfo(d, i, out);
         }},
        {"file list", Write(std::vector<ABFileInfo>{info, SampleInfo()}),
         [](const Bytes& d, std::size_t&) {
             std::vector<ABFileInfo> out;
             return BinaryFileTools::TryGetABFileInfos(d, out);
         }},
        {"channel configuration", Write(config),
         [](const Bytes& d, std::size_t&) {
             ApkConfigInfo out;
             return BinaryFileTools::TryGetApkConfigInfo(d, out);
         }},
    };
}

}  // namespace

TEST(BinaryFileToolsReader, EveryTruncationOfEveryRecordReadsAsFalse) {
    for (const auto& kind : RecordKinds()) {
        std::size_t full = 0;
        // The whole sample must read first. Without this, a reader that refused everything would
        // pass the loop below.
        ASSERT_TRUE(kind.read(kind.sample, full)) << kind.name;
        // Cuts at each length from 0 to one byte short of the full size. For the 200-byte file
        // info that means 200 cuts, which fall inside flags, lengths, numbers and string contents
        // alike.
        for (std::size_t length = 0; length < kind.sample.size(); ++length) {
            Bytes cut(kind.sample.begin(), kind.sample.begin() + static_cast<std::ptrdiff_t>(length));
            std::size_t index = 0;
            EXPECT_FALSE(kind.read(cut, index)) << kind.name << " cut to " << length;
            EXPECT_EQ(index, 0u) << kind.name << " cut to " << length;
        }
    }
}

TEST(BinaryFileToolsReader, WrongRecordFlagsReadAsFalse) {
    const ABFileInfo info = SampleInfo();
    Bytes fileInfo = Write(info);
    // The file-info flag where the download flag is expected.
    Bytes swapped = fileInfo;
    // Offset of the nested download flag: 4 for the outer flag, a length plus content for the
    // name, the variant and the user data, then 4 for the location. With the sample this is 4 + 16
    // + 6 + 6 + 4 = 36. The assertion below stops the test if the layout or the sample no longer
    // agrees with this sum.
    const std::size_t downloadAt =
        4 + (4 + info.ABName.size()) + (4 + info.VariantName.size()) + (4 + info.UserData.size()) + 4;
    ASSERT_EQ(std::string(swapped.begin() + downloadAt, swapped.begin() + downloadAt + 5), "ABFDI");
    // Four bytes are overwritten, which turns ABFDI into ABFII. Removing the fifth byte in the
    // next step leaves a clean ABFI followed directly by the priority, so the flag is the only
    // thing wrong with the nested part.
    std::copy_n("ABFI", 4, swapped.begin() + downloadAt);
    swapped.erase(swapped.begin() + downloadAt + 4);

    struct Case {
        const char* name;
        bool read;
    };
    // The readers run while the case table is being filled, and the loop afterwards only looks at
    // the results. Separate indexes keep each read starting at 0 whatever the others do.
    std::size_t i0 = 0, i1 = 0, i2 = 0;
    ABFileDownloadInfo download;
    ABFileLoadInfo load;
    ABFileInfo record;
    std::vector<ABFileInfo> list;
    ApkConfigInfo config;
    // The inputs are well formed apart from the flag. The lower-case one carries 16 zero bytes,
    // enough for two empty strings and two numbers, so a reader that ignored case would accept it
    // as an empty configuration.
    const Case cases[] = {
        {"file info given to the download reader",
         BinaryFileTools::TryGetABDownloadInfo(fileInfo, i0, download)},
        {"download info given to the load reader",
         BinaryFileTools::TryGetABLoadInfo(Write(info.DownloadInfo), i1, load)},
        {"nested download flag replaced", BinaryFileTools::TryGetABfileInfo(swapped, i2, record)},
        {"single record given to the list reader", BinaryFileTools::TryGetABFileInfos(fileInfo, list)},
        {"file list given to the configuration reader",
         BinaryFileTools::TryGetApkConfigInfo(Write(std::vector<ABFileInfo>{}), config)},
        {"lower-case flag", BinaryFileTools::TryGetApkConfigInfo(
                                Hex("\"aci\" 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), config)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.read) << c.name;
}

TEST(BinaryFileToolsReader, CountsAndLengthsBeyondTheDataAreRefusedBeforeAllocating) {
    auto list = [](const Bytes& d) {
        std::vector<ABFileInfo> out;
        return BinaryFileTools::TryGetABFileInfos(d, out);
    };
    auto record = [](const Bytes& d) {
        ABFileInfo out;
        std::size_t index = 0;
        return BinaryFileTools::TryGetABfileInfo(d, index, out);
    };
    auto config = [](const Bytes& d) {
        ApkConfigInfo out;
        return BinaryFileTools::TryGetApkConfigInfo(d, out);
    };
    struct Case {
        const char* name;
        Bytes data;
        std::function<bool(const Bytes&)> read;
    };
    // The largest positive int32, 0x7FFFFFFF. It gets past a check for negative values, so only a
    // comparison with the bytes that are left can refuse it.
    const std::string big = "ff ff ff 7f";
    // Outer flag, empty name and empty variant. Whatever is added next is read as the length of
    // the user data, which is how the cases below steer the big number into a chosen field.
    const std::string emptyHead = "\"ABFI\" 00 00 00 00 00 00 00 00 ";
    const Case cases[] = {
        {"9-byte list asking for 2^31-1 records", Hex("\"ABFIS\" " + big), list},
        {"list count far above the records present",
         [] {
             Bytes d = Write(std::vector<ABFileInfo>{SampleInfo()});
             // Byte 5 is the low byte of the count, right after the five-byte flag, so the count
             // goes from 1 to 200. Even the shortest possible record takes 50 bytes, so 200 of
             // them need 10000 bytes where only 200 follow the header.
             d[5] = 200;
             return d;
         }(),
         list},
        {"negative list count", Hex("\"ABFIS\" ff ff ff ff"), list},
        {"asset path array of 2^31-1 strings",
         Hex(emptyHead + "00 00 00 00 00 00 00 00 \"ABFDI\" 00 00 00 00 00 00 00 00 00 00 00 00 \"ABFLI\" " +
             big + " 00 00 00 00 00 00 00 00"),
         record},
        {"user data of 2^31-1 bytes", Hex(emptyHead + big + " 00 00 00 00"), record},
        {"bundle name of 2^31-1 bytes", Hex("\"ABFI\" " + big + " 00 00 00 00"), record},
        {"host string of 2^31-1 bytes", Hex("\"ACI\" " + big + " 00 00 00 00 00 00 00 00 00 00 00 00"),
         config},
    };
    for (const auto& c : cases) {
        bool ok = true;
        std::size_t largest = 0;
        {
            // The probe lives only around the read, and its result is copied out before the scope
            // ends. The expectations build messages of their own, and those allocations must not
            // be counted.
            TestSupport::AllocationProbe probe;
            ok = c.read(c.data);
            largest = probe.Largest();
        }
        EXPECT_FALSE(ok) << c.name;
        // Failing is not enough: a reader that reserved room first and noticed the shortage later
        // would also return false. Reserving the claimed 2^31-1 bytes, or even 200 file infos,
        // would go well over this limit.
        EXPECT_LT(largest, 4096u) << c.name;
    }
}

TEST(BinaryFileToolsReader, FailureResetsTheOutputAndKeepsThePosition) {
    Bytes data = Write(SampleInfo());
    // Dropping the last byte cuts the final dependency string, so the reader has already taken in
    // nearly the whole record when it fails. This is the hardest moment for leaving the output
    // untouched by partial data.
    data.pop_back();
    // Two foreign bytes move the record to index 2. With a start of 0, an index reset to zero
    // could not be told from one restored to where the read began.
    data.insert(data.begin(), {0xAA, 0xBB});
    ABFileInfo out = SampleInfo();
    std::size_t index = 2;
    std::string error;
    EXPECT_FALSE(BinaryFileTools::TryGetABfileInfo(data, index, out, &error));
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(out, ABFileInfo{});
    EXPECT_NE(error.find("at byte"), std::string::npos) << error;

    std::vector<ABFileInfo> list{SampleInfo()};
    // The header promises one record and the data ends there. The list held an entry before the
    // call, so finding it empty shows that a failed read clears old content as well.
    EXPECT_FALSE(BinaryFileTools::TryGetABFileInfos(Hex("\"ABFIS\" 01 00 00 00"), list, &error));
    EXPECT_TRUE(list.empty());

    ApkConfigInfo config{"h", 1, 2, "n"};
    // The error text is optional, and this call leaves it out. The reset to default values has to
    // happen without it too.
    EXPECT_FALSE(BinaryFileTools::TryGetApkConfigInfo(Hex("\"ACI\""), config));
    EXPECT_EQ(config, ApkConfigInfo{});
}

TEST(BinaryFileToolsReader, ListEdgeCases) {
    // The list starts with an entry, so that a count of 0 has something to remove. Otherwise an
    // untouched list would look the same as a correctly emptied one.
    std::vector<ABFileInfo> list{SampleInfo()};
    // Count 0 reads as an empty array.
    EXPECT_TRUE(BinaryFileTools::TryGetABFileInfos(Hex("41 42 46 49 53 00 00 00 00"), list));
    EXPECT_TRUE(list.empty());

    // Bytes after the last record are ignored; the first bad record fails the list.
    Bytes two = Write(std::vector<ABFileInfo>{SampleInfo(), SampleInfo()});
    Bytes trailing = two;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    ASSERT_TRUE(BinaryFileTools::TryGetABFileInfos(trailing, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], SampleInfo());

    Bytes badSecond = two;
    // The second record starts at 9 + 200 = 209, and its first byte is the A of the flag. The
    // message must name "entry 1" because entries are counted from zero.
    badSecond[9 + Write(SampleInfo()).size()] = 'X';  // flag of the second record
    std::string error;
    EXPECT_FALSE(BinaryFileTools::TryGetABFileInfos(badSecond, list, &error));
    EXPECT_NE(error.find("entry 1"), std::string::npos) << error;

    // A single record file read from byte 0 ends exactly at the end of the data.
    Bytes one = Write(SampleInfo());
    ABFileInfo record;
    // The index is the only sign of where a single record stopped, as this reader does not
    // complain about leftover bytes.
    std::size_t index = 0;
    ASSERT_TRUE(BinaryFileTools::TryGetABfileInfo(one, index, record));
    EXPECT_EQ(index, one.size());
    EXPECT_EQ(record, SampleInfo());
}

TEST(BinaryFileToolsReader, ForeignFileListReadsFieldForField) {
    const char* root = std::getenv("EMBER_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream in(std::filesystem::path(root) / "tests/asset/fixtures/foreign_fileInfos.bytes",
                     std::ios::binary);
    ASSERT_TRUE(in);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named data instead of a vector.
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Pins the fixture itself. If the file was replaced or had its line ends converted, this fails
    // here and not in some field comparison further down.
    ASSERT_EQ(data.size(), 482u);

    std::vector<ABFileInfo> list;
    std::string error;
    ASSERT_TRUE(BinaryFileTools::TryGetABFileInfos(data, list, &error)) << error;
    ASSERT_EQ(list.size(), 3u);

    const ABFileInfo& a = list[0];
    EXPECT_EQ(a.ABName, "scripts/base.ab");
    EXPECT_EQ(a.VariantName, "");
    EXPECT_EQ(a.UserData, (Bytes{1, 2, 255}));
    EXPECT_EQ(a.Location, ABLocationType::Must);
    EXPECT_EQ(a.DownloadInfo.Priority, 100);
    EXPECT_EQ(a.DownloadInfo.Crc, 0xDEADBEEFu);
    EXPECT_EQ(a.DownloadInfo.HashCode, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(a.LoadInfo.AssetPaths,
              (std::vector<std::string>{"assets/assetspackages/lua/base/main.lua.bytes",
                                        "assets/assetspackages/lua/base/util.lua.bytes"}));
    EXPECT_TRUE(a.LoadInfo.AllDependencies.empty());

    const ABFileInfo& b = list[1];
    EXPECT_EQ(b.ABName, "ui/主城.ab");
    EXPECT_EQ(b.VariantName, "");  // written with length -7
    EXPECT_TRUE(b.UserData.empty());
    EXPECT_EQ(b.Location, ABLocationType::BuiltIn);
    EXPECT_EQ(b.DownloadInfo.Priority, -3);
    EXPECT_EQ(b.DownloadInfo.Crc, 0u);
    EXPECT_EQ(b.DownloadInfo.HashCode, "");
    EXPECT_EQ(b.LoadInfo.AssetPaths, (std::vector<std::string>{"assets/assetspackages/ui/主城/主城.prefab"}));
    EXPECT_EQ(b.LoadInfo.AllDependencies, (std::vector<std::string>{"scripts/base.ab", "atlas/common.ab"}));

    const ABFileInfo& c = list[2];
    EXPECT_EQ(c.ABName, "atlas/common.ab");
    // The reader keeps the good letters and puts U+FFFD in place of the broken part, so one bad
    // name does not cost the whole list.
    EXPECT_EQ(c.VariantName, "hd\xEF\xBF\xBD");  // written as invalid UTF-8
    // Compared as a number, because the point is that the stored 7 comes through unchanged and is
    // neither refused nor mapped to some default.
    EXPECT_EQ(static_cast<std::int32_t>(c.Location), 7);
    EXPECT_EQ(c.DownloadInfo.Priority, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(c.DownloadInfo.Crc, 0xFFFFFFFFu);
    EXPECT_EQ(c.DownloadInfo.HashCode, std::string(32, 'f'));
    EXPECT_TRUE(c.LoadInfo.AssetPaths.empty());
    EXPECT_EQ(c.LoadInfo.AllDependencies, (std::vector<std::string>{"scripts/base.ab"}));

    // Our writer produces the canonical form of the same list: no trailer, the
    // negative length as 0, the bad byte as U+FFFD.
    Bytes again = Write(list);
    std::vector<ABFileInfo> reread;
    ASSERT_TRUE(BinaryFileTools::TryGetABFileInfos(again, reread));
    EXPECT_EQ(reread, list);
    EXPECT_LT(again.size(), data.size());
}
