#pragma once
// A component on a virtualised-list item's object that follows the item: it
// hears which entry the item now shows (counted from 1) and when it is selected.

namespace Framework::UI {

class IDynamicInfinityItem {
public:
    virtual ~IDynamicInfinityItem() = default;
    // The data index plus 1.
    virtual void OnIndexChange(int index) = 0;
    virtual void OnSelected() = 0;
};

}  // namespace Framework::UI
