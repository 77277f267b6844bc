/*
 * Shows a long list in a scroll view with just enough row objects to cover the visible part. The
 * content is as tall as all entries together, and Render places the pooled rows at the indices now
 * in view. Scrolling fills only rows that change index, while a new data count refills the visible
 * ones too. InitRendererList and SetDataCount may come in either order, since the count is kept
 * until a scroll view exists.
 */
#include "framework/logger/console/LogRowList.h"

#include <algorithm>
#include <cmath>

namespace Framework::Logger {

using Engine::GameObject;
using Engine::Vector2;
using Engine::UI::RectTransform;

namespace {

RectTransform* RectOf(GameObject* go) {
    return go ? dynamic_cast<RectTransform*>(go->GetTransform()) : nullptr;
}

// Stretched across the parent and hung from its top: row i then sits at y = -i times the row
// height, and the content's y grows as the view scrolls down.
void PlaceAtTop(RectTransform* rt) {
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({1, 1});
    rt->SetPivot({0.5f, 1});
}

}  // namespace

// The listeners capture this object and have to come off before it goes. The row objects are not
// destroyed here.
LogRowList::~LogRowList() {
    if (auto* s = _scroll.Get()) s->onValueChanged.RemoveListener(_scrollListener);
    for (auto& slot : _rows)
        if (auto* go = slot.object.Get())
            if (auto* b = go->GetComponent<Engine::UI::Button>()) b->onClick.RemoveListener(slot.click);
}

void LogRowList::InitRendererList(Engine::UI::ScrollRect* scrollRect, GameObject* rowTemplate,
                                  float rowHeight, RowCallback onCreate, RowCallback onUpdate,
                                  RowCallback onSelect) {
    // Has to run before `_scroll` is replaced, or the old view would keep calling Render.
    if (auto* old = _scroll.Get()) old->onValueChanged.RemoveListener(_scrollListener);
    _scroll = scrollRect;
    _template = rowTemplate;
    // A row must have a height: the visible range is counted in rows.
    _rowHeight = rowHeight > 1 ? rowHeight : 1;
    _onCreate = std::move(onCreate);
    _onUpdate = std::move(onUpdate);
    _onSelect = std::move(onSelect);
    if (!scrollRect) return;
    if (RectTransform* content = scrollRect->content.Get()) PlaceAtTop(content);
    _scrollListener = scrollRect->onValueChanged.AddListener([this](Vector2) { Render(false); });
    SetDataCount(_count);
}

int LogRowList::VisibleRowCount() const {
    auto* s = _scroll.Get();
    RectTransform* view = s ? s->ViewRect() : nullptr;
    float h = view ? view->GetRect().height : 0;
    // The extra row covers a view that cuts rows at both ends: 200 high with rows of 40 gives 5 +
    // 1 = 6, and scrolled by 20 it touches rows 0 to 5.
    return std::max(1, static_cast<int>(std::ceil(h / _rowHeight)) + 1);
}

int LogRowList::FirstVisibleIndex() const {
    auto* s = _scroll.Get();
    RectTransform* content = s ? s->content.Get() : nullptr;
    if (!content) return 0;
    // Pulling past the top gives a negative y, which counts as 0. At y 100 with rows of 40 the
    // first index is 2.
    float y = std::max(0.0f, content->AnchoredPosition().y);
    return static_cast<int>(std::floor(y / _rowHeight));
}

// The pool only grows, so a row's id remains its position in `_rows`.
void LogRowList::EnsureRows(int wanted) {
    auto* s = _scroll.Get();
    RectTransform* content = s ? s->content.Get() : nullptr;
    GameObject* original = _template.Get();
    if (!content || !original) return;
    while (static_cast<int>(_rows.size()) < wanted) {
        GameObject* row = Engine::Object::Instantiate(original, content);
        int id = static_cast<int>(_rows.size());
        row->SetName("item_" + std::to_string(id));
        if (RectTransform* rt = RectOf(row)) {
            PlaceAtTop(rt);
            rt->SetSizeDelta({0, _rowHeight});
        }
        RowSlot slot;
        slot.object = row;
        if (auto* button = row->GetComponent<Engine::UI::Button>()) {
            // Captures the id, not the slot's address, which changes when the vector grows. The
            // data index is read at the click, as scrolling gives the row new ones.
            slot.click = button->onClick.AddListener([this, id] {
                const RowSlot& me = _rows[static_cast<std::size_t>(id)];
                if (me.index >= 0 && _onSelect) _onSelect(me.index, me.object.Get());
            });
        }
        _rows.push_back(std::move(slot));
        row->SetActive(false);
        if (_onCreate) _onCreate(id, row);
    }
}

void LogRowList::SetDataCount(int count) {
    // A negative count is taken as empty.
    _count = std::max(0, count);
    auto* s = _scroll.Get();
    if (!s) return;
    if (RectTransform* content = s->content.Get())
        content->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                           static_cast<float>(_count) * _rowHeight);
    Render(true);
}

void LogRowList::Render(bool refill) {
    if (!_scroll.Get()) return;
    EnsureRows(std::min(VisibleRowCount(), std::max(_count, 0)));
    // Keeps the start inside a list that has shrunk: scrolled to 50 with 10 entries left, it
    // becomes 9.
    int first = std::min(FirstVisibleIndex(), std::max(0, _count - 1));
    int shown = std::min(VisibleRowCount(), static_cast<int>(_rows.size()));
    // Rows that keep their index keep their content; the others take the free indices.
    std::vector<bool> taken(static_cast<std::size_t>(shown), false);
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        int idx = _rows[i].index;
        // With six rows shown and the first index going from 2 to 3, rows 3 to 7 stay and the row
        // of index 2 is freed; the loop below gives it index 8. A second row with the same index
        // is freed too.
        if (idx >= first && idx < first + shown && idx < _count &&
            !taken[static_cast<std::size_t>(idx - first)]) {
            taken[static_cast<std::size_t>(idx - first)] = true;
            if (refill && _onUpdate) _onUpdate(idx, _rows[i].object.Get());
        } else {
            free.push_back(i);
        }
    }
    std::size_t next = 0;
    for (int k = 0; k < shown; ++k) {
        int idx = first + k;
        if (taken[static_cast<std::size_t>(k)] || idx >= _count || next >= free.size()) continue;
        RowSlot& slot = _rows[free[next++]];
        slot.index = idx;
        GameObject* row = slot.object.Get();
        if (!row) continue;
        if (RectTransform* rt = RectOf(row))
            rt->SetAnchoredPosition({0, -static_cast<float>(idx) * _rowHeight});
        row->SetActive(true);
        if (_onUpdate) _onUpdate(idx, row);
    }
    // Rows left over are hidden with index -1, which makes their click handler do nothing and
    // leaves them free for the next pass.
    for (; next < free.size(); ++next) {
        RowSlot& slot = _rows[free[next]];
        slot.index = -1;
        if (GameObject* row = slot.object.Get()) row->SetActive(false);
    }
}

}  // namespace Framework::Logger
