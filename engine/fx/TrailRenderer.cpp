/*
 * Keeps a trail as a queue of timestamped positions, oldest first, which LateUpdate shortens at
 * the front and extends at the back.
 */
#include "engine/fx/TrailRenderer.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Engine {

void TrailRenderer::Clear() {
    _points.clear();
    ++_clears;
}

Vector3 TrailRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) return Vector3::Zero();
    return _points[static_cast<std::size_t>(index)].position;
}

void TrailRenderer::LateUpdate() {
    double now = Engine::Time::GetTimeAsDouble();
    // Runs before the emitting check, so an existing trail still shrinks after emission is
    // switched off.
    while (!_points.empty() && now - _points.front().at > time)
        _points.pop_front();
    if (!emitting || !GetTransform()) return;
    Vector3 p = GetTransform()->Position();
    if (_points.empty() || Vector3::Distance(_points.back().position, p) >= minVertexDistance)
        _points.push_back({p, now});
}

}  // namespace Engine
