// `emberstride-content pack`: images below a folder packed onto sheets as the
// runtime does, written as PNG and JSON for review.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "tests/content/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Feeds generated PNG images to the `pack` command and examines the sheets, JSON layouts, messages
// and exit status it leaves. Filled makes images whose pixels differ by position, WritePng stores
// them below a source folder, and ReadPng loads a finished sheet for comparison. Several tests run
// the command again on the same folders, because results of an earlier run must neither linger as
// stale sheets nor be taken in as input.
std::shared_ptr<Engine::Texture2D> Filled(int w, int h, std::uint8_t tone) {
    auto t = std::make_shared<Engine::Texture2D>(w, h);
    auto& px = t->MutableRawPixels();
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = tone;
        // Green holds the pixel's index modulo 256, so an image placed one pixel or one row off is
        // noticed. In a 30x20 image, pixel 256 starts again at 0, while the tone in red tells the
        // images apart.
        px[i + 1] = static_cast<std::uint8_t>(i / 4);
        px[i + 2] = 3;
        px[i + 3] = 255;
    }
    return t;
}

void WritePng(const TestSupport::TempDir& dir, const std::string& name, const Engine::Texture2D& t) {
    auto bytes = t.EncodeToPNG();
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

std::shared_ptr<Engine::Texture2D> ReadPng(const fs::path& file) {
    std::string bytes = TestSupport::ReadFileBytes(file);
    return Engine::Texture2D::FromImage("read", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST(ContentPackTest, ImagesBelowAFolderBecomeASheetToLookAt) {
    TestSupport::TempDir dir("content-pack");
    auto a = Filled(30, 20, 10), b = Filled(10, 10, 20);
    WritePng(dir, "src/icons/a.png", *a);
    WritePng(dir, "src/icons/b.png", *b);
    // Neither the image in the dot folder nor the text file may be counted, which is why the run
    // below reports 2 images.
    WritePng(dir, "src/.cache/c.png", *b);
    dir.Write("src/readme.txt", "not an image");
    auto r = ContentTest::Run({"pack", (dir / "src").string(), (dir / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The images cover 600 + 100 = 700 pixels of 2048 × 2048 = 4194304, about 0.017%, hence "under
    // 0.1%" rather than a rounded zero.
    EXPECT_NE(r.out.find("2 images on 1 sheet(s), under 0.1% used"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "out/data1.png"));

    auto sheet = ReadPng(dir / "out/data0.png");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Width(), 2048);
    rapidjson::Document layout;
    layout.Parse(TestSupport::ReadFileBytes(dir / "out/data0.json").c_str());
    ASSERT_TRUE(layout.IsObject());
    // Keys are paths relative to the source folder, without extension. Looking them up by name
    // leaves the order of the layout free, and at() throws on a name that was never packed.
    std::map<std::string, std::shared_ptr<Engine::Texture2D>> sources{{"icons/a", a}, {"icons/b", b}};
    ASSERT_EQ(layout["assets"].Size(), 2u);
    for (const auto& at : layout["assets"].GetArray()) {
        auto src = sources.at(at["name"].GetString());
        ASSERT_EQ(at["width"].GetInt(), src->Width());
        ASSERT_EQ(at["height"].GetInt(), src->Height());
        // Compares each source pixel with the sheet at the position given by the layout, which
        // proves that the JSON and the PNG agree and that no image was rotated or scaled.
        for (int y = 0; y < src->Height(); ++y)
            for (int x = 0; x < src->Width(); ++x) {
                auto p = sheet->GetPixel(at["x"].GetInt() + x, at["y"].GetInt() + y), q = src->GetPixel(x, y);
                ASSERT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a) << at["name"].GetString();
            }
    }
}

TEST(ContentPackTest, AnImageNoSheetTakesFailsWithTheSizeError) {
    TestSupport::TempDir dir("content-pack");
    // 2100 is wider than the default sheet of 2048 but fits 4096, the size the error message
    // suggests and the next run uses.
    WritePng(dir, "src/wide.png", *Filled(2100, 2, 1));
    auto r = ContentTest::Run({"pack", (dir / "src").string(), (dir / "out").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find((dir / "src/wide.png").string() +
                   " (2100x2) does not fit on a 2048 sheet with its 1 px padding (--size 4096 takes it): "
                   "A texture size is bigger than the sprite sheet size!"),
        std::string::npos)
        << r.err;
    r = ContentTest::Run({"pack", (dir / "src").string(), (dir / "out").string(), "--size", "4096"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadPng(dir / "out/data0.png")->Width(), 4096);
    // An unacceptable sheet size gives status 2, unlike the status 1 of an image that does not
    // fit.
    EXPECT_EQ(
        ContentTest::Run({"pack", (dir / "src").string(), (dir / "out").string(), "--size", "1000"}).status,
        2);
}

TEST(ContentPackTest, ARunLeavesOnlyItsOwnSheetsInTheOutputFolder) {
    TestSupport::TempDir dir("content-pack");
    // Two images no sheet holds side by side: one sheet each.
    WritePng(dir, "src/a.png", *Filled(1100, 1100, 1));
    // 1100 + 1100 = 2200 exceeds 2048 in either direction. The first run thus yields data0 and
    // data1, and the second, with this image removed, needs only data0.
    WritePng(dir, "src/b.png", *Filled(1100, 1100, 2));
    auto r = ContentTest::Run({"pack", (dir / "src").string(), (dir / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(dir / "out/data1.png"));
    ASSERT_TRUE(fs::exists(dir / "out/data1.json"));
    // Shows that the clean-up goes by the tool's own sheet files and does not empty the folder.
    dir.Write("out/keep.txt", "the reviewer's own file");
    fs::remove(dir / "src/b.png");
    r = ContentTest::Run({"pack", (dir / "src").string(), (dir / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "out/data0.png"));
    EXPECT_FALSE(fs::exists(dir / "out/data1.png"));
    EXPECT_FALSE(fs::exists(dir / "out/data1.json"));
    EXPECT_TRUE(fs::exists(dir / "out/keep.txt"));
}

TEST(ContentPackTest, AnOutputFolderBelowTheSourceIsNotPackedAgain) {
    TestSupport::TempDir dir("content-pack");
    WritePng(dir, "src/a.png", *Filled(4, 4, 1));
    WritePng(dir, "src/b.png", *Filled(6, 6, 2));
    // The second pass is the one that matters: src/sheets then already holds data0.png, which
    // would raise the count to 3 if it were read as a source.
    for (int run = 0; run < 2; ++run) {
        auto r = ContentTest::Run({"pack", (dir / "src").string(), (dir / "src/sheets").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("2 images on 1 sheet(s)"), std::string::npos) << run << "\n" << r.out;
    }
}

TEST(ContentPackTest, AnOutputFolderThatCannotBeMadeIsNamed) {
    TestSupport::TempDir dir("content-pack");
    WritePng(dir, "src/a.png", *Filled(4, 4, 1));
    // The path runs through a.png, a regular file, so no folder can be created there.
    const fs::path out = dir / "src/a.png/out";
    auto r = ContentTest::Run({"pack", (dir / "src").string(), out.string()});
    EXPECT_EQ(r.status, 1);
    // The text after the last colon is left unchecked; only the message and the folder's name are
    // fixed.
    EXPECT_NE(r.err.find("cannot create the output folder " + out.string() + ": "), std::string::npos)
        << r.err;
}

}  // namespace
