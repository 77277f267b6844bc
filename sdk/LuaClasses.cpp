/*
 * Exposes the SDK layer to Lua: argument bags, channel adapters, their key constants and
 * analytics. Lua tables are converted and checked into native values on the way in, and results go
 * back to scripts as shared objects. Functions that scripts register as handlers are wrapped in
 * native listeners and recorded in one process-wide list, which pairs each function with its
 * adapter. That list serves removal by function and the clean-up when the Lua manager shuts down.
 * RegisterLuaClasses is the entry point and binds everything once.
 */
#include "sdk/LuaClasses.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "api/lua/ILuaManager.h"
#include "engine/lua/Lua.h"
#include "framework/core/Global.h"
#include "framework/lua/LuaBound.h"
#include "sdk/GameSDK.h"
#include "sdk/SDKBaseBehaviour.h"
#include "sdk/analytics/AnalyticsManager.h"
#include "sdk/channelhub/ChannelHubSDK.h"
#include "sdk/quillmere/QuillmereGameSDK.h"

namespace SDK {

namespace L = Engine::Lua;
using L::Bind;

namespace {

// Listeners that call Lua functions. They go when the Lua state goes: the Lua
// manager's shutdown event removes every one of them from its adapter.
struct LuaListener {
    // Resolved with Get() before each use, because the adapter's object can be gone while this
    // record still exists.
    Engine::Ref<SDKBaseBehaviour> sdk;
    // Kept beside the listener because the listener hides the function inside a lambda;
    // RemoveListeener compares against this copy.
    L::Function fn;
    // The same listener value the adapter was given, needed again to take it off that adapter.
    SDKListener listener;
};

// The tracked listeners together with the one shutdown subscription that serves them all.
struct LuaListeners {
    std::vector<LuaListener> list;
    // Weak, so that this list does not keep the event alive and can tell when the event has gone
    // with its manager.
    std::weak_ptr<Framework::Lua::UninitEvent> event;
    // Zero means there is no subscription.
    Engine::SubscriptionId id = 0;
};

LuaListeners& Listeners() {
    static LuaListeners l;
    return l;
}

// Takes every tracked listener off its adapter and then forgets the shutdown subscription.
// Adapters that no longer exist are skipped. Afterwards the state is as at the first start, so the
// next Track call subscribes again, to whichever manager is current then.
void DropLuaListeners() {
    LuaListeners& l = Listeners();
    // The records are moved to a local first, so the loop does not walk the shared list while
    // adapters are being called.
    std::vector<LuaListener> gone = std::move(l.list);
    l.list.clear();
    for (auto& entry : gone)
        if (SDKBaseBehaviour* sdk = entry.sdk.Get()) sdk->RemoveListeener(entry.listener);
    // The event may already be gone, in which case there is nothing to unsubscribe from. The id is
    // read here, so it must be zeroed only afterwards.
    if (auto e = l.event.lock()) e->Unsubscribe(l.id);
    l.event.reset();
    l.id = 0;
}

// Subscribes at most once per living event, however many listeners are tracked.
void WatchLuaShutdown() {
    LuaListeners& l = Listeners();
    // A nonzero id alone is not enough: if the event it belongs to has expired, the code goes on
    // and subscribes to the current manager's event.
    if (l.id && !l.event.expired()) return;
    Framework::Lua::ILuaManager* manager = Framework::Core::Global::LuaManager();
    if (!manager) return;  // the listener still checks that its function is alive
    l.event = manager->OnUninitShared();
    l.id = manager->OnUninit().Subscribe([] { DropLuaListeners(); });
}

// Wraps a Lua function as a native listener. The result is copied into a shared object, so a
// script may keep it after the callback has returned, when the adapter's own reference may no
// longer be valid.
SDKListener MakeLuaListener(L::Function fn) {
    return MakeListener([fn = std::move(fn)](const std::string& api, const SDKResult& result) {
        Framework::Lua::CallIfAlive(fn, api, L::Value::Object(std::make_shared<SDKResult>(result)));
    });
}

// Records a listener that has already been added to the adapter. Duplicates are not merged: adding
// the same function twice makes two records, and each needs its own removal.
void Track(SDKBaseBehaviour* sdk, L::Function fn, SDKListener listener) {
    WatchLuaShutdown();
    Listeners().list.push_back(
        LuaListener{Engine::Ref<SDKBaseBehaviour>(sdk), std::move(fn), std::move(listener)});
}

// Converts one Lua value, keeping integers and floating-point numbers as separate types. Nil
// becomes SDKNone. Other kinds, such as tables and functions, throw with the call and key in the
// text: a table under "extra" passed to Pay gives: Pay: the value of "extra" must be text, a
// number or a boolean.
SDKValue ToSdkValue(const L::Value& v, const std::string& key, const char* what) {
    switch (v.GetKind()) {
        case L::Value::Kind::Nil:
            return SDKNone{};
        case L::Value::Kind::Boolean:
            return v.AsBool();
        case L::Value::Kind::Integer:
            return v.AsInteger();
        case L::Value::Kind::Number:
            return v.AsNumber();
        case L::Value::Kind::String:
            return v.AsString();
        default:
            throw std::invalid_argument(std::string(what) + ": the value of \"" + key +
                                        "\" must be text, a number or a boolean");
    }
}

// The reverse of ToSdkValue. Each get_if tests for one exact alternative, so an integer stays an
// integer; SDKNone matches none of them and ends as an empty Value.
L::Value ToLua(const SDKValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return L::Value();
}

// Copies a Lua table into a string-keyed bag. It first collects the entries and then converts
// them, so exceptions are thrown after ForEach has finished and not from inside its callback.
template <typename Bag>
void Fill(Bag& bag, const L::Table& t, const char* what) {
    if (t.IsEmpty()) return;
    std::string badKey;
    std::vector<std::pair<std::string, L::Value>> entries;
    t.ForEach([&](const L::Value& k, const L::Value& v) {
        if (k.GetKind() != L::Value::Kind::String) {
            // Only the first bad key met is kept for the message; the walk goes on but ignores the
            // others.
            if (badKey.empty()) badKey = k.ToString();
            return;
        }
        entries.emplace_back(k.AsString(), v);
    });
    // Keys are checked before the bag is touched. A list such as {"a", "b"} is refused here, since
    // its keys are the numbers 1 and 2.
    if (!badKey.empty()) throw std::invalid_argument(std::string(what) + ": key " + badKey + " is not text");
    // A refused value throws midway, with earlier entries already in the bag. Callers therefore
    // pass a local bag, which the exception discards.
    for (auto& [k, v] : entries)
        bag[k] = ToSdkValue(v, k, what);
}

// Builds call parameters from a table. The name in what only labels error messages. Everything is
// converted into a plain map first, so SDKParams is filled only once the whole table has been
// accepted.
SDKParams Params(const L::Table& t, const char* what) {
    std::map<std::string, SDKValue> values;
    Fill(values, t, what);
    SDKParams p;
    for (auto& [k, v] : values)
        p.Set(k, std::move(v));
    return p;
}

// Returns the adapter under its concrete class, so scripts also reach methods that are bound only
// there, such as InitSDK. With no adapter both casts give null and the result is an empty Value.
L::Value CurrentSdk() {
    SDKBaseBehaviour* a = GameSDK::Adapter();
    if (auto* hub = dynamic_cast<ChannelHub::ChannelHubSDK*>(a)) return L::Value::Object(hub);
    if (auto* pc = dynamic_cast<QuillmereGame::QuillmereGameSDK*>(a)) return L::Value::Object(pc);
    return L::Value();
}

void BindArgs() {
    Bind<SDKArgs>("SDK.SDKArgs")
        .Summary("Key-value arguments of an SDK call.")
        .Constructor<>("Empty SDK arguments.")
        .Method(
            "Get",
            [](const SDKArgs& a, const std::string& key) {
                auto v = a.Get(key);
                // An unset key yields an empty Value instead of an error; ContainsKey tells
                // whether it was set.
                return v ? ToLua(*v) : L::Value();
            },
            "key", "The value of a key.")
        .Method(
            "Set",
            [](SDKArgs& a, const std::string& key, const L::Value& v) {
                // Uses the same conversion as table parameters, so an unsupported value throws
                // before Set is called.
                a.Set(key, ToSdkValue(v, key, "SDKArgs.Set"));
            },
            "key, value", "Sets the value of a key.")
        .Method("ContainsKey", &SDKArgs::Contains, "key", "Whether a key is set.");
    Bind<SDKParams>("SDK.SDKParams")
        .Summary("Parameters of an SDK call.")
        .Base<SDKArgs>()
        .Constructor<>("Empty SDK parameters.");
    // Bound without a constructor: scripts receive results through their handlers, and can read
    // them with the methods of SDKArgs.
    Bind<SDKResult>("SDK.SDKResult").Summary("The result of an SDK call.").Base<SDKArgs>();
}

// Binds the adapters and their keys. Methods that take a table pass it through Params with their
// own name as the label, so a malformed table throws before the adapter is called.
void BindAdapters() {
    using B = SDKBaseBehaviour;
    Bind<B>("SDK.SDKBaseBehaviour")
        .Summary("The common interface of the channel SDKs.")
        .Base<Engine::MonoBehaviour>()
        .Method(
            "AddListeener",
            [](B& sdk, L::Function fn) {
                if (fn.IsEmpty()) return;
                // The function is copied into the listener here and moved into the record below,
                // so both hold it.
                SDKListener listener = MakeLuaListener(fn);
                sdk.AddListeener(listener);
                Track(&sdk, std::move(fn), std::move(listener));
            },
            "fn", "Adds a handler of SDK results.")
        .Method(
            "RemoveListeener",
            [](B& sdk, L::Function fn) {
                auto& list = Listeners().list;
                for (auto it = list.begin(); it != list.end(); ++it) {
                    // Both the adapter and the function must match, and RawEquals means the very
                    // same function, so a new closure with identical code does not count. One call
                    // removes one registration; an unknown function changes nothing. The loop
                    // returns right after erase because the iterator is invalid from then on.
                    if (it->sdk.Get() == &sdk && it->fn.RawEquals(fn)) {
                        sdk.RemoveListeener(it->listener);
                        list.erase(it);
                        return;
                    }
                }
            },
            "fn", "Removes a handler of SDK results.")
        .Method(
            "Init", [](B& sdk) { sdk.Init(); }, "Starts the SDK.")
        .Method(
            "Login", [](B& sdk) { sdk.Login(); }, "Logs in through the SDK.")
        .Method(
            "Logout", [](B& sdk) { sdk.Logout(); }, "Logs out through the SDK.")
        .Method(
            "Uninit", [](B& sdk) { sdk.Uninit(); }, "Stops the SDK.")
        .Method(
            "ShowPage", [](B& sdk, L::Table t) { sdk.ShowPage(Params(t, "ShowPage")); }, "params",
            "Shows an SDK page.")
        .Method(
            "Pay", [](B& sdk, L::Table t) { sdk.Pay(Params(t, "Pay")); }, "params", "Starts a payment.")
        .Method(
            "RequestPermissions",
            [](B& sdk, L::Table t) { sdk.RequestPermissions(Params(t, "RequestPermissions")); }, "params",
            "Asks for permissions.")
        .Method(
            "SendCreateRole", [](B& sdk, L::Table t) { sdk.SendCreateRole(Params(t, "SendCreateRole")); },
            "params", "Reports a new role.")
        .Method(
            "SendLoginRole", [](B& sdk, L::Table t) { sdk.SendLoginRole(Params(t, "SendLoginRole")); },
            "params", "Reports a role logging in.")
        .Method(
            "SendUpLevelRole", [](B& sdk, L::Table t) { sdk.SendUpLevelRole(Params(t, "SendUpLevelRole")); },
            "params", "Reports a role levelling up.")
        .Method(
            "HasExitGameDialog", [](B& sdk) { return sdk.HasExitGameDialog(); },
            "Whether the SDK has its own exit dialog.")
        .Method(
            "ShowExitGameDialog", [](B& sdk) { sdk.ShowExitGameDialog(); }, "Shows the SDK's exit dialog.");

    Bind<GameSDK>("SDK.GameSDK")
        .Summary("The channel SDK of the running build.")
        .StaticProperty(
            "SDK", [] { return CurrentSdk(); }, "The channel SDK in use.")
        .Static(
            "Init",
            [](L::Function fn) {
                // Without a function the SDK is still started, with a null listener, and nothing
                // is tracked.
                SDKListener listener = fn.IsEmpty() ? nullptr : MakeLuaListener(fn);
                GameSDK::Init(listener);
                // Tracked only after Init, because the adapter to track does not exist earlier.
                // GameSDK::Init has already added the listener, so it is not added again here. For
                // an unsupported channel Adapter() is null and no record is made.
                if (SDKBaseBehaviour* a = GameSDK::Adapter(); a && listener)
                    Track(a, std::move(fn), listener);
            },
            "fn", "Starts the channel SDK and calls back when ready.");

    using ChannelHub::ChannelHubSDK;
    Bind<ChannelHubSDK>("SDK.ChannelHub.ChannelHubSDK")
        .Summary("The channel hub SDK.")
        .Base<SDKBaseBehaviour>()
        .Method("InitSDK", &ChannelHubSDK::InitSDK, "Starts the channel SDK.");
    using CK = ChannelHub::ChannelHubSDKCommandKey;
    // The constants come from the native key class, so scripts need not spell the keys out
    // themselves.
    Bind<CK>("SDK.ChannelHub.ChannelHubSDKCommandKey")
        .Summary("Command keys of the channel hub SDK.")
        .Constant("INIT", CK::INIT)
        .Constant("LOGIN", CK::LOGIN)
        .Constant("LOGOUT", CK::LOGOUT)
        .Constant("SWITCHACCOUNT", CK::SWITCHACCOUNT)
        .Constant("UNINIT", CK::UNINIT)
        .Constant("PAY", CK::PAY);
    using PK = ChannelHub::ChannelHubSDKParamKey;
    Bind<PK>("SDK.ChannelHub.ChannelHubSDKParamKey")
        .Summary("Parameter keys of the channel hub SDK.")
        .Constant("GAMEROLE_ID", PK::GAMEROLE_ID)
        .Constant("GAMEROLE_LEVEL", PK::GAMEROLE_LEVEL)
        .Constant("GAMEROLE_NAME", PK::GAMEROLE_NAME)
        .Constant("SERVER_ID", PK::SERVER_ID)
        .Constant("SERVER_NAME", PK::SERVER_NAME)
        .Constant("VIP_LEVEL", PK::VIP_LEVEL)
        .Constant("ROLECREATE_TIME", PK::ROLECREATE_TIME)
        .Constant("GAMEROLE_POWER", PK::GAMEROLE_POWER)
        .Constant("GAMEROLE_BALANCE", PK::GAMEROLE_BALANCE)
        .Constant("PARTY_NAME", PK::PARTY_NAME)
        .Constant("GOODS_ID", PK::GOODS_ID)
        .Constant("GOODS_NAME", PK::GOODS_NAME)
        .Constant("GOODS_AMOUNT", PK::GOODS_AMOUNT)
        .Constant("GOODS_COUNT", PK::GOODS_COUNT)
        .Constant("CP_ORDERID", PK::CP_ORDERID)
        .Constant("EXTRAS_PARAMS", PK::EXTRAS_PARAMS)
        .Constant("PRICE", PK::PRICE)
        .Constant("QUANTIFIER", PK::QUANTIFIER)
        .Constant("GOODS_DESC", PK::GOODS_DESC);
    using RK = ChannelHub::ChannelHubSDKResultKey;
    Bind<RK>("SDK.ChannelHub.ChannelHubSDKResultKey")
        .Summary("Result keys of the channel hub SDK.")
        .Constant("RESULT", RK::RESULT)
        .Constant("ERROR", RK::ERROR)
        .Constant("TOKEN", RK::TOKEN)
        .Constant("TIME", RK::TIME)
        .Constant("VSIGN", RK::VSIGN)
        .Constant("UID", RK::UID);

    using QuillmereGame::QuillmereGameSDK;
    // Scripts get texts and integer handles, never a native buffer.
    Bind<QuillmereGameSDK>("SDK.QuillmereGame.QuillmereGameSDK")
        .Summary("The Quillmere platform SDK.")
        .Base<SDKBaseBehaviour>()
        .StaticProperty(
            "gameMainptrWnd", [] { return static_cast<std::int64_t>(QuillmereGameSDK::gameMainptrWnd); },
            "Handle of the game window.")
        .Static(
            "GetGameParam",
            [] {
                // Static for scripts but an instance method in C++, so it goes through the current
                // adapter. On another channel, or before Init, the cast gives null and the text is
                // empty.
                auto* pc = dynamic_cast<QuillmereGameSDK*>(GameSDK::Adapter());
                return pc ? pc->GetGameParam() : std::string();
            },
            "Start parameters of the game.")
        .Static("MessageBox", &QuillmereGameSDK::MessageBox, "text, caption", "Shows a message box.")
        .Static(
            "GetProcessWnd", [] { return static_cast<std::int64_t>(QuillmereGameSDK::GetProcessWnd()); },
            "Handle of the process window.")
        .Static(
            "FindWindow",
            [](const std::string& title) {
                // Only the title is given to the search. The handle reaches Lua as a 64-bit
                // integer, like the other window handles bound here.
                return static_cast<std::int64_t>(Engine::WindowSystem::FindWindow(nullptr, title));
            },
            "title", "Handle of a window by title.");
    using QK = QuillmereGame::QuillmereGameSDKConstKey;
    Bind<QK>("SDK.QuillmereGame.QuillmereGameSDKConstKey")
        .Summary("Keys of the Quillmere platform SDK.")
        .Constant("INIT", QK::INIT)
        .Constant("RESULT", QK::RESULT)
        .Constant("ERROR", QK::ERROR)
        .Constant("LOGIN", QK::LOGIN)
        .Constant("LOGINMSG", QK::LOGINMSG)
        .Constant("LOGOUT", QK::LOGOUT)
        .Constant("PAY", QK::PAY)
        .Constant("PAY_TYPE", QK::PAY_TYPE)
        .Constant("PAY_CHUSERID", QK::PAY_CHUSERID)
        .Constant("PAY_CHSKEY", QK::PAY_CHSKEY)
        .Constant("PAY_CHAMOUNT", QK::PAY_CHAMOUNT)
        .Constant("PAY_CHRID", QK::PAY_CHRID)
        .Constant("PAY_CHPID", QK::PAY_CHPID)
        .Constant("PAY_STREXTSCP", QK::PAY_STREXTSCP)
        .Constant("PAY_STRPAYKEY", QK::PAY_STRPAYKEY);
}

// Binds analytics straight to the static functions, except for CusmtomeEvent, whose Lua table must
// first be turned into native fields.
void BindAnalytics() {
    using A = Analytics::AnalyticsManager;
    Bind<A>("SDK.Analytics.AnalyticsManager")
        .Summary("Game analytics.")
        .Static("OnStart", &A::OnStart, "appId, channelId", "Starts analytics for an app and channel.")
        .Static("OnEnd", &A::OnEnd, "Stops analytics.")
        .Static("SetAccount", &A::SetAccount, "accountId", "Sets the account id.")
        .Static("SetAccountType", &A::SetAccountType, "type", "Sets the account type.")
        .Static("SetAccountName", &A::SetAccountName, "name", "Sets the account name.")
        .Static("SetLevel", &A::SetLevel, "level", "Sets the level.")
        .Static("SetGender", &A::SetGender, "gender", "Sets the gender.")
        .Static("SetAge", &A::SetAge, "age", "Sets the age.")
        .Static("SetGameServer", &A::SetGameServer, "server", "Sets the game server.")
        .Static("OnChargeRequest", &A::OnChargeRequest,
                "orderId, iapId, currencyAmount, currencyType, virtualCurrencyAmount, paymentType",
                "Reports a payment request.")
        .Static("OnChargeSuccess", &A::OnChargeSuccess, "orderId", "Reports a payment done.")
        .Static("OnReward", &A::OnReward, "virtualCurrencyAmount, reason", "Reports virtual currency given.")
        .Static("OnPurchase", &A::OnPurchase, "item, itemNumber, priceInVirtualCurrency",
                "Reports a purchase with virtual currency.")
        .Static("OnUse", &A::OnUse, "item, itemNumber", "Reports an item used.")
        .Static("MissionOnBegin", &A::MissionOnBegin, "missionId", "Reports a mission starting.")
        .Static("MissionOnCompleted", &A::MissionOnCompleted, "missionId", "Reports a mission completed.")
        .Static("MissionOnFailed", &A::MissionOnFailed, "missionId, cause",
                "Reports a mission failed, with the cause.")
        .Static(
            "CusmtomeEvent",
            [](const std::string& eventID, L::Table dic) {
                // The whole table is checked before anything is reported.
                Analytics::EventFields fields;
                Fill(fields, dic, "CusmtomeEvent");
                // An empty table is accepted: Fill returns early and the event is sent with no
                // fields.
                A::CusmtomeEvent(eventID, fields);
            },
            "eventID, dic", "Reports a custom event with values.");
}

}  // namespace

// Later calls return at once, so start-up code may call this repeatedly. The flag is a plain bool,
// so calls must not run at the same time on several threads.
void RegisterLuaClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    BindArgs();
    BindAdapters();
    BindAnalytics();
}

// Counts records, not live adapters: an entry whose adapter has been destroyed stays in the count
// until it is dropped at Lua shutdown.
std::size_t LuaListenerCount() {
    return Listeners().list.size();
}

}  // namespace SDK
