/*
 * Sizes travel up and rectangles travel down through the types declared here. A parent asks the
 * float queries of ILayoutElement what a child needs, then hands out space through the two
 * SetLayout calls of ILayoutController. A layout group implements both interfaces, which is what
 * lets groups nest: it reports a size to its own parent and places its own children. Groups funnel
 * both calls into one Place(axis), where axis 0 is width and 1 is height. LayoutElement can
 * override what the other elements on an object report, and LayoutUtility settles which value
 * counts.
 */
#pragma once
// Automatic layout: elements report minimum, preferred and flexible sizes;
// controllers (layout groups, content size fitters) set rectangles from them.
// MarkLayoutForRebuild queues the outermost controller above a rectangle, and
// the late-update UI pass rebuilds what was queued: widths first, then heights,
// each from the parents down.
#include <vector>

#include "engine/core/Serialization.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

// The value is row * 3 + column, so value / 3 gives the row from the top and value % 3 the column
// from the left: MiddleRight = 5 is row 1, column 2. Keep this pattern when editing the values.
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};

// An element that overrides nothing still claims a minimum and preferred size of 0, since 0 counts
// as set. The flexible defaults of -1 count as unset and leave the answer to another element on
// the object.
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual float MinWidth() const { return 0; }
    virtual float PreferredWidth() const { return 0; }
    virtual float FlexibleWidth() const { return -1; }
    virtual float MinHeight() const { return 0; }
    virtual float PreferredHeight() const { return 0; }
    virtual float FlexibleHeight() const { return -1; }
    virtual int LayoutPriority() const { return 0; }
};

// Sets rectangles along one axis when the layout is rebuilt.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    // By the time SetLayoutVertical runs the widths are settled, so anything that depends on width
    // belongs there and not here.
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
// Controls its own rectangle (content size fitters).
class ILayoutSelfController : public ILayoutController {};
// Controls its children's rectangles (layout groups).
class ILayoutGroup : public ILayoutController {};

// Overrides the sizes other elements on the object report (values < 0 are unset).
class LayoutElement : public UIBehaviour, public ILayoutElement {
public:
    // Matters to the parent group that would place this object. The getters below do not look at
    // it and go on returning their values.
    bool ignoreLayout = false;
    // Here -1 and 0 differ: a minWidth of 0 is a real value that overrides the others, while -1
    // lets the next element answer.
    float minWidth = -1, minHeight = -1, preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    // One above the 0 that groups report, so a value set here wins. With preferredWidth = 200 on a
    // group that computes 320 the result is 200; with -1 the 320 stands.
    int layoutPriority = 1;
    float MinWidth() const override { return minWidth; }
    float PreferredWidth() const override { return preferredWidth; }
    float FlexibleWidth() const override { return flexibleWidth; }
    float MinHeight() const override { return minHeight; }
    float PreferredHeight() const override { return preferredHeight; }
    float FlexibleHeight() const override { return flexibleHeight; }
    int LayoutPriority() const override { return layoutPriority; }
    EMBER_COMPONENT(LayoutElement, "LayoutElement", EMBER_FIELD(ignoreLayout), EMBER_FIELD(minWidth),
                    EMBER_FIELD(minHeight), EMBER_FIELD(preferredWidth), EMBER_FIELD(preferredHeight),
                    EMBER_FIELD(flexibleWidth), EMBER_FIELD(flexibleHeight), EMBER_FIELD(layoutPriority));

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class LayoutUtility {
public:
    // The value of the highest-priority element on the object that sets it (>= 0).
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    // The four shorthands only fix the axis: 0 for width, 1 for height.
    static float GetMinWidth(const RectTransform* r) { return GetMinSize(r, 0); }
    static float GetPreferredWidth(const RectTransform* r) { return GetPreferredSize(r, 0); }
    static float GetMinHeight(const RectTransform* r) { return GetMinSize(r, 1); }
    static float GetPreferredHeight(const RectTransform* r) { return GetPreferredSize(r, 1); }
    static bool IgnoresLayout(const RectTransform* r);
};

class LayoutRebuilder {
public:
    // The work is deferred, so a rectangle read straight after this call can still have its old
    // size.
    static void MarkLayoutForRebuild(RectTransform* rect);
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
};

// Whole units, with no clamping of negative values. Horizontal() and Vertical() give the total for
// an axis: left 10 and right 5 make 15.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int Horizontal() const { return left + right; }
    int Vertical() const { return top + bottom; }
};

// Collects the events that make a group's layout stale and sends them to SetDirty. The size
// queries and the two SetLayout calls are left to the derived groups.
class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    // Null when the object has a plain Transform, so the result needs a check before use.
    RectTransform* RectTr() const { return dynamic_cast<RectTransform*>(GetTransform()); }
    // The children it places: active rect children that do not ignore layout.
    std::vector<RectTransform*> RectChildren() const;
    int LayoutPriority() const override { return 0; }

protected:
    // Disabling needs a rebuild as much as enabling does, because the layout around the group was
    // computed with its sizes included.
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnTransformChildrenChanged() override { SetDirty(); }
    // Called from RectTransform::NotifySizeIfChanged, hence also in the middle of a rebuild, when
    // a parent group resizes this one.
    void OnRectTransformDimensionsChange() override;
    void SetDirty();
    // Offset of a block of `used` inside `available` along an axis by the alignment.
    float AlignmentOffset(int axis, float available, float used) const;
};

// Rows and columns share one implementation. _vertical names the axis the children are stacked
// along, so axis 1 runs along the stack in a vertical group and across it in a horizontal one.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    bool childControlWidth = true, childControlHeight = true;
    bool reverseArrangement = false;

    // The six queries differ only in the pair they pass to Size: PreferredHeight, for example, is
    // axis 1 with which = 1.
    float MinWidth() const override { return Size(0, 0); }
    float PreferredWidth() const override { return Size(0, 1); }
    float FlexibleWidth() const override { return Size(0, 2); }
    float MinHeight() const override { return Size(1, 0); }
    float PreferredHeight() const override { return Size(1, 1); }
    float FlexibleHeight() const override { return Size(1, 2); }
    void SetLayoutHorizontal() override { Place(0); }
    void SetLayoutVertical() override { Place(1); }

protected:
    // The direction comes from the derived type's constructor and is not among the registered
    // fields, so it is not a setting of the component.
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : _vertical(vertical) {}
    float Size(int axis, int which) const;  // which: 0 min, 1 preferred, 2 flexible
    void Place(int axis);
    bool _vertical;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
    EMBER_COMPONENT(HorizontalLayoutGroup, "HorizontalLayoutGroup", EMBER_FIELD(spacing),
                    EMBER_FIELD(childForceExpandWidth), EMBER_FIELD(childForceExpandHeight),
                    EMBER_FIELD(childControlWidth), EMBER_FIELD(childControlHeight),
                    EMBER_FIELD(childAlignment), EMBER_FIELD(reverseArrangement));
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
    EMBER_COMPONENT(VerticalLayoutGroup, "VerticalLayoutGroup", EMBER_FIELD(spacing),
                    EMBER_FIELD(childForceExpandWidth), EMBER_FIELD(childForceExpandHeight),
                    EMBER_FIELD(childControlWidth), EMBER_FIELD(childControlHeight),
                    EMBER_FIELD(childAlignment), EMBER_FIELD(reverseArrangement));
};

// Does not override the flexible queries, so it reports the unset -1 for both axes and never asks
// for spare space itself.
class GridLayoutGroup : public LayoutGroup {
public:
    // Value % 2 is 1 for the right-hand corners and value / 2 is 1 for the lower ones, so
    // LowerRight = 3 is both.
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Vector2 cellSize{100, 100};
    Vector2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    float MinWidth() const override;
    float PreferredWidth() const override;
    float MinHeight() const override;
    float PreferredHeight() const override;
    void SetLayoutHorizontal() override { Place(0); }
    void SetLayoutVertical() override { Place(1); }
    // Columns and rows for the current children and width.
    void GridSize(int& columns, int& rows) const;

    EMBER_COMPONENT(GridLayoutGroup, "GridLayoutGroup", EMBER_FIELD(startCorner), EMBER_FIELD(startAxis),
                    EMBER_FIELD(cellSize), EMBER_FIELD(spacing), EMBER_FIELD(constraint),
                    EMBER_FIELD(constraintCount), EMBER_FIELD(childAlignment));

private:
    void Place(int axis);
};

// Sizes its own rectangle to the preferred (or minimum) size of its content.
class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    // The width is fitted first because the preferred height of content such as wrapped text
    // depends on the final width.
    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    EMBER_COMPONENT(ContentSizeFitter, "ContentSizeFitter", EMBER_FIELD(horizontalFit),
                    EMBER_FIELD(verticalFit));

protected:
    void OnEnable() override;
    void OnDisable() override;
    // A fit that changes the size raises this call on the fitter itself. It dies down once the
    // size repeats, because NotifySizeIfChanged reports only real changes.
    void OnRectTransformDimensionsChange() override;

private:
    void Fit(int axis);
};

}  // namespace Engine::UI
