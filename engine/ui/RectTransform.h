#pragma once
// Rectangle layout of UI objects. A RectTransform places its rectangle relative
// to its parent's rectangle: the anchors are fractions of the parent rectangle,
// the pivot a fraction of its own, and anchoredPosition the pivot's offset from
// the anchor reference point. sizeDelta is the size beyond the anchors' span.
// The rectangle is recomputed at once when the parent's rectangle changes, and
// every UIBehaviour on the object hears OnRectTransformDimensionsChange.
//
// Sibling order is draw order: later siblings draw over earlier ones.
#include <array>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Serialization.h"
#include "engine/core/Transform.h"

namespace Engine::UI {

class Camera;

// Base of the UI components: hears size and hierarchy changes of its rectangle.
class UIBehaviour : public MonoBehaviour {
public:
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnCanvasHierarchyChanged() {}
    virtual void OnCanvasGroupChanged() {}
};

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    Vector2 AnchorMin() const { return _anchorMin; }
    void SetAnchorMin(Vector2 v);
    Vector2 AnchorMax() const { return _anchorMax; }
    void SetAnchorMax(Vector2 v);
    Vector2 Pivot() const { return _pivot; }
    void SetPivot(Vector2 v);
    Vector2 AnchoredPosition() const { return _anchoredPosition; }
    void SetAnchoredPosition(Vector2 v);
    Vector3 AnchoredPosition3D() const;
    void SetAnchoredPosition3D(Vector3 v);
    Vector2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(Vector2 v);
    // Lower-left corner relative to the lower-left anchor, upper-right corner
    // relative to the upper-right anchor.
    Vector2 OffsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 OffsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The rectangle in local coordinates (origin at the pivot).
    Rect GetRect() const;
    // Lower-left, upper-left, upper-right, lower-right.
    std::array<Vector3, 4> GetWorldCorners() const;
    std::array<Vector3, 4> GetLocalCorners() const;
    // Sets the size along an axis, keeping the anchors (sizeDelta absorbs it).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Raised after the rectangle's size changed (after the components heard it).
    Event<RectTransform*>& OnDimensionsChanged() { return _dimensionsChanged; }

    // The parent's rectangle (all zero without a rect parent).
    Rect ParentRect() const;
    // Recomputes position and size from the parent (the parent resized); the
    // change reaches the children in turn.
    void RefreshFromParent();
    // Sets the size the rectangle has when nothing constrains it (root canvases).
    void SetRootSize(Vector2 size);

protected:
    void OnParentChanged(Transform* oldParent) override;
    void OnLocalChanged() override;
    void CopyLocalFrom(const Transform& other) override;

private:
    float LocalZ() const { return LocalPosition().z; }
    void SetLocalZ(float z);
    Vector2 ReferencePoint() const;  // where the pivot sits when anchoredPosition is 0
    Vector2 ComputedSize() const;
    // Moves the transform to match the rect values and tells whoever listens.
    void Apply();
    void NotifySizeIfChanged();

    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition;
    Vector2 _sizeDelta{100, 100};
    Vector2 _lastSize{-1, -1};
    Vector2 _lastPivot{-1, -1};
    bool _applying = false;
    Event<RectTransform*> _dimensionsChanged;

public:
    EMBER_COMPONENT(RectTransform, "RectTransform",
                    ::Engine::Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin),
                    ::Engine::Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax),
                    ::Engine::Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot),
                    ::Engine::Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta),
                    ::Engine::Property("anchoredPosition", &RectTransform::AnchoredPosition,
                                       &RectTransform::SetAnchoredPosition),
                    ::Engine::Property("localPosZ", &RectTransform::LocalZ, &RectTransform::SetLocalZ),
                    ::Engine::Property("localRotation", &Transform::LocalRotation,
                                       &Transform::SetLocalRotation),
                    ::Engine::Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale));
};

// Screen-space helpers. A null camera means a screen-space overlay canvas
// (world units are screen pixels).
class RectTransformUtility {
public:
    // World position on the rectangle's plane under a screen point.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* cam, Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* cam, Vector2& localPoint);
    static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                             const Camera* cam = nullptr);
};

}  // namespace Engine::UI
