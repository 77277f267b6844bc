// The executable on the demo content: after the update phase fetched the Must
// bundles from the content server on a loopback port, --load-prefab
// instantiates a template out of a downloaded bundle, with its dependencies,
// atlas sprites and the built-in language bundle.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentBuild.h"
#include "tools/content/ContentServer.h"

namespace fs = std::filesystem;

namespace {

using Result = TestSupport::CommandResult;

Result RunEmberstride(const std::string& args) {
    return TestSupport::RunCommand(TestSupport::ChildProcess::BinPath("emberstride") + " " + args);
}

class DemoRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("EMBER_SOURCE_DIR");
        const char* bin = std::getenv("EMBER_BIN_DIR");
        ASSERT_TRUE(source && bin);
        fs::copy(fs::path(bin) / "builtin", _dir / "builtin", fs::copy_options::recursive);
        Tools::Content::BuildOptions o;
        o.source = fs::path(source) / "demo/content";
        o.output = _dir / "site";
        o.streamingAssets = _dir / "builtin";
        Tools::Content::Build(o);
        _server = std::make_unique<Tools::Content::ContentServer>(_dir / "site");
        _server->Start();
    }
    void TearDown() override { _server->Stop(); }

    std::string Args(const std::string& prefab) const {
        std::string root = "http://127.0.0.1:" + std::to_string(_server->Port());
        return "run --data " + (_dir / "data").string() + " --builtin " + (_dir / "builtin").string() +
               " --content-root " + root + " --config-url " + root +
               "/configs/ --agree --until GAME --seconds 60" + " --load-prefab " + prefab;
    }

    TestSupport::TempDir _dir{"ember-demo-run"};
    std::unique_ptr<Tools::Content::ContentServer> _server;
};

TEST_F(DemoRunTest, TheDemoTemplateComesOutOfADownloadedBundleWithEveryReference) {
    auto r = RunEmberstride(Args("demo/DemoPanel"));
    ASSERT_EQ(r.status, 0) << r.output;
    const char* expected[] = {
        "instantiated template \"demo/DemoPanel\" from bundle \"prefabs/demo.ab\" (Must, downloaded copy) as "
        "\"DemoPanel(Clone)\", 4 objects:",
        "DemoPanel(Clone) [RectTransform, Emberstride.DemoAssetView, Canvas, Image] texture bg 16x9, "
        "material UIDefault "
        "(UI/Default, "
        "_MainTex white 4x4), text \"欢迎来到烽火征途。\"",
        "DemoPanel(Clone)/Title [RectTransform, Emberstride.DemoAssetView, Text] text "
        "\"login.title=烽火征途\"",
        "DemoPanel(Clone)/Coin [RectTransform, Emberstride.DemoAssetView, Image] icon gold 16x16 (atlas "
        "common)",
        "DemoPanel(Clone)/Gem [RectTransform, Emberstride.DemoAssetView, Image] icon gem 16x16 (atlas "
        "common)",
    };
    for (const char* line : expected)
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    // The template's bundle is the copy the update phase wrote.
    EXPECT_TRUE(fs::is_regular_file(_dir / "data/AssetBundles/prefabs/demo.ab"));
}

TEST_F(DemoRunTest, ASnapshotInTheGameShowsTheDemoPanelAboveTheForms) {
    auto png = (_dir / "demo-ui.png").string();
    if (const char* keep = std::getenv("EMBER_KEEP_SNAPSHOT")) png = keep;
    // A few seconds into the game: the entry script has put the loading screen away by then, and the
    // panel (sorted above every form layer) shows over the login form.
    std::string args = Args("demo/DemoPanel");
    args.replace(args.find(" --until GAME --seconds 60"), std::string(" --until GAME --seconds 60").size(),
                 " --seconds 6");
    auto r = RunEmberstride(args + " --snapshot " + png);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("snapshot " + png + " (end of run)"), std::string::npos) << r.output;
    std::ifstream in(png, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto picture = Engine::Texture2D::FromImage("demo-ui", bytes);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->Width(), 1280);
    // The panel's background fills the screen; the coin and gem sprites sit left and right of the centre.
    Engine::Color corner = picture->GetPixel(5, 5);
    EXPECT_NEAR(corner.r, 0x1B / 255.0f, 0.01f);
    EXPECT_NEAR(corner.b, 0x3A / 255.0f, 0.01f);
    EXPECT_NE(picture->GetPixel(640 - 120, 340), corner);
    EXPECT_NE(picture->GetPixel(640 + 120, 340), corner);
    EXPECT_NE(picture->GetPixel(640 - 120, 340), picture->GetPixel(640 + 120, 340));
    int lit = 0;  // the title's glyphs in the band below the top edge
    for (int y = 720 - 180; y < 720 - 60; ++y)
        for (int x = 300; x < 980; ++x)
            if (picture->GetPixel(x, y).g > 0.6f) ++lit;
    EXPECT_GT(lit, 500);
}

TEST_F(DemoRunTest, AMissingTemplateIsReportedAndTheRunGoesOn) {
    auto r = RunEmberstride(Args("demo/Nothing"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("找不到指定资源:demo/Nothing"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the template \"demo/Nothing\" could not be instantiated"), std::string::npos);
}

}  // namespace

namespace {

// Compares a picture with its golden file; a small tolerance per channel
// absorbs rasteriser and font-hinting noise. EMBER_UPDATE_GOLDENS=1 rewrites
// the golden file.
void ExpectMatchesGolden(const fs::path& picture, const std::string& goldenName) {
    const fs::path golden = fs::path(std::getenv("EMBER_SOURCE_DIR")) / "tests/asset/golden" / goldenName;
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
    };
    auto got = Engine::Texture2D::FromImage("got", read(picture));
    ASSERT_NE(got, nullptr) << picture;
    if (std::getenv("EMBER_UPDATE_GOLDENS"))
        fs::copy_file(picture, golden, fs::copy_options::overwrite_existing);
    auto want = Engine::Texture2D::FromImage("golden", read(golden));
    ASSERT_NE(want, nullptr) << "missing " << golden << " (EMBER_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(got->Width(), want->Width());
    ASSERT_EQ(got->Height(), want->Height());
    const auto& a = got->RawPixels();
    const auto& b = want->RawPixels();
    std::size_t off = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 12) ++off;
    EXPECT_LE(off, a.size() / 1000) << goldenName << ": channels differing from the golden image";
}

}  // namespace

TEST_F(DemoRunTest, TheLoadingScreenAndTheLoginFormMatchTheirGoldenPictures) {
    const std::string root = "http://127.0.0.1:" + std::to_string(_server->Port());
    const fs::path loading = _dir / "loading-screen.png";
    const fs::path login = _dir / "login-form.png";
    const std::string common = "run --data " + (_dir / "data").string() + " --builtin " +
                               (_dir / "builtin").string() + " --content-root " + root + " --config-url " +
                               root + "/configs/";
    // A first start takes the player's consent, so the pictured start shows the loading screen alone.
    auto first = RunEmberstride(common + " --agree --until UPDATE --seconds 30");
    ASSERT_EQ(first.status, 0) << first.output;
    auto r = RunEmberstride(common + " --seconds 6 --snapshot " + loading.string() +
                            " --snapshot-at UPDATE --snapshot " + login.string());
    ASSERT_EQ(r.status, 0) << r.output;
    ExpectMatchesGolden(loading, "loading-screen.png");
    ExpectMatchesGolden(login, "login-form.png");
}
