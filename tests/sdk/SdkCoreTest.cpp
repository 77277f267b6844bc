// The SDK bags, listener delivery, the adapter selection, the number and text
// reading of arguments, and engine messages to named objects.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/platform/Messages.h"
#include "sdk/SDKBaseBehaviour.h"
#include "sdk/SdkText.h"
#include "sdk/channelhub/ChannelHubSDK.h"
#include "sdk/channelhub/FakeChannelHub.h"
#include "tests/sdk/SdkFixture.h"

using namespace SDK;
using SdkTest::SdkFixture;

// Checks the shared SDK layer beneath the channel adapters. The argument bags are read with typed
// getters and turned into text or numbers; RecordingAdapter shows which hook a public call of the
// base class ends in; ChannelHubSDK with a fake plugin serves for creating and replacing adapters
// through GameSDK. Destroying a replaced adapter and delivering messages both wait for a runtime
// step, so those tests call Step before they check the final state.
TEST(SDKArgsTest, TypedGetFallsBackToTheDefaultAndKeepsAStoredNone) {
    SDKArgs a;
    a.Set("text", "7");
    a.Set("flag", true);
    a.Set("none", SDKValue(SDKNone{}));
    EXPECT_EQ(a.Get<std::string>("count", std::string("def")), "def");  // never set
    EXPECT_EQ(a.Get<std::string>("flag", std::string("def")), "def");   // another kind
    EXPECT_EQ(a.Get<std::string>("text", std::string("def")), "7");
    // A stored none counts as a value: the default does not replace it, unlike for an absent name
    // or a value of another kind.
    EXPECT_FALSE(a.Get<std::string>("none", std::optional<std::string>("def")).has_value());
    EXPECT_TRUE(a.Get<bool>("flag", false));
    EXPECT_FALSE(a.Get("missing").has_value());
}

// A component that is a plain adapter: the base routing, steps recorded.
class RecordingAdapter : public SDKBaseBehaviour {
public:
    std::vector<std::string> steps;

protected:
    void DoInit() override { steps.push_back("DoInit"); }
    void DoRequestPermissions(const SDKParams&) override { steps.push_back("DoRequestPermissions"); }
    void DoLogin() override { steps.push_back("DoLogin"); }
    void DoLogout() override { steps.push_back("DoLogout"); }
    void DoUninit() override { steps.push_back("DoUninit"); }
    void DoShowPage(const SDKParams&) override { steps.push_back("DoShowPage"); }
    void DoPay(const SDKParams&) override { steps.push_back("DoPay"); }
};

TEST_F(SdkFixture, DeliveryIteratesASnapshotAndSurvivesAThrowingListener) {
    auto* sdk = Engine::GameObject::Create("sdk")->AddComponent<RecordingAdapter>();
    std::vector<std::string> seen;
    // Declared before its listener is made because the lambda captures it by reference to remove
    // itself; it has to be filled by the time of delivery.
    SDKListener self;
    SDKListener added = MakeListener([&](const std::string&, const SDKResult&) { seen.push_back("added"); });
    self = MakeListener([&](const std::string&, const SDKResult&) {
        seen.push_back("self");
        sdk->RemoveListeener(self);
        sdk->AddListeener(added);
    });
    // Registered first, so the entries after it in seen prove that its exception does not end the
    // round. It is caught and its text logged.
    sdk->AddListeener(MakeListener([&](const std::string&, const SDKResult&) {
        seen.push_back("thrower");
        throw std::runtime_error("listener fault");
    }));
    sdk->AddListeener(self);
    sdk->AddListeener(MakeListener([&](const std::string&, const SDKResult&) { seen.push_back("last"); }));
    sdk->AddListeener(nullptr);

    SDKResult r;
    r.Set("result", true);
    sdk->ForAllCallback("Login", r);
    // The change made inside self's callback leaves the running round alone: self has gone and
    // added has joined, at the end, from the second round on.
    EXPECT_EQ(seen, (std::vector<std::string>{"thrower", "self", "last"}));
    EXPECT_EQ(console.Count("listener fault"), 1u);
    seen.clear();
    sdk->ForAllCallback("Login", r);
    EXPECT_EQ(seen, (std::vector<std::string>{"thrower", "last", "added"}));
}

TEST_F(SdkFixture, TheBaseRoutesShowPageToPay) {
    auto* sdk = Engine::GameObject::Create("sdk")->AddComponent<RecordingAdapter>();
    SDKParams p;
    sdk->ShowPage(p);
    sdk->Pay(p);
    sdk->Init();
    sdk->Login();
    sdk->Logout();
    sdk->Uninit();
    sdk->RequestPermissions(p);
    // The first entry comes from ShowPage: the base sends it to DoPay, so DoShowPage does not
    // appear.
    EXPECT_EQ(sdk->steps, (std::vector<std::string>{"DoPay", "DoPay", "DoInit", "DoLogin", "DoLogout",
                                                    "DoUninit", "DoRequestPermissions"}));
    EXPECT_FALSE(sdk->HasExitGameDialog());
}

TEST_F(SdkFixture, ChannelZeroLeavesTheSdkAloneAndAnUnknownIdCreatesNothing) {
    // The factory is static and outlives the test, which is why it is set back to null at the end.
    ChannelHub::ChannelHubSDK::SetPluginFactory(
        [] { return std::make_shared<ChannelHub::FakeChannelHub>(); });
    Channel(6);
    GameSDK::Init(_listener);
    ISDK* hub = GameSDK::SDK();
    ASSERT_NE(hub, nullptr);
    Channel(0);
    GameSDK::Init(_listener);
    EXPECT_EQ(GameSDK::SDK(), hub);
    EXPECT_EQ(GameSDK::Adapter()->ListenerCount(), 1u);

    // Counts transforms as a measure of the objects alive. If channel 5 had created an object, it
    // would offset the loss of the hub adapter's and the count would equal before.
    const auto before = Engine::GameObject::FindObjectsOfType<Engine::Transform>(true).size();
    Channel(5);
    GameSDK::Init(_listener);
    EXPECT_EQ(GameSDK::SDK(), nullptr);
    Step();
    // The replaced hub adapter went; no empty object was made for channel 5.
    EXPECT_EQ(Engine::GameObject::FindObjectsOfType<Engine::Transform>(true).size(), before - 1);
    ChannelHub::ChannelHubSDK::SetPluginFactory(nullptr);
}

TEST_F(SdkFixture, ASecondInitDestroysTheReplacedAdapter) {
    ChannelHub::ChannelHubSDK::SetPluginFactory(
        [] { return std::make_shared<ChannelHub::FakeChannelHub>(); });
    Channel(6);
    GameSDK::Init(_listener);
    // The reference does not keep the adapter alive: it reads as null once the adapter is
    // destroyed, which the test expects after the Step below.
    Engine::Ref<SDKBaseBehaviour> first(GameSDK::Adapter());
    GameSDK::Init(_listener);
    EXPECT_NE(GameSDK::Adapter(), first.Get());
    EXPECT_EQ(
        Engine::GameObject::Find(ChannelHub::ChannelHubSDK::ObjectName)->GetComponent<SDKBaseBehaviour>(),
        GameSDK::Adapter());
    Step();
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(Engine::GameObject::FindObjectsOfType<ChannelHub::ChannelHubSDK>().size(), 1u);
    ChannelHub::ChannelHubSDK::SetPluginFactory(nullptr);
}

TEST(SdkTextTest, DecimalsAreWholeFiniteTexts) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The empty braces mean no value. The whole text must be a number, so a leading space,
    // trailing letters, a decimal comma and hex are refused; nan and inf are refused as not
    // finite, and 1e999 because it exceeds a double.
    const Case cases[] = {{"12.5", 12.5}, {"6", 6},          {"-3.25", -3.25}, {"1e3", 1000}, {"12abc", {}},
                          {"", {}},       {" 1", {}},        {"1,5", {}},      {"nan", {}},   {"NaN", {}},
                          {"inf", {}},    {"-infinity", {}}, {"1e999", {}},    {"0x10", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
    // The largest int32 is accepted, and one step past either end gives no value instead of
    // wrapping round.
    EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
    EXPECT_EQ(ParseInt32("2147483648"), std::nullopt);
    EXPECT_EQ(ParseInt32("-2147483649"), std::nullopt);
    EXPECT_EQ(ParseInt32("3.0"), std::nullopt);
}

TEST_F(SdkFixture, NumbersAreReadAsTextWithoutADecimalPointWhenWhole) {
    SDKArgs a;
    a.Set("int", SDKValue(std::int64_t{12}));
    a.Set("whole", SDKValue(12.0));
    a.Set("frac", SDKValue(12.5));
    a.Set("flag", true);
    EXPECT_EQ(ArgText(a, "int"), "12");
    EXPECT_EQ(ArgText(a, "whole"), "12");
    EXPECT_EQ(ArgText(a, "frac"), "12.5");
    EXPECT_EQ(ArgText(a, "missing"), std::nullopt);
    // A missing name and a bool both give no text, but the bool also logs a line.
    EXPECT_EQ(ArgText(a, "flag"), std::nullopt);
    EXPECT_EQ(console.Count("\"flag\" is neither text nor a number"), 1u);
}

namespace {
class Receiver : public Engine::MonoBehaviour, public Engine::IMessageReceiver {
public:
    std::vector<std::pair<std::string, std::string>> got;
    std::thread::id thread;
    bool ReceiveMessage(const std::string& method, const std::string& text) override {
        if (method != "onHello") return false;
        got.emplace_back(method, text);
        thread = std::this_thread::get_id();
        return true;
    }
};
}  // namespace

TEST_F(SdkFixture, MessagesFromAnyThreadReachTheNamedObjectOnTheMainThread) {
    auto* r = Engine::GameObject::Create("[Target]")->AddComponent<Receiver>();
    std::thread t([] {
        Engine::Messages::Send("[Target]", "onHello", "one");
        Engine::Messages::Send("[Target]", "onBye", "two");
        Engine::Messages::Send("[Nobody]", "onHello", "three");
    });
    // After the join all three messages have been sent, so the empty list shows that delivery
    // waits for Step, and got is not touched by two threads at once.
    t.join();
    EXPECT_TRUE(r->got.empty());
    Step();
    ASSERT_EQ(r->got.size(), 1u);
    EXPECT_EQ(r->got[0].second, "one");
    EXPECT_EQ(r->thread, std::this_thread::get_id());
    EXPECT_EQ(console.Count("message \"onBye\" for \"[Target]\": no such method"), 1u);
    EXPECT_EQ(console.Count("message \"onHello\" for \"[Nobody]\": no such object"), 1u);
}
