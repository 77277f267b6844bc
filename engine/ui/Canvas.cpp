/*
 * Decides which canvas owns a graphic's drawing turn, fits root canvases to the screen and runs
 * the UI pass. Root, sorting and group lookups walk up the transform parents on each call, so
 * nothing here has to be updated when an object is reparented. A pass applies each active root's
 * scaler, then sizes the root's rect, then drains the layout queue, so that rebuilds see the
 * current canvas sizes. The queue, the rebuilder and the running flag sit in one static shared by
 * the UISystem functions.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeHook.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

// The call on the other canvas goes one hop at most: what SortingCanvas returns is its own sorting
// canvas and answers from its field.
int Canvas::SortingLayerID() const {
    Canvas* s = SortingCanvas();
    return s == this ? _sortingLayerID : s->SortingLayerID();
}
int Canvas::SortingOrder() const {
    Canvas* s = SortingCanvas();
    return s == this ? _sortingOrder : s->SortingOrder();
}

// Zero and negative factors become 0.0001, because UpdateRootLayout divides the screen size by
// this value.
void Canvas::SetScaleFactor(float f) {
    if (f <= 0) f = 0.0001f;
    _scaleFactor = f;
    UpdateRootLayout();
}

bool Canvas::IsRootCanvas() const {
    Transform* p = GetTransform() ? GetTransform()->Parent() : nullptr;
    return !p || !p->GetGameObject()->GetComponentInParent<Canvas>(true);
}

Canvas* Canvas::RootCanvas() const {
    Canvas* c = const_cast<Canvas*>(this);
    for (Transform* t = GetTransform()->Parent(); t; t = t->Parent())
        if (auto* pc = t->GetGameObject()->GetComponent<Canvas>()) c = pc;
    return c;
}

// Takes the nearest canvas, starting with this one, that overrides sorting or is a root. A plain
// canvas between a root and an overriding grandchild gives the root; the grandchild gives itself.
Canvas* Canvas::SortingCanvas() const {
    for (Transform* t = GetTransform(); t; t = t->Parent()) {
        auto* c = t->GetGameObject()->GetComponent<Canvas>();
        if (!c) continue;
        if (c->_overrideSorting || c->IsRootCanvas()) return c;
    }
    return const_cast<Canvas*>(this);
}

Camera* Canvas::EventCamera() const {
    Canvas* root = RootCanvas();
    if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    return root->worldCamera.Get();
}

void Canvas::OnAttached() {
    RequireRectTransform(this);
}

void Canvas::Awake() {
    UISystem::EnsureHooked();
    UpdateRootLayout();
}

void Canvas::OnEnable() {
    UISystem::EnsureHooked();
    UpdateRootLayout();
}

void Canvas::UpdateRootLayout() {
    RectTransform* rt = Rect();
    // Templates and copies being made keep their authored rect: only an active canvas of the
    // running scene follows the screen.
    if (!rt || !GetGameObject()->IsInScene() || !IsActiveAndEnabled() || !IsRootCanvas()) return;
    if (renderMode == RenderMode::WorldSpace) return;
    Vector2 screen{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    Camera* cam = worldCamera.Get();
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    // The size is in canvas units: a 1920x1080 screen at scale factor 2 gives 960x540, which the
    // scale set below brings back to the full screen.
    rt->SetRootSize(screen / _scaleFactor);
    if (renderMode == RenderMode::ScreenSpaceCamera && cam) {
        Transform* ct = cam->GetTransform();
        // One canvas unit covers _scaleFactor pixels: if a pixel spans 0.01 world units at
        // planeDistance, factor 2 gives a scale of 0.02.
        float wpp = cam->WorldPerPixel(planeDistance) * _scaleFactor;
        rt->SetPosition(ct->Position() + ct->Forward() * planeDistance);
        rt->SetRotation(ct->Rotation());
        rt->SetLocalScale({wpp, wpp, wpp});
    } else {
        // Camera mode without a camera comes here too. The pivot is the centre, so a 1920x1080
        // screen puts it at (960, 540).
        rt->SetLocalRotation(Quaternion::Identity());
        rt->SetLocalScale({_scaleFactor, _scaleFactor, _scaleFactor});
        rt->SetLocalPosition({screen.x / 2, screen.y / 2, 0});
    }
}

namespace {
// Adds an object's graphics before those of its children, so children and later siblings draw on
// top. An inactive object cuts off its whole subtree.
void CollectGraphics(const Canvas* owner, GameObject* go, std::vector<Graphic*>& out) {
    if (!go->ActiveInHierarchy()) return;
    // The owner test lets the walk enter the canvas it started from, which may itself override
    // sorting.
    if (auto* c = go->GetComponent<Canvas>(); c && c != owner && c->Enabled() && c->OverrideSorting()) return;
    for (const auto& comp : go->Components())
        if (auto* g = FastCast<Graphic>(comp.get()); g && g->IsActiveAndEnabled()) out.push_back(g);
    for (Transform* ch : go->GetTransform()->Children())
        CollectGraphics(owner, ch->GetGameObject(), out);
}
}  // namespace

std::vector<Graphic*> Canvas::DrawList() const {
    std::vector<Graphic*> out;
    if (GetGameObject()) CollectGraphics(this, GetGameObject(), out);
    return out;
}

std::vector<Canvas*> Canvas::SortedCanvases() {
    std::vector<Canvas*> list;
    for (Canvas* c : GameObject::FindObjectsOfType<Canvas>())
        if (c->IsActiveAndEnabled() && c->SortingCanvas() == c) list.push_back(c);
    // Sorting order decides only within one layer. The sort is stable, so canvases equal in both
    // keep the order they were found in.
    std::stable_sort(list.begin(), list.end(), [](Canvas* a, Canvas* b) {
        int la = SortingLayer::GetLayerValueFromID(a->SortingLayerID());
        int lb = SortingLayer::GetLayerValueFromID(b->SortingLayerID());
        if (la != lb) return la < lb;
        return a->SortingOrder() < b->SortingOrder();
    });
    return list;
}

void Canvas::ForceUpdateCanvases() {
    // Does nothing when called from inside a pass, for example by the layout rebuilder, since
    // RunPass refuses to nest.
    UISystem::RunPass();
}

// ---------------------------------------------------------------- group

void CanvasGroup::SetAlpha(float a) {
    _alpha = std::clamp(a, 0.0f, 1.0f);
}

// Multiplies from the object outwards: 0.5 inside 0.5 gives 0.25, but 0.5 when the inner group
// ignores its parents. Disabled groups are skipped.
float CanvasGroup::GroupAlpha(const GameObject* go) {
    float a = 1;
    for (Transform* t = go ? go->GetTransform() : nullptr; t; t = t->Parent()) {
        for (CanvasGroup* g : t->GetGameObject()->GetComponents<CanvasGroup>()) {
            if (!g->IsActiveAndEnabled()) continue;
            a *= g->_alpha;
            if (g->ignoreParentGroups) return a;
        }
    }
    return a;
}

bool CanvasGroup::BlocksRaycasts(const GameObject* go) {
    for (Transform* t = go ? go->GetTransform() : nullptr; t; t = t->Parent()) {
        for (CanvasGroup* g : t->GetGameObject()->GetComponents<CanvasGroup>()) {
            if (!g->IsActiveAndEnabled()) continue;
            // Tested before ignoreParentGroups, so a group that turns raycasts off and also
            // ignores its parents still answers false.
            if (!g->blocksRaycasts) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

bool CanvasGroup::Interactable(const GameObject* go) {
    for (Transform* t = go ? go->GetTransform() : nullptr; t; t = t->Parent()) {
        for (CanvasGroup* g : t->GetGameObject()->GetComponents<CanvasGroup>()) {
            if (!g->IsActiveAndEnabled()) continue;
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

// ---------------------------------------------------------------- scaler

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
    switch (uiScaleMode) {
        case ScaleMode::ConstantPixelSize:
            return scaleFactor;
        case ScaleMode::ConstantPhysicalSize:
            return Screen::Dpi() / 96.0f;
        case ScaleMode::ScaleWithScreenSize:
            break;
    }
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float sx = screen.x / referenceResolution.x;
    float sy = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            // For a 1600x900 screen and an 800x600 reference the ratios are 2 and 1.5. Expand
            // takes 1.5, so the whole reference fits; Shrink takes 2, leaving 450 units of height.
            return std::min(sx, sy);
        case ScreenMatchMode::Shrink:
            return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Blend in log space so that doubling and halving weigh the same.
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With ratios 2 and 0.5 and an even match this gives 1, where a plain average would give 1.25.
    return std::pow(2.0f, std::log2(sx) * (1 - m) + std::log2(sy) * m);
}

void CanvasScaler::Handle() {
    auto* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->IsRootCanvas()) return;
    float f = ComputeScaleFactor({static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())});
    // SetScaleFactor lays the canvas out again, so an unchanged factor is not set.
    if (f != canvas->ScaleFactor()) canvas->SetScaleFactor(f);
}

// ---------------------------------------------------------------- per-frame pass

namespace {
struct SystemState {
    RuntimeHook hook{&Runtime::OnLateUpdate, [] { UISystem::RunPass(); }};
    std::vector<Ref<RectTransform>> layoutQueue;
    std::function<void(RectTransform*)> rebuilder;
    bool running = false;
};
SystemState& S() {
    static SystemState s;
    return s;
}
}  // namespace

void UISystem::EnsureHooked() {
    S().hook.Attach();
}

void UISystem::RunPass() {
    if (S().running) return;
    S().running = true;
    for (Canvas* c : GameObject::FindObjectsOfType<Canvas>()) {
        if (!c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
        if (auto* s = c->GetComponent<CanvasScaler>(); s && s->IsActiveAndEnabled()) s->Handle();
        // Needed even after Handle, which lays out only on a changed factor: the screen or the
        // camera may change while the factor stays the same.
        c->UpdateRootLayout();
    }
    // Rebuilding may queue more (a group sizing its parent); bounded rounds.
    for (int round = 0; round < 8 && !S().layoutQueue.empty(); ++round) {
        // Moving the queue out lets the rebuilder queue more rects during the loop; the next round
        // takes them. Rects still queued after the eighth round wait for the next pass.
        auto queue = std::move(S().layoutQueue);
        S().layoutQueue.clear();
        for (auto& r : queue)
            if (RectTransform* rt = r.Get(); rt && S().rebuilder) S().rebuilder(rt);
    }
    S().running = false;
}

void UISystem::QueueLayout(RectTransform* rect) {
    if (!rect) return;
    for (auto& r : S().layoutQueue)
        if (r.Get() == rect) return;
    S().layoutQueue.emplace_back(rect);
    EnsureHooked();
}

void UISystem::SetLayoutRebuilder(std::function<void(RectTransform*)> fn) {
    S().rebuilder = std::move(fn);
}

}  // namespace Engine::UI
