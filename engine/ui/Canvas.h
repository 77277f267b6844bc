#pragma once
// Canvases: the roots UI graphics are drawn and hit-tested under, with their
// drawing order; canvas groups (alpha and raycast blocking for a subtree); the
// canvas scaler; and the per-frame UI pass (canvas sizes, layout rebuilds).
#include <functional>
#include <vector>

#include "engine/core/Serialization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Render.h"

namespace Engine::UI {

class Graphic;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// A root canvas covers the screen (in its scaled units). A nested canvas without
// override sorting draws as part of its parent canvas; with override sorting it
// draws on its own at its sorting layer and order.
class Canvas : public UIBehaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100;
    bool pixelPerfect = false;

    bool OverrideSorting() const { return _overrideSorting; }
    void SetOverrideSorting(bool v) { _overrideSorting = v; }
    // A nested canvas without override sorting reads its sorting canvas's values.
    int SortingLayerID() const;
    void SetSortingLayerID(int id) { _sortingLayerID = id; }
    std::string SortingLayerName() const { return SortingLayer::IDToName(SortingLayerID()); }
    void SetSortingLayerName(std::string_view name) { _sortingLayerID = SortingLayer::NameToID(name); }
    int SortingOrder() const;
    void SetSortingOrder(int order) { _sortingOrder = order; }
    float ScaleFactor() const { return _scaleFactor; }
    void SetScaleFactor(float f);

    bool IsRootCanvas() const;
    Canvas* RootCanvas() const;
    // The canvas whose order this one draws in: itself when root or overriding.
    Canvas* SortingCanvas() const;
    // The camera that maps it to the screen; nullptr for overlay canvases.
    Camera* EventCamera() const;
    RectTransform* Rect() const { return dynamic_cast<RectTransform*>(GetTransform()); }

    // Sizes a root canvas to the screen (through its camera in camera mode).
    void UpdateRootLayout();

    // The graphics this canvas draws in its own turn, in drawing order (nested
    // canvases without override included; overriding ones excluded).
    std::vector<Graphic*> DrawList() const;
    // Sorting canvases of the scene in drawing order, back to front.
    static std::vector<Canvas*> SortedCanvases();
    // Forces the per-frame pass now (canvas sizes, layout rebuilds).
    static void ForceUpdateCanvases();

protected:
    void OnAttached() override;
    void Awake() override;
    void OnEnable() override;

private:
    bool _overrideSorting = false;
    int _sortingLayerID = 0;
    int _sortingOrder = 0;
    float _scaleFactor = 1;

public:
    EMBER_COMPONENT(Canvas, "Canvas", EMBER_FIELD(renderMode), EMBER_FIELD(worldCamera),
                    EMBER_FIELD(planeDistance), EMBER_FIELD(pixelPerfect),
                    ::Engine::Property("overrideSorting", &Canvas::OverrideSorting,
                                       &Canvas::SetOverrideSorting),
                    ::Engine::Property("sortingLayerID", &Canvas::SortingLayerID, &Canvas::SetSortingLayerID),
                    ::Engine::Property("sortingOrder", &Canvas::SortingOrder, &Canvas::SetSortingOrder),
                    ::Engine::Property("scaleFactor", &Canvas::ScaleFactor, &Canvas::SetScaleFactor));
};

// Alpha and interaction for a subtree; groups multiply down the hierarchy until
// one ignores its parents.
class CanvasGroup : public UIBehaviour {
public:
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    float Alpha() const { return _alpha; }
    void SetAlpha(float a);

    // Product of the group alphas over an object (1 without groups).
    static float GroupAlpha(const GameObject* go);
    // False when a group over the object stops raycasts.
    static bool BlocksRaycasts(const GameObject* go);
    static bool Interactable(const GameObject* go);

private:
    float _alpha = 1;

public:
    EMBER_COMPONENT(CanvasGroup, "CanvasGroup",
                    ::Engine::Property("alpha", &CanvasGroup::Alpha, &CanvasGroup::SetAlpha),
                    EMBER_FIELD(interactable), EMBER_FIELD(blocksRaycasts), EMBER_FIELD(ignoreParentGroups));
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

// Scales a root canvas: a constant factor, or so that the reference resolution
// fits the screen.
class CanvasScaler : public UIBehaviour {
public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;
    float referencePixelsPerUnit = 100;

    float ComputeScaleFactor(Vector2 screenSize) const;
    void Handle();

protected:
    void OnEnable() override { Handle(); }
    void Update() override { Handle(); }

public:
    EMBER_COMPONENT(CanvasScaler, "CanvasScaler", EMBER_FIELD(uiScaleMode), EMBER_FIELD(scaleFactor),
                    EMBER_FIELD(referenceResolution), EMBER_FIELD(screenMatchMode),
                    EMBER_FIELD(matchWidthOrHeight), EMBER_FIELD(referencePixelsPerUnit));
};

// The per-frame UI pass in the late update of the current runtime: root canvas
// sizes, then queued layout rebuilds. Hooks itself on first use per runtime.
class UISystem {
public:
    static void EnsureHooked();
    static void RunPass();
    // Layout rebuild queue (Layout.cpp fills it).
    static void QueueLayout(RectTransform* rect);
    static void SetLayoutRebuilder(std::function<void(RectTransform*)> fn);
};

}  // namespace Engine::UI
