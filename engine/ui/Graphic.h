#pragma once
// Graphics: UI components that build a mesh inside their rectangle and are
// drawn and hit-tested by their canvas. A graphic rebuilds its mesh when it is
// marked dirty: OnPopulateMesh fills a VertexHelper, then every mesh modifier on
// the object (in component order) may change it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Serialization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    static Color32 From(Color c);
    Color ToColor() const { return Color::FromBytes(r, g, b, a); }
    static Color32 Lerp(Color32 a, Color32 b, float t);
    bool operator==(const Color32&) const = default;
};

struct UIVertex {
    Vector3 position;
    Color32 color;
    Vector2 uv0;
};

// Vertices and triangles of one graphic. Quads are four vertices and two
// triangles (0, 1, 2) and (2, 3, 0); as a triangle stream a quad is six
// vertices 0, 1, 2, 2, 3, 0.
class VertexHelper {
public:
    void Clear();
    int CurrentVertCount() const { return static_cast<int>(_verts.size()); }
    int CurrentIndexCount() const { return static_cast<int>(_indices.size()); }
    void AddVert(Vector3 position, Color32 color, Vector2 uv);
    void AddVert(const UIVertex& v) { _verts.push_back(v); }
    void AddTriangle(int a, int b, int c);
    void AddUIVertexQuad(const UIVertex (&quad)[4]);
    void PopulateUIVertex(UIVertex& v, int i) const { v = _verts.at(static_cast<std::size_t>(i)); }
    void SetUIVertex(const UIVertex& v, int i) { _verts.at(static_cast<std::size_t>(i)) = v; }
    // Each triangle's three vertices in turn.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;
    // Replaces the mesh with a triangle stream (every three vertices a triangle).
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
    const std::vector<UIVertex>& Vertices() const { return _verts; }
    const std::vector<int>& Indices() const { return _indices; }

private:
    std::vector<UIVertex> _verts;
    std::vector<int> _indices;
};

// Changes a graphic's mesh after it was built.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

// A component that changes the mesh of the graphic on its object.
class BaseMeshEffect : public UIBehaviour, public IMeshModifier {
public:
    class Graphic* GetGraphic() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Decides whether a screen point may hit what lies under a component.
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

class Graphic : public UIBehaviour {
public:
    Color GetColor() const { return _color; }
    void SetColor(Color c);
    // A colour the controls' transitions multiply over the graphic's colour when
    // drawn (pressed, highlighted, shown or hidden checkmarks), without touching `color`.
    Color Tint() const { return _tint; }
    void SetTint(Color c) { _tint = c; }
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool v) { _raycastTarget = v; }
    // The material set on the graphic (shared), or nullptr for the default.
    std::shared_ptr<Material> GetMaterial() const { return _material; }
    void SetMaterial(std::shared_ptr<Material> m);
    // The graphic's own copy of its material, made on first use.
    std::shared_ptr<Material> MaterialInstance();
    // The material the renderer draws with (after mask modifiers).
    std::shared_ptr<Material> MaterialForRendering() const { return _material; }
    // The texture the mesh's uv coordinates refer to (nullptr: plain white).
    virtual std::shared_ptr<Texture2D> MainTexture() const { return nullptr; }

    RectTransform* RectTr() const { return dynamic_cast<RectTransform*>(GetTransform()); }
    Canvas* GetCanvas() const;

    void SetAllDirty();
    void SetVerticesDirty();
    void SetMaterialDirty();
    void SetLayoutDirty();
    bool IsVerticesDirty() const { return _verticesDirty; }
    int RebuildCount() const { return _rebuilds; }

    // The mesh in local coordinates, rebuilt first when dirty.
    const VertexHelper& GetMesh();
    void Rebuild();

    // Whether the screen point may hit this graphic (inside its rectangle by default).
    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;
    // Alpha the graphic is drawn with, besides its colour: the canvas groups above it.
    float InheritedAlpha() const;

    Engine::Rect GetPixelAdjustedRect() const;

protected:
    virtual void OnPopulateMesh(VertexHelper& vh);
    void OnEnable() override { SetAllDirty(); }
    void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }
    void OnTransformParentChanged() override { SetAllDirty(); }

    Color _color = Color::White();
    Color _tint = Color::White();
    bool _raycastTarget = true;
    std::shared_ptr<Material> _material;
    bool _materialIsInstance = false;

private:
    VertexHelper _mesh;
    bool _verticesDirty = true;
    int _rebuilds = 0;

public:
    EMBER_COMPONENT(Graphic, "Graphic", ::Engine::Property("color", &Graphic::GetColor, &Graphic::SetColor),
                    ::Engine::Property("raycastTarget", &Graphic::RaycastTarget, &Graphic::SetRaycastTarget),
                    ::Engine::Property("material", &Graphic::GetMaterial, &Graphic::SetMaterial));
};

// A graphic that masks (Mask, RectMask2D) above it can clip.
class MaskableGraphic : public Graphic {
public:
    bool maskable = true;

public:
    EMBER_COMPONENT(MaskableGraphic, "MaskableGraphic", EMBER_BASE(Graphic), EMBER_FIELD(maskable));
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

// A sprite drawn in the rectangle: stretched, nine-sliced by the sprite's
// border, or filled part way.
class Image : public MaskableGraphic {
public:
    bool preserveAspect = false;
    bool fillCenter = true;
    FillMethod fillMethod = FillMethod::Horizontal;
    bool fillClockwise = true;
    int fillOrigin = 0;

    std::shared_ptr<Sprite> GetSprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> s);
    std::shared_ptr<Sprite> OverrideSprite() const { return _overrideSprite ? _overrideSprite : _sprite; }
    void SetOverrideSprite(std::shared_ptr<Sprite> s);
    // The sprite drawn: the override when set, else the sprite.
    std::shared_ptr<Sprite> ActiveSprite() const { return OverrideSprite(); }
    ImageType Type() const { return _type; }
    void SetType(ImageType t);
    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float v);
    bool HasBorder() const;
    void SetNativeSize();
    float PreferredWidth() const;
    float PreferredHeight() const;

    std::shared_ptr<Texture2D> MainTexture() const override;
    // uv rectangle (uMin, vMin, uMax, vMax) of a sprite in its texture; zero without one.
    static Vector4 OuterUV(const Sprite* s);

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    void GenerateSimple(VertexHelper& vh, Rect r, Vector4 uv) const;
    void GenerateSliced(VertexHelper& vh, Rect r, Vector4 uv) const;
    void GenerateFilled(VertexHelper& vh, Rect r, Vector4 uv) const;
    std::shared_ptr<Sprite> _sprite, _overrideSprite;
    ImageType _type = ImageType::Simple;
    float _fillAmount = 1;

public:
    EMBER_COMPONENT(Image, "Image", EMBER_BASE(MaskableGraphic),
                    ::Engine::Property("sprite", &Image::GetSprite, &Image::SetSprite),
                    ::Engine::Property("type", &Image::Type, &Image::SetType), EMBER_FIELD(preserveAspect),
                    EMBER_FIELD(fillCenter), EMBER_FIELD(fillMethod),
                    ::Engine::Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount),
                    EMBER_FIELD(fillClockwise), EMBER_FIELD(fillOrigin));
};

// A texture drawn in the rectangle with a uv rectangle.
class RawImage : public MaskableGraphic {
public:
    std::shared_ptr<Texture2D> texture;
    Engine::Rect uvRect{0, 0, 1, 1};
    std::shared_ptr<Texture2D> MainTexture() const override { return texture; }

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

public:
    EMBER_COMPONENT(RawImage, "RawImage", EMBER_BASE(MaskableGraphic), EMBER_FIELD(texture),
                    EMBER_FIELD(uvRect));
};

// Clips its descendants to a region: hits outside are dropped, drawing is cut.
class IClipper {
public:
    virtual ~IClipper() = default;
    // The clip region in screen coordinates.
    virtual Engine::Rect ScreenClipRect(const Camera* cam) const = 0;
};

// Clips descendants to its graphic's rectangle; showMaskGraphic hides or shows
// the graphic itself. Derivable: subclasses may hand the region elsewhere.
class Mask : public UIBehaviour, public ICanvasRaycastFilter, public IClipper {
public:
    bool showMaskGraphic = true;
    RectTransform* RectTr() const { return dynamic_cast<RectTransform*>(GetTransform()); }
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;
    Engine::Rect ScreenClipRect(const Camera* cam) const override;
    bool MaskEnabled() const { return IsActiveAndEnabled(); }

public:
    EMBER_COMPONENT(Mask, "Mask", EMBER_FIELD(showMaskGraphic));
};

// Clips descendants to its rectangle without a graphic.
class RectMask2D : public UIBehaviour, public ICanvasRaycastFilter, public IClipper {
public:
    Vector4 padding;  // left, bottom, right, top
    RectTransform* RectTr() const { return dynamic_cast<RectTransform*>(GetTransform()); }
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;
    Engine::Rect ScreenClipRect(const Camera* cam) const override;

public:
    EMBER_COMPONENT(RectMask2D, "RectMask2D", EMBER_FIELD(padding));
};

// Screen rectangle spanned by a rect transform's corners.
Engine::Rect ScreenRectOf(const RectTransform* rt, const Camera* cam);

}  // namespace Engine::UI
