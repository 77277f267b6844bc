#pragma once
// A software renderer for the live UI: canvases back to front in sorting order,
// each graphic's mesh in drawing order, textured and tinted, faded by canvas
// groups and clipped by the masks above it. Writes what the player would see
// into a texture (normally the headless frame buffer, Texture2D::ScreenBuffer()).
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/ui/Canvas.h"

namespace Engine::UI {

class UIRenderer {
public:
    struct Stats {
        int canvases = 0;
        int graphics = 0;
        int triangles = 0;
    };
    // Clears the target to `clear` and draws every active canvas of the scene.
    static Stats Render(Texture2D& target, Color clear = Color::Black());
    // Draws one sorting canvas over what the target holds.
    static void RenderCanvas(Canvas& canvas, Texture2D& target, Stats* stats = nullptr);
    // Renders the screen buffer and writes it as PNG; false with a reason.
    static bool Snapshot(const std::string& path, std::string* error = nullptr);
};

}  // namespace Engine::UI
