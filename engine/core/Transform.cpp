/*
 * Keeps the parent/child tree and turns local position, rotation and scale into world values. Only
 * local values are stored: world getters walk up the _parent chain on each call, and world setters
 * convert to local and go through the virtual local setters. SetParent validates first, relinks
 * through Lifecycle, restores the world values if asked, and only then notifies, so hooks see the
 * new tree.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/detail/Internal.h"

namespace Engine {

using detail::Lifecycle;

Transform::~Transform() = default;

namespace {
// The siblings of a root are the world's roots list, so callers must first check that a game
// object and a world exist. Edits to the returned list reorder the hierarchy itself.
std::vector<Transform*>& SiblingList(Transform* t) {
    if (Transform* p = t->Parent()) return const_cast<std::vector<Transform*>&>(p->Children());
    return t->GetGameObject()->GetWorld()->roots;
}

void ForEachMono(Transform* t, void (MonoBehaviour::*hook)(), const char* what) {
    GameObject* go = t->GetGameObject();
    if (!go || !go->ActiveInHierarchy()) return;
    // Gathers references first, as a hook may add or remove components. Each is checked again
    // before its call, so one that an earlier hook disabled is skipped.
    std::vector<Ref<MonoBehaviour>> list;
    for (const auto& c : go->Components())
        if (auto mb = FastCast<MonoBehaviour>(c.get())) list.emplace_back(mb);
    for (auto& r : list)
        if (auto* mb = r.Get(); mb && mb->IsActiveAndEnabled()) Lifecycle::CallGuarded(mb, hook, what);
}
}  // namespace

void Transform::NotifyParentChanged(Transform* oldParent) {
    OnParentChanged(oldParent);
    ForEachMono(this, &MonoBehaviour::OnTransformParentChanged, "OnTransformParentChanged");
}

void Transform::NotifyChildrenChanged() {
    OnChildrenChanged();
    ForEachMono(this, &MonoBehaviour::OnTransformChildrenChanged, "OnTransformChildrenChanged");
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    GameObject* go = GetGameObject();
    if (!go || !go->GetWorld()) return;
    // IsChildOf counts a transform as its own child, so this also refuses parenting to itself. The
    // tree stays free of cycles, which the loops up the _parent chain need in order to end.
    if (parent && parent->IsChildOf(this)) {
        Console::LogError("SetParent: \"" + parent->Name() + "\" is inside the subtree of \"" + Name() +
                          "\"; the hierarchy is unchanged");
        return;
    }
    if (parent && parent->GetGameObject()->GetWorld() != go->GetWorld()) {
        Console::LogError("SetParent: \"" + Name() + "\" and \"" + parent->Name() +
                          "\" belong to different worlds (scene and template); the hierarchy is unchanged");
        return;
    }
    // Applies only with a new parent: a move to the root level is still allowed during
    // destruction.
    if (parent && (Lifecycle::IsDestroying(go) || Lifecycle::IsDestroying(parent->GetGameObject()))) {
        Console::LogError("SetParent: \"" + Name() + "\" or \"" + parent->Name() +
                          "\" is being destroyed; the hierarchy is unchanged");
        return;
    }
    Vector3 worldPos;
    Quaternion worldRot;
    Vector3 worldScale;
    if (worldPositionStays) {
        // Read before Unlink, while _parent still leads up the old chain.
        worldPos = Position();
        worldRot = Rotation();
        worldScale = LossyScale();
    }
    Transform* oldParent = _parent;
    Lifecycle::Unlink(this);
    Lifecycle::Link(this, parent);
    if (worldPositionStays) {
        if (parent) {
            // The fields are written directly so that OnLocalChanged fires once for all three, not
            // once per setter.
            _localPosition = parent->InverseTransformPoint(worldPos);
            _localRotation = (Quaternion::Inverse(parent->Rotation()) * worldRot).Normalized();
            Vector3 ps = parent->LossyScale();
            // World scale 6 under a parent scale of 2 gives local 3. A parent scale of zero keeps
            // the world value as the local one, which avoids a division by zero.
            auto div = [](float a, float b) { return b != 0 ? a / b : a; };
            _localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        } else {
            _localPosition = worldPos;
            _localRotation = worldRot;
            _localScale = worldScale;
        }
        OnLocalChanged();
    }
    NotifyParentChanged(oldParent);
    if (oldParent) oldParent->NotifyChildrenChanged();
    if (parent) parent->NotifyChildrenChanged();
    Lifecycle::RefreshActivation(go);
}

Transform* Transform::Root() const {
    const Transform* t = this;
    while (t->_parent)
        t = t->_parent;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(_children.size())) return nullptr;
    return _children[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!GetGameObject() || (!_parent && !GetGameObject()->GetWorld())) return 0;
    auto& list = SiblingList(const_cast<Transform*>(this));
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!GetGameObject() || (!_parent && !GetGameObject()->GetWorld())) return;
    auto& list = SiblingList(this);
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    int from = static_cast<int>(it - list.begin());
    int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) return;
    // The erase comes first, so the target is the final index: moving A to 2 in A, B, C, D leaves
    // B, C, D, then inserts before D to give B, C, A, D.
    list.erase(it);
    list.insert(list.begin() + to, this);
    if (_parent) _parent->NotifyChildrenChanged();
}

void Transform::SetAsLastSibling() {
    // Far beyond a real child count, so the clamp in SetSiblingIndex turns it into the last slot.
    SetSiblingIndex(1 << 30);
}

bool Transform::IsChildOf(const Transform* parent) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == parent) return true;
    return false;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    // Empty segments are skipped, so "/a//b" resolves like "a/b", and an empty path returns this
    // transform. The first child with a matching name is taken; later siblings of the same name
    // are not tried.
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (seg.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : cur->_children)
            if (c->Name() == seg) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

void Transform::DetachChildren() {
    // Loops over a copy because each SetParent relinks a child, which would change _children
    // during the loop.
    auto children = _children;
    for (Transform* c : children)
        c->SetParent(nullptr, true);
}

void Transform::SetLocalPosition(Vector3 p) {
    _localPosition = p;
    OnLocalChanged();
}
void Transform::SetLocalRotation(Quaternion q) {
    _localRotation = q.Normalized();
    OnLocalChanged();
}
void Transform::SetLocalScale(Vector3 s) {
    _localScale = s;
    OnLocalChanged();
}

// Unlike the setters, this does not call OnLocalChanged.
void Transform::CopyLocalFrom(const Transform& other) {
    _localPosition = other._localPosition;
    _localRotation = other._localRotation;
    _localScale = other._localScale;
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    Matrix4x4 m = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
    for (const Transform* p = _parent; p; p = p->_parent)
        m = Matrix4x4::TRS(p->_localPosition, p->_localRotation, p->_localScale) * m;
    return m;
}

Matrix4x4 Transform::WorldToLocalMatrix() const {
    return LocalToWorldMatrix().Inverse();
}

Vector3 Transform::Position() const {
    Vector3 p = _localPosition;
    // Scales, rotates, then offsets at each level: local x 1 under an unrotated parent at x 10
    // with scale 2 gives 10 + 2 * 1 = 12.
    for (const Transform* t = _parent; t; t = t->_parent)
        p = t->_localPosition + t->_localRotation * Vector3::Scale(t->_localScale, p);
    return p;
}

void Transform::SetPosition(Vector3 world) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(world) : world);
}

Quaternion Transform::Rotation() const {
    Quaternion q = _localRotation;
    for (const Transform* t = _parent; t; t = t->_parent)
        q = t->_localRotation * q;
    return q.Normalized();
}

void Transform::SetRotation(Quaternion world) {
    SetLocalRotation(_parent ? Quaternion::Inverse(_parent->Rotation()) * world : world);
}

Vector3 Transform::LossyScale() const {
    Vector3 s = _localScale;
    for (const Transform* t = _parent; t; t = t->_parent)
        s = Vector3::Scale(t->_localScale, s);
    return s;
}

// A local delta is rotated but not scaled, so its length is in world units: under a parent scale
// of 2, moving by 1 changes the local position by 0.5.
void Transform::Translate(Vector3 delta, bool worldSpace) {
    if (worldSpace)
        SetPosition(Position() + delta);
    else
        SetPosition(Position() + TransformDirection(delta));
}

// Multiplying on the left turns about the world axes, on the right about the transform's own axes.
void Transform::Rotate(Vector3 eulerDeg, bool worldSpace) {
    Quaternion r = Quaternion::Euler(eulerDeg);
    if (worldSpace)
        SetRotation(r * Rotation());
    else
        SetLocalRotation(_localRotation * r);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    return LocalToWorldMatrix().MultiplyPoint3x4(local);
}
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return WorldToLocalMatrix().MultiplyPoint3x4(world);
}
Vector3 Transform::TransformVector(Vector3 local) const {
    return LocalToWorldMatrix().MultiplyVector(local);
}
Vector3 Transform::InverseTransformVector(Vector3 world) const {
    return WorldToLocalMatrix().MultiplyVector(world);
}

std::string Transform::GetPath() const {
    // The root's own name comes first, so Find called on the root needs the path without that
    // first segment.
    std::string path = Name();
    for (const Transform* t = _parent; t; t = t->_parent)
        path = t->Name() + "/" + path;
    return path;
}

}  // namespace Engine
