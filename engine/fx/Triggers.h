#pragma once
// Trigger contacts between box colliders. No physics runs: once per physics
// step the pass compares the world bounds of every active, enabled box
// collider with those of the trigger colliders, and tells both objects when a
// pair starts or stops touching. The pass is hooked on the current runtime by
// the first component that wants the messages (Triggers::EnsureHooked).
#include "engine/fx/BoxCollider.h"

namespace Engine {

// On a component of a collider's object: told of the other collider of a
// contact that involves a trigger.
class ITriggerHandler {
public:
    virtual ~ITriggerHandler() = default;
    virtual void OnTriggerEnter(BoxCollider& other) = 0;
    virtual void OnTriggerExit(BoxCollider& other) = 0;
};

class Triggers {
public:
    // Hooks the pass on the current runtime's physics step (once per runtime).
    static void EnsureHooked();
    // One pass now.
    static void Step();
    // Whether the world bounds of two colliders overlap (touching counts).
    static bool Overlap(const BoxCollider& a, const BoxCollider& b);
};

}  // namespace Engine
