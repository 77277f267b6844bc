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
    std::vector<Seen> renderers;
    // Where each renderer's entry is; rebuilt once dead entries are dropped,
    // so a new renderer at a freed address never finds the old one's entry.
    std::unordered_map<const Renderer*, std::size_t> at;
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
    if (S().hook.Attach()) {
        S().renderers.clear();
        S().at.clear();
    }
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
        if (layer < 0 || layer > 31 || (cam->cullingMask & (1 << layer)) == 0) continue;
        Vector3 v = cam->WorldToViewportPoint(at);
        if (v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1 && v.z >= cam->nearClipPlane &&
            v.z <= cam->farClipPlane)
            return true;
    }
    return false;
}

bool Visibility::IsVisible(const Renderer& renderer) {
    const VisibilityState& s = S();
    auto it = s.at.find(&renderer);
    if (it == s.at.end()) return false;
    const Seen& e = s.renderers[it->second];
    return e.renderer.Get() == &renderer && e.visible;
}

void Visibility::Step() {
    VisibilityState& s = S();
    if (s.running) return;
    s.running = true;
    std::erase_if(s.renderers, [](const Seen& e) { return !e.renderer; });
    s.at.clear();
    for (std::size_t i = 0; i < s.renderers.size(); ++i)
        s.at.emplace(s.renderers[i].renderer.Get(), i);
    std::vector<std::pair<Ref<Renderer>, bool>> changes;
    // Nothing the loop calls can add or remove a camera: one scene search for all.
    const std::vector<Camera*> cameras = Camera::AllCameras();
    for (Renderer* r : GameObject::FindObjectsOfType<Renderer>()) {
        auto [pos, added] = s.at.try_emplace(r, s.renderers.size());
        if (added) s.renderers.push_back({Ref<Renderer>(r), false});
        Seen& e = s.renderers[pos->second];
        bool now = SeenBy(*r, cameras);
        if (now == e.visible) continue;
        e.visible = now;
        changes.emplace_back(Ref<Renderer>(r), now);
    }
    for (auto& [ref, visible] : changes)
        if (ref && ref->GetGameObject()->ActiveInHierarchy()) Tell(ref.Get(), visible);
    s.running = false;
}

}  // namespace Engine::UI
