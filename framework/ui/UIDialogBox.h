#pragma once
// The pooled dialog box: a title, a message and up to as many buttons as its
// template has slots; DialogBoxHelper opens one in a single call.
#include <functional>
#include <string>
#include <vector>

#include "api/pool/IPool.h"
#include "api/ui/IDialogPresenter.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIForm.h"

namespace Framework::UI {

using DialogCallback = std::function<void()>;

class IDialogBox : public virtual IUIForm {
public:
    virtual std::string Title() const = 0;
    virtual void SetTitle(std::string title) = 0;
    virtual std::string Text() const = 0;
    virtual void SetText(std::string text) = 0;
    // nullptr stands for a missing list.
    virtual void SetButton(const std::vector<std::string>* titles,
                           const std::vector<DialogCallback>* callbacks) = 0;
    virtual void SetButton(const std::vector<DialogCallback>* callbacks) = 0;
    void SetButton(const std::vector<std::string>& titles, const std::vector<DialogCallback>& callbacks) {
        SetButton(&titles, &callbacks);
    }
    void SetButton(const std::vector<DialogCallback>& callbacks) { SetButton(&callbacks); }
};

// One button slot of the template.
struct ButtonObject {
    Engine::UI::Button* ButtonUI = nullptr;
    Engine::UI::Text* TitleUI = nullptr;
    std::string DefaultTitle;
};

class UIDialogBox : public BaseUIForm,
                    public IDialogBox,
                    public Pool::IPoolCreateEventHandler<Engine::GameObject>,
                    public Pool::IPoolDespawnEventHandler {
public:
    Engine::Ref<Engine::UI::Text> _dialogBoxText;
    Engine::Ref<Engine::UI::Text> _titleUI;
    // The slots, in order: button, its caption text and its default caption.
    std::vector<Engine::Ref<Engine::UI::Button>> _buttons;
    std::vector<Engine::Ref<Engine::UI::Text>> _buttonTitles;
    std::vector<std::string> _defaultTitles;

    // IUIForm through the form base.
    const std::string& Name() const override { return BaseUIForm::Name(); }
    UIFormState State() const override { return BaseUIForm::State(); }
    bool IsShow() const override { return BaseUIForm::IsShow(); }
    bool IsTop() const override { return BaseUIForm::IsTop(); }
    bool IsDestorying() const override { return BaseUIForm::IsDestorying(); }
    void SetIsDestorying(bool v) override { BaseUIForm::SetIsDestorying(v); }
    void Show() override { BaseUIForm::Show(); }
    void Hide() override { BaseUIForm::Hide(); }
    void Close() override { BaseUIForm::Close(); }
    void ToTop() override { BaseUIForm::ToTop(); }
    void Refresh() override { BaseUIForm::Refresh(); }
    void Dispose() override { BaseUIForm::Dispose(); }

    std::string Title() const override;
    void SetTitle(std::string title) override;
    std::string Text() const override;
    void SetText(std::string text) override;
    using IDialogBox::SetButton;
    void SetButton(const std::vector<std::string>* titles,
                   const std::vector<DialogCallback>* callbacks) override;
    void SetButton(const std::vector<DialogCallback>* callbacks) override;

    std::size_t SlotCount() const { return _buttons.size(); }
    ButtonObject Slot(std::size_t i) const;

    void OnCreate(Pool::IPool<Engine::GameObject>& pool) override;
    void OnDespawn() override { SetState(UIFormState::Unknown); }
    // Back to the pool that made it (nothing for a box made elsewhere).
    void ReturnToPool();

    EMBER_COMPONENT(UIDialogBox, "Framework.UI.UIDialogBox", EMBER_BASE(BaseUIForm),
                    EMBER_FIELD(_dialogBoxText), EMBER_FIELD(_titleUI), EMBER_FIELD(_buttons),
                    EMBER_FIELD(_buttonTitles), EMBER_FIELD(_defaultTitles));

protected:
    void OnStateChange(UIFormState state) override;

private:
    void Apply(std::size_t count, const std::vector<std::string>* titles,
               const std::vector<DialogCallback>& callbacks, bool fireStored);
    std::function<void()> _despawn;
};

class DialogBoxHelper {
public:
    using BoolCallback = std::function<void(bool)>;
    static IDialogBox* Show(const std::string& title, const std::string& text, const std::string& btn1,
                            const std::string& btn2, BoolCallback callBack);
    static IDialogBox* Show(const std::string& title, const std::string& text, BoolCallback callBack);
    static IDialogBox* Show(const std::string& title, const std::string& text, DialogCallback callBack);
    static IDialogBox* Show(const std::string& title, const std::string& text, const std::string& btn,
                            DialogCallback callBack);
    static IDialogBox* Show(const std::string& title, const std::string& text, const std::string& btn1,
                            DialogCallback callBack1, const std::string& btn2, DialogCallback callBack2);
    static IDialogBox* Show(const std::string& title, const std::string& text, DialogCallback callBack1,
                            DialogCallback callBack2);
    static IDialogBox* Show(const std::string& title, const std::string& text, DialogCallback callBack1,
                            DialogCallback callBack2, DialogCallback callBack3);
    static IDialogBox* Show(const std::string& title, const std::string& text, const std::string& btn1,
                            DialogCallback callBack1, const std::string& btn2, DialogCallback callBack2,
                            const std::string& btn3, DialogCallback callBack3);
    // The general form: given captions (titles != nullptr) or default ones.
    static IDialogBox* ShowWith(const std::string& title, const std::string& text,
                                const std::vector<std::string>* titles,
                                const std::vector<DialogCallback>& callbacks);
};

// Opens framework dialogs (failed update, store update, ...) as real boxes;
// without a UI manager the console presenter stands in.
class DialogBoxPresenter : public IDialogPresenter {
public:
    void Present(const DialogRequest& request) override;
    // Only with a UI manager; before it the console stands in.
    bool CanPresent() const override;
};

}  // namespace Framework::UI
