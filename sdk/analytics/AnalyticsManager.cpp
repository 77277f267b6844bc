/*
 * Passes analytics calls from static functions to one replaceable backend, and implements a
 * backend that records them as JSON lines. General calls go straight to the backend held in
 * BackendSlot; the account setters go to the object that the last SetAccount obtained from it, so
 * they need both a backend and an earlier SetAccount. In the recording backend both routes end in
 * Write, which numbers the line, stamps the session state and stores it under one mutex. With no
 * backend or account, a call returns without an error.
 */
#include "sdk/analytics/AnalyticsManager.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>

namespace SDK::Analytics {

namespace {

// The function-local static is built on first use, so the slot is ready even for a caller that
// runs during static initialisation. It is returned by reference because SetBackend assigns
// through it.
std::shared_ptr<IAnalyticsBackend>& BackendSlot() {
    static std::shared_ptr<IAnalyticsBackend> backend;
    return backend;
}

using Fields = std::vector<std::pair<std::string, SDKValue>>;

// The handle that SetAccount gives out. It adds its id to each call and forwards to the owner's
// Write, so account lines share the backend's numbering and session flag: for id "u1",
// SetLevel(12) records "call":"SetLevel","account":"u1","level":12.
class RecordedAccount : public IAnalyticsAccount {
public:
    RecordedAccount(RecordingAnalyticsBackend& owner, std::string id) : _owner(owner), _id(std::move(id)) {}
    void SetAccountType(std::int32_t type) override { Write("SetAccountType", "type", std::int64_t{type}); }
    void SetAccountName(const std::string& name) override { Write("SetAccountName", "accountName", name); }
    void SetLevel(std::int32_t level) override { Write("SetLevel", "level", std::int64_t{level}); }
    void SetGender(std::int32_t gender) override { Write("SetGender", "gender", std::int64_t{gender}); }
    void SetAge(std::int32_t age) override { Write("SetAge", "age", std::int64_t{age}); }
    void SetGameServer(const std::string& server) override { Write("SetGameServer", "gameServer", server); }

private:
    void Write(const char* call, const char* key, SDKValue v) {
        _owner.Write(call, {{"account", _id}, {key, v}});
    }
    // A plain reference, so the backend has to outlive every call made through this object.
    // SetBackend drops the facade's account along with the old backend for that reason.
    RecordingAnalyticsBackend& _owner;
    std::string _id;
};

void WriteValue(rapidjson::Writer<rapidjson::StringBuffer>& w, const SDKValue& v) {
    if (auto* b = std::get_if<bool>(&v))
        w.Bool(*b);
    else if (auto* i = std::get_if<std::int64_t>(&v))
        w.Int64(*i);
    else if (auto* d = std::get_if<double>(&v))
        w.Double(*d);
    else if (auto* s = std::get_if<std::string>(&v))
        w.String(s->c_str(), static_cast<rapidjson::SizeType>(s->size()));
    else
        w.Null();
}

}  // namespace

std::shared_ptr<IAnalyticsAccount> AnalyticsManager::account;

RecordingAnalyticsBackend::RecordingAnalyticsBackend(std::string path) : _path(std::move(path)) {}

// The lock covers the whole call, so seq, the order of _lines and the order in the file agree. The
// mutex is not recursive: nothing called from here may call Write or Lines.
void RecordingAnalyticsBackend::Write(const std::string& call, const Fields& fields) {
    std::lock_guard lock(_mutex);
    // The flag is raised before the OnStart line is built and lowered only after the OnEnd line,
    // so both of these lines say "inSession":true. The test is on the call name, so a direct
    // Write("OnStart", ...) opens a session too.
    if (call == "OnStart") _inSession = true;
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    w.StartObject();
    w.Key("seq");
    w.Int64(++_seq);
    w.Key("call");
    w.String(call.c_str(), static_cast<rapidjson::SizeType>(call.size()));
    for (const auto& [k, v] : fields) {
        w.Key(k.c_str(), static_cast<rapidjson::SizeType>(k.size()));
        WriteValue(w, v);
    }
    w.Key("inSession");
    w.Bool(_inSession);
    w.EndObject();
    if (call == "OnEnd") _inSession = false;
    _lines.emplace_back(b.GetString());
    if (!_path.empty()) {
        // Opened and closed for each line, so a line is flushed before the lock is released.
        // Append mode keeps the lines of earlier runs, although seq starts again at 1. If the file
        // cannot be opened, the line remains in memory only.
        std::ofstream out(_path, std::ios::app | std::ios::binary);
        out << _lines.back() << "\n";
    }
}

std::vector<std::string> RecordingAnalyticsBackend::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

void RecordingAnalyticsBackend::OnStart(const std::string& appId, const std::string& channelId) {
    Write("OnStart", {{"appID", appId}, {"channelId", channelId}});
}
void RecordingAnalyticsBackend::OnEnd() {
    Write("OnEnd", {});
}
// Recorded before the handle exists, so the account's own lines come after this one. Each call
// makes a new handle, even for an id used before.
std::shared_ptr<IAnalyticsAccount> RecordingAnalyticsBackend::SetAccount(const std::string& accountId) {
    Write("SetAccount", {{"accountId", accountId}});
    return std::make_shared<RecordedAccount>(*this, accountId);
}
void RecordingAnalyticsBackend::OnChargeRequest(const std::string& orderId, const std::string& iapId,
                                                double currencyAmount, const std::string& currencyType,
                                                double virtualCurrencyAmount,
                                                const std::string& paymentType) {
    Write("OnChargeRequest", {{"orderId", orderId},
                              {"iapId", iapId},
                              {"currencyAmount", currencyAmount},
                              {"currencyType", currencyType},
                              {"virtualCurrencyAmount", virtualCurrencyAmount},
                              {"paymentType", paymentType}});
}
void RecordingAnalyticsBackend::OnChargeSuccess(const std::string& orderId) {
    Write("OnChargeSuccess", {{"orderId", orderId}});
}
void RecordingAnalyticsBackend::OnReward(double virtualCurrencyAmount, const std::string& reason) {
    Write("OnReward", {{"virtualCurrencyAmount", virtualCurrencyAmount}, {"reason", reason}});
}
void RecordingAnalyticsBackend::OnPurchase(const std::string& item, std::int32_t itemNumber,
                                           double priceInVirtualCurrency) {
    Write("OnPurchase", {{"item", item},
                         {"itemNumber", std::int64_t{itemNumber}},
                         {"priceInVirtualCurrency", priceInVirtualCurrency}});
}
void RecordingAnalyticsBackend::OnUse(const std::string& item, std::int32_t itemNumber) {
    Write("OnUse", {{"item", item}, {"itemNumber", std::int64_t{itemNumber}}});
}
// This and the next two are recorded under the facade's method names, with the Mission prefix, not
// under the interface's.
void RecordingAnalyticsBackend::OnBegin(const std::string& missionId) {
    Write("MissionOnBegin", {{"missionId", missionId}});
}
void RecordingAnalyticsBackend::OnCompleted(const std::string& missionId) {
    Write("MissionOnCompleted", {{"missionId", missionId}});
}
void RecordingAnalyticsBackend::OnFailed(const std::string& missionId, const std::string& cause) {
    Write("MissionOnFailed", {{"missionId", missionId}, {"cause", cause}});
}
void RecordingAnalyticsBackend::OnEvent(const std::string& eventId, const EventFields& fields) {
    // The "dic." prefix keeps event fields apart from the line's own keys: a field named "call" is
    // written as "dic.call". EventFields is a sorted map, so fields appear in key order, not in
    // the order they were added.
    Fields f = {{"eventID", eventId}};
    for (const auto& [k, v] : fields)
        f.emplace_back("dic." + k, v);
    Write("CusmtomeEvent", f);
}

// The account came from the previous backend; keeping it would go on sending the setters there.
// After a change of backend, SetAccount has to be called again.
void AnalyticsManager::SetBackend(std::shared_ptr<IAnalyticsBackend> backend) {
    BackendSlot() = std::move(backend);
    account.reset();
}
std::shared_ptr<IAnalyticsBackend> AnalyticsManager::Backend() {
    return BackendSlot();
}

// Pastes the call after b->, so OnStart(...) names the backend's method and not the static
// function of the same name. The local b keeps the backend alive until the call returns, even if
// SetBackend replaces it meanwhile.
#define EMBER_WITH_BACKEND(call)         \
    do {                                 \
        if (auto b = Backend()) b->call; \
    } while (0)
#define EMBER_WITH_ACCOUNT(call)    \
    do {                            \
        if (account) account->call; \
    } while (0)

void AnalyticsManager::OnStart(const std::string& appID, const std::string& channelId) {
    EMBER_WITH_BACKEND(OnStart(appID, channelId));
}
void AnalyticsManager::OnEnd() {
    EMBER_WITH_BACKEND(OnEnd());
}
// A repeated call replaces the handle, so later setters apply to the new id.
void AnalyticsManager::SetAccount(const std::string& accountId) {
    if (auto b = Backend()) account = b->SetAccount(accountId);
}
void AnalyticsManager::SetAccountType(std::int32_t type) {
    EMBER_WITH_ACCOUNT(SetAccountType(type));
}
void AnalyticsManager::SetAccountName(const std::string& accountName) {
    EMBER_WITH_ACCOUNT(SetAccountName(accountName));
}
void AnalyticsManager::SetLevel(std::int32_t level) {
    EMBER_WITH_ACCOUNT(SetLevel(level));
}
void AnalyticsManager::SetGender(std::int32_t type) {
    EMBER_WITH_ACCOUNT(SetGender(type));
}
void AnalyticsManager::SetAge(std::int32_t age) {
    EMBER_WITH_ACCOUNT(SetAge(age));
}
void AnalyticsManager::SetGameServer(const std::string& gameServer) {
    EMBER_WITH_ACCOUNT(SetGameServer(gameServer));
}
void AnalyticsManager::OnChargeRequest(const std::string& orderId, const std::string& iapId,
                                       double currencyAmount, const std::string& currencyType,
                                       double virtualCurrencyAmount, const std::string& paymentType) {
    EMBER_WITH_BACKEND(
        OnChargeRequest(orderId, iapId, currencyAmount, currencyType, virtualCurrencyAmount, paymentType));
}
void AnalyticsManager::OnChargeSuccess(const std::string& orderId) {
    EMBER_WITH_BACKEND(OnChargeSuccess(orderId));
}
void AnalyticsManager::OnReward(double virtualCurrencyAmount, const std::string& reason) {
    EMBER_WITH_BACKEND(OnReward(virtualCurrencyAmount, reason));
}
void AnalyticsManager::OnPurchase(const std::string& item, std::int32_t itemNumber,
                                  double priceInVirtualCurrency) {
    EMBER_WITH_BACKEND(OnPurchase(item, itemNumber, priceInVirtualCurrency));
}
void AnalyticsManager::OnUse(const std::string& item, std::int32_t itemNumber) {
    EMBER_WITH_BACKEND(OnUse(item, itemNumber));
}
void AnalyticsManager::MissionOnBegin(const std::string& missionId) {
    EMBER_WITH_BACKEND(OnBegin(missionId));
}
void AnalyticsManager::MissionOnCompleted(const std::string& missionId) {
    EMBER_WITH_BACKEND(OnCompleted(missionId));
}
void AnalyticsManager::MissionOnFailed(const std::string& missionId, const std::string& cause) {
    EMBER_WITH_BACKEND(OnFailed(missionId, cause));
}
void AnalyticsManager::CusmtomeEvent(const std::string& eventID, const EventFields& dic) {
    EMBER_WITH_BACKEND(OnEvent(eventID, dic));
}

#undef EMBER_WITH_BACKEND
#undef EMBER_WITH_ACCOUNT

}  // namespace SDK::Analytics
