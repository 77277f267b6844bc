/*
 * Turns UTF-8 text with markup into positioned glyph quads, and keeps a drop-down's caption in
 * step with its chosen option. A string is decoded to code points, split into styled runs, broken
 * into lines and placed by Layout, whose glyph list becomes the mesh. The measuring methods call
 * the same Layout with their own wrap width, so they follow the same line-breaking rules as
 * drawing. Layout caches nothing: it works from the current text, font and rectangle on each call,
 * while the setters store a value and mark the graphic dirty.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Utf.h"

namespace Engine::UI {

// The lead byte gives the sequence length and the first bits; each following byte adds six more.
// For C3 A9 the length is 2, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9.
std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A byte that can't start a sequence, or whose sequence would run past the end, becomes
        // U+FFFD. Only that byte is skipped, so the text after it still decodes.
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

namespace {
// Names must match exactly, in lower case; c stays untouched when the name is unknown.
bool NamedColor(const std::string& name, Color& c) {
    static const std::pair<const char*, Color> kNames[] = {
        {"red", Color::Red()},          {"green", {0, 0.5f, 0, 1}},         {"blue", Color::Blue()},
        {"white", Color::White()},      {"black", Color::Black()},          {"yellow", {1, 1, 0, 1}},
        {"cyan", {0, 1, 1, 1}},         {"magenta", {1, 0, 1, 1}},          {"grey", Color::Gray()},
        {"gray", Color::Gray()},        {"orange", {1, 0.65f, 0, 1}},       {"lime", {0, 1, 0, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}}, {"brown", {0.65f, 0.16f, 0.16f, 1}}};
    for (auto& [n, col] : kNames)
        if (name == n) return c = col, true;
    return false;
}
}  // namespace

// Collects characters until a tag changes the style, then emits them as a run in the style that
// applied so far. "a<color=red>b</color>c" gives three runs: "a", "b" in red, and "c". A style
// left open lasts to the end of the text.
std::vector<RichTextRun> ParseRichText(const std::string& utf8, bool richText) {
    std::u32string s = DecodeUtf8(utf8);
    std::vector<RichTextRun> runs;
    struct Style {
        bool hasColor = false;
        Color32 color;
        int size = 0;
    };
    // Each stack keeps the whole style from before its opening tag, but a closing tag restores
    // only its own part. Colour and size may thus overlap: in "<color=red><size=20>x</color>y" the
    // y loses the red and keeps size 20.
    std::vector<Style> colorStack, sizeStack;
    Style cur;
    // Must run before cur changes, because the pending text belongs to the old style.
    auto flush = [&](std::u32string& text) {
        if (text.empty()) return;
        runs.push_back({text, cur.hasColor, cur.color, cur.size});
        text.clear();
    };
    std::u32string text;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (richText && s[i] == U'<') {
            std::size_t close = s.find(U'>', i);
            if (close != std::u32string::npos) {
                std::string tag;
                for (std::size_t k = i + 1; k < close; ++k)
                    tag.push_back(s[k] < 0x80 ? static_cast<char>(s[k]) : '?');
                bool handled = true;
                if (tag.rfind("color=", 0) == 0) {
                    std::string v = tag.substr(6);
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\''))
                        v = v.substr(1, v.size() - 2);
                    Color c;
                    if ((v.size() > 0 && v[0] == '#' && Color::TryParseHtml(v.c_str(), c)) ||
                        NamedColor(v, c)) {
                        flush(text);
                        colorStack.push_back(cur);
                        cur.hasColor = true;
                        cur.color = Color32::From(c);
                    } else {
                        handled = false;
                    }
                } else if (tag == "/color" && !colorStack.empty()) {
                    flush(text);
                    Style prev = colorStack.back();
                    colorStack.pop_back();
                    cur.hasColor = prev.hasColor;
                    cur.color = prev.color;
                } else if (tag.rfind("size=", 0) == 0) {
                    // atoi gives 0 for text that isn't a number, so "<size=big>" stays in the text
                    // as typed, like a size of zero or below.
                    int v = std::atoi(tag.c_str() + 5);
                    if (v > 0) {
                        flush(text);
                        sizeStack.push_back(cur);
                        cur.size = v;
                    } else {
                        handled = false;
                    }
                } else if (tag == "/size" && !sizeStack.empty()) {
                    flush(text);
                    cur.size = sizeStack.back().size;
                    sizeStack.pop_back();
                } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i") {
                    // Bold and italic need font variants; the text shows plain.
                } else {
                    handled = false;
                }
                // A handled tag moves i to its '>'. Otherwise just the '<' is added as text and
                // scanning goes on right behind it, so a valid tag that starts before the same '>'
                // is still found.
                if (handled) {
                    i = close;
                    continue;
                }
            }
        }
        text.push_back(s[i]);
    }
    flush(text);
    return runs;
}

// ---------------------------------------------------------------- text

void Text::SetText(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    SetVerticesDirty();
    SetLayoutDirty();
}
std::shared_ptr<Font> Text::GetFont() const {
    return _font ? _font : Font::Default();
}
void Text::SetFont(std::shared_ptr<Font> f) {
    // MainTexture takes its atlas from the font, so the texture changes along with the glyphs and
    // sizes.
    _font = std::move(f);
    SetAllDirty();
}
void Text::SetFontSize(int size) {
    size = std::clamp(size, 1, 256);
    if (size == _fontSize) return;
    _fontSize = size;
    SetVerticesDirty();
    SetLayoutDirty();
}
void Text::SetAlignment(TextAnchor a) {
    // Alignment moves lines without changing their number or width, so the layout isn't marked
    // dirty.
    _alignment = a;
    SetVerticesDirty();
}

std::shared_ptr<Texture2D> Text::MainTexture() const {
    auto f = GetFont();
    return f ? f->Atlas() : nullptr;
}

std::string Text::PlainText() const {
    // Uses the same parser as drawing, so unrecognised tags stay in the result and undecodable
    // bytes come out as U+FFFD.
    std::string out;
    for (auto& r : ParseRichText(_text, supportRichText))
        for (char32_t c : r.text)
            Utf::AppendUtf8(out, c);
    return out;
}

namespace {
bool IsBreakableWordChar(char32_t c) {
    // Latin-script words wrap as a whole; CJK text wraps between any two characters.
    return c < 0x2E80 && c != U' ' && c != U'\t';
}
}  // namespace

// First gathers glyphs into lines with running widths, then aligns those lines in the rectangle.
// With a wrapWidth of 0 or less, only '\n' starts a new line. Both out pointers may be null; they
// are zeroed first, so without a font the caller reads 0.
std::vector<Text::PlacedGlyph> Text::Layout(float wrapWidth, int* lineCountOut, float* maxWidthOut) const {
    std::vector<PlacedGlyph> out;
    auto font = GetFont();
    if (lineCountOut) *lineCountOut = 0;
    if (maxWidthOut) *maxWidthOut = 0;
    if (!font) return out;
    Color32 base = Color32::From(_color);
    struct Item {
        char32_t cp;
        GlyphInfo g;
        Color32 color;
    };
    // lines and widths grow in step. Starting with one entry makes empty text count as one line
    // and gives max_element below something to look at.
    std::vector<std::vector<Item>> lines(1);
    std::vector<float> widths(1, 0.0f);
    for (auto& run : ParseRichText(_text, supportRichText)) {
        int size = run.size > 0 ? run.size : _fontSize;
        Color32 c = run.hasColor ? run.color : base;
        // The text's own alpha also fades coloured runs: 255 at an alpha of 0.5 becomes 128.
        if (run.hasColor) c.a = static_cast<std::uint8_t>(std::lround(c.a * _color.a));
        for (char32_t cp : run.text) {
            if (cp == U'\r') continue;
            if (cp == U'\n') {
                lines.emplace_back();
                widths.push_back(0);
                continue;
            }
            GlyphInfo g = font->Glyph(cp == U'\t' ? U' ' : cp, size);
            if (cp == U'\t') g.advance *= 4;
            auto& line = lines.back();
            // An empty line takes any glyph, however wide, so a narrow rectangle still gets at
            // least one glyph per line. Spaces don't trigger a wrap and may hang over the edge.
            // The 0.01 absorbs rounding in the summed widths.
            if (wrapWidth > 0 && !line.empty() && widths.back() + g.advance > wrapWidth + 0.01f &&
                cp != U' ') {
                // Move the word being written to the next line when it started after a space.
                std::size_t cut = line.size();
                // With glyphs 10 wide and a wrapWidth of 50, "ab cde" overflows at 'e': k walks
                // back from 5 to 3, "cd" is carried over and "ab" stays. If the word fills the
                // whole line, k reaches 0 and the word is split before cp instead.
                if (IsBreakableWordChar(cp)) {
                    std::size_t k = line.size();
                    while (k > 0 && IsBreakableWordChar(line[k - 1].cp))
                        --k;
                    if (k > 0) cut = k;
                }
                std::vector<Item> carry(line.begin() + static_cast<std::ptrdiff_t>(cut), line.end());
                line.erase(line.begin() + static_cast<std::ptrdiff_t>(cut), line.end());
                // Spaces left at the break would count towards the width and shift centred or
                // right-aligned lines.
                while (!line.empty() && line.back().cp == U' ')
                    line.pop_back();
                float w = 0;
                for (auto& it : line)
                    w += it.g.advance;
                widths.back() = w;
                // push_back may reallocate lines and leave the reference line dangling, so the
                // code after it goes through lines.back().
                lines.push_back(std::move(carry));
                w = 0;
                for (auto& it : lines.back())
                    w += it.g.advance;
                widths.push_back(w);
            }
            lines.back().push_back({cp, g, c});
            widths.back() += g.advance;
        }
    }
    float lh = font->LineHeight(_fontSize) * lineSpacing;
    float asc = font->Ascender(_fontSize);
    // Reported before truncation, so callers learn the full number of lines even when fewer are
    // placed.
    if (lineCountOut) *lineCountOut = static_cast<int>(lines.size());
    if (maxWidthOut) *maxWidthOut = *std::max_element(widths.begin(), widths.end());

    Engine::Rect r = GetPixelAdjustedRect();
    // The enum value encodes a 3 by 3 grid: 5 gives col 2 and row 1, the right edge at middle
    // height.
    int a = static_cast<int>(_alignment);
    int col = a % 3, row = a / 3;
    std::size_t shown = lines.size();
    if (verticalOverflow == VerticalWrapMode::Truncate && lh > 0) {
        // Half a unit of slack keeps a line that misses by a fraction: height 39.6 with lh 20
        // gives 40.1 / 20, so two lines fit.
        std::size_t fit = static_cast<std::size_t>(std::floor((r.height + 0.5f) / lh));
        shown = std::min(shown, fit);
    }
    float total = lh * static_cast<float>(shown);
    float top = row == 0 ? r.YMax() : row == 1 ? r.Center().y + total / 2 : r.YMin() + total;
    for (std::size_t li = 0; li < shown; ++li) {
        float w = widths[li];
        float x = col == 0 ? r.XMin() : col == 1 ? r.Center().x - w / 2 : r.XMax() - w;
        // y grows upwards, so later lines subtract more: top 50, asc 11 and lh 16 put the second
        // baseline at 23.
        float baseline = std::round(top - asc - lh * static_cast<float>(li));
        x = std::round(x);
        for (auto& it : lines[li]) {
            out.push_back({it.cp, x, baseline, it.g, it.color});
            x += it.g.advance;
        }
    }
    return out;
}

float Text::PreferredWidth() const {
    float w = 0;
    Layout(0, nullptr, &w);
    return std::ceil(w);
}

float Text::PreferredHeight() const {
    auto font = GetFont();
    if (!font) return 0;
    int lines = 0;
    // The height depends on the rectangle's current width, so that width must be settled before
    // this is asked.
    float width = horizontalOverflow == HorizontalWrapMode::Wrap ? GetPixelAdjustedRect().width : 0;
    Layout(width, &lines);
    if (_text.empty()) lines = 1;
    return std::ceil(font->LineHeight(_fontSize) * lineSpacing * static_cast<float>(lines));
}

int Text::LineCount() const {
    int lines = 0;
    float width = horizontalOverflow == HorizontalWrapMode::Wrap ? GetPixelAdjustedRect().width : 0;
    Layout(width, &lines);
    return lines;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    float width = horizontalOverflow == HorizontalWrapMode::Wrap ? GetPixelAdjustedRect().width : 0;
    for (const PlacedGlyph& p : Layout(width)) {
        const GlyphInfo& g = p.glyph;
        // Spaces and other glyphs without a bitmap have already moved the pen in Layout and need
        // no quad.
        if (!g.valid || g.width <= 0 || g.height <= 0) continue;
        // bearingY reaches from the baseline up to the glyph's top edge. A pen at (10, 20) with
        // bearings 1 and 9 and size 6 by 9 covers x 11 to 17 and y 20 to 29.
        float x0 = p.x + static_cast<float>(g.bearingX), y1 = p.y + static_cast<float>(g.bearingY);
        float x1 = x0 + static_cast<float>(g.width), y0 = y1 - static_cast<float>(g.height);
        float u0 = g.uv.XMin(), u1 = g.uv.XMax(), v0 = g.uv.YMin(), v1 = g.uv.YMax();
        UIVertex quad[4] = {{{x0, y1, 0}, p.color, {u0, v1}},
                            {{x1, y1, 0}, p.color, {u1, v1}},
                            {{x1, y0, 0}, p.color, {u1, v0}},
                            {{x0, y0, 0}, p.color, {u0, v0}}};
        vh.AddUIVertexQuad(quad);
    }
}

// ---------------------------------------------------------------- drop-down

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts)
        options.push_back({t, nullptr});
    // The index may have pointed past the end until now, so the caption can change even though
    // _value doesn't.
    RefreshShownValue();
}
void Dropdown::ClearOptions() {
    options.clear();
    _value = 0;
    RefreshShownValue();
}
void Dropdown::Set(int v, bool send) {
    // With three options, 7 becomes 2. Without options the index is kept as given, so it can be
    // set before the list is filled.
    if (!options.empty()) v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    if (v == _value) return;
    _value = v;
    RefreshShownValue();
    // Comes last, so listeners already see the new value and caption. Setting the current value
    // again returns earlier and sends nothing.
    if (send) onValueChanged.Invoke(v);
}
void Dropdown::RefreshShownValue() {
    // An index outside the list blanks the caption. The picture is switched off when the option
    // has none.
    const OptionData* o =
        (_value >= 0 && _value < static_cast<int>(options.size())) ? &options[_value] : nullptr;
    if (Text* t = captionText.Get()) t->SetText(o ? o->text : "");
    if (Image* i = captionImage.Get()) {
        i->SetSprite(o ? o->image : nullptr);
        i->SetEnabled(o && o->image);
    }
}

}  // namespace Engine::UI
