/*
 * Draws canvases into a pixel buffer on the CPU, triangle by triangle, and can save the result as
 * a PNG. Render updates the canvases, fills the target with the clear colour and hands the
 * canvases in sorted order to RenderCanvas. There each visible graphic becomes screen-space
 * vertices, a texture sampler, a clip rectangle and a set of mask stencils, and DrawTriangle
 * blends it over what is already there. The stencils come from the same triangle routine, which
 * then marks pixels instead of drawing. There is no depth test, so the drawing order alone decides
 * what ends up on top.
 */
#include "engine/ui/UIRenderer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

namespace {

// Position in target pixels, texture coordinates, and a colour with the tint already multiplied
// in, scaled so that 1 is a full byte.
struct ScreenVertex {
    float x, y;
    float u, v;
    float r, g, b, a;
};

struct Clip {
    int x0, y0, x1, y1;  // pixel range [x0, x1) x [y0, y1)
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Reads the nearest texel, without filtering. The pixels are borrowed, so the texture must stay
// alive and keep its size while the sampler is in use. A null px stands for plain white, leaving
// just the vertex colour.
struct Sampler {
    const std::uint8_t* px = nullptr;
    int w = 0, h = 0;
    void Sample(float u, float v, float out[4]) const {
        if (!px) {
            out[0] = out[1] = out[2] = out[3] = 1;
            return;
        }
        // The clamp keeps coordinates on or beyond the border inside the image: with w 64, u = 1
        // gives 64 and becomes 63.
        int x = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(w))), 0, w - 1);
        int y = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(h))), 0, h - 1);
        const std::uint8_t* p = px + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4;
        constexpr float k = 1.0f / 255.0f;
        out[0] = p[0] * k;
        out[1] = p[1] * k;
        out[2] = p[2] * k;
        out[3] = p[3] * k;
    }
};

// Whether an edge owns the pixels exactly on it (top-left rule), so that two
// triangles sharing an edge draw each pixel once.
bool OwnsEdge(float ax, float ay, float bx, float by, bool ccw) {
    // Once both triangles are turned to the same winding, they run along their shared edge in
    // opposite directions, so exactly one owns it. From (0,0) to (0,4) dy is 4 and the edge is
    // owned; the way back has dy -4 and isn't.
    float dx = bx - ax, dy = by - ay;
    if (!ccw) {
        dx = -dx;
        dy = -dy;
    }
    return (dy > 0) || (dy == 0 && dx < 0);
}

using Stencils = std::vector<const std::vector<std::uint8_t>*>;

// Blends a triangle into dst, where every stencil is set; with stencilOut, marks
// the pixels the triangle covers with any alpha instead of drawing.
void DrawTriangle(std::vector<std::uint8_t>& dst, int W, const ScreenVertex& A, const ScreenVertex& B,
                  const ScreenVertex& C, const Sampler& tex, const Clip& clip, const Stencils& stencils,
                  std::vector<std::uint8_t>* stencilOut = nullptr) {
    // Twice the signed area; its sign gives the winding. Slivers near zero are dropped, as the
    // division below would blow up.
    float area = (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
    if (std::fabs(area) < 1e-8f) return;
    bool ccw = area > 0;
    // The bounding box is cut to clip, the sole guard for the writes below, so clip must lie
    // within the target and the stencils.
    int x0 = std::max(clip.x0, static_cast<int>(std::floor(std::min({A.x, B.x, C.x}))));
    int x1 = std::min(clip.x1, static_cast<int>(std::ceil(std::max({A.x, B.x, C.x}))) + 1);
    int y0 = std::max(clip.y0, static_cast<int>(std::floor(std::min({A.y, B.y, C.y}))));
    int y1 = std::min(clip.y1, static_cast<int>(std::ceil(std::max({A.y, B.y, C.y}))) + 1);
    if (x0 >= x1 || y0 >= y1) return;
    float inv = 1.0f / area;
    // Edge functions: w0 for edge B->C (weight of A), w1 for C->A, w2 for A->B.
    auto edge = [](const ScreenVertex& p, const ScreenVertex& q, float x, float y) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    bool own0 = OwnsEdge(B.x, B.y, C.x, C.y, ccw), own1 = OwnsEdge(C.x, C.y, A.x, A.y, ccw),
         own2 = OwnsEdge(A.x, A.y, B.x, B.y, ccw);
    // Moving one pixel in x changes each edge function by a constant, so the inner loop adds these
    // steps instead of evaluating the functions again.
    float d0x = -(C.y - B.y), d1x = -(A.y - C.y), d2x = -(B.y - A.y);
    bool solidWhite = !tex.px;
    for (int y = y0; y < y1; ++y) {
        float py = static_cast<float>(y) + 0.5f;
        float px0 = static_cast<float>(x0) + 0.5f;
        // Evaluated afresh at the first pixel centre of each row, so rounding errors don't build
        // up from row to row.
        float e0 = edge(B, C, px0, py), e1 = edge(C, A, px0, py), e2 = edge(A, B, px0, py);
        std::uint8_t* row = dst.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(W) * 4;
        // The steps sit in the loop header so that they also run when a pixel is skipped with
        // continue.
        for (int x = x0; x < x1; ++x, e0 += d0x, e1 += d1x, e2 += d2x) {
            // Dividing by the signed area makes inside weights positive for either winding. For A
            // (0,0), B (4,0), C (0,4) the area is 16; at (0.5, 0.5) the edge values 12, 2 and 2
            // give weights 0.75, 0.125 and 0.125.
            float w0 = e0 * inv, w1 = e1 * inv, w2 = e2 * inv;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !own0) || (w1 == 0 && !own1) || (w2 == 0 && !own2)) continue;
            std::size_t at =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x);
            bool masked = false;
            for (const auto* st : stencils)
                if (!(*st)[at]) masked = true;
            if (masked) continue;
            float c[4];
            float a = A.a * w0 + B.a * w1 + C.a * w2;
            if (solidWhite) {
                c[0] = c[1] = c[2] = c[3] = 1;
            } else {
                tex.Sample(A.u * w0 + B.u * w1 + C.u * w2, A.v * w0 + B.v * w1 + C.v * w2, c);
            }
            float sa = c[3] * a;
            if (sa <= 0.0f) continue;
            // dst stays untouched in this mode; pixels already marked by another triangle stay
            // marked.
            if (stencilOut) {
                // Shapes mask where they are not fully transparent.
                if (sa >= 1.0f / 255.0f) (*stencilOut)[at] = 1;
                continue;
            }
            float sr = c[0] * (A.r * w0 + B.r * w1 + C.r * w2);
            float sg = c[1] * (A.g * w0 + B.g * w1 + C.g * w2);
            float sb = c[2] * (A.b * w0 + B.b * w1 + C.b * w2);
            std::uint8_t* d = row + static_cast<std::size_t>(x) * 4;
            // Source over destination: full red at sa 0.5 over a byte of 100 gives 127.5 + 50 +
            // 0.5, stored as 178. The added 0.5 rounds, since the cast cuts off the fraction.
            float ia = 1 - sa;
            d[0] = static_cast<std::uint8_t>(std::clamp(sr * sa * 255.0f + d[0] * ia + 0.5f, 0.0f, 255.0f));
            d[1] = static_cast<std::uint8_t>(std::clamp(sg * sa * 255.0f + d[1] * ia + 0.5f, 0.0f, 255.0f));
            d[2] = static_cast<std::uint8_t>(std::clamp(sb * sa * 255.0f + d[2] * ia + 0.5f, 0.0f, 255.0f));
            d[3] = static_cast<std::uint8_t>(std::clamp(sa * 255.0f + d[3] * ia + 0.5f, 0.0f, 255.0f));
        }
    }
}

// The screen region the masks above a graphic leave it.
Clip ClipFor(Graphic* g, const Camera* cam, int W, int H) {
    // Starts as the whole target and only shrinks, which keeps DrawTriangle within the buffer.
    // Clippers that don't overlap leave an empty range, which the caller has to test for.
    Clip clip{0, 0, W, H};
    auto* mg = FastCast<MaskableGraphic>(g);
    if (mg && !mg->maskable) return clip;
    // Begins at the parent, so a clipper on the graphic's own object doesn't clip it. The root
    // canvas's own clippers still count, because the walk stops after looking at them.
    for (Transform* t = g->GetTransform()->Parent(); t; t = t->Parent()) {
        for (const auto& c : t->GetGameObject()->Components()) {
            auto* clipper = FastCast<IClipper>(c.get());
            if (!clipper) continue;
            if (auto* b = FastCast<Behaviour>(c.get()); b && !b->IsActiveAndEnabled()) continue;
            Engine::Rect r = clipper->ScreenClipRect(cam);
            // Each clipper cuts the range further: [0, 100) with one from 40 to 160 leaves [40,
            // 100).
            clip.x0 = std::max(clip.x0, static_cast<int>(std::lround(r.XMin())));
            clip.y0 = std::max(clip.y0, static_cast<int>(std::lround(r.YMin())));
            clip.x1 = std::min(clip.x1, static_cast<int>(std::lround(r.XMax())));
            clip.y1 = std::min(clip.y1, static_cast<int>(std::lround(r.YMax())));
        }
        if (auto* canvas = t->GetGameObject()->GetComponent<Canvas>(); canvas && canvas->IsRootCanvas())
            break;
    }
    return clip;
}

// tint.a is not used here; alpha must already contain it. One output per mesh vertex, in the same
// order, keeps the mesh's indices valid.
std::vector<ScreenVertex> ScreenVertices(Graphic* g, const Camera* cam, Color tint, float alpha) {
    const VertexHelper& mesh = g->GetMesh();
    Matrix4x4 m = g->GetTransform()->LocalToWorldMatrix();
    std::vector<ScreenVertex> sv;
    sv.reserve(mesh.Vertices().size());
    constexpr float k = 1.0f / 255.0f;
    for (const UIVertex& v : mesh.Vertices()) {
        Vector3 w = m.MultiplyPoint3x4(v.position);
        Vector2 p = RectTransformUtility::WorldToScreenPoint(cam, w);
        sv.push_back({p.x, p.y, v.uv0.x, v.uv0.y, v.color.r * k * tint.r, v.color.g * k * tint.g,
                      v.color.b * k * tint.b, v.color.a * k * alpha});
    }
    return sv;
}

Sampler SamplerOf(const Graphic* g) {
    Sampler s;
    auto texture = g->MainTexture();
    if (texture && texture->Width() > 0 && texture->Height() > 0) {
        s.px = texture->RawPixels().data();
        s.w = texture->Width();
        s.h = texture->Height();
    }
    return s;
}

// The masks with a graphic above a graphic: they clip it to their graphic's shape.
std::vector<const Mask*> ShapeMasks(Graphic* g) {
    // Filled from the nearest mask outwards. A mask is listed only if its object has a graphic,
    // and the stencil code relies on that when it reads the mask's graphic.
    std::vector<const Mask*> out;
    auto* mg = FastCast<MaskableGraphic>(g);
    if (mg && !mg->maskable) return out;
    for (Transform* t = g->GetTransform()->Parent(); t; t = t->Parent()) {
        GameObject* go = t->GetGameObject();
        for (const Mask* m : go->GetComponents<Mask>())
            if (m->IsActiveAndEnabled() && go->GetComponent<Graphic>()) out.push_back(m);
        if (auto* canvas = go->GetComponent<Canvas>(); canvas && canvas->IsRootCanvas()) break;
    }
    return out;
}

}  // namespace

// Neither clears the target nor updates the canvases, so both must be done beforehand, as Render
// does. stats may be null.
void UIRenderer::RenderCanvas(Canvas& canvas, Texture2D& target, Stats* stats) {
    int W = target.Width(), H = target.Height();
    if (W <= 0 || H <= 0) return;
    auto& dst = target.MutableRawPixels();
    const Camera* cam = canvas.EventCamera();
    // One stencil per mask, built on first use and shared by the graphics below it for this call.
    // std::map keeps its entries in place when it grows, so the pointers handed out stay valid.
    std::map<const Mask*, std::vector<std::uint8_t>> stencilOf;
    auto stencilFor = [&](const Mask* m) -> const std::vector<std::uint8_t>* {
        auto it = stencilOf.find(m);
        if (it != stencilOf.end()) return &it->second;
        auto& st = stencilOf[m];
        // Zero means hidden, so pixels the mask's graphic doesn't cover block drawing.
        st.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0);
        Graphic* mg = m->GetComponent<Graphic>();
        // The mask's own shape, itself clipped by the masks above it.
        Stencils outer;
        for (const Mask* above : ShapeMasks(mg))
            if (auto o = stencilOf.find(above); o != stencilOf.end() && above != m)
                outer.push_back(&o->second);
        // White and full alpha keep the mask graphic's tint and inherited fading out of its shape;
        // vertex and texture alpha still count.
        auto sv = ScreenVertices(mg, cam, Color::White(), 1.0f);
        Sampler s = SamplerOf(mg);
        const Clip clip = ClipFor(mg, cam, W, H);
        const auto& idx = mg->GetMesh().Indices();
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
            DrawTriangle(dst, W, sv[static_cast<std::size_t>(idx[i])],
                         sv[static_cast<std::size_t>(idx[i + 1])], sv[static_cast<std::size_t>(idx[i + 2])],
                         s, clip, outer, &st);
        return &st;
    };
    for (Graphic* g : canvas.DrawList()) {
        // Just the mask's own picture is skipped; its stencil is still built when a graphic below
        // it asks for one.
        if (auto* m = g->GetComponent<Mask>(); m && m->IsActiveAndEnabled() && !m->showMaskGraphic) continue;
        Color tint = g->Tint();
        float alpha = g->InheritedAlpha() * tint.a;
        if (alpha <= 0) continue;
        Clip clip = ClipFor(g, cam, W, H);
        if (clip.Empty()) continue;
        const VertexHelper& mesh = g->GetMesh();
        if (mesh.CurrentIndexCount() == 0) continue;
        // Outer masks first, so an inner mask's shape is built already clipped by them.
        auto masks = ShapeMasks(g);
        Stencils stencils;
        // The lookup of outer masks in stencilFor finds only stencils that already exist, so this
        // reverse order is required.
        for (auto it = masks.rbegin(); it != masks.rend(); ++it)
            stencils.push_back(stencilFor(*it));
        Sampler s = SamplerOf(g);
        auto sv = ScreenVertices(g, cam, tint, alpha);
        const auto& idx = mesh.Indices();
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
            DrawTriangle(dst, W, sv[static_cast<std::size_t>(idx[i])],
                         sv[static_cast<std::size_t>(idx[i + 1])], sv[static_cast<std::size_t>(idx[i + 2])],
                         s, clip, stencils);
        if (stats) {
            ++stats->graphics;
            stats->triangles += static_cast<int>(idx.size() / 3);
        }
    }
    if (stats) ++stats->canvases;
}

UIRenderer::Stats UIRenderer::Render(Texture2D& target, Color clear) {
    Stats stats;
    // Must come before any drawing, since RenderCanvas reads the meshes and transforms as they
    // stand.
    Canvas::ForceUpdateCanvases();
    auto& px = target.MutableRawPixels();
    Color32 c = Color32::From(clear);
    // Overwrites all four channels, alpha included, without blending, so nothing of the previous
    // picture shows through.
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    for (Canvas* canvas : Canvas::SortedCanvases())
        RenderCanvas(*canvas, target, &stats);
    target.Apply();
    return stats;
}

// Renders into the shared screen buffer, replacing its contents even if the file can't be opened
// afterwards. error may be null.
bool UIRenderer::Snapshot(const std::string& path, std::string* error) {
    Texture2D& screen = Texture2D::ScreenBuffer();
    Render(screen);
    auto png = screen.EncodeToPNG();
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        if (error) *error = "cannot write \"" + path + "\"";
        return false;
    }
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        if (error) *error = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

}  // namespace Engine::UI
