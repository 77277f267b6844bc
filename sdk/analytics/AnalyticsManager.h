/*
 * Splits the backend contract in two: IAnalyticsBackend takes the session, charge, item, mission
 * and event calls, and hands out an IAnalyticsAccount that takes the setters for one account.
 * AnalyticsManager holds one pointer to each and forwards to them. Calls belong in the order
 * SetBackend, SetAccount, account setters, because installing a backend clears the account.
 * RecordingAnalyticsBackend implements the contract by turning both kinds of call into lines of a
 * single log.
 */
#pragma once
// Analytics: a static facade the scripts call, over a backend (the analytics
// SDK). The framework itself reports nothing. Main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/sdk/SDKArgs.h"

namespace SDK::Analytics {

using EventFields = std::map<std::string, SDKValue>;

// The setters carry no account id, so an implementation has to remember the one given to the
// SetAccount call that created it.
class IAnalyticsAccount {
public:
    virtual ~IAnalyticsAccount() = default;
    virtual void SetAccountType(std::int32_t type) = 0;
    virtual void SetAccountName(const std::string& name) = 0;
    virtual void SetLevel(std::int32_t level) = 0;
    virtual void SetGender(std::int32_t gender) = 0;
    virtual void SetAge(std::int32_t age) = 0;
    virtual void SetGameServer(const std::string& server) = 0;
};

// Apart from SetAccount the operations return nothing, so the facade cannot tell whether a call
// was delivered.
class IAnalyticsBackend {
public:
    virtual ~IAnalyticsBackend() = default;
    virtual void OnStart(const std::string& appId, const std::string& channelId) = 0;
    virtual void OnEnd() = 0;
    // A null result is tolerated by AnalyticsManager: its account setters then do nothing.
    virtual std::shared_ptr<IAnalyticsAccount> SetAccount(const std::string& accountId) = 0;
    virtual void OnChargeRequest(const std::string& orderId, const std::string& iapId, double currencyAmount,
                                 const std::string& currencyType, double virtualCurrencyAmount,
                                 const std::string& paymentType) = 0;
    // Carries the order id alone; a backend that needs the amounts has to take them from the
    // OnChargeRequest with the same id.
    virtual void OnChargeSuccess(const std::string& orderId) = 0;
    virtual void OnReward(double virtualCurrencyAmount, const std::string& reason) = 0;
    virtual void OnPurchase(const std::string& item, std::int32_t itemNumber,
                            double priceInVirtualCurrency) = 0;
    virtual void OnUse(const std::string& item, std::int32_t itemNumber) = 0;
    virtual void OnBegin(const std::string& missionId) = 0;
    virtual void OnCompleted(const std::string& missionId) = 0;
    virtual void OnFailed(const std::string& missionId, const std::string& cause) = 0;
    virtual void OnEvent(const std::string& eventId, const EventFields& fields) = 0;
};

// Writes every call as one JSON line ({"seq", "call", fields ...,
// "inSession"}) to a file, and keeps the lines for checks. "inSession" is
// false for calls before OnStart or after OnEnd.
class RecordingAnalyticsBackend : public IAnalyticsBackend {
public:
    // An empty path keeps the lines in memory only.
    explicit RecordingAnalyticsBackend(std::string path = {});

    void OnStart(const std::string& appId, const std::string& channelId) override;
    void OnEnd() override;
    std::shared_ptr<IAnalyticsAccount> SetAccount(const std::string& accountId) override;
    void OnChargeRequest(const std::string& orderId, const std::string& iapId, double currencyAmount,
                         const std::string& currencyType, double virtualCurrencyAmount,
                         const std::string& paymentType) override;
    void OnChargeSuccess(const std::string& orderId) override;
    void OnReward(double virtualCurrencyAmount, const std::string& reason) override;
    void OnPurchase(const std::string& item, std::int32_t itemNumber, double priceInVirtualCurrency) override;
    void OnUse(const std::string& item, std::int32_t itemNumber) override;
    void OnBegin(const std::string& missionId) override;
    void OnCompleted(const std::string& missionId) override;
    void OnFailed(const std::string& missionId, const std::string& cause) override;
    void OnEvent(const std::string& eventId, const EventFields& fields) override;

    // A copy, oldest line first, so it does not change as recording goes on.
    std::vector<std::string> Lines() const;
    // Any call: write one line of `fields` (in order) named `call`.
    void Write(const std::string& call, const std::vector<std::pair<std::string, SDKValue>>& fields);

private:
    // Guards _lines, _inSession and _seq as well as the appends to the file. It is mutable so that
    // the const Lines() can lock it.
    mutable std::mutex _mutex;
    std::string _path;
    // Holds every line since construction, also when a file is written; nothing removes entries.
    std::vector<std::string> _lines;
    bool _inSession = false;
    // Incremented before use, so the first line has seq 1. It counts per object, not per file.
    std::int64_t _seq = 0;
};

// The backend and account pointers are shared by all callers and read and written without a lock,
// unlike the recording backend's state, so calls have to stay on one thread.
class AnalyticsManager {
public:
    // Null: every call is dropped.
    static void SetBackend(std::shared_ptr<IAnalyticsBackend> backend);
    // Null when none is installed. The returned pointer keeps the backend alive even after
    // SetBackend replaces it.
    static std::shared_ptr<IAnalyticsBackend> Backend();

    static void OnStart(const std::string& appID, const std::string& channelId);
    static void OnEnd();
    static void SetAccount(const std::string& accountId);
    // Before the first SetAccount these do nothing.
    static void SetAccountType(std::int32_t type);
    static void SetAccountName(const std::string& accountName);
    static void SetLevel(std::int32_t level);
    static void SetGender(std::int32_t type);
    static void SetAge(std::int32_t age);
    static void SetGameServer(const std::string& gameServer);
    static void OnChargeRequest(const std::string& orderId, const std::string& iapId, double currencyAmount,
                                const std::string& currencyType, double virtualCurrencyAmount,
                                const std::string& paymentType);
    static void OnChargeSuccess(const std::string& orderId);
    static void OnReward(double virtualCurrencyAmount, const std::string& reason);
    static void OnPurchase(const std::string& item, std::int32_t itemNumber, double priceInVirtualCurrency);
    static void OnUse(const std::string& item, std::int32_t itemNumber);
    static void MissionOnBegin(const std::string& missionId);
    static void MissionOnCompleted(const std::string& missionId);
    static void MissionOnFailed(const std::string& missionId, const std::string& cause);
    // The recording backend writes this exact spelling as the "call" text, so a rename here has to
    // be matched there to keep the two alike.
    static void CusmtomeEvent(const std::string& eventID, const EventFields& dic);

    // Null until SetAccount obtains a handle, and again after each SetBackend.
    static std::shared_ptr<IAnalyticsAccount> account;
};

}  // namespace SDK::Analytics
