/*
 * Builds the vertex and index lists that UI elements are drawn from, and answers where masks and
 * graphics can be hit. Setters mark a graphic's mesh dirty, and the next GetMesh rebuilds it: the
 * graphic fills a VertexHelper, then the mesh modifiers on the same object change it in component
 * order. Images choose between a plain quad, a nine-part grid and a partial fill, all within the
 * graphic's rectangle. Masks use their rectangle twice, to filter pointer hits and to give a clip
 * area on screen.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Layout.h"

namespace Engine::UI {

Color32 Color32::From(Color c) {
    auto b = [](float v) {
        // Clamping comes first because a value outside 0 to 1 would not fit the byte. Rounding is
        // to nearest: 0.5 becomes 127.5 and then 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

Color32 Color32::Lerp(Color32 a, Color32 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto l = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(
            std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t));
    };
    return {l(a.r, b.r), l(a.g, b.g), l(a.b, b.b), l(a.a, b.a)};
}

// ---------------------------------------------------------------- vertex helper

void VertexHelper::Clear() {
    _verts.clear();
    _indices.clear();
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv) {
    _verts.push_back({position, color, uv});
}

void VertexHelper::AddTriangle(int a, int b, int c) {
    _indices.push_back(a);
    _indices.push_back(b);
    _indices.push_back(c);
}

// The corners must run around the quad in order, because both triangles share the diagonal from
// corner 0 to corner 2.
void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
    int start = CurrentVertCount();
    for (const auto& v : quad)
        _verts.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

// Unrolls the indexed mesh to three vertices per triangle, so a quad of 4 vertices becomes 6. An
// index outside the vertex list throws std::out_of_range.
void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(_indices.size());
    for (int i : _indices)
        stream.push_back(_verts.at(static_cast<std::size_t>(i)));
}

// Replaces the whole mesh, in the layout GetUIVertexStream writes. Indices cover whole triangles
// only: a stream of 8 vertices gets 6 indices, and the last two vertices stay unused.
void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    Clear();
    _verts = stream;
    _indices.resize(stream.size() - stream.size() % 3);
    for (std::size_t i = 0; i < _indices.size(); ++i)
        _indices[i] = static_cast<int>(i);
}

// ---------------------------------------------------------------- mesh effect

Graphic* BaseMeshEffect::GetGraphic() const {
    return GetComponent<Graphic>();
}
// Rebuild skips disabled effects, so the mesh has to be built again whenever an effect is switched
// on or off.
void BaseMeshEffect::OnEnable() {
    if (auto* g = GetGraphic()) g->SetVerticesDirty();
}
void BaseMeshEffect::OnDisable() {
    if (auto* g = GetGraphic()) g->SetVerticesDirty();
}

// ---------------------------------------------------------------- graphic

void Graphic::SetColor(Color c) {
    if (c == _color) return;
    _color = c;
    SetVerticesDirty();
}

void Graphic::SetMaterial(std::shared_ptr<Material> m) {
    _material = std::move(m);
    // The new material may be shared with other graphics. Clearing the flag makes MaterialInstance
    // copy it before handing it out for changes.
    _materialIsInstance = false;
    SetMaterialDirty();
}

// The first call swaps the shared material for a private clone, or for a new default one if none
// was set. Later calls return that same instance until SetMaterial replaces it.
std::shared_ptr<Material> Graphic::MaterialInstance() {
    if (!_materialIsInstance) {
        _material = _material ? _material->Clone() : std::make_shared<Material>("UI/Default");
        _materialIsInstance = true;
    }
    return _material;
}

Canvas* Graphic::GetCanvas() const {
    return GetComponentInParent<Canvas>(true);
}

void Graphic::SetAllDirty() {
    SetVerticesDirty();
    SetMaterialDirty();
    SetLayoutDirty();
}
void Graphic::SetVerticesDirty() {
    _verticesDirty = true;
}
void Graphic::SetMaterialDirty() {}
void Graphic::SetLayoutDirty() {
    LayoutRebuilder::MarkLayoutForRebuild(RectTr());
}

// Several changes between two calls cost one rebuild. The reference points at the graphic's own
// mesh, whose contents change with the next rebuild.
const VertexHelper& Graphic::GetMesh() {
    if (_verticesDirty) Rebuild();
    return _mesh;
}

void Graphic::Rebuild() {
    // The flag is cleared before the work, so a change that marks the mesh dirty during the build
    // is kept for the next GetMesh.
    _verticesDirty = false;
    ++_rebuilds;
    _mesh.Clear();
    OnPopulateMesh(_mesh);
    if (GameObject* go = GetGameObject()) {
        for (const auto& c : go->Components()) {
            auto* m = FastCast<IMeshModifier>(c.get());
            if (!m) continue;
            // Modifiers that are not behaviours have no enabled state and are always applied.
            if (auto* b = FastCast<Behaviour>(c.get()); b && !b->IsActiveAndEnabled()) continue;
            m->ModifyMesh(_mesh);
        }
    }
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    Engine::Rect r = GetPixelAdjustedRect();
    Color32 c = Color32::From(_color);
    vh.AddVert({r.XMin(), r.YMin(), 0}, c, {0, 0});
    vh.AddVert({r.XMin(), r.YMax(), 0}, c, {0, 1});
    vh.AddVert({r.XMax(), r.YMax(), 0}, c, {1, 1});
    vh.AddVert({r.XMax(), r.YMin(), 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

// Gives the rectangle as it is, without rounding to pixels, or an empty one when there is no
// RectTransform.
Engine::Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rt = RectTr();
    return rt ? rt->GetRect() : Engine::Rect{};
}

// Tests the rectangle alone, so transparent parts of the picture count as hits here.
bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
    return RectTransformUtility::RectangleContainsScreenPoint(RectTr(), screenPoint, eventCamera);
}

float Graphic::InheritedAlpha() const {
    return CanvasGroup::GroupAlpha(GetGameObject());
}

// ---------------------------------------------------------------- image

void Image::SetSprite(std::shared_ptr<Sprite> s) {
    if (s == _sprite) return;
    _sprite = std::move(s);
    // The preferred size comes from the sprite, so the layout is marked along with the mesh.
    SetAllDirty();
}
void Image::SetOverrideSprite(std::shared_ptr<Sprite> s) {
    _overrideSprite = std::move(s);
    SetAllDirty();
}
void Image::SetType(ImageType t) {
    _type = t;
    SetVerticesDirty();
}
void Image::SetFillAmount(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == _fillAmount) return;
    _fillAmount = v;
    SetVerticesDirty();
}
bool Image::HasBorder() const {
    auto s = ActiveSprite();
    if (!s) return false;
    Vector4 b = s->Border();
    return b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0;
}

std::shared_ptr<Texture2D> Image::MainTexture() const {
    auto s = ActiveSprite();
    return s ? s->Texture() : nullptr;
}

float Image::PreferredWidth() const {
    auto s = ActiveSprite();
    return s ? s->GetRect().width : 0;
}
float Image::PreferredHeight() const {
    auto s = ActiveSprite();
    return s ? s->GetRect().height : 0;
}

void Image::SetNativeSize() {
    auto s = ActiveSprite();
    RectTransform* rt = RectTr();
    if (!s || !rt) return;
    // The anchors are brought together first, so that the size delta alone sets the width and
    // height.
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta({s->GetRect().width, s->GetRect().height});
}

// Converts the sprite's pixel rectangle to texture fractions as left, bottom, right, top: x from
// 64 to 128 in a texture 256 wide gives 0.25 to 0.5. A missing or zero-sized texture gives zeros,
// which avoids dividing by zero.
Vector4 Image::OuterUV(const Sprite* s) {
    if (!s || !s->Texture() || s->Texture()->Width() == 0 || s->Texture()->Height() == 0) return {};
    float w = static_cast<float>(s->Texture()->Width());
    float h = static_cast<float>(s->Texture()->Height());
    Engine::Rect r = s->GetRect();
    return {r.XMin() / w, r.YMin() / h, r.XMax() / w, r.YMax() / h};
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    auto s = ActiveSprite();
    Engine::Rect r = GetPixelAdjustedRect();
    Vector4 uv = s ? OuterUV(s.get()) : Vector4{0, 0, 1, 1};
    if (s && preserveAspect && s->GetRect().height > 0 && r.height > 0) {
        float spriteRatio = s->GetRect().width / s->GetRect().height;
        float rectRatio = r.width / r.height;
        RectTransform* rt = RectTr();
        Vector2 pivot = rt ? rt->Pivot() : Vector2{0.5f, 0.5f};
        // The longer side of the sprite is fitted and the spare room is split by the pivot. A 200
        // x 100 sprite in a 100 x 100 rectangle gets height 50, and a pivot of 0.5 moves it up by
        // 25.
        if (spriteRatio > rectRatio) {
            float h = r.width / spriteRatio;
            r.y += (r.height - h) * pivot.y;
            r.height = h;
        } else {
            float w = r.height * spriteRatio;
            r.x += (r.width - w) * pivot.x;
            r.width = w;
        }
    }
    switch (_type) {
        case ImageType::Sliced:
            // Without a border there is nothing to slice, and the image falls through to the plain
            // quad.
            if (HasBorder()) return GenerateSliced(vh, r, uv);
            break;
        case ImageType::Filled:
            return GenerateFilled(vh, r, uv);
        default:
            break;
    }
    GenerateSimple(vh, r, uv);
}

namespace {
void AddQuad(VertexHelper& vh, Vector2 p0, Vector2 p1, Vector2 uv0, Vector2 uv1, Color32 c) {
    // Indices count from the vertices already present, so several quads can be added to one mesh.
    int start = vh.CurrentVertCount();
    vh.AddVert({p0.x, p0.y, 0}, c, {uv0.x, uv0.y});
    vh.AddVert({p0.x, p1.y, 0}, c, {uv0.x, uv1.y});
    vh.AddVert({p1.x, p1.y, 0}, c, {uv1.x, uv1.y});
    vh.AddVert({p1.x, p0.y, 0}, c, {uv1.x, uv0.y});
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}
}  // namespace

void Image::GenerateSimple(VertexHelper& vh, Engine::Rect r, Vector4 uv) const {
    AddQuad(vh, r.Min(), r.Max(), {uv.x, uv.y}, {uv.z, uv.w}, Color32::From(_color));
}

void Image::GenerateSliced(VertexHelper& vh, Engine::Rect r, Vector4 uv) const {
    auto s = ActiveSprite();
    Vector4 border = s->Border();
    Engine::Rect sr = s->GetRect();
    float tw = static_cast<float>(s->Texture()->Width()), th = static_cast<float>(s->Texture()->Height());
    // Borders shrink together when the rectangle is smaller than they are.
    float bx = border.x + border.z, by = border.y + border.w;
    // Borders of 30 and 30 in a width of 40 give fx = 40 / 60, so each is drawn about 20 wide and
    // the middle column has no width left.
    float fx = bx > r.width && bx > 0 ? r.width / bx : 1.0f;
    float fy = by > r.height && by > 0 ? r.height / by : 1.0f;
    // Four grid lines per axis make three columns and three rows. The outer ones keep the border
    // size, and the middle takes the rest.
    float xs[4] = {r.XMin(), r.XMin() + border.x * fx, r.XMax() - border.z * fx, r.XMax()};
    float ys[4] = {r.YMin(), r.YMin() + border.y * fy, r.YMax() - border.w * fy, r.YMax()};
    // Texture lines use the full border even when the drawn border shrank, so corners are squeezed
    // and not cut off.
    float us[4] = {uv.x, (sr.XMin() + border.x) / tw, (sr.XMax() - border.z) / tw, uv.z};
    float vs[4] = {uv.y, (sr.YMin() + border.y) / th, (sr.YMax() - border.w) / th, uv.w};
    Color32 c = Color32::From(_color);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter && x == 1 && y == 1) continue;
            // Cells without area, such as those of a zero border, add no vertices.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            AddQuad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c);
        }
}

void Image::GenerateFilled(VertexHelper& vh, Engine::Rect r, Vector4 uv) const {
    // An empty fill leaves the mesh without vertices.
    if (_fillAmount <= 0) return;
    Color32 c = Color32::From(_color);
    Vector2 p0 = r.Min(), p1 = r.Max();
    Vector2 t0{uv.x, uv.y}, t1{uv.z, uv.w};
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        // These are references into p0, p1, t0 and t1, so one piece of code below trims either
        // axis in place.
        float& a0 = axis == 0 ? p0.x : p0.y;
        float& a1 = axis == 0 ? p1.x : p1.y;
        float& u0 = axis == 0 ? t0.x : t0.y;
        float& u1 = axis == 0 ? t1.x : t1.y;
        // Origin 1 keeps the right or top edge: a span of 0 to 100 filled to 0.25 becomes 75 to
        // 100. Other values keep the left or bottom edge, giving 0 to 25. Texture coordinates are
        // cut by the same share, so the picture is cropped and not squashed.
        if (fillOrigin == 1) {
            a0 = a1 - (a1 - a0) * _fillAmount;
            u0 = u1 - (u1 - u0) * _fillAmount;
        } else {
            a1 = a0 + (a1 - a0) * _fillAmount;
            u1 = u0 + (u1 - u0) * _fillAmount;
        }
        AddQuad(vh, p0, p1, t0, t1, c);
        return;
    }
    // Radial fills: a fan around the centre, swept from the origin side.
    float total = fillMethod == FillMethod::Radial90    ? 90.0f
                  : fillMethod == FillMethod::Radial180 ? 180.0f
                                                        : 360.0f;
    static const float kStart360[4] = {-90, 180, 90, 0};  // bottom, left, top, right
    float start = kStart360[std::clamp(fillOrigin, 0, 3)];
    // Angles grow counter-clockwise, so a clockwise sweep is negative. A 360 degree fill of 0.25
    // from the bottom runs from -90 to -180 and covers the lower left quarter.
    float sweep = total * _fillAmount * (fillClockwise ? -1.0f : 1.0f);
    Vector2 centre = r.Center();
    auto onBoundary = [&](float deg) {
        float a = deg * Mathf::Deg2Rad;
        Vector2 d{std::cos(a), std::sin(a)};
        float hx = r.width / 2, hy = r.height / 2;
        // Distances along the ray to the vertical and the horizontal sides; the nearer one is the
        // edge. In a 100 x 50 rectangle at 45 degrees they are about 70.7 and 35.4, so the point
        // lies (25, 25) from the centre. The huge value stands in when the ray runs parallel to a
        // side.
        float tx = std::fabs(d.x) > 1e-6f ? hx / std::fabs(d.x) : 1e30f;
        float ty = std::fabs(d.y) > 1e-6f ? hy / std::fabs(d.y) : 1e30f;
        return centre + d * std::min(tx, ty);
    };
    auto uvOf = [&](Vector2 p) {
        float fx = r.width > 0 ? (p.x - r.XMin()) / r.width : 0;
        float fy = r.height > 0 ? (p.y - r.YMin()) / r.height : 0;
        return Vector2{uv.x + (uv.z - uv.x) * fx, uv.y + (uv.w - uv.y) * fy};
    };
    std::vector<float> angles{start};
    // The number of steps is fixed whatever the sweep: a full circle has 5 degrees per step, a
    // smaller fill has finer ones.
    const int steps = 72;
    for (int i = 1; i <= steps; ++i)
        angles.push_back(start + sweep * static_cast<float>(i) / steps);
    int centreIndex = vh.CurrentVertCount();
    vh.AddVert({centre.x, centre.y, 0}, c, uvOf(centre));
    for (float a : angles) {
        Vector2 p = onBoundary(a);
        vh.AddVert({p.x, p.y, 0}, c, uvOf(p));
    }
    // The 73 rim points follow the centre vertex, so index centreIndex + i is rim point i - 1, and
    // 72 triangles join neighbouring points.
    for (int i = 1; i < static_cast<int>(angles.size()); ++i)
        vh.AddTriangle(centreIndex, centreIndex + i, centreIndex + i + 1);
}

// ---------------------------------------------------------------- raw image

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    Engine::Rect r = GetPixelAdjustedRect();
    AddQuad(vh, r.Min(), r.Max(), uvRect.Min(), uvRect.Max(), Color32::From(_color));
}

// ---------------------------------------------------------------- masks

Engine::Rect ScreenRectOf(const RectTransform* rt, const Camera* cam) {
    if (!rt) return {};
    auto corners = rt->GetWorldCorners();
    Vector2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (auto& c : corners) {
        Vector2 s = RectTransformUtility::WorldToScreenPoint(cam, c);
        mn = {std::min(mn.x, s.x), std::min(mn.y, s.y)};
        mx = {std::max(mx.x, s.x), std::max(mx.y, s.y)};
    }
    return Engine::Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    // A disabled mask blocks nothing, so every point passes.
    if (!IsActiveAndEnabled()) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(RectTr(), screenPoint, eventCamera);
}
Engine::Rect Mask::ScreenClipRect(const Camera* cam) const {
    return ScreenRectOf(RectTr(), cam);
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    if (!IsActiveAndEnabled()) return true;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTr(), screenPoint, eventCamera, local))
        return false;
    Engine::Rect r = RectTr()->GetRect();
    // Padding moves the edges inwards in local units, in the order left, bottom, right, top: a
    // rectangle from 0 to 100 with 10 on the left and right accepts 10 to 90. Negative values
    // widen the area.
    return local.x >= r.XMin() + padding.x && local.x <= r.XMax() - padding.z &&
           local.y >= r.YMin() + padding.y && local.y <= r.YMax() - padding.w;
}
Engine::Rect RectMask2D::ScreenClipRect(const Camera* cam) const {
    Engine::Rect s = ScreenRectOf(RectTr(), cam);
    Engine::Rect r = RectTr()->GetRect();
    // Padding is in local units and the clip area in screen pixels, so it is scaled: a rectangle
    // 100 wide that covers 200 pixels has kx = 2, and a padding of 10 takes off 20 pixels. A zero
    // size uses 1 to avoid the division.
    float kx = r.width != 0 ? s.width / r.width : 1, ky = r.height != 0 ? s.height / r.height : 1;
    return Engine::Rect::MinMaxRect(s.XMin() + padding.x * kx, s.YMin() + padding.y * ky,
                                    s.XMax() - padding.z * kx, s.YMax() - padding.w * ky);
}

}  // namespace Engine::UI
