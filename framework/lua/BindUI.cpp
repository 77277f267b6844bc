// The engine UI toolkit as scripts see it: Engine.UI.* rect transforms,
// canvases, graphics, texts, controls with their events, the event system and
// the pointer event data the input forwarders pass.
#include "engine/core/Console.h"
#include "engine/lua/Lua.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Render.h"
#include "engine/ui/Text.h"
#include "framework/lua/Bindings.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;
using namespace Engine;
using namespace Engine::UI;

namespace {
// A script listener; an error in it is logged, the other listeners still run.
template <typename... A>
std::function<void(A...)> Listener(L::Function fn) {
    return [fn](A... args) {
        try {
            fn.Action(args...);
        } catch (const std::exception& e) {
            Console::LogException(e);
        }
    };
}

template <typename E, typename... A>
void BindEvent(const std::string& name) {
    Bind<E>(name)
        .Method("AddListener",
                [](E& e, L::Function fn) { return e.AddListener(Listener<A...>(std::move(fn))); })
        .Method("RemoveListener", [](E& e, std::uint64_t id) { e.RemoveListener(id); })
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("GetPersistentEventCount", &E::GetPersistentEventCount)
        .Method("Invoke", [](const E& e, A... args) { e.Invoke(args...); });
}
}  // namespace

void BindUI() {
    Bind<PointerEventData>("Engine.UI.PointerEventData")
        .ByValue()
        .Constructor<>()
        .Property("pointerId", &PointerEventData::pointerId)
        .Property("position", &PointerEventData::position)
        .Property("delta", &PointerEventData::delta)
        .Property("pressPosition", &PointerEventData::pressPosition)
        .Property("scrollDelta", &PointerEventData::scrollDelta)
        .Property("clickCount", &PointerEventData::clickCount)
        .Property("clickTime", &PointerEventData::clickTime)
        .Property("dragging", &PointerEventData::dragging)
        .Property("eligibleForClick", &PointerEventData::eligibleForClick)
        .Property("used", &PointerEventData::Used)
        .Method("Use", &PointerEventData::Use)
        .Method("Reset", &PointerEventData::Reset)
        .Property("pointerEnter", [](const PointerEventData& e) { return e.pointerEnter.Get(); })
        .Property("pointerPress", [](const PointerEventData& e) { return e.pointerPress.Get(); })
        .Property("rawPointerPress", [](const PointerEventData& e) { return e.rawPointerPress.Get(); })
        .Property("pointerDrag", [](const PointerEventData& e) { return e.pointerDrag.Get(); })
        .Property("pointerCurrentRaycastObject",
                  [](const PointerEventData& e) { return e.pointerCurrentRaycast.gameObject.Get(); });

    Bind<RectTransform>("Engine.UI.RectTransform")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
        .Property("anchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::AnchoredPosition3D,
                  &RectTransform::SetAnchoredPosition3D)
        .Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
        .Property("offsetMin", &RectTransform::OffsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::OffsetMax, &RectTransform::SetOffsetMax)
        .Property("rect", &RectTransform::GetRect)
        .Method("SetSizeWithCurrentAnchors", [](RectTransform& r, int axis, float size) {
            r.SetSizeWithCurrentAnchors(
                axis == 1 ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal, size);
        });

    Bind<Canvas>("Engine.UI.Canvas")
        .Base<Behaviour>()
        .Property("overrideSorting", &Canvas::OverrideSorting, &Canvas::SetOverrideSorting)
        .Property("sortingLayerID", &Canvas::SortingLayerID, &Canvas::SetSortingLayerID)
        .Property("sortingLayerName", &Canvas::SortingLayerName,
                  [](Canvas& c, const std::string& n) { c.SetSortingLayerName(n); })
        .Property("sortingOrder", &Canvas::SortingOrder, &Canvas::SetSortingOrder)
        .Property("scaleFactor", &Canvas::ScaleFactor, &Canvas::SetScaleFactor)
        .Property("isRootCanvas", &Canvas::IsRootCanvas)
        .Property("rootCanvas", &Canvas::RootCanvas)
        .Property(
            "worldCamera", [](const Canvas& c) { return c.worldCamera.Get(); },
            [](Canvas& c, Camera* cam) { c.worldCamera = cam; })
        .Static("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);

    Bind<CanvasGroup>("Engine.UI.CanvasGroup")
        .Base<Behaviour>()
        .Property("alpha", &CanvasGroup::Alpha, &CanvasGroup::SetAlpha)
        .Property("interactable", &CanvasGroup::interactable)
        .Property("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Property("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);

    Bind<Camera>("Engine.Camera")
        .Base<Behaviour>()
        .Property("orthographic", &Camera::orthographic)
        .Property("orthographicSize", &Camera::orthographicSize)
        .Property("fieldOfView", &Camera::fieldOfView)
        .Property("nearClipPlane", &Camera::nearClipPlane)
        .Property("farClipPlane", &Camera::farClipPlane)
        .Property("depth", &Camera::depth)
        .Property("pixelWidth", &Camera::PixelWidth)
        .Property("pixelHeight", &Camera::PixelHeight)
        .Property("aspect", &Camera::Aspect)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .StaticProperty("main", [] { return Camera::Main(); });

    Bind<Renderer>("Engine.Renderer")
        .Base<Behaviour>()
        .Property("sortingLayerID", &Renderer::SortingLayerID, &Renderer::SetSortingLayerID)
        .Property("sortingLayerName", &Renderer::SortingLayerName,
                  [](Renderer& r, const std::string& n) { r.SetSortingLayerName(n); })
        .Property("sortingOrder", &Renderer::SortingOrder, &Renderer::SetSortingOrder)
        .Property("sharedMaterial", &Renderer::SharedMaterial, &Renderer::SetSharedMaterial)
        .Property("material", [](Renderer& r) { return r.GetMaterial(); });

    Bind<Graphic>("Engine.UI.Graphic")
        .Base<MonoBehaviour>()
        .Property("color", &Graphic::GetColor, &Graphic::SetColor)
        .Property("raycastTarget", &Graphic::RaycastTarget, &Graphic::SetRaycastTarget)
        .Property("material", &Graphic::GetMaterial, &Graphic::SetMaterial)
        .Property("rectTransform", &Graphic::RectTr)
        .Property("canvas", &Graphic::GetCanvas)
        .Method("SetAllDirty", &Graphic::SetAllDirty)
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty);
    Bind<MaskableGraphic>("Engine.UI.MaskableGraphic")
        .Base<Graphic>()
        .Property("maskable", &MaskableGraphic::maskable);
    Bind<Image>("Engine.UI.Image")
        .Base<MaskableGraphic>()
        .Property("sprite", &Image::GetSprite, &Image::SetSprite)
        .Property("overrideSprite", &Image::OverrideSprite, &Image::SetOverrideSprite)
        .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .Property("preserveAspect", &Image::preserveAspect)
        .Method("SetNativeSize", &Image::SetNativeSize);
    Bind<RawImage>("Engine.UI.RawImage")
        .Base<MaskableGraphic>()
        .Property("texture", &RawImage::texture)
        .Property("uvRect", &RawImage::uvRect);
    Bind<Text>("Engine.UI.Text")
        .Base<MaskableGraphic>()
        .Property("text", &Text::GetText, [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Property("fontSize", &Text::FontSize, &Text::SetFontSize)
        .Property("supportRichText", &Text::supportRichText)
        .Property("lineSpacing", &Text::lineSpacing)
        .Property("preferredWidth", &Text::PreferredWidth)
        .Property("preferredHeight", &Text::PreferredHeight);

    BindEvent<ButtonClickedEvent>("Engine.UI.ButtonClickedEvent");
    BindEvent<ToggleEvent, bool>("Engine.UI.ToggleEvent");
    BindEvent<SliderEvent, float>("Engine.UI.SliderEvent");
    BindEvent<ScrollRectEvent, Vector2>("Engine.UI.ScrollRectEvent");
    BindEvent<UIEvent<int>, int>("Engine.UI.DropdownEvent");

    Bind<Selectable>("Engine.UI.Selectable")
        .Base<MonoBehaviour>()
        .Property("interactable", &Selectable::Interactable, &Selectable::SetInteractable)
        .Method("IsInteractable", &Selectable::IsInteractable);
    Bind<Button>("Engine.UI.Button").Base<Selectable>().Property("onClick", [](Button& b) {
        return &b.onClick;
    });
    Bind<Toggle>("Engine.UI.Toggle")
        .Base<Selectable>()
        .Property("isOn", &Toggle::IsOn, &Toggle::SetIsOn)
        .Property("group", &Toggle::Group, &Toggle::SetGroup)
        .Property("onValueChanged", [](Toggle& t) { return &t.onValueChanged; })
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
    Bind<ToggleGroup>("Engine.UI.ToggleGroup")
        .Base<MonoBehaviour>()
        .Property("allowSwitchOff", &ToggleGroup::allowSwitchOff)
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); });
    Bind<Slider>("Engine.UI.Slider")
        .Base<Selectable>()
        .Property("value", &Slider::Value, &Slider::SetValue)
        .Property("minValue", &Slider::MinValue, &Slider::SetMinValue)
        .Property("maxValue", &Slider::MaxValue, &Slider::SetMaxValue)
        .Property("normalizedValue", &Slider::NormalizedValue, &Slider::SetNormalizedValue)
        .Property("onValueChanged", [](Slider& s) { return &s.onValueChanged; });
    Bind<ScrollRect>("Engine.UI.ScrollRect")
        .Base<MonoBehaviour>()
        .Property(
            "content", [](const ScrollRect& s) { return s.content.Get(); },
            [](ScrollRect& s, RectTransform* r) { s.content = r; })
        .Property("horizontal", &ScrollRect::horizontal)
        .Property("vertical", &ScrollRect::vertical)
        .Property("normalizedPosition", &ScrollRect::NormalizedPosition, &ScrollRect::SetNormalizedPosition)
        .Property("horizontalNormalizedPosition", &ScrollRect::HorizontalNormalizedPosition,
                  &ScrollRect::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollRect::VerticalNormalizedPosition,
                  &ScrollRect::SetVerticalNormalizedPosition)
        .Property("velocity", &ScrollRect::Velocity, &ScrollRect::SetVelocity)
        .Property("onValueChanged", [](ScrollRect& s) { return &s.onValueChanged; })
        .Method("StopMovement", &ScrollRect::StopMovement);
    Bind<Dropdown>("Engine.UI.Dropdown")
        .Base<Selectable>()
        .Property("value", &Dropdown::Value, &Dropdown::SetValue)
        .Property("onValueChanged", [](Dropdown& d) { return &d.onValueChanged; })
        .Method("AddOptions", &Dropdown::AddOptions)
        .Method("ClearOptions", &Dropdown::ClearOptions)
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue);

    Bind<EventSystem>("Engine.UI.EventSystem")
        .Base<MonoBehaviour>()
        .StaticProperty("current", [] { return EventSystem::current(); })
        .Property("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Property("currentSelectedGameObject", &EventSystem::CurrentSelectedGameObject,
                  &EventSystem::SetSelectedGameObject)
        .Method("IsPointerOverGameObject", [](const EventSystem& e) { return e.IsPointerOverGameObject(); })
        .Method("IsPointerOverGameObject",
                [](const EventSystem& e, int id) { return e.IsPointerOverGameObject(id); });

    Bind<GraphicRaycaster>("Engine.UI.GraphicRaycaster").Base<Behaviour>();

    Bind<LayoutRebuilder>("Engine.UI.LayoutRebuilder")
        .Static("MarkLayoutForRebuild", &LayoutRebuilder::MarkLayoutForRebuild)
        .Static("ForceRebuildLayoutImmediate", &LayoutRebuilder::ForceRebuildLayoutImmediate);
    Bind<RectTransformUtility>("Engine.UI.RectTransformUtility")
        .Static("RectangleContainsScreenPoint",
                [](const RectTransform* r, Vector2 p) {
                    return RectTransformUtility::RectangleContainsScreenPoint(r, p);
                })
        .Static("WorldToScreenPoint", &RectTransformUtility::WorldToScreenPoint);
    Bind<SortingLayer>("Engine.SortingLayer")
        .Static("NameToID", [](const std::string& n) { return SortingLayer::NameToID(n); })
        .Static("IDToName", &SortingLayer::IDToName);
    Bind<LayerMask>("Engine.LayerMask")
        .Static("NameToLayer", [](const std::string& n) { return LayerMask::NameToLayer(n); })
        .Static("LayerToName", &LayerMask::LayerToName);
}

}  // namespace Framework::Lua::Bindings
