#pragma once
// Virtualised lists and grids: any number of data entries shown by a small,
// fixed pool of item objects. The list lays entries out on a grid of equal
// cells, works out which cells the viewport shows, and hands each visible
// data index to a pooled item; its owner fills the item in the update
// callback. Items that scroll out are freed and reused for those coming in.
//
// Object layout: the list sits on the scroll view's content rectangle; the
// content's parent is the viewport (its rectangle is the visible size); the
// viewport's parent carries the ScrollRect. Content coordinates have their
// origin at the content's top-left corner with y up, so cells lie at negative
// y; an item's anchored position is its cell's (x, y), so item templates are
// anchored at the content's top-left with their pivot at their bottom-left.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Serialization.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/ui/IDynamicInfinityItem.h"

namespace Framework::UI {

// One cell rectangle (x, y, width, height).
struct DynamicRect {
    Engine::Rect Rect;
    DynamicRect() = default;
    DynamicRect(float x, float y, float w, float h) : Rect(x, y, w, h) {}
    // Each one's maximum exceeds the other's minimum on both axes: rectangles
    // that only touch do not overlap.
    bool Overlaps(const DynamicRect& o) const { return Rect.Overlaps(o.Rect); }
};

class DynamicInfinityItem;
// (data index, item); the index counts from 0.
using DynamicItemHandler = std::function<void(int, DynamicInfinityItem*)>;

// The pooled item. Free: Index -1 and inactive; showing: Index >= 0 and active.
class DynamicInfinityItem : public Engine::MonoBehaviour {
public:
    int Id = 0;      // number in its pool, from 1
    int Index = -1;  // data index shown; -1 when free
    bool IsOn = false;
    DynamicRect DRect;
    DynamicItemHandler OnSelectHandler;
    DynamicItemHandler OnUpdateDataHandler;
    // Open to any subscriber.
    Engine::Event<> OnSelected;
    Engine::Event<int> OnIndexChange;

    // Sets both callbacks and frees the item.
    void Init(DynamicItemHandler select, DynamicItemHandler updater);
    // Shows entry `index`: the update callback and the index subscribers (from
    // 0), then activation and OnRenderer, then the IDynamicInfinityItem
    // components of this object (from 1).
    void SetData(int index);
    void Hide();
    // isOn: the select callback; either way the selection notifications.
    void Select(bool isOn);
    // The select callback whatever IsOn, then the notifications.
    void Select();
    // Redraw step of subclasses.
    virtual void OnRenderer() {}

    Engine::UI::RectTransform* Rect() const;

    EMBER_COMPONENT(DynamicInfinityItem, "Framework.UI.DynamicInfinityItem");

protected:
    void OnDestroy() override;

private:
    void NotifySelected();
};

class DynamicInfinityListRender : public Engine::MonoBehaviour {
public:
    // Set on the template.
    Engine::Vector2 CellSize;
    Engine::Vector2 SpacingSize;
    int ColumnCount = 1;
    Engine::Ref<DynamicInfinityItem> RenderGO;

    // Sets the pool up, once. Refused with an error (false) when ColumnCount
    // is below 1, a row is not higher than 0 (cell + spacing), the item
    // template is missing, or the content/viewport layout is not there.
    virtual bool InitRendererList(DynamicItemHandler onSelect, DynamicItemHandler onUpdate,
                                  DynamicItemHandler onCreate = {});
    // count entries (below 0: none); every item is freed.
    void SetDataCount(int count);
    void RefreshDataProvider() { SetDataCount(AllItemCount()); }
    // As SetDataCount, but items showing an entry that is still in the data
    // keep it (they stay active and in place); only the others are freed. For
    // data that changes in place or grows at its end (a log that follows its
    // newest line): re-render with RefreshRender.
    void ResizeDataCount(int count);
    // The recycling step (UpdateRender), after which the items that kept
    // their entry are filled again, as its data may have changed. Items
    // placed by the step are filled once.
    void RefreshRender();
    // Assigns items to the visible cells; the owner calls it after
    // SetDataCount and whenever the content has scrolled. Throws
    // "Error：GetNullDynmicItem" when more cells are visible than items are free.
    virtual void UpdateRender();
    // Scrolls so that the row of index comes to the top over delay seconds,
    // never past the content's end. A new locate stops the running one.
    void LocateRenderItemAtIndex(int index, float delay);
    void LocateRenderItemAtTarget(int index, float delay) { LocateRenderItemAtIndex(index, delay); }

    std::vector<DynamicInfinityItem*> Items() const;
    int AllItemCount() const { return static_cast<int>(_allDynamicRect.size()); }
    float GetBlockSizeX() const { return CellSize.x + SpacingSize.x; }
    float GetBlockSizeY() const { return CellSize.y + SpacingSize.y; }

    // State, for owners and tests.
    bool HasInited() const { return mHasInited; }
    int RendererCount() const { return mRendererCount; }
    Engine::Vector2 MaskSize() const { return mMaskSize; }
    bool IsLocating() const { return m_Coroutine.IsRunning(); }
    // Where a locate of index would scroll the content to (its anchored position).
    Engine::Vector2 LocateTarget(int index) const;
    Engine::UI::RectTransform* Content() const { return mRectTransformContainer.Get(); }
    Engine::UI::ScrollRect* ScrollView() const { return mScrollRect.Get(); }

    EMBER_COMPONENT(DynamicInfinityListRender, "Framework.UI.DynamicInfinityListRender",
                    EMBER_FIELD(CellSize), EMBER_FIELD(SpacingSize), EMBER_FIELD(ColumnCount),
                    EMBER_FIELD(RenderGO));

protected:
    // Steps 2 to 5 of the recycling step. Returns how many items it placed.
    int Recycle();
    // Places a newly assigned item at its cell; `ordinal` counts the items
    // placed in this render from 0.
    virtual void PlaceItem(DynamicInfinityItem* item, const DynamicRect& cell, int ordinal);
    // Measures the layout and checks the settings; false (logged) when refused.
    bool Prepare();
    void SetUpItem(DynamicInfinityItem* item, int i, const DynamicItemHandler& onSelect,
                   const DynamicItemHandler& onUpdate, const DynamicItemHandler& onCreate);
    Engine::Vector3 CellPosition(int i) const;
    DynamicRect CellRect(int i) const;
    // Content height, viewport rectangle and scroll switch for the current count.
    void ApplyDataCount();
    void StartLocate(int index, float delay, std::function<void()> onArrive);
    Engine::Routine LocateRoutine(Engine::Vector2 start, Engine::Vector2 target, float delay,
                                  std::function<void()> onArrive);

    int mRendererCount = 0;
    Engine::Vector2 mMaskSize;
    DynamicRect mRectMask;
    Engine::Ref<Engine::UI::ScrollRect> mScrollRect;
    Engine::Ref<Engine::UI::RectTransform> mRectTransformContainer;
    std::vector<Engine::Ref<DynamicInfinityItem>> mList_items;
    std::vector<DynamicRect> _allDynamicRect;
    // The visible cells, by ascending data index (kept between renders so a
    // render allocates nothing).
    std::vector<std::pair<int, DynamicRect>> _inOverlaps;
    // The grid settings the cells of _allDynamicRect were laid out with.
    struct Layout {
        Engine::Vector2 cell, spacing;
        int columns = 0;
        bool operator==(const Layout&) const = default;
    } _cellsLayout;
    // The entry each item showed before a refresh (kept between refreshes).
    std::vector<int> _keptIndexes;
    bool mHasInited = false;
    Engine::Coroutine m_Coroutine;
    DynamicItemHandler _onSelect, _onUpdate;
};

// A list whose pool can be set up again after Clear(), with new callbacks,
// reusing the items it already made.
class DynamicInfinityListRenderTools : public DynamicInfinityListRender {
public:
    bool InitRendererList(DynamicItemHandler onSelect, DynamicItemHandler onUpdate,
                          DynamicItemHandler onCreate = {}) override;
    void Clear() { mHasInited = false; }

    EMBER_COMPONENT(DynamicInfinityListRenderTools, "Framework.UI.DynamicInfinityListRenderTools",
                    EMBER_BASE(DynamicInfinityListRender));
};

// A list whose items fly into place in a move-state render, with input
// blocked (maskObj on, the scroll view off) until the last one has arrived.
class UIScorllViewMoveRender : public DynamicInfinityListRender {
public:
    Engine::Ref<Engine::GameObject> maskObj;
    Engine::Ref<Engine::UI::ScrollRect> scrollRect;
    bool isVertical = true;

    // Refused (logged "正在进行动画播放无法滑动") while a fly-in is under way.
    void UpdateRender(bool isMoveState);
    void UpdateRender() override { UpdateRender(false); }
    // As the list's, running callBack on arrival, just before the final position is set.
    void LocateRenderItemAtIndex(int index, float delay, std::function<void()> callBack = {});
    void LocateRenderItemAtTarget(int index, float delay, std::function<void()> callBack = {}) {
        LocateRenderItemAtIndex(index, delay, std::move(callBack));
    }

    int FlyInCount() const { return count; }
    bool CurMoveState() const { return curMoveState; }

    EMBER_COMPONENT(UIScorllViewMoveRender, "Framework.UI.UIScorllViewMoveRender",
                    EMBER_BASE(DynamicInfinityListRender), EMBER_FIELD(maskObj), EMBER_FIELD(scrollRect),
                    EMBER_FIELD(isVertical));

protected:
    void PlaceItem(DynamicInfinityItem* item, const DynamicRect& cell, int ordinal) override;

private:
    void BeginMoveState();
    void EndMoveState();
    int count = 0;
    bool curMoveState = false;
};

// Sample item: shows its index in a text and logs "Click" + index when its
// button is clicked.
class DynamicItem : public DynamicInfinityItem {
public:
    Engine::Ref<Engine::UI::Text> text;
    Engine::Ref<Engine::UI::Button> button;
    void OnRenderer() override;
    EMBER_COMPONENT(DynamicItem, "Framework.UI.DynamicItem", EMBER_FIELD(text), EMBER_FIELD(button));

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::uint64_t _listener = 0;
};

// Sample owner: sets up the list on the same object and logs "ON Select" +
// the item when an item is selected.
class SetLoopList : public Engine::MonoBehaviour {
public:
    int dataCount = 0;
    EMBER_COMPONENT(SetLoopList, "Framework.UI.SetLoopList", EMBER_FIELD(dataCount));

protected:
    void Start() override;
};

}  // namespace Framework::UI
