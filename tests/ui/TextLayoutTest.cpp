/*
 * Checks text meshes and the layout components that size and place rectangles. The text tests read
 * glyph quads, line counts and glyph positions straight from the component, comparing them with
 * the metrics of the default font rather than fixed numbers. The layout tests set up a group or
 * fitter, then let a runtime step or a forced rebuild run it before reading any rectangle. World
 * positions come from a canvas centred at (640, 360).
 */
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "tests/ui/UITestSupport.h"

using namespace Engine;
using namespace Engine::UI;
using UITest::ExpectNear;

namespace {

class TextTest : public UITest::UIFixture {
protected:
    Text* MakeText(const char* text, Vector2 size) {
        Canvas* c = MakeCanvas("Canvas");
        auto* t = MakeBox("Text", c->GetTransform(), {0, 0}, size)->GetGameObject()->AddComponent<Text>();
        t->SetFontSize(24);
        t->SetText(text);
        return t;
    }
};

TEST_F(TextTest, TheDefaultFontDrawsChineseWithOneQuadPerVisibleGlyph) {
    ASSERT_NE(Font::Default(), nullptr) << Font::DefaultPath();
    Text* t = MakeText("你好 世界", {400, 100});
    const VertexHelper& vh = t->GetMesh();
    // Of the five characters the space gets no quad, leaving 4 quads of 4 vertices and 6 indices.
    EXPECT_EQ(vh.CurrentVertCount(), 16);
    EXPECT_EQ(vh.CurrentIndexCount(), 24);
    // Vertices 0 and 1 are the upper edge of the first glyph.
    auto& v = vh.Vertices();
    EXPECT_FLOAT_EQ(v[0].position.y, v[1].position.y);
    EXPECT_GT(v[0].position.y, v[3].position.y);
    EXPECT_LT(v[0].position.x, v[1].position.x);
    EXPECT_TRUE(Font::Default()->Glyph(U'界', 24).valid);
    // The glyph's coverage is in the atlas at its uv rectangle.
    auto atlas = t->MainTexture();
    ASSERT_NE(atlas, nullptr);
    GlyphInfo g = Font::Default()->Glyph(U'你', 24);
    // The uv corner is a fraction of the atlas, so multiplying by the atlas size gives the glyph's
    // first pixel. Alpha is summed over the glyph's box and must exceed ten fully covered pixels.
    float covered = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            covered += atlas
                           ->GetPixel(static_cast<int>(g.uv.x * atlas->Width()) + x,
                                      static_cast<int>(g.uv.y * atlas->Height()) + y)
                           .a;
    EXPECT_GT(covered, 10);
}

TEST_F(TextTest, ColourTagsColourTheirGlyphs) {
    Text* t = MakeText("<color=#ff0000>红</color>字<color=blue>蓝</color>", {400, 100});
    t->SetColor({0, 1, 0, 1});
    EXPECT_EQ(t->PlainText(), "红字蓝");
    auto& v = t->GetMesh().Vertices();
    ASSERT_EQ(v.size(), 12u);
    // With four vertices to a glyph, 0, 4 and 8 start the three glyphs. The untagged middle one
    // takes the text's own green.
    EXPECT_EQ(v[0].color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(v[4].color, (Color32{0, 255, 0, 255}));
    EXPECT_EQ(v[8].color, (Color32{0, 0, 255, 255}));
    t->supportRichText = false;
    EXPECT_EQ(t->PlainText(), "<color=#ff0000>红</color>字<color=blue>蓝</color>");
    // An unknown tag stays as text.
    EXPECT_EQ(ParseRichText("a<q>b", true).front().text, U"a<q>b");
}

TEST_F(TextTest, PreferredSizesAndWrapping) {
    Text* t = MakeText("一二三四五六", {1000, 200});
    float lh = Font::Default()->LineHeight(24);
    float w = t->PreferredWidth();
    EXPECT_NEAR(w, 6 * Font::Default()->Glyph(U'一', 24).advance, 1.0f);
    EXPECT_EQ(t->LineCount(), 1);
    EXPECT_NEAR(t->PreferredHeight(), std::ceil(lh), 0.01f);
    // Half the width holds three of the six equal glyphs, and the extra pixel absorbs rounding, so
    // exactly two lines result.
    t->RectTr()->SetSizeDelta({w / 2 + 1, 200});
    EXPECT_EQ(t->LineCount(), 2);
    // Rounding up applies to the total height, not to each line.
    EXPECT_NEAR(t->PreferredHeight(), std::ceil(2 * lh), 0.01f);
    t->SetText("hello world again");
    // The argument is computed before the resize, so the box ends up one pixel too narrow for the
    // unbroken line.
    t->RectTr()->SetSizeDelta({t->PreferredWidth() - 1, 200});
    EXPECT_EQ(t->LineCount(), 2);  // "again" moves down whole
    auto glyphs = t->Layout(t->RectTr()->GetRect().width);
    EXPECT_EQ(glyphs.back().codepoint, U'n');
    EXPECT_LT(glyphs.back().y, glyphs.front().y);
}

TEST_F(TextTest, AlignmentPlacesTheLinesInTheRectangle) {
    Text* t = MakeText("中", {200, 100});
    t->SetAlignment(TextAnchor::MiddleCenter);
    auto glyphs = t->Layout(200);
    ASSERT_EQ(glyphs.size(), 1u);
    float adv = glyphs[0].glyph.advance;
    // Glyph positions are measured from the rectangle's centre, so a centred glyph starts at minus
    // half its advance, and the right edge used below is at 100.
    EXPECT_NEAR(glyphs[0].x + adv / 2, 0, 1.0f);
    t->SetAlignment(TextAnchor::UpperRight);
    glyphs = t->Layout(200);
    EXPECT_NEAR(glyphs[0].x + adv, 100, 1.0f);
    // The top edge is at 50, and the baseline lies one ascender below it, rounded to a whole
    // pixel.
    EXPECT_NEAR(glyphs[0].y, std::round(50 - Font::Default()->Ascender(24)), 0.01f);
}

class LayoutTest : public UITest::UIFixture {};

TEST_F(LayoutTest, VerticalGroupStacksChildrenInTheLateUpdate) {
    Canvas* c = MakeCanvas("Canvas");
    RectTransform* list = MakeBox("List", c->GetTransform(), {0, 0}, {300, 400});
    auto* group = list->GetGameObject()->AddComponent<VerticalLayoutGroup>();
    group->spacing = 10;
    // The order is left, right, top, bottom: the items get 300 - 5 - 5 = 290 of width.
    group->padding = {5, 5, 20, 0};
    group->childForceExpandHeight = false;
    std::vector<RectTransform*> items;
    for (int i = 0; i < 3; ++i) {
        RectTransform* it = MakeRect("Item", list);
        auto* le = it->GetGameObject()->AddComponent<LayoutElement>();
        le->preferredHeight = 50.0f + 10.0f * static_cast<float>(i);
        items.push_back(it);
    }
    // The group places its children during a step, so the rectangles are read after it.
    runtime->Step(1.0f / 30);
    // Top edges at 20, 80, 150 below the list's top; widths fill the padding.
    EXPECT_NEAR(items[0]->GetRect().height, 50, 1e-3f);
    EXPECT_NEAR(items[0]->GetWorldCorners()[1].y, 360 + 200 - 20, 1e-3f);
    // The tops follow from 20 + 50 + 10 = 80 and 80 + 60 + 10 = 150, measured from the list's top
    // edge at 560.
    EXPECT_NEAR(items[1]->GetWorldCorners()[1].y, 360 + 200 - 80, 1e-3f);
    EXPECT_NEAR(items[2]->GetWorldCorners()[1].y, 360 + 200 - 150, 1e-3f);
    EXPECT_NEAR(items[2]->GetRect().width, 290, 1e-3f);
    // Top padding, three heights and two gaps of 10; the bottom padding is 0.
    EXPECT_NEAR(group->PreferredHeight(), 20 + 50 + 60 + 70 + 20, 1e-3f);
    // A new child is placed after the next frame.
    RectTransform* extra = MakeRect("Extra", list);
    extra->GetGameObject()->AddComponent<LayoutElement>()->preferredHeight = 30;
    runtime->Step(1.0f / 30);
    // 150 + 70 + 10 = 230.
    EXPECT_NEAR(extra->GetWorldCorners()[1].y, 360 + 200 - 230, 1e-3f);
}

TEST_F(LayoutTest, GridPlacesCellsRowByRow) {
    Canvas* c = MakeCanvas("Canvas");
    RectTransform* grid = MakeBox("Grid", c->GetTransform(), {0, 0}, {400, 400});
    auto* g = grid->GetGameObject()->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 50};
    g->spacing = {10, 5};
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 2;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(MakeRect("Cell", grid));
    // Rebuilds at once, so this test needs no runtime step.
    LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
    auto ul = [](RectTransform* r) { return r->GetWorldCorners()[1]; };
    ExpectNear(ul(cells[0]), {440, 560, 0});
    ExpectNear(ul(cells[1]), {550, 560, 0});
    // The fifth cell opens the third row, 2 * (50 + 5) = 110 below the first.
    ExpectNear(ul(cells[4]), {440, 560 - 110, 0});
    ExpectNear(cells[3]->GetRect().Size(), {100, 50});
    EXPECT_NEAR(g->PreferredHeight(), 3 * 50 + 2 * 5, 1e-3f);
}

TEST_F(LayoutTest, ContentSizeFitterSizesATextToItsPreferredWidth) {
    Canvas* c = MakeCanvas("Canvas");
    RectTransform* rt = MakeBox("Label", c->GetTransform(), {0, 0}, {10, 10});
    auto* text = rt->GetGameObject()->AddComponent<Text>();
    text->SetFontSize(20);
    // Lets the text run past the 10-pixel box it starts in instead of wrapping there.
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    auto* fitter = rt->GetGameObject()->AddComponent<ContentSizeFitter>();
    fitter->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    text->SetText("确定");
    runtime->Step(1.0f / 30);
    EXPECT_NEAR(rt->GetRect().width, text->PreferredWidth(), 1e-3f);
    EXPECT_GT(rt->GetRect().width, 30);
    float before = rt->GetRect().width;
    text->SetText("确定确定");
    runtime->Step(1.0f / 30);
    EXPECT_NEAR(rt->GetRect().width, text->PreferredWidth(), 1e-3f);
    // Twice the glyphs should give twice the width; 1.9 leaves room for rounding.
    EXPECT_GT(rt->GetRect().width, before * 1.9f);
}

}  // namespace
