#pragma once
// Base component of the channel adapters: the listener list with its delivery,
// and the routing of the ISDK operations to the adapter steps.
#include <string>
#include <vector>

#include "api/sdk/ISDK.h"
#include "engine/core/Component.h"

namespace SDK {

class SDKBaseBehaviour : public Engine::MonoBehaviour, public ISDK {
public:
    void RemoveListeener(const SDKListener& callback) override;
    void AddListeener(const SDKListener& callback) override;
    void Init() override { DoInit(); }
    void Login() override { DoLogin(); }
    void Logout() override { DoLogout(); }
    void Uninit() override { DoUninit(); }
    void ShowPage(const SDKParams& args) override { DoPay(args); }
    void Pay(const SDKParams& args) override { DoPay(args); }
    void RequestPermissions(const SDKParams& args) override { DoRequestPermissions(args); }
    void SendCreateRole(const SDKParams&) override {}
    void SendLoginRole(const SDKParams&) override {}
    void SendUpLevelRole(const SDKParams&) override {}
    bool HasExitGameDialog() override { return false; }
    void ShowExitGameDialog() override {}

    // Calls every listener registered when delivery begins, in registration
    // order: one added or removed by a listener takes effect from the next
    // report. A listener's error is logged and the next one is called.
    void ForAllCallback(const std::string& api, const SDKResult& result);
    std::size_t ListenerCount() const { return _onAllCallback.size(); }

protected:
    virtual void DoInit() = 0;
    virtual void DoRequestPermissions(const SDKParams& args) = 0;
    virtual void DoLogin() = 0;
    virtual void DoLogout() = 0;
    virtual void DoUninit() = 0;
    virtual void DoShowPage(const SDKParams& args) = 0;
    virtual void DoPay(const SDKParams& args) = 0;

    std::vector<SDKListener> _onAllCallback;
};

}  // namespace SDK
