#pragma once
// The one interface through which the game talks to the channel SDK of its
// build. Outcomes arrive later, on the main thread, as (operation name,
// result) reports to the listeners.
#include <functional>
#include <memory>
#include <string>

#include "api/core/IServer.h"
#include "api/sdk/SDKArgs.h"

namespace SDK {

using SDKAllCallback = std::function<void(const std::string& api, const SDKResult& result)>;
// Listeners are compared by identity: keep the handle to remove it.
using SDKListener = std::shared_ptr<SDKAllCallback>;

inline SDKListener MakeListener(SDKAllCallback callback) {
    return callback ? std::make_shared<SDKAllCallback>(std::move(callback)) : nullptr;
}

class ISDK : public virtual Framework::Core::IServer {
public:
    virtual void RemoveListeener(const SDKListener& callback) = 0;
    virtual void AddListeener(const SDKListener& callback) = 0;
    virtual void Init() = 0;
    virtual void Login() = 0;
    virtual void Logout() = 0;
    virtual void Uninit() = 0;
    virtual void ShowPage(const SDKParams& args) = 0;
    virtual void Pay(const SDKParams& args) = 0;
    virtual void RequestPermissions(const SDKParams& args) = 0;
    virtual void SendCreateRole(const SDKParams& args) = 0;
    virtual void SendLoginRole(const SDKParams& args) = 0;
    virtual void SendUpLevelRole(const SDKParams& args) = 0;
    virtual bool HasExitGameDialog() = 0;
    virtual void ShowExitGameDialog() = 0;
};

}  // namespace SDK
