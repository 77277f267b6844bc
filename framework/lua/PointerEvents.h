#pragma once
// Pointer events as the Lua input forwarders receive them. The engine has no
// event system yet; whoever turns input into pointer events (the UI toolkit's
// event system, or a test) calls these handler interfaces on the components of
// the object that was hit. When the engine grows its own event data and handler
// interfaces, the forwarders switch to them and this header goes.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Framework::Lua {

struct PointerEventData {
    int pointerId = -1;  // -1 left mouse button, -2 right, -3 middle, >= 0 touches
    Engine::Vector2 position;
    Engine::Vector2 delta;  // since the last event of this pointer
    Engine::Vector2 pressPosition;
    int clickCount = 0;
    bool dragging = false;
    Engine::Ref<Engine::GameObject> pointerPress;  // the object the press went to
    Engine::Ref<Engine::GameObject> pointerDrag;   // the object being dragged
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

}  // namespace Framework::Lua
