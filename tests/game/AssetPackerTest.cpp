// The runtime texture packer: sheet layout and pixels, failures that end the
// run, names and look-up, the cache folder's confinement, and panels sharing
// a tag's packer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "game/AssetPacker.h"
#include "game/NewAssetPacker.h"
#include "game/RectanglePacker.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Every pixel tells which texture and which position it came from.
std::shared_ptr<Engine::Texture2D> Pattern(int w, int h, int seed) {
    auto t = std::make_shared<Engine::Texture2D>(w, h);
    auto& px = t->MutableRawPixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The row offset is widened to size_t before the multiplication. Pixels are four bytes
            // each and lie row after row, so pixel (x, y) starts at byte (y * w + x) * 4.
            std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(seed);
            // The second seed byte matters once seeds pass 255: 4 and 260 share the low byte 4,
            // but this byte is 0 for one and 1 for the other. The sheet test uses seeds up to 260.
            p[1] = static_cast<std::uint8_t>(seed >> 8);
            // Different factors for x and y make a shifted or transposed copy stand out: (1, 0)
            // gives 7 and (0, 1) gives 13. The sum wraps at 256, which does no harm because whole
            // rows are compared.
            p[2] = static_cast<std::uint8_t>(x * 7 + y * 13);
            // Fully opaque, so a pixel with alpha 0 on a sheet cannot have come from a texture;
            // the padding check depends on this.
            p[3] = 255;
        }
    t->SetName("tex" + std::to_string(seed));
    return t;
}

// Compares row by row, because one row of the source is contiguous in the sheet but the next
// begins a whole sheet width later. The rectangle must lie inside the sheet, as the bounds are not
// checked here.
bool SameRegion(const Engine::Texture2D& sheet, const Engine::Rect& at, const Engine::Texture2D& src) {
    const auto& s = sheet.RawPixels();
    const auto& p = src.RawPixels();
    const int x0 = static_cast<int>(at.x), y0 = static_cast<int>(at.y);
    const std::size_t row = static_cast<std::size_t>(src.Width()) * 4;
    for (int y = 0; y < src.Height(); ++y)
        if (std::memcmp(s.data() + (static_cast<std::size_t>(y0 + y) * sheet.Width() + x0) * 4,
                        p.data() + y * row, row) != 0)
            return false;
    return true;
}

// Reads the fourth byte of the pixel. The coordinates are not checked, so callers must keep them
// inside the texture.
std::uint8_t AlphaAt(const Engine::Texture2D& t, int x, int y) {
    return t.RawPixels()[(static_cast<std::size_t>(y) * t.Width() + x) * 4 + 3];
}

class AssetPackerTest : public GameTest::SceneFixture {
protected:
    // Each call makes a new object with its own packer, so the loops that try several cases do not
    // carry sprites or queued textures from one case to the next.
    NewAssetPacker* NewPacker(const std::string& cacheName = "Default") {
        auto* go = Engine::GameObject::Create("packer");
        auto* p = go->AddComponent<NewAssetPacker>();
        p->cacheName = cacheName;
        return p;
    }
};

// ------------------------------------------------------------ the packer

TEST(RectanglePackerTest, PlacedRectanglesStayInsideApartAndOffTheEdges) {
    // The fixed seed repeats the same numbers on each run. How a distribution turns them into
    // sides is left to the standard library, though, so the checks below use a loose minimum and
    // not an exact count.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> side(1, 300);
    Game::RectanglePacker packer(2048, 2048, 1);
    // The sides average about 150, so 400 rectangles need roughly 9 million pixels while the sheet
    // has about 4.2 million. Some are therefore left over, which the last check needs.
    for (int i = 0; i < 400; ++i)
        packer.InsertRectangle(side(rng), side(rng), i);
    const int placed = packer.PackRectangles();
    ASSERT_GT(placed, 40);
    ASSERT_EQ(packer.RectangleCount(), placed);
    std::vector<Game::IntegerRectangle> r;
    for (int i = 0; i < placed; ++i)
        r.push_back(packer.GetRectangle(i));
    for (std::size_t i = 0; i < r.size(); ++i) {
        // With a padding of 1 the first usable position is 1. right() and bottom() are the first
        // pixel past the rectangle, so 2047 leaves column and row 2047 empty at the far edges.
        EXPECT_GE(r[i].x, 1);
        EXPECT_GE(r[i].y, 1);
        EXPECT_LE(r[i].right(), 2047);
        EXPECT_LE(r[i].bottom(), 2047);
        // Each pair is compared once. A rectangle at x = 1 with width 10 has right() = 11, so a
        // neighbour beside it may start at 12 at the earliest, leaving column 11 empty.
        for (std::size_t j = i + 1; j < r.size(); ++j) {
            // Apart by at least one pixel on one axis.
            const bool apart = r[i].right() + 1 <= r[j].x || r[j].right() + 1 <= r[i].x ||
                               r[i].bottom() + 1 <= r[j].y || r[j].bottom() + 1 <= r[i].y;
            ASSERT_TRUE(apart) << i << " and " << j;
        }
    }
    // What did not fit stays for a later step on the same sheet, which has
    // no room left for these.
    EXPECT_EQ(packer.PackRectangles(), 0);
}

TEST_F(AssetPackerTest, SheetsHoldEveryTextureApartWithTransparentPadding) {
    NewAssetPacker* packer = NewPacker();
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> side(4, 260);
    std::vector<std::shared_ptr<Engine::Texture2D>> textures;
    // The sides average 132, so 260 textures cover around 4.5 million pixels against 4.19 million
    // on a sheet, which forces a second sheet even before padding is counted.
    for (int i = 0; i < 260; ++i) {
        textures.push_back(Pattern(side(rng), side(rng), i + 1));
        packer->AddTextureToPack(textures.back(), "s" + std::to_string(i));
    }
    int completed = 0;
    packer->OnProcessCompleted.Subscribe([&] { ++completed; });
    // Process works within the call: the completion event has fired and the queue is empty when it
    // returns. The false selects 2048 sheets; true, used further down, gives 4096.
    packer->Process(false);
    EXPECT_EQ(completed, 1);
    ASSERT_GE(packer->Sheets().size(), 2u) << "the textures need more than one 2048 sheet";
    EXPECT_TRUE(packer->itemsToRaster.empty());

    for (std::size_t i = 0; i < textures.size(); ++i) {
        auto sprite = packer->GetSprite("s" + std::to_string(i));
        ASSERT_TRUE(sprite) << i;
        const auto& sheet = *sprite->Texture();
        EXPECT_EQ(sheet.Width(), 2048);
        const Engine::Rect at = sprite->GetRect();
        EXPECT_EQ(at.width, textures[i]->Width());
        EXPECT_EQ(at.height, textures[i]->Height());
        EXPECT_EQ(sprite->Pivot().x, 0);
        EXPECT_TRUE(SameRegion(sheet, at, *textures[i])) << i;
        // The ring of pixels around the texture is left transparent.
        const int x0 = static_cast<int>(at.x), y0 = static_cast<int>(at.y);
        const int x1 = x0 + static_cast<int>(at.width), y1 = y0 + static_cast<int>(at.height);
        // These bounds stop the test before the ring is read. AlphaAt does not check its
        // coordinates, and a texture at x0 = 0 would make the loops below read column -1.
        ASSERT_GE(x0, 1);
        ASSERT_GE(y0, 1);
        ASSERT_LE(x1, 2047);
        ASSERT_LE(y1, 2047);
        // Runs up to and including x1, since x1 is the first column past the texture. Together
        // with the vertical loop this covers the whole ring, corners included.
        for (int x = x0 - 1; x <= x1; ++x) {
            ASSERT_EQ(AlphaAt(sheet, x, y0 - 1), 0) << i;
            ASSERT_EQ(AlphaAt(sheet, x, y1), 0) << i;
        }
        for (int y = y0 - 1; y <= y1; ++y) {
            ASSERT_EQ(AlphaAt(sheet, x0 - 1, y), 0) << i;
            ASSERT_EQ(AlphaAt(sheet, x1, y), 0) << i;
        }
    }
    const SheetOccupancy o = packer->Occupancy();
    EXPECT_EQ(o.textures, 260);
    // The occupied area counts the textures alone; the transparent ring around each is not part of
    // it. The sum is 64-bit, like the counters it is compared with.
    std::int64_t area = 0;
    for (auto& t : textures)
        area += static_cast<std::int64_t>(t->Width()) * t->Height();
    EXPECT_EQ(o.usedPixels, area);
    EXPECT_EQ(o.sheetPixels, static_cast<std::int64_t>(o.sheets) * 2048 * 2048);
    EXPECT_GT(o.perSheet.front(), 0.8) << "a full sheet is mostly used";
}

// 2049 is one pixel over the sheet. The whole run is given up, so the small texture that would
// have fitted gets no sprite either, and the queue is emptied.
TEST_F(AssetPackerTest, ATextureLargerThanTheSheetFailsTheRunWithTheSizeError) {
    NewAssetPacker* packer = NewPacker();
    packer->AddTextureToPack(Pattern(16, 16, 1), "small");
    packer->AddTextureToPack(Pattern(2049, 8, 2), "wide");
    try {
        packer->Process(false);
        FAIL() << "no error";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "A texture size is bigger than the sprite sheet size!");
    }
    EXPECT_TRUE(packer->mSprites.empty());
    EXPECT_TRUE(packer->Sheets().empty());
    EXPECT_TRUE(packer->itemsToRaster.empty()) << "the failed run does not fail every later one";

    // The failed run dropped the queue, so the texture has to be added again. On a 4096 sheet the
    // same width fits.
    packer->AddTextureToPack(Pattern(2049, 8, 2), "wide");
    packer->Process(true);
    ASSERT_TRUE(packer->GetSprite("wide"));
    EXPECT_EQ(packer->GetSprite("wide")->Texture()->Width(), 4096);
}

TEST_F(AssetPackerTest, ATextureNoEmptySheetCanTakeEndsTheRunInsteadOfMakingSheetsForever) {
    NewAssetPacker* packer = NewPacker();
    int completed = 0;
    packer->OnProcessCompleted.Subscribe([&] { ++completed; });
    // As wide as the sheet: not larger than it, but there is no room for the padding.
    packer->AddTextureToPack(Pattern(64, 64, 1), "a");
    // It passes the test for being larger than the sheet but would need 2048 + 2 pixels with its
    // padding, so not even an empty sheet can hold it. Standing between two that fit, it also
    // shows that both neighbours are dropped with it.
    packer->AddTextureToPack(Pattern(2048, 2048, 2), "full");
    packer->AddTextureToPack(Pattern(32, 32, 3), "b");
    EXPECT_THROW(packer->Process(false), std::length_error);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(packer->mSprites.empty()) << "nothing of the failed run is kept";
    EXPECT_TRUE(packer->Sheets().empty());

    // The largest texture that leaves room for the padding fills a sheet on its own.
    packer->AddTextureToPack(Pattern(2046, 2046, 4), "largest");
    packer->AddTextureToPack(Pattern(8, 8, 5), "c");
    packer->Process(false);
    EXPECT_EQ(completed, 1);
    // "largest" covers pixels 1 to 2046 and fills its sheet, so the small texture has to go on
    // another.
    EXPECT_EQ(packer->Sheets().size(), 2u);
    EXPECT_EQ(packer->GetSprite("largest")->GetRect().x, 1);
}

// Packing goes by texture and sprites go by name: two names for one texture share a rectangle, and
// Occupancy counts it once. Each sprite still carries the name it was added under.
TEST_F(AssetPackerTest, OneTextureUnderTwoNamesIsPackedOnceAndGivesBothNamesASprite) {
    NewAssetPacker* packer = NewPacker();
    auto shared = Pattern(40, 30, 1);
    packer->AddTextureToPack(shared, "first");
    packer->AddTextureToPack(shared, "second");
    packer->AddTextureToPack(shared, "first");  // the same pair again: ignored
    packer->Process(false);
    auto a = packer->GetSprite("first"), b = packer->GetSprite("second");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Name(), "first");
    EXPECT_EQ(b->Name(), "second");
    EXPECT_EQ(a->Texture(), b->Texture());
    EXPECT_EQ(a->GetRect().x, b->GetRect().x);
    EXPECT_EQ(a->GetRect().y, b->GetRect().y);
    EXPECT_EQ(packer->Occupancy().textures, 1);

    // A later run under a third name reuses the packed place.
    packer->AddTextureToPack(shared, "third");
    packer->Process(false);
    EXPECT_EQ(packer->Sheets().size(), 1u);
    EXPECT_EQ(packer->GetSprite("third")->Texture(), a->Texture());
}

TEST_F(AssetPackerTest, EachRunPacksOnlyWhatWasAddedSinceTheLast) {
    NewAssetPacker* packer = NewPacker();
    auto t1 = Pattern(10, 10, 1), t2 = Pattern(12, 12, 2);
    packer->AddTextureToPack(t1, "one");
    packer->Process(false);
    auto one = packer->GetSprite("one");
    ASSERT_EQ(packer->Sheets().size(), 1u);

    packer->AddTextureToPack(t1, "one");                // already has its sprite
    packer->AddTextureToPack(Pattern(9, 9, 3), "one");  // another texture, same name: the first sprite stays
    packer->AddTextureToPack(t2, "two");
    // Of the three additions one remains in the queue. A name that already has a sprite is turned
    // away when it is added, even with a different texture, so sprites handed out earlier stay
    // valid.
    EXPECT_EQ(packer->itemsToRaster.size(), 1u);
    packer->Process(false);
    // The first sheet is nearly empty but is not reopened. Every run that brings new textures
    // starts a new sheet, so adding textures one at a time costs a sheet each time.
    EXPECT_EQ(packer->Sheets().size(), 2u) << "one new sheet, for the new texture only";
    EXPECT_EQ(packer->Sheets()[1].layout.assets.size(), 1u);
    EXPECT_EQ(packer->GetSprite("one"), one);

    int completed = 0;
    packer->OnProcessCompleted.Subscribe([&] { ++completed; });
    packer->Process(false);
    EXPECT_EQ(completed, 1) << "a run with nothing to pack completes at once";
    EXPECT_EQ(packer->Sheets().size(), 2u);

    // Held here because Dispose empties the sheet list. The shared pointer keeps the C++ object
    // alive, so it can still be asked whether its texture was destroyed.
    auto sheet = packer->Sheets()[0].texture;
    packer->Dispose();
    EXPECT_TRUE(sheet->IsDestroyed());
    EXPECT_TRUE(packer->mSprites.empty());
    EXPECT_TRUE(packer->Sheets().empty());
}

TEST_F(AssetPackerTest, GetSpritesGivesThePrefixedNamesInOrdinalOrder) {
    NewAssetPacker* packer = NewPacker();
    const char* names[] = {"x2", "y1", "x10", "X3", "x1", "x", "w9"};
    int seed = 0;
    for (const char* n : names)
        packer->AddTextureToPack(Pattern(4, 4, ++seed), n);
    packer->Process(false);
    std::vector<std::string> got;
    for (auto& s : packer->GetSprites("x"))
        got.push_back(s->Name());
    // The prefix is case-sensitive, so "X3" is left out. Names are compared character by character
    // and not as numbers: "x10" comes before "x2" because '1' sorts before '2'.
    EXPECT_EQ(got, (std::vector<std::string>{"x", "x1", "x10", "x2"}));
    EXPECT_EQ(packer->GetSprites("").size(), 7u);
    EXPECT_TRUE(packer->GetSprites("z").empty());
    EXPECT_EQ(packer->GetSprite("none"), nullptr);
}

// ------------------------------------------------------- the cache folder

TEST(AssetPackerCacheNameTest, OnlyPlainFolderNamesAreCacheNames) {
    // A name must stay one folder below the cache root. A single dot inside a name is fine, as in
    // "ui_main.v2", but two dots in a row are refused even in "a..b", where they would not lead
    // upwards.
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"Default", true},          {"ui_main.v2", true}, {"", false},     {".", false},    {"..", false},
        {"../AssetBundles", false}, {"a/b", false},       {"a\\b", false}, {"a..b", false}, {"/abs", false}};
    for (const auto& c : cases)
        EXPECT_EQ(NewAssetPacker::IsSafeCacheName(c.name), c.safe) << c.name;
}

class AssetPackerCacheTest : public AssetPackerTest {
protected:
    void SetUp() override {
        AssetPackerTest::SetUp();
        // The data path belongs to the whole process, so it is saved before being pointed at the
        // temporary folder and is put back in TearDown, while that folder still exists.
        _saved = Engine::Application::DataPath();
        Engine::Application::SetDataPath(dir.Path().string());
    }
    void TearDown() override {
        Engine::Application::SetDataPath(_saved);
        AssetPackerTest::TearDown();
    }
    TestSupport::TempDir dir{"asset-packer"};

private:
    std::string _saved;
};

TEST_F(AssetPackerCacheTest, SavedSheetsGoBelowTheCacheFolderAndReplaceOlderVersions) {
    dir.Write("AssetPacker/Default/0/data0.png", "old");
    dir.Write("AssetPacker/Other/1/data0.png", "other");
    NewAssetPacker* packer = NewPacker("Default");
    auto t = Pattern(20, 10, 1);
    packer->AddTextureToPack(t, "icon");
    const fs::path save = dir / "AssetPacker/Default/1";
    // Packs what is queued and saves it in one call. The last folder of the path is the version
    // and the one above it the cache name, so version 0 of "Default" goes while "Other" is not
    // touched.
    packer->CreatePack(save.string());

    EXPECT_FALSE(fs::exists(dir / "AssetPacker/Default/0")) << "the previous version is gone";
    EXPECT_TRUE(fs::exists(dir / "AssetPacker/Other/1/data0.png")) << "other caches stay";
    std::string err;
    const std::string png = TestSupport::ReadFileBytes(save / "data0.png");
    auto decoded = Engine::Texture2D::FromImage("d", std::vector<std::uint8_t>(png.begin(), png.end()), &err);
    ASSERT_TRUE(decoded) << err;
    // PNG is lossless, so the decoded image must match the sheet in memory byte for byte,
    // transparent pixels included.
    EXPECT_EQ(decoded->RawPixels(), packer->Sheets()[0].texture->RawPixels());
    const Engine::Rect at = packer->GetSprite("icon")->GetRect();
    // Compared as exact text: key order, no spaces, and whole numbers for the position. The image
    // and its layout share the sheet's index in their names, here 0.
    EXPECT_EQ(TestSupport::ReadFileBytes(save / "data0.json"),
              "{\"assets\":[{\"x\":" + std::to_string(static_cast<int>(at.x)) +
                  ",\"y\":" + std::to_string(static_cast<int>(at.y)) +
                  ",\"width\":20,\"height\":10,\"name\":\"icon\"}]}");
}

TEST_F(AssetPackerCacheTest, UnsafeCacheNamesAndSavePathsTouchNothingOutside) {
    dir.Write("AssetBundles/ui.ab", "bundle");
    dir.Write("AssetBundles/sub/more.ab", "bundle");
    // The first two rows pair a bad name with a harmless path, the others a good name with a bad
    // path: outside the cache, outside by way of "..", the cache root itself, and "AssetPackerX",
    // which begins with the same text but is another folder. Comparing paths as plain strings
    // would let the last one through.
    struct Case {
        const char* cacheName;
        std::string savePath;
    } cases[] = {
        {"../AssetBundles", (dir / "AssetPacker/x").string()},
        {"..", (dir / "AssetPacker/x").string()},
        {"Default", (dir / "AssetBundles/sub").string()},
        {"Default", (dir / "AssetPacker/../AssetBundles/sub").string()},
        {"Default", (dir / "AssetPacker").string()},
        {"Default", (dir / "AssetPackerX/1").string()},
    };
    for (const auto& c : cases) {
        NewAssetPacker* packer = NewPacker(c.cacheName);
        packer->AddTextureToPack(Pattern(4, 4, 1), "a");
        EXPECT_THROW(packer->CreatePack(c.savePath), std::invalid_argument)
            << c.cacheName << " " << c.savePath;
        // The path is checked before any work is done, so a refused call leaves no sprites behind
        // and no file changed.
        EXPECT_TRUE(packer->mSprites.empty());
        EXPECT_EQ(TestSupport::ReadFileBytes(dir / "AssetBundles/sub/more.ab"), "bundle");
        EXPECT_TRUE(fs::exists(dir / "AssetBundles/ui.ab"));
        EXPECT_FALSE(fs::exists(dir / "AssetBundles/sub/data0.png"));
    }
    // A folder linked out of the cache folder is not followed.
    fs::create_directories(dir / "AssetPacker");
    // By its text the path lies inside the cache folder. Resolving the link is what shows that it
    // ends in AssetBundles, so the check has to look at real locations and not at the spelling.
    fs::create_directory_symlink(dir / "AssetBundles", dir / "AssetPacker/Linked");
    NewAssetPacker* packer = NewPacker("Default");
    packer->AddTextureToPack(Pattern(4, 4, 1), "a");
    EXPECT_THROW(packer->CreatePack((dir / "AssetPacker/Linked/sub").string()), std::invalid_argument);
    EXPECT_FALSE(fs::exists(dir / "AssetBundles/sub/data0.png"));
}

// A save that cannot happen is a failed call that says where and why, never a
// quiet success. The blockers stop root too: a regular file where a folder must
// be, a folder where a file must be.
TEST_F(AssetPackerCacheTest, ASaveThatCannotBeWrittenFailsTheCallWithThePathAndTheReason) {
    struct Case {
        const char* name;
        std::function<void()> block;
        std::string failing;  // the path the failure names
        bool packed;          // the sheets and sprites were made before the write failed
    };
    const fs::path save = dir / "AssetPacker/Default/1";
    // The first blocker is met while the save folder is being made, before packing; the other two
    // when a file is written, after packing. This is why "packed" differs. The lambdas do nothing
    // until the loop calls them, after the old folder has been cleared.
    const std::vector<Case> cases = {
        {"the cache folder is a file", [&] { dir.Write("AssetPacker/Default", "file"); }, save.string(),
         false},
        {"the sheet's image is a folder", [&] { fs::create_directories(save / "data0.png"); },
         (save / "data0.png").string(), true},
        {"the sheet's layout is a folder", [&] { fs::create_directories(save / "data0.json"); },
         (save / "data0.json").string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "AssetPacker");
        c.block();
        NewAssetPacker* packer = NewPacker("Default");
        // Turned off so that clearing out older versions does not take away the blocker that was
        // just put in place.
        packer->deletePreviousCacheVersion = false;
        int completed = 0;
        packer->OnProcessCompleted.Subscribe([&] { ++completed; });
        packer->AddTextureToPack(Pattern(8, 8, 3), "icon");
        TestSupport::ConsoleCapture console;
        std::string error;
        // Only runtime_error is caught. A refused path or an oversized texture throws a
        // logic_error type, which would escape here and fail the test instead of passing for a
        // write failure.
        try {
            packer->CreatePack(save.string());
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.failing + ": "), std::string::npos) << error;
        // The 2 stands for the ": " after the path, so the message has to go on with at least one
        // more character.
        EXPECT_GT(error.size(), error.find(c.failing + ": ") + c.failing.size() + 2) << "a reason follows";
        const auto errors = console.Texts(Engine::LogType::Error);
        // The same text is thrown and logged, and logged exactly once, so a caller that ignores
        // the exception still leaves a trace.
        EXPECT_TRUE(std::count(errors.begin(), errors.end(), error) == 1) << error;
        EXPECT_EQ(completed, 0);
        // When the write itself fails, the sheets and sprites in memory are kept and can be used.
        // When the folder cannot be made, the texture is still in the queue for another try.
        EXPECT_EQ(packer->GetSprite("icon") != nullptr, c.packed);
        EXPECT_EQ(packer->itemsToRaster.size(), c.packed ? 0u : 1u) << "an early failure packs nothing";
    }
}

// ------------------------------------------------------------------ panels

class AssetPackerPanelTest : public AssetPackerTest {
protected:
    void SetUp() override {
        AssetPackerTest::SetUp();
        auto* root = Engine::GameObject::Create("UIRoot");
        manager = root->AddComponent<AssetPackerManager>();
    }
    // A panel of images showing sprites named after `names`, whose textures
    // are `textures`; set up as authoring would store it.
    AssetPackerComponent* Panel(const std::string& tag, const std::vector<std::string>& names,
                                const std::vector<std::shared_ptr<Engine::Texture2D>>& textures) {
        auto* go = Engine::GameObject::Create("panel");
        // Inactive until the test switches it on: tag, manager and targets must be set before the
        // component starts, because activating the panel is what sets the packing going.
        go->SetActive(false);
        auto* panel = go->AddComponent<AssetPackerComponent>();
        panel->PakerTagName = tag;
        panel->assetPackerManager = manager;
        // Names and textures are matched by index, so there must be at least as many textures as
        // names. The same texture may appear under several names.
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto* child = Engine::GameObject::Create(names[i]);
            child->GetTransform()->SetParent(go->GetTransform(), false);
            auto* image = child->AddComponent<Engine::UI::Image>();
            auto t = textures[i];
            image->SetSprite(std::make_shared<Engine::Sprite>(
                names[i], t,
                Engine::Rect(0, 0, static_cast<float>(t->Width()), static_cast<float>(t->Height()))));
        }
        // Collects the images below the panel, so it has to run after the children have been
        // added.
        panel->AutoSetAllTargetImageAndInit();
        return panel;
    }
    static AssetPackerTargetImage* Target(AssetPackerComponent* panel, int i) {
        return panel->ArrAllTargetImage.at(static_cast<std::size_t>(i)).Get();
    }
    static Engine::UI::Image* ImageOf(AssetPackerComponent* panel, int i) {
        return Target(panel, i)->GetGameObject()->GetComponent<Engine::UI::Image>();
    }
    AssetPackerManager* manager = nullptr;
};

TEST_F(AssetPackerPanelTest, ImagesOfAPanelDrawFromOneSheetAndMasksAreLeftAlone) {
    auto shared = Pattern(16, 16, 1);
    auto mask = Pattern(8, 8, 9);
    AssetPackerComponent* panel =
        Panel("Main", {"icon_a", "icon_b", "UIMask", "icon_c"}, {shared, shared, mask, Pattern(20, 20, 2)});
    // Taken before the panel is activated, to show later that the mask still has the very same
    // sprite object.
    auto maskSprite = ImageOf(panel, 2)->GetSprite();
    panel->GetGameObject()->SetActive(true);
    Step();

    NewAssetPacker* packer = manager->GetPacker("Main");
    ASSERT_TRUE(packer);
    EXPECT_EQ(packer->GetGameObject()->GetTransform()->Parent(),
              manager->_assetPackerManager->GetTransform());
    EXPECT_EQ(packer->cacheName, "Main");
    for (int i : {0, 1, 3}) {
        auto s = ImageOf(panel, i)->GetSprite();
        ASSERT_TRUE(s) << i;
        EXPECT_EQ(s->Texture(), packer->Sheets()[0].texture) << i;
        EXPECT_EQ(Target(panel, i)->AssetSprite, s);
    }
    EXPECT_EQ(ImageOf(panel, 0)->GetSprite()->Name(), "icon_a");
    EXPECT_EQ(ImageOf(panel, 1)->GetSprite()->Name(), "icon_b") << "the second name of a shared texture";
    EXPECT_EQ(ImageOf(panel, 2)->GetSprite(), maskSprite);
    // Four images but two packed textures: icon_a and icon_b share one, and the mask is not
    // packed.
    EXPECT_EQ(packer->Occupancy().textures, 2);
}

TEST_F(AssetPackerPanelTest, ASharedTagOutlivesThePanelsUntilTheLastGoes) {
    AssetPackerComponent* first = Panel("Common", {"a"}, {Pattern(10, 10, 1)});
    AssetPackerComponent* second = Panel("Common", {"b"}, {Pattern(12, 12, 2)});
    first->GetGameObject()->SetActive(true);
    second->GetGameObject()->SetActive(true);
    Step();
    NewAssetPacker* packer = manager->GetPacker("Common");
    ASSERT_TRUE(packer);
    EXPECT_EQ(manager->UserCount("Common"), 2);
    // Both panels use one packer, but each starts its own run, and a run does not add to an
    // earlier sheet. Sharing a tag saves repeated textures, not sheets.
    ASSERT_EQ(packer->Sheets().size(), 2u) << "the second panel's texture goes on a new sheet";
    auto firstSheet = packer->Sheets()[0].texture, secondSheet = packer->Sheets()[1].texture;
    EXPECT_EQ(ImageOf(second, 0)->GetSprite()->Texture(), secondSheet);

    // Destroy takes effect during the next frame, so the panel gives up its use of the tag in the
    // Step that follows. The count falls from 2 to 1 and the packer stays.
    Engine::Object::Destroy(first->GetGameObject());
    Step();
    EXPECT_EQ(manager->GetPacker("Common"), packer) << "still used by the second panel";
    EXPECT_FALSE(firstSheet->IsDestroyed());

    manager->Delet("Common");  // a script's Delet while a panel uses the tag is refused
    EXPECT_EQ(manager->GetPacker("Common"), packer);

    Engine::Object::Destroy(second->GetGameObject());
    Step();
    EXPECT_EQ(manager->GetPacker("Common"), nullptr);
    EXPECT_TRUE(firstSheet->IsDestroyed());
    EXPECT_TRUE(secondSheet->IsDestroyed());
    Step();  // the tag's object goes at the end of the next frame
    EXPECT_EQ(manager->_assetPackerManager->GetTransform()->ChildCount(), 0);
}

TEST_F(AssetPackerPanelTest, ATagThatIsNotAPlainNameIsRefused) {
    TestSupport::ConsoleCapture console;
    AssetPackerComponent* panel = Panel("../AssetBundles", {"a"}, {Pattern(10, 10, 1)});
    auto before = ImageOf(panel, 0)->GetSprite();
    panel->GetGameObject()->SetActive(true);
    Step();
    // The tag would become the packer's cache name, so it must be a plain folder name. It is
    // refused before a packer or its object is made, and the images keep the sprites they had.
    EXPECT_TRUE(manager->mDicAllAssetPacker.empty());
    EXPECT_EQ(manager->_assetPackerManager->GetTransform()->ChildCount(), 0);
    EXPECT_EQ(ImageOf(panel, 0)->GetSprite(), before);
    EXPECT_EQ(console.Count("refused tag \"../AssetBundles\""), 1u);
}

TEST_F(AssetPackerPanelTest, AFailedRunAssignsNothing) {
    TestSupport::ConsoleCapture console;
    AssetPackerComponent* panel = Panel("Big", {"a", "huge"}, {Pattern(10, 10, 1), Pattern(3000, 4, 2)});
    auto before = ImageOf(panel, 0)->GetSprite();
    panel->GetGameObject()->SetActive(true);
    Step();
    // Texture "a" would fit, but 3000 is wider than the 2048 sheet and the run fails as a whole,
    // so the panel keeps its own sprites instead of being half converted. The packer stays
    // registered under its tag, without sprites.
    EXPECT_EQ(ImageOf(panel, 0)->GetSprite(), before);
    EXPECT_EQ(console.Count(
                  "AssetPackerManager: tag \"Big\": A texture size is bigger than the sprite sheet size!"),
              1u);
    EXPECT_TRUE(manager->GetPacker("Big")->mSprites.empty());
}

}  // namespace
