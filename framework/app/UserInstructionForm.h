#pragma once
// Components of the built-in user-agreement form.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Serialization.h"

class UserInstructionForm : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(UserInstructionForm, "UserInstructionForm");

    std::function<void()> callBack;
    void SetCallBack(std::function<void()> cb) { callBack = std::move(cb); }
    void Awake() override;

    // The user agreement and the privacy policy, opened in the system browser.
    void OnClickBtn1();
    void OnClickBtn2();
    // Declining quits the app.
    void OnClickCancle();
    // Stores the consent ("UnlimitWar" = 1), calls the callback, hides the form.
    void OnClickAgree();
};

class UserProtocolForm : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(UserProtocolForm, "UserProtocolForm");
    void HideForm();
};

class PrivacyProtocolForm : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(PrivacyProtocolForm, "PrivacyProtocolForm");
    void HideForm();
};
