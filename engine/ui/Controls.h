/*
 * Declares widgets that turn pointer, select and submit callbacks into state changes and typed
 * events. Input reaches a control through the handler interfaces it inherits, and Toggle and
 * Slider pass their setters on to one private Set, where a flag tells whether listeners are to
 * hear of the change. The codec in the middle lets an event be read, written and cloned like an
 * ordinary component field. What each component registers at the end of its class is its stored
 * state; press, hover and drag flags are left out of it and exist at run time only.
 */
#pragma once
// Controls: UI events with stored and runtime listeners, selectables with a
// colour transition, buttons, toggles and toggle groups, sliders and scroll views.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Serialization.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

// A listener stored with a template: a method, known by name, called on an
// object with a fixed argument text.
struct PersistentCall {
    Ref<Object> target;
    // A lookup key for PersistentMethods, not a C++ symbol. It includes the type prefix, as in
    // "GameObject.SetActive".
    std::string method;
    // Stays text all the way to the registered function, which has to parse it itself.
    std::string argument;
};

// Named methods that stored listeners may call. Built in: "GameObject.SetActive"
// and "Behaviour.SetEnabled" (argument "true"/"false").
class PersistentMethods {
public:
    using Fn = std::function<void(Object* target, const std::string& argument)>;
    // The name is what templates store. Renaming a registered method leaves calls stored under the
    // old name unknown, and Call then returns false for them.
    static void Register(std::string name, Fn fn);
    // False (and logged) when the method is unknown or the target is gone.
    static bool Call(const PersistentCall& call);
};

// The part of an event that does not depend on its argument types. Stored calls carry their own
// fixed text, so InvokePersistent takes no parameters: the bool of a ToggleEvent, for instance,
// does not reach them. The codec below needs just this base to handle any UIEvent.
class UIEventBase {
public:
    const std::vector<PersistentCall>& PersistentCalls() const { return _persistent; }
    void AddPersistentListener(Object* target, std::string method, std::string argument = {});
    int GetPersistentEventCount() const { return static_cast<int>(_persistent.size()); }
    // Replaces the whole list instead of adding to it. Read and Clone both build a complete list
    // first and hand it over here.
    void SetPersistentCalls(std::vector<PersistentCall> calls) { _persistent = std::move(calls); }

protected:
    void InvokePersistent() const;
    std::vector<PersistentCall> _persistent;
};

// A multicast event. Listeners added at run time come after the stored ones;
// RemoveAllListeners removes only the run-time listeners.
template <typename... Args>
class UIEvent : public UIEventBase {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = std::uint64_t;

    // Returns the id that RemoveListener needs, because std::function objects cannot be compared
    // with each other. The first id is 1, so 0 can stand for "no listener". Adding the same
    // function twice gives two entries with two ids, and it is then called twice.
    ListenerId AddListener(Listener l) {
        _runtime.push_back({++_next, std::make_shared<Listener>(std::move(l))});
        return _next;
    }
    // An id that is unknown or already removed matches nothing and is ignored.
    void RemoveListener(ListenerId id) {
        std::erase_if(_runtime, [id](const auto& e) { return e.first == id; });
    }
    // The id counter is not reset, so an id handed out before the clear cannot match a listener
    // added later.
    void RemoveAllListeners() { _runtime.clear(); }
    int RuntimeListenerCount() const { return static_cast<int>(_runtime.size()); }
    void Invoke(Args... args) const {
        InvokePersistent();
        // Iterates over a copy, so a listener may add or remove listeners without upsetting the
        // loop. Changes count from the next Invoke: if listener 1 removes listener 2, listener 2
        // still runs this time. The copy is made after the stored calls, so a listener that one of
        // them adds is already included.
        auto snapshot = _runtime;
        for (auto& [id, fn] : snapshot)
            (*fn)(args...);
    }

private:
    // In order of adding, which is also the call order. The shared pointers make the copy in
    // Invoke cheap and keep a function alive while it runs, even if it removes itself.
    std::vector<std::pair<ListenerId, std::shared_ptr<Listener>>> _runtime;
    ListenerId _next = 0;
};

}  // namespace Engine::UI

namespace Engine {
// Stored listeners in templates: {"calls": [{"target": {"ref": 3}, "method":
// "GameObject.SetActive", "argument": "false"}]}.
template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_base_of_v<UI::UIEventBase, T>>> {
    // Accepts the object form or a bare array of calls. The list is handed to the event only after
    // every entry has been read, so a failure part of the way leaves the old calls of the event in
    // place.
    static bool Read(const JsonValue& v, T& out, ReadContext& c) {
        const JsonValue* calls = &v;
        if (v.IsObject()) {
            // An object without "calls" means an event with no stored listeners, not an error: the
            // list is emptied and the read succeeds.
            if (!v.HasMember("calls")) return out.SetPersistentCalls({}), true;
            calls = &v["calls"];
        }
        if (!calls->IsArray()) return false;
        std::vector<UI::PersistentCall> list;
        for (const auto& e : calls->GetArray()) {
            // An entry must be an object, but each of its keys may be missing; the member then
            // keeps its default. A key that is present and unreadable fails the whole event.
            if (!e.IsObject()) return false;
            UI::PersistentCall pc;
            if (e.HasMember("target") && !FieldCodec<Ref<Object>>::Read(e["target"], pc.target, c))
                return false;
            if (e.HasMember("method") && !FieldCodec<std::string>::Read(e["method"], pc.method, c))
                return false;
            if (e.HasMember("argument") && !FieldCodec<std::string>::Read(e["argument"], pc.argument, c))
                return false;
            list.push_back(std::move(pc));
        }
        out.SetPersistentCalls(std::move(list));
        return true;
    }
    // Writes the object form even when there are no calls, as {"calls": []}, which Read takes back
    // as an empty list. AddMember and PushBack move the values they are given, so each entry needs
    // its own fresh object.
    static JsonValue Write(const T& v, WriteContext& c) {
        JsonValue arr(rapidjson::kArrayType);
        for (const auto& pc : v.PersistentCalls()) {
            JsonValue o(rapidjson::kObjectType);
            o.AddMember("target", FieldCodec<Ref<Object>>::Write(pc.target, c), c.Allocator());
            o.AddMember("method", FieldCodec<std::string>::Write(pc.method, c), c.Allocator());
            o.AddMember("argument", FieldCodec<std::string>::Write(pc.argument, c), c.Allocator());
            arr.PushBack(o, c.Allocator());
        }
        JsonValue o(rapidjson::kObjectType);
        o.AddMember("calls", arr, c.Allocator());
        return o;
    }
    // Copies carry the stored listeners only; run-time listeners stay with the original.
    static void Clone(T& d, const T& s, CloneContext& c) {
        std::vector<UI::PersistentCall> list = s.PersistentCalls();
        // The list is already a copy, so passing the same Ref as source and destination changes
        // the clone and not the original. The context gets to see each target; a plain copy of the
        // list would skip that step.
        for (auto& pc : list)
            FieldCodec<Ref<Object>>::Clone(pc.target, pc.target, c);
        d.SetPersistentCalls(std::move(list));
    }
};
}  // namespace Engine

namespace Engine::UI {

using ButtonClickedEvent = UIEvent<>;
using ToggleEvent = UIEvent<bool>;
using SliderEvent = UIEvent<float>;
using ScrollRectEvent = UIEvent<Vector2>;

// One tint for each Selectable::State. By default, disabled differs from pressed only in its
// alpha, 0.5 against 1.
struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
};

// The transition is a registered component field, so renumbering these values may change the
// meaning of stored data.
enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };

// Something the pointer can press; tints its target graphic by state.
class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool v);
    // Interactable and not switched off by a canvas group above it.
    bool IsInteractable() const;
    State CurrentState() const;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

protected:
    void Awake() override;
    // Toggle and Slider override this; an override that does not call it skips ApplyState on
    // enabling.
    void OnEnable() override { ApplyState(); }
    void OnDisable() override;
    void ApplyState();
    bool _interactable = true;
    // These can be true together, for example pressed and inside, while CurrentState reports a
    // single State.
    bool _pressed = false, _inside = false, _selected = false;

public:
    // "interactable" is registered through its accessors, so setting it from stored data runs
    // SetInteractable instead of writing the flag directly.
    EMBER_COMPONENT(Selectable, "Selectable", EMBER_FIELD(transition), EMBER_FIELD(targetGraphic),
                    ::Engine::Property("interactable", &Selectable::Interactable,
                                       &Selectable::SetInteractable));
};

// Adds two ways in, a pointer click and a submit. Press is public, so other code can trigger the
// same action without any event data.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    ButtonClickedEvent onClick;
    void OnPointerClick(PointerEventData& e) override;
    // EventSystem::Submit gets here from the selected object with plain BaseEventData, so the
    // argument must not be cast to PointerEventData.
    void OnSubmit(BaseEventData& e) override;
    // What a click does: onClick when active and interactable.
    void Press();
    EMBER_COMPONENT(Button, "Button", EMBER_BASE(Selectable), EMBER_FIELD(onClick));
};

class Toggle;

// Toggles of which at most one is on (exactly one unless switching off is allowed).
class ToggleGroup : public UIBehaviour {
public:
    bool allowSwitchOff = false;
    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    void NotifyToggleOn(Toggle* t, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);
    EMBER_COMPONENT(ToggleGroup, "ToggleGroup", EMBER_FIELD(allowSwitchOff));

private:
    // Refs can resolve to null, so check Get() before using an entry.
    std::vector<Ref<Toggle>> _toggles;
};

// Both public setters end in Set and differ only in the flag they pass.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    ToggleEvent onValueChanged;
    Ref<Graphic> graphic;  // shown while on

    bool IsOn() const { return _isOn; }
    void SetIsOn(bool v) { Set(v, true); }
    void SetIsOnWithoutNotify(bool v) { Set(v, false); }
    ToggleGroup* Group() const { return _group.Get(); }
    void SetGroup(ToggleGroup* g);
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    // GroupRef and SetGroupRef adapt the pointer-based accessors to the Ref that the "group"
    // property carries. SetGroupRef resolves the Ref at once, so it must already point to its
    // group when the property is set.
    Ref<ToggleGroup> GroupRef() const { return _group; }
    void SetGroupRef(Ref<ToggleGroup> g) { SetGroup(g.Get()); }
    void Set(bool v, bool sendCallback);
    void ShowGraphic();
    void InternalToggle();
    // A new toggle starts switched on.
    bool _isOn = true;
    Ref<ToggleGroup> _group;

public:
    // "isOn" is bound to the setter without notification, so applying stored data does not ask for
    // onValueChanged.
    EMBER_COMPONENT(Toggle, "Toggle", EMBER_BASE(Selectable), EMBER_FIELD(onValueChanged),
                    EMBER_FIELD(graphic),
                    ::Engine::Property("isOn", &Toggle::IsOn, &Toggle::SetIsOnWithoutNotify),
                    ::Engine::Property("group", &Toggle::GroupRef, &Toggle::SetGroupRef));
};

// Handles both pointer down and drag, so a press on it normally makes it the press target and the
// drag target at once. EventSystem::ProcessDrag then leaves the press alone, and pointer up
// arrives on release.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    bool wholeNumbers = false;
    SliderEvent onValueChanged;

    float MinValue() const { return _minValue; }
    void SetMinValue(float v);
    float MaxValue() const { return _maxValue; }
    void SetMaxValue(float v);
    float Value() const { return _value; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float NormalizedValue() const;
    void SetNormalizedValue(float v);

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    // The event system turns the threshold on again at every press and then sends this callback,
    // so it has to be switched off here each time. Otherwise the slider would not follow the
    // pointer until it had moved the full threshold distance.
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

protected:
    void OnEnable() override;

private:
    void Set(float v, bool sendCallback);
    float ClampValue(float v) const;
    void UpdateVisuals();
    void UpdateDrag(PointerEventData& e);
    float _minValue = 0, _maxValue = 1, _value = 0;

public:
    // The range is listed ahead of the value: with the default range of 0 to 1, a stored value of
    // 5 lies outside until maxValue has been set. As with Toggle, the value is set without
    // notification.
    EMBER_COMPONENT(Slider, "Slider", EMBER_BASE(Selectable), EMBER_FIELD(fillRect), EMBER_FIELD(handleRect),
                    EMBER_FIELD(direction), EMBER_FIELD(wholeNumbers), EMBER_FIELD(onValueChanged),
                    ::Engine::Property("minValue", &Slider::MinValue, &Slider::SetMinValue),
                    ::Engine::Property("maxValue", &Slider::MaxValue, &Slider::SetMaxValue),
                    ::Engine::Property("value", &Slider::Value, &Slider::SetValueWithoutNotify));
};

// A content rectangle moved inside a viewport by dragging or scrolling.
class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // none: the scroll view's own rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    ScrollRectEvent onValueChanged;

    RectTransform* ViewRect() const;
    Vector2 Velocity() const { return _velocity; }
    // Only stores the velocity; the content does not move during this call.
    void SetVelocity(Vector2 v) { _velocity = v; }
    void StopMovement() { _velocity = Vector2::Zero(); }
    // 0 = left/bottom, 1 = right/top.
    Vector2 NormalizedPosition() const {
        return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()};
    }
    void SetNormalizedPosition(Vector2 v);
    float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalized(v, 0); }
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v) { SetNormalized(v, 1); }
    bool IsDragging() const { return _dragging; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    // Size is meaningful only while min is not above max on either axis: corners (-50, 0) and
    // (150, 80) give (200, 80).
    struct Bounds {
        Vector2 min, max;
        Vector2 Size() const { return max - min; }
    };
    Bounds ViewBounds() const;
    Bounds ContentBounds() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    // The axis is 0 for horizontal and 1 for vertical, as the two public setters pass it.
    void SetNormalized(float v, int axis);
    void NotifyIfMoved();
    Vector2 _pointerStart, _contentStart, _prevPosition, _velocity;
    // Starts far outside any normal position, so a view resting at (0, 0) does not look as if it
    // had already been reported.
    Vector2 _lastNotified{1e30f, 1e30f};
    bool _dragging = false;

public:
    EMBER_COMPONENT(ScrollRect, "ScrollRect", EMBER_FIELD(content), EMBER_FIELD(viewport),
                    EMBER_FIELD(horizontal), EMBER_FIELD(vertical), EMBER_FIELD(movementType),
                    EMBER_FIELD(elasticity), EMBER_FIELD(inertia), EMBER_FIELD(decelerationRate),
                    EMBER_FIELD(scrollSensitivity), EMBER_FIELD(onValueChanged));
};

}  // namespace Engine::UI
