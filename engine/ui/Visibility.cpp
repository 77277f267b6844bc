#include "engine/ui/Visibility.h"

#include <algorithm>
#include <memory>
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
    std::vector<Seen> renderers;
    bool running = false;
};

VisibilityState& S() {
    static VisibilityState s;
    return s;
}

void Tell(Renderer* r, bool visible) {
    GameObject* go = r->GetGameObject();
    std::vector<std::pair<Ref<Component>, IVisibilityHandler*>> handlers;
    for (const auto& c : go->Components())
        if (auto* h = dynamic_cast<IVisibilityHandler*>(c.get())) handlers.emplace_back(c.get(), h);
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
    if (!renderer.IsActiveAndEnabled()) return false;
    const GameObject* go = renderer.GetGameObject();
    Vector3 at = go->GetTransform()->Position();
    for (Camera* cam : Camera::AllCameras()) {
        if (!cam->IsActiveAndEnabled()) continue;
        int layer = go->Layer();
        if (layer < 0 || layer > 31 || (cam->cullingMask & (1 << layer)) == 0) continue;
        Vector3 v = cam->WorldToViewportPoint(at);
        if (v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1 && v.z >= cam->nearClipPlane &&
            v.z <= cam->farClipPlane)
            return true;
    }
    return false;
}

bool Visibility::IsVisible(const Renderer& renderer) {
    for (const auto& s : S().renderers)
        if (s.renderer.Get() == &renderer) return s.visible;
    return false;
}

void Visibility::Step() {
    VisibilityState& s = S();
    if (s.running) return;
    s.running = true;
    std::erase_if(s.renderers, [](const Seen& e) { return !e.renderer; });
    std::vector<std::pair<Ref<Renderer>, bool>> changes;
    for (Renderer* r : GameObject::FindObjectsOfType<Renderer>()) {
        auto it = std::find_if(s.renderers.begin(), s.renderers.end(),
                               [r](const Seen& e) { return e.renderer.Get() == r; });
        if (it == s.renderers.end()) {
            s.renderers.push_back({Ref<Renderer>(r), false});
            it = s.renderers.end() - 1;
        }
        bool now = IsSeen(*r);
        if (now == it->visible) continue;
        it->visible = now;
        changes.emplace_back(Ref<Renderer>(r), now);
    }
    for (auto& [ref, visible] : changes)
        if (ref && ref->GetGameObject()->ActiveInHierarchy()) Tell(ref.Get(), visible);
    s.running = false;
}

}  // namespace Engine::UI
