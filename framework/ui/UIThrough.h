#pragma once
// Input that falls through overlays: a tutorial mask that lets only one object
// be clicked (PenetrationClickEvent), a transparent panel that hands every
// pointer event to what lies beneath it (ThroughUI), components that re-raise
// pointer events to script subscribers, and raycast and angle helpers.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/lua/ILuaTable.h"
#include "engine/core/Event.h"
#include "engine/core/Serialization.h"
#include "engine/lua/Lua.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/lua/LuaBound.h"

namespace Framework::UI {

// The pointer events that can be handed on, by the names of ExecuteEvents'
// event functions ("pointerClickHandler", "submitHandler" ...).
enum class PointerEvent {
    Click,
    Down,
    Up,
    Enter,
    Exit,
    BeginDrag,
    Drag,
    EndDrag,
    Drop,
    Scroll,
    Submit,
};

class UIRaycasts {
public:
    // Every UI element under the data's position, front to back, through the
    // data's event system (or the current one).
    static std::vector<Engine::GameObject*> HitObjects(const Engine::UI::PointerEventData& data);
    // Delivers the event to the handlers on the object; true when one took it.
    static bool Deliver(PointerEvent kind, Engine::GameObject* target, Engine::UI::PointerEventData& data);
    static bool CanHandle(PointerEvent kind, Engine::GameObject* go);
    // The event named as ExecuteEvents names its event functions; false when unknown.
    static bool Parse(std::string_view name, PointerEvent& out);
};

// On an overlay that receives clicks: a click passes on to `Target` when
// `Target` lies under the pointer, once; the script's "onDetectClickEvents"
// hears of each click with the object reached (or nil).
class PenetrationClickEvent : public Core::BaseBehaviour,
                              public Engine::UI::IPointerClickHandler,
                              public Engine::UI::IPointerDownHandler,
                              public Engine::UI::IPointerUpHandler {
public:
    Engine::Ref<Engine::GameObject> Target;

    void OnPointerClick(Engine::UI::PointerEventData& eventData) override;
    void OnPointerDown(Engine::UI::PointerEventData&) override {}
    void OnPointerUp(Engine::UI::PointerEventData&) override {}

    void PassEvent(Engine::UI::PointerEventData& data, PointerEvent kind);
    // The rearmost hit (other than the receiver of the event) on that engine
    // layer gets the event; false when there is none.
    static bool TryPassEvent(Engine::UI::PointerEventData& data, int layer, PointerEvent kind);
    static bool TryPointerClick(Engine::UI::PointerEventData& eventData, int layer) {
        return TryPassEvent(eventData, layer, PointerEvent::Submit);
    }

    bool HasDetectFunction() const { return !_detectClickEvents.IsEmpty(); }

    EMBER_COMPONENT(PenetrationClickEvent, "Framework.UI.PenetrationClickEvent", EMBER_FIELD(Target));

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Release();
    void Detect(Engine::GameObject* reached);

    Lua::ILuaTable* _table = nullptr;
    Engine::Ref<Engine::Object> _tableOwner;
    Engine::Lua::Function _detectClickEvents;
    Lua::UninitSubscription _uninit;
    bool _missingLogged = false;
    bool _released = false;
};

// On an overlay: each pointer event it receives goes on to the nearest object
// under the pointer, behind the overlay, that handles that event.
class ThroughUI : public Engine::MonoBehaviour,
                  public Engine::UI::IPointerClickHandler,
                  public Engine::UI::IPointerDownHandler,
                  public Engine::UI::IPointerUpHandler,
                  public Engine::UI::IPointerEnterHandler,
                  public Engine::UI::IPointerExitHandler,
                  public Engine::UI::IBeginDragHandler,
                  public Engine::UI::IDragHandler,
                  public Engine::UI::IEndDragHandler,
                  public Engine::UI::IDropHandler {
public:
    void OnPointerClick(Engine::UI::PointerEventData& e) override { Pass(PointerEvent::Click, e); }
    void OnPointerDown(Engine::UI::PointerEventData& e) override { Pass(PointerEvent::Down, e); }
    void OnPointerUp(Engine::UI::PointerEventData& e) override { Pass(PointerEvent::Up, e); }
    void OnPointerEnter(Engine::UI::PointerEventData& e) override { Pass(PointerEvent::Enter, e); }
    void OnPointerExit(Engine::UI::PointerEventData& e) override { Pass(PointerEvent::Exit, e); }
    void OnBeginDrag(Engine::UI::PointerEventData& e) override { Pass(PointerEvent::BeginDrag, e); }
    void OnDrag(Engine::UI::PointerEventData& e) override { Pass(PointerEvent::Drag, e); }
    void OnEndDrag(Engine::UI::PointerEventData& e) override { Pass(PointerEvent::EndDrag, e); }
    void OnDrop(Engine::UI::PointerEventData& e) override { Pass(PointerEvent::Drop, e); }

    // The object that got the event, or nullptr.
    Engine::GameObject* Pass(PointerEvent kind, Engine::UI::PointerEventData& data);

    // Down, click and up on the object, each with the used mark cleared; true
    // when any of them found a receiver. A missing object gives false.
    static bool ExecutePointerClick(Engine::GameObject* self, Engine::UI::PointerEventData& data);
    static bool IsDestroy(const Engine::Object* object);

    EMBER_COMPONENT(ThroughUI, "Framework.UI.ThroughUI");
};

using UIEventCall = std::function<void(int, Engine::UI::PointerEventData&)>;

// A multicast notification of pointer events with their codes; scripts
// subscribe functions and unsubscribe them by the same function.
class UIEventNotifierBase : public Engine::MonoBehaviour {
public:
    Engine::SubscriptionId AddListener(UIEventCall call) { return _event.Subscribe(std::move(call)); }
    void RemoveListener(Engine::SubscriptionId id) { _event.Unsubscribe(id); }
    Engine::SubscriptionId AddListener(Engine::Lua::Function call);
    // Removes the first subscription of that function; false when there is none.
    bool RemoveListener(const Engine::Lua::Function& call);
    void Invoke(int typ, Engine::UI::PointerEventData& eventData) { _event.Invoke(typ, eventData); }
    std::size_t ListenerCount() const { return _event.Count(); }

    EMBER_COMPONENT(UIEventNotifierBase, "Framework.UI.UIEventNotifierBase");

private:
    Engine::Event<int, Engine::UI::PointerEventData&> _event;
    std::vector<std::pair<Engine::SubscriptionId, Engine::Lua::Function>> _scriptCalls;
};

// Pointer down (0), up (1) and click (2) to subscribers.
class UIEventNotifier : public UIEventNotifierBase,
                        public Engine::UI::IPointerDownHandler,
                        public Engine::UI::IPointerUpHandler,
                        public Engine::UI::IPointerClickHandler {
public:
    void OnPointerDown(Engine::UI::PointerEventData& e) override { Invoke(0, e); }
    void OnPointerUp(Engine::UI::PointerEventData& e) override { Invoke(1, e); }
    void OnPointerClick(Engine::UI::PointerEventData& e) override { Invoke(2, e); }

    EMBER_COMPONENT(UIEventNotifier, "Framework.UI.UIEventNotifier", EMBER_BASE(UIEventNotifierBase));
};

// Begin drag (1), drag (2) and end drag (3) to subscribers.
class UIEventDragNotifier : public UIEventNotifierBase,
                            public Engine::UI::IBeginDragHandler,
                            public Engine::UI::IDragHandler,
                            public Engine::UI::IEndDragHandler {
public:
    void OnBeginDrag(Engine::UI::PointerEventData& e) override { Invoke(1, e); }
    void OnDrag(Engine::UI::PointerEventData& e) override { Invoke(2, e); }
    void OnEndDrag(Engine::UI::PointerEventData& e) override { Invoke(3, e); }

    EMBER_COMPONENT(UIEventDragNotifier, "Framework.UI.UIEventDragNotifier", EMBER_BASE(UIEventNotifierBase));
};

// What lies under a screen point. The event system and the main canvas are
// the UI manager's (the current event system when there is no UI manager).
class ChangeRayCast {
public:
    static bool MousePosOnUi();
    static bool CheckGuiRaycastObjects(Engine::UI::Canvas* canvas, Engine::UI::EventSystem* eventSystem);
    static bool TransformInList(Engine::Vector2 pos, const Engine::Transform* trans);
    static Engine::Transform* GetTransformInGrid(Engine::UI::GraphicRaycaster* raycaster, Engine::Vector2 pos,
                                                 const std::string& name);
    static Engine::Transform* GetTransformInGrid2(Engine::UI::GraphicRaycaster* raycaster,
                                                  const Engine::UI::PointerEventData& eventData1,
                                                  const std::string& name);
};

// Angles in degrees.
class MathUIFun {
public:
    // b's world position in a's local frame, as atan2(y, x).
    static float GetAngle(const Engine::Transform* a, const Engine::Transform* b);
    static float GetAnglePos(Engine::Vector3 from, Engine::Vector3 to);
    // Turns _root towards (b.x, b.y, (b - a).y + offsetVal), keeping only the
    // turn about the vertical axis.
    static void GetAnglePos2(Engine::Transform* _root, float offsetVal, const Engine::Transform* a,
                             const Engine::Transform* b);
    static void GetAnglePos3(Engine::Transform* _root, float offsetVal, Engine::Vector3 a, Engine::Vector3 b);
};

// Scripts see these as global names (PenetrationClickEvent, ThroughUI ...).
void RegisterThroughLuaClasses();

}  // namespace Framework::UI
