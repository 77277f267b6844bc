#pragma once
// A trail: the positions its object passed through in the last `time` seconds
// (scaled time), sampled after each frame's updates while emitting. Clear drops
// them, as effects do when they start and stop so that a reused effect does not
// draw a streak from where it was before.
#include <deque>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Serialization.h"

namespace Engine {

class TrailRenderer : public MonoBehaviour {
public:
    float time = 5;
    float minVertexDistance = 0.1f;
    bool emitting = true;

    void Clear();
    int PositionCount() const { return static_cast<int>(_points.size()); }
    Vector3 GetPosition(int index) const;
    int ClearCount() const { return _clears; }

    EMBER_COMPONENT(TrailRenderer, "TrailRenderer", EMBER_FIELD(time), EMBER_FIELD(minVertexDistance),
                    EMBER_FIELD(emitting));

protected:
    void LateUpdate() override;

private:
    struct Point {
        Vector3 position;
        double at;
    };
    std::deque<Point> _points;
    int _clears = 0;
};

}  // namespace Engine
