/*
 * Turns pointer, selection and submit events into the state of buttons, toggles, sliders and
 * scroll views. Selectable keeps pressed, inside and selected flags and works out its tint from
 * them after each event; toggles and sliders pass value changes through their Set, which updates
 * the visuals before it tells listeners. A scroll view measures its content against the view
 * whenever it needs a position. Its drag has to start with OnBeginDrag, and LateUpdate then
 * carries on the motion or springs the content back. Listeners stored by name are looked up in one
 * table behind a mutex.
 */
#include "engine/ui/Controls.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace Engine::UI {

// ---------------------------------------------------------------- stored listeners

namespace {
struct MethodTable {
    std::mutex m;
    std::map<std::string, PersistentMethods::Fn, std::less<>> fns;
    MethodTable() {
        fns["GameObject.SetActive"] = [](Object* t, const std::string& a) {
            // Only the exact texts "true" and "1" switch on; all other text, "True" included,
            // switches off. A target of another type is ignored.
            if (auto* go = FastCast<GameObject>(t)) go->SetActive(a == "true" || a == "1");
        };
        fns["Behaviour.SetEnabled"] = [](Object* t, const std::string& a) {
            if (auto* b = FastCast<Behaviour>(t)) b->SetEnabled(a == "true" || a == "1");
        };
    }
};
// Built on first use, so a Register call made during static initialisation already finds the table
// with its built-in entries.
MethodTable& Methods() {
    static MethodTable t;
    return t;
}
}  // namespace

void PersistentMethods::Register(std::string name, Fn fn) {
    std::lock_guard lock(Methods().m);
    // A name registered twice keeps the later function, which also allows replacing a built-in.
    Methods().fns[std::move(name)] = std::move(fn);
}

bool PersistentMethods::Call(const PersistentCall& call) {
    // The function is copied under the lock and run after its release. A method that registers
    // another or sets off more stored listeners would otherwise lock the same mutex twice.
    Fn fn;
    {
        std::lock_guard lock(Methods().m);
        auto it = Methods().fns.find(call.method);
        if (it != Methods().fns.end()) fn = it->second;
    }
    if (!fn) {
        Console::LogWarning("UI event: no method \"" + call.method + "\" for a stored listener");
        return false;
    }
    Object* target = call.target.Get();
    // A lost target is skipped without a log entry, unlike an unknown method name.
    if (!target) return false;
    fn(target, call.argument);
    return true;
}

void UIEventBase::AddPersistentListener(Object* target, std::string method, std::string argument) {
    _persistent.push_back({Ref<Object>(target), std::move(method), std::move(argument)});
}

void UIEventBase::InvokePersistent() const {
    // Works on a copy, so a listener may add listeners to this event during the loop; the new ones
    // first run at the next invoke.
    auto calls = _persistent;
    for (const auto& c : calls)
        PersistentMethods::Call(c);
}

// ---------------------------------------------------------------- selectable

void Selectable::Awake() {
    // A graphic that is already assigned wins over the one on this object.
    if (!targetGraphic.Get()) targetGraphic = GetComponent<Graphic>();
}

void Selectable::SetInteractable(bool v) {
    _interactable = v;
    ApplyState();
}

bool Selectable::IsInteractable() const {
    return _interactable && CanvasGroup::Interactable(GetGameObject());
}

// The order of the tests is the priority. A button held down with the pointer moved off it is no
// longer Pressed but shows Selected if the press selected it, and it is Pressed again once the
// pointer returns.
Selectable::State Selectable::CurrentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (_pressed && _inside) return State::Pressed;
    if (_selected) return State::Selected;
    if (_inside) return State::Highlighted;
    return State::Normal;
}

void Selectable::ApplyState() {
    if (transition != Transition::ColorTint) return;
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    Color c = colors.normalColor;
    switch (CurrentState()) {
        case State::Highlighted:
            c = colors.highlightedColor;
            break;
        case State::Pressed:
            c = colors.pressedColor;
            break;
        case State::Selected:
            c = colors.selectedColor;
            break;
        case State::Disabled:
            c = colors.disabledColor;
            break;
        case State::Normal:
            break;
    }
    g->SetTint(c * colors.colorMultiplier);
}

void Selectable::OnDisable() {
    // Without this reset, a control disabled while held or hovered would come back in its pressed
    // or highlighted tint.
    _pressed = _inside = _selected = false;
    ApplyState();
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (IsInteractable() && e.CurrentEventSystem())
        e.CurrentEventSystem()->SetSelectedGameObject(GetGameObject());
    // Set even when the control is not interactable; CurrentState tests that first and still gives
    // Disabled.
    _pressed = true;
    ApplyState();
}
void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    _pressed = false;
    ApplyState();
}
void Selectable::OnPointerEnter(PointerEventData&) {
    _inside = true;
    ApplyState();
}
void Selectable::OnPointerExit(PointerEventData&) {
    _inside = false;
    ApplyState();
}
void Selectable::OnSelect(BaseEventData&) {
    _selected = true;
    ApplyState();
}
void Selectable::OnDeselect(BaseEventData&) {
    _selected = false;
    ApplyState();
}

// ---------------------------------------------------------------- button

void Button::Press() {
    // Clicks and submits both pass this test, so neither fires onClick on a disabled or
    // non-interactable button.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}
void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}
void Button::OnSubmit(BaseEventData&) {
    Press();
}

// ---------------------------------------------------------------- toggles

void ToggleGroup::RegisterToggle(Toggle* t) {
    for (auto& r : _toggles)
        if (r.Get() == t) return;
    _toggles.emplace_back(t);
}
void ToggleGroup::UnregisterToggle(Toggle* t) {
    // Also drops entries whose toggle no longer exists.
    std::erase_if(_toggles, [t](const Ref<Toggle>& r) { return !r.Get() || r.Get() == t; });
}
void ToggleGroup::NotifyToggleOn(Toggle* t, bool sendCallback) {
    // Set can run listeners that add toggles to the group or remove them, so the loop goes over a
    // copy.
    auto list = _toggles;
    for (auto& r : list)
        if (Toggle* o = r.Get(); o && o != t && o->IsOn()) o->Set(false, sendCallback);
}
bool ToggleGroup::AnyTogglesOn() const {
    for (auto& r : _toggles)
        if (Toggle* t = r.Get(); t && t->IsOn()) return true;
    return false;
}
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : _toggles)
        if (Toggle* t = r.Get(); t && t->IsOn()) out.push_back(t);
    return out;
}
void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool old = allowSwitchOff;
    // Without this the last toggle that is on would refuse to go off, because Toggle::Set keeps
    // one on while allowSwitchOff is false.
    allowSwitchOff = true;
    auto list = _toggles;
    for (auto& r : list)
        if (Toggle* t = r.Get()) t->Set(false, sendCallback);
    allowSwitchOff = old;
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = _group.Get()) old->UnregisterToggle(this);
    _group = g;
    // An inactive toggle only remembers its group here; OnEnable registers it later.
    if (g && IsActiveAndEnabled()) {
        g->RegisterToggle(this);
        if (_isOn) g->NotifyToggleOn(this);
    }
}
void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = _group.Get()) {
        g->RegisterToggle(this);
        // Settles the group without events. If two toggles start on, the one enabled later stays
        // on and the earlier one goes off.
        if (_isOn) g->NotifyToggleOn(this, false);
    }
    ShowGraphic();
}
void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (ToggleGroup* g = _group.Get()) g->UnregisterToggle(this);
}

void Toggle::Set(bool v, bool sendCallback) {
    if (_isOn == v) return;
    ToggleGroup* g = _group.Get();
    // In a group that must keep one on, the one that is on stays on.
    if (!v && g && IsActiveAndEnabled() && !g->allowSwitchOff && g->ActiveToggles().size() <= 1 && _isOn)
        return;
    // Has to change before the group is told. When B is turned on while A is on, both count as on,
    // so the keep-one rule above lets A go off.
    _isOn = v;
    if (g && v && IsActiveAndEnabled()) g->NotifyToggleOn(this, sendCallback);
    ShowGraphic();
    // Comes last, so listeners see the graphic updated and the other toggles of the group already
    // off. Their own events have fired by then.
    if (sendCallback) onValueChanged.Invoke(_isOn);
}

void Toggle::ShowGraphic() {
    if (Graphic* gr = graphic.Get()) {
        Color t = gr->Tint();
        // Only the alpha changes, which hides or shows the mark and keeps its colour.
        t.a = _isOn ? 1.0f : 0.0f;
        gr->SetTint(t);
    }
}

void Toggle::InternalToggle() {
    // Limits user input only: code can still change a non-interactable toggle through Set.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    Set(!_isOn, true);
}
void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) InternalToggle();
}
void Toggle::OnSubmit(BaseEventData&) {
    InternalToggle();
}

// ---------------------------------------------------------------- slider

void Slider::SetMinValue(float v) {
    _minValue = v;
    Set(_value, true);
    // Set returns early when the value still fits, yet its place in the range has moved.
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    _maxValue = v;
    Set(_value, true);
    // Value 5 in a range of 0 to 10 sits at 0.5; with the maximum raised to 20 it sits at 0.25,
    // though the value itself did not change.
    UpdateVisuals();
}
float Slider::ClampValue(float v) const {
    // The ends may be given in reverse order, but std::clamp needs the lower one first.
    float lo = std::min(_minValue, _maxValue), hi = std::max(_minValue, _maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}
float Slider::NormalizedValue() const {
    // An empty range would divide by zero. A reversed one works: from 10 to 0, value 7.5 gives
    // 0.25.
    if (_maxValue == _minValue) return 0;
    return std::clamp((_value - _minValue) / (_maxValue - _minValue), 0.0f, 1.0f);
}
void Slider::SetNormalizedValue(float v) {
    SetValue(_minValue + (_maxValue - _minValue) * std::clamp(v, 0.0f, 1.0f));
}
void Slider::Set(float v, bool sendCallback) {
    v = ClampValue(v);
    // Compared after clamping, so dragging on past an end sends no further events.
    if (v == _value) return;
    _value = v;
    UpdateVisuals();
    if (sendCallback) onValueChanged.Invoke(v);
}
void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    float n = NormalizedValue();
    auto setAxis = [axis](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    if (RectTransform* f = fillRect.Get()) {
        Vector2 mn = f->AnchorMin(), mx = f->AnchorMax();
        if (reverse) {
            setAxis(mn, 1 - n);
            setAxis(mx, 1);
        } else {
            setAxis(mn, 0);
            setAxis(mx, n);
        }
        f->SetAnchorMin(mn);
        f->SetAnchorMax(mx);
    }
    if (RectTransform* h = handleRect.Get()) {
        Vector2 mn = h->AnchorMin(), mx = h->AnchorMax();
        float at = reverse ? 1 - n : n;
        setAxis(mn, at);
        setAxis(mx, at);
        h->SetAnchorMin(mn);
        h->SetAnchorMax(mx);
    }
}

void Slider::UpdateDrag(PointerEventData& e) {
    RectTransform* area = nullptr;
    // Anchors are fractions of the parent's rect, so the pointer has to be measured in that same
    // parent for the handle to land under it. The fill's parent serves when there is no handle.
    if (RectTransform* h = handleRect.Get()) area = FastCast<RectTransform>(h->Parent());
    if (!area)
        if (RectTransform* f = fillRect.Get()) area = FastCast<RectTransform>(f->Parent());
    if (!area) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.PressEventCamera(),
                                                                  local))
        return;
    Engine::Rect r = area->GetRect();
    int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    float size = axis == 0 ? r.width : r.height;
    if (size <= 0) return;
    // With a left edge at -100 and a width of 200, local x 50 gives 0.75. Right to left turns that
    // into 0.25, and UpdateVisuals turns it back to 0.75 for the handle.
    float t = axis == 0 ? (local.x - r.XMin()) / size : (local.y - r.YMin()) / size;
    t = std::clamp(t, 0.0f, 1.0f);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // The value jumps to the pointer on the press itself, before any drag.
    if (IsInteractable()) UpdateDrag(e);
}
void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) UpdateDrag(e);
}

// ---------------------------------------------------------------- scroll view

RectTransform* ScrollRect::ViewRect() const {
    // Without a viewport the scroll view's own rect is the window.
    if (RectTransform* v = viewport.Get()) return v;
    return FastCast<RectTransform>(GetTransform());
}

// Needs a non-null ViewRect, which callers have to make sure of first.
ScrollRect::Bounds ScrollRect::ViewBounds() const {
    Engine::Rect r = ViewRect()->GetRect();
    return {r.Min(), r.Max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
    RectTransform* c = content.Get();
    RectTransform* view = ViewRect();
    if (!c || !view) return {};
    // The corners go through world space into the view's space, so scale or rotation of the
    // content is part of the result.
    auto corners = c->GetWorldCorners();
    Vector2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (auto& w : corners) {
        Vector3 l = view->InverseTransformPoint(w);
        mn = {std::min(mn.x, l.x), std::min(mn.y, l.y)};
        mx = {std::max(mx.x, l.x), std::max(mx.y, l.y)};
    }
    // Content smaller than the view counts as view-sized, placed by its pivot.
    Bounds vb = ViewBounds();
    Vector2 pivot = c->Pivot();
    Vector2 size = mx - mn, vs = vb.Size();
    if (size.x < vs.x) {
        // A 60 wide content in a 100 wide view leaves 40 to share out: pivot 0 adds it all on the
        // right, pivot 0.5 adds 20 on each side.
        float d = vs.x - size.x;
        mn.x -= d * pivot.x;
        mx.x += d * (1 - pivot.x);
    }
    if (size.y < vs.y) {
        float d = vs.y - size.y;
        mn.y -= d * pivot.y;
        mx.y += d * (1 - pivot.y);
    }
    return {mn, mx};
}

// Gives the shift that makes the content cover the view again after a move by delta. With a view
// of 0 to 100 and content of 0 to 300, a delta of 20 leaves a gap on the left and gives -20.
// ContentBounds is at least view-sized, so an axis never has gaps at both ends.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Bounds v = ViewBounds(), c = ContentBounds();
    Vector2 mn = c.min + delta, mx = c.max + delta;
    if (horizontal) {
        if (mn.x > v.min.x)
            offset.x = v.min.x - mn.x;
        else if (mx.x < v.max.x)
            offset.x = v.max.x - mx.x;
    }
    if (vertical) {
        if (mx.y < v.max.y)
            offset.y = v.max.y - mx.y;
        else if (mn.y > v.min.y)
            offset.y = v.min.y - mn.y;
    }
    return offset;
}

float ScrollRect::HorizontalNormalizedPosition() const {
    if (!content.Get() || !ViewRect()) return 0;
    Bounds v = ViewBounds(), c = ContentBounds();
    float hidden = c.Size().x - v.Size().x;
    // With nothing hidden there is no range to divide by, so the result is one end or the other.
    if (hidden <= 0.001f) return v.min.x > c.min.x ? 1.0f : 0.0f;
    // With a view of 0 to 100 and content from -50 to 250, 200 is hidden and the result is 50 /
    // 200 = 0.25. It is not clamped, so overstretched content gives values outside 0 to 1.
    return (v.min.x - c.min.x) / hidden;
}

float ScrollRect::VerticalNormalizedPosition() const {
    if (!content.Get() || !ViewRect()) return 0;
    Bounds v = ViewBounds(), c = ContentBounds();
    float hidden = c.Size().y - v.Size().y;
    if (hidden <= 0.001f) return v.min.y > c.min.y ? 1.0f : 0.0f;
    return (v.min.y - c.min.y) / hidden;
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalized(v.x, 0);
    SetNormalized(v.y, 1);
}

void ScrollRect::SetNormalized(float value, int axis) {
    RectTransform* c = content.Get();
    if (!c || !ViewRect()) return;
    Bounds v = ViewBounds(), cb = ContentBounds();
    float hidden = axis == 0 ? cb.Size().x - v.Size().x : cb.Size().y - v.Size().y;
    // The reverse of the position getters: value 0.25 with 200 hidden puts the content's lower
    // edge 50 before the view's.
    float minPos = (axis == 0 ? v.min.x : v.min.y) - value * hidden;
    float delta = minPos - (axis == 0 ? cb.min.x : cb.min.y);
    if (std::fabs(delta) <= 0.01f) return;
    // The delta is in view units; move the content's local position by the same
    // world offset.
    Vector3 worldDelta = ViewRect()->TransformVector(axis == 0 ? Vector3{delta, 0, 0} : Vector3{0, delta, 0});
    Transform* parent = c->Parent();
    Vector3 localDelta = parent ? parent->InverseTransformVector(worldDelta) : worldDelta;
    c->SetLocalPosition(c->LocalPosition() + localDelta);
    // Leftover speed would carry the content away from the position just set.
    _velocity = Vector2::Zero();
    NotifyIfMoved();
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vector2 cur = c->AnchoredPosition();
    // An axis that does not scroll keeps its present position, whatever the caller worked out.
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) {
        c->SetAnchoredPosition(p);
        NotifyIfMoved();
    }
}

void ScrollRect::NotifyIfMoved() {
    Vector2 n = NormalizedPosition();
    if (n == _lastNotified) return;
    // Stored before the event fires, so a listener that leads back here with the same position
    // does not set it off again.
    _lastNotified = n;
    onValueChanged.Invoke(n);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Pressing on coasting content stops it, even if no drag follows.
    _velocity = Vector2::Zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActiveAndEnabled() || !content.Get()) return;
    // From the press, so the content stays under the finger past the drag threshold.
    _pointerStart = Vector2::Zero();
    RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), e.pressPosition,
                                                             e.PressEventCamera(), _pointerStart);
    // OnDrag works from these start points each time, so corrections at an edge do not add up over
    // the drag.
    _contentStart = content->AnchoredPosition();
    _prevPosition = _contentStart;
    _dragging = true;
}

namespace {
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    // Resistance grows with the pull and the result stays below viewSize: in a view of 100, a pull
    // of 100 gives about 35 and a pull of 1000 about 85.
    return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}
}  // namespace

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!_dragging || e.button != PointerEventData::InputButton::Left || !IsActiveAndEnabled() ||
        !content.Get())
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), e.position,
                                                                  e.PressEventCamera(), local))
        return;
    // View units to the content's parent units (they differ under scale).
    Vector3 w = ViewRect()->TransformVector({local.x - _pointerStart.x, local.y - _pointerStart.y, 0});
    Transform* parent = content->Parent();
    Vector3 d = parent ? parent->InverseTransformVector(w) : w;
    Vector2 position = _contentStart + Vector2{d.x, d.y};
    Vector2 offset = CalculateOffset(position - content->AnchoredPosition());
    // Brings the content back to the edge. Elastic then lets it out again by the damped distance:
    // a pull of 100 past the edge has offset -100 and ends about 35 past it in a view of 100.
    position += offset;
    if (movementType == MovementType::Elastic) {
        Vector2 vs = ViewBounds().Size();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, vs.x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, vs.y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // The velocity is kept, so LateUpdate can let the content coast.
    _dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!IsActiveAndEnabled() || !content.Get()) return;
    Vector2 delta = e.scrollDelta;
    delta.y *= -1;
    if (vertical && !horizontal) {
        // A view that scrolls one way takes the larger of the two deltas, so a sideways wheel also
        // moves a vertical list.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content->AnchoredPosition() + delta * scrollSensitivity;
    // Only Clamped is corrected at once; Elastic may pass the edge and is pulled back by
    // LateUpdate.
    if (movementType == MovementType::Clamped)
        position += CalculateOffset(position - content->AnchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnDisable() {
    _dragging = false;
    _velocity = Vector2::Zero();
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    float dt = Time::UnscaledDeltaTime();
    // The drag velocity below divides by dt.
    if (dt <= 0) return;
    Vector2 offset = CalculateOffset(Vector2::Zero());
    if (!_dragging && (offset != Vector2::Zero() || _velocity != Vector2::Zero())) {
        Vector2 position = c->AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& p = axis == 0 ? position.x : position.y;
            float& v = axis == 0 ? _velocity.x : _velocity.y;
            float off = axis == 0 ? offset.x : offset.y;
            if (movementType == MovementType::Elastic && off != 0) {
                // Spring back over about `elasticity` seconds.
                float k = std::min(1.0f, dt / std::max(elasticity, 0.0001f));
                p += off * k;
                v = 0;
            } else if (inertia) {
                // The power makes the slowdown depend on time, not on frame count: at a rate of
                // 0.1, speed 1000 is 100 after one second. Speeds below 1 are cut to zero, since
                // the decay alone would not end.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped)
            position += CalculateOffset(position - c->AnchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (_dragging && inertia) {
        Vector2 now = c->AnchoredPosition();
        Vector2 v = (now - _prevPosition) / dt;
        // Blends each frame's speed into the last, by a fifth at dt 0.02, so one uneven frame
        // before the release does not decide how far the content coasts.
        _velocity = Vector2::Lerp(_velocity, v, std::min(1.0f, dt * 10));
    }
    _prevPosition = c->AnchoredPosition();
    // Content moved by code (a script, a list jumping to an entry) is heard
    // too, once, in the frame after the move.
    NotifyIfMoved();
}

}  // namespace Engine::UI
