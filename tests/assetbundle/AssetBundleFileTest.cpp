// The container file: exact bytes, round trips through memory and disk, and the
// refusal of every malformed header, table and payload.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include <zlib.h>

#include "engine/assetbundle/AssetBundleFile.h"
#include "tests/support/TempDir.h"

using Engine::AssetBundleFile;
using Engine::AssetBundleFileWriter;
using Engine::BundleAssetEntry;
using Engine::BundleAssetType;
using Bytes = std::vector<std::uint8_t>;

namespace {

using TempFolder = TestSupport::TempDir;

// Truncation lets a loop reuse one file name without bytes of a longer earlier case staying
// behind, and binary mode keeps newline bytes unchanged.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::uint32_t Crc(const Bytes& b, std::size_t from = 0, std::size_t count = std::string::npos) {
    // Without a count the checksum runs from the given position to the end, so from must not lie
    // beyond the end or the subtraction wraps.
    if (count == std::string::npos) count = b.size() - from;
    return static_cast<std::uint32_t>(crc32(0L, b.data() + from, static_cast<uInt>(count)));
}

// Shifting instead of copying memory gives low byte first on any host: 12 becomes 0c 00 00 00.
void Le32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Le64(Bytes& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes in place, so no later offset moves; the caller must make sure that at + 4
// stays within the buffer.
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Set64(Bytes& b, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    // The cast comes before the shift because a byte would otherwise be promoted to a signed int,
    // and a value of 0x80 or more shifted by 24 does not fit there.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// After editing the table of a file, make its checksum right again so that the
// reader gets past the checksum to the check under test.
void FixTableCrc(Bytes& b) {
    // In the header the table size sits at 12 and the table checksum at 16; the table starts at
    // 28. The size is read from the file itself, so it must still be right when this is called.
    const std::uint32_t tableSize = Get32(b, 12);
    Set32(b, 16, Crc(b, 28, tableSize));
}

// Two assets "a/x.txt" (payload "hello") and "b/y.png" (payload "PNGDATA"),
// bundle name "demo.ab". Offsets of the table fields, worked out by hand from the
// documented layout:
//   28 name length, 32 "demo.ab" (7)
//   39 path length, 43 "a/x.txt" (7), 50 type, 54 offset, 62 size, 70 crc
//   74 path length, 78 "b/y.png" (7), 85 type, 89 offset, 97 size, 105 crc
//   109 payloads
constexpr std::size_t kEntry0Type = 50, kEntry0Offset = 54, kEntry0Size = 62;
// Each entry is laid out as length, path, type, offset, size and checksum, so from the second path
// at 78 come 78 + 7 = 85, 85 + 4 = 89 and 89 + 8 = 97. A change to the names in SampleFile moves
// these values.
constexpr std::size_t kEntry1Path = 78, kEntry1Type = 85, kEntry1Offset = 89, kEntry1Size = 97;
// The header takes 28 bytes and the table 81: 11 for the bundle name and 35 for each of the two
// entries.
constexpr std::size_t kPayloadStart = 109;

// The assets are added in reverse order and one has capitals, so the offsets above hold only if
// the writer sorts the paths and puts them in lower case.
Bytes SampleFile() {
    AssetBundleFileWriter writer("demo.ab");
    writer.Add("B/Y.png", BundleAssetType::Texture2D, std::string_view("PNGDATA"));
    writer.Add("a/x.txt", BundleAssetType::TextAsset, std::string_view("hello"));
    return writer.ToBytes();
}

}  // namespace

TEST(AssetBundleFileWriter, LayoutIsByteExact) {
    // Built independently of the writer from the documented layout.
    Bytes table;
    // The table opens with the bundle name behind its length; the entries follow without padding.
    Le32(table, 7);
    for (char c : std::string("demo.ab"))
        table.push_back(static_cast<std::uint8_t>(c));
    const Bytes hello = ToBytes("hello"), png = ToBytes("PNGDATA");
    Le32(table, 7);
    for (char c : std::string("a/x.txt"))
        table.push_back(static_cast<std::uint8_t>(c));
    Le32(table, 1);
    // Offsets count from the start of the payload area, not of the file. "hello" is at 0 with 5
    // bytes, so "PNGDATA" below gets offset 5 and size 7.
    Le64(table, 0);
    Le64(table, 5);
    Le32(table, Crc(hello));
    Le32(table, 7);
    for (char c : std::string("b/y.png"))
        table.push_back(static_cast<std::uint8_t>(c));
    Le32(table, 3);
    Le64(table, 5);
    Le64(table, 7);
    Le32(table, Crc(png));

    Bytes expected = {'E', 'B', 'A', 'B'};
    Le32(expected, 1);
    Le32(expected, 2);
    // The header holds the size and checksum of the table, so the table has to be complete before
    // these fields are written.
    Le32(expected, static_cast<std::uint32_t>(table.size()));
    Le32(expected, Crc(table));
    // The last header field is the total payload size, 5 + 7 = 12.
    Le64(expected, 12);
    expected.insert(expected.end(), table.begin(), table.end());
    expected.insert(expected.end(), hello.begin(), hello.end());
    expected.insert(expected.end(), png.begin(), png.end());

    const Bytes actual = SampleFile();
    EXPECT_EQ(actual, expected);
    ASSERT_EQ(actual.size(), kPayloadStart + 12);
    // Ties the hand-worked offsets to the real bytes: the type at 85 must be that of the second
    // entry.
    EXPECT_EQ(Get32(actual, kEntry1Type), 3u);
}

TEST(AssetBundleFileWriter, OutputDoesNotDependOnInsertionOrder) {
    std::vector<std::pair<std::string, std::string>> assets = {
        {"Assets/AssetsPackages/UI/Login/Login.prefab", "{\"name\":\"Login\"}"},
        {"assets/assetspackages/scripts/game/main.lua.bytes", "print('hi')"},
        {"assets/assetspackages/sounds/click.mp3", std::string("\x00\x01\x02", 3)},
        {"assets/assetspackages/ui/登录/背景.png", "\x89PNG"},
    };
    const Bytes first = [&] {
        AssetBundleFileWriter w("x.ab");
        for (const auto& [p, d] : assets)
            w.Add(p, BundleAssetType::TextAsset, std::string_view(d));
        return w.ToBytes();
    }();
    std::mt19937 rng(7);
    for (int round = 0; round < 5; ++round) {
        // Each round shuffles the result of the round before. The paths keep their payloads, so
        // only the order of the Add calls differs.
        std::shuffle(assets.begin(), assets.end(), rng);
        AssetBundleFileWriter w("x.ab");
        for (const auto& [p, d] : assets)
            w.Add(p, BundleAssetType::TextAsset, std::string_view(d));
        EXPECT_EQ(w.ToBytes(), first) << "round " << round;
    }
}

TEST(AssetBundleFileWriter, RefusesBadAssets) {
    AssetBundleFileWriter w;
    w.Add("Assets/A.txt", BundleAssetType::TextAsset, std::string_view("1"));
    // Paths are compared after lowering, so this one repeats "Assets/A.txt" although the spelling
    // differs.
    EXPECT_THROW(w.Add("assets/a.txt", BundleAssetType::TextAsset, std::string_view("2")),
                 std::invalid_argument);
    EXPECT_THROW(w.Add("", BundleAssetType::TextAsset, std::string_view("2")), std::invalid_argument);
    EXPECT_THROW(w.Add(std::string_view("a\0b", 3), BundleAssetType::TextAsset, std::string_view("2")),
                 std::invalid_argument);
    EXPECT_THROW(w.Add("b.txt", static_cast<BundleAssetType>(99), std::string_view("2")),
                 std::invalid_argument);
    // A refused Add must leave nothing behind, so only the first asset counts.
    EXPECT_EQ(w.Count(), 1u);
}

TEST(AssetBundleFile, RoundTripThroughMemoryAndDisk) {
    TempFolder dir;
    struct Asset {
        std::string path;
        BundleAssetType type;
        Bytes payload;
    };
    std::mt19937 rng(42);
    std::vector<Asset> assets;
    const BundleAssetType types[] = {BundleAssetType::TextAsset,   BundleAssetType::Prefab,
                                     BundleAssetType::Texture2D,   BundleAssetType::Sprite,
                                     BundleAssetType::SpriteAtlas, BundleAssetType::AudioClip,
                                     BundleAssetType::Material,    BundleAssetType::Record};
    for (int i = 0; i < 40; ++i) {
        Asset a;
        // Numbers in the names are not padded, so "file10" sorts before "file2" and the order of
        // adding is not the order the file must have.
        a.path = "Assets/AssetsPackages/Dir" + std::to_string(i % 3) + "/File" + std::to_string(i) + ".bin";
        a.type = types[i % 8];
        // The first payload is empty on purpose; the others have 0 to 4999 random bytes.
        a.payload.resize(i == 0 ? 0 : rng() % 5000);
        for (auto& b : a.payload)
            b = static_cast<std::uint8_t>(rng());
        assets.push_back(std::move(a));
    }
    AssetBundleFileWriter writer("scripts/game.ab");
    for (const auto& a : assets)
        writer.Add(a.path, a.type, a.payload);
    const Bytes bytes = writer.ToBytes();
    // Nothing here creates "sub/folder", so WriteFile has to make the missing parent folders
    // itself.
    ASSERT_TRUE(writer.WriteFile(dir / "sub/folder/game.ab"));

    std::string error;
    auto fromMemory = AssetBundleFile::FromBytes(bytes, &error);
    ASSERT_TRUE(fromMemory) << error;
    auto fromDisk = AssetBundleFile::Open(dir / "sub/folder/game.ab", &error);
    ASSERT_TRUE(fromDisk) << error;

    // The same expectations run over the bundle held in memory and the one opened from disk, so
    // the two ways of reading cannot drift apart.
    for (const AssetBundleFile* file : {&*fromMemory, &*fromDisk}) {
        EXPECT_EQ(file->Name(), "scripts/game.ab");
        EXPECT_EQ(file->FormatVersion(), 1u);
        EXPECT_EQ(file->FileSize(), bytes.size());
        ASSERT_EQ(file->Entries().size(), assets.size());
        // Strictly less means sorted and free of repeats.
        for (std::size_t i = 1; i < file->Entries().size(); ++i)
            EXPECT_LT(file->Entries()[i - 1].path, file->Entries()[i].path);
        for (const auto& a : assets) {
            // Looked up with the original capitals; stored lower case.
            const BundleAssetEntry* e = file->Find(a.path);
            ASSERT_NE(e, nullptr) << a.path;
            EXPECT_EQ(e->path, Engine::ToLowerBundlePath(a.path));
            EXPECT_EQ(e->type, a.type);
            EXPECT_EQ(e->size, a.payload.size());
            auto payload = file->ReadPayload(a.path, &error);
            ASSERT_TRUE(payload) << error;
            EXPECT_EQ(*payload, a.payload);
        }
        EXPECT_EQ(file->Find("assets/assetspackages/dir0/missing.bin"), nullptr);
        // A missing path gives no payload, and the error has to name the path that was asked for.
        EXPECT_FALSE(file->ReadPayload("nothing", &error));
        EXPECT_NE(error.find("nothing"), std::string::npos);
        EXPECT_TRUE(file->VerifyPayloads(&error)) << error;
    }
    // No temporary file left beside the bundle.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub/folder"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(AssetBundleFile, EmptyBundleRoundTrips) {
    auto file = AssetBundleFile::FromBytes(AssetBundleFileWriter().ToBytes());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Entries().empty());
    EXPECT_EQ(file->Name(), "");
    // What remains is the header and the four bytes of a zero name length.
    EXPECT_EQ(file->FileSize(), AssetBundleFileWriter::HEADER_SIZE + 4);
}

TEST(AssetBundleFile, EveryTruncationIsRefused) {
    const Bytes full = SampleFile();
    TempFolder dir;
    // The sample has 109 + 12 = 121 bytes, so each length from 0 to 120 is tried. Cuts within the
    // payloads count too: the table is whole there, but the payload area no longer matches the
    // header.
    for (std::size_t n = 0; n < full.size(); ++n) {
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        std::string error;
        EXPECT_FALSE(AssetBundleFile::FromBytes(cut, &error)) << "length " << n;
        EXPECT_FALSE(error.empty());
        WriteBytes(dir / "cut.ab", cut);
        EXPECT_FALSE(AssetBundleFile::Open(dir / "cut.ab")) << "length " << n;
    }
}

TEST(AssetBundleFile, MalformedFilesAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> mutate;
        const char* reason;  // part of the error text
    };
    // Header fields start at 0 for the magic, 4 version, 8 count, 12 table size, 16 table checksum
    // and 20 payload size. The checksum covers only the table, so header edits need no new one.
    // Table edits call FixTableCrc, except the flipped byte, which must be stopped by the checksum
    // before its entry is looked at.
    const Case cases[] = {
        {"bad magic", [](Bytes& b) { b[0] = 'X'; }, "magic"},
        {"newer format version", [](Bytes& b) { Set32(b, 4, 2); }, "version 2"},
        {"table larger than the file", [](Bytes& b) { Set32(b, 12, 0x7fffffff); }, "table size"},
        {"table smaller than its name length", [](Bytes& b) { Set32(b, 12, 2); }, "table size"},
        {"count far beyond the table", [](Bytes& b) { Set32(b, 8, 0x80000000u); }, "count"},
        {"count one more than present", [](Bytes& b) { Set32(b, 8, 3); }, "count"},
        {"count one fewer than present", [](Bytes& b) { Set32(b, 8, 1); }, "unexplained"},
        {"table checksum wrong", [](Bytes& b) { b[16] ^= 1; }, "checksum"},
        {"table byte flipped", [](Bytes& b) { b[40] ^= 0x20; }, "checksum"},
        {"payload size too small", [](Bytes& b) { Set64(b, 20, 11); }, "payload area"},
        {"trailing byte after the payloads", [](Bytes& b) { b.push_back(0); }, "payload area"},
        {"name length beyond the table",
         [](Bytes& b) {
             Set32(b, 28, 0xffffffffu);
             FixTableCrc(b);
         },
         "name"},
        {"unknown asset type",
         [](Bytes& b) {
             Set32(b, kEntry0Type, 0);
             FixTableCrc(b);
         },
         "unknown asset type 0"},
        {"offset beyond the payloads",
         [](Bytes& b) {
             // Offset 6 plus size 7 ends at 13, one byte beyond the 12 payload bytes.
             Set64(b, kEntry1Offset, 6);
             FixTableCrc(b);
         },
         "outside"},
        {"size beyond the payloads",
         [](Bytes& b) {
             Set64(b, kEntry0Size, 13);
             FixTableCrc(b);
         },
         "outside"},
        {"offset plus size wraps around",
         [](Bytes& b) {
             // 2 plus the largest 64-bit value wraps to 1, which would pass a plain test of the
             // sum against 12. The check has to work without that addition overflowing.
             Set64(b, kEntry0Offset, 2);
             Set64(b, kEntry0Size, ~std::uint64_t{0});
             FixTableCrc(b);
         },
         "outside"},
        {"path with capitals",
         [](Bytes& b) {
             // A capital 'B' also sorts before 'a', so the path breaks two rules; the case expects
             // the lower-case rule to be the one reported.
             b[kEntry1Path] = 'B';
             FixTableCrc(b);
         },
         "lower case"},
        {"paths out of order",
         [](Bytes& b) {
             // '0' is not a capital but sorts before 'a', so only the order is broken.
             b[kEntry1Path] = '0';
             FixTableCrc(b);
         },
         "sorted"},
        {"repeated path",
         [](Bytes& b) {
             // Both paths have seven bytes, so the copy fits exactly and the length field stays
             // right.
             std::memcpy(&b[kEntry1Path], "a/x.txt", 7);
             FixTableCrc(b);
         },
         "repeat"},
        {"path with a NUL byte",
         [](Bytes& b) {
             // The NUL replaces the slash; the path still starts with 'b', so the order stays
             // valid and only the NUL is wrong.
             b[kEntry1Path + 1] = 0;
             FixTableCrc(b);
         },
         "NUL"},
    };
    const Bytes good = SampleFile();
    // The untouched sample must be accepted first, or each refusal below could have a cause other
    // than its mutation.
    ASSERT_TRUE(AssetBundleFile::FromBytes(good));
    TempFolder dir;
    for (const auto& c : cases) {
        Bytes b = good;
        c.mutate(b);
        std::string error;
        EXPECT_FALSE(AssetBundleFile::FromBytes(b, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        WriteBytes(dir / "bad.ab", b);
        // Clearing the text keeps the reason left by the in-memory read from satisfying the check
        // on the file.
        error.clear();
        EXPECT_FALSE(AssetBundleFile::Open(dir / "bad.ab", &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << " (file): " << error;
    }
}

TEST(AssetBundleFile, CorruptPayloadIsCaughtWhenRead) {
    Bytes b = SampleFile();
    b[kPayloadStart + 5] ^= 0xff;  // first byte of "PNGDATA"
    TempFolder dir;
    WriteBytes(dir / "c.ab", b);
    auto memory = AssetBundleFile::FromBytes(b);
    auto disk = AssetBundleFile::Open(dir / "c.ab");
    // Opening succeeds despite the damage, because payload checksums are compared on reading; the
    // table and sizes are still right.
    ASSERT_TRUE(memory);
    ASSERT_TRUE(disk);
    for (const AssetBundleFile* file : {&*memory, &*disk}) {
        std::string error;
        // Damage to one payload must not block its neighbour.
        EXPECT_TRUE(file->ReadPayload("a/x.txt"));
        EXPECT_FALSE(file->ReadPayload("b/y.png", &error));
        EXPECT_NE(error.find("checksum"), std::string::npos) << error;
        EXPECT_FALSE(file->VerifyPayloads(&error));
    }
}

TEST(AssetBundleFile, FileShrunkAfterOpeningFailsCleanly) {
    TempFolder dir;
    const Bytes b = SampleFile();
    WriteBytes(dir / "s.ab", b);
    auto file = AssetBundleFile::Open(dir / "s.ab");
    ASSERT_TRUE(file);
    // Three bytes fewer leave 118. "a/x.txt" ends at 114 and is still whole, while "b/y.png" needs
    // the bytes up to 121.
    std::filesystem::resize_file(dir / "s.ab", b.size() - 3);
    std::string error;
    EXPECT_TRUE(file->ReadPayload("a/x.txt", &error)) << error;
    EXPECT_FALSE(file->ReadPayload("b/y.png", &error));
    std::filesystem::remove(dir / "s.ab");
    // This payload was read a moment ago, so the failure shows that neither a cached copy nor a
    // handle kept open is serving it.
    EXPECT_FALSE(file->ReadPayload("a/x.txt", &error));
    EXPECT_FALSE(AssetBundleFile::Open(dir / "s.ab", &error));
    EXPECT_FALSE(error.empty());
}

TEST(AssetBundleFile, EntryFromAnotherBundleIsNotRead) {
    auto file = AssetBundleFile::FromBytes(SampleFile());
    ASSERT_TRUE(file);
    BundleAssetEntry forged = *file->Find("a/x.txt");
    // With offset 0, a size of 12 still fits the payload area exactly, so a range check alone
    // would let it through. The entry has to be compared with the bundle's own.
    forged.size = 12;  // would read past its own payload
    std::string error;
    EXPECT_FALSE(file->ReadPayload(forged, &error));
    EXPECT_NE(error.find("not an entry"), std::string::npos);
}

TEST(BundleAssetType, NamesRoundTrip) {
    for (std::uint32_t v = 0; v < 12; ++v) {
        const char* name = Engine::BundleAssetTypeName(static_cast<BundleAssetType>(v));
        // Only 1 to 8 are asset types; 0 and the values from 9 up must have no name, and
        // IsKnownBundleAssetType has to agree for each.
        EXPECT_EQ(name != nullptr, v >= 1 && v <= 8) << v;
        EXPECT_EQ(Engine::IsKnownBundleAssetType(v), name != nullptr);
        if (name) {
            EXPECT_EQ(Engine::BundleAssetTypeFromName(name), static_cast<BundleAssetType>(v));
        }
    }
    // Names are matched with their capitals, so an all lower-case spelling finds nothing.
    EXPECT_FALSE(Engine::BundleAssetTypeFromName("texture2d"));
}
