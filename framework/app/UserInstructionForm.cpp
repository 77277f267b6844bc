#include "framework/app/UserInstructionForm.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/ui/Controls.h"
#include "framework/config/UpdaterConst.h"
#include "framework/ui/UIForm.h"

namespace {

// The form's buttons call these through their stored click listeners.
template <typename T, void (T::*Method)()>
void RegisterClick(const char* name) {
    Engine::UI::PersistentMethods::Register(name, [](Engine::Object* target, const std::string&) {
        if (auto* t = dynamic_cast<T*>(target)) (t->*Method)();
    });
}

void RegisterClicks() {
    RegisterClick<UserInstructionForm, &UserInstructionForm::OnClickBtn1>("UserInstructionForm.OnClickBtn1");
    RegisterClick<UserInstructionForm, &UserInstructionForm::OnClickBtn2>("UserInstructionForm.OnClickBtn2");
    RegisterClick<UserInstructionForm, &UserInstructionForm::OnClickCancle>(
        "UserInstructionForm.OnClickCancle");
    RegisterClick<UserInstructionForm, &UserInstructionForm::OnClickAgree>(
        "UserInstructionForm.OnClickAgree");
    RegisterClick<UserProtocolForm, &UserProtocolForm::HideForm>("UserProtocolForm.HideForm");
    RegisterClick<PrivacyProtocolForm, &PrivacyProtocolForm::HideForm>("PrivacyProtocolForm.HideForm");
}

}  // namespace

void UserInstructionForm::Awake() {
    // At first use, not at static initialisation: the method table may not exist yet then.
    static const bool once = (RegisterClicks(), true);
    (void)once;
}

void UserInstructionForm::OnClickBtn1() {
    Engine::Application::OpenURL(Framework::Updater::UpdaterConst::URL_UPDATE() + "UserProtocol.txt");
}

void UserInstructionForm::OnClickBtn2() {
    Engine::Application::OpenURL(Framework::Updater::UpdaterConst::URL_UPDATE() + "UserPrivacyProtocol.txt");
}

void UserInstructionForm::OnClickCancle() {
    Engine::Application::Quit(0);
}

void UserInstructionForm::OnClickAgree() {
    Engine::PlayerPrefs::SetInt("UnlimitWar", 1);
    // Kept at once: consent must survive a crash before the next save.
    Engine::PlayerPrefs::Save();
    if (callBack) callBack();
    // A form on the UI hides through the UI manager; a bare object just goes inactive.
    if (auto* form = GetComponent<Framework::UI::BaseUIForm>(); form && form->IsShow())
        form->Hide();
    else
        GetGameObject()->SetActive(false);
}

void UserProtocolForm::HideForm() {
    GetGameObject()->SetActive(false);
}
void PrivacyProtocolForm::HideForm() {
    GetGameObject()->SetActive(false);
}
