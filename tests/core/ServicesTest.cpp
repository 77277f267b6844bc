/*
 * Checks the static service registry, then the Global shortcuts that look services up in it,
 * inside the real runtime that SceneTest builds. Small service classes write their Init and Uninit
 * calls into one vector reached through g_calls, so a test compares call order as a list of
 * strings. Services left registered at the end of a test are cleared by the fixture's teardown,
 * which is why that vector must outlive it. Tests that need a running entry component call MakeApp
 * first and advance frames with Step.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "api/ui/IDialogPresenter.h"
#include "api/ui/ITipManager.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Application.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "tests/core/Fixture.h"

using namespace Framework::Core;
using FoundationTest::SceneTest;

namespace {

// Points at the running test's vector and is null between tests. The hooks below dereference it
// unchecked, so recording services may only be initialised or cleared between SetUp and TearDown.
std::vector<std::string>* g_calls = nullptr;

// The virtual base leaves a service that reaches IServer by several paths with one IServer
// subobject, which keeps the conversion to shared_ptr<IServer> in the removal test unambiguous.
class IShared : public virtual IServer {};

// A plain service with optional hooks, recording every call.
class Plain : public Service, public IShared {
public:
    explicit Plain(std::string n) : name(std::move(n)) {}
    std::string name;
};
class WithInit : public Plain, public IServerInitHandler {
public:
    using Plain::Plain;
    void Init() override { g_calls->push_back("init " + name); }
};
class WithUninit : public Plain, public IServerUninitHandler {
public:
    using Plain::Plain;
    // Makes Uninit throw after it has recorded itself, so a failing call still shows up in the
    // order list.
    bool fail = false;
    void Uninit() override {
        g_calls->push_back("uninit " + name);
        if (fail) throw std::runtime_error("uninit of " + name + " failed");
    }
};
class WithBoth : public Plain, public IServerInitHandler, public IServerUninitHandler {
public:
    using Plain::Plain;
    // Runs after the init entry is written, so whatever it triggers is recorded behind its own
    // service.
    std::function<void()> onInit;
    void Init() override {
        g_calls->push_back("init " + name);
        if (onInit) onInit();
    }
    void Uninit() override { g_calls->push_back("uninit " + name); }
};

class Comp : public ComponentService, public IShared {};

class ServicesTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        g_calls = &calls;
    }
    void TearDown() override {
        // The base teardown clears the registry and may still call Uninit on leftover services,
        // which writes through g_calls. The init test, for instance, leaves "b" registered, so its
        // uninit is recorded here. Nulling the pointer first would make that a null dereference.
        SceneTest::TearDown();
        g_calls = nullptr;
    }
    std::vector<std::string> calls;
};

TEST_F(ServicesTest, AddingTheSameObjectTwiceKeepsOneEntryAndLogsOneError) {
    auto s = std::make_shared<Plain>("a");
    EXPECT_EQ(Services::AddService(s), s);
    // The repeated add still returns the object, so callers can use the result either way; only
    // the count and the error line tell the two calls apart.
    EXPECT_EQ(Services::AddService(s), s);
    EXPECT_EQ(Services::Count(), 1u);
    auto errors = _console->Texts(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "重复添加服务类:" + TypeName<Plain>());
    // A second object of the same type is a new entry.
    Services::AddService(std::make_shared<Plain>("b"));
    EXPECT_EQ(Services::Count(), 2u);
}

TEST_F(ServicesTest, LookupReturnsTheFirstRegisteredOfAnInterface) {
    auto first = std::make_shared<Plain>("first");
    auto second = std::make_shared<WithInit>("second");
    Services::AddService(first);
    Services::AddService(second);
    EXPECT_EQ(Services::GetService<IShared>(), first.get());
    // The first entry has no init hook, so the search passes over it. A match depends on the
    // interface asked for, not on position alone.
    EXPECT_EQ(Services::GetService<IServerInitHandler>(), second.get());
    EXPECT_EQ(Services::GetService<IServerUninitHandler>(), nullptr);
}

TEST_F(ServicesTest, InitVisitsHandlersInOrderIncludingServicesAddedMeanwhile) {
    auto a = std::make_shared<WithInit>("a");
    auto plain = std::make_shared<Plain>("plain");
    auto b = std::make_shared<WithBoth>("b");
    // Registers a service while InitAllServices is still walking the list. The walk has to survive
    // the list growing and reach the new entry, which comes last in the expected calls; "plain"
    // has no hook and leaves no trace.
    b->onInit = [] { Services::AddService(std::make_shared<WithInit>("late")); };
    Services::AddService(a);
    Services::AddService(plain);
    Services::AddService(b);
    Services::InitAllServices();
    EXPECT_EQ(calls, (std::vector<std::string>{"init a", "init b", "init late"}));
}

TEST_F(ServicesTest, ClearUninitsInReverseOrderEvenWhenOneThrows) {
    auto a = std::make_shared<WithUninit>("a");
    auto b = std::make_shared<WithUninit>("b");
    // The middle one of the three hooks fails. The expected list still ends with "uninit a", so
    // the exception must be caught per service and logged, not end the loop.
    b->fail = true;
    auto c = std::make_shared<WithBoth>("c");
    std::weak_ptr<WithUninit> weakA = a;
    Services::AddService(a);
    Services::AddService(std::make_shared<Plain>("plain"));
    Services::AddService(b);
    Services::AddService(c);
    // Drops the test's own reference, leaving the registry as the last owner; without this weakA
    // could not expire.
    a.reset();
    Services::ClearAllServices();
    EXPECT_EQ(calls, (std::vector<std::string>{"uninit c", "uninit b", "uninit a"}));
    EXPECT_EQ(Services::Count(), 0u);
    EXPECT_TRUE(weakA.expired()) << "the registry let go of its services";
    EXPECT_EQ(_console->Count("uninit of b failed"), 1u);
}

TEST_F(ServicesTest, RemoveServicesTakesOnlyThatTypeAndUninitsOnlyWithTheHook) {
    auto keep = std::make_shared<WithInit>("keep");
    auto u1 = std::make_shared<WithUninit>("u1");
    auto both = std::make_shared<WithBoth>("both");
    auto u2 = std::make_shared<WithUninit>("u2");
    // The element type is IServer, so each service is registered under that static type and the
    // removals below have to match on what the object really is.
    for (auto s : std::vector<std::shared_ptr<IServer>>{keep, u1, both, u2})
        Services::AddService(s);
    int collections = 0;
    // Counts collections through a local captured by reference, which is why the collector is
    // unset before the test ends. Four services are registered and three have the uninit hook,
    // giving three collections and leaving "keep".
    GC::SetCollector([&] { ++collections; });
    Services::RemoveServices<IServerUninitHandler>();
    EXPECT_EQ(calls, (std::vector<std::string>{"uninit u2", "uninit both", "uninit u1"}));
    EXPECT_EQ(collections, 3) << "one collection per removal";
    ASSERT_EQ(Services::Count(), 1u);
    EXPECT_EQ(Services::GetService<IShared>(), keep.get());
    // Services without the hook are removed without a call.
    calls.clear();
    Services::RemoveServices<IShared>();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Services::Count(), 0u);
    GC::SetCollector(nullptr);
}

TEST_F(ServicesTest, ADestroyedComponentServiceIsNotHandedOut) {
    auto* go = Engine::GameObject::Create("host");
    auto* c = go->AddComponent<Comp>();
    // Registered by raw pointer: the game object owns the component, so the registry must notice
    // its destruction instead of keeping it alive.
    Services::AddService<IShared>(c);
    EXPECT_EQ(Services::GetService<IShared>(), c);
    Engine::Object::DestroyImmediate(go);
    EXPECT_EQ(Services::GetService<IShared>(), nullptr);
    EXPECT_TRUE(Services::AllService().empty());
}

TEST_F(ServicesTest, GlobalCachesALookupRetriesAbsenceAndForgetsARemovedService) {
    class Tips : public Service, public Framework::Tip::ITipManager {
    public:
        std::vector<std::string> shown;
        void Show(const std::string& m) override { shown.push_back(m); }
        void Show(const std::vector<std::string>& ms) override {
            shown.insert(shown.end(), ms.begin(), ms.end());
        }
        void Uninit() override {}
    };
    // Asked before anything is registered, so that a cached miss would show up in the next lookup.
    EXPECT_EQ(Global::TipManager(), nullptr);
    auto tips = std::make_shared<Tips>();
    Services::AddService<Framework::Tip::ITipManager>(tips);
    ASSERT_EQ(Global::TipManager(), tips.get()) << "a failed lookup is retried";
    Global::ShowTip("a");
    Global::ShowTip(std::vector<std::string>{"b", "c"});
    EXPECT_EQ(tips->shown, (std::vector<std::string>{"a", "b", "c"}));
    Services::RemoveServices<Framework::Tip::ITipManager>();
    // Releases the last reference. Until then the object would still be alive although the
    // registry has dropped it.
    tips.reset();
    EXPECT_EQ(Global::TipManager(), nullptr) << "the cached handle is empty once the service is gone";
}

TEST_F(ServicesTest, GlobalDialogBoxOverloadsHandTheirButtonsToThePresenter) {
    std::vector<Framework::UI::DialogRequest> shown;
    // The handler captures a local by reference and must be unsubscribed before the test returns.
    auto sub = Framework::UI::DialogPresenter::OnShown().Subscribe(
        [&](const Framework::UI::DialogRequest& r) { shown.push_back(r); });
    std::string pressed;
    // Builds a callback that appends its letter. The name is captured by value because the
    // parameter is gone once press returns.
    auto press = [&](std::string name) { return [&pressed, name] { pressed += name; }; };
    Global::ShowDialogBox("t", "x", press("a"));
    Global::ShowDialogBox("t", "x", "OK", press("b"));
    Global::ShowDialogBox("t", "x", "Yes", press("c"), "No", press("d"));
    Global::ShowDialogBox("t", "x", press("e"), nullptr);
    Global::ShowDialogBox("t", "x", press("f"), press("g"), press("h"));
    Global::ShowDialogBox("t", "x", "1", press("i"), "2", press("j"), "3", press("k"));
    Framework::UI::DialogPresenter::OnShown().Unsubscribe(sub);

    // One row per call above, in call order; overloads without captions yield empty titles. The
    // buttons number 1, 1, 2, 2, 3 and 3, twelve in all, and the null callback in the fourth call
    // leaves eleven letters, a to k.
    const std::vector<std::vector<std::string>> captions = {{""},     {"OK"},       {"Yes", "No"},
                                                            {"", ""}, {"", "", ""}, {"1", "2", "3"}};
    ASSERT_EQ(shown.size(), captions.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].title, "t");
        EXPECT_EQ(shown[i].text, "x");
        std::vector<std::string> got;
        for (const auto& b : shown[i].buttons) {
            got.push_back(b.title);
            if (b.onClick) b.onClick();
        }
        EXPECT_EQ(got, captions[i]) << "overload " << i;
    }
    EXPECT_EQ(pressed, "abcdefghijk") << "every callback reaches its own button; a missing one only closes";
}

TEST_F(ServicesTest, CaptureCameraCopiesTheScreenAtTheEndOfTheFrame) {
    // The capture routine needs an active entry component to run on.
    MakeApp();
    Engine::Texture2D& screen = Engine::Texture2D::ScreenBuffer();
    const Engine::Color red{1, 0, 0, 1};
    // Opposite corners are painted so that the copy is shown to cover the full width and height,
    // while pixel (1, 1) stays unpainted as a control.
    screen.SetPixel(0, 0, red);
    screen.SetPixel(Engine::Screen::Width() - 1, Engine::Screen::Height() - 1, red);
    Engine::Texture2D& capture = Global::LastCaptureTexture();
    EXPECT_EQ(&capture, &Global::LastCaptureTexture()) << "made once";
    EXPECT_EQ(capture.Width(), Engine::Screen::Width());
    EXPECT_EQ(capture.Height(), Engine::Screen::Height());
    EXPECT_EQ(capture.GetPixel(0, 0).r, 0.0f);

    Engine::Coroutine handle = Global::CaptureCamera();
    ASSERT_TRUE(handle);
    EXPECT_EQ(capture.ApplyCount(), 0) << "nothing is read before the end of the frame";
    Step();
    EXPECT_EQ(capture.ApplyCount(), 1);
    EXPECT_EQ(capture.GetPixel(0, 0).r, 1.0f);
    EXPECT_EQ(capture.GetPixel(capture.Width() - 1, capture.Height() - 1).r, 1.0f);
    EXPECT_EQ(capture.GetPixel(1, 1).r, 0.0f);
    EXPECT_TRUE(handle.IsRunning()) << "the routine ends one frame later";
    Step();
    EXPECT_TRUE(handle.IsDone());
    // Puts the corners back to black so the red does not carry over into later use of the shared
    // screen buffer.
    screen.SetPixel(0, 0, Engine::Color{0, 0, 0, 1});
    screen.SetPixel(Engine::Screen::Width() - 1, Engine::Screen::Height() - 1, Engine::Color{0, 0, 0, 1});
}

TEST_F(ServicesTest, GlobalStartsRoutinesOnlyOnAnActiveEntryComponent) {
    int ran = 0;
    // Creating the routine does not run it: ran is still 0 after the refused start. The lambda is
    // kept in a local because the coroutine reaches its captures through it.
    auto body = [&ran]() -> Engine::Routine {
        ++ran;
        co_return;
    };
    EXPECT_FALSE(Global::StartCoroutine(body())) << "no entry component";
    EXPECT_EQ(ran, 0);
    auto* app = MakeApp();
    EXPECT_TRUE(Global::StartCoroutine(body()));
    EXPECT_EQ(ran, 1);
    app->GetGameObject()->SetActive(false);
    EXPECT_FALSE(Global::StartCoroutine(body()));
    EXPECT_EQ(ran, 1);
}

TEST_F(ServicesTest, GuideDataGoesToOneOfTwoFilesInTheDataFolder) {
    EXPECT_EQ(Global::ReadGuideStartWarData(1), "");
    Global::SaveGuideStartWarData(1, "war = 1");
    Global::SaveGuideStartWarData(2, "team = 2");
    // Replaces what type 2 wrote, since both map to the same file; the text read from disk below
    // is "team = 7" alone, not both lines.
    Global::SaveGuideStartWarData(7, "team = 7");
    EXPECT_EQ(Global::ReadGuideStartWarData(1), "war = 1");
    EXPECT_EQ(Global::ReadGuideStartWarData(2), "team = 7") << "every type but 1 shares the war-team file";
    std::ifstream in(_dir / "data" / "guide_start_war_team.lua.bytes");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "team = 7");
    EXPECT_TRUE(std::filesystem::exists(_dir / "data" / "guide_start_war_data.lua.bytes"));
}

}  // namespace
