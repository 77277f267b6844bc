// A pass hooked into the current runtime: installed once per runtime, follows a
// replaced runtime, leaves with its owner, and keeps the order it was hooked in.
#include "EngineTestSupport.h"
#include "engine/core/RuntimeHook.h"

using namespace Engine;
using namespace EngineTest;

namespace {
class RuntimeHookTest : public EngineFixture {
protected:
    // A pass that writes its name to the journal.
    static std::function<void()> Pass(const char* name) {
        return [name] { Journal::Get().Add(name); };
    }
};
}  // namespace

TEST_F(RuntimeHookTest, InstalledOncePerRuntime) {
    RuntimeHook hook(&Runtime::OnLateUpdate, Pass("pass"));
    EXPECT_FALSE(hook.Attached());
    EXPECT_TRUE(hook.Attach());
    EXPECT_FALSE(hook.Attach());
    EXPECT_TRUE(hook.Attached());
    runtime->RunFrames(2, 0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"pass", "pass"}));
}

TEST_F(RuntimeHookTest, NothingToAttachToWithoutRuntime) {
    runtime.reset();
    RuntimeHook hook(&Runtime::OnLateUpdate, Pass("pass"));
    EXPECT_FALSE(hook.Attach());
    EXPECT_FALSE(hook.Attached());
}

TEST_F(RuntimeHookTest, FollowsAReplacedRuntime) {
    RuntimeHook hook(&Runtime::OnEarlyUpdate, Pass("pass"));
    // Runtimes made one after another often reuse the same address.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        runtime.reset();
        EXPECT_FALSE(hook.Attached());
        runtime = std::make_unique<Runtime>();
        EXPECT_TRUE(hook.Attach());
        EXPECT_FALSE(hook.Attach());
        runtime->Step(0.02f);
        EXPECT_EQ(Journal::Get().Take(), Lines({"pass"}));
    }
}

TEST_F(RuntimeHookTest, ShutdownTakesThePassAway) {
    RuntimeHook hook(&Runtime::OnEndOfFrame, Pass("pass"));
    hook.Attach();
    runtime->Shutdown();
    EXPECT_FALSE(hook.Attached());
}

TEST_F(RuntimeHookTest, GoneWithItsOwnerAndAfterDetach) {
    auto owned = std::make_unique<RuntimeHook>(&Runtime::OnLateUpdate, Pass("owned"));
    RuntimeHook detached(&Runtime::OnLateUpdate, Pass("detached"));
    owned->Attach();
    detached.Attach();
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"owned", "detached"}));

    owned.reset();
    detached.Detach();
    EXPECT_FALSE(detached.Attached());
    runtime->Step(0.02f);
    EXPECT_TRUE(Journal::Get().Take().empty());

    EXPECT_TRUE(detached.Attach());
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"detached"}));
}

TEST_F(RuntimeHookTest, DetachAfterItsRuntimeWentLeavesTheNextRuntimeAlone) {
    RuntimeHook old(&Runtime::OnLateUpdate, Pass("old"));
    old.Attach();
    runtime.reset();
    runtime = std::make_unique<Runtime>();
    // Both subscriptions get the first id of their event, and the new runtime
    // often sits at the old one's address.
    RuntimeHook current(&Runtime::OnLateUpdate, Pass("current"));
    current.Attach();
    old.Detach();
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"current"}));
}

TEST_F(RuntimeHookTest, RunsInTheOrderItWasHooked) {
    RuntimeHook a(&Runtime::OnLateUpdate, Pass("a"));
    RuntimeHook b(&Runtime::OnLateUpdate, Pass("b"));
    RuntimeHook fixed(&Runtime::OnFixedStep, Pass("fixed"));
    b.Attach();
    runtime->OnLateUpdate().Subscribe([] { Journal::Get().Add("plain"); });
    a.Attach();
    fixed.Attach();
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"fixed", "b", "plain", "a"}));

    // On the next runtime the order is that of the new Attach calls.
    runtime.reset();
    runtime = std::make_unique<Runtime>();
    a.Attach();
    b.Attach();
    runtime->Step(0.02f);
    EXPECT_EQ(Journal::Get().Take(), Lines({"a", "b"}));
}
