/*
 * Keeps engine log lines in one shared store and draws the filtered ones in the open console
 * forms. A line arrives through the feed, AddLog appends it to the store and, if its kind passes,
 * to the shown view, and the open forms are marked dirty so that they redraw in their next Update.
 * A filter change or a clear updates the view and refreshes the forms at once. The list calls back
 * by index, and onUpdate and onSelect resolve that index against the shown view. Open has to
 * switch consoles on before Build activates its root, since Awake destroys a form that wakes while
 * they are off.
 */
#include "framework/logger/console/LogConsolrForm.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Framework::Logger {

using Engine::Color;
using Engine::GameObject;
using Engine::Transform;
using Engine::Vector2;
using Engine::UI::Image;
using Engine::UI::RectTransform;
using Engine::UI::Text;
using Framework::UI::DynamicInfinityItem;
using Framework::UI::DynamicInfinityListRender;

namespace {

// One instance serves every form, so entries and filters outlast a closed form. `showed` keeps the
// order of `logs`, which lets AddLog compare just the two front elements when it drops the oldest
// entry. An entry has to leave `showed` before it leaves `logs`, or a dangling pointer stays
// behind.
struct ConsoleState {
    std::deque<LogConsolrForm::Entry> logs;
    // Points into `logs` (a deque keeps its elements in place at both ends).
    std::deque<const LogConsolrForm::Entry*> showed;
    bool logVisible = true;
    bool warnVisible = true;
    bool errorVisible = true;
    bool enabled = false;
    // Non-owning, in waking order with the newest last. Awake adds a form and Unlist takes it out.
    std::vector<LogConsolrForm*> open;
    // Zero while detached. Lines posted from other threads test it again when they reach the main
    // thread.
    Engine::SubscriptionId feed = 0;
};

// Built on first use, so a call made during static initialisation still finds a constructed state.
ConsoleState& S() {
    static ConsoleState s;
    return s;
}

// Asserts and exceptions are never listed, whatever the filters.
bool Passes(int type) {
    const ConsoleState& s = S();
    return (type == 3 && s.logVisible) || (type == 2 && s.warnVisible) || (type == 0 && s.errorVisible);
}

std::string FullText(const LogConsolrForm::Entry& e) {
    return e.message + "\n" + e.stackTrace;
}

// ---- the built-in console's objects

const Color kPanel{0.06f, 0.07f, 0.10f, 0.94f};
const Color kToolbar{0.16f, 0.18f, 0.24f, 1};
const Color kButton{0.25f, 0.27f, 0.33f, 1};
const Color kCheck{0.45f, 0.75f, 0.45f, 1};
const Color kList{0.09f, 0.10f, 0.13f, 1};
const Color kRow{0.12f, 0.13f, 0.17f, 1};
const Color kDetail{0.10f, 0.11f, 0.15f, 1};
const Color kText{0.90f, 0.90f, 0.90f, 1};
constexpr float kToolbarHeight = 32;
constexpr float kRowHeight = 40;
constexpr int kFontSize = 13;

// Anchors go in before offsets because offsets are measured from them: the toolbar's anchors at y
// 1 and 1 with offsets -32 and 0 give a strip 32 high hanging from the panel's top edge.
RectTransform* MakeRect(const std::string& name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                        Vector2 offsetMin = {}, Vector2 offsetMax = {}) {
    auto* go = GameObject::CreateWith<RectTransform>(name);
    auto* rt = static_cast<RectTransform*>(go->GetTransform());
    if (parent) rt->SetParent(parent, false);
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetOffsetMin(offsetMin);
    rt->SetOffsetMax(offsetMax);
    return rt;
}

// A box of a fixed size whose upper-left corner sits at (x, -y) from the parent's upper-left.
RectTransform* MakeBox(const std::string& name, Transform* parent, float x, float y, float w, float h) {
    RectTransform* rt = MakeRect(name, parent, {0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    rt->SetSizeDelta({w, h});
    // Anchors and pivot are both upper-left, so this position is the corner itself. Y grows
    // upwards in the UI, hence the sign: a box asked for at (6, 4) is placed at (6, -4).
    rt->SetAnchoredPosition({x, -y});
    return rt;
}

// Raycasting defaults to off so that decoration does not take the pointer. An image that serves as
// a control's target graphic is added with it on.
Image* AddImage(RectTransform* rt, Color color, bool raycast = false) {
    auto* image = rt->GetGameObject()->AddComponent<Image>();
    image->SetColor(color);
    image->SetRaycastTarget(raycast);
    return image;
}

Text* AddText(RectTransform* rt, const std::string& text, Engine::UI::TextAnchor alignment) {
    auto* t = rt->GetGameObject()->AddComponent<Text>();
    t->SetFontSize(kFontSize);
    t->SetColor(kText);
    t->SetAlignment(alignment);
    t->SetRaycastTarget(false);
    t->SetText(text);
    return t;
}

// The toggle is 24 high in the 32 high toolbar, 4 clear above and below. Its 14 wide check mark
// starts at 5 and ends at 19, so the caption begins at 24. At 120 wide, toggles placed at 6, 132
// and 258 leave gaps of 6.
Engine::UI::Toggle* MakeToggle(const std::string& name, Transform* parent, float x, const char* caption) {
    RectTransform* box = MakeBox(name, parent, x, 4, 120, kToolbarHeight - 8);
    Image* back = AddImage(box, kButton, true);
    auto* toggle = box->GetGameObject()->AddComponent<Engine::UI::Toggle>();
    toggle->targetGraphic = back;
    RectTransform* check = MakeBox("Checkmark", box, 5, 5, 14, 14);
    toggle->graphic = AddImage(check, kCheck);
    RectTransform* label = MakeRect("Label", box, {0, 0}, {1, 1}, {24, 0}, {-4, 0});
    AddText(label, caption, Engine::UI::TextAnchor::MiddleLeft);
    return toggle;
}

}  // namespace

// ---- shared lists and filters

void LogConsolrForm::SetEnabled(bool enabled) {
    S().enabled = enabled;
}

bool LogConsolrForm::Enabled() {
    return S().enabled;
}

// The flag has to change first, because the rebuild reads it through Passes. The same holds for
// the two setters below.
void LogConsolrForm::SetLogVisible(bool isVisible) {
    S().logVisible = isVisible;
    SetShowedLogs();
}

void LogConsolrForm::SetWarnVisible(bool isVisible) {
    S().warnVisible = isVisible;
    SetShowedLogs();
}

void LogConsolrForm::SetErrorVisible(bool isVisible) {
    S().errorVisible = isVisible;
    SetShowedLogs();
}

bool LogConsolrForm::LogVisible() {
    return S().logVisible;
}
bool LogConsolrForm::WarnVisible() {
    return S().warnVisible;
}
bool LogConsolrForm::ErrorVisible() {
    return S().errorVisible;
}

// The pointers go before the entries they point to, and the forms are refreshed once both are
// empty, so no row callback can reach a freed entry.
void LogConsolrForm::Clear() {
    S().showed.clear();
    S().logs.clear();
    RefreshAll();
}

// Walks the store from oldest to newest, which preserves the shared order AddLog depends on. The
// cost grows with the whole store, so it runs on a filter change and not for each new line.
void LogConsolrForm::SetShowedLogs() {
    ConsoleState& s = S();
    s.showed.clear();
    for (const Entry& e : s.logs)
        if (Passes(e.type)) s.showed.push_back(&e);
    RefreshAll();
}

void LogConsolrForm::RefreshAll() {
    // A refresh may log (a row's text, a destroyed object): walk a copy.
    std::vector<LogConsolrForm*> open = S().open;
    for (LogConsolrForm* form : open) {
        form->SyncToggles();
        form->UpdateLogItem();
    }
}

// Appends without drawing: a burst of lines within one frame costs each form a single refresh, and
// a line logged during a refresh does not start another inside it.
void LogConsolrForm::AddLog(std::string message, std::string stackTrace, int type) {
    ConsoleState& s = S();
    // At the limit one entry goes for each that comes: with 5000 stored, the next line drops the
    // oldest and the size stays 5000. The oldest may be filtered out, so `showed` loses its front
    // only if that is the same entry.
    if (s.logs.size() >= MAX_LOGS) {
        if (!s.showed.empty() && s.showed.front() == &s.logs.front()) s.showed.pop_front();
        s.logs.pop_front();
    }
    s.logs.push_back(Entry{std::move(message), std::move(stackTrace), type});
    if (Passes(type)) s.showed.push_back(&s.logs.back());
    for (LogConsolrForm* form : s.open)
        form->_dirty = true;
}

const std::deque<LogConsolrForm::Entry>& LogConsolrForm::Logs() {
    return S().logs;
}

std::size_t LogConsolrForm::ShowedCount() {
    return S().showed.size();
}

// Throws for an index past the shown view. An index is not a lasting handle: once the oldest shown
// entry is dropped, the one at 10 is found at 9. The reference lasts until its entry is dropped or
// the store is cleared.
const LogConsolrForm::Entry& LogConsolrForm::ShowedAt(std::size_t index) {
    if (index >= S().showed.size()) throw std::out_of_range("no shown log entry " + std::to_string(index));
    return *S().showed[index];
}

// ---- the feed

void LogConsolrForm::AttachFeed() {
    ConsoleState& s = S();
    // A second subscription would list each line twice.
    if (s.feed) return;
    s.feed = Engine::Console::OnLogMessage().Subscribe(
        [](const std::string& condition, const std::string& stackTrace, Engine::LogType type) {
            // The numeric value is what Passes and onUpdate switch on, so both depend on the order
            // of the engine's enumeration.
            int kind = static_cast<int>(type);
            if (Engine::MainThread::IsMainThread()) {
                AddLog(condition, stackTrace, kind);
                return;
            }
            // The strings are copied into the task because the caller's references end with this
            // call. The feed is tested again inside, since it may have been detached while the
            // task was waiting.
            Engine::MainThread::Post([condition, stackTrace, kind] {
                if (S().feed) AddLog(condition, stackTrace, kind);
            });
        });
}

void LogConsolrForm::DetachFeed() {
    ConsoleState& s = S();
    if (!s.feed) return;
    Engine::Console::OnLogMessage().Unsubscribe(s.feed);
    s.feed = 0;
}

bool LogConsolrForm::FeedAttached() {
    return S().feed != 0;
}

// ---- a row

void LogConsoleRow::Awake() {
    // A button that is already assigned wins; otherwise one on the row's own object is used. A row
    // with neither still shows its text but cannot be clicked.
    if (!button) button = GetComponent<Engine::UI::Button>();
    if (auto* b = button.Get()) _click = b->onClick.AddListener([this] { Select(); });
}

void LogConsoleRow::OnDestroy() {
    // The listener captures this row, so it has to come off before the row is gone, in case the
    // button lives longer.
    if (auto* b = button.Get(); b && _click) b->onClick.RemoveListener(_click);
    _click = 0;
    DynamicInfinityItem::OnDestroy();
}

// ---- the component

LogConsolrForm::~LogConsolrForm() {
    // OnDestroy makes the same two calls. Both may run twice: Unlist stops at its flag, and
    // ListenToScroll has already forgotten its listener.
    Unlist();
    ListenToScroll(false);
}

void LogConsolrForm::Awake() {
    if (!S().enabled) {
        // Switched off: the console does not stay in the scene.
        Engine::Object::Destroy(GetGameObject());
        // `_listed` stays false on this path, which keeps Update and InitList idle for as long as
        // the object still exists.
        return;
    }
    S().open.push_back(this);
    _listed = true;
    // The toggle listeners capture nothing and call static setters, so they hold no pointer to the
    // form. Switching one console's toggle changes the filter for all of them.
    if (auto* t = _logToggle.Get()) t->onValueChanged.AddListener([](bool on) { SetLogVisible(on); });
    if (auto* t = _warnToggle.Get()) t->onValueChanged.AddListener([](bool on) { SetWarnVisible(on); });
    if (auto* t = _errorToggle.Get()) t->onValueChanged.AddListener([](bool on) { SetErrorVisible(on); });
    SyncToggles();
}

void LogConsolrForm::Unlist() {
    if (!_listed) return;
    _listed = false;
    auto& open = S().open;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void LogConsolrForm::OnDestroy() {
    Unlist();
    ListenToScroll(false);
}

// Sets the list up if Start has not managed it, and afterwards watches for a resized view.
void LogConsolrForm::Update() {
    if (!_listed) return;
    if (!_isInit)
        InitList();
    else
        FollowViewSize();
    if (_dirty) {
        // Cleared before the refresh, so that a line logged while rows are being filled marks the
        // form again for the next frame instead of being lost.
        _dirty = false;
        UpdateLogItem();
    }
}

// Setting the toggles silently matters: a notification would call the filter setter, which
// rebuilds the view and comes back here through RefreshAll.
void LogConsolrForm::SyncToggles() {
    if (auto* t = _logToggle.Get()) t->SetIsOnWithoutNotify(S().logVisible);
    if (auto* t = _warnToggle.Get()) t->SetIsOnWithoutNotify(S().warnVisible);
    if (auto* t = _errorToggle.Get()) t->SetIsOnWithoutNotify(S().errorVisible);
}

void LogConsolrForm::InitList() {
    DynamicInfinityListRender* list = _dynamicInfinityListRender.Get();
    // Needs a listed form and an assigned list. With the list missing nothing is latched, so
    // Update tries again each frame; a refusal by the list is remembered in `_initRefused`.
    if (_isInit || _initRefused || !_listed || !list) return;
    // The callbacks outlive nothing: the items and the list may stay after the form.
    Engine::Ref<LogConsolrForm> self(this);
    bool ok = list->InitRendererList(
        [self](int index, DynamicInfinityItem* item) {
            if (auto* f = self.Get()) f->onSelect(index, item);
        },
        [self](int index, DynamicInfinityItem* item) {
            if (auto* f = self.Get()) f->onUpdate(index, item);
        },
        [self](int id, DynamicInfinityItem* item) {
            if (auto* f = self.Get()) f->onCreate(id, item);
        });
    if (!ok) {
        _initRefused = true;
        return;
    }
    // A scroll view assigned by a template is kept; otherwise the list's own is adopted, since
    // UpdateLogItem needs one to hold the bottom position.
    if (!_scrollRect) _scrollRect = list->ScrollView();
    // Rows stretch across the view, so their cells are as wide as it.
    if (list->CellSize.x <= 0) list->CellSize.x = std::max(1.0f, list->MaskSize().x);
    ListenToScroll(true);
    // Has to be set before the refresh below, because UpdateLogItem leaves the list alone while
    // this is false.
    _isInit = true;
    _dirty = false;
    UpdateLogItem();
}

// Drops the previous listener before adding one, so repeated set-ups do not stack them. The scroll
// view it was added to is remembered separately, as the list may be gone or report another by the
// time it is removed.
void LogConsolrForm::ListenToScroll(bool on) {
    if (auto* old = _listenedScroll.Get(); old && _scrollListener)
        old->onValueChanged.RemoveListener(_scrollListener);
    _listenedScroll.Reset();
    _scrollListener = 0;
    DynamicInfinityListRender* list = _dynamicInfinityListRender.Get();
    Engine::UI::ScrollRect* scroll = list ? list->ScrollView() : nullptr;
    if (!on || !scroll) return;
    // The list assigns its items where the view has scrolled to.
    _scrollListener =
        scroll->onValueChanged.AddListener([list = Engine::Ref<DynamicInfinityListRender>(list)](Vector2) {
            if (auto* l = list.Get()) l->UpdateRender();
        });
    _listenedScroll = scroll;
}

// Works for the reusable list type only; with any other list `tools` is null and nothing happens.
// The content's parent is the view, and its height is compared with the one the list measured.
// Less than half a unit counts as unchanged, so 200 to 200.3 is ignored while 200 to 300 sets the
// list up again.
void LogConsolrForm::FollowViewSize() {
    auto* tools =
        dynamic_cast<Framework::UI::DynamicInfinityListRenderTools*>(_dynamicInfinityListRender.Get());
    RectTransform* content = tools ? tools->Content() : nullptr;
    auto* view = content ? dynamic_cast<RectTransform*>(content->Parent()) : nullptr;
    if (!view || std::fabs(view->GetRect().height - tools->MaskSize().y) < 0.5f) return;
    tools->Clear();
    // InitList returns at once while this is true, so it is reset between the clear and the new
    // set-up.
    _isInit = false;
    InitList();
}

void LogConsolrForm::UpdateLogItem() {
    Engine::UI::ScrollRect* scroll = _scrollRect.Get();
    // Read before the resize, which can shift the normalised position. 0 is the bottom and 1 the
    // top.
    float p = scroll ? scroll->VerticalNormalizedPosition() : 0;
    std::size_t n = S().showed.size();
    DynamicInfinityListRender* list = _isInit ? _dynamicInfinityListRender.Get() : nullptr;
    // Rows whose index is still shown keep their objects and are filled again:
    // while lines arrive at the bottom most rows stay where they are.
    if (list) list->ResizeDataCount(static_cast<int>(n));
    // Half a row as a share of the list: with 100 entries the limit is 0.005, with 10 it is 0.05.
    // A reader who has scrolled further up is left there. The empty case is tested first, which
    // also avoids dividing by zero.
    if (scroll && (n == 0 || p <= 0.5f / static_cast<float>(n))) scroll->SetVerticalNormalizedPosition(0);
    // The scroll view tells only of a changed normalised position, and a view
    // that stays at the bottom of a longer list keeps 0: render here either way.
    if (list) list->RefreshRender();
}

void LogConsolrForm::onCreate(int, DynamicInfinityItem*) {}

// Fills a row for a shown index. The bounds test matters because the view can shrink before the
// list hears of it, for instance when an entry is dropped at the limit and the refresh waits for
// the next frame.
void LogConsolrForm::onUpdate(int index, DynamicInfinityItem* item) {
    if (!item || index < 0 || static_cast<std::size_t>(index) >= S().showed.size()) return;
    const Entry& e = *S().showed[static_cast<std::size_t>(index)];
    Transform* tr = item->GetTransform();
    // A template may lack some of the icons; a missing child is skipped.
    auto show = [tr](int child, bool on) {
        if (Transform* c = tr->GetChild(child)) c->GetGameObject()->SetActive(on);
    };
    // Rows are reused for other entries, so each case sets all three icons, not just the one it
    // wants. Otherwise a row that last held a warning would keep that icon.
    switch (e.type) {
        case 2:
            show(1, false), show(2, true), show(3, false);
            break;
        case 3:
            show(1, false), show(2, false), show(3, true);
            break;
        case 0:
        case 1:
        case 4:
            show(1, true), show(2, false), show(3, false);
            break;
        default:
            break;
    }
    if (Transform* c = tr->GetChild(0))
        if (auto* text = c->GetGameObject()->GetComponent<Text>()) text->SetText(FullText(e));
}

// The index is resolved at the time of the click. The detail view receives a newly built string,
// so it does not depend on the entry staying in the store.
void LogConsolrForm::onSelect(int index, DynamicInfinityItem*) {
    if (index < 0 || static_cast<std::size_t>(index) >= S().showed.size()) return;
    if (auto* info = _logInfo.Get()) info->SetText(FullText(*S().showed[static_cast<std::size_t>(index)]));
}

// ---- the built-in console

LogConsolrForm* LogConsolrForm::Current() {
    return S().open.empty() ? nullptr : S().open.back();
}

// Enabling comes before Build, whose last step wakes the form. When a console is already open it
// is reused, and only its input setting changes.
LogConsolrForm* LogConsolrForm::Open(bool catchInput) {
    SetEnabled(true);
    AttachFeed();
    LogConsolrForm* form = Current();
    if (!form) {
        form = Build();
        Engine::Object::DontDestroyOnLoad(form->GetGameObject());
    }
    form->SetCatchInput(catchInput);
    return form;
}

void LogConsolrForm::SetCatchInput(bool catchInput) {
    // Only the pointer is let through: the controls keep their looks.
    if (auto* g = _group.Get()) g->blocksRaycasts = catchInput;
}

bool LogConsolrForm::CatchInput() const {
    auto* g = _group.Get();
    // Without a group nothing can let the pointer through, so the console counts as catching it.
    return !g || g->blocksRaycasts;
}

LogConsolrForm* LogConsolrForm::Build() {
    using Engine::UI::TextAnchor;
    // Built inactive, so the component wakes with its references set.
    auto* rootGo = GameObject::CreateWith<RectTransform>("LogConsolrForm");
    // Waking happens at the end of Build. Were the root active here, Awake would run on adding the
    // form, before the toggles exist, and their listeners would never be attached.
    rootGo->SetActive(false);
    auto* root = static_cast<RectTransform*>(rootGo->GetTransform());
    auto* canvas = rootGo->AddComponent<Engine::UI::Canvas>();
    // Over every form of every layer, the wait overlay included.
    canvas->SetSortingLayerName("UI");
    canvas->SetSortingOrder(30000);
    rootGo->AddComponent<Engine::UI::GraphicRaycaster>();
    auto* group = rootGo->AddComponent<Engine::UI::CanvasGroup>();

    // The lower half of the screen: a tool bar over the list and the detail view.
    RectTransform* panel = MakeRect("Panel", root, {0, 0}, {1, 0.5f});
    // Takes the pointer across the whole lower half, so a click between the controls does not fall
    // through to what lies below.
    AddImage(panel, kPanel, true);
    RectTransform* toolbar = MakeRect("Toolbar", panel, {0, 1}, {1, 1}, {0, -kToolbarHeight}, {0, 0});
    AddImage(toolbar, kToolbar);

    auto* form = rootGo->AddComponent<LogConsolrForm>();
    form->_group = group;
    form->_logToggle = MakeToggle("LogToggle", toolbar, 6, WHITE);
    form->_warnToggle = MakeToggle("WarnToggle", toolbar, 132, YELLOW);
    form->_errorToggle = MakeToggle("ErrorToggle", toolbar, 258, RED);
    RectTransform* clear = MakeBox("ClearButton", toolbar, 384, 4, 90, kToolbarHeight - 8);
    auto* clearButton = clear->GetGameObject()->AddComponent<Engine::UI::Button>();
    clearButton->targetGraphic = AddImage(clear, kButton, true);
    clearButton->onClick.AddListener([] { Clear(); });
    AddText(MakeRect("Label", clear, {0, 0}, {1, 1}), "Clear", TextAnchor::MiddleCenter);

    // The list takes the left 62 percent and the detail view the rest. Both stop 32 below the
    // panel's top to leave room for the toolbar.
    RectTransform* view = MakeRect("ScrollView", panel, {0, 0}, {0.62f, 1}, {0, 0}, {0, -kToolbarHeight});
    AddImage(view, kList, true);
    auto* scroll = view->GetGameObject()->AddComponent<Engine::UI::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = Engine::UI::ScrollRect::MovementType::Clamped;
    scroll->scrollSensitivity = 20;
    RectTransform* viewport = MakeRect("Viewport", view, {0, 0}, {1, 1});
    viewport->GetGameObject()->AddComponent<Engine::UI::RectMask2D>();
    scroll->viewport = viewport;
    RectTransform* content = MakeRect("Content", viewport, {0, 1}, {1, 1});
    // Anchored and pivoted at the top, so the content grows downwards as entries are added.
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 0});
    scroll->content = content;
    form->_scrollRect = scroll;
    auto* list = content->GetGameObject()->AddComponent<Framework::UI::DynamicInfinityListRenderTools>();
    list->ColumnCount = 1;
    // The width is the view's, taken when the list is set up.
    list->CellSize = {0, kRowHeight};
    form->_dynamicInfinityListRender = list;

    RectTransform* detail = MakeRect("Detail", panel, {0.62f, 0}, {1, 1}, {4, 0}, {0, -kToolbarHeight});
    AddImage(detail, kDetail);
    RectTransform* info = MakeRect("Text", detail, {0, 0}, {1, 1}, {6, 6}, {-6, -6});
    form->_logInfo = AddText(info, "", TextAnchor::UpperLeft);

    // The row: text, then the error, warning and log icons. It spans the
    // content's width and stands on its cell's lower-left corner.
    RectTransform* row = MakeRect("Row", root, {0, 1}, {1, 1});
    row->SetPivot({0, 0});
    row->SetSizeDelta({0, kRowHeight});
    auto* rowButton = row->GetGameObject()->AddComponent<Engine::UI::Button>();
    rowButton->targetGraphic = AddImage(row, kRow, true);
    AddText(MakeRect("Text", row, {0, 0}, {1, 1}, {24, 2}, {-4, -2}), "", TextAnchor::UpperLeft);
    AddImage(MakeBox("ErrorIcon", row, 7, 5, 10, 10), Color(1, 0.25f, 0.25f, 1));
    AddImage(MakeBox("WarnIcon", row, 7, 5, 10, 10), Color(1, 0.92f, 0.2f, 1));
    AddImage(MakeBox("LogIcon", row, 7, 5, 10, 10), Color(0.63f, 0.63f, 0.63f, 1));
    auto* rowItem = row->GetGameObject()->AddComponent<LogConsoleRow>();
    rowItem->button = rowButton;
    // The template itself must not show up as a row.
    row->GetGameObject()->SetActive(false);
    list->RenderGO = rowItem;

    // Awake runs here: it lists the form, which is how Current finds it, and connects the toggles
    // set above. If consoles are off it destroys the new root instead.
    rootGo->SetActive(true);
    return form;
}

}  // namespace Framework::Logger
