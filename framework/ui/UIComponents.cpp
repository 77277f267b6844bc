/*
 * Spins objects, fits rectangles to their content, passes mask bounds to materials and builds or
 * alters UI meshes. The work hangs on toolkit callbacks and property setters. Mesh methods change
 * the VertexHelper they are given, the layout methods resize their own rectangle, and the mask
 * writes into the materials of renderers below it.
 */
#include "framework/ui/UIComponents.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/ui/Render.h"

namespace Framework::UI {

using namespace Engine;
using namespace Engine::UI;

namespace {
// Has no end of its own. _speed is read again each frame and scaled by the frame's time: at 15, a
// frame of 0.02 s turns the object by 0.3 degrees.
Routine Spin(LoopRotation* self) {
    for (;;) {
        Transform* t = self->GetTransform();
        t->SetLocalEulerAngles(t->LocalEulerAngles() + Vector3{0, 0, self->_speed * Time::DeltaTime()});
        co_await NextFrame();
    }
}
}  // namespace

void LoopRotation::OnEnable() {
    StartCoroutine(Spin(this));
}

// ---------------------------------------------------------------- text content

RectTransform* TextContent::Rect() {
    // Looked up on first use and then kept. If the transform is no RectTransform the result is
    // null, and the next call tries again.
    if (!_rect.Get()) _rect = dynamic_cast<RectTransform*>(GetTransform());
    return _rect.Get();
}
void TextContent::SetDirty() {
    LayoutRebuilder::MarkLayoutForRebuild(Rect());
}
void TextContent::SetLayoutHorizontal() {
    if (RectTransform* r = Rect())
        r->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, LayoutUtility::GetPreferredWidth(r));
}
void TextContent::SetLayoutVertical() {
    if (RectTransform* r = Rect())
        r->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, LayoutUtility::GetPreferredHeight(r));
}

// ---------------------------------------------------------------- shader mask

void UIShaderMask::Refresh() {
    RectTransform* rt = RectTr();
    if (!rt) return;
    // Corner 0 serves as the minimum and corner 2 as the maximum, in world space with z dropped.
    auto corners = rt->GetWorldCorners();
    _oldMin = _min;
    _oldMax = _max;
    _min = {corners[0].x, corners[0].y};
    _max = {corners[2].x, corners[2].y};
    // Outside a scene the bounds above are still updated; only the hand-over to materials is
    // skipped.
    if (!GetGameObject() || !GetGameObject()->IsInScene()) return;
    // The values are pushed once per call, so a renderer added later gets none until OnLoadItem or
    // a size change runs this again.
    auto hand = [this](Renderer* r) {
        if (!r) return;
        auto m = r->GetMaterial();
        m->SetFloat("_MinX", _min.x);
        m->SetFloat("_MinY", _min.y);
        m->SetFloat("_MaxX", _max.x);
        m->SetFloat("_MaxY", _max.y);
    };
    if (includeParticle)
        for (auto* r : GetComponentsInChildren<ParticleSystemRenderer>(true))
            hand(r);
    if (includeMeshRender)
        for (auto* r : GetComponentsInChildren<MeshRenderer>(true))
            hand(r);
    if (includeImage)
        for (auto* img : GetComponentsInChildren<Image>(true))
            hand(img->GetComponent<Renderer>());
}

// ---------------------------------------------------------------- circle image

void CircleImage::OnPopulateMesh(VertexHelper& vh) {
    // 102 vertices are the centre plus 101 on the rim, for 100 segments.
    segementCount = 100;
    circleVertexCount = 102;
    vh.Clear();
    RectTransform* rt = RectTr();
    if (!rt) return;
    Engine::Rect r = rt->GetRect();
    float w = r.width, h = r.height;
    auto sprite = ActiveSprite();
    Vector4 uv = sprite ? OuterUV(sprite.get()) : Vector4{};
    Vector2 uvCentre{(uv.x + uv.z) / 2, (uv.y + uv.w) / 2};
    // Texture units per unit of length, with zero sizes kept out of the division. A width of 200
    // over UVs 0 to 1 gives 0.005, so the rim at x = 100 samples 0.5 + 0.5 = 1.
    Vector2 uvScale{w != 0 ? (uv.z - uv.x) / w : 0, h != 0 ? (uv.w - uv.y) / h : 0};
    float radius = w * rt->Pivot().x;
    Color32 c = Color32::From(_color);
    vh.AddVert({0, 0, 0}, c, uvCentre);
    // Runs up to and including segementCount: the last rim vertex repeats the position of the
    // first, so the final triangle (100, 0, 101) closes the disc without wrapping its index.
    for (int k = 0; k <= segementCount; ++k) {
        float a = static_cast<float>(k) * 2 * Mathf::PI / static_cast<float>(segementCount);
        float x = radius * std::cos(a), y = radius * std::sin(a);
        vh.AddVert({x, y, 0}, c, {uvCentre.x + x * uvScale.x, uvCentre.y + y * uvScale.y});
    }
    for (int i = 1; i <= segementCount; ++i)
        vh.AddTriangle(i, 0, i + 1);
}

// ---------------------------------------------------------------- mesh effects

void TextGradient::ModifyMesh(VertexHelper& vh) {
    if (!IsActiveAndEnabled() || vh.CurrentVertCount() == 0) return;
    float lo = 1e30f, hi = -1e30f;
    UIVertex v;
    for (int i = 0; i < vh.CurrentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        lo = std::min(lo, v.position.y);
        hi = std::max(hi, v.position.y);
    }
    Color32 top = Color32::From(topColor), bottom = Color32::From(bottomColor);
    float span = hi - lo;
    // The vertex's own colour is replaced, alpha included. With heights from 10 to 30, a vertex at
    // 20 gets (20 - 10) / 20 = 0.5, halfway between the two colours.
    for (int i = 0; i < vh.CurrentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        // All at one height: no span to spread over; they take the top colour.
        v.color = span > 0 ? Color32::Lerp(bottom, top, (v.position.y - lo) / span) : top;
        vh.SetUIVertex(v, i);
    }
}

void TextPointMove::ModifyMesh(VertexHelper& vh) {
    if (!IsActiveAndEnabled() || spacing == 0) return;
    std::vector<UIVertex> stream;
    // Vertex 0 of a quad occurs twice in the stream, at offsets 0 and 5, and both copies have to
    // move or its two triangles would come apart.
    vh.GetUIVertexStream(stream);
    // Six stream vertices per quad: its vertices 0, 1, 2, 2, 3, 0.
    for (std::size_t q = 0; q + 5 < stream.size(); q += 6)
        for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{5}})
            stream[q + k].position.x += spacing;
    vh.AddUIVertexTriangleStream(stream);
}

// ---------------------------------------------------------------- atlas image

void SpriteAtlasImage::SetAtlas(std::shared_ptr<SpriteAtlas> atlas) {
    _atlas = std::move(atlas);
    Apply();
}
void SpriteAtlasImage::SetSpriteName(std::string name) {
    _spriteName = std::move(name);
    Apply();
}
void SpriteAtlasImage::Apply() {
    // The atlas and the name may arrive in either order: the first changes nothing, the second
    // finds both. A name the atlas does not have leaves the present sprite in place.
    if (_spriteName.empty() || !_atlas) return;
    if (auto s = _atlas->GetSprite(_spriteName)) SetSprite(s);
}

}  // namespace Framework::UI
