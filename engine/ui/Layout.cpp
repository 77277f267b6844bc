/*
 * Sizes and places rectangles from the layout values their components report. MarkLayoutForRebuild
 * climbs from a changed rectangle to the outermost unbroken chain of groups above it and queues
 * that root with UISystem, while ForceRebuildLayoutImmediate runs the same pass at once. A pass
 * walks the subtree for the horizontal axis, then again for the vertical one, calling the
 * controllers on each object before those on its children. Groups and the fitter read minimum,
 * preferred and flexible sizes through LayoutUtility and write the results into the rectangles.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace Engine::UI {

namespace {
float Comp(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// Reads one value from the active layout elements on the object: the highest priority wins, and
// the largest value among equals. A negative value counts as not set, so lower priorities can
// still supply it: -1 at priority 1 with 30 and 50 at priority 0 gives 50.
template <typename F>
float Pick(const RectTransform* rect, F get, float fallback) {
    if (!rect || !rect->GetGameObject()) return fallback;
    float value = fallback;
    // Starts far below ordinary priorities, so an element with a negative priority still beats the
    // fallback.
    int best = -1 << 30;
    for (const auto& c : rect->GetGameObject()->Components()) {
        auto* e = FastCast<ILayoutElement>(c.get());
        if (!e) continue;
        if (auto* b = FastCast<Behaviour>(c.get()); b && !b->IsActiveAndEnabled()) continue;
        float v = get(e);
        if (v < 0) continue;
        int p = e->LayoutPriority();
        if (p > best) {
            best = p;
            value = v;
        } else if (p == best) {
            value = std::max(value, v);
        }
    }
    return value;
}

// A controller that is not a Behaviour has no enabled state and counts as active. The object must
// not be null.
bool IsController(GameObject* go) {
    for (const auto& c : go->Components())
        if (FastCast<ILayoutController>(c.get()))
            if (auto* b = FastCast<Behaviour>(c.get()); !b || b->IsActiveAndEnabled()) return true;
    return false;
}

bool IsGroup(GameObject* go) {
    for (const auto& c : go->Components())
        if (FastCast<ILayoutGroup>(c.get()))
            if (auto* b = FastCast<Behaviour>(c.get()); !b || b->IsActiveAndEnabled()) return true;
    return false;
}

// Runs one axis over a subtree, parents first, because a child's layout works within the size its
// parent has just given it. An inactive object ends the descent, so everything below it keeps its
// rectangles.
void SetAxis(RectTransform* rt, int axis) {
    GameObject* go = rt->GetGameObject();
    if (!go || !go->ActiveInHierarchy()) return;
    // Self controllers first (they size this rectangle), then groups (they place the children).
    std::vector<ILayoutController*> selfs, groups;
    for (const auto& c : go->Components()) {
        auto* lc = FastCast<ILayoutController>(c.get());
        if (!lc) continue;
        if (auto* b = FastCast<Behaviour>(c.get()); b && !b->IsActiveAndEnabled()) continue;
        (FastCast<ILayoutSelfController>(lc) ? selfs : groups).push_back(lc);
    }
    for (auto* c : selfs)
        axis == 0 ? c->SetLayoutHorizontal() : c->SetLayoutVertical();
    for (auto* c : groups)
        axis == 0 ? c->SetLayoutHorizontal() : c->SetLayoutVertical();
    for (Transform* ch : rt->Children())
        if (auto* r = FastCast<RectTransform>(ch)) SetAxis(r, axis);
}

// Widths are settled in the whole subtree before any height is set, so heights that depend on a
// width, such as a wrapping grid's, are computed from the new one.
void Rebuild(RectTransform* rt) {
    SetAxis(rt, 0);
    SetAxis(rt, 1);
}

// Registers Rebuild with UISystem when constructed. The function-local statics below do this on
// the first call of either entry point, so it needs no start-up order between files.
struct Hook {
    Hook() { UISystem::SetLayoutRebuilder(&Rebuild); }
};
}  // namespace

float LayoutUtility::GetMinSize(const RectTransform* r, int axis) {
    return Pick(
        r, [axis](ILayoutElement* e) { return axis == 0 ? e->MinWidth() : e->MinHeight(); }, 0);
}
// Never less than the minimum: a preferred size of 20 with a minimum of 50 gives 50.
float LayoutUtility::GetPreferredSize(const RectTransform* r, int axis) {
    float pref = Pick(
        r, [axis](ILayoutElement* e) { return axis == 0 ? e->PreferredWidth() : e->PreferredHeight(); }, 0);
    return std::max(pref, GetMinSize(r, axis));
}
float LayoutUtility::GetFlexibleSize(const RectTransform* r, int axis) {
    return Pick(
        r, [axis](ILayoutElement* e) { return axis == 0 ? e->FlexibleWidth() : e->FlexibleHeight(); }, 0);
}
// A missing rectangle or object counts as ignored, so callers leave it out. A disabled
// LayoutElement has no say.
bool LayoutUtility::IgnoresLayout(const RectTransform* r) {
    if (!r || !r->GetGameObject()) return true;
    for (LayoutElement* e : r->GetGameObject()->GetComponents<LayoutElement>())
        if (e->IsActiveAndEnabled() && e->ignoreLayout) return true;
    return false;
}

// Climbing stops at the first parent without an active group, so a group above such a gap is not
// reached. With group A holding group B holding this rectangle, A is queued.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    static Hook hook;
    if (!rect || !rect->GetGameObject()) return;
    // The outermost chain of groups above (a group sizes its children from theirs).
    RectTransform* root = rect;
    for (Transform* t = rect->Parent(); t; t = t->Parent()) {
        auto* r = FastCast<RectTransform>(t);
        if (!r || !IsGroup(r->GetGameObject())) break;
        root = r;
    }
    if (!IsController(root->GetGameObject()) && root == rect) {
        // Nothing lays this rectangle out; a parent group may still use its size.
        auto* p = FastCast<RectTransform>(rect->Parent());
        if (!p || !IsController(p->GetGameObject())) return;
        root = p;
    }
    UISystem::QueueLayout(root);
}

// Starts at the given rectangle without climbing, so groups above it do not place it anew.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    static Hook hook;
    if (rect) Rebuild(rect);
}

// ---------------------------------------------------------------- element

void LayoutElement::OnEnable() {
    LayoutRebuilder::MarkLayoutForRebuild(FastCast<RectTransform>(GetTransform()));
}
// Disabling needs a pass too, since the sizes this element supplied no longer count.
void LayoutElement::OnDisable() {
    LayoutRebuilder::MarkLayoutForRebuild(FastCast<RectTransform>(GetTransform()));
}

// ---------------------------------------------------------------- groups

std::vector<RectTransform*> LayoutGroup::RectChildren() const {
    // Measuring and placing both use this list, which keeps sibling order, so they agree on which
    // children take part.
    std::vector<RectTransform*> out;
    for (Transform* t : GetTransform()->Children()) {
        auto* r = FastCast<RectTransform>(t);
        if (!r || !r->GetGameObject()->ActiveInHierarchy() || LayoutUtility::IgnoresLayout(r)) continue;
        out.push_back(r);
    }
    return out;
}

void LayoutGroup::SetDirty() {
    LayoutRebuilder::MarkLayoutForRebuild(RectTr());
}

void LayoutGroup::OnRectTransformDimensionsChange() {
    SetDirty();
}

// The alignment value counts through a three by three table row by row. Value 5 gives 5 % 3 = 2,
// factor 1 (right), and 5 / 3 = 1, factor 0.5 (middle). Content larger than the space gets a
// negative offset unless its factor is 0.
float LayoutGroup::AlignmentOffset(int axis, float available, float used) const {
    int a = static_cast<int>(childAlignment);
    float frac = axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
    return (available - used) * frac;
}

// Here which is 0 for minimum, 1 for preferred and 2 for flexible. Sizes add up along the main
// axis and the largest counts across it. Preferred sizes 30 and 50 with spacing 10 and padding 5
// on both sides give 80 + 10 + 10 = 100 along the main axis. Flexible weights get neither spacing
// nor padding.
float HorizontalOrVerticalLayoutGroup::Size(int axis, int which) const {
    bool main = (axis == 1) == _vertical;
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float total = 0, flex = 0;
    auto children = RectChildren();
    for (RectTransform* c : children) {
        // A child whose size the group does not control counts with its current size, for minimum
        // and preferred alike.
        float v;
        if (which == 2)
            v = std::max(LayoutUtility::GetFlexibleSize(c, axis), expand ? 1.0f : 0.0f);
        else if (control)
            v = which == 0 ? LayoutUtility::GetMinSize(c, axis) : LayoutUtility::GetPreferredSize(c, axis);
        else
            v = Comp(c->GetRect().Size(), axis);
        if (which == 2) {
            flex = main ? flex + v : std::max(flex, v);
            continue;
        }
        total = main ? total + v : std::max(total, v);
    }
    if (which == 2) return flex;
    // The check also keeps the unsigned size() - 1 from wrapping round when there are no children.
    if (main && children.size() > 1) total += spacing * static_cast<float>(children.size() - 1);
    return total + static_cast<float>(axis == 0 ? padding.Horizontal() : padding.Vertical());
}

void HorizontalOrVerticalLayoutGroup::Place(int axis) {
    RectTransform* rt = RectTr();
    if (!rt) return;
    auto children = RectChildren();
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    bool main = (axis == 1) == _vertical;
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float size = Comp(rt->GetRect().Size(), axis);
    float start = static_cast<float>(axis == 0 ? padding.left : padding.top);
    float available = size - static_cast<float>(axis == 0 ? padding.Horizontal() : padding.Vertical());
    auto edge = axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top;
    auto childSize = [&](RectTransform* c) {
        return control ? LayoutUtility::GetPreferredSize(c, axis) : Comp(c->GetRect().Size(), axis);
    };
    // Across the main axis each child is placed on its own. A controlled flexible child grows to
    // the available space but is not cut down to it: 40 in 100 becomes 100, while 120 stays 120
    // and overflows.
    if (!main) {
        for (RectTransform* c : children) {
            float s = childSize(c);
            float flex = std::max(LayoutUtility::GetFlexibleSize(c, axis), expand ? 1.0f : 0.0f);
            if (control && flex > 0) s = std::max(s, available);
            float offset = AlignmentOffset(axis, available, s);
            c->SetInsetAndSizeFromParentEdge(edge, start + offset, s);
        }
        return;
    }
    // Size includes the padding, which is taken off again to compare with the available space.
    // When space is short extra is 0, and children keep their preferred sizes rather than shrink
    // towards the minimum.
    float preferred =
        Size(axis, 1) - static_cast<float>(axis == 0 ? padding.Horizontal() : padding.Vertical());
    float extra = std::max(0.0f, available - preferred);
    float totalFlex = 0;
    for (RectTransform* c : children)
        totalFlex += std::max(LayoutUtility::GetFlexibleSize(c, axis), expand ? 1.0f : 0.0f);
    float pos = start;
    if (totalFlex <= 0 || !control) {
        // Without flexible children the block aligns; with them (uncontrolled) gaps share the extra.
        if (totalFlex > 0 && expand && children.size() > 0) {
            // Half a share goes before and half after each child. Two children of 30 with spacing
            // 10 in 100 leave 30 extra, so 15 each: they start at 7.5 and 62.5 past the padding.
            float each = extra / static_cast<float>(children.size());
            for (RectTransform* c : children) {
                float s = childSize(c);
                c->SetInsetAndSizeFromParentEdge(edge, pos + each * 0.5f, s);
                pos += s + each + spacing;
            }
            return;
        }
        pos += AlignmentOffset(axis, available, preferred);
    }
    for (RectTransform* c : children) {
        float s = childSize(c);
        if (control && totalFlex > 0) {
            float flex = std::max(LayoutUtility::GetFlexibleSize(c, axis), expand ? 1.0f : 0.0f);
            // Extra space is split by weight: 60 extra with weights 1 and 2 adds 20 and 40.
            s += extra * flex / totalFlex;
        }
        c->SetInsetAndSizeFromParentEdge(edge, pos, s);
        pos += s + spacing;
    }
}

// ---------------------------------------------------------------- grid

void GridLayoutGroup::GridSize(int& columns, int& rows) const {
    // One count is fixed and the other is the child count divided by it, rounded up: 7 children in
    // 3 columns need (7 + 2) / 3 = 3 rows. Without children the derived count is 0.
    int n = static_cast<int>(RectChildren().size());
    int count = std::max(1, constraintCount);
    if (constraint == Constraint::FixedColumnCount) {
        columns = count;
        rows = n == 0 ? 0 : (n + columns - 1) / columns;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = count;
        columns = n == 0 ? 0 : (n + rows - 1) / rows;
    } else {
        RectTransform* rt = RectTr();
        float width = rt ? rt->GetRect().width - static_cast<float>(padding.Horizontal()) : 0;
        // One spacing is added to the width because n cells have only n - 1 gaps: cells of 100
        // with spacing 10 in 320 give 330 / 110 = 3 columns. The small addend keeps float rounding
        // from losing an exact fit. A step of zero or less falls back to one column, which avoids
        // the division.
        columns = cellSize.x + spacing.x > 0
                      ? std::max(1, static_cast<int>(
                                        std::floor((width + spacing.x + 0.001f) / (cellSize.x + spacing.x))))
                      : 1;
        rows = n == 0 ? 0 : (n + columns - 1) / columns;
    }
}

// A flexible grid can wrap down to a single column, so that is its minimum; a fixed constraint
// uses its real column count.
float GridLayoutGroup::MinWidth() const {
    int cols = 1, rows = 0;
    if (constraint != Constraint::Flexible) GridSize(cols, rows);
    return static_cast<float>(padding.Horizontal()) + cellSize.x * static_cast<float>(cols) +
           spacing.x * static_cast<float>(std::max(0, cols - 1));
}
float GridLayoutGroup::PreferredWidth() const {
    int cols, rows;
    GridSize(cols, rows);
    // The preferred width of a flexible grid aims at equal rows and columns instead of following
    // the current width: 10 children give 4 columns.
    if (constraint == Constraint::Flexible)
        cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(RectChildren().size()))));
    return static_cast<float>(padding.Horizontal()) + cellSize.x * static_cast<float>(cols) +
           spacing.x * static_cast<float>(std::max(0, cols - 1));
}
float GridLayoutGroup::MinHeight() const {
    return PreferredHeight();
}
// In a flexible grid the row count follows from the current width, so this is right only once the
// horizontal pass has set that width.
float GridLayoutGroup::PreferredHeight() const {
    int cols, rows;
    GridSize(cols, rows);
    return static_cast<float>(padding.Vertical()) + cellSize.y * static_cast<float>(rows) +
           spacing.y * static_cast<float>(std::max(0, rows - 1));
}

// Each call works out full grid positions but writes only its own axis. Children get exactly the
// cell size; their own layout sizes are not read.
void GridLayoutGroup::Place(int axis) {
    RectTransform* rt = RectTr();
    if (!rt) return;
    auto children = RectChildren();
    int cols, rows;
    GridSize(cols, rows);
    // Without children one count is 0, which would otherwise become a divisor below.
    if (cols <= 0 || rows <= 0) return;
    int corner = static_cast<int>(startCorner);
    // Alignment moves the full grid as one block, so a last line that is only partly filled is not
    // aligned separately.
    Vector2 block{cellSize.x * static_cast<float>(cols) + spacing.x * static_cast<float>(cols - 1),
                  cellSize.y * static_cast<float>(rows) + spacing.y * static_cast<float>(rows - 1)};
    Vector2 avail{rt->GetRect().width - static_cast<float>(padding.Horizontal()),
                  rt->GetRect().height - static_cast<float>(padding.Vertical())};
    for (std::size_t i = 0; i < children.size(); ++i) {
        int idx = static_cast<int>(i);
        int col, row;
        if (startAxis == Axis::Horizontal) {
            col = idx % cols;
            row = idx / cols;
        } else {
            row = idx % rows;
            col = idx / rows;
        }
        // Odd corner values mirror the columns, values 2 and 3 the rows. With 5 children filling 3
        // mirrored columns row by row, the second row uses columns 2 and 1 and leaves 0 empty.
        if (corner % 2 == 1) col = cols - 1 - col;
        if (corner / 2 == 1) row = rows - 1 - row;
        if (axis == 0) {
            float x = static_cast<float>(padding.left) + AlignmentOffset(0, avail.x, block.x) +
                      static_cast<float>(col) * (cellSize.x + spacing.x);
            children[i]->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, x, cellSize.x);
        } else {
            float y = static_cast<float>(padding.top) + AlignmentOffset(1, avail.y, block.y) +
                      static_cast<float>(row) * (cellSize.y + spacing.y);
            children[i]->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, y, cellSize.y);
        }
    }
}

// ---------------------------------------------------------------- fitter

void ContentSizeFitter::OnEnable() {
    LayoutRebuilder::MarkLayoutForRebuild(FastCast<RectTransform>(GetTransform()));
}
void ContentSizeFitter::OnDisable() {
    LayoutRebuilder::MarkLayoutForRebuild(FastCast<RectTransform>(GetTransform()));
}
void ContentSizeFitter::OnRectTransformDimensionsChange() {
    LayoutRebuilder::MarkLayoutForRebuild(FastCast<RectTransform>(GetTransform()));
}

// Takes the size from the layout elements on this same object. If none supplies a value the size
// is 0, so the rectangle collapses along that axis. An unconstrained axis is left untouched.
void ContentSizeFitter::Fit(int axis) {
    auto* rt = FastCast<RectTransform>(GetTransform());
    FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (!rt || mode == FitMode::Unconstrained) return;
    float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                          : LayoutUtility::GetPreferredSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                  size);
}

}  // namespace Engine::UI
