#pragma once
// Whether renderers are seen by a camera. No scene is drawn, so a renderer
// counts as seen when its object's position lies inside the view of an enabled
// camera whose culling mask takes the object's layer. Once per frame (late
// update) the pass tells the components of each active renderer's object when
// that changes. Objects that are inactive are not told; they are compared
// afresh once they are active again. The pass is hooked on the current runtime
// by the first component that wants the messages (Visibility::EnsureHooked).
#include <vector>

#include "engine/ui/Render.h"

namespace Engine::UI {

class IVisibilityHandler {
public:
    virtual ~IVisibilityHandler() = default;
    virtual void OnBecameVisible() = 0;
    virtual void OnBecameInvisible() = 0;
};

class Visibility {
public:
    static void EnsureHooked();
    // One pass now.
    static void Step();
    // Whether a camera sees the renderer now.
    static bool IsSeen(const Renderer& renderer);
    // The state the pass last told (false before it has looked).
    static bool IsVisible(const Renderer& renderer);

private:
    static bool SeenBy(const Renderer& renderer, const std::vector<Camera*>& cameras);
};

}  // namespace Engine::UI
