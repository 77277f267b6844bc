#pragma once
// Position, rotation, scale and the parent/children hierarchy of a GameObject.
// Every GameObject has exactly one Transform (its first component). A subclass
// (e.g. a UI rect transform) may replace it: AddComponent<Derived>() on an object
// swaps the Transform in place, keeping hierarchy and local values.
//
// Setters are virtual so subclasses can react; world values are computed from
// the parent chain on demand.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class Transform : public Component {
public:
    Transform() = default;
    ~Transform() override;

    // Hierarchy.
    Transform* Parent() const { return _parent; }
    // Re-parents; nullptr makes it a root of the scene. With worldPositionStays the
    // world position, rotation and (approximately) scale are kept. A parent inside
    // this transform's own subtree, or in another world (template vs scene), is
    // refused and logged. Activation changes caused by the move run at once.
    virtual void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* Root() const;
    int ChildCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const;  // nullptr when out of range
    const std::vector<Transform*>& Children() const { return _children; }
    // Index among its parent's children (or among the scene roots).
    int GetSiblingIndex() const;
    // Clamped to the valid range.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* parent) const;  // true for itself, too
    // "a/b/c": direct children by name, one level per segment, inactive included.
    Transform* Find(std::string_view path) const;
    void DetachChildren();

    // Local values.
    Vector3 LocalPosition() const { return _localPosition; }
    virtual void SetLocalPosition(Vector3 p);
    Quaternion LocalRotation() const { return _localRotation; }
    virtual void SetLocalRotation(Quaternion q);
    Vector3 LocalScale() const { return _localScale; }
    virtual void SetLocalScale(Vector3 s);
    Vector3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 deg) { SetLocalRotation(Quaternion::Euler(deg)); }

    // World values.
    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
    // Product of the local scales up the chain (exact without rotated non-uniform scale).
    Vector3 LossyScale() const;
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(Vector3 eulerDeg, bool worldSpace = false);

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(Rotation()) * world; }
    Vector3 TransformVector(Vector3 local) const;
    Vector3 InverseTransformVector(Vector3 world) const;

    // Full path from the root: "Root/Child/Leaf".
    std::string GetPath() const;

protected:
    // Subclass notifications (called after the change).
    virtual void OnParentChanged(Transform* /*oldParent*/) {}
    virtual void OnChildrenChanged() {}
    virtual void OnLocalChanged() {}
    // Replacement of one transform by another of a different type: copies the
    // local values; hierarchy links are moved by the object.
    virtual void CopyLocalFrom(const Transform& other);

private:
    friend class GameObject;
    friend class Runtime;
    friend class detail::Lifecycle;
    friend class detail::RuntimeImpl;
    void NotifyParentChanged(Transform* oldParent);
    void NotifyChildrenChanged();

    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::One();
};

}  // namespace Engine

#include "engine/core/GameObject.h"
