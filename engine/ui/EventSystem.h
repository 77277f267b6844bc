#pragma once
// Pointer input for the UI: raycasters find the graphics under a screen point,
// the event system turns the engine's injected mouse and touches into pointer
// events (enter, exit, down, up, click, drag, drop) and delivers them to the
// handler interfaces on the objects that were hit.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Serialization.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

class BaseRaycaster;
class Camera;
class EventSystem;

struct RaycastResult {
    Ref<GameObject> gameObject;
    BaseRaycaster* module = nullptr;
    float distance = 0;
    int index = 0;  // position in the sorted list
    int depth = 0;  // drawing position inside the sorting canvas
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector2 screenPosition;
    bool IsValid() const { return gameObject.Get() != nullptr && module != nullptr; }
    void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : _system(system) {}
    virtual ~BaseEventData() = default;
    bool Used() const { return _used; }
    void Use() { _used = true; }
    void Reset() { _used = false; }
    EventSystem* CurrentEventSystem() const { return _system; }
    GameObject* SelectedObject() const;
    void SetSelectedObject(GameObject* go);

private:
    EventSystem* _system;
    bool _used = false;
};

class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    using BaseEventData::BaseEventData;

    int pointerId = -1;  // -1 left mouse button, -2 right, -3 middle, >= 0 touches
    Vector2 position;
    Vector2 delta;  // since the last frame
    Vector2 pressPosition;
    Vector2 scrollDelta;
    float clickTime = 0;
    int clickCount = 0;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    bool dragging = false;
    InputButton button = InputButton::Left;
    Ref<GameObject> pointerEnter;     // the object the pointer is over
    Ref<GameObject> pointerPress;     // the object that took the press
    Ref<GameObject> lastPress;        // the press object of the previous press
    Ref<GameObject> rawPointerPress;  // what was hit at the press, handler or not
    Ref<GameObject> pointerDrag;      // the object being dragged
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<GameObject>> hovered;

    bool IsPointerMoving() const { return delta.SqrMagnitude() > 0; }
    bool IsScrolling() const { return scrollDelta.SqrMagnitude() > 0; }
    Camera* EnterEventCamera() const;
    Camera* PressEventCamera() const;
};

// ---------------------------------------------------------------- handler interfaces

class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};
#define EMBER_UI_HANDLER(Name, Method, Data)          \
    class Name : public virtual IEventSystemHandler { \
    public:                                           \
        virtual void Method(Data& eventData) = 0;     \
    };
EMBER_UI_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
EMBER_UI_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
EMBER_UI_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
EMBER_UI_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
EMBER_UI_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
EMBER_UI_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
EMBER_UI_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
EMBER_UI_HANDLER(IDragHandler, OnDrag, PointerEventData)
EMBER_UI_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
EMBER_UI_HANDLER(IDropHandler, OnDrop, PointerEventData)
EMBER_UI_HANDLER(IScrollHandler, OnScroll, PointerEventData)
EMBER_UI_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
EMBER_UI_HANDLER(ICancelHandler, OnCancel, BaseEventData)
EMBER_UI_HANDLER(ISelectHandler, OnSelect, BaseEventData)
EMBER_UI_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
#undef EMBER_UI_HANDLER

// Delivery of one event to the handlers on an object. Only components that are
// active and enabled (or are not behaviours) receive it.
class ExecuteEvents {
public:
    template <typename T>
    using EventFunction = std::function<void(T*, BaseEventData&)>;

    // Calls fn on every handler of type T on the object; true if there was one.
    template <typename T>
    static bool Execute(GameObject* target, BaseEventData& data, const EventFunction<T>& fn);
    // Execute on the first object, from target up its parents, that has a T;
    // returns that object (nullptr when none).
    template <typename T>
    static GameObject* ExecuteHierarchy(GameObject* root, BaseEventData& data, const EventFunction<T>& fn);
    // The first object from target up its parents that can handle T.
    template <typename T>
    static GameObject* GetEventHandler(GameObject* target);
    template <typename T>
    static bool CanHandleEvent(GameObject* go);
    template <typename T>
    static std::vector<T*> Handlers(GameObject* go);

    static const EventFunction<IPointerEnterHandler>& pointerEnterHandler();
    static const EventFunction<IPointerExitHandler>& pointerExitHandler();
    static const EventFunction<IPointerDownHandler>& pointerDownHandler();
    static const EventFunction<IPointerUpHandler>& pointerUpHandler();
    static const EventFunction<IPointerClickHandler>& pointerClickHandler();
    static const EventFunction<IInitializePotentialDragHandler>& initializePotentialDrag();
    static const EventFunction<IBeginDragHandler>& beginDragHandler();
    static const EventFunction<IDragHandler>& dragHandler();
    static const EventFunction<IEndDragHandler>& endDragHandler();
    static const EventFunction<IDropHandler>& dropHandler();
    static const EventFunction<IScrollHandler>& scrollHandler();
    static const EventFunction<ISubmitHandler>& submitHandler();
    static const EventFunction<ICancelHandler>& cancelHandler();
    static const EventFunction<ISelectHandler>& selectHandler();
    static const EventFunction<IDeselectHandler>& deselectHandler();

private:
    static bool Receives(Component* c);
    static void Report(const std::exception& e);
};

// ---------------------------------------------------------------- raycasters

class BaseRaycaster : public UIBehaviour {
public:
    virtual void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) = 0;
    virtual Camera* EventCamera() const { return nullptr; }
    virtual int SortOrderPriority() const { return 0; }
    virtual int RenderOrderPriority() const { return 0; }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Hits the graphics of its canvas that catch rays, honouring masks and groups.
class GraphicRaycaster : public BaseRaycaster {
public:
    bool ignoreReversedGraphics = true;
    int blockingMask = -1;

    void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) override;
    Camera* EventCamera() const override;
    int SortOrderPriority() const override;
    int RenderOrderPriority() const override;

    EMBER_COMPONENT(GraphicRaycaster, "GraphicRaycaster", EMBER_FIELD(ignoreReversedGraphics),
                    EMBER_FIELD(blockingMask));
};

// The event system of the scene (normally on "[EventSystem]"). Each frame it
// reads the mouse (left button, pointer -1) and every touch (pointer = finger
// id) and raises the pointer events.
class EventSystem : public UIBehaviour {
public:
    int pixelDragThreshold = 10;
    bool sendNavigationEvents = true;
    bool processMouse = true;  // touches are always processed

    EMBER_COMPONENT(EventSystem, "EventSystem", EMBER_FIELD(pixelDragThreshold),
                    EMBER_FIELD(sendNavigationEvents));

    static EventSystem* current();
    static void SetCurrent(EventSystem* es);

    // Every hit of every enabled raycaster, front to back.
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results);
    // Whether the mouse (or a touch, by id) is over a UI object.
    bool IsPointerOverGameObject() const;
    bool IsPointerOverGameObject(int pointerId) const;

    GameObject* CurrentSelectedGameObject() const { return _selected.Get(); }
    void SetSelectedGameObject(GameObject* go);
    // Submits to the selected object (a confirm key): true if something took it.
    bool Submit();

    // The pointer state of a pointer id, or nullptr.
    const PointerEventData* PointerData(int pointerId) const;
    // One pass over the injected input (Update calls it).
    void Process();

    static std::vector<BaseRaycaster*>& Raycasters();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override { Process(); }

private:
    PointerEventData& GetPointer(int id, bool& created);
    void ProcessPress(PointerEventData& p, bool pressed, bool released);
    void ProcessDrag(PointerEventData& p);
    void HandleEnterExit(PointerEventData& p, GameObject* newEnter);
    std::vector<std::unique_ptr<PointerEventData>> _pointers;
    Ref<GameObject> _selected;
};

// ---------------------------------------------------------------- templates

template <typename T>
std::vector<T*> ExecuteEvents::Handlers(GameObject* go) {
    std::vector<T*> out;
    if (!go || !go->ActiveInHierarchy()) return out;
    for (const auto& c : go->Components())
        if (auto* h = dynamic_cast<T*>(c.get()); h && Receives(c.get())) out.push_back(h);
    return out;
}

template <typename T>
bool ExecuteEvents::Execute(GameObject* target, BaseEventData& data, const EventFunction<T>& fn) {
    if (!target) return false;
    std::vector<std::pair<Ref<Component>, T*>> list;
    for (const auto& c : target->Components())
        if (auto* h = dynamic_cast<T*>(c.get()); h && Receives(c.get())) list.emplace_back(c.get(), h);
    for (auto& [ref, h] : list) {
        if (!ref.Get()) continue;
        try {
            fn(h, data);
        } catch (const std::exception& e) {
            Report(e);
        }
    }
    return !list.empty();
}

template <typename T>
bool ExecuteEvents::CanHandleEvent(GameObject* go) {
    return !Handlers<T>(go).empty();
}

template <typename T>
GameObject* ExecuteEvents::GetEventHandler(GameObject* target) {
    for (Transform* t = target ? target->GetTransform() : nullptr; t; t = t->Parent())
        if (CanHandleEvent<T>(t->GetGameObject())) return t->GetGameObject();
    return nullptr;
}

template <typename T>
GameObject* ExecuteEvents::ExecuteHierarchy(GameObject* root, BaseEventData& data,
                                            const EventFunction<T>& fn) {
    GameObject* h = GetEventHandler<T>(root);
    if (h) Execute<T>(h, data, fn);
    return h;
}

}  // namespace Engine::UI
