/*
 * Keeps two descriptions of a rectangle's place in step: the anchors, pivot, anchored position and
 * size delta on one side, the Transform's local position on the other. Setters that can alter the
 * size store their value and call Apply, which moves the transform and then, through
 * NotifySizeIfChanged, reapplies the children and informs components and listeners. Moves made
 * directly on the transform come back through OnLocalChanged, and _applying keeps the two
 * directions from triggering each other. The utility functions at the end cast screen points onto
 * a rectangle's plane.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Render.h"

namespace Engine::UI {

namespace {
// Returns a reference so that code written for either axis can assign through it; any index other
// than 0 means y.
float& Comp(Vector2& v, int i) {
    return i == 0 ? v.x : v.y;
}
}  // namespace

// With the zero rectangle the anchors contribute nothing: the reference point is the origin and
// the size is just _sizeDelta.
Rect RectTransform::ParentRect() const {
    if (auto* p = FastCast<const RectTransform>(Parent())) return p->GetRect();
    return {};
}

// The pivot picks a point between the two anchors. In a parent spanning -200 to 200, anchors 0 and
// 1 with pivot 0.25 give -200 + 400 * 0.25 = -100.
Vector2 RectTransform::ReferencePoint() const {
    Rect pr = ParentRect();
    Vector2 a = _anchorMin + Vector2::Scale(_anchorMax - _anchorMin, _pivot);
    return pr.Min() + Vector2::Scale(pr.Size(), a);
}

// Anchors 0 and 1 in a 400 wide parent with a size delta of -20 give 380. Nothing clamps the
// result, so it can be negative.
Vector2 RectTransform::ComputedSize() const {
    return Vector2::Scale(ParentRect().Size(), _anchorMax - _anchorMin) + _sizeDelta;
}

Rect RectTransform::GetRect() const {
    Vector2 size = ComputedSize();
    return {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = GetRect();
    return {Vector3{r.XMin(), r.YMin(), 0}, Vector3{r.XMin(), r.YMax(), 0}, Vector3{r.XMax(), r.YMax(), 0},
            Vector3{r.XMax(), r.YMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
    Matrix4x4 m = LocalToWorldMatrix();
    for (auto& p : c)
        p = m.MultiplyPoint3x4(p);
    return c;
}

void RectTransform::SetAnchorMin(Vector2 v) {
    _anchorMin = v;
    Apply();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    _anchorMax = v;
    Apply();
}
void RectTransform::SetPivot(Vector2 v) {
    _pivot = v;
    Apply();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    _anchoredPosition = v;
    Apply();
}
Vector3 RectTransform::AnchoredPosition3D() const {
    return {_anchoredPosition.x, _anchoredPosition.y, LocalPosition().z};
}
// Writes x, y and z in one move. _applying makes OnLocalChanged skip it, and Apply is not needed
// because position does not affect the size.
void RectTransform::SetAnchoredPosition3D(Vector3 v) {
    _anchoredPosition = {v.x, v.y};
    Vector2 p = ReferencePoint() + _anchoredPosition;
    _applying = true;
    Transform::SetLocalPosition({p.x, p.y, v.z});
    _applying = false;
}
void RectTransform::SetSizeDelta(Vector2 v) {
    _sizeDelta = v;
    Apply();
}
void RectTransform::SetLocalZ(float z) {
    Vector3 p = LocalPosition();
    p.z = z;
    Transform::SetLocalPosition(p);
}

// With anchored position 10, size delta 100 and pivot 0.5 the offsets are -40 and 60.
Vector2 RectTransform::OffsetMin() const {
    return _anchoredPosition - Vector2::Scale(_sizeDelta, _pivot);
}
Vector2 RectTransform::OffsetMax() const {
    return _anchoredPosition + Vector2::Scale(_sizeDelta, Vector2::One() - _pivot);
}
// Moves one corner and leaves OffsetMax where it was. From offsets -40 and 60 with pivot 0.5,
// setting -20 gives d = 20, size delta 80 and position 20, so the maximum is still 20 + 40 = 60.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 d = v - OffsetMin();
    _sizeDelta -= d;
    _anchoredPosition += Vector2::Scale(d, Vector2::One() - _pivot);
    Apply();
}
void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 d = v - OffsetMax();
    _sizeDelta += d;
    _anchoredPosition += Vector2::Scale(d, _pivot);
    Apply();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    Vector2 parentSize = ParentRect().Size();
    // The anchors already supply part of the size: for 150 in a 400 wide parent with anchors 0.25
    // and 0.75 the delta is 150 - 200 = -50.
    Comp(_sizeDelta, i) = size - Comp(parentSize, i) * (Comp(_anchorMax, i) - Comp(_anchorMin, i));
    Apply();
}

// Collapses both anchors of the axis onto the edge, so the size stops following the parent. For
// Right with inset 10, size 100 and pivot 0.25 the position is -10 - 75 = -85, which puts the
// right side at -10.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float a = end ? 1.0f : 0.0f;
    Comp(_anchorMin, i) = a;
    Comp(_anchorMax, i) = a;
    Comp(_sizeDelta, i) = size;
    float p = Comp(_pivot, i);
    Comp(_anchoredPosition, i) = end ? -inset - size * (1 - p) : inset + size * p;
    Apply();
}

void RectTransform::SetRootSize(Vector2 size) {
    // Under a rect parent the size belongs to the anchors and size delta, so the call is ignored
    // there.
    if (FastCast<RectTransform>(Parent())) return;
    _sizeDelta = size;
    Apply();
}

void RectTransform::RefreshFromParent() {
    Apply();
}

// The size check runs even if the position stayed the same, since a rectangle can grow around a
// fixed pivot. The z value is kept.
void RectTransform::Apply() {
    Vector2 p = ReferencePoint() + _anchoredPosition;
    Vector3 cur = LocalPosition();
    if (cur.x != p.x || cur.y != p.y) {
        _applying = true;
        Transform::SetLocalPosition({p.x, p.y, cur.z});
        _applying = false;
    }
    NotifySizeIfChanged();
}

void RectTransform::NotifySizeIfChanged() {
    Vector2 size = ComputedSize();
    bool sizeChanged = size.x != _lastSize.x || size.y != _lastSize.y;
    bool pivotChanged = _pivot.x != _lastPivot.x || _pivot.y != _lastPivot.y;
    // Stored before anyone is told, so a handler that changes this rectangle again is compared
    // with the current values and the recursion can end.
    _lastSize = size;
    _lastPivot = _pivot;
    if (!sizeChanged && !pivotChanged) return;
    // Children hang off this rectangle's corners, so they move even when only the pivot moved.
    for (Transform* c : Children())
        if (auto* rc = FastCast<RectTransform>(c)) rc->Apply();
    // The local rectangle changed (size, or where the pivot sits in it).
    GameObject* go = GetGameObject();
    if (go) {
        // The list is taken first because a handler may add or remove components. Each entry is
        // then checked again just before its call.
        std::vector<Ref<UIBehaviour>> list;
        for (const auto& c : go->Components())
            if (auto* b = FastCast<UIBehaviour>(c.get())) list.emplace_back(b);
        for (auto& r : list)
            if (UIBehaviour* b = r.Get(); b && b->IsActiveAndEnabled()) b->OnRectTransformDimensionsChange();
    }
    // Comes last, so listeners find the children already reapplied.
    _dimensionsChanged.Invoke(this);
}

// The rect values are kept and the local position is recomputed against the new parent.
void RectTransform::OnParentChanged(Transform*) {
    Apply();
}

void RectTransform::OnLocalChanged() {
    if (_applying) return;
    Vector3 p = LocalPosition();
    _anchoredPosition = Vector2{p.x, p.y} - ReferencePoint();
}

// The rect values are copied after the base part, so they replace an _anchoredPosition that
// OnLocalChanged may have derived meanwhile. A plain Transform has none to copy, so the anchored
// position is worked out from its local position.
void RectTransform::CopyLocalFrom(const Transform& other) {
    Transform::CopyLocalFrom(other);
    if (auto* o = FastCast<const RectTransform>(&other)) {
        _anchorMin = o->_anchorMin;
        _anchorMax = o->_anchorMax;
        _pivot = o->_pivot;
        _anchoredPosition = o->_anchoredPosition;
        _sizeDelta = o->_sizeDelta;
    } else {
        OnLocalChanged();
    }
}

void RequireRectTransform(Component* c) {
    GameObject* go = c ? c->GetGameObject() : nullptr;
    if (go && !FastCast<RectTransform>(go->GetTransform())) go->AddComponent<RectTransform>();
}

// ---------------------------------------------------------------- utility

namespace {
// A ray from the screen point: through the camera, or straight into an overlay.
void ScreenRay(Vector2 screen, const Camera* cam, Vector3& origin, Vector3& dir) {
    if (cam) {
        Ray r = cam->ScreenPointToRay({screen.x, screen.y, 0});
        origin = r.origin;
        dir = r.direction;
    } else {
        // Starts far in front of the overlay plane and looks along +z, with screen pixels used
        // directly as world x and y.
        origin = {screen.x, screen.y, -100000.0f};
        dir = {0, 0, 1};
    }
}
}  // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector3& worldPoint) {
    if (!rect) return false;
    Vector3 origin, dir;
    ScreenRay(screenPoint, cam, origin, dir);
    Vector3 normal = rect->Rotation() * Vector3::Back();
    Vector3 planePoint = rect->Position();
    float denom = Vector3::Dot(normal, dir);
    // A ray almost parallel to the plane has no usable intersection; worldPoint is left untouched.
    if (std::fabs(denom) < 1e-8f) return false;
    // The normal appears in both parts, so its sign cancels out. For an overlay rectangle at z = 0
    // this gives -100000 / -1 = 100000, which lands on the plane.
    float t = Vector3::Dot(planePoint - origin, normal) / denom;
    worldPoint = origin + dir * t;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector2& localPoint) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    Vector3 l = rect->InverseTransformPoint(world);
    localPoint = {l.x, l.y};
    return true;
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 worldPoint) {
    if (!cam) return {worldPoint.x, worldPoint.y};
    Vector3 s = cam->WorldToScreenPoint(worldPoint);
    return {s.x, s.y};
}

// The test is made in local space, so rotation and scale are accounted for. All four edges are
// inclusive, so a point on a shared border lies in both rectangles.
bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    Rect r = rect->GetRect();
    return local.x >= r.XMin() && local.x <= r.XMax() && local.y >= r.YMin() && local.y <= r.YMax();
}

}  // namespace Engine::UI
