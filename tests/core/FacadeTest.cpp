/*
 * Checks how messages travel from a controller to commands and views, then how messages print, and
 * finally the same routing through the facade that the App builds. A message name with a
 * registered command goes to a new instance of that command; without one it goes to the views that
 * listed the name. Commands and views write to a shared log, so one comparison covers both who ran
 * and in what order. The log and the instance counter are globals because the controller creates
 * commands itself and the tests hold no reference to them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/core/BaseBehaviour.h"
#include "framework/core/Facade.h"
#include "tests/core/Fixture.h"

using namespace Framework::Core;

namespace {

std::vector<std::string> g_log;
// Counts constructions, including those of a type that is not a command.
int g_made = 0;

class RecordingView : public IView {
public:
    explicit RecordingView(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<std::string> got;
    // Runs inside delivery, which lets a test change registrations while the controller is handing
    // out a message.
    std::function<void(IMessage&)> also;
    void OnMessage(IMessage& m) override {
        got.push_back(m.Name());
        g_log.push_back(name + ":" + m.Name());
        if (also) also(m);
    }
};

class CountingCommand : public ControllerCommand {
public:
    // Numbers the instances, so "cmd1" followed by "cmd2" in the log shows that a new command was
    // made for each message.
    CountingCommand() { id = ++g_made; }
    int id;

protected:
    void DoExecute(IMessage& m) override { g_log.push_back("cmd" + std::to_string(id) + ":" + m.Name()); }
};
class OtherCommand : public ControllerCommand {
protected:
    void DoExecute(IMessage& m) override { g_log.push_back("other:" + m.Name()); }
};
// Has no `ICommand` base but can be constructed; the counter is the only trace it leaves.
struct NotACommand {
    NotACommand() { ++g_made; }
};
// The opposite case: a real command without a default constructor, so it cannot be made from its
// type alone.
struct NeedsArgument : ICommand {
    explicit NeedsArgument(int) {}
    void Execute(IMessage&) override {}
};

class ControllerTest : public ::testing::Test {
protected:
    // Globals outlive a test, so both are reset here; otherwise the command numbers would go on
    // from the previous test.
    void SetUp() override {
        g_log.clear();
        g_made = 0;
    }
    Controller c;
};

TEST_F(ControllerTest, ACommandTakesTheMessageAwayFromViewsAndIsFreshEachTime) {
    RecordingView v("v");
    c.RegisterViewCommand(&v, "open");
    c.RegisterCommand("open", CommandType::Of<CountingCommand>());
    Message m("open");
    c.ExecuteCommand(m);
    c.ExecuteCommand(m);
    EXPECT_EQ(g_log, (std::vector<std::string>{"cmd1:open", "cmd2:open"}));
    EXPECT_TRUE(v.got.empty());
    c.RemoveCommand("open");
    EXPECT_FALSE(c.HasCommand("open"));
    // The view was registered all along; removing the command uncovers it without a new
    // registration.
    c.ExecuteCommand(m);
    EXPECT_EQ(v.got, (std::vector<std::string>{"open"})) << "without the command the views get it";
}

TEST_F(ControllerTest, RegisteringAgainReplacesTheCommandType) {
    c.RegisterMultiCommand(CommandType::Of<CountingCommand>(), {"a", "b"});
    c.RegisterCommand("a", CommandType::Of<OtherCommand>());
    Message a("a"), b("b");
    c.ExecuteCommand(a);
    c.ExecuteCommand(b);
    // "b" is handled by instance 1 although the type was registered for two names, so registering
    // makes no instance. The second registration for "a" affected that name alone.
    EXPECT_EQ(g_log, (std::vector<std::string>{"other:a", "cmd1:b"}));
    // Includes a name that was not registered, which must be ignored.
    c.RemoveMultiCommand({"a", "b", "never"});
    EXPECT_FALSE(c.HasCommand("a"));
    EXPECT_FALSE(c.HasCommand("b"));
}

TEST_F(ControllerTest, TypesThatAreNoCommandOrCannotBeMade) {
    c.RegisterCommand("plain", CommandType::Of<NotACommand>());
    Message plain("plain");
    c.ExecuteCommand(plain);
    EXPECT_EQ(g_made, 1) << "the instance is made and dropped";
    c.RegisterCommand("args", CommandType::Of<NeedsArgument>());
    Message args("args");
    EXPECT_THROW(c.ExecuteCommand(args), std::runtime_error);
    // An empty type is accepted and stored, and the error comes only on execution, with a
    // different exception type from a failed construction.
    c.RegisterCommand("none", CommandType());
    EXPECT_TRUE(c.HasCommand("none"));
    Message none("none");
    EXPECT_THROW(c.ExecuteCommand(none), std::invalid_argument);
}

TEST_F(ControllerTest, ViewNameListsFollowTheirRules) {
    RecordingView fresh("fresh"), existing("existing");
    // A new entry takes the whole array, duplicates included.
    c.RegisterViewCommand(&fresh, std::vector<std::string>{"x", "x", "y"});
    EXPECT_EQ(c.ViewCommands(&fresh), (std::vector<std::string>{"x", "x", "y"}));
    // An existing entry takes each name once.
    c.RegisterViewCommand(&existing, "x");
    c.RegisterViewCommand(&existing, std::vector<std::string>{"x", "z", "z"});
    EXPECT_EQ(c.ViewCommands(&existing), (std::vector<std::string>{"x", "z"}));
    // Removing the last name keeps an empty entry that receives nothing.
    c.RemoveViewCommand(&existing, std::vector<std::string>{"x", "z"});
    EXPECT_TRUE(c.HasView(&existing));
    EXPECT_TRUE(c.ViewCommands(&existing).empty());
    Message x("x");
    // `fresh` lists "x" twice here, while `existing` has an entry with no names left.
    c.ExecuteCommand(x);
    EXPECT_EQ(fresh.got, (std::vector<std::string>{"x"})) << "a doubled name still delivers once";
    EXPECT_TRUE(existing.got.empty());
    // Removing one copy of a doubled name leaves the other.
    c.RemoveViewCommand(&fresh, "x");
    EXPECT_EQ(c.ViewCommands(&fresh), (std::vector<std::string>{"x", "y"}));
    RecordingView stranger("stranger");
    // Removing from an unknown view must not create an entry for it.
    c.RemoveViewCommand(&stranger, "x");
    EXPECT_FALSE(c.HasView(&stranger));
}

TEST_F(ControllerTest, ViewsRunInRegistrationOrderOutsideTheLock) {
    RecordingView a("a"), b("b"), late("late");
    c.RegisterViewCommand(&a, "go");
    c.RegisterViewCommand(&b, "go");
    // A handler may change registrations (no deadlock); the change counts from the next message.
    a.also = [&](IMessage&) {
        c.RegisterViewCommand(&late, "go");
        c.RemoveViewCommand(&b, "go");
    };
    Message go("go");
    // The first pass uses the views as they stood when the message was sent: `b` still gets it
    // although `a` has just removed it, and `late` does not.
    c.ExecuteCommand(go);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:go", "b:go"}));
    g_log.clear();
    // Now the change counts. `a` registers `late` again during this pass, which adds no second
    // delivery.
    c.ExecuteCommand(go);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:go", "late:go"}));
    Message nobody("nobody");
    EXPECT_NO_THROW(c.ExecuteCommand(nobody));
}

TEST_F(ControllerTest, ADestroyedViewReceivesNothing) {
    auto gone = std::make_unique<RecordingView>("gone");
    RecordingView stays("stays");
    c.RegisterViewCommand(gone.get(), "m");
    c.RegisterViewCommand(&stays, "m");
    // Destroyed without being unregistered, so the controller must find out by itself that the
    // view is gone.
    gone.reset();
    Message m("m");
    c.ExecuteCommand(m);
    EXPECT_EQ(g_log, (std::vector<std::string>{"stays:m"}));
}

TEST_F(ControllerTest, UsableFromSeveralThreads) {
    std::atomic<int> executed{0};
    // The counter is atomic because a view can be called from any of the threads: an execute on
    // one thread may find views that the others have registered.
    struct Counter : IView {
        std::atomic<int>* n;
        void OnMessage(IMessage&) override { ++*n; }
    };
    std::vector<std::unique_ptr<Counter>> views;
    for (int i = 0; i < 4; ++i) {
        views.push_back(std::make_unique<Counter>());
        views.back()->n = &executed;
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Four threads with 500 rounds make 2000 executes. A round may also reach other
            // threads' views, so the total has a lower bound and no exact value.
            for (int i = 0; i < 500; ++i) {
                c.RegisterViewCommand(views[t].get(), "tick");
                Message m("tick");
                c.ExecuteCommand(m);
                c.RemoveViewCommand(views[t].get(), "tick");
            }
        });
    }
    // The joins come before `views` and the fixture's controller are destroyed, as the threads use
    // both.
    for (auto& th : threads)
        th.join();
    // Each execute saw at least its own registration.
    EXPECT_GE(executed.load(), 2000);
}

struct MessageCase {
    std::shared_ptr<Message> message;
    std::string text;
};

TEST(MessageTest, TextFormTable) {
    // An absent body or type prints as "null", while an empty type prints nothing after "Type:".
    // Booleans print as "True" with a capital letter.
    std::vector<MessageCase> cases = {
        {Message::Get("a"), "Notification Name: a\nBody:null\nType:null"},
        {Message::Get("b", std::string("hello")), "Notification Name: b\nBody:hello\nType:null"},
        {Message::Get("c", 42, std::string("int")), "Notification Name: c\nBody:42\nType:int"},
        {Message::Get("d", 2.5, std::string("")), "Notification Name: d\nBody:2.5\nType:"},
        {Message::Get("e", true), "Notification Name: e\nBody:True\nType:null"},
    };
    for (auto& k : cases)
        EXPECT_EQ(k.message->ToString(), k.text);
    auto m = Message::Get("f");
    // Fields set after creation must show up too, so the text is built from the current values.
    m->SetBody(std::string("later"));
    m->SetType(std::string("t"));
    EXPECT_EQ(m->ToString(), "Notification Name: f\nBody:later\nType:t");
}

// Views registered through the facade that the App builds.
class ViewComponent : public View {
public:
    std::vector<std::string> got;
    void OnMessage(IMessage& m) override { got.push_back(m.Name()); }
};

class FacadeSceneTest : public FoundationTest::SceneTest {};

TEST_F(FacadeSceneTest, ViewsRegisterThroughGlobalAndIgnoreEmptyInput) {
    MakeApp();
    ASSERT_NE(Global::Controller(), nullptr);
    EXPECT_EQ(Global::GameFacade()->MainObject(), Global::MainObject());
    auto* v = Engine::GameObject::Create("view")->AddComponent<ViewComponent>();
    // An empty list and an empty name are both tried, and neither may leave an entry behind, not
    // even one without names.
    v->RegisterMessage(std::vector<std::string>{});
    v->RegisterMessage(std::string());
    // The downcast relies on the App having installed a `Controller`; another implementation
    // behind the interface would make it invalid.
    auto* c = static_cast<Controller*>(Global::Controller());
    EXPECT_FALSE(c->HasView(v)) << "empty input registers nothing";
    // A list and then a single name add up to a, b, c, so removing "b" below leaves a and c in
    // their order.
    v->RegisterMessage(std::vector<std::string>{"a", "b"});
    v->RegisterMessage("c");
    Message b("b");
    Global::ExecuteCommand(b);
    EXPECT_EQ(v->got, (std::vector<std::string>{"b"}));
    v->RemoveMessage("b");
    EXPECT_EQ(c->ViewCommands(v), (std::vector<std::string>{"a", "c"}));
    Global::Controller()->RegisterCommand("cmd", CommandType::Of<OtherCommand>());
    EXPECT_TRUE(Global::HasCommand("cmd"));
    // The view still has "a" registered when its object is destroyed. The message sent next must
    // pass over it, and `v` must not be used from here on.
    Engine::Object::DestroyImmediate(v->GetGameObject());
    Message a("a");
    EXPECT_NO_THROW(Global::ExecuteCommand(a));
}

}  // namespace
