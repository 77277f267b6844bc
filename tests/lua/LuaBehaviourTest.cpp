// LuaBehaviour: the script's private table, the life events it forwards, the
// template values it hands over, the init and uninit hooks, and release when
// the Lua state closes or restarts.
#include <thread>

#include "engine/core/Serialization.h"
#include "framework/core/Facade.h"
#include "framework/lua/LuaBehaviour.h"
#include "tests/lua/LuaHostFixture.h"

using namespace LuaHostTest;
using Engine::Lua::Table;
using Engine::Lua::Value;
using Framework::Lua::ILuaTable;
using Framework::Lua::LuaBehaviour;

namespace {

// Records its hook calls into a list shared by the test.
class HookRecorder : public Engine::MonoBehaviour,
                     public Framework::Lua::ILuaTableInitHandler,
                     public Framework::Lua::ILuaTableUninitHandler {
public:
    // The list is created on first use and lives until the program ends, so a test has to clear it
    // before it counts on its contents.
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    bool throwOnInit = false;
    bool throwOnUninit = false;
    void OnInit(ILuaTable* lua) override {
        // The call is recorded before the hook may throw, so a failing hook still shows up in the
        // list. Reading tag proves that the script has already run at init and that the table is
        // still usable at uninit.
        Calls().push_back("init:" + Name() + ":" + (lua ? lua->Get<std::string>("tag") : "none"));
        if (throwOnInit) throw std::runtime_error("init hook of " + Name() + " failed");
    }
    void OnUninit(ILuaTable* lua) override {
        Calls().push_back("uninit:" + Name() + ":" + (lua ? lua->Get<std::string>("tag") : "none"));
        if (throwOnUninit) throw std::runtime_error("uninit hook of " + Name() + " failed");
    }
};

// Reports each life event into log, a global that the test must create first, and again after a
// restart. The has() checks use rawget so that they see just the script's own table and not values
// reached through a metatable. The top-level note shows what is set before the script's body runs,
// and awake shows what has been added by then.
const char* kLifeScript = R"(
local function has(k) return rawget(this, k) ~= nil end
local function note(e) log[#log + 1] = e end
tag = "unit"
note("top " .. tostring(has("this")) .. " " .. tostring(has("self")) .. " " .. tostring(has("gameObject")) ..
     " " .. tostring(has("hp")))
function awake()
    note("awake " .. tostring(rawget(this, "this") == this) .. " " .. tostring(self.LuaName) .. " " ..
         gameObject.name .. " " .. tostring(transform == gameObject.transform) .. " " .. tostring(hp))
end
function onEnable() note("onEnable") end
function start() note("start") end
function onDisable() note("onDisable") end
function onDestroy() note("onDestroy") end
)";

// Copies the Lua list in order; Lua counts from 1, so the loop includes Length().
std::vector<std::string> Log(LuaHost& host, Framework::Lua::LuaManager& lua) {
    (void)host;
    std::vector<std::string> out;
    Table log = lua.Get<Table>("log");
    for (std::int64_t i = 1; i <= log.Length(); ++i)
        out.push_back(log.Get<std::string>(i));
    return out;
}

using Lines = std::vector<std::string>;

class LuaBehaviourTest : public LuaHost {
protected:
    // The object is made inactive so that LuaName, and any template values, can be filled in
    // before activation runs the script. Callers activate it themselves.
    LuaBehaviour* Bound(const std::string& name, const std::string& luaName,
                        Engine::GameObject* parent = nullptr) {
        Engine::GameObject* go = Inactive(name, parent);
        auto* b = go->AddComponent<LuaBehaviour>();
        b->LuaName = luaName;
        return b;
    }
};

TEST_F(LuaBehaviourTest, TheScriptRunsInItsTableAndGetsEveryLifeEventWithStartOnce) {
    UseScripts({{"game/unit.lua", kLifeScript}});
    auto& lua = Started();
    lua.DoString("log = {}");
    // Taken before the component exists, since the component adds its own subscription and must
    // remove it when destroyed.
    const std::size_t subscribers = lua.OnUninit().Count();
    LuaBehaviour* b = Bound("Unit", "unit");
    b->_values.Set("hp", ValueEntry::ToEntry(std::int32_t{100}));
    Engine::GameObject* go = b->GetGameObject();
    // Loading the script, awake and onEnable all happen inside this call, whereas start waits for
    // the next step.
    go->SetActive(true);
    // Top-level code ran with this and self set but before the template values.
    EXPECT_EQ(Log(*this, lua),
              (Lines{"top true true false false", "awake true unit Unit true 100", "onEnable"}));
    EXPECT_EQ(lua.OnUninit().Count(), subscribers + 1);
    EXPECT_EQ(b->_values.Count(), 1u) << "the template values stay for clones";
    _runtime->Step(0.1f);
    // Switching off and on again repeats onDisable and onEnable but neither awake nor start, even
    // after two more steps.
    go->SetActive(false);
    go->SetActive(true);
    _runtime->Step(0.1f);
    _runtime->Step(0.1f);
    EXPECT_EQ(Log(*this, lua), (Lines{"top true true false false", "awake true unit Unit true 100",
                                      "onEnable", "start", "onDisable", "onEnable"}));
    Engine::Object::DestroyImmediate(go);
    EXPECT_EQ(Log(*this, lua).back(), "onDestroy");
    EXPECT_EQ(lua.OnUninit().Count(), subscribers) << "unsubscribed at destruction";
    // Each object has its own instance of the script: globals are untouched.
    EXPECT_TRUE(lua.Get<Value>("tag").IsNil());
    EXPECT_TRUE(lua.Get<Value>("awake").IsNil());
    EXPECT_TRUE(_console->Errors().empty());
}

TEST_F(LuaBehaviourTest, MissingHandlersAndFailingHandlersOtherThanOnDestroyAreSilent) {
    // The first script defines no handler at all. In the second each handler fails except
    // onDestroy, which writes to log to show that the earlier failures did not stop the later
    // events.
    UseScripts({
        {"game/bare.lua", "count = 0"},
        {"game/failing.lua", R"(
            function awake() error("awake failed") end
            function onEnable() error("onEnable failed") end
            function start() error("start failed") end
            function onDisable() error("onDisable failed") end
            function onDestroy() log[#log + 1] = "onDestroy ran" end)"},
    });
    auto& lua = Started();
    lua.DoString("log = {}");
    for (const char* script : {"bare", "failing"}) {
        SCOPED_TRACE(script);
        LuaBehaviour* b = Bound(script, script);
        b->GetGameObject()->SetActive(true);
        _runtime->Step(0.1f);
        // Disabling and enabling the component reaches onDisable and the second onEnable while its
        // object stays active.
        b->SetEnabled(false);
        b->SetEnabled(true);
        _runtime->Step(0.1f);
        Engine::Object::DestroyImmediate(b->GetGameObject());
        // The message after the check is built just when the check fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(_console->Errors().empty()) << _console->Errors().front();
    }
    EXPECT_EQ(Log(*this, lua), (Lines{"onDestroy ran"}));
}

TEST_F(LuaBehaviourTest, AFailingOnDestroyIsReportedAndStillReleasesTheTable) {
    UseScripts({{"game/grumpy.lua", "function onDestroy() error('not leaving') end"}});
    auto& lua = Started();
    const std::size_t subscribers = lua.OnUninit().Count();
    LuaBehaviour* b = Bound("Grumpy", "grumpy");
    b->GetGameObject()->SetActive(true);
    // Sharing ownership keeps the table wrapper alive after the component is destroyed, so its
    // reference can still be examined.
    std::shared_ptr<ILuaTable> table = b->LuaTableShared();
    ASSERT_TRUE(table && table->LuaRef().IsAlive());
    // Taken while the component holds its table, so the count has to drop once the table is
    // released.
    const auto refs = lua.Env()->LiveReferences();
    Engine::Object::DestroyImmediate(b->GetGameObject());
    EXPECT_EQ(_console->Count("not leaving"), 1u) << "the engine logs the script's error";
    EXPECT_TRUE(table->LuaRef().IsEmpty()) << "the table was released all the same";
    EXPECT_EQ(lua.OnUninit().Count(), subscribers);
    EXPECT_LT(lua.Env()->LiveReferences(), refs);
}

TEST_F(LuaBehaviourTest, InitHooksReachInactiveDescendantsUninitHooksOnlyActiveOnesAndFailuresAreSkipped) {
    UseScripts({{"game/parent.lua", "tag = 'parent'"}});
    Started();
    HookRecorder::Calls().clear();
    LuaBehaviour* b = Bound("Parent", "parent");
    Engine::GameObject* root = b->GetGameObject();
    // The root's own hooks both throw, and they are called first, so the calls recorded for the
    // children prove that the walk goes on after a failure.
    auto* own = root->AddComponent<HookRecorder>();
    own->throwOnInit = true;
    own->throwOnUninit = true;
    // Set active, but it becomes active in the scene only together with its root.
    Engine::GameObject* active = Inactive("ActiveChild", root);
    active->SetActive(true);
    active->AddComponent<HookRecorder>();
    Engine::GameObject* hidden = Inactive("HiddenChild", root);
    hidden->AddComponent<HookRecorder>();
    // Active itself but below an inactive parent, so it counts as inactive in the scene: it gets
    // the init hook and no uninit hook.
    Engine::GameObject* underHidden = Inactive("UnderHidden", hidden);
    underHidden->SetActive(true);
    underHidden->AddComponent<HookRecorder>();
    root->SetActive(true);
    EXPECT_EQ(HookRecorder::Calls(), (Lines{"init:Parent:parent", "init:ActiveChild:parent",
                                            "init:HiddenChild:parent", "init:UnderHidden:parent"}));
    EXPECT_EQ(_console->Count("init hook of Parent failed"), 1u);
    // Clears the init calls so that the next comparison holds the uninit calls alone.
    HookRecorder::Calls().clear();
    std::shared_ptr<ILuaTable> table = b->LuaTableShared();
    Engine::Object::DestroyImmediate(root);
    EXPECT_EQ(HookRecorder::Calls(), (Lines{"uninit:Parent:parent", "uninit:ActiveChild:parent"}));
    EXPECT_EQ(_console->Count("uninit hook of Parent failed"), 1u);
    EXPECT_TRUE(table->LuaRef().IsEmpty());
}

TEST_F(LuaBehaviourTest, ARestartReleasesExistingObjectsForGoodWhileNewOnesUseTheNewState) {
    UseScripts({{"game/unit.lua", kLifeScript}});
    auto& lua = Started();
    lua.DoString("log = {}");
    LuaBehaviour* old = Bound("Old", "unit");
    old->GetGameObject()->SetActive(true);
    _runtime->Step(0.1f);
    // The restart closes the state that old belongs to. The component itself survives, but its
    // table is gone and reading through it throws.
    lua.ReStart();
    EXPECT_TRUE(old->IsReleased());
    EXPECT_EQ(old->LuaTable(), nullptr);
    EXPECT_THROW(old->Get<int>("hp"), Engine::Lua::LuaException);
    // The new state has no log yet. Without this table the check for silence below could not read
    // anything.
    lua.DoString("log = {}");
    // Disabling, enabling, stepping and destroying would each have a handler to call if the object
    // were still bound, or bound itself again.
    old->GetGameObject()->SetActive(false);
    old->GetGameObject()->SetActive(true);
    _runtime->Step(0.1f);
    Engine::Object::DestroyImmediate(old->GetGameObject());
    EXPECT_TRUE(Log(*this, lua).empty()) << "a released object calls nothing";
    LuaBehaviour* fresh = Bound("Fresh", "unit");
    fresh->GetGameObject()->SetActive(true);
    _runtime->Step(0.1f);
    EXPECT_EQ(Log(*this, lua).size(), 4u) << "top, awake, onEnable, start";
    EXPECT_TRUE(_console->Errors().empty());
}

TEST_F(LuaBehaviourTest, TheTableIsMadeAtConstructionOnlyWhileAStateRuns) {
    UseScripts({{"game/unit.lua", "tag = 'unit'"}});
    // The order matters here: this component is made before Manager() is called, the next one
    // before Startup() and the last one after it.
    LuaBehaviour* early = Bound("Early", "unit");
    EXPECT_EQ(early->LuaTable(), nullptr) << "no manager yet";
    auto& lua = Manager();
    LuaBehaviour* beforeStart = Bound("BeforeStart", "unit");
    EXPECT_EQ(beforeStart->LuaTable(), nullptr) << "a manager without a state";
    lua.Startup();
    LuaBehaviour* after = Bound("After", "unit");
    EXPECT_NE(after->LuaTable(), nullptr) << "made with the object, before its creation hook";
    // Activation makes up for a table that could not be made at construction, so all three end
    // with the script's values.
    for (LuaBehaviour* b : {early, beforeStart, after}) {
        b->GetGameObject()->SetActive(true);
        EXPECT_EQ(b->Get<std::string>("tag"), "unit") << b->Name();
    }
}

TEST_F(LuaBehaviourTest, TheComponentIsATableHandleOfItsScript) {
    UseScripts(
        {{"game/unit.lua", "nested = { name = 'n' }\nfunction Execute(self, m) executed = m.Name end"}});
    auto& lua = Started();
    LuaBehaviour* b = Bound("Unit", "unit");
    b->GetGameObject()->SetActive(true);
    // From here on the component is used through the table interface, while reads through
    // LuaTable() show that both reach the same table.
    ILuaTable& t = *b;
    t.Set("hp", 5);
    EXPECT_EQ(b->LuaTable()->Get<int>("hp"), 5);
    EXPECT_EQ(t.GetInPath<std::string>("nested.name"), "n");
    t.SetInPath("nested.name", std::string("m"));
    EXPECT_EQ(t.GetInPath<std::string>("nested.name"), "m");
    int got = 0;
    t.Get("hp", got);
    EXPECT_EQ(got, 5);
    t.SetStrKeyValue("word", Value("攻城"));
    EXPECT_EQ(t.Get<std::string>("word"), "攻城");
    // The table stands for a command: its Execute gets the table and the message.
    Framework::Core::Message m("Login");
    // The cast binds the script's Execute function to the interface. Its assignment to executed
    // lands in the script's own table, where the next line finds it.
    t.Cast<Framework::Core::ICommand>()->Execute(m);
    EXPECT_EQ(t.Get<std::string>("executed"), "Login");
    auto meta = lua.NewTable();
    meta->Set("__index", lua.Global()->LuaRef());
    t.SetMetaTable(*meta);
    // Set after the metatable is in place, so the lookup has to reach the globals at the time of
    // reading and not a copy taken earlier.
    lua.Set("fromGlobal", 11);
    EXPECT_EQ(t.Get<int>("fromGlobal"), 11);
    t.Dispose();
    EXPECT_THROW(t.Get<int>("hp"), Engine::Lua::LuaException);
}

TEST_F(LuaBehaviourTest, TemplateValuesAndObjectsReachTheScriptWithTheirTypes) {
    // The call to math.type has no key in the constructor, so its result is stored at index 1,
    // while the other values are stored by name.
    UseScripts({{"game/unit.lua", R"(
        function awake()
            seen = { hp = hp, math.type(hp), name = name, ratio = ratio, ok = ok, big = big, tiny = tiny,
                     child = child and child.name, missing = missing }
        end)"}});
    auto& lua = Started();
    // The value of big is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would change it. The bytes of tiny are read low byte first: 254 + 255 * 256 = 65534, which
    // is -2 as a signed 16-bit number.
    auto prefab = Engine::Prefab::FromJson(R"({
        "name": "Unit", "id": 1,
        "components": [ { "type": "Framework.Lua.LuaBehaviour", "fields": {
            "LuaName": "unit",
            "_values": [ { "key": "hp", "type": 6, "value": -2 },
                         { "key": "name", "type": 12, "value": "攻城" },
                         { "key": "ratio", "type": 11, "value": 0.25 },
                         { "key": "ok", "type": 1, "value": true },
                         { "key": "big", "type": 8, "value": 9007199254740993 },
                         { "key": "tiny", "type": 4, "bytes": [254, 255] } ],
            "_objects": [ { "key": "child", "value": { "ref": 2 } }, { "key": "missing", "value": null } ] } } ],
        "children": [ { "name": "Flag", "id": 2 } ] })");
    ASSERT_TRUE(prefab);
    // The copy is active at once, so awake has already filled seen when this call returns.
    Engine::GameObject* go = Engine::Object::Instantiate(prefab);
    ASSERT_NE(go, nullptr);
    auto* b = go->GetComponent<LuaBehaviour>();
    ASSERT_NE(b, nullptr);
    Table seen = b->Get<Table>("seen");
    EXPECT_EQ(seen.Get<std::int64_t>("hp"), -2);
    EXPECT_EQ(seen.Get<std::string>(1), "integer");
    EXPECT_EQ(seen.Get<std::string>("name"), "攻城");
    EXPECT_EQ(seen.Get<double>("ratio"), 0.25);
    EXPECT_TRUE(seen.Get<bool>("ok"));
    EXPECT_EQ(seen.Get<std::int64_t>("big"), 9007199254740993LL);
    EXPECT_EQ(seen.Get<std::int64_t>("tiny"), -2);
    EXPECT_EQ(seen.Get<std::string>("child"), "Flag") << "the reference points into the copy";
    // A null object reference reaches the script as nil, so the key is simply absent from the
    // table.
    EXPECT_TRUE(seen.Get<Value>("missing").IsNil());
    (void)lua;
}

}  // namespace

namespace {

class LuaBehaviourThreads : public LuaHost {};

TEST_F(LuaBehaviourThreads, AComponentMadeOffTheMainThreadWaitsForItsCreationToMakeItsTable) {
    UseScripts({{"game/unit.lua", "tag = 'unit'"}});
    Started();
    std::unique_ptr<LuaBehaviour> made;
    // The join makes sure that construction is finished before this thread looks at the component.
    std::thread([&made] { made = std::make_unique<LuaBehaviour>(); }).join();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->LuaTable(), nullptr) << "no Lua from another thread";
    Engine::GameObject* go = Inactive("Unit");
    // Ownership moves to the object, which leaves made empty, so the test goes on with the
    // returned pointer.
    auto* b = static_cast<LuaBehaviour*>(go->AddComponent(std::move(made)));
    b->LuaName = "unit";
    // Activation happens on the main thread, where the table can be made and the script run.
    go->SetActive(true);
    EXPECT_EQ(b->Get<std::string>("tag"), "unit");
}

}  // namespace

namespace {

TEST_F(LuaBehaviourTest, EveryUninitSubscriberRunsWhenOneFailsAndEachFailureIsLogged) {
    UseScripts({{"game/unit.lua", kLifeScript}});
    auto& lua = Started();
    lua.DoString("log = {}");
    // The callback holds its own share of the counter, so the counter stays valid for as long as
    // the subscription does.
    auto ran = std::make_shared<int>(0);
    lua.OnUninit().Subscribe([] { throw std::runtime_error("first subscriber failed"); });
    // Activated between the failing subscriber and the counting one, so its release depends on the
    // first exception being caught.
    LuaBehaviour* unit = Bound("Unit", "unit");
    unit->GetGameObject()->SetActive(true);
    _runtime->Step(0.1f);
    lua.OnUninit().Subscribe([ran] { ++*ran; });
    lua.OnUninit().Subscribe([] { throw std::runtime_error("third subscriber failed"); });
    // Closing calls the subscribers in turn. Both exceptions are logged and neither leaves this
    // call nor keeps the state from closing.
    lua.Close();
    EXPECT_TRUE(unit->IsReleased()) << "the object subscribed after a failing one still lets go";
    EXPECT_EQ(*ran, 1);
    EXPECT_EQ(_console->Count("first subscriber failed"), 1u);
    EXPECT_EQ(_console->Count("third subscriber failed"), 1u);
    EXPECT_FALSE(lua.IsStarted());
}

}  // namespace

namespace {

TEST_F(LuaBehaviourTest, AnInstantiatedLiveObjectKeepsItsTemplateValues) {
    UseScripts({{"game/unit.lua", "function awake() seen = {hp = hp} end"}});
    Started();
    LuaBehaviour* b = Bound("Unit", "unit");
    // The value is handed to the script at activation but also stays in _values, and that is what
    // the clone below copies.
    b->_values.Set("hp", ValueEntry::ToEntry(std::int32_t{100}));
    b->GetGameObject()->SetActive(true);
    ASSERT_EQ(b->Get<Table>("seen").Get<std::int64_t>("hp"), 100);

    // The source is active, so the clone runs its own awake before this call returns.
    Engine::GameObject* clone = Engine::Object::Instantiate(b->GetGameObject());
    ASSERT_NE(clone, nullptr);
    auto* copy = clone->GetComponent<LuaBehaviour>();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, b);
    // This table was built by the clone's awake; 100 shows that hp was passed to the clone's own
    // script as well.
    Table seen = copy->Get<Table>("seen");
    EXPECT_EQ(seen.Get<std::int64_t>("hp"), 100);
}

}  // namespace
