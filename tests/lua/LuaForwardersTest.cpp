// The components that forward engine events to a Lua table: frame updates,
// physics steps and late updates, pointer clicks and drags (the drag handler
// with the crossed functions included), and the call-function family.
#include <algorithm>

#include "engine/ui/Controls.h"
#include "engine/ui/Text.h"
#include "framework/lua/LuaBehaviour.h"
#include "framework/lua/LuaCallFunction.h"
#include "framework/lua/LuaFields.h"
#include "framework/lua/LuaForwarders.h"
#include "tests/lua/LuaHostFixture.h"

using namespace LuaHostTest;
using namespace Framework::Lua;
using Engine::Lua::Table;
using Engine::Lua::Value;
using Lines = std::vector<std::string>;

namespace {

// The scripts note what was called into the global list `log`.
const char* kRecorder = R"(
local function note(e) log[#log + 1] = e end
function update() note("update") end
function lateUpdate() note("lateUpdate") end
function fixedUpdate() note("fixedUpdate"); error("fixed step failed") end
function fixedupdate() note("fixedupdate"); error("fixed updater failed") end
function onPointerclick(e) note("click " .. e.clickCount); lastClick = e end
function onPointerDown(e) note("down " .. e.position.x) end
function onPointerEnter(e) note("enter") end
function onPointerExit(e) note("exit") end
function onPointerUp(e) note("up") end
function onMouseDragStart(e) note("dragStart " .. e.position.x) end
function onMouseDrag(e) note("drag " .. e.position.x) end
function onMouseDragEnd(e) note("dragEnd " .. e.position.x) end
function fire(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    note("fire " .. select("#", ...) .. " " .. table.concat(parts, ","))
end
function fail() note("fail"); error("call failed") end
)";

// Looks up the list by name on each call, because the tests replace it with a new table between
// steps. Entries are copied out in call order from index 1; an empty list gives an empty result.
Lines Log(Framework::Lua::LuaManager& lua) {
    Lines out;
    Table log = lua.Get<Table>("log");
    for (std::int64_t i = 1; i <= log.Length(); ++i)
        out.push_back(log.Get<std::string>(i));
    return out;
}

class LuaForwardersTest : public LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        UseScripts({{"game/recorder.lua", kRecorder}});
        // The list has to exist before any object wakes, because note() takes its length and would
        // raise an error on nil.
        Started().DoString("log = {}");
    }
    // An inactive object with a LuaBehaviour running the recorder script.
    LuaBehaviour* Recorder(const std::string& name) {
        Engine::GameObject* go = Inactive(name);
        auto* b = go->AddComponent<LuaBehaviour>();
        b->LuaName = "recorder";
        return b;
    }
    // x is the part of the position the scripts note, so giving each event its own x tells the
    // events apart in the log.
    static PointerEventData At(float x, int clicks = 0) {
        PointerEventData e;
        e.position = Engine::Vector2(x, 0);
        e.clickCount = clicks;
        return e;
    }
};

// Counts the engine ticks it gets, beside a forwarder on the same object.
class TickProbe : public Engine::MonoBehaviour {
public:
    int updates = 0, lateUpdates = 0, fixedUpdates = 0;

protected:
    void Update() override { ++updates; }
    void LateUpdate() override { ++lateUpdates; }
    void FixedUpdate() override { ++fixedUpdates; }
};

TEST_F(LuaForwardersTest, FrameForwardersCallTheirFunctionOnEachTickOfTheirKind) {
    enum Kind { Update, Late, Fixed };
    struct Case {
        const char* function;
        // Returns the common base, so that one table can hold forwarders of different classes and
        // the loop can ask each for IsBound.
        std::function<LuaFrameForwarder*(Engine::GameObject*)> add;
        Kind kind;
        // False for fixedUpdate alone: its error is dropped without a line, whereas the
        // fixedupdate forwarder, driven by the same kind of tick, logs its own.
        bool errorLogged;
    };
    const Case cases[] = {
        {"update", [](Engine::GameObject* g) { return g->AddComponent<LuaUpdateBehaviour>(); }, Update, true},
        {"lateUpdate", [](Engine::GameObject* g) { return g->AddComponent<LuaLateUpdatBehavior>(); }, Late,
         true},
        {"fixedUpdate", [](Engine::GameObject* g) { return g->AddComponent<LuaFixedUpdatBehaviour>(); },
         Fixed, false},
        {"fixedupdate", [](Engine::GameObject* g) { return g->AddComponent<LuaFixedUpdater>(); }, Fixed,
         true},
    };
    // One script per case (file names differ by more than case).
    std::map<std::string, std::string> scripts;
    // Numbers the scripts ticker0 to ticker3. The second loop restarts it at 0 and walks the cases
    // in the same order, so each case gets its own script back.
    int n = 0;
    for (const auto& c : cases)
        scripts["game/ticker" + std::to_string(n++) + ".lua"] =
            std::string("function ") + c.function + "() log[#log + 1] = 'tick'; error('tick failed') end";
    Reload(scripts);
    auto& lua = *_lua;
    n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // Each script's function raises after noting its call.
        lua.DoString("log = {}");
        // The console count below is compared with this case's ticks, so lines from the case
        // before must not remain.
        _console->Clear();
        Engine::GameObject* go = Inactive(c.function);
        auto* b = go->AddComponent<LuaBehaviour>();
        b->LuaName = "ticker" + std::to_string(n++);
        LuaFrameForwarder* f = c.add(go);
        // The probe shares the object and so counts the ticks really delivered; the expected
        // number need not be worked out from the frame time, which matters most for fixed steps.
        auto* probe = go->AddComponent<TickProbe>();
        go->SetActive(true);
        EXPECT_FALSE(f->IsBound()) << "bound at its first frame, not at creation";
        _runtime->RunFrames(4, 0.05f);
        EXPECT_TRUE(f->IsBound());
        int expected = c.kind == Update ? probe->updates
                       : c.kind == Late ? probe->lateUpdates
                                        : probe->fixedUpdates;
        // Keeps the next comparison from passing on 0 == 0 when no tick arrived at all.
        EXPECT_GT(expected, 2);
        // Every call raises an error after noting itself, so equal counts also show that an error
        // does not stop the forwarder from being called on the next tick.
        EXPECT_EQ(static_cast<int>(Log(lua).size()), expected);
        EXPECT_EQ(_console->Count("tick failed"), c.errorLogged ? static_cast<std::size_t>(expected) : 0u);
        // Without this the object would go on ticking and add its entries to the log of the next
        // case.
        Engine::Object::DestroyImmediate(go);
    }
}

TEST_F(LuaForwardersTest, LateUpdateComesAfterEveryUpdateOfTheFrame) {
    // A has the late forwarder and is both created and activated before B, so an order that
    // followed the objects would put lateUpdate first.
    LuaBehaviour* a = Recorder("A");
    a->GetGameObject()->AddComponent<LuaLateUpdatBehavior>();
    LuaBehaviour* b = Recorder("B");
    b->GetGameObject()->AddComponent<LuaUpdateBehaviour>();
    a->GetGameObject()->SetActive(true);
    b->GetGameObject()->SetActive(true);
    _runtime->Step(0.01f);
    _runtime->Step(0.01f);
    EXPECT_EQ(Log(*_lua), (Lines{"update", "lateUpdate", "update", "lateUpdate"}));
}

TEST_F(LuaForwardersTest, AfterARestartForwardersCallNothingAndStayReleased) {
    LuaBehaviour* b = Recorder("Unit");
    auto* update = b->GetGameObject()->AddComponent<LuaUpdateBehaviour>();
    auto* click = b->GetGameObject()->AddComponent<UILuaBehaviourMouseClickHandler>();
    click->_luaBehaviour = b;
    b->GetGameObject()->SetActive(true);
    // One frame before the restart lets the update forwarder bind, so that a live binding is what
    // gets released.
    _runtime->Step(0.1f);
    _lua->ReStart();
    // The new state has no log of its own yet, and reading a missing list could not prove that
    // nothing was called.
    _lua->DoString("log = {}");
    EXPECT_TRUE(update->IsReleased());
    EXPECT_TRUE(click->IsReleased());
    _runtime->RunFrames(3, 0.1f);
    // The handler is called directly, as the event system would do it, so here the handler itself
    // has to turn the click away.
    PointerEventData e = At(1, 1);
    click->OnPointerClick(e);
    // Switching the object off and on gives the forwarders a fresh chance to bind, which a
    // released one must not take.
    b->GetGameObject()->SetActive(false);
    b->GetGameObject()->SetActive(true);
    _runtime->RunFrames(3, 0.1f);
    EXPECT_TRUE(Log(*_lua).empty());
    EXPECT_FALSE(update->IsBound()) << "never binds again, even with a new state";
    EXPECT_TRUE(_console->Errors().empty());
}

TEST_F(LuaForwardersTest, PointerForwardersPassTheEventDataAndTheCrossedDragHandlerSwapsMoveAndEnd) {
    LuaBehaviour* b = Recorder("Button");
    Engine::GameObject* go = b->GetGameObject();
    auto* click = go->AddComponent<UILuaBehaviourMouseClickHandler>();
    // The target is assigned before activation; handlers activated without one report a null
    // table.
    click->_luaBehaviour = b;
    auto* drag = go->AddComponent<UILuaBehaviourMouseDragHandler>();
    drag->_luaBehaviour = b;
    auto* crossed = go->AddComponent<LuaMouseDragHandler>();
    crossed->_lua = b;
    go->SetActive(true);
    PointerEventData e = At(3, 2);
    click->OnPointerEnter(e);
    click->OnPointerDown(e);
    click->OnPointerUp(e);
    click->OnPointerClick(e);
    click->OnPointerExit(e);
    // Position values reach Lua as floats and print as "3.0", while the click count arrives as an
    // integer and prints as "2".
    EXPECT_EQ(Log(*_lua), (Lines{"enter", "down 3.0", "up", "click 2", "exit"}));
    // Both handlers get the same gesture through the same interfaces, so the difference between
    // the two logs comes from the handlers alone.
    for (IBeginDragHandler* h : std::vector<IBeginDragHandler*>{drag, crossed}) {
        _lua->DoString("log = {}");
        // A cast from one interface to a sibling on the same object; it needs dynamic_cast, since
        // the interfaces are not derived from each other.
        auto* mover = dynamic_cast<IDragHandler*>(h);
        auto* ender = dynamic_cast<IEndDragHandler*>(h);
        // x runs from 1 to 4 over the gesture, so each log entry names the event that caused it:
        // "drag 4.0" from the crossed handler is the end event.
        PointerEventData p = At(1);
        h->OnBeginDrag(p);
        p = At(2);
        mover->OnDrag(p);
        p = At(3);
        mover->OnDrag(p);
        p = At(4);
        ender->OnEndDrag(p);
        if (h == static_cast<IBeginDragHandler*>(drag))
            EXPECT_EQ(Log(*_lua), (Lines{"dragStart 1.0", "drag 2.0", "drag 3.0", "dragEnd 4.0"}));
        else
            EXPECT_EQ(Log(*_lua), (Lines{"dragStart 1.0", "dragEnd 2.0", "dragEnd 3.0", "drag 4.0"}))
                << "a move calls onMouseDragEnd and the end calls onMouseDrag";
    }
    // The script keeps its own copy of the event data, not the caller's object.
    e.clickCount = 99;
    // The script assigned lastClick in its own table, so the chunk runs with that table as its
    // environment; run against the globals it would not find the name.
    EXPECT_EQ(_lua->Env()->DoString("return lastClick.clickCount", "chunk", b->LuaRef()).at(0).AsInteger(),
              2);
}

TEST_F(LuaForwardersTest, AScriptWithOnlyOnMouseDragIsCalledOnceAtTheEndOfACrossedDrag) {
    // The second script leaves out onMouseDragStart and onMouseDragEnd, so the begin and move
    // events of the crossed handler have no function to call.
    Reload({{"game/recorder.lua", kRecorder},
            {"game/onlydrag.lua", "function onMouseDrag(e) calls = (calls or 0) + 1 end"}});
    Engine::GameObject* go = Inactive("Map");
    auto* b = go->AddComponent<LuaBehaviour>();
    b->LuaName = "onlydrag";
    auto* crossed = go->AddComponent<LuaMouseDragHandler>();
    crossed->_lua = b;
    go->SetActive(true);
    PointerEventData e = At(0);
    crossed->OnBeginDrag(e);
    for (int i = 0; i < 5; ++i)
        crossed->OnDrag(e);
    // After five moves calls is still unset, since a single call would have made it 1; Get<int>
    // reads the missing value as 0.
    EXPECT_EQ(b->Get<int>("calls"), 0);
    crossed->OnEndDrag(e);
    // The end event is what reaches onMouseDrag, and it does so once.
    EXPECT_EQ(b->Get<int>("calls"), 1);
}

TEST_F(LuaForwardersTest, InputForwardersWithoutTheirBehaviourLogAndDoNothing) {
    Engine::GameObject* go = Inactive("Lonely");
    auto* click = go->AddComponent<UILuaBehaviourMouseClickHandler>();
    auto* drag = go->AddComponent<UILuaBehaviourMouseDragHandler>();
    auto* crossed = go->AddComponent<LuaMouseDragHandler>();
    go->SetActive(true);
    // Each of the three reports its missing table once, by the time activation is done and before
    // any event is sent.
    EXPECT_EQ(_console->Count("ILuaTable is null"), 3u);
    PointerEventData e = At(0);
    click->OnPointerClick(e);
    drag->OnDrag(e);
    crossed->OnEndDrag(e);
    EXPECT_TRUE(Log(*_lua).empty());
}

// The call-function component of the call-args kind, reading the LuaBehaviour
// of its own object.
class OwnTableArgs : public LuaCallFunctionArgs {
public:
    EMBER_COMPONENT(OwnTableArgs, "Test.OwnTableArgs", EMBER_BASE(LuaCallFunctionArgs));
    // Finds the table on its own object at the time it is asked, so these components need no
    // _luaBehaviour assigned.
    ILuaTable* GetTable() override { return GetComponent<LuaBehaviour>(); }
};

TEST_F(LuaForwardersTest, CallFunctionsCallTheirFunctionDropErrorsAndRaiseOnCall) {
    LuaBehaviour* b = Recorder("Panel");
    Engine::GameObject* go = b->GetGameObject();
    auto* fire = go->AddComponent<LuaCallFunctionBehaviour>();
    fire->_luaBehaviour = b;
    fire->_functionName = "fire";
    auto* fail = go->AddComponent<LuaCallFunctionBehaviour>();
    fail->_luaBehaviour = b;
    fail->_functionName = "fail";
    auto* missing = go->AddComponent<LuaCallFunctionBehaviour>();
    missing->_luaBehaviour = b;
    missing->_functionName = "notThere";
    auto* noTable = go->AddComponent<LuaCallFunctionBehaviour>();
    // Has a function name but no behaviour, unlike missing, which has a table but names a function
    // the script does not define.
    noTable->_functionName = "fire";
    auto* args = go->AddComponent<OwnTableArgs>();
    args->_functionName = "fire";
    auto* argsMissing = go->AddComponent<OwnTableArgs>();
    argsMissing->_functionName = "notThere";
    go->SetActive(true);
    // The single line belongs to noTable; a function that is not there is not reported.
    EXPECT_EQ(_console->Count("ILuaTable is null"), 1u);
    int onCall = 0;
    for (LuaCallFunction* c :
         {static_cast<LuaCallFunction*>(fire), static_cast<LuaCallFunction*>(fail),
          static_cast<LuaCallFunction*>(missing), static_cast<LuaCallFunction*>(noTable)})
        c->OnCall.Subscribe([&onCall] { ++onCall; });
    // The four calls cover a function that works, one that raises, one that does not exist and a
    // missing table. OnCall has to follow in every case, which makes 4.
    fire->Call();
    fail->Call();
    missing->Call();
    noTable->Call();
    EXPECT_EQ(onCall, 4) << "OnCall follows every call, whatever the function did";
    // Three arguments of different types go through fire(...), which notes their number and then
    // the values: "fire 3 a,2,true".
    args->Call(std::string("a"), 2, true);
    argsMissing->Call(std::string("ignored"));
    // With no arguments fire joins an empty list, which leaves the trailing space in "fire 0 ".
    // The entry "fail" shows that its function ran up to the error.
    EXPECT_EQ(Log(*_lua), (Lines{"fire 0 ", "fail", "fire 3 a,2,true"}));
    // Still the one error from activation: the error raised by fail was dropped without a line.
    EXPECT_TRUE(_console->Errors().size() == 1u) << "only the missing table was reported";
    EXPECT_FALSE(missing->IsBound());
    EXPECT_FALSE(argsMissing->IsBound());
    Engine::Object::DestroyImmediate(go);
}

TEST_F(LuaForwardersTest, ButtonTriggersCallTheirFunctionOnEachClickAndFieldsPublishUIComponents) {
    LuaBehaviour* b = Recorder("Panel");
    Engine::GameObject* go = b->GetGameObject();
    auto* button = go->AddComponent<Engine::UI::Button>();
    auto* trigger = go->AddComponent<ButtonLuaEventTrigger>();
    trigger->_luaBehaviour = b;
    trigger->_functionName = "fire";
    int onCall = 0;
    trigger->OnCall.Subscribe([&onCall] { ++onCall; });
    Engine::GameObject* label = Inactive("Label", go);
    label->AddComponent<Engine::UI::Text>();
    label->AddComponent<LuaTextField>()->_fieldName = "title";
    // Left unnamed, so the rect transform is published under the object's name, "Label", beside
    // the text published as "title".
    label->AddComponent<LuaRectTransformField>();
    go->AddComponent<LuaButtonField>()->_fieldName = "ok";
    go->AddComponent<Engine::UI::Toggle>();
    go->AddComponent<LuaToggleField>()->_fieldName = "check";
    // The label is made active while its parent is still inactive, so its fields are in place when
    // activating the panel wakes everything.
    label->SetActive(true);
    go->SetActive(true);
    // Each press goes through the button to the trigger, giving one script call and one OnCall, so
    // two presses give two of both.
    button->Press();
    button->Press();
    EXPECT_EQ(Log(*_lua), (Lines{"fire 0 ", "fire 0 "}));
    EXPECT_EQ(onCall, 2);
    // A script's RemoveAllListeners leaves the trigger, which is not a run-time listener of the script's.
    EXPECT_EQ(b->Get<Value>("ok").AsPointer<Engine::UI::Button>(), button);
    EXPECT_EQ(b->Get<Value>("title").AsPointer<Engine::UI::Text>(), label->GetComponent<Engine::UI::Text>());
    EXPECT_EQ(b->Get<Value>("Label").AsPointer<Engine::UI::RectTransform>(), label->GetTransform());
    EXPECT_EQ(b->Get<Value>("check").AsPointer<Engine::UI::Toggle>(), go->GetComponent<Engine::UI::Toggle>());
    // Destroys the trigger component but leaves the button, so the third press still happens and
    // the log has to stay at 2 entries.
    Engine::Object::DestroyImmediate(trigger);
    button->Press();
    EXPECT_EQ(Log(*_lua).size(), 2u);
}

}  // namespace
