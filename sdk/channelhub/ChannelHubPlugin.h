#pragma once
// The channel-SDK aggregation plug-in as the adapter calls it: its role, order
// and user records and its operations. The native side answers every call
// later with an engine message (Engine::Messages) to the listener object; the
// callback methods and their JSON bodies are named below.
#include <cstdint>
#include <optional>
#include <string>

namespace SDK::ChannelHub {

// Unset fields are nullopt; the plug-in tells them apart from empty texts.
struct GameRoleInfo {
    std::optional<std::string> serverName, serverID, gameRoleName, gameRoleID, gameRoleBalance, vipLevel,
        gameRoleLevel, partyName, roleCreateTime, fightPower, profession, gameRoleGender, gameRolePower,
        partyId, professionId, partyRoleId, partyRoleName, friendlist;
};

struct OrderInfo {
    std::optional<std::string> goodsID, goodsName, goodsDesc, quantifier, cpOrderID, callbackUrl,
        extrasParams;
    double price = 0;
    double amount = 0;
    std::int32_t count = 0;
};

// Callback methods of the listener object. Bodies are JSON objects: a user
// {"uid", "userName", "token"}, an error {"error"}, a payment {"orderID",
// "cpOrderID", "extraParams"}; the generic ones carry {"text"}.
namespace Callback {
inline constexpr const char* InitSuccess = "onInitSuccess";
inline constexpr const char* InitFailed = "onInitFailed";
inline constexpr const char* LoginSuccess = "onLoginSuccess";
inline constexpr const char* LoginFailed = "onLoginFailed";
inline constexpr const char* SwitchAccount = "onSwitchAccountSuccess";
inline constexpr const char* LogoutSuccess = "onLogoutSuccess";
inline constexpr const char* PaySuccess = "onPaySuccess";
inline constexpr const char* PayFailed = "onPayFailed";
inline constexpr const char* PayCancel = "onPayCancel";
inline constexpr const char* ExitSuccess = "onExitSuccess";
inline constexpr const char* Succeed = "onSucceed";
inline constexpr const char* Failed = "onFailed";
}  // namespace Callback

class IChannelHubPlugin {
public:
    virtual ~IChannelHubPlugin() = default;
    // The scene name of the object that receives the callbacks.
    virtual void SetListener(const std::string& objectName) = 0;
    virtual void InitSDK() = 0;
    virtual void Login() = 0;
    virtual void Logout() = 0;
    virtual void Pay(const OrderInfo& order, const GameRoleInfo& role) = 0;
    virtual void CreateRole(const GameRoleInfo& role) = 0;
    virtual void EnterGame(const GameRoleInfo& role) = 0;
    virtual void UpdateRole(const GameRoleInfo& role) = 0;
    virtual bool IsChannelHasExitDialog() = 0;
    // The channel's exit flow; its confirmation arrives as onExitSuccess.
    virtual void Exit() = 0;
    // Leaves the game.
    virtual void ExitGame() = 0;
};

}  // namespace SDK::ChannelHub
