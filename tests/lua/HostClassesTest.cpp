// The host classes scripts reach through their namespace tables, driven from
// real Lua and compared with what the host itself computes; the Lua routines;
// and the generated list of what is exposed (docs/lua-api.md).
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "api/gameprocess/IGameProcess.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Time.h"
#include "engine/ui/Controls.h"
#include "framework/app/App.h"
#include "framework/app/BindApp.h"
#include "framework/asset/AssetBundleManager.h"
#include "framework/asset/AssetManager.h"
#include "framework/asset/FileHelper.h"
#include "framework/audio/LuaAudio.h"
#include "framework/config/AppConst.h"
#include "framework/core/Facade.h"
#include "framework/core/Services.h"
#include "framework/effect/LuaEffect.h"
#include "framework/logger/console/LuaLogConsole.h"
#include "framework/lua/HostClasses.h"
#include "framework/lua/LuaRoutine.h"
#include "framework/network/ByteBuffer.h"
#include "framework/network/Crypt.h"
#include "framework/thread/ThreadUtilitys.h"
#include "framework/timer/TimeConversion.h"
#include "framework/timer/TimerHelper.h"
#include "framework/ui/UIComponents.h"
#include "game/GameScene.h"
#include "sdk/LuaClasses.h"
#include "tests/lua/LuaHostFixture.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentBuild.h"
#include "tools/content/ContentServer.h"

using namespace LuaHostTest;
using Engine::Lua::LuaException;
using Engine::Lua::Table;
using Engine::Lua::Value;

namespace {

// Each test body here begins with the host already started, because SetUp runs the base fixture's
// setup first and then Started(). A test that must place services or components before the start
// needs a fixture without this override, as further down.
class HostClassesTest : public LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        Started();
    }
    // Runs a chunk and reads its result as a string, so the chunk must return one; numbers go
    // through Eval with AsInteger or AsNumber instead.
    std::string Text(const std::string& code) { return Eval(code).AsString(); }
};

// Turns raw bytes into printable text, so a mismatch between the Lua and host results can be read
// in the failure output even when the bytes include zeros.
std::string Hex(const Skynet::Bytes& b) {
    return Skynet::Crypt::HexEncode(b);
}

TEST_F(HostClassesTest, ScenesAreBuiltAndReadFromLua) {
    Engine::Lua::Value v = Eval(R"(
        local go = Engine.GameObject("Fort")
        local child = Engine.GameObject("Gate")
        child.transform:SetParent(go.transform, false)
        child.transform.localPosition = Engine.Vector3(1, 2, 3)
        go.transform.position = Engine.Vector3(10, 0, 0)
        go.layer = 5
        local found = Engine.GameObject.Find("Fort/Gate")
        return table.concat({ tostring(found == child), found.transform.position.x, go.transform.childCount,
                              go.transform:GetChild(0).gameObject.name, go.layer,
                              tostring(go:GetComponent("Transform") == go.transform) }, " ")
    )");
    // The gate's world x is the parent's 10 plus its local 1. It prints as 11.0 because Lua
    // receives a float, while childCount and layer arrive as integers and print without a
    // fraction. The two comparisons by == show that handles obtained in different ways count as
    // the same object.
    EXPECT_EQ(v.AsString(), "true 11.0 1 Gate 5 true");
    // The rest of the check goes through the C++ API, which proves the script changed real engine
    // objects and not copies held in Lua.
    Engine::GameObject* fort = Engine::GameObject::Find("Fort");
    ASSERT_NE(fort, nullptr);
    EXPECT_EQ(fort->GetTransform()->GetChild(0)->LocalPosition(), Engine::Vector3(1, 2, 3));
    // Destroyed objects read as gone in Lua.
    _lua->DoString("fort = Engine.GameObject.Find('Fort')");
    // The object goes at once, while the Lua global still holds its handle. IsNull must then
    // answer true and a member read must raise an error, not return stale data.
    Engine::Object::DestroyImmediate(fort);
    EXPECT_TRUE(Eval("return Engine.IsNull(fort)").AsBool());
    EXPECT_THROW(_lua->DoString("return fort.name"), LuaException);
}

TEST_F(HostClassesTest, ComponentsAreAddedByTypeNameAndReachedThroughTheirMostDerivedClass) {
    Value v = Eval(R"(
        local go = Engine.GameObject("Unit")
        local b = go:AddComponent("Framework.Lua.LuaUpdateBehaviour")
        local again = go:GetComponent("Framework.Lua.LuaUpdateBehaviour")
        return tostring(b == again) .. " " .. tostring(b.enabled) .. " " .. b.gameObject.name .. " " ..
               tostring(b.IsBound)
    )");
    // The component comes back from AddComponent and GetComponent as equal handles, and members
    // such as enabled and gameObject are reachable on it. IsBound is false because nothing has
    // bound a script to the component.
    EXPECT_EQ(v.AsString(), "true true Unit false");
    // An unknown type name raises an error in the script; it does not quietly return nil.
    EXPECT_THROW(_lua->DoString("Engine.GameObject('x'):AddComponent('NoSuchType')"), LuaException);
}

TEST_F(HostClassesTest, ScriptsBuildUIAndListenToButtons) {
    Value v = Eval(R"(
        local root = Engine.GameObject("Canvas")
        local canvas = root:AddComponent("Canvas")
        canvas.sortingOrder = 210
        local go = Engine.GameObject("OK")
        local rt = go:AddComponent("RectTransform")
        rt:SetParent(root.transform, false)
        rt.sizeDelta = Engine.Vector2(120, 40)
        rt.anchoredPosition = Engine.Vector2(10, 0)
        go:AddComponent("Image").color = Engine.Color(1, 0, 0, 1)
        local button = go:AddComponent("Button")
        clicks = 0
        button.onClick:AddListener(function() clicks = clicks + 1 end)
        okButton = button
        return table.concat({ rt.rect.width, canvas.sortingOrder, tostring(go.transform == rt),
                              Engine.LayerMask.NameToLayer("UI") }, " ")
    )");
    // The width follows from the sizeDelta of 120 and prints as a float. The third value shows
    // that adding a RectTransform makes it the object's transform, so go.transform and rt are the
    // same thing afterwards.
    EXPECT_EQ(v.AsString(), "120.0 210 true 5");
    auto* button = Engine::GameObject::Find("Canvas/OK")->GetComponent<Engine::UI::Button>();
    ASSERT_NE(button, nullptr);
    // The press comes from the host and runs the Lua closure added as a listener. The closure
    // counts in a global, not a local, so that later chunks can read it.
    button->Press();
    EXPECT_EQ(Eval("return clicks").AsInteger(), 1);
    _lua->DoString("okButton.onClick:RemoveAllListeners()");
    // This second press is the real check of RemoveAllListeners: the count has to stay at 1.
    button->Press();
    EXPECT_EQ(Eval("return clicks").AsInteger(), 1);
    // The forwarders' event data is the toolkit's.
    EXPECT_EQ(
        Eval("local e = Engine.UI.PointerEventData(); e.clickCount = 2; return e.clickCount").AsInteger(), 2);
}

TEST_F(HostClassesTest, SmallUIComponentsAreReachedAsFrameworkUI) {
    // Registration happens here after SetUp has already started the host, and the script below
    // must still find the new types.
    Framework::UI::RegisterLuaClasses();
    Value v = Eval(R"(
        local go = Engine.GameObject("Spinner")
        local spin = go:AddComponent("Framework.UI.LoopRotation")
        spin._speed = 30
        local disc = go:AddComponent("Framework.UI.CircleImage")
        disc.color = Engine.Color(0, 1, 0, 1)
        return spin._speed .. " " .. disc.segementCount .. " " .. tostring(go.transform.sizeDelta ~= nil)
    )");
    // The speed was written as the integer 30 and reads back as 30.0, since the host keeps a
    // float. The 100 is the component's own default, as the script never sets it. The last value
    // shows the object has a transform with a sizeDelta although the script never asked for a
    // RectTransform.
    EXPECT_EQ(v.AsString(), "30.0 100 true");
}

TEST_F(HostClassesTest, FormAnimationsAndSceneHelpersAreReachedFromScripts) {
    Framework::UI::RegisterLuaClasses();
    Game::RegisterLuaClasses();
    Value v = Eval(R"(
        local row = Engine.GameObject("Row")
        local ease = row:AddComponent("Framework.UI.EaseMoveTween")
        ease._intervalTime = 0.25
        local called = 0
        ease:ActivePlay(800, function() called = called + 1 end)
        local cam = Engine.GameObject("Map")
        cam:AddComponent("Camera")
        local map = cam:AddComponent("MapCamera")
        map.IsScale = true
        fight = cam:AddComponent("FightSceneController")
        fight.Luminance = 0.5
        local shake = cam:AddComponent("CameraShake")
        return called .. " " .. tostring(map.IsScale) .. " " .. tostring(map._isDisable) .. " " .. shake.time
    )");
    // The count is already 1 inside the same chunk, before a single frame has run: on this row
    // without children, ActivePlay calls its callback straight away. The script sets neither
    // _isDisable nor the shake's time, so true and 0.5 are the values these components have on
    // their own.
    EXPECT_EQ(v.AsString(), "1 true true 0.5");
    // The fade advances with frames, so some have to run before reading it. Only a lower bound is
    // checked, which leaves the exact curve free to change.
    _runtime->RunFrames(3, 0.1f);
    EXPECT_GT(Eval("return fight.Luminance").AsNumber(), 0.1) << "the fade runs";
}

TEST_F(HostClassesTest, TimeApplicationAndSettingsReadTheEngine) {
    // Frames run first so that the frame count and the clock have moved off their starting values;
    // comparing two untouched zeros would prove little.
    _runtime->RunFrames(3, 0.25f);
    Engine::Application::SetVersion("3.2.1");
    EXPECT_EQ(Eval("return Engine.Time.frameCount").AsInteger(), Engine::Time::FrameCount());
    EXPECT_DOUBLE_EQ(Eval("return Engine.Time.time").AsNumber(), Engine::Time::GetTime());
    EXPECT_EQ(Text("return Engine.Application.version"), "3.2.1");
    EXPECT_EQ(Text("return Engine.Application.persistentDataPath"), Engine::Application::DataPath());
    // Here the script writes and the host reads back; the Permissions lines below go the other
    // way. Together they show both sides use one store.
    _lua->DoString("Engine.Time.timeScale = 0.5; Engine.PlayerPrefs.SetString('UnlimitWar', '1')");
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 0.5f);
    EXPECT_EQ(Engine::PlayerPrefs::GetString("UnlimitWar"), "1");
    Engine::PlayerPrefs::SetInt("Permissions", 3);
    EXPECT_EQ(Eval("return Engine.PlayerPrefs.GetInt('Permissions')").AsInteger(), 3);
    // A missing key gives the caller's default, here 9.
    EXPECT_EQ(Eval("return Engine.PlayerPrefs.GetInt('absent', 9)").AsInteger(), 9);
    // Time scale and preferences are reached through static calls and are not part of the fixture,
    // so they are put back for the tests that follow.
    Engine::Time::SetTimeScale(1);
    Engine::PlayerPrefs::DeleteAll();
}

TEST_F(HostClassesTest, InputReadsTheInjectedFrame) {
    Engine::Input::SetMousePosition({4, 5, 0});
    Engine::Input::SetMouseButton(0, true);
    Engine::Input::SetTouches({{3, {1, 2}, {}, Engine::TouchPhase::Ended, 2}});
    // The injected state takes effect with this step. It has to be exactly one step, because
    // GetMouseButtonDown is true only in the frame where the button goes from up to down.
    _runtime->Step(0.02f);
    EXPECT_TRUE(Eval("return Engine.Input.GetMouseButtonDown(0)").AsBool());
    EXPECT_EQ(Eval("return Engine.Input.mousePosition.y").AsNumber(), 5);
    EXPECT_EQ(Eval("return Engine.Input.touchCount").AsInteger(), 1);
    // Packs two fields into one number: finger 3 and tap count 2 give 3 * 10 + 2 = 32, so swapping
    // them would show as 23.
    EXPECT_EQ(Eval("local t = Engine.Input.GetTouch(0) return t.fingerId * 10 + t.tapCount").AsInteger(), 32);
    EXPECT_TRUE(Eval("return Engine.Input.GetTouch(0).phase == Engine.TouchPhase.Ended").AsBool());
    // Input state is static, so the held button and the touch would otherwise carry over into
    // later tests.
    Engine::Input::Reset();
}

TEST_F(HostClassesTest, TheSessionCryptoAndByteBuffersAgreeWithTheHost) {
    const Skynet::Bytes key = {1, 2, 3, 4, 5, 6, 7, 8};
    // The zero byte would cut the text short if a binding passed it as a C string, and 0xFF is not
    // valid UTF-8. At nine bytes the text is also one longer than a DES block, so the padding is
    // exercised.
    const Skynet::Bytes text = {'w', 'e', 'l', 'c', 'o', 'm', 'e', 0, 0xFF};
    // Built from an iterator range so that the length is explicit and zero bytes survive the trip
    // into Lua.
    _lua->Set("key", std::string(key.begin(), key.end()));
    _lua->Set("text", std::string(text.begin(), text.end()));
    struct Case {
        const char* lua;
        std::string expected;
    };
    using Skynet::Crypt;
    // Each row pairs a Lua chunk with the expected answer. Most compare with the same call made on
    // the host, the DesDecode row checks a round trip back to the plain text, and the last reaches
    // the cipher through require instead of the namespace table.
    const Case cases[] = {
        {"return Skynet.Crypt.HexEncode(Skynet.Crypt.DHExchange(key))", Hex(Crypt::DHExchange(key))},
        {"return Skynet.Crypt.HexEncode(Skynet.Crypt.DesEncode(key, text))",
         Hex(Crypt::DesEncode(key, text))},
        {"return Skynet.Crypt.HexEncode(Skynet.Crypt.HMAC64(key, key))", Hex(Crypt::HMAC64(key, key))},
        {"return Skynet.Crypt.HexEncode(Skynet.Crypt.HashKey(text))", Hex(Crypt::HashKey(text))},
        {"return Skynet.Crypt.Base64Encode(text)", Crypt::Base64Encode(text)},
        {"return Skynet.Crypt.HexEncode(Skynet.Crypt.DesDecode(key, Skynet.Crypt.DesEncode(key, text)))",
         Hex(text)},
        {"return Skynet.Crypt.HexEncode(require('client.crypt').desencode(key, text))",
         Hex(Crypt::DesEncode(key, text))},
    };
    for (const auto& c : cases) {
        // Adds the chunk to the failure message, since the assertion line is the same for all
        // rows.
        SCOPED_TRACE(c.lua);
        EXPECT_EQ(Text(c.lua), c.expected);
    }
    // A plain EXPECT_THROW would not do, because the message itself is checked. ADD_FAILURE covers
    // the case where nothing is thrown.
    try {
        _lua->DoString("Skynet.Crypt.DesEncode('short', text)");
        ADD_FAILURE() << "a bad key was accepted";
    } catch (const LuaException& e) {
        try {
            Crypt::DesEncode({'s', 'h', 'o', 'r', 't'}, text);
            ADD_FAILURE() << "the host accepted a bad key";
        } catch (const Skynet::CryptError& host) {
            // The script must see the host's own wording. A substring search is used so that Lua
            // may put position or traceback text around it.
            EXPECT_NE(std::string(e.what()).find(host.what()), std::string::npos) << e.what();
        }
    }
    // A packet built in Lua reads back on the host, 64-bit values exact.
    Value bytes = Eval(R"(
        local b = Framework.Network.ByteBuffer()
        b:WriteInt(-7); b:WriteLong(9007199254740993); b:WriteString("攻城"); b:WriteDouble(0.5)
        return b:ToBytes())");
    const std::string& s = bytes.AsString();
    // The reads below must follow the order of the writes in the script: int, long, string,
    // double.
    Framework::Network::ByteBuffer read(Framework::Network::Bytes(s.begin(), s.end()));
    EXPECT_EQ(read.ReadInt(), -7);
    // This is 2^53 + 1, the first positive integer a double cannot hold. Had the value passed
    // through a floating-point number on the way, it would read back as 9007199254740992.
    EXPECT_EQ(read.ReadLong(), 9007199254740993LL);
    EXPECT_EQ(read.ReadString(), "攻城");
    EXPECT_EQ(read.ReadDouble(), 0.5);
    // Reading past the end, here from an empty buffer, raises an error and does not yield zero.
    EXPECT_THROW(_lua->DoString("Framework.Network.ByteBuffer(''):ReadInt()"), LuaException);
}

TEST_F(HostClassesTest, ConstantsMessagesAndCommandsReachTheFramework) {
    // These are static fields, so the test assigns them directly and ResetRuntimeValues below
    // clears the change for later tests.
    Framework::Core::AppConst::Host = "127.0.0.1";
    Framework::Core::AppConst::Port = 8443;
    EXPECT_EQ(Text("return Framework.Core.AppConst.Host .. ':' .. Framework.Core.AppConst.Port"),
              "127.0.0.1:8443");
    EXPECT_EQ(Text("return Framework.Core.AppConst.AssetRoot"), "Assets/AssetsPackages");
    EXPECT_DOUBLE_EQ(Eval("return Framework.Core.AppConst.LuaAutoMemFreeInterval").AsNumber(), 10.0);
    // The second argument, 1.0.2, is the newer one, and that order gives true.
    EXPECT_TRUE(Eval("return Framework.Core.BuildUtils.CheckIsNewVersion('1.0.1', '1.0.2')").AsBool());
    Framework::Core::AppConst::ResetRuntimeValues();
    // A Lua command class registered with a host controller gets a fresh
    // instance per message, host and Lua messages alike.
    Framework::Core::Controller controller;
    // The cast hands Lua the interface type, so the script works with the members bound for
    // IController and not with the concrete class.
    _lua->Set("controller", static_cast<Framework::Core::IController*>(&controller));
    // New numbers each instance through made, and Execute records that number with the message's
    // name and body. The two calls cover a bound Message object and a plain table with the same
    // fields.
    _lua->DoString(R"(
        made, seen = 0, {}
        Login = { New = function(cls) made = made + 1; return setmetatable({ n = made }, { __index = cls }) end,
                  Execute = function(self, m) seen[#seen + 1] = self.n .. ':' .. m.Name .. ':' .. tostring(m.Body) end }
        controller:RegisterCommand("Login", Login)
        controller:ExecuteCommand(Framework.Core.Message("Login", 7))
        controller:ExecuteCommand({ Name = "Login", Body = "table" })
    )");
    // The third message starts in C++ with a std::string body, which Lua must see as an ordinary
    // string.
    Framework::Core::Message host("Login", std::string("host"));
    controller.ExecuteCommand(host);
    Table seen = _lua->Get<Table>("seen");
    ASSERT_EQ(seen.Length(), 3);
    // The leading number is the instance's. One command object reused for all three messages would
    // give 1 each time, so 1, 2, 3 proves a fresh instance per message.
    EXPECT_EQ(seen.Get<std::string>(1), "1:Login:7");
    EXPECT_EQ(seen.Get<std::string>(2), "2:Login:table");
    EXPECT_EQ(seen.Get<std::string>(3), "3:Login:host");
    EXPECT_TRUE(Eval("return controller:HasCommand('Login')").AsBool());
}

TEST_F(HostClassesTest, LoggersWriteTheirLinesAndTheMainThreadQueueRunsLuaInTheNextDrain) {
    _lua->DoString("Framework.Core.Global.Logger('Behaviour'):Warn('城门已开')");
    EXPECT_EQ(_console->Count("Behaviour - 城门已开"), 1u);
    _lua->DoString("ran = 0; Framework.Thread.ThreadUtilitys.ToMainThread(function() ran = ran + 1 end)");
    // Still 0 although the script already runs on the main thread: ToMainThread only queues, and
    // the function runs when the queue is drained by the call below.
    EXPECT_EQ(Eval("return ran").AsInteger(), 0);
    Framework::Thread::ThreadUtilitys::OnGameUpdate();
    EXPECT_EQ(Eval("return ran").AsInteger(), 1);
    // Queued before a restart, run after it: the dead function does nothing.
    _lua->DoString("Framework.Thread.ThreadUtilitys.ToMainThread(function() error('from a dead state') end)");
    // The queue belongs to the host and outlives the Lua state, so the entry is still waiting when
    // the next drain comes.
    _lua->ReStart();
    Framework::Thread::ThreadUtilitys::OnGameUpdate();
    // Raising this error is the function's only effect, so an empty count means it was not run.
    EXPECT_EQ(_console->Count("from a dead state"), 0u);
}

TEST_F(HostClassesTest, TimersCallLuaOnGameTime) {
    // The timer helper has to be set up before the script asks for its first timer.
    Timer::TimerHelper::Init();
    _lua->DoString(R"(
        fired, looped = 0, 0
        Framework.Timer.TimerManager.StartScaleTimer(0.5, function() fired = fired + 1 end)
        loop = Framework.Timer.TimerManager.StartScaleTimer(0.2, function() looped = looped + 1 end, true)
    )");
    // Ten frames of 0.04 s give 0.4 s, short of the 0.5 s timer. The next ten reach 0.8 s, past it
    // once, and a timer started without the loop flag must not fire again.
    _runtime->RunFrames(10, 0.04f);  // 0.4 s
    EXPECT_EQ(Eval("return fired").AsInteger(), 0);
    _runtime->RunFrames(10, 0.04f);  // 0.8 s
    EXPECT_EQ(Eval("return fired").AsInteger(), 1);
    const std::int64_t loops = Eval("return looped").AsInteger();
    // A 0.2 s loop fits four times into 0.8 s. At least three is accepted because ticks land on
    // whole frames, and rounding can push the last one into a later frame.
    EXPECT_GE(loops, 3);
    _lua->DoString("loop:Stop()");
    // Another 0.8 s would add several ticks if Stop had no effect.
    _runtime->RunFrames(20, 0.04f);
    EXPECT_EQ(Eval("return looped").AsInteger(), loops);
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, so each part of the format has a different
    // value.
    EXPECT_EQ(Text("return Framework.Timer.TimeConversion.FloatConversionTimeHMS(3725)"),
              Framework::Timer::TimeConversion::FloatConversionTimeHMS(3725));
}

// Has no behaviour of its own; the routines need a component to run on, and this is it.
class RoutineHost : public Engine::MonoBehaviour {};

TEST_F(HostClassesTest, LuaFunctionsRunAsRoutinesWaitingFramesSecondsAndOtherRoutines) {
    Engine::GameObject* go = Inactive("Host");
    auto* host = go->AddComponent<RoutineHost>();
    // Activation waits until the component is attached, so the object comes alive with its host in
    // place.
    go->SetActive(true);
    _lua->DoString(R"(
        steps = {}
        function innerBody(tag)
            steps[#steps + 1] = tag .. " start"
            coroutine.yield(1.0)
            steps[#steps + 1] = tag .. " after a second"
        end
        function outerBody()
            coroutine.yield()
            steps[#steps + 1] = "outer frame " .. Engine.Time.frameCount
            coroutine.yield(inner)
            steps[#steps + 1] = "outer after inner"
        end
        function failingBody() coroutine.yield(); error("routine broke") end
        function badYield() coroutine.yield({}) end
        function forever() while true do coroutine.yield() end end
    )");
    // Looks up a global Lua function by name, wraps it as a host coroutine and starts it on the
    // component. The returned handle can be passed back to Lua, where another routine can yield
    // it.
    auto start = [&](const char* name, std::vector<Value> args = {}) {
        return host->StartCoroutine(
            Framework::Lua::RunLuaRoutine(_lua->Get<Engine::Lua::Function>(name), std::move(args)));
    };
    Engine::Coroutine inner = start("innerBody", {Value("inner")});
    // outerBody reads this global when it is resumed in its first frame, so it must be set before
    // any frame runs; otherwise it would yield nil, not the routine to wait for.
    _lua->Set("inner", inner);
    Engine::Coroutine outer = start("outerBody");
    // This routine and the next go wrong in the middle of the run on purpose. The checks on inner
    // and outer below then also show that one routine's error does not stop the others.
    start("failingBody");
    start("badYield");
    // Taken after the starts and before any frame. A bare yield waits one frame, which is why
    // outer is expected to resume at frame + 1.
    const int frame = Engine::Time::FrameCount();
    // Thirteen frames of 0.1 s make 1.3 s: enough for the one-second wait, with some frames to
    // spare for outer to resume after inner ends.
    _runtime->RunFrames(13, 0.1f);
    Table steps = _lua->Get<Table>("steps");
    ASSERT_EQ(steps.Length(), 4);
    EXPECT_EQ(steps.Get<std::string>(1), "inner start") << "runs at once up to its first wait";
    EXPECT_EQ(steps.Get<std::string>(2), "outer frame " + std::to_string(frame + 1));
    EXPECT_EQ(steps.Get<std::string>(3), "inner after a second");
    EXPECT_EQ(steps.Get<std::string>(4), "outer after inner");
    EXPECT_TRUE(outer.IsDone());
    EXPECT_TRUE(Eval("return inner:IsDone()").AsBool());
    EXPECT_EQ(_console->Count("routine broke"), 1u);
    // A table is not something a routine can wait for; the message names the type that was
    // yielded, and it is logged once.
    EXPECT_EQ(_console->Count("a Lua routine yielded table"), 1u);
    // A routine left waiting when the state closes ends quietly.
    Engine::Coroutine waiting = start("forever");
    // Gets the endless routine past a resume, so that it is truly waiting on its yield when the
    // state closes.
    _runtime->Step(0.1f);
    EXPECT_TRUE(waiting.IsRunning());
    _lua->ReStart();
    // Frames must run after the restart, because the host coroutine is resumed by them and can
    // only then find its Lua side gone and finish.
    _runtime->RunFrames(2, 0.1f);
    EXPECT_TRUE(waiting.IsDone());
    // The two errors are the broken routine and the bad yield from above, so the restart has added
    // none.
    EXPECT_EQ(_console->Errors().size(), 2u);
}

TEST_F(HostClassesTest, ScriptsCannotEndTheStateTheyRunIn) {
    // Exposed through the interface pointer, which is the view of the manager that scripts get.
    _lua->Set("lua", static_cast<Framework::Lua::ILuaManager*>(_lua));
    for (const char* member : {"Startup", "ReStart", "Close", "Uninit"}) {
        SCOPED_TRACE(member);
        // The names read as nil because they are not bound at all, so a script has nothing to
        // call. Closing the state from inside one of its own calls would pull it from under the
        // running code.
        EXPECT_TRUE(Eval(std::string("return lua.") + member).IsNil());
    }
    // A nested DoString is allowed and hands its results back as a table, hence the [1] to get 42.
    EXPECT_EQ(Eval("return lua:DoString('return 6 * 7')[1]").AsInteger(), 42);
    EXPECT_TRUE(Eval("return Framework.Core.Global.LuaManager.IsStarted").AsBool());
}

// Every class the executable registers before its state starts: the Lua host's own, the UI, the
// scene helpers, sound, effects and the channel SDKs.
void RegisterEveryLuaClass() {
    // The documentation tests below each call this in the same process, so the registrations must
    // bear being repeated. A module left out here would also be absent from the generated
    // reference.
    Framework::AppCore::RegisterLuaClasses();
    Framework::UI::RegisterLuaClasses();
    Game::RegisterLuaClasses();
    Framework::AudioSound::RegisterLuaClasses();
    Framework::Effect::RegisterLuaClasses();
    SDK::RegisterLuaClasses();
    Framework::Logger::Console::RegisterLuaClasses();
    Framework::Lua::RegisterHostClasses();
}

// Throws when the variable is unset, which fails the test with a clear message, where a guessed
// relative path would depend on the working directory.
std::filesystem::path DocsFolder() {
    const char* root = std::getenv("EMBER_SOURCE_DIR");
    if (!root) throw std::runtime_error("EMBER_SOURCE_DIR is not set");
    return std::filesystem::path(root) / "docs";
}

TEST(LuaHostDocs, ListMatchesTheRegistry) {
    RegisterEveryLuaClass();
    // The order matters: the checks after the loop take files[0] as the Markdown text.
    const std::pair<const char*, std::string> files[] = {
        {"lua-api.md", Framework::Lua::DescribeHostClasses()},
        {"lua-api.lua", Framework::Lua::DescribeHostClassesForEditors()}};
    for (const auto& [name, generated] : files) {
        const std::filesystem::path doc = DocsFolder() / name;
        // Only the exact value 1 turns writing on. Writing comes before the comparison, so such a
        // run refreshes the files and then passes.
        if (const char* write = std::getenv("EMBER_WRITE_LUA_API"); write && std::string(write) == "1") {
            // The temporary stream closes at the end of this statement, so the whole text is on
            // disk before it is read back. Binary mode keeps line endings unchanged, which the
            // byte comparison needs.
            std::ofstream(doc, std::ios::binary) << generated;
        }
        EXPECT_EQ(TestSupport::ReadFileBytes(doc), generated)
            << "docs/" << name << " is out of date; run this test with EMBER_WRITE_LUA_API=1";
    }
    const std::string& md = files[0].second;
    // The comparison above passes after any regeneration, even if a class has dropped out of the
    // registry. These fixed headings catch that.
    for (const char* name : {"### Engine.GameObject", "### Framework.Core.Global", "### Skynet.Crypt",
                             "### Framework.Lua.LuaBehaviour", "### Framework.Network.Networker"})
        EXPECT_NE(md.find(name), std::string::npos) << name;
    // Types come from the C++ signatures: host classes by their Lua names, nil where a pointer may be null.
    for (const char* line :
         {"- `:LoadAsset(assetName: string, kind: string?, isCache: boolean) → Engine.Object?`",
          "- `:SetActive(active: boolean)`", "- static `.Find(path: string) → Engine.GameObject?`"})
        EXPECT_NE(md.find(line), std::string::npos) << line;
}

// The list the lead fills at a merge: each bound member whose binding line has no parameter names
// (or names that do not fit its signature) or no summary. Annotate one by adding the names and a
// summary after the function: .Method("Load", &X::Load, "name, isCache", "Loads ...").
TEST(LuaHostDocs, EveryBoundMemberHasNamesAndASummary) {
    RegisterEveryLuaClass();
    // Offending members are gathered into one string so that a single failure lists them all.
    std::string list;
    for (const std::string& line : Framework::Lua::UndocumentedMembers())
        list += "  " + line + "\n";
    EXPECT_TRUE(list.empty()) << "bound members still lacking names or a summary:\n" << list;
    // No placeholder parameter names are left in the reference.
    const std::string md = Framework::Lua::DescribeHostClasses();
    // Matches an opening bracket or comma, an optional space, then arg with digits or a single
    // letter from a to d, then a colon and a space. So "(arg0: " and ", b: " are caught, while
    // "(assetName: " is not, because the colon must follow the short name directly.
    const std::regex placeholder(R"([(,] ?(arg[0-9]+|[a-d]): )");
    // The match holds iterators into md, so that string has to stay alive and unchanged until
    // found.str() has been read.
    std::smatch found;
    EXPECT_FALSE(std::regex_search(md, found, placeholder)) << "placeholder name: " << found.str();
}

// The annotations load in a plain Lua state, declare every bound class and enumeration with a
// table at its global path, and name only types they declare.
TEST(LuaHostDocs, EditorAnnotationsLoadAndDeclareEveryClass) {
    RegisterEveryLuaClass();
    const std::string text = Framework::Lua::DescribeHostClassesForEditors();
    // A bare state has none of the host's bindings, so the host tables found below can only come
    // from the annotation text.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The leading = makes Lua use the rest of the chunk name as it stands in error messages.
    ASSERT_EQ(luaL_loadbuffer(L, text.data(), text.size(), "=lua-api.lua"), LUA_OK) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK) << lua_tostring(L, -1);
    std::set<std::string> declared;
    // Walks a dotted path down from the global table and reports whether it ends at a table.
    // Engine.UI.Button, for example, is looked up as Engine, then UI in it, then Button in that.
    // One value stays on the stack during the walk.
    auto resolves = [L](const std::string& path) {
        lua_pushglobaltable(L);
        std::size_t start = 0;
        while (true) {
            std::size_t dot = path.find('.', start);
            std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            // lua_getfield on a nil would raise an error outside any protected call and abort the
            // process, so the walk stops at the first value that is not a table.
            if (lua_type(L, -1) != LUA_TTABLE) break;
            lua_getfield(L, -1, part.c_str());
            // Drops the parent from under the field just pushed, which keeps the stack one deep
            // however long the path is.
            lua_remove(L, -2);
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        // Covers both ways out of the loop: after an early stop the top is the value that was not
        // a table, so the answer is false.
        bool ok = lua_type(L, -1) == LUA_TTABLE;
        lua_pop(L, 1);
        return ok;
    };
    int classes = 0;
    for (const Engine::Lua::ClassInfo* c : Engine::Lua::ClassRegistry::All()) {
        // Entries without a name have no global path to look up and are not counted.
        if (c->name.empty()) continue;
        ++classes;
        EXPECT_TRUE(resolves(c->name)) << c->name;
        // A class line either ends after the name or goes on with " :" and a base. If neither form
        // is present, both searches return npos, the two are equal and the check fails.
        EXPECT_NE(text.find("---@class " + c->name + "\n"), text.find("---@class " + c->name + " :"))
            << c->name << " has no ---@class line";
    }
    for (const Engine::Lua::EnumInfo* e : Engine::Lua::ClassRegistry::Enums()) {
        if (e->name.empty()) continue;
        EXPECT_TRUE(resolves(e->name)) << e->name;
        EXPECT_NE(text.find("---@enum " + e->name + "\n"), std::string::npos) << e->name;
    }
    // Guards against an empty or half-filled registry, with which the loops above would pass
    // without checking anything much.
    EXPECT_GT(classes, 100);
    // The rest works on the text alone. The resolves lambda holds this state and must not be
    // called from here on.
    lua_close(L);

    // Every type named in an annotation is Lua's own or declared in the file.
    std::istringstream lines(text);
    // Starts with the names that need no declaration; the first pass over the text adds the
    // declared ones. It has to finish before any use is checked, since a type may be named above
    // the line that declares it.
    std::set<std::string> types = {"nil",     "any",   "boolean",  "string",   "number",
                                   "integer", "table", "function", "userdata", "lightuserdata",
                                   "thread",  "fun",   "self"};
    for (std::string line; std::getline(lines, line);)
        for (const char* tag : {"---@class ", "---@enum "})
            if (line.rfind(tag, 0) == 0) {
                std::string name = line.substr(std::strlen(tag));
                // Cuts at the first space, so "---@class A : B" yields A. Without a space, find
                // gives npos and the whole rest is the name.
                types.insert(name.substr(0, name.find(' ')));
            }
    // The first stream is at its end, so the second pass reads the text through a new one.
    std::istringstream again(text);
    std::set<std::string> unknown;
    for (std::string line; std::getline(again, line);) {
        std::string type;
        // Strips the tag and then the given number of words: "---@param name string" with one word
        // skipped leaves "string".
        auto after = [&line](const char* tag, int skipWords) {
            std::string rest = line.substr(std::strlen(tag));
            for (int i = 0; i < skipWords; ++i)
                rest = rest.substr(std::min(rest.size(), rest.find(' ') + 1));
            return rest;
        };
        // rfind with position 0 can only match at the start of the line, so it serves as a
        // starts-with test.
        if (line.rfind("---@param ", 0) == 0)
            type = after("---@param ", 1);
        else if (line.rfind("---@return ", 0) == 0)
            type = after("---@return ", 0);
        else if (line.rfind("---@overload ", 0) == 0)
            type = after("---@overload ", 0);
        else if (line.rfind("---@field ", 0) == 0) {
            type = after("---@field ", 1);
            // A field line may carry a description after its type, and those words must not be
            // taken for type names. The other tags keep the whole remainder, because a type such
            // as fun(a: T): U contains spaces.
            type = type.substr(0, type.find(' '));
        } else {
            continue;
        }
        // Names inside the type: a word followed by ':' names a parameter of fun(...).
        for (std::size_t i = 0; i < type.size();) {
            // Brackets, question marks, bars and spaces only separate names. The cast matters
            // because isalpha is undefined for negative values, which non-ASCII bytes become where
            // char is signed.
            if (!(std::isalpha(static_cast<unsigned char>(type[i])) || type[i] == '_')) {
                ++i;
                continue;
            }
            // Dots count as part of the word, so a qualified name like Engine.Vector3 is looked up
            // whole.
            std::size_t j = i;
            while (j < type.size() &&
                   (std::isalnum(static_cast<unsigned char>(type[j])) || type[j] == '_' || type[j] == '.'))
                ++j;
            std::string word = type.substr(i, j - i);
            // In "fun(p: number): Engine.Object?" the words are fun, p, number and Engine.Object.
            // Only p is followed directly by a colon and is skipped as a parameter name; the other
            // three must be in the set.
            if (!(j < type.size() && type[j] == ':') && !types.count(word))
                unknown.insert(word + " in " + line);
            // Always moves forward, since the character at i passed the test above and j is
            // therefore at least i + 1.
            i = j;
        }
    }
    std::string list;
    for (const auto& u : unknown)
        list += "  " + u + "\n";
    EXPECT_TRUE(list.empty()) << "types named but not declared:\n" << list;
}

}  // namespace

namespace {

// Leaves out the Started() call in SetUp, because the test has to build its content and add the
// asset services first.
class HostAssetsTest : public LuaHost {
protected:
    std::string Text(const std::string& code) { return Eval(code).AsString(); }
};

TEST_F(HostAssetsTest, ScriptsLoadAssetsAndInstantiateLuaBoundTemplatesThroughTheManagers) {
    const TestSupport::TempDir& dir = *_dir;
    // The script runs through the prefab below, which names it in LuaName. Its awake leaves the
    // object's name in a global, where the test chunk can read it.
    dir.Write("content/assets/scripts/game/unit.lua", "function awake() _G.awoken = gameObject.name end");
    dir.Write("content/assets/data/Hero.txt", "关羽,100");
    dir.Write("content/assets/prefabs/unit.prefab",
              R"({ "name": "Unit", "components": [ { "type": "Framework.Lua.LuaBehaviour",
                   "fields": { "LuaName": "unit" } } ] })");
    dir.Write("content/manifest.json", R"({ "version": "1.0.0", "assetRoot": "Assets/AssetsPackages",
        "assets": "assets", "streamingAssets": "StreamingAssets", "addExtension": { ".lua": ".bytes" },
        "bundles": [
          { "name": "scripts/game.ab", "location": "BuiltIn", "assets": ["scripts/game/"] },
          { "name": "data/tables.ab", "location": "BuiltIn", "assets": ["data/"] },
          { "name": "prefabs/units.ab", "location": "BuiltIn", "assets": ["prefabs/"] } ] })");
    Tools::Content::BuildOptions options;
    options.source = dir / "content";
    options.output = dir / "site";
    options.streamingAssets = dir / "StreamingAssets";
    auto built = Tools::Content::Build(options);
    // The file infos come straight from the build result, so the bundle manager describes exactly
    // what was just written.
    std::vector<Framework::Asset::ABFileInfo> infos;
    for (const auto& b : built.bundles)
        infos.push_back(b.info);
    auto bundles = std::make_shared<Framework::Asset::AssetBundleManager>();
    ASSERT_TRUE(bundles->SetFileInfos(infos));
    Framework::Core::Services::AddService<Framework::Asset::IAssetBundleManager>(bundles);
    Framework::Core::Services::AddService<Framework::Asset::IAssetManager>(
        std::make_shared<Framework::Asset::AssetManager>());
    // Comes after both managers are added, so that scripts find them through Global from the
    // start.
    Started();
    Value v = Eval(R"(
        local G = Framework.Core.Global
        local hero = G.AssetManager:LoadAsset("data/Hero.txt", "TextAsset", true)
        local bundle = G.BundleManager:LoadAssetBundle("data/tables.ab")
        local names = bundle:GetAllAssetNames()
        local unit = G.AssetManager:LoadPrefab("unit", false)
        return table.concat({ hero.text, #names, names[1], G.BundleManager:AssetPathToBundlePath(names[1]),
                              unit.name, tostring(_G.awoken) }, "|")
    )");
    // The data bundle holds one asset, listed under the manifest's asset root in lower case, and
    // that path maps back to its bundle. The last two values match, which shows awake ran during
    // LoadPrefab and that the object already carried its clone name by then.
    EXPECT_EQ(v.AsString(),
              "关羽,100|1|assets/assetspackages/data/hero.txt|data/tables.ab|Unit(Clone)|Unit(Clone)");
    // An unknown asset kind is an error, even for a file that exists.
    EXPECT_THROW(
        _lua->DoString("Framework.Core.Global.AssetManager:LoadAsset('data/Hero.txt', 'Nonsense', true)"),
        LuaException);
    EXPECT_EQ(Text("return Framework.IO.FileHelper.GetFileSizeAutoFormat(1536)"),
              Framework::IO::FileHelper::GetFileSizeAutoFormat(std::int64_t{1536}));
}

}  // namespace

namespace {

// Has no SetUp of its own: the test must attach the entry component and remove the process manager
// before it calls Started().
class HostUpdateQueueTest : public LuaHost {};

TEST_F(HostUpdateQueueTest, AScriptDownloadsFilesByWeightThroughTheUpdateQueue) {
    TestSupport::TempDir served("ember-luaqueue");
    // The larger file gets the smaller weight and is added second. Finishing b before a can then
    // only come from the weights, not from size or order of adding.
    served.Write("a.bin", std::string(100, 'a'));
    served.Write("b.bin", std::string(2000, 'b'));
    Tools::Content::ContentServer server(served.Path());
    // The server must be running before its base address is handed to Lua. The script appends file
    // names directly to that address.
    server.Start();
    // The queue's routine runs on the entry component; no phases here.
    Engine::GameObject* go = Inactive("App");
    go->AddComponent<Framework::Core::TestApp>();
    go->SetActive(true);
    Framework::Core::Services::RemoveServices<Framework::GameProcess::IGameProcessManager>();
    Started();
    _lua->Set("base", server.BaseUrl());
    _lua->Set("data", Engine::Application::DataPath());
    // The asserts turn a refused Add into a script error. The third Add must be refused because
    // its local path is already taken, although its name and weight differ.
    _lua->DoString(R"(
        done, progress, all = {}, 0, false
        q = Framework.Updater.UpdateQueue()
        assert(q:Add(base .. "a.bin", "a", data .. "/a.bin", 2, function() done[#done + 1] = "a" end))
        assert(q:Add(base .. "b.bin", "b", data .. "/b.bin", 1, function() done[#done + 1] = "b" end))
        assert(not q:Add(base .. "b.bin", "again", data .. "/b.bin", 3, nil), "one task per local path")
        q:AddOnProgressChange(function(p) progress = p end)
        q:AddOnDoneAll(function() all = true end)
        run = q:StartDownload()
    )");
    // Real transfers take an unknown number of frames, so the test steps until the script's flag
    // is set and gives up at a limit. ASSERT is used because the checks below mean nothing if the
    // downloads did not finish.
    ASSERT_TRUE(_runtime->RunUntil([&] { return Eval("return all").AsBool(); }, 100000, 1.0f / 30));
    Table done = _lua->Get<Table>("done");
    ASSERT_EQ(done.Length(), 2);
    EXPECT_EQ(done.Get<std::string>(1), "b") << "lighter first";
    EXPECT_EQ(done.Get<std::string>(2), "a");
    EXPECT_DOUBLE_EQ(Eval("return progress").AsNumber(), 1.0);
    EXPECT_EQ(Eval("return q.CompleteCount").AsInteger(), 2);
    // Reads the file itself, since the callbacks alone would not prove that the content arrived
    // whole.
    EXPECT_EQ(TestSupport::ReadFileBytes(Engine::Application::DataPath() + "/b.bin"), std::string(2000, 'b'));
    server.Stop();
}

}  // namespace

namespace {

class HostOperatorsTest : public LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        Started();
    }
};

TEST_F(HostOperatorsTest, ValueTypesHaveArithmeticAndValueEquality) {
    struct Case {
        const char* lua;
        const char* expected;
    };
    // The rows cover operators with the number on either side: 2 * (1, 2, 3) is (2, 4, 6), and
    // taking away (0, 0, 1) leaves (2, 4, 5). In the colour row alpha is not given and starts at
    // 1, so halving shows it is scaled too.
    const Case cases[] = {
        {"return tostring(Engine.Vector3(1, 2, 3) + Engine.Vector3(1, 1, 1))", "(2, 3, 4)"},
        {"return tostring(2 * Engine.Vector3(1, 2, 3) - Engine.Vector3(0, 0, 1))", "(2, 4, 5)"},
        {"return tostring(Engine.Vector3(3, 0, 0) / 2)", "(1.5, 0, 0)"},
        {"return tostring(-Engine.Vector2(1, -2))", "(-1, 2)"},
        {"return tostring(Engine.Vector2(0.1, 0) * 3)", "(0.3, 0)"},
        {"return tostring(Engine.Vector3(1, 2, 3) == Engine.Vector3(1, 2, 3))", "true"},
        {"return tostring(Engine.Vector3(1, 2, 3) == Engine.Vector3(1, 2, 4))", "false"},
        {"local t = Engine.GameObject('t').transform; return tostring(t.position == Engine.Vector3.zero)",
         "true"},
        {"return tostring(Engine.Color(1, 0.5, 0) * 0.5)", "RGBA(0.5, 0.25, 0, 0.5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lua);
        EXPECT_EQ(Eval(c.lua).AsString(), c.expected);
    }
    // The chunk returns three values and DoString hands back all of them, so the components can be
    // compared one by one.
    auto r = _lua->DoString(
        "local v = Engine.Quaternion.Euler(0, 90, 0) * Engine.Vector3(1, 0, 0); return v.x, v.y, v.z");
    // The expected vector is computed by the host, because a rotation by 90 degrees is not exact
    // in floating point and a literal would be fragile.
    const Engine::Vector3 host = Engine::Quaternion::Euler(0, 90, 0) * Engine::Vector3(1, 0, 0);
    ASSERT_EQ(r.size(), 3u);
    // Lua holds doubles, so each value is narrowed back to the host's float before comparing.
    EXPECT_FLOAT_EQ(static_cast<float>(r[0].AsNumber()), host.x);
    EXPECT_FLOAT_EQ(static_cast<float>(r[1].AsNumber()), host.y);
    EXPECT_FLOAT_EQ(static_cast<float>(r[2].AsNumber()), host.z);
    // A vector and a plain number have no sum; the error must reach the caller.
    EXPECT_THROW(_lua->DoString("return Engine.Vector3(1, 2, 3) + 1"), LuaException);
    // Operators other than these stay the binding's own.
    struct Probe {};
    // The refusal comes as a C++ exception while binding, before any script is involved.
    EXPECT_THROW(Engine::Lua::Bind<Probe>("Test.Probe").Meta("__index", [](const Probe&) { return 1; }),
                 std::invalid_argument);
}

}  // namespace

namespace {

// Starts the host in SetUp, as the queue needs nothing placed beforehand.
class HostTaskQueueTest : public LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        Started();
    }
};

TEST_F(HostTaskQueueTest, ScriptActionsRunByLevelAndTheQueueWaitsForTheirDoneCalls) {
    // The low task is added first but has level 1, so it must come last. The first high task
    // stores its done call in later and does not make it, which holds its level open. No frames
    // are run, so what happens here happens inside Start.
    _lua->DoString(R"(
        order, later, finished = {}, nil, false
        q = Framework.Thread.TaskQueue()
        q:AddTask(function(done) order[#order + 1] = "low"; done() end, 1)
        q:AddTask(function(done) order[#order + 1] = "high"; later = done end, 5)
        q:AddTask(function(done) order[#order + 1] = "high too"; done() end, 5)
        q:AddOnDone(function() finished = true end)
        q:Start()
    )");
    Table order = _lua->Get<Table>("order");
    // Both level 5 tasks have run although the first is unfinished: tasks of one level do not wait
    // for each other, only the next level does.
    ASSERT_EQ(order.Length(), 2) << "the lower level waits for the higher one";
    EXPECT_EQ(order.Get<std::string>(1), "high");
    EXPECT_EQ(order.Get<std::string>(2), "high too");
    EXPECT_FALSE(Eval("return finished").AsBool());
    // Completes the held task. Within this one call the queue moves on to level 1, the low task
    // runs and reports done, and the final callback fires.
    _lua->DoString("later()");
    // The Table refers to the live Lua table, so the new entry shows without fetching it again.
    EXPECT_EQ(order.Length(), 3);
    EXPECT_EQ(order.Get<std::string>(3), "low");
    EXPECT_TRUE(Eval("return finished").AsBool());
}

}  // namespace
