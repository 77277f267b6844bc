/*
 * Checks the project's own UI components on top of the engine's images, texts and renderers. Mesh
 * tests read the generated vertices and compare them with hand-worked geometry, marking the mesh
 * dirty after a component's plain fields change. The rotation and text-size tests advance the
 * runtime, since those components act during a step. The shader mask test resizes a rectangle and
 * reads the clip bounds back from the materials of the renderers below it.
 */
#include <cmath>

#include "engine/core/Time.h"
#include "engine/ui/Render.h"
#include "framework/ui/UIComponents.h"
#include "tests/ui/UITestSupport.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Framework::UI;

namespace {

class UIComponentsTest : public UITest::UIFixture {
protected:
    Canvas* canvas = nullptr;
    void SetUp() override {
        UIFixture::SetUp();
        canvas = MakeCanvas("Canvas");
    }
};

TEST_F(UIComponentsTest, CircleImageIsADiscOfHalfTheWidthAroundThePivot) {
    RectTransform* rt = MakeBox("Disc", canvas->GetTransform(), {0, 0}, {200, 120});
    auto* img = rt->GetGameObject()->AddComponent<CircleImage>();
    const VertexHelper& vh = img->GetMesh();
    // One centre vertex plus 101 on the ring. The last ring vertex repeats the first, so 100
    // triangles close the disc without wrapping an index.
    EXPECT_EQ(vh.CurrentVertCount(), 102);
    EXPECT_EQ(vh.CurrentIndexCount() / 3, 100);
    EXPECT_EQ(img->circleVertexCount, 102);
    EXPECT_EQ(img->segementCount, 100);
    auto& v = vh.Vertices();
    EXPECT_EQ(v[0].position, Vector3(0, 0, 0));
    // The radius is half the width of 200, so the disc rises above the 120-high rectangle.
    for (int i = 1; i < 102; ++i)
        EXPECT_NEAR(std::hypot(v[i].position.x, v[i].position.y), 100, 1e-3f) << i;
    UITest::ExpectNear(v[101].position, v[1].position);
    // Triangles (i, 0, i + 1).
    EXPECT_EQ(vh.Indices()[0], 1);
    EXPECT_EQ(vh.Indices()[1], 0);
    EXPECT_EQ(vh.Indices()[2], 2);
    // Without a sprite every uv is zero; with the pivot at x 0 the disc has radius 0.
    EXPECT_EQ(v[50].uv0, Vector2(0, 0));
    // Both radii fit width times pivot x: 200 * 0.5 = 100 before, 200 * 0 = 0 now.
    rt->SetPivot({0, 0.5f});
    for (auto& p : img->GetMesh().Vertices())
        EXPECT_NEAR(p.position.x * p.position.x + p.position.y * p.position.y, 0, 1e-6f);
}

TEST_F(UIComponentsTest, CircleImageUvsSpanTheSpriteAroundItsCentre) {
    auto tex = std::make_shared<Texture2D>(400, 200);
    auto* img = MakeBox("Disc", canvas->GetTransform(), {0, 0}, {200, 200})
                    ->GetGameObject()
                    ->AddComponent<CircleImage>();
    // The sprite is the right half of the texture, so u runs from 0.5 to 1 and its centre is at
    // 0.75.
    img->SetSprite(Sprite::Create(tex, Rect(200, 0, 200, 200)));
    auto& v = img->GetMesh().Vertices();
    UITest::ExpectNear(v[0].uv0, {0.75f, 0.5f});
    UITest::ExpectNear(v[1].uv0, {1.0f, 0.5f});    // angle 0: right edge of the sprite
    // Each ring step is 3.6 degrees, and vertex 26 is 25 steps on from vertex 1.
    UITest::ExpectNear(v[26].uv0, {0.75f, 1.0f});  // a quarter turn: top edge
}

TEST_F(UIComponentsTest, TextGradientColoursBottomToTop) {
    RectTransform* rt = MakeBox("Label", canvas->GetTransform(), {0, 0}, {300, 50});
    auto* text = rt->GetGameObject()->AddComponent<Text>();
    text->SetFontSize(24);
    text->SetText("上下");
    auto* grad = rt->GetGameObject()->AddComponent<TextGradient>();
    grad->topColor = Color::Red();
    grad->bottomColor = Color::Blue();
    // The colours are plain fields, so the mesh has to be marked dirty before they can show.
    text->SetVerticesDirty();
    auto& v = text->GetMesh().Vertices();
    ASSERT_FALSE(v.empty());
    float lo = 1e9f, hi = -1e9f;
    for (auto& p : v) {
        lo = std::min(lo, p.position.y);
        hi = std::max(hi, p.position.y);
    }
    for (auto& p : v) {
        // Exact comparison works because lo and hi are copies of values from this same list.
        if (p.position.y == lo) {
            EXPECT_EQ(p.color, (Color32{0, 0, 255, 255}));
        }
        if (p.position.y == hi) {
            EXPECT_EQ(p.color, (Color32{255, 0, 0, 255}));
        }
        // Runs from 0 at the bottom to 1 at the top. Blue has no red, so the red channel is 255 *
        // t, within one step for rounding.
        float t = (p.position.y - lo) / (hi - lo);
        EXPECT_NEAR(p.color.r, 255 * t, 1.0f);
    }
    // Disabled, it leaves the text's colours.
    grad->SetEnabled(false);
    for (auto& p : text->GetMesh().Vertices())
        EXPECT_EQ(p.color, (Color32{255, 255, 255, 255}));
}

TEST_F(UIComponentsTest, TextPointMoveSlantsTheUpperEdgeOfEachGlyph) {
    RectTransform* rt = MakeBox("Label", canvas->GetTransform(), {0, 0}, {300, 50});
    auto* text = rt->GetGameObject()->AddComponent<Text>();
    text->SetFontSize(24);
    text->SetText("斜");
    // This is a copy, so it keeps the unslanted positions when the mesh is rebuilt.
    auto before = text->GetMesh().Vertices();
    auto* slant = rt->GetGameObject()->AddComponent<TextPointMove>();
    text->SetVerticesDirty();
    EXPECT_EQ(text->GetMesh().Vertices().size(), before.size());  // spacing 0: unchanged
    slant->spacing = 3;
    text->SetVerticesDirty();
    std::vector<UIVertex> stream;
    text->GetMesh().GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 6u);
    // The stream spells the quad out as two triangles, taking vertices 0, 1, 2 and then 2, 3, 0.
    // Vertices 0 and 1 are the upper edge and move by 3; vertices 2 and 3 stay.
    EXPECT_FLOAT_EQ(stream[0].position.x, before[0].position.x + 3);
    EXPECT_FLOAT_EQ(stream[1].position.x, before[1].position.x + 3);
    EXPECT_FLOAT_EQ(stream[2].position.x, before[2].position.x);
    EXPECT_FLOAT_EQ(stream[4].position.x, before[3].position.x);
    EXPECT_FLOAT_EQ(stream[5].position.x, before[0].position.x + 3);
}

TEST_F(UIComponentsTest, LoopRotationTurnsOnGameTime) {
    RectTransform* rt = MakeBox("Spinner", canvas->GetTransform(), {0, 0}, {10, 10});
    rt->GetGameObject()->AddComponent<LoopRotation>();
    // One step runs first, so the measured span holds nothing but regular updates.
    runtime->Step(1.0f / 30);
    float before = rt->LocalEulerAngles().z;
    for (int i = 0; i < 30; ++i)
        runtime->Step(1.0f / 30);
    // Thirty steps of 1/30 make one second of game time, which is 15 degrees.
    EXPECT_NEAR(rt->LocalEulerAngles().z - before, 15.0f, 1e-3f);
    Time::SetTimeScale(0);
    before = rt->LocalEulerAngles().z;
    for (int i = 0; i < 10; ++i)
        runtime->Step(0.1f);
    EXPECT_NEAR(rt->LocalEulerAngles().z, before, 1e-4f);
    // The time scale is static, so it is put back for the tests that follow.
    Time::SetTimeScale(1);
}

TEST_F(UIComponentsTest, ShaderMaskHandsItsRectangleToRenderersAfterEachResize) {
    RectTransform* rt = MakeBox("Mask", canvas->GetTransform(), {0, 0}, {100, 50});
    auto* mask = rt->GetGameObject()->AddComponent<UIShaderMask>();
    RectTransform* item = MakeBox("Item", rt, {0, 0}, {10, 10});
    item->GetGameObject()->AddComponent<Image>();
    auto* imageRenderer = item->GetGameObject()->AddComponent<Renderer>();
    RectTransform* fx = MakeBox("Effect", item, {0, 0}, {10, 10});
    fx->GetGameObject()->SetActive(false);  // inactive ones are reached too
    auto* particles = fx->GetGameObject()->AddComponent<ParticleSystemRenderer>();
    auto* mesh = MakeRect("Mesh", rt)->GetGameObject()->AddComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>("UI/Clip");
    mesh->SetSharedMaterial(shared);

    // The mask is centred at (640, 360), so a size of 200 by 100 gives x 540..740 and y 310..410.
    // This resize is what hands the bounds over.
    rt->SetSizeDelta({200, 100});
    for (Renderer* r : std::initializer_list<Renderer*>{imageRenderer, particles, mesh}) {
        auto m = r->GetMaterial();
        EXPECT_FLOAT_EQ(m->GetFloat("_MinX"), 540);
        EXPECT_FLOAT_EQ(m->GetFloat("_MinY"), 310);
        EXPECT_FLOAT_EQ(m->GetFloat("_MaxX"), 740);
        EXPECT_FLOAT_EQ(m->GetFloat("_MaxY"), 410);
    }
    EXPECT_FALSE(shared->HasProperty("_MinX"));  // the renderer's own copy, not the shared one
    rt->SetSizeDelta({300, 60});
    EXPECT_FLOAT_EQ(mesh->GetMaterial()->GetFloat("_MinX"), 490);
    EXPECT_FLOAT_EQ(particles->GetMaterial()->GetFloat("_MaxY"), 390);
    // Holds the lower-left corner from before the latest resize, not the current one at (490,
    // 330).
    UITest::ExpectNear(mask->PreviousMin(), {540, 310});
    mask->includeMeshRender = false;
    rt->SetSizeDelta({100, 100});
    // With meshes left out, this one keeps the bounds of the 300-wide mask, while the image's
    // renderer moves on to 640 - 50 = 590.
    EXPECT_FLOAT_EQ(mesh->GetMaterial()->GetFloat("_MinX"), 490);
    EXPECT_FLOAT_EQ(imageRenderer->GetMaterial()->GetFloat("_MinX"), 590);
}

TEST_F(UIComponentsTest, SpriteAtlasImageTakesTheNamedSprite) {
    auto atlas = std::make_shared<SpriteAtlas>("icons");
    auto tex = std::make_shared<Texture2D>(64, 64);
    auto gold = std::make_shared<Sprite>("gold", tex, Rect(0, 0, 32, 32));
    auto gem = std::make_shared<Sprite>("gem", tex, Rect(32, 0, 32, 32));
    atlas->Add(gold);
    atlas->Add(gem);
    auto* img = MakeBox("Icon", canvas->GetTransform(), {0, 0}, {32, 32})
                    ->GetGameObject()
                    ->AddComponent<SpriteAtlasImage>();
    img->SetSprite(gold);
    img->SetAtlas(atlas);
    EXPECT_EQ(img->GetSprite(), gold);  // empty name keeps the sprite
    img->SetSpriteName("gem");
    EXPECT_EQ(img->GetSprite(), gem);
    // A name the atlas does not hold leaves the last found sprite in place instead of clearing it.
    img->SetSpriteName("missing");
    EXPECT_EQ(img->GetSprite(), gem);
}

TEST_F(UIComponentsTest, TextContentSizesItsRectangleToTheText) {
    RectTransform* rt = MakeBox("Tip", canvas->GetTransform(), {0, 0}, {10, 10});
    auto* text = rt->GetGameObject()->AddComponent<Text>();
    // Keeps the text from wrapping at the 10-pixel width it starts with.
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    text->SetFontSize(18);
    text->SetText("提示文字");
    rt->GetGameObject()->AddComponent<TextContent>();
    runtime->Step(1.0f / 30);
    EXPECT_NEAR(rt->GetRect().width, text->PreferredWidth(), 1e-3f);
    EXPECT_NEAR(rt->GetRect().height, text->PreferredHeight(), 1e-3f);
}

}  // namespace
