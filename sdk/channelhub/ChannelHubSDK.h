#pragma once
// The adapter of the mobile channels served by the aggregation plug-in
// (channels 6 and 8): argument bags become the plug-in's role and order
// records, and the plug-in's callbacks become reports to the listeners.
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/Messages.h"
#include "sdk/SDKBaseBehaviour.h"
#include "sdk/channelhub/ChannelHubPlugin.h"

namespace SDK::ChannelHub {

struct ChannelHubSDKCommandKey {
    static constexpr const char* INIT = "InitSDK";
    static constexpr const char* LOGIN = "Login";
    static constexpr const char* LOGOUT = "Logout";
    static constexpr const char* SWITCHACCOUNT = "SwitchAccount";
    static constexpr const char* UNINIT = "ExitSDK";
    static constexpr const char* PAY = "Pay";
};

struct ChannelHubSDKParamKey {
    static constexpr const char* GAMEROLE_ID = "gameRoleID";
    static constexpr const char* GAMEROLE_LEVEL = "gameRoleLevel";
    static constexpr const char* GAMEROLE_NAME = "gameRoleName";
    static constexpr const char* SERVER_ID = "serverID";
    static constexpr const char* SERVER_NAME = "serverName";
    static constexpr const char* VIP_LEVEL = "vipLevel";
    static constexpr const char* ROLECREATE_TIME = "roleCreateTime";
    static constexpr const char* GAMEROLE_POWER = "gameRolePower";
    static constexpr const char* GAMEROLE_BALANCE = "gameRoleBalance";
    static constexpr const char* PARTY_NAME = "partyName";
    static constexpr const char* GOODS_ID = "goodsID";
    static constexpr const char* GOODS_NAME = "goodsName";
    static constexpr const char* GOODS_AMOUNT = "amount";
    static constexpr const char* GOODS_COUNT = "count";
    static constexpr const char* CP_ORDERID = "cpOrderID";
    static constexpr const char* EXTRAS_PARAMS = "extrasParams";
    static constexpr const char* PRICE = "price";
    static constexpr const char* QUANTIFIER = "quantifier";
    static constexpr const char* GOODS_DESC = "goodsDesc";
};

struct ChannelHubSDKResultKey {
    static constexpr const char* RESULT = "result";
    static constexpr const char* ERROR = "error";
    static constexpr const char* TOKEN = "token";
    static constexpr const char* TIME = "time";
    static constexpr const char* VSIGN = "vsing";
    static constexpr const char* UID = "uid";
};

class ChannelHubSDK : public SDKBaseBehaviour, public Engine::IMessageReceiver {
public:
    using PluginFactory = std::function<std::shared_ptr<IChannelHubPlugin>()>;
    // What a new adapter drives; the executable and tests set it.
    static void SetPluginFactory(PluginFactory factory);

    static constexpr const char* ObjectName = "[ChannelHubSDK]";

    void Init() override;
    // Starts the SDK; the scripts call it after Init and wait for "InitSDK".
    void InitSDK();
    void Login() override;
    void Logout() override;
    void Uninit() override;
    void ShowPage(const SDKParams& args) override { Pay(args); }
    // Throws std::invalid_argument (nothing reaches the plug-in, no report)
    // when "amount", "price" or "count" is missing or not a number.
    void Pay(const SDKParams& args) override;
    // Not supported: throws std::logic_error.
    void RequestPermissions(const SDKParams& args) override;
    void SendCreateRole(const SDKParams& args) override;
    void SendLoginRole(const SDKParams& args) override;
    void SendUpLevelRole(const SDKParams& args) override;
    bool HasExitGameDialog() override { return false; }
    void ShowExitGameDialog() override {}

    bool ReceiveMessage(const std::string& method, const std::string& text) override;

    GameRoleInfo m_Role;
    OrderInfo orderInfo;
    IChannelHubPlugin* Plugin() const { return _plugin.get(); }

    // The records as the adapter builds them.
    static GameRoleInfo SetGameRoleInfo(const SDKParams& args);
    static void SetGameRolePayInfo(const SDKParams& args, OrderInfo& order, GameRoleInfo& role);

protected:
    void Awake() override;
    void DoInit() override {}
    void DoRequestPermissions(const SDKParams&) override {}
    void DoLogin() override {}
    void DoLogout() override {}
    void DoUninit() override {}
    void DoShowPage(const SDKParams&) override {}
    void DoPay(const SDKParams&) override {}

private:
    bool Ready(const char* operation) const;
    void Report(const char* api, bool ok, const std::string* error = nullptr,
                const std::string* token = nullptr, const std::string* uid = nullptr);
    std::shared_ptr<IChannelHubPlugin> _plugin;
};

}  // namespace SDK::ChannelHub
