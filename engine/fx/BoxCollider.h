#pragma once
// A box collider: a box of `size` around `center` in the object's local space.
// No physics runs; scripts and helpers read its world bounds and test points.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Serialization.h"

namespace Engine {

class BoxCollider : public Behaviour {
public:
    Vector3 center = Vector3::Zero();
    Vector3 size = Vector3::One();
    bool isTrigger = false;

    // World-space axis-aligned bounds of the box (rotation taken into account).
    Vector3 BoundsCenter() const;
    Vector3 BoundsExtents() const;
    // Whether a world point lies inside the (possibly rotated) box.
    bool Contains(Vector3 world) const;
    // The point of the box nearest to a world point (the point itself inside).
    Vector3 ClosestPoint(Vector3 world) const;

    EMBER_COMPONENT(BoxCollider, "BoxCollider", EMBER_FIELD(center), EMBER_FIELD(size),
                    EMBER_FIELD(isTrigger));
};

}  // namespace Engine
