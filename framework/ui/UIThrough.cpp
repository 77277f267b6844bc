/*
 * Finds what lies under a screen point and hands pointer events on to it, past the overlay that
 * first received them. The overlay components turn an event into a hit list through HitObjects,
 * pick one object from it by their own rule and send the event with Deliver; ThroughUI also asks
 * CanHandle while it climbs the parents. Handlers may destroy objects or raise the event again, so
 * PassEvent and ExecutePointerClick re-check references after delivery, and ThroughUI keeps a
 * shared list of overlays in progress. The notifiers, canvas queries and angle helpers stand apart
 * from that path.
 */
#include "framework/ui/UIThrough.h"

#include <algorithm>
#include <cmath>

#include "api/lua/ILuaManager.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/Render.h"
#include "framework/core/Global.h"
#include "framework/lua/LuaBound.h"
#include "framework/ui/UIManager.h"

namespace Framework::UI {

namespace {

using Engine::GameObject;
using Engine::UI::ExecuteEvents;
using Engine::UI::PointerEventData;
namespace U = Engine::UI;

// T is deduced from the event function, so a case in Deliver cannot pair a function with the wrong
// handler type.
template <typename T>
bool Run(GameObject* go, PointerEventData& data, const ExecuteEvents::EventFunction<T>& fn) {
    return ExecuteEvents::Execute<T>(go, data, fn);
}

// ThroughUI overlays that are handing an event on right now: delivering to one
// of them again would start the same walk over and never end.
std::vector<const ThroughUI*>& Passing() {
    // One list for all overlays, created on first use. Access is not locked, so events have to be
    // passed on from a single thread.
    static std::vector<const ThroughUI*> list;
    return list;
}

// Compares game objects rather than components, because the walk in Pass climbs transforms and
// only has their game objects at hand.
bool HostsPassingOverlay(const GameObject* go) {
    for (const ThroughUI* t : Passing())
        if (t->GetGameObject() == go) return true;
    return false;
}

// Null when no UI manager is set and also when the global one is of another type, so callers test
// the result.
UIManager* Manager() {
    return dynamic_cast<UIManager*>(Core::Global::UIManager());
}

// A manager without an event system falls back to the current one too; the result can still be
// null.
U::EventSystem* ManagerEventSystem() {
    if (UIManager* m = Manager(); m && m->EeventSystem()) return m->EeventSystem();
    return U::EventSystem::current();
}

// Asks a single raycaster, unlike HitObjects, so the hits have to be put in order here. A null
// raycaster gives an empty list.
std::vector<GameObject*> RaycastWith(U::BaseRaycaster* raycaster, const PointerEventData& data) {
    std::vector<GameObject*> out;
    if (!raycaster) return out;
    std::vector<U::RaycastResult> hits;
    raycaster->Raycast(data, hits);
    // Front to back, as the event system orders the hits of one raycaster.
    std::stable_sort(hits.begin(), hits.end(), [](const U::RaycastResult& a, const U::RaycastResult& b) {
        // Sorting layer ids are not in drawing order, so they are turned into layer values before
        // being compared.
        int la = U::SortingLayer::GetLayerValueFromID(a.sortingLayer);
        int lb = U::SortingLayer::GetLayerValueFromID(b.sortingLayer);
        if (la != lb) return la > lb;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        // Depth decides only within one layer and order: layer value 1, order 0, depth 2 comes
        // before layer value 0, order 9, depth 50. Full ties keep the raycaster's own order.
        return a.depth > b.depth;
    });
    for (auto& h : hits)
        if (h.gameObject) out.push_back(h.gameObject.Get());
    return out;
}

}  // namespace

// ---------------------------------------------------------------- raycasts and delivery

std::vector<GameObject*> UIRaycasts::HitObjects(const PointerEventData& data) {
    std::vector<GameObject*> out;
    // The event's own system wins over the current one; with neither there is nothing to ask and
    // the list stays empty.
    U::EventSystem* es = data.CurrentEventSystem() ? data.CurrentEventSystem() : U::EventSystem::current();
    if (!es) return out;
    std::vector<U::RaycastResult> hits;
    // The order of RaycastAll is kept as it is; Pass and TryPassEvent both choose by position in
    // this list.
    es->RaycastAll(data, hits);
    for (auto& h : hits)
        if (h.gameObject) out.push_back(h.gameObject.Get());
    return out;
}

// Sends to this one object and does not climb to its parents. A new PointerEvent value needs a
// case here, one in CanHandle and an entry in the Parse table.
bool UIRaycasts::Deliver(PointerEvent kind, GameObject* target, PointerEventData& data) {
    switch (kind) {
        case PointerEvent::Click:
            return Run(target, data, ExecuteEvents::pointerClickHandler());
        case PointerEvent::Down:
            return Run(target, data, ExecuteEvents::pointerDownHandler());
        case PointerEvent::Up:
            return Run(target, data, ExecuteEvents::pointerUpHandler());
        case PointerEvent::Enter:
            return Run(target, data, ExecuteEvents::pointerEnterHandler());
        case PointerEvent::Exit:
            return Run(target, data, ExecuteEvents::pointerExitHandler());
        case PointerEvent::BeginDrag:
            return Run(target, data, ExecuteEvents::beginDragHandler());
        case PointerEvent::Drag:
            return Run(target, data, ExecuteEvents::dragHandler());
        case PointerEvent::EndDrag:
            return Run(target, data, ExecuteEvents::endDragHandler());
        case PointerEvent::Drop:
            return Run(target, data, ExecuteEvents::dropHandler());
        case PointerEvent::Scroll:
            return Run(target, data, ExecuteEvents::scrollHandler());
        case PointerEvent::Submit:
            return Run(target, data, ExecuteEvents::submitHandler());
    }
    return false;
}

// Asks without sending anything. It has to cover the same kinds as Deliver, since Pass selects its
// target here and then sends there.
bool UIRaycasts::CanHandle(PointerEvent kind, GameObject* go) {
    switch (kind) {
        case PointerEvent::Click:
            return ExecuteEvents::CanHandleEvent<U::IPointerClickHandler>(go);
        case PointerEvent::Down:
            return ExecuteEvents::CanHandleEvent<U::IPointerDownHandler>(go);
        case PointerEvent::Up:
            return ExecuteEvents::CanHandleEvent<U::IPointerUpHandler>(go);
        case PointerEvent::Enter:
            return ExecuteEvents::CanHandleEvent<U::IPointerEnterHandler>(go);
        case PointerEvent::Exit:
            return ExecuteEvents::CanHandleEvent<U::IPointerExitHandler>(go);
        case PointerEvent::BeginDrag:
            return ExecuteEvents::CanHandleEvent<U::IBeginDragHandler>(go);
        case PointerEvent::Drag:
            return ExecuteEvents::CanHandleEvent<U::IDragHandler>(go);
        case PointerEvent::EndDrag:
            return ExecuteEvents::CanHandleEvent<U::IEndDragHandler>(go);
        case PointerEvent::Drop:
            return ExecuteEvents::CanHandleEvent<U::IDropHandler>(go);
        case PointerEvent::Scroll:
            return ExecuteEvents::CanHandleEvent<U::IScrollHandler>(go);
        case PointerEvent::Submit:
            return ExecuteEvents::CanHandleEvent<U::ISubmitHandler>(go);
    }
    return false;
}

// Matches the whole name, case included, and leaves `out` untouched when nothing matches, so
// callers must look at the result before using it.
bool UIRaycasts::Parse(std::string_view name, PointerEvent& out) {
    static const std::pair<std::string_view, PointerEvent> names[] = {
        {"pointerClickHandler", PointerEvent::Click}, {"pointerDownHandler", PointerEvent::Down},
        {"pointerUpHandler", PointerEvent::Up},       {"pointerEnterHandler", PointerEvent::Enter},
        {"pointerExitHandler", PointerEvent::Exit},   {"beginDragHandler", PointerEvent::BeginDrag},
        {"dragHandler", PointerEvent::Drag},          {"endDragHandler", PointerEvent::EndDrag},
        {"dropHandler", PointerEvent::Drop},          {"scrollHandler", PointerEvent::Scroll},
        {"submitHandler", PointerEvent::Submit},
    };
    for (const auto& [n, k] : names)
        if (n == name) {
            out = k;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- PenetrationClickEvent

void PenetrationClickEvent::Awake() {
    // When the Lua side shuts down, the script function has to be let go at once, even though this
    // component may live on.
    if (Lua::ILuaManager* manager = LuaManager()) _uninit.Subscribe(*manager, [this] { Release(); });
    // The first component that is a Lua table is taken; further tables on the same object are
    // ignored.
    for (const auto& c : GetGameObject()->Components()) {
        if (auto* t = dynamic_cast<Lua::ILuaTable*>(c.get())) {
            _table = t;
            // The table pointer cannot tell whether its component still exists, so a reference to
            // that component is kept beside it.
            _tableOwner = Engine::Ref<Engine::Object>(c.get());
            break;
        }
    }
}

void PenetrationClickEvent::Start() {
    // Without a live table the function stays empty: clicks are still passed on, and Detect logs
    // the lack of it once.
    if (_table && _tableOwner) _detectClickEvents = Lua::BindFunction(_table, "onDetectClickEvents");
}

// Can run twice, first on Lua shutdown and later from OnDestroy. The flag tells Detect that the
// missing function is expected.
void PenetrationClickEvent::Release() {
    _released = true;
    _uninit.Unsubscribe();
    _detectClickEvents = {};
    _table = nullptr;
    _tableOwner = {};
}

void PenetrationClickEvent::OnDestroy() {
    Release();
    BaseBehaviour::OnDestroy();
}

void PenetrationClickEvent::OnPointerClick(PointerEventData& eventData) {
    // Only the click is forwarded. The down and up handlers are empty, so Target gets a click with
    // no press before it.
    PassEvent(eventData, PointerEvent::Click);
}

void PenetrationClickEvent::Detect(GameObject* reached) {
    if (_detectClickEvents.IsEmpty() || !_detectClickEvents.IsAlive()) {
        // The pass-through does not depend on the script hearing of it. After the
        // Lua state has gone there is nobody to tell, and nothing to report.
        if (!_released && !_missingLogged) {
            // Set so that the error appears once per component and not on every click.
            _missingLogged = true;
            LogError("PenetrationClickEvent on {0}: the table has no onDetectClickEvents",
                     {GetGameObject()->Name()});
        }
        return;
    }
    if (reached)
        Lua::CallIfAliveLogged(_detectClickEvents, Engine::Lua::Value::Object<Engine::Object>(reached));
    else
        Lua::CallIfAliveLogged(_detectClickEvents, Engine::Lua::Value());
}

void PenetrationClickEvent::PassEvent(PointerEventData& data, PointerEvent kind) {
    GameObject* self = GetGameObject();
    GameObject* found = nullptr;
    // The hit must be Target itself: a child of Target under the pointer does not count, and
    // neither does the overlay if it is its own Target.
    for (GameObject* hit : UIRaycasts::HitObjects(data))
        if (hit != self && Target && hit == Target.Get()) found = hit;
    if (!found) {
        Detect(nullptr);
        return;
    }
    // The handler may destroy this overlay or the object reached; both references are tested after
    // delivery instead of the raw pointers.
    Engine::Ref<PenetrationClickEvent> keep(this);
    Engine::Ref<GameObject> reached(found);
    UIRaycasts::Deliver(kind, found, data);
    // Once the overlay is gone, no member may be touched, so the script is not told either.
    if (!keep) return;
    // A click that destroyed its target reports nil.
    Detect(reached.Get());
    // Tested again because the script function may destroy the overlay as well. Target is cleared
    // even if no handler took the event, and also if the script has just assigned a new one; a
    // miss returns earlier and keeps it.
    if (keep) Target = {};
}

bool PenetrationClickEvent::TryPassEvent(PointerEventData& data, int layer, PointerEvent kind) {
    // The receiver is the object that took the press, else the one under the pointer.
    GameObject* receiver =
        data.pointerPress ? data.pointerPress.Get() : data.pointerCurrentRaycast.gameObject.Get();
    GameObject* found = nullptr;
    // There is no break, so the last match wins: with hits A, B, C, D, where A, B and D are on the
    // layer and A is the receiver, D is chosen.
    for (GameObject* hit : UIRaycasts::HitObjects(data))
        if (hit != receiver && hit->Layer() == layer) found = hit;
    if (!found) return false;
    UIRaycasts::Deliver(kind, found, data);
    // Says that an object was found, not that it had a handler for the event.
    return true;
}

// ---------------------------------------------------------------- ThroughUI

GameObject* ThroughUI::Pass(PointerEvent kind, PointerEventData& data) {
    std::vector<GameObject*> hits = UIRaycasts::HitObjects(data);
    if (hits.empty()) return nullptr;
    GameObject* self = GetGameObject();
    GameObject* candidate = nullptr;
    // With hits [mask, overlay, button, panel] the candidate is the button; whatever lies in front
    // of the overlay is skipped.
    auto at = std::find(hits.begin(), hits.end(), self);
    if (at != hits.end()) {
        // The overlay is the rearmost hit, so nothing lies behind it.
        if (at + 1 == hits.end()) return nullptr;
        candidate = *(at + 1);
    } else {
        // The overlay can receive an event without being hit itself, for example through a child;
        // the frontmost hit is then the candidate.
        candidate = hits.front();
    }
    // Nearest handler from the candidate up; the walk ends before the overlay
    // (a child of the overlay would otherwise hand the event back to it).
    GameObject* target = nullptr;
    // Only the candidate's own ancestors are searched; if none handles the event, the hits further
    // back are not tried.
    for (Engine::Transform* t = candidate->GetTransform(); t; t = t->Parent()) {
        GameObject* go = t->GetGameObject();
        // Meeting an overlay that is already passing ends the search, even if a handler sits
        // higher up. If A hands to B and B's walk then reaches A, B gives up instead of calling A
        // again.
        if (go == self || HostsPassingOverlay(go)) return nullptr;
        if (UIRaycasts::CanHandle(kind, go)) {
            target = go;
            break;
        }
    }
    if (!target) return nullptr;
    // Nested passes end in reverse order, so pop_back removes this overlay's own entry. It has to
    // happen on an exception too, or the overlay would stay blocked for good.
    Passing().push_back(this);
    try {
        UIRaycasts::Deliver(kind, target, data);
    } catch (...) {
        Passing().pop_back();
        throw;
    }
    Passing().pop_back();
    return target;
}

// Only game objects are checked against the scene; a component, for example, gives false whenever
// the pointer is not null.
bool ThroughUI::IsDestroy(const Engine::Object* object) {
    if (!object) return true;
    if (auto* go = dynamic_cast<const GameObject*>(object)) return !go->IsInScene();
    return false;
}

bool ThroughUI::ExecutePointerClick(GameObject* self, PointerEventData& data) {
    // Logged before the null test, so calls with a missing object show up as well.
    Engine::Console::Log(std::string("执行UI对象点击操作:") + (self ? self->Name() : std::string("null")));
    if (!self) return false;
    Engine::Ref<GameObject> keep(self);
    data.Reset();
    bool any = UIRaycasts::Deliver(PointerEvent::Down, self, data);
    // A handler may have destroyed the object; the remaining events are dropped and the result so
    // far is returned.
    if (!keep) return any;
    data.Reset();
    // Deliver stands to the left of ||, so it is called every time; the other way round, a down
    // that was taken would skip the click.
    any = UIRaycasts::Deliver(PointerEvent::Click, self, data) || any;
    if (!keep) return any;
    data.Reset();
    any = UIRaycasts::Deliver(PointerEvent::Up, self, data) || any;
    return any;
}

// ---------------------------------------------------------------- notifiers

Engine::SubscriptionId UIEventNotifierBase::AddListener(Engine::Lua::Function call) {
    // Two copies are needed: the closure calls this one, and the other is stored with the id,
    // because a subscribed closure cannot be compared with a script function later.
    Engine::Lua::Function fn = call;
    Engine::SubscriptionId id =
        _event.Subscribe([fn](int typ, PointerEventData& data) { Lua::CallIfAliveLogged(fn, typ, data); });
    _scriptCalls.emplace_back(id, std::move(call));
    return id;
}

bool UIEventNotifierBase::RemoveListener(const Engine::Lua::Function& call) {
    for (auto it = _scriptCalls.begin(); it != _scriptCalls.end(); ++it) {
        // Functions are compared only while both are alive. Adding the same function twice makes
        // two entries, and one call removes the earlier one.
        if (!it->second.IsAlive() || !call.IsAlive() || !it->second.RawEquals(call)) continue;
        _event.Unsubscribe(it->first);
        _scriptCalls.erase(it);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- ChangeRayCast

bool ChangeRayCast::MousePosOnUi() {
    U::EventSystem* es = ManagerEventSystem();
    return es && es->IsPointerOverGameObject();
}

// Only this canvas's own raycaster is asked; the event system merely goes into the event data.
bool ChangeRayCast::CheckGuiRaycastObjects(U::Canvas* canvas, U::EventSystem* eventSystem) {
    if (!canvas) return false;
    PointerEventData data(eventSystem);
    Engine::Vector3 mouse = Engine::Input::MousePosition();
    data.position = {mouse.x, mouse.y};
    data.pressPosition = data.position;
    // A canvas object without a GraphicRaycaster gives an empty list and so false.
    return !RaycastWith(canvas->GetGameObject()->GetComponent<U::GraphicRaycaster>(), data).empty();
}

// Needs the UI manager's main canvas, else false. The transform itself must be hit; a hit on one
// of its children does not count.
bool ChangeRayCast::TransformInList(Engine::Vector2 pos, const Engine::Transform* trans) {
    UIManager* m = Manager();
    if (!m || !m->MainCanvasComponent() || !trans) return false;
    PointerEventData data(ManagerEventSystem());
    data.position = pos;
    auto* raycaster = m->MainCanvasComponent()->GetGameObject()->GetComponent<U::GraphicRaycaster>();
    for (GameObject* go : RaycastWith(raycaster, data))
        if (go->GetTransform() == trans) return true;
    return false;
}

Engine::Transform* ChangeRayCast::GetTransformInGrid(U::GraphicRaycaster* raycaster, Engine::Vector2 pos,
                                                     const std::string& name) {
    PointerEventData data(ManagerEventSystem());
    data.position = pos;
    // A part of the name is enough, case included: "item" finds "item_12". The frontmost match
    // wins, and an empty name matches the first hit.
    for (GameObject* go : RaycastWith(raycaster, data))
        if (go->Name().find(name) != std::string::npos) return go->GetTransform();
    return nullptr;
}

Engine::Transform* ChangeRayCast::GetTransformInGrid2(U::GraphicRaycaster* raycaster,
                                                      const PointerEventData& eventData1,
                                                      const std::string& name) {
    // Only the position is taken from the event; its own event system is not used.
    return GetTransformInGrid(raycaster, eventData1.position, name);
}

// ---------------------------------------------------------------- MathUIFun

float MathUIFun::GetAngle(const Engine::Transform* a, const Engine::Transform* b) {
    if (!a || !b) return 0;
    // The local frame takes in a's rotation, so the angle is measured from a's own x axis: a point
    // straight along a's local y gives 90.
    Engine::Vector3 local = a->InverseTransformPoint(b->Position());
    return std::atan2(local.y, local.x) * Engine::Mathf::Rad2Deg;
}

// z is ignored and the result lies between -180 and 180: from (0,0) to (1,1) gives 45.
float MathUIFun::GetAnglePos(Engine::Vector3 from, Engine::Vector3 to) {
    return std::atan2(to.y - from.y, to.x - from.x) * Engine::Mathf::Rad2Deg;
}

void MathUIFun::GetAnglePos2(Engine::Transform* _root, float offsetVal, const Engine::Transform* a,
                             const Engine::Transform* b) {
    if (!a || !b) return;
    GetAnglePos3(_root, offsetVal, a->Position(), b->Position());
}

void MathUIFun::GetAnglePos3(Engine::Transform* _root, float offsetVal, Engine::Vector3 a,
                             Engine::Vector3 b) {
    if (!_root) return;
    // The height difference serves as depth and b.z is not used: a = (0,1,0), b = (3,5,0) and
    // offset 2 give (3,5,6). Seen from a root at the origin without a parent, that is a turn of
    // about 26.6 degrees.
    Engine::Vector3 point{b.x, b.y, (b - a).y + offsetVal};
    Engine::Vector3 forward = point - _root->Position();
    // A zero vector has no direction to look in; the rotation then stays, though the tilt is still
    // removed below.
    if (forward.SqrMagnitude() > 0)
        _root->SetRotation(Engine::Quaternion::LookRotation(forward, Engine::Vector3::Up()));
    Engine::Vector3 euler = _root->LocalEulerAngles();
    // Pitch and roll are dropped in local angles, so the turn that remains is about the parent's
    // vertical axis.
    _root->SetLocalEulerAngles({0, euler.y, 0});
}

}  // namespace Framework::UI
