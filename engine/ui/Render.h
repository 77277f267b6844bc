#pragma once
// Cameras, renderers, sorting layers and object layers: what UI canvases and
// effects share to decide what is drawn where and in which order.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Serialization.h"

namespace Engine::UI {

struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float d) const { return origin + direction * d; }
};

// Named sorting layers: "Default" (id 0) and "UI" (id 1) exist from the start;
// a later layer draws over an earlier one.
class SortingLayer {
public:
    static int NameToID(std::string_view name);  // 0 ("Default") when unknown
    static std::string IDToName(int id);         // "" when unknown
    // Position in the drawing order (0 for "Default"); unknown ids count as "Default".
    static int GetLayerValueFromID(int id);
    static int GetLayerValueFromName(std::string_view name);
    // Appends a layer (drawn over the existing ones); returns its id.
    static int Add(std::string name);
    static bool IsValid(int id);
};

// Object layers 0..31 by name: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
// 4 "Water", 5 "UI".
class LayerMask {
public:
    static int NameToLayer(std::string_view name);  // -1 when unknown
    static std::string LayerToName(int layer);      // "" when unknown
    static int GetMask(std::initializer_list<std::string_view> names);
    static void SetLayerName(int layer, std::string name);
};

// A camera looking along its transform's forward axis. The pixel size is the
// screen's.
class Camera : public Behaviour {
public:
    bool orthographic = true;
    float orthographicSize = 5;
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    int cullingMask = -1;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0};

    int PixelWidth() const;
    int PixelHeight() const;
    Rect PixelRect() const;
    float Aspect() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    // z is the distance along the view direction.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    // World units per screen pixel at a distance (orthographic: everywhere).
    float WorldPerPixel(float distance) const;

    // The first enabled camera, active in the scene, tagged "MainCamera".
    static Camera* Main();
    static std::vector<Camera*> AllCameras();

public:
    EMBER_COMPONENT(Camera, "Camera", EMBER_FIELD(orthographic), EMBER_FIELD(orthographicSize),
                    EMBER_FIELD(fieldOfView), EMBER_FIELD(nearClipPlane), EMBER_FIELD(farClipPlane),
                    EMBER_FIELD(depth), EMBER_FIELD(cullingMask), EMBER_FIELD(backgroundColor));
};

// Something drawn with materials, ordered by sorting layer and order.
class Renderer : public Behaviour {
public:
    int SortingLayerID() const { return _sortingLayerID; }
    void SetSortingLayerID(int id) { _sortingLayerID = id; }
    std::string SortingLayerName() const { return SortingLayer::IDToName(_sortingLayerID); }
    void SetSortingLayerName(std::string_view name) { _sortingLayerID = SortingLayer::NameToID(name); }
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    // The first shared material (shared with every renderer that uses it).
    std::shared_ptr<Material> SharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> m);
    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return _sharedMaterials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m);
    // This renderer's own copy of the first material, made on first use; without
    // any material a new default one.
    std::shared_ptr<Material> GetMaterial();
    std::vector<std::shared_ptr<Material>> GetMaterials();
    bool HasMaterialInstance() const { return !_instanced.empty(); }

private:
    int _sortingLayerID = 0;
    int _sortingOrder = 0;
    std::vector<std::shared_ptr<Material>> _sharedMaterials;
    std::vector<bool> _instanced;

public:
    EMBER_COMPONENT(Renderer, "Renderer",
                    ::Engine::Property("sortingLayerID", &Renderer::SortingLayerID,
                                       &Renderer::SetSortingLayerID),
                    ::Engine::Property("sortingOrder", &Renderer::SortingOrder, &Renderer::SetSortingOrder),
                    EMBER_FIELD(_sharedMaterials));
};

class MeshRenderer : public Renderer {
public:
    EMBER_COMPONENT(MeshRenderer, "MeshRenderer", EMBER_BASE(Renderer));
};

// The renderer of a particle system (the particle simulation lives elsewhere).
class ParticleSystemRenderer : public Renderer {
public:
    EMBER_COMPONENT(ParticleSystemRenderer, "ParticleSystemRenderer", EMBER_BASE(Renderer));
};

}  // namespace Engine::UI
