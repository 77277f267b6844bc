/*
 * Answers bounds and point queries for a box defined in local space. Point queries bring the world
 * point into local space, where the box lies along the axes, and handle each axis separately;
 * ClosestPoint then takes its result back to world space. Without a transform, local and world
 * space count as the same.
 */
#include "engine/fx/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace Engine {

Vector3 BoxCollider::BoundsCenter() const {
    const Transform* t = GetTransform();
    return t ? t->TransformPoint(center) : center;
}

Vector3 BoxCollider::BoundsExtents() const {
    const Transform* t = GetTransform();
    Vector3 half{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
    if (!t) return {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    // Extents of the rotated, scaled box along the world axes.
    Vector3 ax = t->TransformVector({half.x, 0, 0});
    Vector3 ay = t->TransformVector({0, half.y, 0});
    Vector3 az = t->TransformVector({0, 0, half.z});
    // Adding absolute parts covers the farthest corner: half sizes of 1 turned 45 degrees about z
    // reach 0.707 + 0.707 = 1.414 along x.
    return {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
            std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
            std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
}

bool BoxCollider::Contains(Vector3 world) const {
    const Transform* t = GetTransform();
    Vector3 local = t ? t->InverseTransformPoint(world) : world;
    // The small margin, in local units, keeps points on a face inside despite rounding.
    auto inside = [](float v, float c, float s) { return std::fabs(v - c) <= std::fabs(s) * 0.5f + 1e-6f; };
    return inside(local.x, center.x, size.x) && inside(local.y, center.y, size.y) &&
           inside(local.z, center.z, size.z);
}

Vector3 BoxCollider::ClosestPoint(Vector3 world) const {
    const Transform* t = GetTransform();
    Vector3 local = t ? t->InverseTransformPoint(world) : world;
    auto clampAxis = [](float v, float c, float s) {
        // A negative size would otherwise swap the bounds, and std::clamp requires low <= high.
        float h = std::fabs(s) * 0.5f;
        return std::clamp(v, c - h, c + h);
    };
    Vector3 nearest{clampAxis(local.x, center.x, size.x), clampAxis(local.y, center.y, size.y),
                    clampAxis(local.z, center.z, size.z)};
    return t ? t->TransformPoint(nearest) : nearest;
}

}  // namespace Engine
