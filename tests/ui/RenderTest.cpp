/*
 * Renders small canvases into the screen buffer and checks the pixels. One scene combines slicing,
 * tinting, masking, group alpha and text; it is probed at chosen points first and then compared
 * with a stored picture, so a failure in the probes tells which feature broke. Other tests cover
 * the drawing order of canvases and writing a snapshot to disk. Boxes are placed from the canvas
 * centre, which is pixel (160, 120) on the 320x240 screen, with y growing upward.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRenderer.h"
#include "tests/ui/UITestSupport.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// A 16x16 frame: 4-pixel red border, white centre.
std::shared_ptr<Sprite> FrameSprite() {
    auto tex = std::make_shared<Texture2D>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool border = x < 4 || y < 4 || x >= 12 || y >= 12;
            tex->SetPixel(x, y, border ? Color::Red() : Color::White());
        }
    auto s = Sprite::Create(tex, Rect(0, 0, 16, 16));
    // The border matches the 4 pixels painted red, so a sliced image can stretch the white middle
    // and keep the red edge at its own width.
    s->SetBorder({4, 4, 4, 4});
    return s;
}

class RenderTest : public UITest::UIFixture {
protected:
    void SetUp() override {
        // The base set-up chooses 1280x720, so the smaller size has to be set after it, and before
        // a test makes its canvas.
        UIFixture::SetUp();
        Screen::SetResolution(320, 240);
    }
    Image* MakeImage(const char* name, Transform* parent, Vector2 pos, Vector2 size, Color color) {
        auto* img = MakeBox(name, parent, pos, size)->GetGameObject()->AddComponent<Image>();
        img->SetColor(color);
        return img;
    }
    // The scene of the golden picture.
    void BuildSmallCanvas() {
        Canvas* c = MakeCanvas("Canvas");
        MakeImage("Background", c->GetTransform(), {0, 0}, {320, 240}, {0.1f, 0.2f, 0.3f, 1});
        // The centre is (160 - 90, 120 + 60) = (70, 180), so the frame covers x 20..120 and y
        // 140..220.
        Image* frame = MakeImage("Frame", c->GetTransform(), {-90, 60}, {100, 80}, Color::White());
        frame->SetSprite(FrameSprite());
        frame->SetType(ImageType::Sliced);
        Image* tinted = MakeImage("Tinted", c->GetTransform(), {50, 60}, {60, 60}, Color::White());
        tinted->SetSprite(FrameSprite());
        tinted->SetColor({0, 1, 0, 1});  // green border, green centre
        // Mask: a 60x60 window; its child is wider and is cut at the window's edges.
        Image* window = MakeImage("Window", c->GetTransform(), {-90, -60}, {60, 60}, Color::Black());
        window->GetGameObject()->AddComponent<Mask>();
        // Uncut, the bar would run from x -30 to 170; the window spans x 40..100.
        MakeImage("Inside", window->GetTransform(), {0, 0}, {200, 20}, Color::Yellow());
        // Group alpha: a white square at half alpha over the background.
        Image* faded = MakeImage("Faded", c->GetTransform(), {50, -60}, {60, 60}, Color::White());
        faded->GetGameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
        auto* text =
            MakeBox("Title", c->GetTransform(), {0, 0}, {300, 30})->GetGameObject()->AddComponent<Text>();
        text->SetFontSize(20);
        text->SetAlignment(TextAnchor::MiddleCenter);
        text->SetText("出征 <color=#ffcc00>胜利</color>");
    }
    Color At(const Texture2D& t, int x, int y) { return t.GetPixel(x, y); }
};

// Alpha is not compared. The default tolerance is about 5 steps of 255.
void ExpectColor(Color c, Color want, float eps = 0.02f) {
    EXPECT_NEAR(c.r, want.r, eps);
    EXPECT_NEAR(c.g, want.g, eps);
    EXPECT_NEAR(c.b, want.b, eps);
}

TEST_F(RenderTest, SmallCanvasMatchesTheGoldenImage) {
    BuildSmallCanvas();
    Texture2D& screen = Texture2D::ScreenBuffer();
    ASSERT_EQ(screen.Width(), 320);
    auto stats = UIRenderer::Render(screen);
    EXPECT_EQ(stats.canvases, 1);

    // What the picture must show, independent of the golden file.
    ExpectColor(At(screen, 5, 5), {0.1f, 0.2f, 0.3f, 1});
    // Nine-slice: the frame (centre 70, 180; 100x80) keeps a 4-pixel red border, white inside.
    ExpectColor(At(screen, 21, 180), Color::Red());
    // Height 217 lies in the top border, which runs from 216 to 220, and x 25 below is just past
    // the left border's end at 24. A border stretched with the image would fail there.
    ExpectColor(At(screen, 70, 217), Color::Red());
    ExpectColor(At(screen, 25, 180), Color::White());
    ExpectColor(At(screen, 70, 180), Color::White());
    // Tint multiplies the sprite.
    ExpectColor(At(screen, 210, 180), {0, 1, 0, 1});
    ExpectColor(At(screen, 182, 180), Color::Black());  // red border times green
    // Mask: the yellow bar shows inside the window (x 40..100) and not beyond.
    ExpectColor(At(screen, 70, 60), Color::Yellow());
    ExpectColor(At(screen, 45, 60), Color::Yellow());
    ExpectColor(At(screen, 110, 60), {0.1f, 0.2f, 0.3f, 1});
    // Above the bar but still inside the window, the mask's own black image must show.
    ExpectColor(At(screen, 70, 80), Color::Black());
    // Group alpha 0.5: halfway between white and the background.
    ExpectColor(At(screen, 210, 60), {0.55f, 0.6f, 0.65f, 1}, 0.01f);
    // Text: some pixels of the title row are lit by glyphs.
    int lit = 0;
    // This band holds the title over the background, whose red is 0.1; the other boxes end at y 90
    // or start at 140 or higher. Red above 0.5 must therefore come from glyphs.
    for (int y = 105; y < 135; ++y)
        for (int x = 20; x < 300; ++x)
            if (At(screen, x, y).r > 0.5f) ++lit;
    EXPECT_GT(lit, 100);

    std::filesystem::path golden =
        std::filesystem::path(EMBER_TEST_SOURCE_DIR) / "tests/ui/golden/small_canvas.png";
    auto png = screen.EncodeToPNG();
    // The file is written before it is read back, so an updating run compares the picture with
    // itself. The output stream is a temporary, closed at the end of its statement, so the read
    // below sees the complete file.
    if (std::getenv("EMBER_UPDATE_GOLDENS")) {
        std::ofstream(golden, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << golden << " (EMBER_UPDATE_GOLDENS=1 writes it)";
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto want = Texture2D::FromImage("golden", bytes);
    ASSERT_NE(want, nullptr);
    ASSERT_EQ(want->Width(), 320);
    // The loop below indexes both buffers by the screen's length, so the sizes must agree first.
    ASSERT_EQ(want->Height(), 240);
    // A small tolerance per channel absorbs rasteriser and font-hinting noise.
    int off = 0;
    const auto& a = screen.RawPixels();
    const auto& b = want->RawPixels();
    // Channels are counted, not pixels, so one wrong pixel can add several to the total.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 12) ++off;
    EXPECT_LE(off, 40) << "channels differing from the golden image";
}

TEST_F(RenderTest, CanvasesDrawInSortingOrder) {
    Canvas* top = MakeCanvas("Top");
    top->SetSortingOrder(220);
    MakeImage("Red", top->GetTransform(), {0, 0}, {100, 100}, Color::Red());
    Canvas* under = MakeCanvas("Under");
    // This canvas is made later but has the lower order, so a renderer that went by creation order
    // would wrongly show blue in the middle.
    under->SetSortingOrder(210);
    MakeImage("Blue", under->GetTransform(), {0, 0}, {200, 200}, Color::Blue());
    Texture2D& screen = Texture2D::ScreenBuffer();
    UIRenderer::Render(screen);
    ExpectColor(At(screen, 160, 120), Color::Red());
    // x 240 is outside the red square (110..210) but inside the blue one (60..260).
    ExpectColor(At(screen, 160 + 80, 120), Color::Blue());
    top->SetSortingOrder(200);
    UIRenderer::Render(screen);
    ExpectColor(At(screen, 160, 120), Color::Blue());
}

TEST_F(RenderTest, SnapshotWritesAPng) {
    BuildSmallCanvas();
    // The process id keeps test runs going on at the same time from sharing a file.
    auto path =
        std::filesystem::temp_directory_path() / ("ui-snapshot-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(UIRenderer::Snapshot(path.string(), &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto t = Texture2D::FromImage("snap", bytes);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width(), 320);
    ExpectColor(t->GetPixel(70, 60), Color::Yellow());
    std::filesystem::remove(path);
    EXPECT_FALSE(UIRenderer::Snapshot("/nonexistent-dir/x.png", &error));
}

}  // namespace
