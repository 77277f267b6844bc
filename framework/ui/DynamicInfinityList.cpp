/*
 * Shows a long scrolling list with a small pool of item objects. InitRendererList sizes the pool
 * from the viewport, SetDataCount lays out one rectangle per entry and sizes the content, and
 * UpdateRender then moves items from cells that left the viewport to cells that entered it. Init
 * has to come first, because the content and viewport size used by the other steps are read there.
 * An Index of -1 marks an item as free. Derived lists reuse an existing pool or fly items in, and
 * a coroutine scrolls to a given entry.
 */
#include "framework/ui/DynamicInfinityList.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "framework/ui/UITweens.h"

namespace Framework::UI {

using Engine::Vector2;
using Engine::Vector3;
using Engine::UI::RectTransform;

// ---------------------------------------------------------------- item

void DynamicInfinityItem::Init(DynamicItemHandler select, DynamicItemHandler updater) {
    // Ends in Hide, so an item starts out free whatever it showed before.
    OnSelectHandler = std::move(select);
    OnUpdateDataHandler = std::move(updater);
    Hide();
}

void DynamicInfinityItem::SetData(int index) {
    // Index is set before any handler runs, so handlers can read it from the item. The update
    // handler fills the item before it is activated. Followers get a 1-based number: entry 0
    // reaches OnUpdateDataHandler as 0 and the followers as 1.
    Index = index;
    if (OnUpdateDataHandler) OnUpdateDataHandler(index, this);
    OnIndexChange.Invoke(index);
    GetGameObject()->SetActive(true);
    OnRenderer();
    // Indexed: a follower may add components while it hears the change.
    const auto& comps = GetGameObject()->Components();
    for (std::size_t i = 0; i < comps.size(); ++i)
        if (auto* follower = dynamic_cast<IDynamicInfinityItem*>(comps[i].get()))
            follower->OnIndexChange(index + 1);
}

void DynamicInfinityItem::Hide() {
    // No cell has index -1, so Recycle sees the item as not visible and free to take.
    Index = -1;
    GetGameObject()->SetActive(false);
}

void DynamicInfinityItem::Select(bool isOn) {
    // The select handler hears only a switch to on, while OnSelected and the followers are
    // notified for both states. IsOn is written first so that they can read the new state.
    IsOn = isOn;
    if (isOn && OnSelectHandler) OnSelectHandler(Index, this);
    NotifySelected();
}

void DynamicInfinityItem::Select() {
    // Runs the handler and the notifications without touching IsOn.
    if (OnSelectHandler) OnSelectHandler(Index, this);
    NotifySelected();
}

void DynamicInfinityItem::NotifySelected() {
    OnSelected.Invoke();
    const auto& comps = GetGameObject()->Components();
    for (std::size_t i = 0; i < comps.size(); ++i)
        if (auto* follower = dynamic_cast<IDynamicInfinityItem*>(comps[i].get())) follower->OnSelected();
}

RectTransform* DynamicInfinityItem::Rect() const {
    // Null when the item's transform is not a RectTransform; callers check for it and then skip
    // the placement.
    return dynamic_cast<RectTransform*>(GetTransform());
}

void DynamicInfinityItem::OnDestroy() {
    // Drops the callbacks together with whatever they captured.
    OnSelectHandler = nullptr;
    OnUpdateDataHandler = nullptr;
}

// ---------------------------------------------------------------- list

DynamicRect DynamicInfinityListRender::CellRect(int i) const {
    // Entries fill row by row, and y is the cell's lower edge, negative because rows run
    // downwards. With 2 columns, cell height 100 and spacing 10, entry 5 is in column 1 of row 2
    // and its y is -110 * 2 - 100 = -320.
    int c = i % ColumnCount;
    int r = i / ColumnCount;
    return DynamicRect(GetBlockSizeX() * static_cast<float>(c),
                       -GetBlockSizeY() * static_cast<float>(r) - CellSize.y, CellSize.x, CellSize.y);
}

Vector3 DynamicInfinityListRender::CellPosition(int i) const {
    DynamicRect r = CellRect(i);
    return {r.Rect.x, r.Rect.y, 0};
}

bool DynamicInfinityListRender::Prepare() {
    // The refusals all come before the first member is written, so a failed call leaves the list
    // as it was and can be repeated.
    auto refuse = [this](const std::string& why) {
        Engine::Console::LogError("InitRendererList refused on " + Name() + ": " + why);
        return false;
    };
    // Both values are divisors later on: the column count in CellRect, the row height in the pool
    // size and in Recycle. The negated test for the height also refuses NaN.
    if (ColumnCount < 1) return refuse("ColumnCount " + std::to_string(ColumnCount) + " is below 1");
    if (!(GetBlockSizeY() > 0)) return refuse("a row (CellSize.y + SpacingSize.y) must be higher than 0");
    auto* content = dynamic_cast<RectTransform*>(GetTransform());
    auto* viewport = content ? dynamic_cast<RectTransform*>(content->Parent()) : nullptr;
    if (!viewport) return refuse("the list must sit on a content rectangle under a viewport rectangle");
    mRectTransformContainer = content;
    // Canvas sizes and layout rebuilds pending from this frame first, so the
    // pool is sized for the viewport as it will be drawn.
    Engine::UI::Canvas::ForceUpdateCanvases();
    Engine::Rect view = viewport->GetRect();
    mMaskSize = {view.width, view.height};
    Engine::Transform* holder = viewport->Parent();
    // The scroll view is looked up on the viewport's parent and may be missing; ApplyDataCount
    // then just leaves scrolling alone.
    mScrollRect = holder ? holder->GetGameObject()->GetComponent<Engine::UI::ScrollRect>() : nullptr;
    // The added row covers a viewport that cuts a row at both ends. A viewport of 500 with rows of
    // 110 gives ceil(4.55 + 1) = 6 rows, so 12 items in 2 columns.
    mRendererCount = ColumnCount * static_cast<int>(std::ceil(mMaskSize.y / GetBlockSizeY() + 1.0f));
    return true;
}

void DynamicInfinityListRender::SetUpItem(DynamicInfinityItem* item, int i,
                                          const DynamicItemHandler& onSelect,
                                          const DynamicItemHandler& onUpdate,
                                          const DynamicItemHandler& onCreate) {
    Engine::Transform* t = item->GetTransform();
    // Local values are kept on reparenting and then rotation and scale are reset, so neither the
    // template nor an earlier use of the item affects them.
    t->SetParent(GetTransform(), false);
    t->SetLocalRotation(Engine::Quaternion::Identity());
    t->SetLocalScale(Vector3::One());
    item->GetGameObject()->SetLayer(GetGameObject()->Layer());
    // Id is the 1-based place in the pool; unlike Index it does not change when the item is
    // recycled.
    item->Id = i + 1;
    item->Init(onSelect, onUpdate);
    // Runs after Init, so the callback sees the item hidden, with its Id set and no entry yet.
    if (onCreate) onCreate(item->Id, item);
    if (RectTransform* rt = item->Rect()) rt->SetAnchoredPosition3D(CellPosition(i));
}

bool DynamicInfinityListRender::InitRendererList(DynamicItemHandler onSelect, DynamicItemHandler onUpdate,
                                                 DynamicItemHandler onCreate) {
    // A repeated call succeeds without doing anything; the handlers passed to it are dropped.
    if (mHasInited) return true;
    if (!RenderGO) {
        Engine::Console::LogError("InitRendererList refused on " + Name() + ": RenderGO is not set");
        return false;
    }
    if (!Prepare()) return false;
    _onSelect = std::move(onSelect);
    _onUpdate = std::move(onUpdate);
    mList_items.reserve(static_cast<std::size_t>(mRendererCount));
    for (int i = 0; i < mRendererCount; ++i) {
        auto* item = Engine::Object::Instantiate(RenderGO.Get(), GetTransform());
        if (!item) continue;
        mList_items.emplace_back(item);
        SetUpItem(item, i, _onSelect, _onUpdate, onCreate);
    }
    // Reserved here because Recycle refills this list while scrolling.
    _inOverlaps.reserve(static_cast<std::size_t>(mRendererCount) * 2);
    _keptIndexes.reserve(mList_items.size());
    mHasInited = true;
    return true;
}

void DynamicInfinityListRender::SetDataCount(int count) {
    // Lays out every cell again and frees all items, so the list stays empty until the next
    // UpdateRender, which then fills each visible cell anew.
    count = std::max(0, count);
    _allDynamicRect.resize(static_cast<std::size_t>(count));
    // CellRect divides by ColumnCount, so with fewer than one column the cells keep their default
    // rectangles.
    if (ColumnCount >= 1)
        for (int i = 0; i < count; ++i)
            _allDynamicRect[static_cast<std::size_t>(i)] = CellRect(i);
    // Remembered so that ResizeDataCount can tell whether the existing rectangles still hold.
    _cellsLayout = {CellSize, SpacingSize, ColumnCount};
    ApplyDataCount();
    for (auto& ref : mList_items)
        if (DynamicInfinityItem* item = ref.Get()) item->Hide();
}

void DynamicInfinityListRender::ResizeDataCount(int count) {
    count = std::max(0, count);
    // Cells already laid out with the current settings are kept: a list that
    // grows at its end lays out only the new ones. Other settings move every
    // cell, so nothing is kept.
    const Layout now{CellSize, SpacingSize, ColumnCount};
    if (!(now == _cellsLayout)) {
        SetDataCount(count);
        return;
    }
    // When the list shrinks, from is above count and the loop lays out nothing.
    const std::size_t from = _allDynamicRect.size();
    _allDynamicRect.resize(static_cast<std::size_t>(count));
    if (ColumnCount >= 1)
        for (int i = static_cast<int>(from); i < count; ++i)
            _allDynamicRect[static_cast<std::size_t>(i)] = CellRect(i);
    ApplyDataCount();
    // Items whose entry still exists keep their content. Going from 20 entries to 15 frees only
    // items showing 15 or higher; free items have -1 and are passed over.
    for (auto& ref : mList_items)
        if (DynamicInfinityItem* item = ref.Get(); item && item->Index >= count) item->Hide();
}

void DynamicInfinityListRender::ApplyDataCount() {
    const int count = AllItemCount();
    RectTransform* content = mRectTransformContainer.Get();
    if (content && ColumnCount >= 1) {
        // Rounds up so that a partly filled last row counts: 11 entries in 3 columns give (11 + 2)
        // / 3 = 4 rows.
        int rows = (count + ColumnCount - 1) / ColumnCount;
        float height = GetBlockSizeY() * static_cast<float>(rows);
        content->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
        // Scrolling is off while the content fits: 4 rows of 110 are 440, which a viewport of 500
        // shows whole.
        if (auto* scroll = mScrollRect.Get()) scroll->vertical = height > mMaskSize.y;
    }
    // The viewport in content coordinates with the content at its top; Recycle later shifts only
    // y.
    mRectMask = DynamicRect(0, -mMaskSize.y, mMaskSize.x, mMaskSize.y);
}

void DynamicInfinityListRender::RefreshRender() {
    if (!mHasInited) return;
    _keptIndexes.clear();
    for (auto& ref : mList_items) {
        DynamicInfinityItem* item = ref.Get();
        // A destroyed item still adds a -1, which keeps these positions in step with mList_items
        // for the comparison below.
        _keptIndexes.push_back(item ? item->Index : -1);
    }
    UpdateRender();
    // An item the step freed and gave another entry was filled by it; one that
    // kept its entry was not.
    for (std::size_t i = 0; i < mList_items.size() && i < _keptIndexes.size(); ++i) {
        DynamicInfinityItem* item = mList_items[i].Get();
        if (item && item->Index >= 0 && item->Index == _keptIndexes[i]) item->SetData(item->Index);
    }
}

void DynamicInfinityListRender::UpdateRender() {
    if (!mHasInited) return;
    Recycle();
}

int DynamicInfinityListRender::Recycle() {
    RectTransform* content = mRectTransformContainer.Get();
    if (!content) return 0;
    // Scrolling down raises the content's y, which moves the window down in content coordinates.
    // With a viewport of 500 and the content at 220 it spans -720 to -220.
    mRectMask.Rect.y = -mMaskSize.y - content->AnchoredPosition().y;

    // Cells sit on a regular grid, so only the rows around the viewport can
    // overlap it: those are tested, one row of margin on each side.
    _inOverlaps.clear();
    const int count = AllItemCount();
    if (count > 0) {
        const float block = GetBlockSizeY();
        const float top = mRectMask.Rect.YMax(), bottom = mRectMask.Rect.YMin();
        const int rows = (count + ColumnCount - 1) / ColumnCount;
        // Row r spans [-block * r - height, -block * r].
        // Bounded before the cast: a content flung far away (or NaN) must not overflow an int.
        auto row = [rows](float r) {
            // The negated comparisons send NaN to -1. An out-of-range position leaves one row to
            // test: -1 for both bounds gives row 0, rows for both gives the last row.
            if (!(r > -1.0f)) return -1;
            if (!(r < static_cast<float>(rows))) return rows;
            return static_cast<int>(r);
        };
        // For the window -720 to -220, cell height 100 and block 110, first is floor(1.09) - 1 = 0
        // and last is ceil(6.55) + 1 = 8, if there are that many rows. The overlap test then
        // leaves rows 2 to 6.
        int first = std::max(0, row(std::floor((-top - CellSize.y) / block)) - 1);
        int last = std::min(rows - 1, row(std::ceil(-bottom / block)) + 1);
        for (int r = first; r <= last; ++r) {
            // The last row may be short: 11 entries in 3 columns end it after entry 10.
            int end = std::min(count, (r + 1) * ColumnCount);
            for (int i = r * ColumnCount; i < end; ++i) {
                const DynamicRect& cell = _allDynamicRect[static_cast<std::size_t>(i)];
                // Cells are added in ascending index order, which the binary search in visible
                // depends on.
                if (cell.Overlaps(mRectMask)) _inOverlaps.emplace_back(i, cell);
            }
        }
    }
    auto visible = [this](int index) {
        auto it = std::lower_bound(_inOverlaps.begin(), _inOverlaps.end(), index,
                                   [](const auto& e, int v) { return e.first < v; });
        return it != _inOverlaps.end() && it->first == index;
    };

    // Items are freed before any are handed out, because the pool has little more than what fits
    // the viewport; the cells entering it need the items of those that left.
    for (auto& ref : mList_items) {
        DynamicInfinityItem* item = ref.Get();
        if (item && !visible(item->Index)) item->Hide();
    }

    int placed = 0;
    for (const auto& [index, cell] : _inOverlaps) {
        bool shown = false;
        for (auto& ref : mList_items) {
            DynamicInfinityItem* item = ref.Get();
            if (item && item->Index == index) {
                // A cell that already has its item is left alone, so plain scrolling does not run
                // the update handler for it again.
                shown = true;
                break;
            }
        }
        if (shown) continue;
        DynamicInfinityItem* free = nullptr;
        for (auto& ref : mList_items) {
            DynamicInfinityItem* item = ref.Get();
            if (item && item->Index == -1) {
                free = item;
                break;
            }
        }
        // Reached when more cells overlap the viewport than the pool has live items, for instance
        // after some were destroyed elsewhere.
        if (!free) throw std::runtime_error("Error：GetNullDynmicItem");
        free->DRect = cell;
        // Placed before SetData activates the item, so it does not appear at its old position. The
        // ordinal counts only cells filled in this pass; the fly-in list takes its timing from it.
        PlaceItem(free, cell, placed++);
        free->SetData(index);
    }
    return placed;
}

void DynamicInfinityListRender::PlaceItem(DynamicInfinityItem* item, const DynamicRect& cell, int) {
    if (RectTransform* rt = item->Rect()) rt->SetAnchoredPosition3D({cell.Rect.x, cell.Rect.y, 0});
}

std::vector<DynamicInfinityItem*> DynamicInfinityListRender::Items() const {
    std::vector<DynamicInfinityItem*> out;
    // Destroyed items are left out, so the result can be shorter than the pool.
    out.reserve(mList_items.size());
    for (auto& ref : mList_items)
        if (DynamicInfinityItem* item = ref.Get()) out.push_back(item);
    return out;
}

Vector2 DynamicInfinityListRender::LocateTarget(int index) const {
    RectTransform* content = mRectTransformContainer.Get();
    if (!content || ColumnCount < 1) return {};
    const int count = AllItemCount();
    // For 10 entries in 2 columns with a pool of 10, the index is capped at 10 + 2 - 10 + 2 = 4.
    // The integer division below then takes the start of its row: row 2, y 220 with rows of 110.
    int a = std::max(0, std::min(index, count + 2 - mRendererCount + ColumnCount));
    float y = GetBlockSizeY() * static_cast<float>(a / ColumnCount);
    // The item-unit clamp above can still reach past the content's end (10
    // entries in 2 columns: 220 where the content scrolls at most 150).
    float maxY = std::max(0.0f, content->GetRect().height - mMaskSize.y);
    return {content->AnchoredPosition().x, std::clamp(y, 0.0f, maxY)};
}

void DynamicInfinityListRender::LocateRenderItemAtIndex(int index, float delay) {
    StartLocate(index, delay, {});
}

void DynamicInfinityListRender::StartLocate(int index, float delay, std::function<void()> onArrive) {
    // An index out of range is ignored: a scroll already running goes on, and onArrive is not
    // called.
    if (index < 0 || index > AllItemCount() - 1) return;
    RectTransform* content = mRectTransformContainer.Get();
    if (!content) return;
    // Two routines writing the position each frame would fight, and the older
    // one could end last and win.
    if (m_Coroutine.IsRunning()) StopCoroutine(m_Coroutine);
    // Start and target are fixed here, so entries added while the routine runs do not change where
    // it ends.
    m_Coroutine = StartCoroutine(
        LocateRoutine(content->AnchoredPosition(), LocateTarget(index), delay, std::move(onArrive)));
}

Engine::Routine DynamicInfinityListRender::LocateRoutine(Vector2 start, Vector2 target, float delay,
                                                         std::function<void()> onArrive) {
    // Even a delay of 0 takes effect only at the end of a frame, not inside the call.
    co_await Engine::WaitForEndOfFrame{};
    float passed = 0;
    for (;;) {
        // Looked up again after each wait, since the content may have been destroyed meanwhile;
        // the routine then ends without calling onArrive.
        RectTransform* content = mRectTransformContainer.Get();
        if (!content) co_return;
        passed += Engine::Time::DeltaTime();
        // Being below delay also means that delay is above 0, so the division is defined. With a
        // delay of 0.5, 0.2 seconds passed puts the content 40% of the way.
        if (passed < delay) {
            content->SetAnchoredPosition(Vector2::Lerp(start, target, passed / delay));
            co_await Engine::WaitForEndOfFrame{};
            continue;
        }
        // The callback runs before the last step to the exact target. It may destroy the content,
        // hence the second lookup.
        if (onArrive) onArrive();
        if ((content = mRectTransformContainer.Get())) content->SetAnchoredPosition(target);
        co_return;
    }
}

// ---------------------------------------------------------------- reusable pool

bool DynamicInfinityListRenderTools::InitRendererList(DynamicItemHandler onSelect,
                                                      DynamicItemHandler onUpdate,
                                                      DynamicItemHandler onCreate) {
    if (mList_items.empty())
        return DynamicInfinityListRender::InitRendererList(std::move(onSelect), std::move(onUpdate),
                                                           std::move(onCreate));
    if (mHasInited) return true;
    // References to destroyed items go first, so that the size compared with mRendererCount below
    // counts only live ones.
    std::erase_if(mList_items, [](const auto& ref) { return !ref; });
    if (!Prepare()) return false;
    _onSelect = std::move(onSelect);
    _onUpdate = std::move(onUpdate);
    // A pool smaller than the new size (a taller viewport) gets the missing
    // items made; items beyond it stay in the pool, free.
    for (int i = static_cast<int>(mList_items.size()); i < mRendererCount && RenderGO; ++i) {
        auto* item = Engine::Object::Instantiate(RenderGO.Get(), GetTransform());
        if (item) mList_items.emplace_back(item);
    }
    for (std::size_t i = 0; i < mList_items.size(); ++i) {
        DynamicInfinityItem* item = mList_items[i].Get();
        // Surplus items get no new parent, Id or onCreate call, but they do need the current
        // handlers, because Recycle searches the whole pool for a free item.
        if (static_cast<int>(i) < mRendererCount)
            SetUpItem(item, static_cast<int>(i), _onSelect, _onUpdate, onCreate);
        else
            item->Init(_onSelect, _onUpdate);
    }
    _keptIndexes.reserve(mList_items.size());
    mHasInited = true;
    return true;
}

// ---------------------------------------------------------------- fly-in list

void UIScorllViewMoveRender::UpdateRender(bool isMoveState) {
    if (!mHasInited) return;
    // Refused while tweens are still running, so an item in flight is not recycled to another
    // cell.
    if (curMoveState && count > 0) {
        Engine::Console::LogError("正在进行动画播放无法滑动");
        return;
    }
    curMoveState = isMoveState;
    // The mask and the scroll lock are in place before Recycle creates the first tween.
    if (curMoveState) BeginMoveState();
    Recycle();
    // No fly-in started: nothing would ever end the move state and unlock input.
    if (curMoveState && count == 0) EndMoveState();
}

void UIScorllViewMoveRender::BeginMoveState() {
    if (auto* mask = maskObj.Get()) mask->SetActive(true);
    if (auto* scroll = scrollRect.Get()) scroll->SetEnabled(false);
}

void UIScorllViewMoveRender::EndMoveState() {
    if (auto* mask = maskObj.Get()) mask->SetActive(false);
    if (auto* scroll = scrollRect.Get()) scroll->SetEnabled(true);
    // From here on PlaceItem puts items straight into their cells again.
    curMoveState = false;
}

void UIScorllViewMoveRender::PlaceItem(DynamicInfinityItem* item, const DynamicRect& cell, int ordinal) {
    RectTransform* rt = item->Rect();
    if (!curMoveState || !rt) {
        DynamicInfinityListRender::PlaceItem(item, cell, ordinal);
        return;
    }
    Vector3 end{cell.Rect.x, cell.Rect.y, 0};
    // A vertical list starts the item two viewport heights below its cell, the other kind one
    // viewport width to the left. With a viewport of 500, a cell at y -320 is entered from -1320.
    Vector3 from = isVertical ? end - Vector3{0, 2 * mMaskSize.y, 0} : end - Vector3{mMaskSize.x, 0, 0};
    rt->SetAnchoredPosition3D(from);
    // Timed by the place in this render, not by the data index: item 1000
    // would otherwise take 100 s with input blocked.
    float duration = static_cast<float>(ordinal) * 0.1f + 0.1f;
    ++count;
    // OnKill runs once however the tween ends (arrived, or its item destroyed),
    // so the count always comes back down.
    UITweens::AnchorPos3D(rt, end, duration)->OnKill([self = Engine::Ref<UIScorllViewMoveRender>(this)] {
        // The tween may outlive the list, so the callback holds an engine reference and checks it
        // instead of using a bare pointer.
        UIScorllViewMoveRender* list = self.Get();
        if (!list || list->count <= 0) return;
        // The last tween to end unlocks the input.
        if (--list->count == 0) list->EndMoveState();
    });
}

void UIScorllViewMoveRender::LocateRenderItemAtIndex(int index, float delay, std::function<void()> callBack) {
    StartLocate(index, delay, std::move(callBack));
}

// ---------------------------------------------------------------- samples

void DynamicItem::Awake() {
    // The listener captures this, so OnDestroy has to remove it before the item goes; the button
    // may live on.
    if (auto* b = button.Get())
        _listener = b->onClick.AddListener([this] { Engine::Console::Log("Click" + std::to_string(Index)); });
}

void DynamicItem::OnDestroy() {
    if (auto* b = button.Get()) b->onClick.RemoveListener(_listener);
    DynamicInfinityItem::OnDestroy();
}

void DynamicItem::OnRenderer() {
    // SetData calls this after setting Index, so the label shows the 0-based entry number.
    if (auto* t = text.Get()) t->SetText(std::to_string(Index));
}

void SetLoopList::Start() {
    auto* list = GetComponent<DynamicInfinityListRender>();
    if (!list) return;
    // No update handler is passed; the items write their own content in OnRenderer.
    list->InitRendererList(
        [](int, DynamicInfinityItem* item) { Engine::Console::Log("ON Select" + item->Name()); }, {});
    list->SetDataCount(dataCount);
    // The first fill is done by hand, since the scroll listener added below runs only once the
    // position changes.
    list->UpdateRender();
    if (auto* scroll = list->ScrollView())
        scroll->onValueChanged.AddListener(
            [list = Engine::Ref<DynamicInfinityListRender>(list)](Engine::Vector2) {
                // The scroll view can outlive the list, so the reference is checked at each
                // change.
                if (auto* l = list.Get()) l->UpdateRender();
            });
}

}  // namespace Framework::UI
