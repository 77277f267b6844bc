/*
 * Holds what forms have in common: a state, a record, and requests to be shown, hidden, closed or
 * raised. Show, Hide and Close change nothing here themselves; they hand the form to the UI
 * manager and do nothing when there is none. Raising and ordering go straight to the form's layer,
 * which turns sibling positions into sorting orders.
 */
#include "framework/ui/UIForm.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "framework/core/Global.h"
#include "framework/ui/UILayer.h"
#include "framework/ui/UIManager.h"

namespace Framework::UI {

namespace {
UIManager* Manager() {
    return dynamic_cast<UIManager*>(Core::Global::UIManager());
}
}  // namespace

const char* ToString(UIFormState state) {
    switch (state) {
        case UIFormState::Unknown:
            return "Unknown";
        case UIFormState::Showing:
            return "Showing";
        case UIFormState::Showed:
            return "Showed";
        case UIFormState::Hideing:
            return "Hideing";
        case UIFormState::Hided:
            return "Hided";
        case UIFormState::Freezed:
            return "Freezed";
        case UIFormState::Destroyed:
            return "Destroyed";
    }
    return "?";
}

// The new state is stored before OnStateChange runs, so an override already sees it in State().
// Setting the same state again notifies nobody.
void BaseUIForm::SetState(UIFormState state) {
    if (_state == state) return;
    _state = state;
    OnStateChange(state);
}

void BaseUIForm::Show() {
    if (auto* m = Manager()) m->ShowForm(this);
}

void BaseUIForm::Hide() {
    if (auto* m = Manager()) m->HideForm(this);
}

void BaseUIForm::Close() {
    if (auto* m = Manager()) m->UnloadForm(this);
}

void BaseUIForm::ToTop() {
    // Before any form of this record was shown there is no record layer yet; the
    // form's own layer stands in, and without either nothing happens.
    UILayer* layer = Info().Layer.Get();
    if (!layer) layer = Layer();
    if (!layer) return;
    // Slots come from sibling indexes, so the move has to precede the renewal of the orders.
    layer->SetFormToTop(this);
    layer->SetAllSortingOrder();
}

std::vector<IUIFormAmin*> BaseUIForm::Amins() const {
    if (!GetGameObject()) return {};
    return GetGameObject()->GetComponentsInChildren<IUIFormAmin>(true);
}

UIFormInfo& BaseUIForm::Info() {
    if (!_info) _info = std::make_shared<UIFormInfo>();
    return *_info;
}

// Uses the sibling index as the slot, as SetAllSortingOrder does, but renews this form alone.
void BaseUIForm::ResetUILayer() {
    if (UILayer* layer = Layer()) layer->SetSortingOrder(this, GetTransform()->GetSiblingIndex());
}

int BaseUIForm::Compare(const IUIForm* x, const IUIForm* y) {
    auto* a = dynamic_cast<const BaseUIForm*>(x);
    auto* b = dynamic_cast<const BaseUIForm*>(y);
    if (!a || !b) throw std::invalid_argument("BaseUIForm.Compare: both arguments must be forms");
    // A form without a record counts as layer 1, the record's own default. Reading _info directly
    // keeps the comparison from creating a record.
    int la = a->_info ? a->_info->UILayer : 1;
    int lb = b->_info ? b->_info->UILayer : 1;
    if (la != lb) return la < lb ? -1 : 1;
    int sa = a->GetTransform()->GetSiblingIndex();
    int sb = b->GetTransform()->GetSiblingIndex();
    if (sa != sb) return sa < sb ? -1 : 1;
    return 0;
}

void BaseUIForm::OnDestroy() {
    Core::View::OnDestroy();
    // Written directly rather than through SetState, so OnStateChange does not run for Destroyed.
    _state = UIFormState::Destroyed;
}

}  // namespace Framework::UI
