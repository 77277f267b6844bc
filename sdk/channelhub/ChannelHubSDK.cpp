/*
 * Connects the SDK operations to the native plug-in and brings its answers back. Outward, each
 * operation checks Ready, turns the script's arguments into order and role records where needed,
 * and calls the plug-in. Inward, ReceiveMessage matches the callback name, parses the JSON body
 * and passes the outcome through Report to the registered listeners. SetPluginFactory has to run
 * before Awake, which creates the plug-in, and Init has to name the listener object before answers
 * can be routed to it.
 */
#include "sdk/channelhub/ChannelHubSDK.h"

#include <rapidjson/document.h>

#include <stdexcept>

#include "api/ui/IDialogPresenter.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "framework/config/AppConst.h"
#include "sdk/SdkText.h"

namespace SDK::ChannelHub {

namespace {

ChannelHubSDK::PluginFactory& Factory() {
    static ChannelHubSDK::PluginFactory factory;
    return factory;
}

using K = ChannelHubSDKParamKey;

// Gives an empty string when v is not an object or the member is absent or not a string, so a
// numeric {"uid": 42} reads as empty. Using the stored length keeps texts with embedded zero
// characters whole.
std::string Member(const rapidjson::Value& v, const char* name) {
    if (!v.IsObject()) return {};
    auto it = v.FindMember(name);
    if (it == v.MemberEnd() || !it->value.IsString()) return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

}  // namespace

void ChannelHubSDK::SetPluginFactory(PluginFactory factory) {
    Factory() = std::move(factory);
}

// The plug-in answers later and finds this object by name, so the object gets its fixed name here
// and survives scene changes. Without a factory _plugin stays null and Ready refuses every
// operation.
void ChannelHubSDK::Awake() {
    GetGameObject()->SetName(ObjectName);
    Engine::Object::DontDestroyOnLoad(GetGameObject());
    if (Factory()) _plugin = Factory()();
}

// Guards the plug-in calls: without a plug-in an operation logs an error under its own name and
// does nothing more, instead of dereferencing null.
bool ChannelHubSDK::Ready(const char* operation) const {
    if (_plugin) return true;
    Engine::Console::LogError(std::string("ChannelHubSDK.") + operation +
                              ": no channel hub plug-in in this build");
    return false;
}

// Only registers the callback target; starting the SDK itself is the separate InitSDK step.
// Renaming the object after this would leave the plug-in with the old name.
void ChannelHubSDK::Init() {
    if (Ready("Init")) _plugin->SetListener(GetGameObject()->Name());
}

void ChannelHubSDK::InitSDK() {
    if (Ready("InitSDK")) _plugin->InitSDK();
}

void ChannelHubSDK::Login() {
    if (Ready("Login")) _plugin->Login();
}

void ChannelHubSDK::Logout() {
    if (Ready("Logout")) _plugin->Logout();
}

// Leaving takes several steps: either the channel shows its own exit dialog, or the player is
// asked here first. Both ways call Exit, and the game is left only when onExitSuccess reaches
// ReceiveMessage.
void ChannelHubSDK::Uninit() {
    if (!Ready("Uninit")) return;
    if (_plugin->IsChannelHasExitDialog()) {
        _plugin->Exit();
        return;
    }
    // The button may be pressed after this component is gone, so the handler holds a Ref instead
    // of this and checks the component and its plug-in again.
    Engine::Ref<ChannelHubSDK> self(this);
    Framework::UI::DialogRequest request{"退出游戏", "将军不再继续玩一会,要退出游戏吗?", {}};
    request.buttons.push_back({"", [self] {
                                   if (ChannelHubSDK* sdk = self.Get(); sdk && sdk->_plugin)
                                       sdk->_plugin->Exit();
                               }});
    request.buttons.push_back({"", nullptr});
    Framework::UI::DialogPresenter::Show(request);
}

void ChannelHubSDK::RequestPermissions(const SDKParams&) {
    throw std::logic_error("ChannelHubSDK.RequestPermissions is not implemented");
}

// Builds the role record from scratch; an argument that is absent stays nullopt, which the plug-in
// distinguishes from an empty text.
GameRoleInfo ChannelHubSDK::SetGameRoleInfo(const SDKParams& args) {
    GameRoleInfo r;
    r.serverName = ArgText(args, K::SERVER_NAME);
    r.serverID = ArgText(args, K::SERVER_ID);
    r.gameRoleName = ArgText(args, K::GAMEROLE_NAME);
    r.gameRoleID = ArgText(args, K::GAMEROLE_ID);
    r.gameRoleBalance = ArgText(args, K::GAMEROLE_BALANCE);
    r.vipLevel = ArgText(args, K::VIP_LEVEL);
    r.gameRoleLevel = ArgText(args, K::GAMEROLE_LEVEL);
    r.partyName = ArgText(args, K::PARTY_NAME);
    r.roleCreateTime = ArgText(args, K::ROLECREATE_TIME);
    r.gameRolePower = ArgText(args, K::GAMEROLE_POWER);
    // From here on the fields are not read from args, so a script's values for them are not passed
    // on. fightPower is the one field left unset.
    r.gameRoleGender = "";
    r.profession = "";
    r.partyId = "";
    r.professionId = "";
    r.partyRoleId = "";
    r.partyRoleName = "";
    r.friendlist = "";
    return r;
}

// Works on local records and moves them out at the end, so an exception leaves order and role as
// they were.
void ChannelHubSDK::SetGameRolePayInfo(const SDKParams& args, OrderInfo& order, GameRoleInfo& role) {
    // Going through text lets scripts pass a number or a string: 6.0 becomes "6" and then 6,
    // "12.50" becomes 12.5, and "12x" throws. A bool counts as missing, because ArgText returns
    // nullopt for it.
    auto number = [&](const char* key) {
        auto text = ArgText(args, key);
        if (!text) throw std::invalid_argument(std::string("payment argument \"") + key + "\" is missing");
        auto d = ParseDecimal(*text);
        if (!d)
            throw std::invalid_argument(std::string("payment argument \"") + key + "\" is not a number: \"" +
                                        *text + "\"");
        return *d;
    };
    OrderInfo o;
    o.goodsID = ArgText(args, K::GOODS_ID);
    o.goodsName = ArgText(args, K::GOODS_NAME);
    o.cpOrderID = ArgText(args, K::CP_ORDERID);
    o.extrasParams = ArgText(args, K::EXTRAS_PARAMS);
    o.quantifier = ArgText(args, K::QUANTIFIER);
    o.goodsDesc = ArgText(args, K::GOODS_DESC);
    o.amount = number(K::GOODS_AMOUNT);
    o.price = number(K::PRICE);
    // The count has to be a whole 32-bit number: "3" and a numeric 3.0 pass, 3.5 throws.
    auto countText = ArgText(args, K::GOODS_COUNT);
    if (!countText) throw std::invalid_argument("payment argument \"count\" is missing");
    auto count = ParseInt32(*countText);
    if (!count)
        throw std::invalid_argument("payment argument \"count\" is not a 32-bit integer: \"" + *countText +
                                    "\"");
    o.count = *count;

    GameRoleInfo r;
    r.gameRoleBalance = ArgText(args, K::GAMEROLE_BALANCE);
    r.gameRoleID = ArgText(args, K::GAMEROLE_ID);
    r.gameRoleLevel = ArgText(args, K::GAMEROLE_LEVEL);
    r.gameRoleName = ArgText(args, K::GAMEROLE_NAME);
    r.partyName = ArgText(args, K::PARTY_NAME);
    r.serverID = ArgText(args, K::SERVER_ID);
    r.serverName = ArgText(args, K::SERVER_NAME);
    r.vipLevel = ArgText(args, K::VIP_LEVEL);
    r.roleCreateTime = ArgText(args, K::ROLECREATE_TIME);
    order = std::move(o);
    role = std::move(r);
}

void ChannelHubSDK::Pay(const SDKParams& args) {
    OrderInfo order;
    GameRoleInfo role;
    SetGameRolePayInfo(args, order, role);  // a parse error goes to the caller first
    // Reached only after successful parsing, so a rejected payment keeps the previous order and
    // role. Both are replaced even when no plug-in is present.
    orderInfo = std::move(order);
    m_Role = std::move(role);
    if (Ready("Pay")) _plugin->Pay(orderInfo, m_Role);
}

// Replaces m_Role as a whole, without merging: a field given in an earlier report but absent now
// becomes unset. The two reports below work the same way.
void ChannelHubSDK::SendCreateRole(const SDKParams& args) {
    m_Role = SetGameRoleInfo(args);
    if (Ready("SendCreateRole")) _plugin->CreateRole(m_Role);
}

void ChannelHubSDK::SendLoginRole(const SDKParams& args) {
    m_Role = SetGameRoleInfo(args);
    if (Ready("SendLoginRole")) _plugin->EnterGame(m_Role);
}

void ChannelHubSDK::SendUpLevelRole(const SDKParams& args) {
    m_Role = SetGameRoleInfo(args);
    if (Ready("SendUpLevelRole")) _plugin->UpdateRole(m_Role);
}

// A null pointer leaves its key out of the result, which listeners can tell from an empty text.
void ChannelHubSDK::Report(const char* api, bool ok, const std::string* error, const std::string* token,
                           const std::string* uid) {
    SDKResult r;
    r.Set(ChannelHubSDKResultKey::RESULT, ok);
    if (error) r.Set(ChannelHubSDKResultKey::ERROR, *error);
    if (token) r.Set(ChannelHubSDKResultKey::TOKEN, *token);
    if (uid) r.Set(ChannelHubSDKResultKey::UID, *uid);
    ForAllCallback(api, r);
}

// Returns whether the method name is one of the plug-in's callbacks, not whether it was handled: a
// known name with a malformed body is dropped and still gives true.
bool ChannelHubSDK::ReceiveMessage(const std::string& method, const std::string& text) {
    namespace C = Callback;
    static const char* const known[] = {C::InitSuccess,   C::InitFailed,    C::LoginSuccess, C::LoginFailed,
                                        C::SwitchAccount, C::LogoutSuccess, C::PaySuccess,   C::PayFailed,
                                        C::PayCancel,     C::ExitSuccess,   C::Succeed,      C::Failed};
    bool isKnown = false;
    for (const char* k : known)
        isKnown = isKnown || method == k;
    if (!isKnown) return false;

    rapidjson::Document body;
    body.Parse(text.c_str(), text.size());
    // Applies to every callback, so even onExitSuccess needs a JSON object as its body to take
    // effect.
    if (body.HasParseError() || !body.IsObject()) {
        Engine::Console::LogWarning("ChannelHubSDK: callback " + method +
                                    " with a malformed body is dropped");
        return true;
    }
    // Payments add their order ids to the trace; for logins only the method name is written,
    // without the token.
    std::string trace = method;
    if (method == C::PaySuccess || method == C::PayFailed || method == C::PayCancel)
        trace += " " + Member(body, "orderID") + " " + Member(body, "cpOrderID") + " " +
                 Member(body, "extraParams");
    Framework::Core::AppConst::DebugInfo(trace);

    using Cmd = ChannelHubSDKCommandKey;
    if (method == C::InitSuccess) {
        // The text travels under the ERROR key although the call succeeded, as it does for logout,
        // so listeners have to test RESULT and not the presence of ERROR.
        const std::string msg = "初始化成功";
        Report(Cmd::INIT, true, &msg);
    } else if (method == C::InitFailed) {
        const std::string e = Member(body, "error");
        Report(Cmd::INIT, false, &e);
    } else if (method == C::LoginSuccess || method == C::SwitchAccount) {
        // A switched account reports the same fields as a login, under its own command.
        const std::string token = Member(body, "token"), uid = Member(body, "uid");
        Report(method == C::LoginSuccess ? Cmd::LOGIN : Cmd::SWITCHACCOUNT, true, nullptr, &token, &uid);
    } else if (method == C::LoginFailed) {
        const std::string e = Member(body, "error");
        Report(Cmd::LOGIN, false, &e);
    } else if (method == C::LogoutSuccess) {
        const std::string msg = "注销成功";
        Report(Cmd::LOGOUT, true, &msg);
    } else if (method == C::PaySuccess) {
        Report(Cmd::PAY, true);
    } else if (method == C::PayFailed) {
        const std::string msg = "支付失败";
        Report(Cmd::PAY, false, &msg);
    } else if (method == C::PayCancel) {
        // A cancelled payment is not reported.
    } else if (method == C::ExitSuccess) {
        // The last step of the exit begun in Uninit; listeners get no report of it.
        if (_plugin) _plugin->ExitGame();
    } else {
        // onSucceed and onFailed end here: they are in the known list but have no command to
        // report.
        Engine::Console::LogWarning("ChannelHubSDK: callback " + method + " is not supported; dropped");
    }
    return true;
}

}  // namespace SDK::ChannelHub
