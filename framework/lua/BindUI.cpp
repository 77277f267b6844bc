// The engine UI toolkit as scripts see it: Engine.UI.* rect transforms,
// canvases, graphics, texts, controls with their events, the event system and
// the pointer event data the input forwarders pass.
#include "engine/lua/Lua.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Render.h"
#include "engine/ui/Text.h"
#include "framework/lua/Bindings.h"
#include "framework/lua/LuaBound.h"

namespace Framework::Lua::Bindings {

namespace L = Engine::Lua;
using L::Bind;
using namespace Engine;
using namespace Engine::UI;

namespace {
// A script listener; an error in it is logged, the other listeners still run.
// Once its state has closed it does nothing, as every other script handler.
template <typename... A>
std::function<void(A...)> Listener(L::Function fn) {
    // The lambda keeps its own copy of the script function, so the handler stays callable for as
    // long as the event holds the std::function. It is not mutable, so each call passes that copy
    // as const, with the arguments in the order the event gave them.
    return [fn](A... args) { Framework::Lua::CallIfAliveLogged(fn, args...); };
}

// `handler` names the listener and its arguments for the reference: "fn: fun(isOn: boolean)".
template <typename E, typename... A>
void BindEvent(const std::string& name, const char* handler) {
    // The pack A must match what E raises, since it shapes both the listener and Invoke. For
    // ToggleEvent with bool, a listener becomes std::function<void(bool)> and Invoke takes one
    // bool. With an empty pack sizeof... is 0, so Invoke gets no parameter name; the single name
    // "value" fits events of one argument. Removal works by id, not by function, so a script that
    // wants to detach later must keep the number AddListener returned.
    Bind<E>(name)
        .Method(
            "AddListener", [](E& e, L::Function fn) { return e.AddListener(Listener<A...>(std::move(fn))); },
            handler, "Adds a handler; returns its id.")
        .Method(
            "RemoveListener", [](E& e, std::uint64_t id) { e.RemoveListener(id); }, "id",
            "Removes a handler by id.")
        .Method("RemoveAllListeners", &E::RemoveAllListeners, "Removes every handler.")
        .Method("GetPersistentEventCount", &E::GetPersistentEventCount,
                "Number of handlers set in the editor.")
        .Method(
            "Invoke", [](const E& e, A... args) { e.Invoke(args...); }, sizeof...(A) ? "value" : nullptr,
            "Calls every handler.");
}
}  // namespace

// Called once by RegisterHostClasses, after BindEngine. Each base that is bound in this function
// comes before the classes built on it: Graphic, then MaskableGraphic, then Image, RawImage and
// Text; Selectable before Button, Toggle, Slider and Dropdown. The event types likewise come
// before the controls that hand them out. Keep to that order when adding a class. Bases such as
// Transform, Behaviour and MonoBehaviour are named here but bound elsewhere.
void BindUI() {
    // The object members are handles, so their lambdas unwrap them with Get() and give the script
    // the object itself. No setter goes with them: a script can see which objects the event
    // concerns but cannot redirect the event to others. The used state is also exposed through its
    // getter alone, and a script marks it by calling Use.
    Bind<PointerEventData>("Engine.UI.PointerEventData")
        .Summary("What a pointer event knows: position, press, drag.")
        .ByValue()
        .Constructor<>("Event data of the current event system.")
        .Property("pointerId", &PointerEventData::pointerId, "Id of the pointer.")
        .Property("position", &PointerEventData::position, "Pointer position in screen pixels.")
        .Property("delta", &PointerEventData::delta, "Movement since the last event.")
        .Property("pressPosition", &PointerEventData::pressPosition, "Where the press happened.")
        .Property("scrollDelta", &PointerEventData::scrollDelta, "Scroll amount.")
        .Property("clickCount", &PointerEventData::clickCount, "Clicks in a row.")
        .Property("clickTime", &PointerEventData::clickTime, "Time of the last click.")
        .Property("dragging", &PointerEventData::dragging, "Whether a drag is on.")
        .Property("eligibleForClick", &PointerEventData::eligibleForClick, "Whether a release would click.")
        .Property("used", &PointerEventData::Used, "Whether the event was used.")
        .Method("Use", &PointerEventData::Use, "Marks the event used.")
        .Method("Reset", &PointerEventData::Reset, "Clears the data.")
        .Property(
            "pointerEnter", [](const PointerEventData& e) { return e.pointerEnter.Get(); },
            "The object the pointer entered.")
        .Property(
            "pointerPress", [](const PointerEventData& e) { return e.pointerPress.Get(); },
            "The object pressed.")
        .Property(
            "rawPointerPress", [](const PointerEventData& e) { return e.rawPointerPress.Get(); },
            "The object hit by the press.")
        .Property(
            "pointerDrag", [](const PointerEventData& e) { return e.pointerDrag.Get(); },
            "The object being dragged.")
        .Property(
            "pointerCurrentRaycastObject",
            [](const PointerEventData& e) { return e.pointerCurrentRaycast.gameObject.Get(); },
            "The object under the pointer.");

    // Several of these properties describe the same rectangle from different sides, so writing one
    // can change what another reads. The size is relative to the anchors: with anchors 300 apart,
    // a sizeDelta of -20 on that axis means a width of 280, while with both anchors on one point
    // sizeDelta is the size itself. The resulting rect has a getter only, so it is changed through
    // the others.
    Bind<RectTransform>("Engine.UI.RectTransform")
        .Summary("Position and size of a UI element in its parent.")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin, "Lower left anchor.")
        .Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax, "Upper right anchor.")
        .Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot, "Pivot, 0 to 1 on each axis.")
        .Property("anchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition,
                  "Position of the pivot from the anchors.")
        .Property("anchoredPosition3D", &RectTransform::AnchoredPosition3D,
                  &RectTransform::SetAnchoredPosition3D, "Position of the pivot from the anchors, with z.")
        .Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta,
                  "Size beyond the anchors' span.")
        .Property("offsetMin", &RectTransform::OffsetMin, &RectTransform::SetOffsetMin,
                  "Lower left corner from the lower left anchor.")
        .Property("offsetMax", &RectTransform::OffsetMax, &RectTransform::SetOffsetMax,
                  "Upper right corner from the upper right anchor.")
        .Property("rect", &RectTransform::GetRect, "Its rectangle, local.")
        .Method(
            "SetSizeWithCurrentAnchors",
            [](RectTransform& r, int axis, float size) {
                // Scripts pass the axis as a plain number. Only 1 means vertical; 0 and every
                // other number, such as 2 or -1, fall to horizontal without an error.
                r.SetSizeWithCurrentAnchors(
                    axis == 1 ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal, size);
            },
            "axis, size", "Sets the size along an axis (0: horizontal, 1: vertical).");

    // The sorting layer can be set by id or by name, and Engine.SortingLayer below converts
    // between the two. worldCamera is a handle in C++, so the getter unwraps it and the setter
    // stores a plain Camera pointer into it. isRootCanvas and rootCanvas have no setter, as they
    // are asked of the canvas rather than assigned. ForceUpdateCanvases is static and needs no
    // canvas to be called on.
    Bind<Canvas>("Engine.UI.Canvas")
        .Summary("The root of a UI drawing.")
        .Base<Behaviour>()
        .Property("overrideSorting", &Canvas::OverrideSorting, &Canvas::SetOverrideSorting,
                  "Whether it sorts on its own.")
        .Property("sortingLayerID", &Canvas::SortingLayerID, &Canvas::SetSortingLayerID,
                  "Id of its sorting layer.")
        .Property(
            "sortingLayerName", &Canvas::SortingLayerName,
            [](Canvas& c, const std::string& n) { c.SetSortingLayerName(n); }, "Name of its sorting layer.")
        .Property("sortingOrder", &Canvas::SortingOrder, &Canvas::SetSortingOrder,
                  "Order within its sorting layer.")
        .Property("scaleFactor", &Canvas::ScaleFactor, &Canvas::SetScaleFactor, "Scale of the canvas.")
        .Property("isRootCanvas", &Canvas::IsRootCanvas, "Whether no canvas is above it.")
        .Property("rootCanvas", &Canvas::RootCanvas, "The topmost canvas above it.")
        .Property(
            "worldCamera", [](const Canvas& c) { return c.worldCamera.Get(); },
            [](Canvas& c, Camera* cam) { c.worldCamera = cam; }, "The camera it draws for.")
        .Static("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases, "Lays out every canvas now.");

    // Opacity goes through a getter and a setter, so SetAlpha can act on a change. The three flags
    // are bound by one member pointer each, with no setter function of their own. Selectable's
    // IsInteractable takes the groups into account, which its interactable property does not.
    Bind<CanvasGroup>("Engine.UI.CanvasGroup")
        .Summary("Opacity and input for a group of UI objects.")
        .Base<Behaviour>()
        .Property("alpha", &CanvasGroup::Alpha, &CanvasGroup::SetAlpha, "Opacity of the group, 0 to 1.")
        .Property("interactable", &CanvasGroup::interactable, "Whether the group's controls take input.")
        .Property("blocksRaycasts", &CanvasGroup::blocksRaycasts, "Whether the group takes pointer hits.")
        .Property("ignoreParentGroups", &CanvasGroup::ignoreParentGroups,
                  "Whether groups above it are ignored.");

    // Named under Engine, not Engine.UI, but bound here because the canvas and the rect helpers
    // below take cameras. An orthographicSize of 5 gives a view 10 units high, and with an aspect
    // of 2 it is 20 units wide. The pixel size and the aspect have getters only. The lambda behind
    // main asks for the camera when a script reads it, so the answer is not fixed at registration.
    Bind<Camera>("Engine.Camera")
        .Summary("A camera.")
        .Base<Behaviour>()
        .Property("orthographic", &Camera::orthographic, "Whether the projection is orthographic.")
        .Property("orthographicSize", &Camera::orthographicSize, "Half the view height in orthographic mode.")
        .Property("fieldOfView", &Camera::fieldOfView, "Vertical field of view in degrees.")
        .Property("nearClipPlane", &Camera::nearClipPlane, "Near clipping distance.")
        .Property("farClipPlane", &Camera::farClipPlane, "Far clipping distance.")
        .Property("depth", &Camera::depth, "Drawing order among cameras.")
        .Property("pixelWidth", &Camera::PixelWidth, "Width of the view in pixels.")
        .Property("pixelHeight", &Camera::PixelHeight, "Height of the view in pixels.")
        .Property("aspect", &Camera::Aspect, "Width over height.")
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint, "worldPoint",
                "The screen point of a world position.")
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint, "screenPoint",
                "The world position of a screen point (z: distance from the camera).")
        .StaticProperty(
            "main", [] { return Camera::Main(); }, "The camera tagged \"MainCamera\", or nil.");

    // sharedMaterial can be read and assigned, while material can only be read. The getter for
    // material takes the renderer as non-const, so do not assume that reading it leaves the
    // renderer unchanged. A script that only wants to look at the material should read
    // sharedMaterial, whose getter is a separate method.
    Bind<Renderer>("Engine.Renderer")
        .Summary("Draws an object: material and sorting.")
        .Base<Behaviour>()
        .Property("sortingLayerID", &Renderer::SortingLayerID, &Renderer::SetSortingLayerID,
                  "Id of its sorting layer.")
        .Property(
            "sortingLayerName", &Renderer::SortingLayerName,
            [](Renderer& r, const std::string& n) { r.SetSortingLayerName(n); }, "Name of its sorting layer.")
        .Property("sortingOrder", &Renderer::SortingOrder, &Renderer::SetSortingOrder,
                  "Order within its sorting layer.")
        .Property("sharedMaterial", &Renderer::SharedMaterial, &Renderer::SetSharedMaterial,
                  "The material it shares.")
        .Property(
            "material", [](Renderer& r) { return r.GetMaterial(); }, "Its material.");

    // Colour, raycast flag and material are set through methods, which lets the element react to
    // the change. The rect transform and canvas are read only: a graphic is moved through its
    // rectTransform. SetAllDirty covers layout as well as drawing, so SetVerticesDirty is the
    // narrower call when only the mesh is out of date.
    Bind<Graphic>("Engine.UI.Graphic")
        .Summary("A drawn UI element.")
        .Base<MonoBehaviour>()
        .Property("color", &Graphic::GetColor, &Graphic::SetColor, "Its colour.")
        .Property("raycastTarget", &Graphic::RaycastTarget, &Graphic::SetRaycastTarget,
                  "Whether it takes pointer hits.")
        .Property("material", &Graphic::GetMaterial, &Graphic::SetMaterial, "Its material.")
        .Property("rectTransform", &Graphic::RectTr, "Its rect transform.")
        .Property("canvas", &Graphic::GetCanvas, "The canvas it draws on.")
        .Method("SetAllDirty", &Graphic::SetAllDirty, "Redraws and relays it out.")
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty, "Rebuilds its mesh.");
    // Sits between Graphic and the three drawable classes below, so Image, RawImage and Text name
    // it as their base and need not bind colour, material or maskable again.
    Bind<MaskableGraphic>("Engine.UI.MaskableGraphic")
        .Summary("A drawn UI element masks can apply to.")
        .Base<Graphic>()
        .Property("maskable", &MaskableGraphic::maskable, "Whether masks apply to it.");
    // sprite and overrideSprite are separate properties, so a temporary picture can be put over
    // the normal one without losing it. A fillAmount of 0.25 shows a quarter of the image.
    // SetNativeSize is a one-time action on the size, so a script that swaps the sprite and wants
    // the new natural size calls it after the swap.
    Bind<Image>("Engine.UI.Image")
        .Summary("Draws a sprite.")
        .Base<MaskableGraphic>()
        .Property("sprite", &Image::GetSprite, &Image::SetSprite, "The sprite shown.")
        .Property("overrideSprite", &Image::OverrideSprite, &Image::SetOverrideSprite,
                  "Sprite shown instead of the sprite.")
        .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount,
                  "Share of the image shown, 0 to 1.")
        .Property("preserveAspect", &Image::preserveAspect, "Whether the sprite keeps its aspect.")
        .Method("SetNativeSize", &Image::SetNativeSize, "Sizes it to its sprite.");
    // Unlike Image, this takes a texture directly, with no sprite in between. uvRect is in texture
    // coordinates, not pixels: a rect at 0, 0 with a width of 0.5 and a height of 1 picks the left
    // half.
    Bind<RawImage>("Engine.UI.RawImage")
        .Summary("Draws a texture.")
        .Base<MaskableGraphic>()
        .Property("texture", &RawImage::texture, "The texture shown.")
        .Property("uvRect", &RawImage::uvRect, "Part of the texture shown.");
    // The text setter takes its string by value and moves it on, which spares a second copy of a
    // long text. preferredWidth and preferredHeight have no setter, since they are measured from
    // the text; a script can use them to size the rect around it.
    Bind<Text>("Engine.UI.Text")
        .Summary("Draws text.")
        .Base<MaskableGraphic>()
        .Property(
            "text", &Text::GetText, [](Text& t, std::string s) { t.SetText(std::move(s)); },
            "The text shown.")
        .Property("fontSize", &Text::FontSize, &Text::SetFontSize, "Font size.")
        .Property("supportRichText", &Text::supportRichText, "Whether markup is read.")
        .Property("lineSpacing", &Text::lineSpacing, "Space between lines.")
        .Property("preferredWidth", &Text::PreferredWidth, "Width the text needs.")
        .Property("preferredHeight", &Text::PreferredHeight, "Height the text needs.");

    // With no argument type given, the pack is empty: click handlers are called without arguments
    // and Invoke takes none.
    BindEvent<ButtonClickedEvent>("Engine.UI.ButtonClickedEvent", "fn: fun()");
    // Invoke(true) from a script runs every listener with true; it raises the event only and does
    // not itself set a toggle.
    BindEvent<ToggleEvent, bool>("Engine.UI.ToggleEvent", "fn: fun(isOn: boolean)");
    BindEvent<SliderEvent, float>("Engine.UI.SliderEvent", "fn: fun(value: number)");
    // Both axes arrive together in one vector, so a handler that cares for one axis reads that
    // component.
    BindEvent<ScrollRectEvent, Vector2>("Engine.UI.ScrollRectEvent", "fn: fun(position: Engine.Vector2)");
    // Bound on the template instance UIEvent<int>, not on a class of its own. Another control that
    // uses UIEvent<int> would therefore share this binding and its Dropdown name.
    BindEvent<UIEvent<int>, int>("Engine.UI.DropdownEvent", "fn: fun(index: integer)");

    // interactable is the control's own switch, while IsInteractable also asks the groups above
    // it. A control with interactable true inside a CanvasGroup whose interactable is false still
    // reads true on the property, but IsInteractable gives false. Test the method before acting
    // for the user.
    Bind<Selectable>("Engine.UI.Selectable")
        .Summary("A control that takes input.")
        .Base<MonoBehaviour>()
        .Property("interactable", &Selectable::Interactable, &Selectable::SetInteractable,
                  "Whether it takes input.")
        .Method("IsInteractable", &Selectable::IsInteractable, "Whether it and its groups take input.");
    // onClick returns the address of the member, so AddListener works on the button's own event
    // and not on a copy. The event lives inside the button and goes away with it. Without a
    // setter, scripts can add and remove handlers but not replace the event.
    Bind<Button>("Engine.UI.Button")
        .Summary("A clickable control.")
        .Base<Selectable>()
        .Property(
            "onClick", [](Button& b) { return &b.onClick; }, "Raised when the button is clicked.");
    // Assigning isOn can raise onValueChanged. SetIsOnWithoutNotify is for code that only brings
    // the display in line with a state known elsewhere, or that sets the toggle from inside its
    // own handler, where a raised event would call the handler again.
    Bind<Toggle>("Engine.UI.Toggle")
        .Summary("An on/off control.")
        .Base<Selectable>()
        .Property("isOn", &Toggle::IsOn, &Toggle::SetIsOn, "Whether it is on.")
        .Property("group", &Toggle::Group, &Toggle::SetGroup, "The group it belongs to.")
        .Property(
            "onValueChanged", [](Toggle& t) { return &t.onValueChanged; }, "Raised with the new state.")
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify, "value",
                "Sets the state without raising onValueChanged.");
    // At most one toggle is on; allowSwitchOff decides whether none is allowed too. The lambda
    // fixes SetAllTogglesOff to a call without arguments, so scripts see no parameter.
    Bind<ToggleGroup>("Engine.UI.ToggleGroup")
        .Summary("Toggles of which at most one is on.")
        .Base<MonoBehaviour>()
        .Property("allowSwitchOff", &ToggleGroup::allowSwitchOff, "Whether all may be off.")
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn, "Whether any toggle is on.")
        .Method(
            "SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); }, "Turns every toggle off.");
    // value and normalizedValue are the same position on two scales. With minValue 10 and maxValue
    // 30, a value of 15 is a normalizedValue of 0.25. Changing either limit therefore changes what
    // a given normalized value stands for.
    Bind<Slider>("Engine.UI.Slider")
        .Summary("A value picked by dragging a handle.")
        .Base<Selectable>()
        .Property("value", &Slider::Value, &Slider::SetValue, "The value.")
        .Property("minValue", &Slider::MinValue, &Slider::SetMinValue, "Smallest value.")
        .Property("maxValue", &Slider::MaxValue, &Slider::SetMaxValue, "Largest value.")
        .Property("normalizedValue", &Slider::NormalizedValue, &Slider::SetNormalizedValue, "Value, 0 to 1.")
        .Property(
            "onValueChanged", [](Slider& s) { return &s.onValueChanged; }, "Raised with the new value.");
    // normalizedPosition joins the two single-axis properties: (0.5, 1) is 0.5 horizontally and 1
    // vertically. Use the single-axis ones to move one direction and leave the other alone.
    // content is a handle, unwrapped for reading and assigned from a plain RectTransform pointer.
    // After a jump to a position, StopMovement ends motion still left from an earlier scroll.
    Bind<ScrollRect>("Engine.UI.ScrollRect")
        .Summary("A scrolling view.")
        .Base<MonoBehaviour>()
        .Property(
            "content", [](const ScrollRect& s) { return s.content.Get(); },
            [](ScrollRect& s, RectTransform* r) { s.content = r; }, "The content that scrolls.")
        .Property("horizontal", &ScrollRect::horizontal, "Whether it scrolls sideways.")
        .Property("vertical", &ScrollRect::vertical, "Whether it scrolls up and down.")
        .Property("normalizedPosition", &ScrollRect::NormalizedPosition, &ScrollRect::SetNormalizedPosition,
                  "Position, 0 to 1 on each axis.")
        .Property("horizontalNormalizedPosition", &ScrollRect::HorizontalNormalizedPosition,
                  &ScrollRect::SetHorizontalNormalizedPosition, "Horizontal position, 0 to 1.")
        .Property("verticalNormalizedPosition", &ScrollRect::VerticalNormalizedPosition,
                  &ScrollRect::SetVerticalNormalizedPosition, "Vertical position, 0 to 1.")
        .Property("velocity", &ScrollRect::Velocity, &ScrollRect::SetVelocity, "Scroll speed.")
        .Property(
            "onValueChanged", [](ScrollRect& s) { return &s.onValueChanged; },
            "Raised with the new position.")
        .Method("StopMovement", &ScrollRect::StopMovement, "Stops the scroll's motion.");
    // The option index passes through with no conversion here, both in value and in
    // onValueChanged, so it is not shifted to Lua's habit of counting from 1. Handlers get the
    // index, not the option's text.
    Bind<Dropdown>("Engine.UI.Dropdown")
        .Summary("A list of options to choose one from.")
        .Base<Selectable>()
        .Property("value", &Dropdown::Value, &Dropdown::SetValue, "Index of the chosen option.")
        .Property(
            "onValueChanged", [](Dropdown& d) { return &d.onValueChanged; }, "Raised with the new index.")
        .Method("AddOptions", &Dropdown::AddOptions, "texts", "Adds options by text.")
        .Method("ClearOptions", &Dropdown::ClearOptions, "Removes every option.")
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue, "Redraws the chosen option.");

    // current is looked up on every read, so it follows a change of the active event system.
    // Writing currentSelectedGameObject goes through SetSelectedGameObject.
    // IsPointerOverGameObject is registered twice under one name, once without arguments and once
    // with a pointer id; the lambdas spell out which C++ call each form makes.
    Bind<EventSystem>("Engine.UI.EventSystem")
        .Summary("Sends pointer input to UI objects.")
        .Base<MonoBehaviour>()
        .StaticProperty(
            "current", [] { return EventSystem::current(); }, "The active event system.")
        .Property("pixelDragThreshold", &EventSystem::pixelDragThreshold,
                  "Pixels a pointer moves before a drag starts.")
        .Property("currentSelectedGameObject", &EventSystem::CurrentSelectedGameObject,
                  &EventSystem::SetSelectedGameObject, "The selected object, or nil.")
        .Method(
            "IsPointerOverGameObject", [](const EventSystem& e) { return e.IsPointerOverGameObject(); },
            "Whether a pointer (by id) is over a UI object.")
        .Method(
            "IsPointerOverGameObject",
            [](const EventSystem& e, int id) { return e.IsPointerOverGameObject(id); }, "id", "");

    // Has no members of its own here; scripts know the type and use what it gets from Behaviour.
    Bind<GraphicRaycaster>("Engine.UI.GraphicRaycaster").Base<Behaviour>();

    // The two calls differ in when the work is done. Prefer marking when many changes happen in
    // one frame; force the layout when the next script line has to read the new sizes.
    Bind<LayoutRebuilder>("Engine.UI.LayoutRebuilder")
        .Summary("Lays out UI rects.")
        .Static("MarkLayoutForRebuild", &LayoutRebuilder::MarkLayoutForRebuild, "rect",
                "Lays out a rect at the end of the frame.")
        .Static("ForceRebuildLayoutImmediate", &LayoutRebuilder::ForceRebuildLayoutImmediate, "rect",
                "Lays out a rect and its children now.");
    Bind<RectTransformUtility>("Engine.UI.RectTransformUtility")
        .Summary("Screen and rect helpers.")
        .Static(
            "RectangleContainsScreenPoint",
            [](const RectTransform* r, Vector2 p) {
                // Spelling the call out fixes it to a rect and a point. The point is in screen
                // pixels, as PointerEventData's position is.
                return RectTransformUtility::RectangleContainsScreenPoint(r, p);
            },
            "rect, screenPoint", "Whether a screen point is inside a rect.")
        .Static("WorldToScreenPoint", &RectTransformUtility::WorldToScreenPoint, "cam, worldPoint",
                "The screen point of a world position through a camera (nil: overlay).");
    // The ids are those that sortingLayerID takes on Canvas and Renderer. They name a layer and
    // are not its place in the drawing order, which sortingOrder refines within a layer.
    Bind<SortingLayer>("Engine.SortingLayer")
        .Summary("Sorting layer names and ids.")
        .Static(
            "NameToID", [](const std::string& n) { return SortingLayer::NameToID(n); }, "name",
            "The id of a named sorting layer.")
        .Static("IDToName", &SortingLayer::IDToName, "id", "The name of a sorting layer id.");
    // These deal in layer numbers, not bit masks: layer 5 has the mask 1 << 5, which is 32. A
    // script that builds a mask must check for -1 first, as shifting by it is meaningless.
    Bind<LayerMask>("Engine.LayerMask")
        .Summary("Layer names and numbers.")
        .Static(
            "NameToLayer", [](const std::string& n) { return LayerMask::NameToLayer(n); }, "name",
            "The number of a named layer, -1 if none.")
        .Static("LayerToName", &LayerMask::LayerToName, "layer", "The name of a layer number.");
}

}  // namespace Framework::Lua::Bindings
