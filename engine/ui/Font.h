#pragma once
// Fonts rasterised through FreeType. Glyphs of every pixel size are packed into
// the font's atlas texture (white, coverage in alpha) on first use, so texts draw as
// ordinary textured quads.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"

namespace Engine::UI {

struct GlyphInfo {
    bool valid = false;              // false: the font has no glyph for it (drawn as nothing)
    float advance = 0;               // pixels
    int bearingX = 0, bearingY = 0;  // left edge and top edge from the pen on the baseline
    int width = 0, height = 0;
    Rect uv;  // in the atlas of its size
};

class Font : public Object {
public:
    static constexpr const char* kAssetTypeName = "Font";
    ~Font() override;

    // A font from a file (TrueType, OpenType or a collection's first face); nullptr with a reason.
    static std::shared_ptr<Font> FromFile(const std::string& path, std::string* error = nullptr);
    // The build's default UI font (the EMBER_UI_FONT setting), loaded once; nullptr when missing.
    static std::shared_ptr<Font> Default();
    static std::string DefaultPath();
    static void SetDefaultPath(std::string path);

    const std::string& Path() const { return _path; }
    GlyphInfo Glyph(char32_t codepoint, int pixelSize);
    bool HasCharacter(char32_t codepoint) const;
    // Distance from one baseline to the next, and the part above the baseline.
    float LineHeight(int pixelSize);
    float Ascender(int pixelSize);
    // The atlas every size of this font packs its glyphs into. Glyphs never move
    // once packed, so built meshes stay valid as more are added.
    std::shared_ptr<Texture2D> Atlas();
    int GlyphCount();

private:
    Font() = default;
    struct Impl;
    struct SizeData;
    SizeData& Size(int pixelSize);
    std::unique_ptr<Impl> _impl;
    std::string _path;
};

}  // namespace Engine::UI
