#pragma once
// The world map's orthographic camera: kept inside the map's bounds, moved by
// drag deltas, zoomed by a two-finger pinch, glided to a target, and sizing an
// input collider to the visible area.
//
// The map rectangle has y growing downwards; world y is its negation. A camera
// position is valid when x lies in [x + half-width, x + width - half-width]
// and y in [-(y + height - half-height), -(y + half-height)] of _mapRect.
#include <functional>

#include "engine/core/Input.h"
#include "engine/core/Serialization.h"
#include "engine/fx/BoxCollider.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Render.h"

class MapCamera : public Engine::MonoBehaviour {
public:
    Engine::Ref<Engine::UI::Camera> _cam;
    Engine::Ref<MapCamera> mapCamera;
    Engine::Ref<Engine::BoxCollider> boxCollider;
    Engine::Rect _mapRect;
    Engine::Vector2 _camOffect;  // half-extents of the view
    Engine::Vector3 _newPos;     // requested camera position
    Engine::Vector3 _offect;     // last drag delta, or the local position after a placement
    float maxOrthographicSize = 21;
    Engine::Touch oldTouch1, oldTouch2;
    float _guidelastCameraPosX = 0;

    bool IsScale() const { return _isScale; }
    void SetIsScale(bool on) { _isScale = on; }
    bool IsDisable() const { return true; }

    // Places the camera at once (clamped).
    void SetInitPos(Engine::Vector3 pos);
    // Glides to pos (clamped) in `time` seconds, then calls action. A new
    // glide cancels the running one (its action is not called).
    void SetMovePos(Engine::Vector3 pos, float time, std::function<void()> action);
    // Moves the map's left bound for a guided step; the next frame's clamping pulls the camera in.
    void SetGuideMovePos(float posx, float time, std::function<void()> action, bool isMoveRecover);
    // A pointer drag: 100 pixels move the camera one unit against the finger.
    void Drag(const Engine::UI::PointerEventData& data);

    void UpdateCamOffset();
    // Half-extents of an orthographic view of that many pixels; a zero-height
    // view (a minimised screen) keeps `previous`.
    static Engine::Vector2 ViewExtents(int pixelWidth, int pixelHeight, float orthographicSize,
                                       Engine::Vector2 previous);
    void SetPosition(float x, float y, float z);
    void UpdateBoxClliderOffset();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    float MinX() const { return _mapRect.x + _camOffect.x; }
    float MaxX() const { return _mapRect.x + _mapRect.width - _camOffect.x; }
    float MinY() const { return -(_mapRect.y + _mapRect.height - _camOffect.y); }
    float MaxY() const { return -(_mapRect.y + _camOffect.y); }
    // Clamping of the placements: x as SetPosition, y with the minimum tested first.
    Engine::Vector2 ClampInit(float x, float y) const;

    bool _isScale = false;

public:
    EMBER_COMPONENT(MapCamera, "MapCamera", EMBER_FIELD(_mapRect), EMBER_FIELD(maxOrthographicSize),
                    EMBER_FIELD(_isScale));
};
