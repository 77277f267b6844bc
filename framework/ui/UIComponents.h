#pragma once
// Small components of the form templates. Each stands alone; the UI toolkit
// calls them (mesh building, layout, size changes) and scripts set their fields.
#include <memory>
#include <string>

#include "engine/core/Serialization.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace Framework::UI {

// Turns its object about its own z axis at _speed degrees per second of game time.
class LoopRotation : public Engine::MonoBehaviour {
public:
    float _speed = 15;
    EMBER_COMPONENT(LoopRotation, "Framework.UI.LoopRotation", EMBER_FIELD(_speed));

protected:
    void OnEnable() override;
};

// Sizes its rectangle to its content's preferred width and height.
class TextContent : public Engine::UI::UIBehaviour, public Engine::UI::ILayoutSelfController {
public:
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    EMBER_COMPONENT(TextContent, "Framework.UI.TextContent");

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override { SetDirty(); }

private:
    Engine::UI::RectTransform* Rect();
    void SetDirty();
    Engine::Ref<Engine::UI::RectTransform> _rect;
};

// A mask that hands its world rectangle to the shaders of the renderers below
// it, as the material floats "_MinX", "_MinY", "_MaxX" and "_MaxY".
class UIShaderMask : public Engine::UI::Mask {
public:
    bool includeParticle = true;
    bool includeMeshRender = true;
    bool includeImage = true;
    EMBER_COMPONENT(UIShaderMask, "Framework.UI.UIShaderMask", EMBER_BASE(Engine::UI::Mask),
                    EMBER_FIELD(includeParticle), EMBER_FIELD(includeMeshRender), EMBER_FIELD(includeImage));

    // After new items were added below it.
    void OnLoadItem() { Refresh(); }
    Engine::Vector2 Min() const { return _min; }
    Engine::Vector2 Max() const { return _max; }
    Engine::Vector2 PreviousMin() const { return _oldMin; }
    Engine::Vector2 PreviousMax() const { return _oldMax; }

protected:
    void OnRectTransformDimensionsChange() override { Refresh(); }

private:
    void Refresh();
    Engine::Vector2 _min{-1, -1}, _max{-1, -1};
    Engine::Vector2 _oldMin{0, 0}, _oldMax{0, 0};
};

// A disc filling the rectangle's width around the pivot.
class CircleImage : public Engine::UI::Image {
public:
    std::int32_t segementCount = 100;
    std::int32_t circleVertexCount = 102;
    EMBER_COMPONENT(CircleImage, "Framework.UI.CircleImage", EMBER_BASE(Engine::UI::Image));

protected:
    void OnPopulateMesh(Engine::UI::VertexHelper& vh) override;
};

// Colours a mesh from bottomColor at its lowest vertices to topColor at its highest.
class TextGradient : public Engine::UI::BaseMeshEffect {
public:
    Engine::Color topColor = Engine::Color::White();
    Engine::Color bottomColor = Engine::Color::Black();
    void ModifyMesh(Engine::UI::VertexHelper& vh) override;
    EMBER_COMPONENT(TextGradient, "Framework.UI.TextGradient", EMBER_FIELD(topColor),
                    EMBER_FIELD(bottomColor));
};

// Slants every glyph quad: its upper edge moves by `spacing` along x.
class TextPointMove : public Engine::UI::BaseMeshEffect {
public:
    float spacing = 0;
    void ModifyMesh(Engine::UI::VertexHelper& vh) override;
    EMBER_COMPONENT(TextPointMove, "Framework.UI.TextPointMove", EMBER_FIELD(spacing));
};

// An image whose sprite is the atlas's sprite of a name.
class SpriteAtlasImage : public Engine::UI::Image {
public:
    std::shared_ptr<Engine::SpriteAtlas> Atlas() const { return _atlas; }
    void SetAtlas(std::shared_ptr<Engine::SpriteAtlas> atlas);
    std::string SpriteName() const { return _spriteName; }
    void SetSpriteName(std::string name);
    EMBER_COMPONENT(SpriteAtlasImage, "Framework.UI.SpriteAtlasImage", EMBER_BASE(Engine::UI::Image),
                    ::Engine::Property("_atlas", &SpriteAtlasImage::Atlas, &SpriteAtlasImage::SetAtlas),
                    ::Engine::Property("_spriteName", &SpriteAtlasImage::SpriteName,
                                       &SpriteAtlasImage::SetSpriteName));

protected:
    void Awake() override { Apply(); }

private:
    void Apply();
    std::shared_ptr<Engine::SpriteAtlas> _atlas;
    std::string _spriteName;
};

// Publishes the script-facing classes to Lua (before the state starts).
void RegisterLuaClasses();

}  // namespace Framework::UI
