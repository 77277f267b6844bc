/*
 * Fills a pooled dialog box with texts and button callbacks, shows it, and returns it to its pool
 * after it was hidden. Framework requests come in through DialogBoxPresenter and direct calls
 * through the Show overloads; both end in ShowWith, which takes a box from the UI manager and
 * shows it once it is filled. Pressing a button hides the box and then runs its callback. The
 * Hided state triggers the function stored by OnCreate, so OnCreate must have run for a box to
 * find its way back.
 */
#include "framework/ui/UIDialogBox.h"

#include <stdexcept>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "framework/core/Global.h"
#include "framework/pool/PrefabPool.h"
#include "framework/ui/UIManager.h"

namespace Framework::UI {

namespace {

// Runs before any slot is touched, so a rejected call leaves the buttons as they were. There must
// be at least one callback and no more than slots, and titles, where used, must match them in
// number. With three slots, two titles and two callbacks pass; four callbacks throw. An empty
// function within the list is accepted.
void Check(const std::vector<std::string>* titles, const std::vector<DialogCallback>* callbacks,
           std::size_t slots, bool withTitles) {
    if ((withTitles && !titles) || !callbacks) throw std::invalid_argument("标题或回调不能为空");
    if (withTitles && titles->size() != callbacks->size())
        throw std::invalid_argument("标题和回调的数量不对称");
    if (callbacks->empty() || callbacks->size() > slots) throw std::invalid_argument("标题和回调的数量不对");
}

// Null when no manager is set and also when the one set is of another type, so callers test the
// result.
UIManager* Manager() {
    return dynamic_cast<UIManager*>(Core::Global::UIManager());
}

}  // namespace

// The text lives in the widget alone: without _titleUI, SetTitle has no effect and this returns an
// empty string. Text and SetText work the same way.
std::string UIDialogBox::Title() const {
    return _titleUI ? _titleUI->GetText() : std::string();
}
void UIDialogBox::SetTitle(std::string title) {
    if (_titleUI) _titleUI->SetText(std::move(title));
}
std::string UIDialogBox::Text() const {
    return _dialogBoxText ? _dialogBoxText->GetText() : std::string();
}
void UIDialogBox::SetText(std::string text) {
    if (_dialogBoxText) _dialogBoxText->SetText(std::move(text));
}

// Each list is checked by itself, so a template with fewer captions than buttons gives a slot with
// null or empty parts instead of a read past the end.
ButtonObject UIDialogBox::Slot(std::size_t i) const {
    ButtonObject b;
    if (i < _buttons.size()) b.ButtonUI = _buttons[i].Get();
    if (i < _buttonTitles.size()) b.TitleUI = _buttonTitles[i].Get();
    if (i < _defaultTitles.size()) b.DefaultTitle = _defaultTitles[i];
    return b;
}

void UIDialogBox::SetButton(const std::vector<std::string>* titles,
                            const std::vector<DialogCallback>* callbacks) {
    Check(titles, callbacks, SlotCount(), true);
    Apply(titles->size(), titles, *callbacks, true);
}

void UIDialogBox::SetButton(const std::vector<DialogCallback>* callbacks) {
    Check(nullptr, callbacks, SlotCount(), false);
    Apply(callbacks->size(), nullptr, *callbacks, false);
}

// Visits every slot and not just the first count, because a reused box still carries its last
// dialog. With three slots and a count of 2, slot 2 is switched off, loses its listeners and is
// then skipped.
void UIDialogBox::Apply(std::size_t count, const std::vector<std::string>* titles,
                        const std::vector<DialogCallback>& callbacks, bool fireStored) {
    Engine::Ref<UIDialogBox> self(this);
    for (std::size_t j = 0; j < SlotCount(); ++j) {
        ButtonObject slot = Slot(j);
        if (!slot.ButtonUI) continue;
        slot.ButtonUI->GetGameObject()->SetActive(j < count);
        slot.ButtonUI->onClick.RemoveAllListeners();
        // Only the listeners stored with the template are reached.
        if (fireStored) slot.ButtonUI->onClick.Invoke();
        if (j >= count) continue;
        // Copied, because the caller's list may be gone by the time the button is pressed.
        DialogCallback cb = callbacks[j];
        // Hide comes first, so a callback that opens another dialog runs after this box was told
        // to go. The callback runs even if the box no longer exists.
        slot.ButtonUI->onClick.AddListener([self, cb] {
            if (self) self->Hide();
            if (cb) cb();
        });
        // An empty title counts as not given: {"Yes", ""} leaves slot 1 with its default caption.
        // The default is written out too, since the widget may still show the last dialog's
        // caption.
        std::string caption = titles && !(*titles)[j].empty() ? (*titles)[j] : slot.DefaultTitle;
        if (slot.TitleUI) slot.TitleUI->SetText(caption);
    }
}

void UIDialogBox::OnCreate(Pool::IPool<Engine::GameObject>& pool) {
    Pool::IPool<Engine::GameObject>* p = &pool;
    Engine::Ref<Engine::GameObject> go(GetGameObject());
    // The pool lives as long as its holder object; once that is gone the box
    // has nowhere to return to.
    Engine::Ref<Engine::Transform> holder;
    // For a pool of another type holder stays empty, and ReturnToPool then does nothing.
    if (auto* prefabPool = dynamic_cast<Pool::PrefabPool*>(&pool)) holder = prefabPool->Root();
    _despawn = [p, go, holder] {
        if (go && holder) p->Despawn(go);
    };
}

void UIDialogBox::ReturnToPool() {
    if (_despawn) _despawn();
}

// Tied to the state and not to the button press, so a box that reaches Hided by another route is
// returned as well.
void UIDialogBox::OnStateChange(UIFormState state) {
    if (state == UIFormState::Hided) ReturnToPool();
}

IDialogBox* DialogBoxHelper::ShowWith(const std::string& title, const std::string& text,
                                      const std::vector<std::string>* titles,
                                      const std::vector<DialogCallback>& callbacks) {
    UIManager* ui = Manager();
    if (!ui) throw std::runtime_error("DialogBoxHelper: there is no UI manager");
    IDialogBox* box = ui->GetDialogBox();
    box->SetTitle(title);
    box->SetText(text);
    // SetButton throws when the template has too few slots, such as three callbacks for two
    // buttons. The error is passed on, so the caller never receives a half-filled box.
    try {
        if (titles)
            box->SetButton(titles, &callbacks);
        else
            box->SetButton(&callbacks);
    } catch (...) {
        // The box of a failed call goes back to its pool instead of being lost.
        if (auto* b = dynamic_cast<UIDialogBox*>(box)) b->ReturnToPool();
        throw;
    }
    // Shown last, so a reused box does not appear with its previous texts or buttons.
    box->Show();
    return box;
}

// One callback serves both buttons: the first reports true, the second false. An empty callback is
// allowed, and the buttons then just hide the box.
IDialogBox* DialogBoxHelper::Show(const std::string& title, const std::string& text, const std::string& btn1,
                                  const std::string& btn2, BoolCallback callBack) {
    // A local list is enough, as the captions are written into the widgets before ShowWith
    // returns.
    std::vector<std::string> titles{btn1, btn2};
    return ShowWith(title, text, &titles,
                    {[callBack] {
                         if (callBack) callBack(true);
                     },
                     [callBack] {
                         if (callBack) callBack(false);
                     }});
}
IDialogBox* DialogBoxHelper::Show(const std::string& title, const std::string& text, BoolCallback callBack) {
    return ShowWith(title, text, nullptr,
                    {[callBack] {
                         if (callBack) callBack(true);
                     },
                     [callBack] {
                         if (callBack) callBack(false);
                     }});
}
// The lambda's signature picks the overload: one that takes a bool goes to the version above, one
// without parameters comes here.
IDialogBox* DialogBoxHelper::Show(const std::string& title, const std::string& text,
                                  DialogCallback callBack) {
    return ShowWith(title, text, nullptr, {std::move(callBack)});
}
IDialogBox* DialogBoxHelper::Show(const std::string& title, const std::string& text, const std::string& btn,
                                  DialogCallback callBack) {
    std::vector<std::string> titles{btn};
    return ShowWith(title, text, &titles, {std::move(callBack)});
}
IDialogBox* DialogBoxHelper::Show(const std::string& title, const std::string& text, const std::string& btn1,
                                  DialogCallback callBack1, const std::string& btn2,
                                  DialogCallback callBack2) {
    std::vector<std::string> titles{btn1, btn2};
    return ShowWith(title, text, &titles, {std::move(callBack1), std::move(callBack2)});
}
IDialogBox* DialogBoxHelper::Show(const std::string& title, const std::string& text, DialogCallback callBack1,
                                  DialogCallback callBack2) {
    return ShowWith(title, text, nullptr, {std::move(callBack1), std::move(callBack2)});
}
// Needs a template with at least three slots; with fewer, ShowWith throws.
IDialogBox* DialogBoxHelper::Show(const std::string& title, const std::string& text, DialogCallback callBack1,
                                  DialogCallback callBack2, DialogCallback callBack3) {
    return ShowWith(title, text, nullptr, {std::move(callBack1), std::move(callBack2), std::move(callBack3)});
}
IDialogBox* DialogBoxHelper::Show(const std::string& title, const std::string& text, const std::string& btn1,
                                  DialogCallback callBack1, const std::string& btn2, DialogCallback callBack2,
                                  const std::string& btn3, DialogCallback callBack3) {
    std::vector<std::string> titles{btn1, btn2, btn3};
    return ShowWith(title, text, &titles, {std::move(callBack1), std::move(callBack2), std::move(callBack3)});
}

bool DialogBoxPresenter::CanPresent() const {
    return Manager() != nullptr;
}

void DialogBoxPresenter::Present(const DialogRequest& request) {
    if (!Manager()) {
        ConsoleDialogPresenter().Present(request);
        return;
    }
    std::vector<std::string> titles;
    std::vector<DialogCallback> callbacks;
    bool anyTitle = false;
    for (const auto& b : request.buttons) {
        titles.push_back(b.title);
        callbacks.push_back(b.onClick);
        anyTitle = anyTitle || !b.title.empty();
    }
    // A request without buttons would fail the count check, so it gets one button that only hides
    // the box.
    if (callbacks.empty()) callbacks.push_back({});
    // The log keeps the dialog for headless runs and reports.
    Engine::Console::LogWarning("[Dialog] " + request.title + ": " + request.text);
    try {
        // A single non-empty title selects the titled form, and the untitled buttons fall back to
        // their default captions. If all are empty, null is passed instead.
        DialogBoxHelper::ShowWith(request.title, request.text, anyTitle ? &titles : nullptr, callbacks);
    } catch (const std::exception& e) {
        // A box that fails to open ends as a log entry, so whoever called Present does not have to
        // handle the exception.
        Engine::Console::LogError(std::string("the dialog box could not open: ") + e.what());
    }
}

}  // namespace Framework::UI
