#pragma once
// The console's list of rows: a fixed-height vertical list over a scroll view
// that keeps only as many row objects as the viewport shows (plus one) and
// re-fills them as the view moves. The content is sized to the data count.
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"

namespace Framework::Logger {

class LogRowList {
public:
    // (id, row) for onCreate; (data index, row) for onUpdate and onSelect.
    using RowCallback = std::function<void(int, Engine::GameObject*)>;

    LogRowList() = default;
    LogRowList(const LogRowList&) = delete;
    LogRowList& operator=(const LogRowList&) = delete;
    ~LogRowList();

    // `rowTemplate` is copied for each pooled row (its button, when it has one,
    // selects the row). Rows go under the scroll view's content.
    void InitRendererList(Engine::UI::ScrollRect* scrollRect, Engine::GameObject* rowTemplate,
                          float rowHeight, RowCallback onCreate, RowCallback onUpdate, RowCallback onSelect);
    bool IsInit() const { return _scroll.Get() != nullptr; }

    // Sizes the content for `count` rows and re-fills every visible row.
    void SetDataCount(int count);
    int DataCount() const { return _count; }
    // Places the rows for the view's current position; `refill` updates rows
    // whose index did not change too.
    void Render(bool refill);

    // Pooled row objects and the data index each shows (-1: hidden).
    int RowCount() const { return static_cast<int>(_rows.size()); }
    Engine::GameObject* Row(int i) const { return _rows[static_cast<std::size_t>(i)].object.Get(); }
    int RowIndex(int i) const { return _rows[static_cast<std::size_t>(i)].index; }
    // The first data index in view (0 when the view is at the top).
    int FirstVisibleIndex() const;
    float RowHeight() const { return _rowHeight; }

private:
    struct RowSlot {
        Engine::Ref<Engine::GameObject> object;
        int index = -1;
        Engine::UI::UIEvent<>::ListenerId click = 0;
    };
    void EnsureRows(int wanted);
    int VisibleRowCount() const;

    Engine::Ref<Engine::UI::ScrollRect> _scroll;
    Engine::Ref<Engine::GameObject> _template;
    float _rowHeight = 40;
    int _count = 0;
    RowCallback _onCreate, _onUpdate, _onSelect;
    std::vector<RowSlot> _rows;
    Engine::UI::UIEvent<Engine::Vector2>::ListenerId _scrollListener = 0;
};

}  // namespace Framework::Logger
