#pragma once
// One of the five layers over the main canvas. Every form is a direct child of
// one layer; the layer gives each form a slot of ten sorting orders and, on
// stack layers, keeps the full-screen forms covered by the current one.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Serialization.h"

namespace Framework::UI {

class BaseUIForm;

class UILayer : public Engine::MonoBehaviour {
public:
    std::int32_t Index = 0;
    bool IsStackLayer = false;
    std::int32_t SortingLayerID = 0;
    std::int32_t SortingOrder = 0;

    // Starts the sorting routine of every active form child with its slot;
    // children without a form keep their slot and are skipped.
    void SetAllSortingOrder();
    void SetSortingOrder(BaseUIForm* form, int slot);

    void AddForm(BaseUIForm* form);
    // The covered form or nullptr.
    BaseUIForm* PushForm(BaseUIForm* form);
    // The layer's current full form or nullptr. When nothing else is left to
    // uncover, the current form is cleared and nullptr returned: the form being
    // hidden never comes back on its own.
    BaseUIForm* PopForm();
    void SetFormToTop(BaseUIForm* form);

    BaseUIForm* Current() const;
    std::size_t StackSize() const { return _uiStack.size(); }

    EMBER_COMPONENT(UILayer, "Framework.UI.UILayer", EMBER_FIELD(Index), EMBER_FIELD(IsStackLayer),
                    EMBER_FIELD(SortingLayerID), EMBER_FIELD(SortingOrder));

private:
    Engine::Routine SortRoutine(Engine::Ref<BaseUIForm> form, int slot);
    std::vector<Engine::Ref<BaseUIForm>> _uiStack;
    Engine::Ref<BaseUIForm> _current;
};

}  // namespace Framework::UI
