/*
 * Once per late update, compares what the cameras see now with what was seen at the last pass, and
 * tells handler components about the differences. Step first works through the whole scene,
 * updating a process-wide table and collecting the changes, and calls handlers when that is
 * finished, so their code cannot disturb the search. EnsureHooked makes the pass automatic; Step
 * can also be called directly.
 */
#include "engine/ui/Visibility.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeHook.h"
#include "engine/core/Transform.h"

namespace Engine::UI {

namespace {

struct Seen {
    Ref<Renderer> renderer;
    bool visible = false;
};

struct VisibilityState {
    RuntimeHook hook{&Runtime::OnLateUpdate, [] { Visibility::Step(); }};
    // By address; an entry whose renderer has gone is dropped at the next pass,
    // and until then says nothing of a new renderer at the same address.
    std::unordered_map<const Renderer*, Seen> renderers;
    bool running = false;
};

VisibilityState& S() {
    static VisibilityState s;
    return s;
}

// The handlers are gathered before the first call, because a callback may add or remove components
// while the list is walked. The Ref beside each pointer shows whether an earlier callback
// destroyed that component.
void Tell(Renderer* r, bool visible) {
    GameObject* go = r->GetGameObject();
    std::vector<std::pair<Ref<Component>, IVisibilityHandler*>> handlers;
    for (const auto& c : go->Components())
        if (auto* h = FastCast<IVisibilityHandler>(c.get())) handlers.emplace_back(c.get(), h);
    for (auto& [ref, h] : handlers) {
        if (!ref) continue;
        try {
            if (visible)
                h->OnBecameVisible();
            else
                h->OnBecameInvisible();
        } catch (const std::exception& e) {
            Console::LogException(e);
        }
    }
}

}  // namespace

void Visibility::EnsureHooked() {
    // What was seen under an earlier runtime says nothing about this one.
    if (S().hook.Attach()) S().renderers.clear();
}

bool Visibility::IsSeen(const Renderer& renderer) {
    return SeenBy(renderer, Camera::AllCameras());
}

bool Visibility::SeenBy(const Renderer& renderer, const std::vector<Camera*>& cameras) {
    if (!renderer.IsActiveAndEnabled()) return false;
    const GameObject* go = renderer.GetGameObject();
    Vector3 at = go->GetTransform()->Position();
    for (Camera* cam : cameras) {
        if (!cam->IsActiveAndEnabled()) continue;
        int layer = go->Layer();
        // The range test comes before the shift, which is defined for bits 0 to 31. Layer 5 tests
        // mask value 32; an object on layer 40 is seen by no camera.
        if (layer < 0 || layer > 31 || (cam->cullingMask & (1 << layer)) == 0) continue;
        Vector3 v = cam->WorldToViewportPoint(at);
        if (v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1 && v.z >= cam->nearClipPlane &&
            v.z <= cam->farClipPlane)
            return true;
    }
    return false;
}

bool Visibility::IsVisible(const Renderer& renderer) {
    const auto& seen = S().renderers;
    auto it = seen.find(&renderer);
    // The Ref must still lead to this very renderer, otherwise a new one at a reused address would
    // inherit the old answer.
    return it != seen.end() && it->second.renderer.Get() == &renderer && it->second.visible;
}

void Visibility::Step() {
    VisibilityState& s = S();
    // A handler that calls Step from its callback returns here, so passes do not nest.
    if (s.running) return;
    s.running = true;
    std::erase_if(s.renderers, [](const auto& entry) { return !entry.second.renderer; });
    std::vector<std::pair<Ref<Renderer>, bool>> changes;
    // Nothing the loop calls can add or remove a camera: one scene search for all.
    const std::vector<Camera*> cameras = Camera::AllCameras();
    for (Renderer* r : GameObject::FindObjectsOfType<Renderer>()) {
        auto [it, added] = s.renderers.try_emplace(r);
        Seen& e = it->second;
        if (added) e.renderer = Ref<Renderer>(r);
        bool now = SeenBy(*r, cameras);
        // A new entry starts as not visible, so a renderer first met out of view causes no
        // message.
        if (now == e.visible) continue;
        e.visible = now;
        changes.emplace_back(Ref<Renderer>(r), now);
    }
    // An earlier handler in this loop may have destroyed or deactivated a later object, hence the
    // check right before each call.
    for (auto& [ref, visible] : changes)
        if (ref && ref->GetGameObject()->ActiveInHierarchy()) Tell(ref.Get(), visible);
    s.running = false;
}

}  // namespace Engine::UI
