// The pass-through components and the raycast and angle helpers as scripts
// see them (Framework.UI.*). Event functions are named as ExecuteEvents names
// them ("pointerClickHandler", "submitHandler" ...).
#include <stdexcept>
#include <string>

#include "engine/lua/Lua.h"
#include "framework/ui/UIThrough.h"

namespace Framework::UI {

namespace {

// Turns a script's event name into a kind and throws std::invalid_argument for a name that Parse
// does not know.
PointerEvent EventNamed(const std::string& name) {
    // The initial value equals Click, so going on after a failed Parse would send a click for a
    // misspelt name; hence the throw.
    PointerEvent kind{};
    if (!UIRaycasts::Parse(name, kind)) throw std::invalid_argument("unknown event function: " + name);
    return kind;
}

// Gives each notifier type the same script members. They are implemented in UIEventNotifierBase
// but bound on N itself, so a member added here appears on both notifier classes.
template <typename N>
void BindNotifier(const char* name) {
    namespace L = Engine::Lua;
    using Engine::UI::PointerEventData;
    // AddListener takes a Lua function and so picks the overload that also records it;
    // RemoveListener finds the subscription by that record. Invoke passes on whatever code the
    // script gives, without checking it against the codes the notifier sends itself.
    L::Bind<N>(name)
        .template Base<Engine::MonoBehaviour>()
        .Method(
            "AddListener", [](N& n, L::Function fn) { return n.AddListener(std::move(fn)); },
            "fn: fun(typ: integer, data: Engine.UI.PointerEventData)",
            "Subscribes a function; returns its id.")
        .Method(
            "RemoveListener", [](N& n, L::Function fn) { return n.RemoveListener(fn); }, "fn",
            "Removes the first subscription of that function; returns whether there was one.")
        .Method(
            "Invoke", [](N& n, int typ, PointerEventData& data) { n.Invoke(typ, data); }, "typ, data",
            "Calls every subscriber with the event code and data.")
        .Property(
            "ListenerCount", [](const N& n) { return static_cast<int>(n.ListenerCount()); },
            "Number of subscribers.");
}

}  // namespace

// Binds thin wrappers: the work stays in the C++ classes, and only event names, which scripts give
// as text, are converted here.
void RegisterThroughLuaClasses() {
    namespace L = Engine::Lua;
    using Engine::GameObject;
    using Engine::UI::PointerEventData;
    // Templates name these types: keep their registrations in the program.
    static const bool linked = PenetrationClickEvent::_emberRegistered && ThroughUI::_emberRegistered &&
                               UIEventNotifier::_emberRegistered && UIEventDragNotifier::_emberRegistered;
    (void)linked;

    // Target can be read and replaced at any time. Setting it to null makes later clicks count as
    // misses, which the script function hears of as nil. The click handler itself is not bound;
    // scripts go through PassEvent.
    L::Bind<PenetrationClickEvent>("Framework.UI.PenetrationClickEvent")
        .Base<Engine::MonoBehaviour>()
        .Property(
            "Target", [](const PenetrationClickEvent& p) { return p.Target.Get(); },
            [](PenetrationClickEvent& p, GameObject* go) { p.Target = go; },
            "The one object a click may pass on to; cleared once it got one.")
        .Method(
            "PassEvent",
            [](PenetrationClickEvent& p, PointerEventData& data, const std::string& fn) {
                // The name is converted before PassEvent starts, so an unknown one throws with
                // nothing delivered and Target unchanged.
                p.PassEvent(data, EventNamed(fn));
            },
            "data, fn", "Hands the named event on to Target when Target lies under the pointer.")
        .Static(
            "TryPointerClick",
            [](PointerEventData& data, int layer) {
                // In spite of the name, a submit event is sent: an object that handles only clicks
                // does not react, yet the result is true if it was the hit chosen.
                return PenetrationClickEvent::TryPointerClick(data, layer);
            },
            "data, layer", "TryPassEvent with a submit event.")
        .Static(
            "TryPassEvent",
            [](PointerEventData& data, int layer, const std::string& fn) {
                // The layer is compared with the game object's layer, not with a canvas sorting
                // layer. True means a hit was found on it, whether or not it handles the event.
                return PenetrationClickEvent::TryPassEvent(data, layer, EventNamed(fn));
            },
            "data, layer, fn",
            "Hands the named event to the rearmost hit on that layer other than the receiver; returns "
            "whether "
            "there was one.");

    // Only the two static helpers are bound. Pass is left out, so from a script an overlay hands
    // events on only through its own pointer handlers.
    L::Bind<ThroughUI>("Framework.UI.ThroughUI")
        .Base<Engine::MonoBehaviour>()
        .Static(
            "ExecutePointerClick",
            [](GameObject* self, PointerEventData& data) {
                // The same event data is used for all three events, so what one handler changes in
                // it, apart from what Reset clears, is seen by the next.
                return ThroughUI::ExecutePointerClick(self, data);
            },
            "self, data", "Sends down, click and up to the object; returns whether any found a receiver.")
        .Static(
            "IsDestroy", [](Engine::Object* o) { return ThroughUI::IsDestroy(o); }, "object",
            "Whether the object is missing or a game object no longer in the scene.");

    // The codes of the two notifiers overlap: 1 is pointer up here but begin drag in the drag
    // notifier. A function subscribed to both cannot tell them apart by the code alone.
    BindNotifier<UIEventNotifier>("Framework.UI.UIEventNotifier");
    BindNotifier<UIEventDragNotifier>("Framework.UI.UIEventDragNotifier");

    // TransformInList looks at the main canvas only, while CheckGuiRaycastObjects and the grid
    // lookups ask the canvas or raycaster handed to them.
    L::Bind<ChangeRayCast>("Framework.UI.ChangeRayCast")
        .Static("MousePosOnUi", &ChangeRayCast::MousePosOnUi, "Whether the pointer is over a UI element.")
        .Static("CheckGuiRaycastObjects", &ChangeRayCast::CheckGuiRaycastObjects, "canvas, eventSystem",
                "Whether the canvas has a UI element under the mouse.")
        .Static(
            "TransformInList",
            [](Engine::Vector2 pos, Engine::Transform* t) { return ChangeRayCast::TransformInList(pos, t); },
            "pos, trans", "Whether the transform is among the main canvas's hits at that screen point.")
        .Static(
            "GetTransformInGrid",
            [](Engine::UI::GraphicRaycaster* r, Engine::Vector2 pos, const std::string& name) {
                // A null raycaster yields no hits and so a null result, the same as when no name
                // matches.
                return ChangeRayCast::GetTransformInGrid(r, pos, name);
            },
            "raycaster, pos, name",
            "The first hit at that screen point whose name contains the text, or nil.")
        .Static(
            "GetTransformInGrid2",
            [](Engine::UI::GraphicRaycaster* r, const PointerEventData& data, const std::string& name) {
                // The raycaster still has to be given; it is not taken from the event.
                return ChangeRayCast::GetTransformInGrid2(r, data, name);
            },
            "raycaster, data, name", "GetTransformInGrid at the event's position.");

    // GetAngle measures in the origin's local frame and GetAnglePos in the plain x-y plane, so
    // they differ as soon as the origin is rotated. A result of 0 from GetAngle can also mean that
    // the target lies along the origin's local x axis, so it does not prove that an argument was
    // missing.
    L::Bind<MathUIFun>("Framework.UI.MathUIFun")
        .Static(
            "GetAngle", [](Engine::Transform* a, Engine::Transform* b) { return MathUIFun::GetAngle(a, b); },
            "origin, target",
            "The angle in degrees of target's position in origin's local frame (0 when one is missing).")
        .Static("GetAnglePos", &MathUIFun::GetAnglePos, "from, to",
                "The angle in degrees of the line from one point to the other, in the x-y plane.")
        .Static(
            "GetAnglePos2",
            [](Engine::Transform* root, float offset, Engine::Transform* a, Engine::Transform* b) {
                // If either end is missing, root keeps its rotation.
                MathUIFun::GetAnglePos2(root, offset, a, b);
            },
            "root, offsetVal, from, to", "GetAnglePos3 with the positions of two transforms.")
        .Static("GetAnglePos3", &MathUIFun::GetAnglePos3, "root, offsetVal, from, to",
                "Turns root about the vertical axis towards to's x and y, at a depth of to.y - from.y + "
                "offsetVal.");
}

}  // namespace Framework::UI
