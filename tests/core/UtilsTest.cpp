/*
 * Checks the framework's small helpers: version comparison, composite formatting, type names, the
 * two kinds of singleton, extension helpers and behaviour logging. Tests that need the console or
 * a scene use UtilsTest, which brings the runtime of SceneTest; the others are plain tests without
 * a fixture. Tables hold the input and expected result of each case, and the failure message names
 * the failing row. The singleton counters are static and outlive the instances, so their tests
 * zero them first.
 */
#include <gtest/gtest.h>

#include "api/core/Format.h"
#include "framework/core/ActionTools.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/core/BuildUtils.h"
#include "framework/core/Singleton.h"
#include "tests/core/Fixture.h"

using namespace Framework::Core;
using FoundationTest::SceneTest;

namespace {

struct VersionCase {
    std::string source, target;
    bool newer;
    // Set for versions that cannot be parsed; those also count as not newer.
    bool logged;
};

class UtilsTest : public SceneTest {};

TEST_F(UtilsTest, CheckIsNewVersionTable) {
    // Parts compare as numbers from the left: 2.0.0 to 10.0.0 is newer although "10" sorts before
    // "2" as text, and 1.9.9 to 2.0.0 is settled by the first part. Versions with different part
    // counts are never newer and log nothing. Spaces around a version are accepted, while a letter
    // or an empty part is a parse error.
    std::vector<VersionCase> cases = {
        {"1.0.1", "1.0.2", true, false},    {"1.2.0", "1.1.9", false, false},
        {"1.0", "1.0.1", false, false},     {"1.0.1", "1.0", false, false},
        {"1.0.x", "1.0.1", false, true},    {"1.0.0", "1.0.0", false, false},
        {"2.0.0", "10.0.0", true, false},   {"1.0.0.9", "1.0.0.1", false, false},
        {"1.0.0", "1.0.0.5", false, false}, {"1.9.9", "2.0.0", true, false},
        {" 1.0.0", "1.0.1 ", true, false},  {"1..0", "1.0.1", false, true},
    };
    for (const auto& k : cases) {
        // Cleared per row, so the line counts below belong to this case alone.
        _console->Clear();
        EXPECT_EQ(BuildUtils::CheckIsNewVersion(k.source, k.target), k.newer)
            << k.source << " -> " << k.target;
        auto lines = _console->Containing("parse version error");
        EXPECT_EQ(lines.size(), k.logged ? 1u : 0u) << k.source << " -> " << k.target;
        if (k.logged) {
            EXPECT_NE(lines[0].find("clientversion: " + k.source + " serverversion: " + k.target + "\n "),
                      std::string::npos);
            EXPECT_EQ(_console->Texts(Engine::LogType::Error).size(), 1u) << "at error level";
        }
    }
}

struct FormatCase {
    std::string format;
    FormatArgs args;
    std::string out;
};

TEST(FormatTest, CompositeFormatTable) {
    // A positive width pads on the left and a negative one on the right: "ab" in {0,5} becomes
    // three spaces and "ab". D3 turns 7 into 007, X turns 255 into FF, and F2 turns 1.5 into 1.50.
    // Doubled braces give one literal brace, and null gives empty text.
    std::vector<FormatCase> cases = {
        {"{0} and {1}", {1, "two"}, "1 and two"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{{0}} {0}", {7}, "{0} 7"},
        {"[{0,5}|{0,-5}]", {"ab"}, "[   ab|ab   ]"},
        {"{0:D3} {1:X} {2:F2}", {7, 255, 1.5}, "007 FF 1.50"},
        {"{0} {1} {2}", {true, 2.25, -3}, "True 2.25 -3"},
        {"{0}", {nullptr}, ""},
        {"no placeholders", {}, "no placeholders"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Format(k.format, k.args), k.out) << k.format;
    // With a single argument, index 1 is already out of range; the other strings are malformed.
    // All must throw instead of returning partial text.
    for (std::string bad : {"{0", "{1}", "{x}", "}", "{0,}", "{-1}"})
        EXPECT_THROW(Format(bad, {1}), FormatException) << bad;
}

TEST(TypeNameTest, NamespacesAreJoinedWithDots) {
    EXPECT_EQ(TypeName<Framework::Core::BuildUtils>(), "Framework.Core.BuildUtils");
    EXPECT_EQ(ShortTypeName<Framework::Core::BuildUtils>(), "BuildUtils");
}

class Probe : public ComponentSingleton<Probe> {
public:
    EMBER_COMPONENT(Probe, "FoundationTest.Probe");
    static inline int inits = 0, disposes = 0;
    void Init() override { ++inits; }
    void Dispose() override { ++disposes; }
};

TEST_F(UtilsTest, ComponentSingletonMakesOneObjectUnderTheMainObject) {
    Probe::inits = Probe::disposes = 0;
    // Provides the main object that the singleton's own object is parented to.
    MakeApp();
    Probe* p = Probe::Instance();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Probe::Instance(), p);
    EXPECT_EQ(p->GetGameObject()->Name(), "[Probe]");
    EXPECT_EQ(p->GetTransform()->Parent(), Global::MainObject()->GetTransform());
    EXPECT_EQ(Probe::inits, 1);
    // Dispose has run by the time this returns, while the absence of an instance is only checked
    // after a frame has passed.
    p->DestroySelf();
    EXPECT_EQ(Probe::disposes, 1);
    Step();
    EXPECT_FALSE(Probe::HasInstance());
    // One already in the scene is found rather than made.
    auto* placed = Engine::GameObject::Create("placed")->AddComponent<Probe>();
    // Adopting the placed component still counts one Init, bringing the total to 2.
    EXPECT_EQ(Probe::Instance(), placed);
    EXPECT_EQ(Probe::inits, 2);
}

class Plain : public Singleton<Plain> {
public:
    static inline int inits = 0, disposes = 0;
    void Init() override { ++inits; }
    void Dispose() override { ++disposes; }
};

TEST(SingletonTest, MadeOnceAndReleasedWithoutDispose) {
    // The instance is process-wide, so one left from earlier would keep Init from being counted
    // below.
    Plain::Release();
    Plain::inits = Plain::disposes = 0;
    Plain& a = Plain::instance();
    EXPECT_EQ(&Plain::instance(), &a);
    EXPECT_EQ(Plain::inits, 1);
    Plain::Release();
    EXPECT_FALSE(Plain::HasInstance());
    EXPECT_EQ(Plain::disposes, 0);
    Plain::instance();
    EXPECT_EQ(Plain::inits, 2);
    Plain::Release();
}

class Marker : public Engine::MonoBehaviour {};

TEST_F(UtilsTest, SmallHelpers) {
    // TryAcyion swallows, TryAction reports to the console.
    EXPECT_NO_THROW(BaseBehaviour::TryAcyion([] { throw std::runtime_error("quiet"); }));
    EXPECT_EQ(_console->Count("quiet"), 0u);
    ActionTools::TryAction([] { throw std::runtime_error("loud"); });
    EXPECT_EQ(_console->Texts(Engine::LogType::Exception).size(), 1u);
    ActionTools::TryAction(nullptr);
    // Pop takes the last element.
    std::vector<int> v{1, 2, 3};
    EXPECT_EQ(ListExtension::Pop(v), 3);
    EXPECT_EQ(v, (std::vector<int>{1, 2}));
    std::vector<int> empty;
    EXPECT_THROW(ListExtension::Pop(empty), std::out_of_range);
    // GetOrCreateComponent reuses or adds.
    auto* go = Engine::GameObject::Create("g");
    // The cast selects the GameObject overload, as a bare nullptr would fit the transform overload
    // too.
    EXPECT_EQ(EngineAPIEX::GetOrCreateComponent<Marker>(static_cast<Engine::GameObject*>(nullptr)), nullptr);
    Marker* m = EngineAPIEX::GetOrCreateComponent<Marker>(go);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(EngineAPIEX::GetOrCreateComponent<Marker>(go->GetTransform()), m);
    EXPECT_EQ(go->GetComponents<Marker>().size(), 1u);
    // Axis setters keep the other coordinates.
    auto* parent = Engine::GameObject::Create("p");
    parent->GetTransform()->SetPosition({10, 0, 0});
    // False keeps the local pose, so the child moves along with its parent at x = 10.
    go->GetTransform()->SetParent(parent->GetTransform(), false);
    EngineAPIEX::SetLocalPosY(go->GetTransform(), 2);
    // Sets world x: 12 minus the parent's 10 gives local x 2, and the local y set just before
    // stays 2.
    EngineAPIEX::SetPosX(go->GetTransform(), 12);
    EXPECT_FLOAT_EQ(go->GetTransform()->LocalPosition().x, 2);
    EXPECT_FLOAT_EQ(go->GetTransform()->LocalPosition().y, 2);
    // A null transform is passed back as null and not dereferenced.
    EXPECT_EQ(EngineAPIEX::SetPosZ(nullptr, 1), nullptr);
}

TEST_F(UtilsTest, BehaviourLoggingGoesToTheBehaviourLogger) {
    BaseBehaviour::Log("value {0}", {5});
    BaseBehaviour::LogError("bad {0}", {"thing"});
    auto plain = _console->Texts(Engine::LogType::Log);
    auto errors = _console->Texts(Engine::LogType::Error);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(plain[0].find("-[DEBUG] Behaviour - value 5"), std::string::npos) << plain[0];
    EXPECT_NE(errors[0].find("-[ERROR] Behaviour - bad thing"), std::string::npos) << errors[0];
    Base::Log("nothing {0}", {1});
    // Still the two lines from above, so Base::Log wrote nothing.
    EXPECT_EQ(_console->Lines().size(), 2u);
}

}  // namespace
