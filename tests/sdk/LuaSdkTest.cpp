// The channel SDK and analytics from Lua: a script's init, login, role report
// and payment on channel 6 with the reports it sees and the records the
// plug-in got; Lua listeners dropped when the state restarts; analytics events
// and the refusal of a custom event with a key that is not text.
#include <gtest/gtest.h>

#include "framework/config/AppConst.h"
#include "sdk/GameSDK.h"
#include "sdk/LuaClasses.h"
#include "sdk/SDKBaseBehaviour.h"
#include "sdk/analytics/AnalyticsManager.h"
#include "sdk/channelhub/ChannelHubSDK.h"
#include "sdk/channelhub/FakeChannelHub.h"
#include "sdk/quillmere/QuillmereGameSDK.h"
#include "tests/lua/LuaHostFixture.h"

using namespace SDK;
using namespace SDK::ChannelHub;

namespace {

// Runs Lua scripts against the same adapter and fake hub as the C++ tests. Two payments are
// scripted, the first successful and the second cancelled.
class LuaSdkTest : public LuaHostTest::LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        RegisterLuaClasses();
        UseScripts({{"game/none.lua", "return true"}});
        ChannelHubSDK::SetPluginFactory([this] {
            hub = std::make_shared<FakeChannelHub>(R"({"pay": ["ok", "cancelled"]})");
            return hub;
        });
        // Selects the channel hub adapter. It is set before the host starts, as are the factory
        // and the Lua classes, so that scripts find everything in place.
        Framework::Core::AppConst::GameAgencyId = 6;
        Started();
    }
    void TearDown() override {
        ChannelHubSDK::SetPluginFactory(nullptr);
        Analytics::AnalyticsManager::SetBackend(nullptr);
        // The adapter may hold listeners that live in the Lua state, so it is dropped before the
        // Lua host is torn down. The static channel number is put back to 0 for later tests.
        GameSDK::Reset();
        Framework::Core::AppConst::GameAgencyId = 0;
        LuaHost::TearDown();
        hub.reset();
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            _runtime->Step(1.0f / 30);
    }
    // Turns whatever the code returns into text, error values from pcall included, so tests can
    // search error messages.
    std::string Text(const std::string& code) { return Eval(code).ToString(); }

    std::shared_ptr<FakeChannelHub> hub;
};

// Each step is started by the report of the one before: InitSDK leads to Login, and Login to the
// role report and two payments. A report becomes "api=result", plus ":uid" where there is one. The
// tables mix numbers and text on purpose, to test the conversion of both.
const char* kFlow = R"(
    reports = {}
    GameSDK = SDK.GameSDK
    GameSDK.Init(function(api, result)
        reports[#reports + 1] = api .. "=" .. tostring(result:Get("result"))
            .. (result:Get("uid") and (":" .. result:Get("uid")) or "")
        if api == "InitSDK" then GameSDK.SDK:Login() end
        if api == "Login" then
            GameSDK.SDK:SendLoginRole({ gameRoleID = "r1", gameRoleLevel = 12, serverID = "s1" })
            GameSDK.SDK:Pay({ goodsID = "gem", cpOrderID = "o1", amount = "6.50", price = 6.5, count = 2,
                              gameRoleID = "r1" })
            GameSDK.SDK:Pay({ goodsID = "gem", cpOrderID = "o2", amount = "1", price = "1", count = "1" })
        end
    end)
    GameSDK.SDK:InitSDK()
)";

}  // namespace

TEST_F(LuaSdkTest, AScriptLogsInReportsItsRoleAndPays) {
    Eval(kFlow);
    // Waits for six calls: SetListener, init, login, EnterGame and two payments. The limit of 60
    // frames makes a stuck flow fail instead of hanging.
    for (int i = 0; i < 60 && hub->Calls().size() < 6; ++i)
        Step(1);
    // The payments have been made by now but not answered. These frames also give the cancelled
    // one a chance to produce a report it should not.
    Step(10);
    EXPECT_EQ(Text("return table.concat(reports, ',')"), "InitSDK=true,Login=true:10001,Pay=true")
        << "the cancelled payment gives no report";
    auto calls = hub->Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].name, "SetListener");
    EXPECT_EQ(calls[3].name, "EnterGame");
    // The script passed the number 12, which arrives as text without a decimal point.
    EXPECT_EQ(calls[3].role->gameRoleLevel, "12");
    EXPECT_EQ(calls[4].name, "Pay");
    EXPECT_EQ(calls[4].orderInfo->amount, 6.5);
    // The amount came as the text "6.50" and the price as the number 6.5. Both end up as the same
    // value.
    EXPECT_EQ(calls[4].orderInfo->price, 6.5);
    EXPECT_EQ(calls[4].orderInfo->count, 2);
    EXPECT_EQ(calls[4].orderInfo->cpOrderID, "o1");
    EXPECT_EQ(calls[5].orderInfo->cpOrderID, "o2");
}

TEST_F(LuaSdkTest, ABadPaymentIsAnErrorInTheScript) {
    Eval("SDK.GameSDK.Init(function() end)");
    // pcall returns a flag and the error value. The exception thrown for a bad amount must arrive
    // as that value, with its message intact.
    EXPECT_NE(Text(R"(local ok, e = pcall(function()
        SDK.GameSDK.SDK:Pay({ amount = "12abc", price = "1", count = "1" }) end) return e)")
                  .find("\"amount\" is not a number"),
              std::string::npos);
    // A positional entry has the number 1 as its key. It is refused rather than turned into the
    // text "1".
    EXPECT_NE(Text(R"(local ok, e = pcall(function() SDK.GameSDK.SDK:Pay({ [1] = "x" }) end) return e)")
                  .find("key 1 is not text"),
              std::string::npos);
    EXPECT_NE(Text(R"(local ok, e = pcall(function() SDK.GameSDK.SDK:RequestPermissions({}) end) return e)")
                  .find("not implemented"),
              std::string::npos);
}

TEST_F(LuaSdkTest, AListenerRemovingItselfLeavesTheOthersAndLuaListenersGoWithTheState) {
    // sdk is declared before selfish so that the function can refer to it, but is filled in only
    // after Init has created the adapter. selfish removes itself while the listeners are being
    // called, the case in which a neighbour in the list could get skipped.
    Eval(R"(
        seen = {}
        local sdk
        local function selfish(api) seen[#seen + 1] = "selfish:" .. api; sdk:RemoveListeener(selfish) end
        SDK.GameSDK.Init(function(api) seen[#seen + 1] = "first:" .. api end)
        sdk = SDK.GameSDK.SDK
        sdk:AddListeener(selfish)
        sdk:AddListeener(function(api) seen[#seen + 1] = "last:" .. api end)
        sdk:InitSDK()
        sdk:Login()
    )");
    for (int i = 0; i < 20 && hub->PendingAnswers() > 0; ++i)
        Step(1);
    Step(3);
    // All three hear InitSDK in the order they were added, so "last" was not skipped when
    // "selfish" left. Login then reaches only the remaining two.
    EXPECT_EQ(Text("return table.concat(seen, ',')"),
              "first:InitSDK,selfish:InitSDK,last:InitSDK,first:Login,last:Login");
    SDKBaseBehaviour* adapter = GameSDK::Adapter();
    ASSERT_NE(adapter, nullptr);
    // The adapter's own count and the count of Lua listeners must agree, since all the listeners
    // so far come from the script.
    EXPECT_EQ(adapter->ListenerCount(), 2u);
    EXPECT_EQ(LuaListenerCount(), 2u);

    // A C++ listener stays; the Lua ones go with the state.
    int cpp = 0;
    adapter->AddListeener(MakeListener([&](const std::string&, const SDKResult&) { ++cpp; }));
    // Restarts the Lua state. The adapter now has three listeners, and the two from Lua must leave
    // it, or the next report would call into a state that is gone.
    _lua->Startup();
    EXPECT_EQ(adapter->ListenerCount(), 1u);
    EXPECT_EQ(LuaListenerCount(), 0u);
    adapter->Login();
    for (int i = 0; i < 20 && hub->PendingAnswers() > 0; ++i)
        Step(1);
    Step(3);
    // One call for the one Login report. The empty error list below shows that no dead Lua
    // listener was called.
    EXPECT_EQ(cpp, 1);
    EXPECT_TRUE(_console->Errors().empty());
}

TEST_F(LuaSdkTest, AnalyticsEventsFromLuaReachTheRecorder) {
    auto backend = std::make_shared<Analytics::RecordingAnalyticsBackend>();
    Analytics::AnalyticsManager::SetBackend(backend);
    Eval(R"(
        local A = SDK.Analytics.AnalyticsManager
        A.SetLevel(10)
        A.OnStart("0123456789abcdef0123456789abcdef", "6")
        A.SetAccount("acc")
        A.SetAccountName("将军")
        A.SetLevel(10)
        A.OnChargeRequest("o1", "gem", 6.5, "CNY", 60, "channel")
        A.OnChargeSuccess("o1")
        A.OnReward(5, "quest")
        A.OnPurchase("sword", 1, 30)
        A.OnUse("sword", 1)
        A.MissionOnBegin("m1")
        A.MissionOnCompleted("m1")
        A.MissionOnFailed("m2", "timeout")
        A.CusmtomeEvent("open", { where = "shop", times = 2, first = true })
    )");
    auto lines = backend->Lines();
    // Fourteen calls give thirteen lines, because the first SetLevel comes before any account is
    // set and is dropped. OnStart therefore has index 0.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_NE(lines[0].find(R"("call":"OnStart")"), std::string::npos);
    EXPECT_NE(lines[2].find(R"("accountName":"将军")"), std::string::npos);
    EXPECT_NE(lines[3].find(R"("level":10)"), std::string::npos);
    EXPECT_NE(lines[4].find(R"("currencyAmount":6.5)"), std::string::npos);
    EXPECT_NE(lines[11].find(R"("cause":"timeout")"), std::string::npos);
    // A Lua table has no fixed order of keys, yet the line lists them sorted, so its text can be
    // compared. The boolean and the whole number keep their types.
    EXPECT_NE(lines[12].find(R"("dic.first":true,"dic.times":2,"dic.where":"shop")"), std::string::npos)
        << lines[12];

    std::string e = Text(R"(local ok, e = pcall(SDK.Analytics.AnalyticsManager.CusmtomeEvent, "bad",
        { fine = "x", [7] = "y" }) return e)");
    EXPECT_NE(e.find("CusmtomeEvent: key 7 is not text"), std::string::npos) << e;
    // A table is not accepted as a value, and the message names the key that held it.
    e = Text(R"(local ok, e = pcall(SDK.Analytics.AnalyticsManager.CusmtomeEvent, "bad",
        { nested = {} }) return e)");
    EXPECT_NE(e.find("\"nested\""), std::string::npos) << e;
    // Still thirteen: a custom event is checked as a whole before it is recorded, even when one of
    // its entries is fine.
    EXPECT_EQ(backend->Lines().size(), 13u) << "no partial event";
}

TEST_F(LuaSdkTest, ThePcHelpersGiveTextsAndIntegerHandles) {
    // The window list is static, so it is cleared at both ends of the test.
    Engine::WindowSystem::Reset();
    // The window carries the game's display name, so that GetProcessWnd has a window to find. Its
    // handle must come back to Lua as the same integer.
    auto main = Engine::WindowSystem::CreateMainWindow(QuillmereGame::QuillmereGameSDK::DisplayName());
    EXPECT_EQ(Eval("return SDK.QuillmereGame.QuillmereGameSDK.GetProcessWnd()").AsInteger(),
              static_cast<std::int64_t>(main));
    // No window has this name, and 0 is the answer for no match rather than nil or an error.
    EXPECT_EQ(Eval("return SDK.QuillmereGame.QuillmereGameSDK.FindWindow('nope')").AsInteger(), 0);
    EXPECT_EQ(Eval("return SDK.QuillmereGame.QuillmereGameSDK.GetGameParam()").AsString(), "")
        << "no PC adapter: no text, and no buffer from the script";
    EXPECT_EQ(Eval("return SDK.QuillmereGame.QuillmereGameSDK.MessageBox('正文', '标题')").AsInteger(), 1);
    // The first argument is the text and the second the title. at(0) throws if no box was
    // recorded, instead of reading past the end.
    EXPECT_EQ(Engine::WindowSystem::MessageBoxes().at(0).text, "正文");
    EXPECT_EQ(Text("return SDK.QuillmereGame.QuillmereGameSDKConstKey.LOGINMSG"), "LoginMsg");
    EXPECT_EQ(Text("return SDK.ChannelHub.ChannelHubSDKParamKey.GOODS_AMOUNT"), "amount");
    Engine::WindowSystem::Reset();
}
