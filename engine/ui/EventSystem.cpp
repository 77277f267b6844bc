/*
 * Turns mouse and touch input into UI callbacks. Process raycasts at the position of each pointer,
 * takes the front hit and runs hover, press, drag, release and scroll handling in a fixed order on
 * that pointer's stored PointerEventData. Raycasters enlist themselves in a shared list while
 * enabled, and RaycastAll merges and sorts what they find. Callbacks run arbitrary code that may
 * destroy objects, so pointer state is held in Refs that are fetched again after a callback. One
 * event system is current at a time; Process on another one returns at once.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Render.h"

namespace Engine::UI {

// Event data made without an event system reports no selection, and setting one through it does
// nothing.
GameObject* BaseEventData::SelectedObject() const {
    return _system ? _system->CurrentSelectedGameObject() : nullptr;
}
void BaseEventData::SetSelectedObject(GameObject* go) {
    if (_system) _system->SetSelectedGameObject(go);
}

// Follows the latest raycast, so it changes as the pointer moves over other canvases. Null when
// nothing was hit or when the canvas has no camera.
Camera* PointerEventData::EnterEventCamera() const {
    return pointerCurrentRaycast.module ? pointerCurrentRaycast.module->EventCamera() : nullptr;
}
// Uses the hit stored at press time, so the camera stays the same through a drag even when the
// pointer leaves the canvas where it began.
Camera* PointerEventData::PressEventCamera() const {
    return pointerPressRaycast.module ? pointerPressRaycast.module->EventCamera() : nullptr;
}

// ---------------------------------------------------------------- delivery

bool ExecuteEvents::Receives(Component* c) {
    // A Behaviour must itself be enabled as well as active; any other component only needs an
    // active game object.
    if (auto* b = FastCast<Behaviour>(c)) return b->IsActiveAndEnabled();
    return c->GetGameObject() && c->GetGameObject()->ActiveInHierarchy();
}

void ExecuteEvents::Report(const std::exception& e) {
    Console::LogException(e);
}

// Each use defines one accessor whose function object is built on the first call and then shared.
// The static_cast is unchecked: data passed to a pointer function must really be PointerEventData,
// otherwise the behaviour is undefined.
#define EMBER_UI_FUNCTION(Name, Type, Method, Data)                           \
    const ExecuteEvents::EventFunction<Type>& ExecuteEvents::Name() {         \
        static const EventFunction<Type> fn = [](Type* h, BaseEventData& d) { \
            h->Method(static_cast<Data&>(d));                                 \
        };                                                                    \
        return fn;                                                            \
    }
// Submit, cancel, select and deselect take BaseEventData, since they are not tied to a pointer;
// Submit and SetSelectedGameObject below pass exactly that.
EMBER_UI_FUNCTION(pointerEnterHandler, IPointerEnterHandler, OnPointerEnter, PointerEventData)
EMBER_UI_FUNCTION(pointerExitHandler, IPointerExitHandler, OnPointerExit, PointerEventData)
EMBER_UI_FUNCTION(pointerDownHandler, IPointerDownHandler, OnPointerDown, PointerEventData)
EMBER_UI_FUNCTION(pointerUpHandler, IPointerUpHandler, OnPointerUp, PointerEventData)
EMBER_UI_FUNCTION(pointerClickHandler, IPointerClickHandler, OnPointerClick, PointerEventData)
EMBER_UI_FUNCTION(initializePotentialDrag, IInitializePotentialDragHandler, OnInitializePotentialDrag,
                  PointerEventData)
EMBER_UI_FUNCTION(beginDragHandler, IBeginDragHandler, OnBeginDrag, PointerEventData)
EMBER_UI_FUNCTION(dragHandler, IDragHandler, OnDrag, PointerEventData)
EMBER_UI_FUNCTION(endDragHandler, IEndDragHandler, OnEndDrag, PointerEventData)
EMBER_UI_FUNCTION(dropHandler, IDropHandler, OnDrop, PointerEventData)
EMBER_UI_FUNCTION(scrollHandler, IScrollHandler, OnScroll, PointerEventData)
EMBER_UI_FUNCTION(submitHandler, ISubmitHandler, OnSubmit, BaseEventData)
EMBER_UI_FUNCTION(cancelHandler, ICancelHandler, OnCancel, BaseEventData)
EMBER_UI_FUNCTION(selectHandler, ISelectHandler, OnSelect, BaseEventData)
EMBER_UI_FUNCTION(deselectHandler, IDeselectHandler, OnDeselect, BaseEventData)
#undef EMBER_UI_FUNCTION

// ---------------------------------------------------------------- raycasters

std::vector<BaseRaycaster*>& EventSystem::Raycasters() {
    // A local static exists as soon as the first raycaster needs it, whatever the order of static
    // initialisation. The entries are plain pointers that own nothing.
    static std::vector<BaseRaycaster*> list;
    return list;
}

void BaseRaycaster::OnEnable() {
    auto& l = EventSystem::Raycasters();
    // Listing a raycaster twice would report each of its hits twice. The order of enabling is kept
    // and decides ties in RaycastAll, whose sort is stable.
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}
void BaseRaycaster::OnDisable() {
    auto& l = EventSystem::Raycasters();
    // Has to happen before the raycaster goes away, because the list would otherwise keep a
    // dangling pointer. Does nothing when it is not listed.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

// A null result matters to RaycastAll, which places hits without a camera in front of those with
// one.
Camera* GraphicRaycaster::EventCamera() const {
    auto* c = GetComponent<Canvas>();
    return c ? c->EventCamera() : nullptr;
}
int GraphicRaycaster::SortOrderPriority() const {
    auto* c = GetComponent<Canvas>();
    return c ? c->SortingOrder() : 0;
}
int GraphicRaycaster::RenderOrderPriority() const {
    return SortOrderPriority();
}

namespace {
// Decides which raycaster a graphic belongs to. A nested canvas with a raycaster of its own is
// left to that one, so its graphics are not reported by both.
GraphicRaycaster* NearestRaycaster(GameObject* go) {
    return go->GetComponentInParent<GraphicRaycaster>(true);
}

// Masks and other filters between the graphic and its canvas may reject the point.
bool PassesFilters(GameObject* go, Vector2 screen, const Camera* cam) {
    for (Transform* t = go->GetTransform(); t; t = t->Parent()) {
        GameObject* o = t->GetGameObject();
        for (const auto& c : o->Components()) {
            auto* f = FastCast<ICanvasRaycastFilter>(c.get());
            if (!f) continue;
            // A disabled filter is ignored; a filter that is not a Behaviour cannot be disabled
            // and so counts here in any case.
            if (auto* b = FastCast<Behaviour>(c.get()); b && !b->IsActiveAndEnabled()) continue;
            if (!f->IsRaycastLocationValid(screen, cam)) return false;
        }
        // Checked after the filters of this object, so those on the root canvas itself still
        // apply. Nested canvases do not end the walk.
        if (auto* canvas = o->GetComponent<Canvas>(); canvas && canvas->IsRootCanvas()) break;
    }
    return true;
}
}  // namespace

// Appends hits without clearing or sorting, since RaycastAll passes the same vector to one
// raycaster after another. Every graphic under the point that passes the tests is added, not just
// the top one.
void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->IsActiveAndEnabled()) return;
    Camera* cam = canvas->EventCamera();
    Vector2 screen = data.position;
    // The sorting canvas can be a different one from this canvas, and its draw list may then hold
    // graphics of other raycasters; the NearestRaycaster test below drops those.
    std::vector<Canvas*> sortingCanvases{canvas->SortingCanvas()};
    // Nested canvases that override sorting are searched through their own draw lists. This canvas
    // is left out here because its sorting canvas is already in the list.
    for (Canvas* c : GetComponentsInChildren<Canvas>())
        if (c != canvas && c->OverrideSorting() && c->IsActiveAndEnabled() &&
            NearestRaycaster(c->GetGameObject()) == this)
            sortingCanvases.push_back(c);
    Vector3 viewDir = cam ? cam->GetTransform()->Forward() : Vector3::Forward();
    for (Canvas* sc : sortingCanvases) {
        auto list = sc->DrawList();
        for (std::size_t i = 0; i < list.size(); ++i) {
            Graphic* g = list[i];
            GameObject* go = g->GetGameObject();
            // The rectangle test first: the ancestor walks below are the
            // costly part and only graphics under the point need them.
            if (!g->RaycastTarget() || !g->Raycast(screen, cam)) continue;
            if (NearestRaycaster(go) != this || !CanvasGroup::BlocksRaycasts(go)) continue;
            // A graphic facing away has its forward against the view: (0, 0, -1) and (0, 0, 1)
            // give -1 and it is skipped. One seen exactly edge-on gives 0 and passes.
            if (ignoreReversedGraphics && Vector3::Dot(g->GetTransform()->Forward(), viewDir) < 0) continue;
            if (!PassesFilters(go, screen, cam)) continue;
            RaycastResult r;
            r.gameObject = go;
            r.module = this;
            // The position in the draw list, where later entries lie on top. It counts skipped
            // graphics too and starts at 0 for each sorting canvas.
            r.depth = static_cast<int>(i);
            r.sortingLayer = sc->SortingLayerID();
            r.sortingOrder = sc->SortingOrder();
            r.screenPosition = screen;
            RectTransformUtility::ScreenPointToWorldPointInRectangle(g->RectTr(), screen, cam,
                                                                     r.worldPosition);
            // Measured along the view direction, not in a straight line: from a camera at (0, 0,
            // -10) looking along +z, the point (3, 4, 0) is at distance 10. Without a camera the
            // field keeps its default.
            if (cam) r.distance = Vector3::Dot(r.worldPosition - cam->GetTransform()->Position(), viewDir);
            results.push_back(r);
        }
    }
}

// ---------------------------------------------------------------- event system

namespace {
Ref<EventSystem>& Current() {
    static Ref<EventSystem> c;
    return c;
}
}  // namespace

EventSystem* EventSystem::current() {
    return Current().Get();
}
void EventSystem::SetCurrent(EventSystem* es) {
    Current() = es;
}

void EventSystem::OnEnable() {
    // The first event system enabled stays current; later ones do not displace it.
    if (!current()) SetCurrent(this);
}
// Hands the role to another active event system if there is one, otherwise none is current.
void EventSystem::OnDisable() {
    if (current() == this) {
        SetCurrent(nullptr);
        for (EventSystem* other : GameObject::FindObjectsOfType<EventSystem>())
            if (other != this && other->IsActiveAndEnabled()) {
                SetCurrent(other);
                break;
            }
    }
    // Sends the pending exit callbacks, so objects under a pointer are not left believing it is
    // still there.
    for (auto& p : _pointers)
        HandleEnterExit(*p, nullptr);
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) {
    results.clear();
    // Works on a copy, so a raycaster that is enabled or disabled during a raycast does not
    // invalidate the loop.
    auto raycasters = Raycasters();
    for (BaseRaycaster* r : raycasters)
        if (r->IsActiveAndEnabled()) r->Raycast(data, results);
    // Front hit first, which is the one Process uses. Each rule decides only when those before it
    // tie: with equal cameras, layers and sorting orders, depth 7 comes before depth 3. Complete
    // ties keep the order in which they were found.
    std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
        // Overlay canvases lie over everything a camera draws.
        Camera* ca = a.module->EventCamera();
        Camera* cb = b.module->EventCamera();
        if ((ca == nullptr) != (cb == nullptr)) return ca == nullptr;
        // A camera with a higher depth draws later and so lies on top. Different cameras of equal
        // depth fall through to the layer rules.
        if (ca && cb && ca != cb && ca->depth != cb->depth) return ca->depth > cb->depth;
        // Layer IDs only identify a layer; the comparison needs the value they map to.
        int la = SortingLayer::GetLayerValueFromID(a.sortingLayer);
        int lb = SortingLayer::GetLayerValueFromID(b.sortingLayer);
        if (la != lb) return la > lb;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        if (a.depth != b.depth && a.module->GetComponent<Canvas>() && b.module == a.module)
            return a.depth > b.depth;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.distance < b.distance;
    });
    for (std::size_t i = 0; i < results.size(); ++i)
        results[i].index = static_cast<int>(i);
}

bool EventSystem::IsPointerOverGameObject() const {
    // -1 is the id under which Process handles the mouse.
    return IsPointerOverGameObject(-1);
}
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const PointerEventData* p = PointerData(pointerId);
    // False also for an id with no entry, such as a finger already lifted, whose entry Process
    // removes.
    return p && p->pointerEnter.Get() != nullptr;
}

// The result is owned by the event system and becomes invalid when its touch ends, so do not keep
// it.
const PointerEventData* EventSystem::PointerData(int pointerId) const {
    for (auto& p : _pointers)
        if (p->pointerId == pointerId) return p.get();
    return nullptr;
}

// The old object is told first, while it still counts as selected, and the new one after the
// switch, so each handler sees itself as the selected object. Selecting the current object again
// sends nothing. Null clears the selection.
void EventSystem::SetSelectedGameObject(GameObject* go) {
    if (_selected.Get() == go) return;
    BaseEventData data(this);
    if (GameObject* old = _selected.Get())
        ExecuteEvents::Execute(old, data, ExecuteEvents::deselectHandler());
    _selected = go;
    if (go) ExecuteEvents::Execute(go, data, ExecuteEvents::selectHandler());
}

// Offers the submit to the selected object and then to its ancestors; true when one of them took
// it.
bool EventSystem::Submit() {
    GameObject* go = _selected.Get();
    if (!go) return false;
    BaseEventData data(this);
    return ExecuteEvents::ExecuteHierarchy(go, data, ExecuteEvents::submitHandler()) != nullptr;
}

PointerEventData& EventSystem::GetPointer(int id, bool& created) {
    for (auto& p : _pointers)
        if (p->pointerId == id) {
            created = false;
            return *p;
        }
    created = true;
    // Held by unique_ptr, so references to the data stay valid when further pointers make the
    // vector grow.
    auto p = std::make_unique<PointerEventData>(this);
    p->pointerId = id;
    _pointers.push_back(std::move(p));
    return *_pointers.back();
}

namespace {
// Finds the nearest object that contains both: for Panel/A and Panel/B it is Panel, and for a
// parent and its child it is the parent. Null when either is missing or they are in separate
// trees.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (Transform* t = a->GetTransform(); t; t = t->Parent())
        if (b->GetTransform()->IsChildOf(t)) return t->GetGameObject();
    return nullptr;
}

// Also drops entries whose object no longer exists.
void RemoveHovered(PointerEventData& p, GameObject* go) {
    p.hovered.erase(std::remove_if(p.hovered.begin(), p.hovered.end(),
                                   [go](const Ref<GameObject>& r) { return r.Get() == go || !r.Get(); }),
                    p.hovered.end());
}
}  // namespace

// Hover covers the whole parent chain, not just the object hit. Moving from Panel/A to Panel/B
// sends exit to A and enter to B, while Panel hears nothing because the pointer never left it.
void EventSystem::HandleEnterExit(PointerEventData& p, GameObject* newEnter) {
    GameObject* old = p.pointerEnter.Get();
    if (!newEnter || !old) {
        // Used when the pointer leaves everything or the old object is gone, in which case its
        // parents can no longer be walked and the recorded list is the only guide. It is copied
        // because an exit handler may lead back to changes in that list.
        auto hovered = p.hovered;
        for (auto& h : hovered)
            if (GameObject* go = h.Get()) ExecuteEvents::Execute(go, p, ExecuteEvents::pointerExitHandler());
        p.hovered.clear();
        p.pointerEnter = nullptr;
        if (!newEnter) return;
        old = nullptr;
    }
    // Makes repeated calls with the same object harmless; Process calls this twice on a press.
    if (old == newEnter) return;
    GameObject* common = CommonRoot(old, newEnter);
    if (old) {
        for (Transform* t = old->GetTransform(); t && t->GetGameObject() != common; t = t->Parent()) {
            ExecuteEvents::Execute(t->GetGameObject(), p, ExecuteEvents::pointerExitHandler());
            RemoveHovered(p, t->GetGameObject());
        }
    }
    // Set before the enter callbacks, so handlers already see the new object in the event data.
    p.pointerEnter = newEnter;
    for (Transform* t = newEnter->GetTransform(); t && t->GetGameObject() != common; t = t->Parent()) {
        ExecuteEvents::Execute(t->GetGameObject(), p, ExecuteEvents::pointerEnterHandler());
        p.hovered.emplace_back(t->GetGameObject());
    }
}

// Process calls this once for the press and once for the release, so that drag handling can run in
// between.
void EventSystem::ProcessPress(PointerEventData& p, bool pressed, bool released) {
    GameObject* over = p.pointerCurrentRaycast.gameObject.Get();
    if (pressed) {
        p.Reset();
        p.eligibleForClick = true;
        p.delta = Vector2::Zero();
        p.dragging = false;
        p.useDragThreshold = true;
        p.pressPosition = p.position;
        p.pointerPressRaycast = p.pointerCurrentRaycast;
        // Pressing anything other than the selected object clears the selection. This comes before
        // pointer down, so a selection made by that handler is kept.
        if (_selected.Get() && ExecuteEvents::GetEventHandler<ISelectHandler>(over) != _selected.Get())
            SetSelectedGameObject(nullptr);
        GameObject* press = ExecuteEvents::ExecuteHierarchy(over, p, ExecuteEvents::pointerDownHandler());
        // Lets an object that handles clicks but not pointer down still be pressed and clicked.
        if (!press) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        // Unscaled, so pausing or slowing the game does not change what counts as a repeated
        // click.
        float now = Time::UnscaledTime();
        // Each gap is measured from the previous press: presses on one object at 1.00, 1.20 and
        // 1.45 count 1, 2 and 3. A gap of 0.3 seconds or more, or another object, starts again at
        // 1.
        if (press && press == p.lastPress.Get() && now - p.clickTime < 0.3f)
            ++p.clickCount;
        else
            p.clickCount = 1;
        p.clickTime = now;
        p.pointerPress = press;
        p.rawPointerPress = over;
        // May differ from the press target: with a button inside a scroll view, the button is
        // pressed and the scroll view is dragged.
        p.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
        if (GameObject* d = p.pointerDrag.Get())
            ExecuteEvents::Execute(d, p, ExecuteEvents::initializePotentialDrag());
    }
    if (released) {
        // Goes to the object that was pressed, wherever the pointer is now.
        if (GameObject* press = p.pointerPress.Get())
            ExecuteEvents::Execute(press, p, ExecuteEvents::pointerUpHandler());
        GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        // Fetched again because the pointer up handler may have destroyed the object. A click
        // needs the release over the same click handler as the press, so sliding off a button
        // before letting go cancels it.
        GameObject* press = p.pointerPress.Get();
        if (press && press == clickHandler && p.eligibleForClick)
            ExecuteEvents::Execute(press, p, ExecuteEvents::pointerClickHandler());
        else if (p.pointerDrag.Get() && p.dragging)
            ExecuteEvents::ExecuteHierarchy(over, p, ExecuteEvents::dropHandler());
        p.eligibleForClick = false;
        // Remembered for counting clicks. If a drag took over the press, this stores null and the
        // next press counts from 1.
        p.lastPress = p.pointerPress;
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
        // Comes after the drop, and only if the drag really began, so an end without a begin is
        // not sent.
        if (GameObject* d = p.pointerDrag.Get(); d && p.dragging)
            ExecuteEvents::Execute(d, p, ExecuteEvents::endDragHandler());
        p.dragging = false;
        p.pointerDrag = nullptr;
    }
}

void EventSystem::ProcessDrag(PointerEventData& p) {
    GameObject* drag = p.pointerDrag.Get();
    if (!drag) return;
    if (!p.dragging) {
        float t = static_cast<float>(pixelDragThreshold);
        // Compares squares to avoid a root: with a threshold of 10, a move of (6, 7) gives 85
        // against 100 and waits, while (8, 7) gives 113 and starts the drag. With the threshold
        // off this passes at once, even without movement.
        if (p.useDragThreshold && (p.position - p.pressPosition).SqrMagnitude() < t * t) return;
        ExecuteEvents::Execute(drag, p, ExecuteEvents::beginDragHandler());
        p.dragging = true;
        // The begin handler may have destroyed the drag target or cleared it.
        if (!p.pointerDrag.Get()) return;
    }
    // A drag that belongs to another object takes the press away: a button in a scroll view gets
    // its pointer up but no click. When both are the same object the press stays.
    if (GameObject* press = p.pointerPress.Get(); press && press != drag) {
        ExecuteEvents::Execute(press, p, ExecuteEvents::pointerUpHandler());
        p.eligibleForClick = false;
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
    }
    // Holding still during a drag sends nothing.
    if (p.IsPointerMoving()) ExecuteEvents::Execute(drag, p, ExecuteEvents::dragHandler());
}

void EventSystem::Process() {
    if (current() != this) return;
    std::vector<RaycastResult> hits;
    // Runs one pointer through all its steps. The order matters, since each step relies on the
    // state left by the one before.
    auto handle = [&](int id, Vector2 pos, bool pressed, bool released, bool held, Vector2 scroll) {
        bool created = false;
        PointerEventData& p = GetPointer(id, created);
        // A new pointer has no earlier position, so its first delta is zero instead of a jump from
        // the origin.
        p.delta = created ? Vector2::Zero() : pos - p.position;
        p.position = pos;
        p.scrollDelta = scroll;
        // Touches count as the left button, and it is the only mouse button read below.
        p.button = PointerEventData::InputButton::Left;
        RaycastAll(p, hits);
        // With no hits the empty result makes the object under the pointer null, which leads to
        // exit callbacks.
        p.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
        GameObject* over = p.pointerCurrentRaycast.gameObject.Get();
        if (pressed) {
            // Enter goes out before pointer down, which matters for a touch, as it had no hover
            // beforehand.
            HandleEnterExit(p, over);
            ProcessPress(p, true, false);
        }
        HandleEnterExit(p, over);
        // Also runs on release, so the last movement is delivered before the drag ends. That
        // movement can itself start a drag and so cancel the click.
        if (held || released) ProcessDrag(p);
        if (released) ProcessPress(p, false, true);
        if (p.IsScrolling() && over) ExecuteEvents::ExecuteHierarchy(over, p, ExecuteEvents::scrollHandler());
        return &p;
    };
    if (processMouse) {
        Vector3 m = Input::MousePosition();
        handle(-1, {m.x, m.y}, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0),
               Input::GetMouseButton(0), Input::MouseScrollDelta());
    }
    for (int i = 0; i < Input::TouchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        // A cancelled touch goes through the same release steps as a lifted finger.
        bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        PointerEventData* p = handle(t.fingerId, t.position, t.phase == TouchPhase::Began, ended, !ended, {});
        if (ended) {
            // A lifted finger no longer hovers over anything. This must come before the erase,
            // which destroys the data p points to.
            HandleEnterExit(*p, nullptr);
            int id = t.fingerId;
            _pointers.erase(std::remove_if(_pointers.begin(), _pointers.end(),
                                           [id](const auto& q) { return q->pointerId == id; }),
                            _pointers.end());
        }
    }
}

}  // namespace Engine::UI
