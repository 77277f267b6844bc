// Ten thousand Lua-bound objects made and destroyed over four states (three
// restarts), some of them still alive when their state goes: no registry
// reference, subscription or scene object is left behind. Run under the
// address sanitizer's leak check as well.
#include "framework/lua/LuaBehaviour.h"
#include "framework/lua/LuaFields.h"
#include "framework/lua/LuaForwarders.h"
#include "tests/lua/LuaHostFixture.h"

using namespace LuaHostTest;
using namespace Framework::Lua;

namespace {

constexpr int kObjects = 10000;
constexpr int kRounds = 4;  // three restarts between them
constexpr int kSurvivors = 50;

class LuaHostLeak : public LuaHost {};

Engine::GameObject* MakeUnit(LuaHost&, int i) {
    Engine::GameObject* go = Engine::GameObject::Create("unit" + std::to_string(i));
    go->SetActive(false);
    auto* b = go->AddComponent<LuaBehaviour>();
    b->LuaName = "unit";
    b->_values.Set("index", ValueEntry::ToEntry(static_cast<std::int32_t>(i)));
    go->AddComponent<LuaUpdateBehaviour>();
    auto* click = go->AddComponent<UILuaBehaviourMouseClickHandler>();
    click->_luaBehaviour = b;
    auto* fields = go->AddComponent<LuaTableFields>();
    LuaTableField f;
    f._name = "me";
    f._type = LuaTableField::Type::Object;
    f._object = Engine::Ref<Engine::Object>(go);
    fields->_fields = {f};
    Engine::GameObject* child = Engine::GameObject::Create("child");
    child->GetTransform()->SetParent(go->GetTransform(), false);
    auto* list = child->AddComponent<FieldList>();
    FieldListEntry e;
    e.FieldValue = child;
    list->_fields = {e};
    go->SetActive(true);
    return go;
}

TEST_F(LuaHostLeak, TenThousandBoundObjectsAndThreeRestartsLeaveNothingBehind) {
    UseScripts({{"game/unit.lua", R"(
        local mine = { index = 0 }
        function awake() mine.index = index; _G.made = (_G.made or 0) + 1 end
        function update() mine.ticks = (mine.ticks or 0) + 1 end
        function onPointerclick(e) mine.clicked = e end
        function onDestroy() mine = nil end)"}});
    auto& lua = Started();
    const std::size_t sceneObjects = _runtime->ObjectCount();
    std::vector<Engine::GameObject*> survivors;
    int made = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Engine::Lua::State& state = *lua.Env();
        state.FullGc();
        const auto refs = state.LiveReferences();
        const auto slots = state.RegistryReferenceCount();
        const auto subscribers = lua.OnUninit().Count();
        const int perRound = kObjects / kRounds - (round + 1 < kRounds ? kSurvivors : 0);
        std::vector<Engine::GameObject*> units;
        for (int i = 0; i < perRound; ++i)
            units.push_back(MakeUnit(*this, made++));
        _runtime->Step(0.02f);  // Start binds the update functions; one update runs
        EXPECT_EQ(state.DoString("return made").at(0).AsInteger(), perRound);
        EXPECT_GT(state.LiveReferences(), refs + perRound);
        // Half are destroyed at the end of the frame, half at once.
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (i % 2)
                Engine::Object::Destroy(units[i]);
            else
                Engine::Object::DestroyImmediate(units[i]);
        }
        _runtime->Step(0.02f);
        state.FullGc();
        EXPECT_EQ(state.PendingReleases(), 0u);
        EXPECT_EQ(state.LiveReferences(), refs);
        EXPECT_EQ(state.RegistryReferenceCount(), slots);
        EXPECT_EQ(lua.OnUninit().Count(), subscribers);
        if (round + 1 < kRounds) {
            // Some stay alive into the restart: the state's end releases them.
            for (int i = 0; i < kSurvivors; ++i)
                survivors.push_back(MakeUnit(*this, made++));
            lua.ReStart();
            EXPECT_EQ(lua.OnUninit().Count(), subscribers) << "every survivor unsubscribed";
            for (auto* s : survivors)
                EXPECT_TRUE(s->GetComponent<LuaBehaviour>()->IsReleased());
            for (auto* s : survivors)
                Engine::Object::DestroyImmediate(s);
            survivors.clear();
        }
    }
    EXPECT_EQ(made, kObjects);
    EXPECT_EQ(_runtime->ObjectCount(), sceneObjects);
    EXPECT_TRUE(_console->Errors().empty()) << _console->Errors().front();
}

}  // namespace
