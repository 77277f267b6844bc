#include "framework/app/UserInstructionForm.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerPrefs.h"
#include "framework/config/UpdaterConst.h"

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
    GetGameObject()->SetActive(false);
}

void UserProtocolForm::HideForm() {
    GetGameObject()->SetActive(false);
}
void PrivacyProtocolForm::HideForm() {
    GetGameObject()->SetActive(false);
}
