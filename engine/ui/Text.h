#pragma once
// Text drawn through a font: rich-text colour tags, size, alignment, wrapping,
// preferred sizes for layout. Each visible glyph is one quad whose first two
// vertices form its upper edge (upper-left, upper-right, lower-right, lower-left).
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Controls.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace Engine::UI {

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class Text : public MaskableGraphic, public ILayoutElement {
public:
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1;
    bool supportRichText = true;

    const std::string& GetText() const { return _text; }
    void SetText(std::string text);
    // The font drawn with; the default UI font when none is set.
    std::shared_ptr<Font> GetFont() const;
    void SetFont(std::shared_ptr<Font> f);
    int FontSize() const { return _fontSize; }
    void SetFontSize(int size);
    TextAnchor Alignment() const { return _alignment; }
    void SetAlignment(TextAnchor a);

    std::shared_ptr<Texture2D> MainTexture() const override;

    // The text without rich-text tags.
    std::string PlainText() const;
    // Layout sizes: preferred width is the widest line without wrapping,
    // preferred height the height of the lines wrapped at the current width.
    float PreferredWidth() const override;
    float PreferredHeight() const override;
    float MinWidth() const override { return 0; }
    float MinHeight() const override { return 0; }
    int LayoutPriority() const override { return 0; }
    // Number of lines as laid out in the current rectangle.
    int LineCount() const;

    // One glyph as laid out (rect-local, pen positions in pixels of the text's space).
    struct PlacedGlyph {
        char32_t codepoint;
        float x, y;  // pen position on the baseline
        GlyphInfo glyph;
        Color32 color;
    };
    std::vector<PlacedGlyph> Layout(float wrapWidth, int* lineCount = nullptr,
                                    float* maxWidth = nullptr) const;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::string TextValue() const { return _text; }
    std::string _text;
    std::shared_ptr<Font> _font;
    int _fontSize = 14;
    TextAnchor _alignment = TextAnchor::UpperLeft;

public:
    EMBER_COMPONENT(Text, "Text", EMBER_BASE(MaskableGraphic),
                    ::Engine::Property("text", &Text::TextValue, &Text::SetText),
                    ::Engine::Property("font", &Text::GetFont, &Text::SetFont),
                    ::Engine::Property("fontSize", &Text::FontSize, &Text::SetFontSize),
                    ::Engine::Property("alignment", &Text::Alignment, &Text::SetAlignment),
                    EMBER_FIELD(horizontalOverflow), EMBER_FIELD(verticalOverflow), EMBER_FIELD(fontStyle),
                    EMBER_FIELD(lineSpacing), EMBER_FIELD(supportRichText));
};

// Parses "<color=#ff0000>red</color>" style markup into coloured runs.
struct RichTextRun {
    std::u32string text;
    bool hasColor = false;
    Color32 color;
    int size = 0;  // 0: the text's size
};
std::vector<RichTextRun> ParseRichText(const std::string& utf8, bool richText);
std::u32string DecodeUtf8(const std::string& utf8);

// Option data of a drop-down list: texts and pictures scripts fill.
struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
};

// A drop-down's chosen option and its caption; the pop-up list itself is content.
class Dropdown : public Selectable {
public:
    std::vector<OptionData> options;
    Ref<Text> captionText;
    Ref<Image> captionImage;
    UIEvent<int> onValueChanged;

    int Value() const { return _value; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();

    EMBER_COMPONENT(Dropdown, "Dropdown", EMBER_BASE(Selectable), EMBER_FIELD(captionText),
                    EMBER_FIELD(captionImage), EMBER_FIELD(onValueChanged));

private:
    void Set(int v, bool send);
    int _value = 0;
};

}  // namespace Engine::UI
