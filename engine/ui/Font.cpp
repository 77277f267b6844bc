/*
 * Turns characters into glyph metrics and atlas pixels with FreeType. A glyph request first looks
 * in the cache of its pixel size. On a miss it renders the character, copies the coverage into a
 * texture shared by all sizes of the font, and stores the result. One mutex per font guards the
 * FreeType face, the caches and the atlas during these requests, while a separate mutex guards the
 * default font and its path.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "engine/core/Console.h"

#ifndef EMBER_UI_DEFAULT_FONT
#define EMBER_UI_DEFAULT_FONT "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
#endif

namespace Engine::UI {

namespace {
constexpr int kAtlasSize = 2048;
}

// What is cached for one pixel size: its glyphs, including those that failed to load, and its line
// metrics in pixels.
struct Font::SizeData {
    std::map<char32_t, GlyphInfo> glyphs;
    float lineHeight = 0, ascender = 0;
};

struct Font::Impl {
    std::mutex m;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    std::map<int, SizeData> sizes;
    std::shared_ptr<Texture2D> atlas;
    // Glyphs are packed left to right on shelves: shelfX and shelfY are the next free corner and
    // shelfH is the tallest glyph on the current shelf. Starting at 1 keeps an empty pixel along
    // the atlas border.
    int shelfX = 1, shelfY = 1, shelfH = 0;
    int glyphCount = 0;
    bool fullReported = false;
    ~Impl() {
        // The face goes first, because closing the library also destroys the faces that belong to
        // it.
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

Font::~Font() = default;

std::shared_ptr<Font> Font::FromFile(const std::string& path, std::string* error) {
    auto impl = std::make_unique<Impl>();
    // On either early return below, impl's destructor releases whatever was opened up to then.
    if (FT_Init_FreeType(&impl->lib) != 0) {
        if (error) *error = "FreeType could not start";
        return nullptr;
    }
    if (FT_New_Face(impl->lib, path.c_str(), 0, &impl->face) != 0) {
        if (error) *error = "not a font file: " + path;
        return nullptr;
    }
    FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE);
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<Font> f(new Font());
    f->_impl = std::move(impl);
    f->_path = path;
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept. The name then ends at the
    // first dot: "fonts/Sans.Bold.ttf" gives "Sans".
    std::string name = path.substr(path.find_last_of('/') + 1);
    f->SetName(name.substr(0, name.find('.')));
    return f;
}

namespace {
std::mutex& DefaultMutex() {
    static std::mutex m;
    return m;
}
std::string& DefaultPathRef() {
    static std::string p = EMBER_UI_DEFAULT_FONT;
    return p;
}
std::shared_ptr<Font>& DefaultFont() {
    static std::shared_ptr<Font> f;
    return f;
}
}  // namespace

std::string Font::DefaultPath() {
    std::lock_guard lock(DefaultMutex());
    return DefaultPathRef();
}
void Font::SetDefaultPath(std::string path) {
    std::lock_guard lock(DefaultMutex());
    DefaultPathRef() = std::move(path);
    // Dropping the cached font makes the next Default() load from the new path. Holders of the old
    // font keep it alive through their own pointers.
    DefaultFont().reset();
}
std::shared_ptr<Font> Font::Default() {
    std::lock_guard lock(DefaultMutex());
    // A failed load leaves the pointer empty, so each later call tries the file again and logs
    // again if it fails.
    if (!DefaultFont()) {
        std::string error;
        DefaultFont() = FromFile(DefaultPathRef(), &error);
        if (!DefaultFont()) Console::LogError("UI font: " + error);
    }
    return DefaultFont();
}

// The caller must hold _impl->m; locking here would deadlock, as std::mutex is not recursive. The
// returned reference stays valid when other sizes are added, since map nodes do not move.
Font::SizeData& Font::Size(int pixelSize) {
    auto [it, added] = _impl->sizes.try_emplace(pixelSize);
    SizeData& s = it->second;
    if (!_impl->atlas) {
        _impl->atlas = std::make_shared<Texture2D>(kAtlasSize, kAtlasSize);
        auto& px = _impl->atlas->MutableRawPixels();
        for (std::size_t i = 0; i < px.size(); i += 4) {
            // Every pixel is white with zero alpha, so packing a glyph has to write only the alpha
            // byte.
            px[i] = px[i + 1] = px[i + 2] = 255;
            px[i + 3] = 0;
        }
        _impl->atlas->SetName(Name() + " atlas");
    }
    if (added) {
        FT_Set_Pixel_Sizes(_impl->face, 0, static_cast<FT_UInt>(pixelSize));
        const auto& m = _impl->face->size->metrics;
        // FreeType gives these metrics in 1/64 pixel: a height of 1152 is 18 pixels.
        s.lineHeight = static_cast<float>(m.height) / 64.0f;
        s.ascender = static_cast<float>(m.ascender) / 64.0f;
    }
    return s;
}

float Font::LineHeight(int pixelSize) {
    std::lock_guard lock(_impl->m);
    return Size(pixelSize).lineHeight;
}
float Font::Ascender(int pixelSize) {
    std::lock_guard lock(_impl->m);
    return Size(pixelSize).ascender;
}
std::shared_ptr<Texture2D> Font::Atlas() {
    std::lock_guard lock(_impl->m);
    // Any size would do; the call is there to create the atlas if no text has been measured or
    // drawn yet.
    Size(14);
    return _impl->atlas;
}
int Font::GlyphCount() {
    std::lock_guard lock(_impl->m);
    return _impl->glyphCount;
}

bool Font::HasCharacter(char32_t cp) const {
    return FT_Get_Char_Index(_impl->face, cp) != 0;
}

GlyphInfo Font::Glyph(char32_t cp, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 256);
    std::lock_guard lock(_impl->m);
    SizeData& s = Size(pixelSize);
    if (auto it = s.glyphs.find(cp); it != s.glyphs.end()) return it->second;
    GlyphInfo g;
    FT_Face face = _impl->face;
    // The face is shared by all sizes and may still be set to another one, so the size is set
    // again before loading.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        FT_GlyphSlot slot = face->glyph;
        g.valid = true;
        g.advance = static_cast<float>(slot->advance.x) / 64.0f;
        g.bearingX = slot->bitmap_left;
        g.bearingY = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
        Impl& a = *_impl;
        if (g.width > 0 && g.height > 0) {
            // The extra 1 is the gap between neighbours: a glyph 10 wide placed at x = 1 covers 1
            // to 10, and the next starts at 12.
            if (a.shelfX + g.width + 1 > kAtlasSize) {
                a.shelfX = 1;
                a.shelfY += a.shelfH + 1;
                a.shelfH = 0;
            }
            if (a.shelfY + g.height + 1 > kAtlasSize || g.width + 2 > kAtlasSize) {
                if (!a.fullReported)
                    Console::LogWarning("UI font atlas of \"" + Name() +
                                        "\" is full; further new glyphs are not drawn");
                a.fullReported = true;
                // The glyph stays valid with its advance, so the text keeps its spacing and only
                // the picture is missing.
                g.width = g.height = 0;
            } else {
                auto& px = a.atlas->MutableRawPixels();
                const FT_Bitmap& bm = slot->bitmap;
                for (int r = 0; r < g.height; ++r) {
                    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
                    // With height 3 on a shelf at y = 1, bitmap row 0 (the top) goes to texture
                    // row 3 and row 2 goes to row 1.
                    int ty = a.shelfY + (g.height - 1 - r);  // texture rows count upwards
                    for (int c = 0; c < g.width; ++c)
                        px[(static_cast<std::size_t>(ty) * kAtlasSize +
                            static_cast<std::size_t>(a.shelfX + c)) *
                               4 +
                           3] = row[c];
                }
                g.uv =
                    Rect(static_cast<float>(a.shelfX) / kAtlasSize, static_cast<float>(a.shelfY) / kAtlasSize,
                         static_cast<float>(g.width) / kAtlasSize, static_cast<float>(g.height) / kAtlasSize);
                a.shelfX += g.width + 1;
                a.shelfH = std::max(a.shelfH, g.height);
                ++a.glyphCount;
                a.atlas->Apply();
            }
        }
    }
    // Failures are stored too, so a character the font lacks is looked up once per size.
    s.glyphs[cp] = g;
    return g;
}

}  // namespace Engine::UI
