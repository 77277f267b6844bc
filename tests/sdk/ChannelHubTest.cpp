// The channel hub adapter against the plug-in stand-in: calls with their role
// and order records, answers a few frames later from the stand-in's worker,
// the reports they give, and the callbacks that give none.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>

#include "api/ui/IDialogPresenter.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Messages.h"
#include "framework/app/App.h"
#include "sdk/channelhub/ChannelHubSDK.h"
#include "sdk/channelhub/FakeChannelHub.h"
#include "tests/sdk/SdkFixture.h"

using namespace SDK;
using namespace SDK::ChannelHub;

namespace {

// Runs the real adapter against a fake hub. Reports collect in the base fixture, while hub gives
// the plug-in's view: which calls arrived and with which records.
class ChannelHubTest : public SdkTest::SdkFixture {
protected:
    // The factory and the channel must be set before GameSDK::Init, which creates the adapter and
    // through it the plug-in. The script is captured by value because the factory outlives this
    // call, and the lambda keeps the hub it makes so that tests can inspect it.
    void Start(const std::string& script = "{}") {
        ChannelHubSDK::SetPluginFactory([this, script] {
            hub = std::make_shared<FakeChannelHub>(script);
            return hub;
        });
        Channel(6);
        GameSDK::Init(_listener);
        // Gives null if channel 6 produced some other adapter, which the next line turns into a
        // clear failure.
        sdk = dynamic_cast<ChannelHubSDK*>(GameSDK::Adapter());
        ASSERT_NE(sdk, nullptr);
    }
    void TearDown() override {
        // The factory captures this fixture, so it must not stay registered after the fixture is
        // gone.
        ChannelHubSDK::SetPluginFactory(nullptr);
        Framework::UI::DialogPresenter::SetPresenter(nullptr);
        SdkFixture::TearDown();
    }
    // Steps until the stand-in has nothing left to send and its last answer is in.
    void Settle() {
        StepUntil([&] { return hub->PendingAnswers() == 0; });
        // An answer that has left the fake's worker is not yet delivered, since messages arrive
        // while frames are stepped. The two extra frames let the last one through.
        Step(2);
    }
    // Returns copies in call order, so the result does not depend on the hub's own list.
    std::vector<PluginCall> CallsNamed(const std::string& name) const {
        std::vector<PluginCall> out;
        for (auto& c : hub->Calls())
            if (c.name == name) out.push_back(c);
        return out;
    }
    // A complete valid order with text values only. Tests change single keys of it. "callbackUrl"
    // and "goodsDesc" are left out on purpose of the checks for unset fields.
    static SDKParams Order() {
        SDKParams p;
        p.Set("goodsID", "gem_60");
        p.Set("goodsName", "60 宝石");
        p.Set("cpOrderID", "order-1");
        p.Set("extrasParams", "x");
        p.Set("amount", "6.50");
        p.Set("price", "6.5");
        p.Set("count", "2");
        p.Set("gameRoleID", "r1");
        p.Set("serverID", "s1");
        return p;
    }

    std::shared_ptr<FakeChannelHub> hub;
    ChannelHubSDK* sdk = nullptr;
};

// Makes C++ streams write and read 6.5 as 6,5, without relying on a locale installed on the
// machine.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

}  // namespace

TEST_F(ChannelHubTest, InitRegistersTheListenerAndInitSdkAnswersSomeFramesLater) {
    Start(R"({"delayFrames": 3})");
    EXPECT_EQ(Engine::GameObject::Find("[ChannelHubSDK]"), sdk->GetGameObject());
    // Registering the listener is the only call made before InitSDK, so it takes index 0 in every
    // call list of these tests.
    ASSERT_EQ(hub->Calls().size(), 1u);
    EXPECT_EQ(hub->Calls()[0].name, "SetListener");
    sdk->InitSDK();
    // With delayFrames 3 the answer must still be out after three frames. It then has up to five
    // more to arrive.
    Step(3);
    EXPECT_TRUE(reports.empty()) << "the answer is not there before its frames have passed";
    ASSERT_TRUE(StepUntil([&] { return !reports.empty(); }, 5));
    EXPECT_EQ(reports[0].api, "InitSDK");
    EXPECT_TRUE(reports[0].result.Get<bool>("result", false));
    EXPECT_EQ(reports[0].result.Text("error"), "初始化成功");
}

TEST_F(ChannelHubTest, ChannelAnswersBecomeReports) {
    // The "pay" list is used up one entry per payment: the first succeeds, the second fails, the
    // third is cancelled.
    Start(R"({"init": {"ok": false, "error": "no network"},
              "login": {"ok": true, "uid": "u9", "token": "tk9"},
              "pay": ["ok", "failed", "cancelled"],
              "events": [{"afterFrames": 1, "callback": "onSwitchAccountSuccess", "body": {"uid": "u2", "token": "t2"}}]})");
    sdk->InitSDK();
    sdk->Login();
    sdk->Logout();
    sdk->Pay(Order());
    sdk->Pay(Order());
    // Takes the third "pay" answer, the cancelled one. The plug-in therefore sees three Pay calls
    // while only two Pay reports come out.
    sdk->ShowPage(Order());
    Settle();
    std::vector<std::string> apis;
    for (auto& r : reports)
        apis.push_back(r.api);
    // Init failed, so no spontaneous account switch; the cancelled payment is not reported.
    EXPECT_EQ(apis, (std::vector<std::string>{"InitSDK", "Login", "Logout", "Pay", "Pay"}));
    // The fallback is the opposite of the expected value, so a report without a "result" entry
    // fails the check.
    EXPECT_FALSE(reports[0].result.Get<bool>("result", true));
    EXPECT_EQ(reports[0].result.Text("error"), "no network");
    EXPECT_EQ(reports[1].result.Text("uid"), "u9");
    EXPECT_EQ(reports[1].result.Text("token"), "tk9");
    EXPECT_EQ(reports[2].result.Text("error"), "注销成功");
    EXPECT_TRUE(reports[3].result.Get<bool>("result", false));
    // A successful payment carries no "error" entry at all, unlike the successful init and logout,
    // which carry a text.
    EXPECT_FALSE(reports[3].result.Contains("error"));
    EXPECT_FALSE(reports[4].result.Get<bool>("result", true));
    EXPECT_EQ(reports[4].result.Text("error"), "支付失败");
    EXPECT_EQ(CallsNamed("Pay").size(), 3u) << "ShowPage pays like Pay";
}

TEST_F(ChannelHubTest, ASpontaneousAccountSwitchIsReported) {
    Start(
        R"({"events": [{"afterFrames": 2, "callback": "onSwitchAccountSuccess", "body": {"uid": "u2", "token": "t2"}}]})");
    // The script's events wait for a successful init, which is the fake's default when the script
    // says nothing about it.
    sdk->InitSDK();
    Settle();
    ASSERT_EQ(ReportsOf("SwitchAccount"), 1u);
    EXPECT_EQ(reports.back().result.Text("uid"), "u2");
    EXPECT_TRUE(reports.back().result.Get<bool>("result", false));
}

TEST_F(ChannelHubTest, RoleReportsSendTheRoleRecord) {
    Start();
    SDKParams p;
    p.Set("gameRoleID", "r1");
    p.Set("serverID", "s1");
    // Sent before level, VIP level and power are set, so that this first record shows what happens
    // to missing values.
    sdk->SendCreateRole(p);
    p.Set("gameRoleLevel", SDKValue(std::int64_t{12}));
    p.Set("vipLevel", SDKValue(3.0));
    p.Set("gameRolePower", SDKValue(1.5));
    sdk->SendLoginRole(p);
    sdk->SendUpLevelRole(p);
    auto calls = hub->Calls();
    // SetListener plus the three role calls.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].name, "CreateRole");
    EXPECT_EQ(calls[2].name, "EnterGame");
    EXPECT_EQ(calls[3].name, "UpdateRole");
    // Order counts from 1 and includes SetListener, so the fourth call has order 4 at index 3.
    EXPECT_EQ(calls[3].order, 4);
    const GameRoleInfo& first = *calls[1].role;
    EXPECT_EQ(first.gameRoleID, "r1");
    EXPECT_EQ(first.serverID, "s1");
    // Two kinds of absence are kept apart in a role report: these fields are sent as empty text,
    // while those in the next loop have no value at all.
    for (auto* empty : {&first.gameRoleGender, &first.profession, &first.partyId, &first.professionId,
                        &first.partyRoleId, &first.partyRoleName, &first.friendlist})
        EXPECT_EQ(*empty, "");
    for (auto* unset : {&first.serverName, &first.gameRoleName, &first.gameRoleLevel, &first.fightPower,
                        &first.vipLevel, &first.partyName})
        EXPECT_FALSE(unset->has_value());
    // Numbers are taken as text, whole ones without a decimal point.
    EXPECT_EQ(calls[2].role->gameRoleLevel, "12");
    EXPECT_EQ(calls[2].role->vipLevel, "3");
    EXPECT_EQ(calls[2].role->gameRolePower, "1.5");
    EXPECT_TRUE(reports.empty());
}

TEST_F(ChannelHubTest, PaymentRecordsParseTheSameUnderADecimalCommaLocale) {
    Start();
    // Changes the C++ global locale, and the loop below tries the C one, because number parsing
    // may follow either. The locale object owns the facet, so nothing has to delete it. The old
    // locale is kept to be put back.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    // Locale names differ between systems, so the first installed one is used. If none is, the
    // test still runs under the C++ decimal comma.
    for (const char* n : names)
        if (std::setlocale(LC_NUMERIC, n)) break;
    sdk->Pay(Order());
    SDKParams comma = Order();
    // Must be refused even now that the comma is the locale's decimal sign: the format of an
    // amount does not depend on the machine.
    comma.Set("amount", "6,50");
    bool refused = false;
    try {
        sdk->Pay(comma);
    } catch (const std::invalid_argument&) {
        // Only noted here and checked later, so that both locales are restored before any
        // assertion can leave the test.
        refused = true;
    }
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(previous);
    EXPECT_TRUE(refused);
    auto pays = CallsNamed("Pay");
    // One payment, the one with "6.50". The refused order never reached the plug-in.
    ASSERT_EQ(pays.size(), 1u);
    const OrderInfo& o = *pays[0].orderInfo;
    EXPECT_EQ(o.amount, 6.5);
    EXPECT_EQ(o.price, 6.5);
    EXPECT_EQ(o.count, 2);
    EXPECT_EQ(o.goodsID, "gem_60");
    EXPECT_EQ(o.cpOrderID, "order-1");
    EXPECT_FALSE(o.callbackUrl.has_value());
    EXPECT_FALSE(o.goodsDesc.has_value());
    EXPECT_EQ(pays[0].role->gameRoleID, "r1");
    EXPECT_FALSE(pays[0].role->gameRoleGender.has_value()) << "payment roles leave the other fields unset";
}

TEST_F(ChannelHubTest, ABadAmountPriceOrCountIsRefusedBeforeThePlugin) {
    Start();
    // One broken order: the key to spoil, its bad value, and a piece of the expected message. An
    // empty optional means the key is left out altogether.
    struct Case {
        const char* key;
        std::optional<std::string> value;
        const char* says;
    };
    // 2147483648 is one more than the largest 32-bit int, so it tests the range and not the
    // syntax. "nan" and "inf" are spellings that common number parsers accept, but they are no use
    // as money.
    const Case cases[] = {
        {"amount", "12abc", "\"amount\" is not a number"}, {"amount", "nan", "\"amount\" is not a number"},
        {"price", "inf", "\"price\" is not a number"},     {"price", std::nullopt, "\"price\" is missing"},
        {"count", "2147483648", "\"count\" is not"},       {"count", "1.5", "\"count\" is not"},
        {"count", std::nullopt, "\"count\" is missing"},
    };
    const SDKParams order = Order();
    for (const auto& c : cases) {
        SDKParams p;
        // Copies the valid order with one change. For "price" without a value, the price entry
        // fails both conditions and is skipped, while every other key is copied as it is. For
        // "count" with "1.5", only that entry is replaced.
        for (auto& [k, v] : order.Values())
            if (k != c.key || c.value) p.Set(k, k == c.key ? SDKValue(*c.value) : v);
        try {
            sdk->Pay(p);
            ADD_FAILURE() << c.key << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // Gives a payment that slipped through the time to be answered, so the empty reports below
    // mean something.
    Settle();
    EXPECT_TRUE(CallsNamed("Pay").empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(ChannelHubTest, UnsupportedCallbacksAreLoggedAndDropped) {
    Start();
    const std::string name = ChannelHubSDK::ObjectName;
    // Sent straight to the adapter's object by name, as the plug-in would do it. The five messages
    // cover two unsupported callbacks, an unknown method, a broken body and an unknown object.
    Engine::Messages::Send(name, "onSucceed", R"({"text": "ok"})");
    Engine::Messages::Send(name, "onFailed", R"({"text": "no"})");
    Engine::Messages::Send(name, "onMystery", "{}");
    Engine::Messages::Send(name, "onLoginSuccess", "{not json");
    Engine::Messages::Send("[Gone]", "onLoginSuccess", "{}");
    // Messages are delivered on later frames, so nothing has been logged before these steps.
    Step(2);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(console.Count("callback onSucceed is not supported"), 1u);
    EXPECT_EQ(console.Count("callback onFailed is not supported"), 1u);
    EXPECT_EQ(console.Count("\"onMystery\" for \"[ChannelHubSDK]\": no such method"), 1u);
    EXPECT_EQ(console.Count("callback onLoginSuccess with a malformed body is dropped"), 1u);
    EXPECT_EQ(console.Count("for \"[Gone]\": no such object"), 1u);
    // Bad messages are logged, but not as errors.
    EXPECT_EQ(console.Errors(), 0u);
}

TEST_F(ChannelHubTest, RequestPermissionsIsNotImplemented) {
    Start();
    // The call throws instead of quietly doing nothing, so the caller learns that no answer will
    // ever come.
    EXPECT_THROW(sdk->RequestPermissions(SDKParams()), std::logic_error);
    EXPECT_FALSE(sdk->HasExitGameDialog());
}

namespace {
// Plays the player: records each dialog and at once presses the button with the given index,
// inside Present. An index of -1 leaves the dialog unanswered.
class PressingPresenter : public Framework::UI::IDialogPresenter {
public:
    explicit PressingPresenter(int button) : _button(button) {}
    void Present(const Framework::UI::DialogRequest& r) override {
        shown.push_back(r);
        // The sign is tested before the cast to an unsigned type. An index past the last button,
        // or a button without a handler, only records the dialog.
        if (_button >= 0 && r.buttons.size() > static_cast<std::size_t>(_button) &&
            r.buttons[_button].onClick)
            r.buttons[_button].onClick();
    }
    std::vector<Framework::UI::DialogRequest> shown;

private:
    int _button;
};
}  // namespace

TEST_F(ChannelHubTest, ExitWithoutAChannelDialogAsksThePlayer) {
    Start();
    // Button 1 stays in the game and button 0, used further down, leaves it.
    auto stay = std::make_shared<PressingPresenter>(1);
    Framework::UI::DialogPresenter::SetPresenter(stay);
    sdk->Uninit();
    Settle();
    ASSERT_EQ(stay->shown.size(), 1u);
    EXPECT_EQ(stay->shown[0].title, "退出游戏");
    EXPECT_EQ(stay->shown[0].text, "将军不再继续玩一会,要退出游戏吗?");
    // Declining in the game's own dialog ends the flow before the plug-in hears anything.
    EXPECT_TRUE(CallsNamed("Exit").empty());
    EXPECT_FALSE(Engine::Application::IsQuitRequested());

    auto leave = std::make_shared<PressingPresenter>(0);
    Framework::UI::DialogPresenter::SetPresenter(leave);
    sdk->Uninit();
    Settle();
    // After the player agrees, the channel's Exit runs first and ExitGame follows, and only then
    // is the quit requested.
    EXPECT_EQ(CallsNamed("Exit").size(), 1u);
    EXPECT_EQ(CallsNamed("ExitGame").size(), 1u);
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    EXPECT_TRUE(reports.empty());
}

TEST_F(ChannelHubTest, AChannelWithItsOwnExitDialogShowsIt) {
    Start(R"({"hasExitDialog": true, "exit": {"confirm": false}})");
    // Presses nothing, since it should never be asked: an empty shown list proves that the game's
    // dialog gave way to the channel's.
    auto presenter = std::make_shared<PressingPresenter>(-1);
    Framework::UI::DialogPresenter::SetPresenter(presenter);
    sdk->Uninit();
    Settle();
    EXPECT_TRUE(presenter->shown.empty());
    EXPECT_EQ(CallsNamed("Exit").size(), 1u);
    EXPECT_TRUE(CallsNamed("ExitGame").empty()) << "the player did not confirm";
}

TEST(FakeChannelHubScriptTest, BadScriptsAreRefusedWithTheReason) {
    struct Case {
        const char* script;
        const char* says;
    };
    // Each script breaks one rule: syntax, top-level type, unknown key, list content, number
    // range, value type, and a required key that is absent.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "one JSON object"},
        {R"({"bogus": 1})", "unknown key \"bogus\""},
        {R"({"pay": ["maybe"]})", "\"pay\" must be a list"},
        {R"({"delayFrames": 0})", "\"delayFrames\""},
        {R"({"init": {"ok": "yes"}})", "\"init.ok\""},
        {R"({"events": [{"callback": "onSucceed"}]})", "\"afterFrames\""},
    };
    for (const auto& c : cases) {
        try {
            FakeChannelHub::CheckScript(c.script);
            ADD_FAILURE() << c.script;
        } catch (const std::runtime_error& e) {
            // Looks for a fragment, so the rest of the message can be reworded without breaking
            // the test.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

namespace {

TEST_F(ChannelHubTest, TheAppsQuitGameRunsTheChannelsExitFlowThenQuits) {
    Start(R"({"hasExitDialog": true, "exit": {"confirm": true}})");
    Engine::GameObject* go = Engine::GameObject::Create("App");
    go->SetActive(false);  // not woken: QuitGame needs nothing of the start-up
    auto* app = go->AddComponent<Framework::Core::App>();
    // Takes the same route as the adapter's Uninit with a channel dialog. Here the script
    // confirms, so the flow goes on to the quit.
    app->QuitGame();
    Settle();
    EXPECT_EQ(CallsNamed("Exit").size(), 1u) << "the channel's exit flow ran";
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
}

}  // namespace
