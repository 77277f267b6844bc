// The analytics facade over the recording backend.
#include <gtest/gtest.h>

#include <fstream>

#include "sdk/analytics/AnalyticsManager.h"
#include "tests/support/TempDir.h"

using namespace SDK::Analytics;

namespace {
class AnalyticsTest : public ::testing::Test {
protected:
    // The backend is static state shared by all tests, so it is taken out here to keep one test's
    // recorder from receiving another's calls.
    void TearDown() override { AnalyticsManager::SetBackend(nullptr); }
};
}  // namespace

TEST_F(AnalyticsTest, CallsAreWrittenAsJsonLinesAndOutOfSessionOnesAreMarked) {
    TestSupport::TempDir dir{"ember-analytics"};
    auto backend = std::make_shared<RecordingAnalyticsBackend>((dir / "a.jsonl").string());
    AnalyticsManager::SetBackend(backend);
    AnalyticsManager::SetLevel(10);  // no account yet: nothing
    // Calls before OnStart are still recorded, marked as out of session. This one gets number 1,
    // so the dropped SetLevel used up no number.
    AnalyticsManager::MissionOnBegin("early");
    AnalyticsManager::OnStart("0123456789abcdef0123456789abcdef", "6");
    AnalyticsManager::SetAccount("acc-1");
    AnalyticsManager::SetLevel(10);
    AnalyticsManager::SetGender(2);
    // The virtual amount 60 comes out as 60.0 because it is handled as a floating-point number.
    // The item count of OnPurchase stays a plain 2.
    AnalyticsManager::OnChargeRequest("o1", "gem_60", 6.5, "CNY", 60, "channel");
    AnalyticsManager::OnChargeSuccess("o1");
    AnalyticsManager::OnPurchase("sword", 2, 30);
    // Custom keys are written with the prefix "dic.", which keeps them apart from the event's own
    // fields. Text is quoted and the integer stays 3.
    AnalyticsManager::CusmtomeEvent("e1", {{"k", std::string("v")}, {"n", std::int64_t{3}}});
    AnalyticsManager::OnEnd();
    // OnEnd itself still counts as in session. This call after it is recorded with inSession
    // false.
    AnalyticsManager::OnUse("sword", 1);
    const std::vector<std::string> expected = {
        R"({"seq":1,"call":"MissionOnBegin","missionId":"early","inSession":false})",
        R"({"seq":2,"call":"OnStart","appID":"0123456789abcdef0123456789abcdef","channelId":"6","inSession":true})",
        R"({"seq":3,"call":"SetAccount","accountId":"acc-1","inSession":true})",
        R"({"seq":4,"call":"SetLevel","account":"acc-1","level":10,"inSession":true})",
        R"({"seq":5,"call":"SetGender","account":"acc-1","gender":2,"inSession":true})",
        R"({"seq":6,"call":"OnChargeRequest","orderId":"o1","iapId":"gem_60","currencyAmount":6.5,"currencyType":"CNY","virtualCurrencyAmount":60.0,"paymentType":"channel","inSession":true})",
        R"({"seq":7,"call":"OnChargeSuccess","orderId":"o1","inSession":true})",
        R"({"seq":8,"call":"OnPurchase","item":"sword","itemNumber":2,"priceInVirtualCurrency":30.0,"inSession":true})",
        R"({"seq":9,"call":"CusmtomeEvent","eventID":"e1","dic.k":"v","dic.n":3,"inSession":true})",
        R"({"seq":10,"call":"OnEnd","inSession":true})",
        R"({"seq":11,"call":"OnUse","item":"sword","itemNumber":1,"inSession":false})",
    };
    EXPECT_EQ(backend->Lines(), expected);
    // The backend is still alive here, so the lines must reach the file as they are written and
    // not only when the recorder is closed.
    std::ifstream in(dir / "a.jsonl");
    std::vector<std::string> file;
    for (std::string line; std::getline(in, line);)
        file.push_back(line);
    EXPECT_EQ(file, expected);
}

TEST_F(AnalyticsTest, WithoutABackendEverythingIsDropped) {
    AnalyticsManager::SetAccount("a");
    AnalyticsManager::SetLevel(3);
    // SetAccount keeps nothing when there is no backend, so SetLevel finds no account either.
    EXPECT_EQ(AnalyticsManager::account, nullptr);
}
