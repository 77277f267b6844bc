// Tweens driven from Lua: the entry points, settings and callbacks, sequences,
// the transform and material shortcuts, kill by target, routines yielding a
// tween, and Lua callbacks that outlive their state.
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "framework/lua/LuaRoutine.h"
#include "tests/lua/LuaHostFixture.h"

using namespace LuaHostTest;
using Engine::Lua::Value;

namespace {

class TweenLuaTest : public LuaHost {
protected:
    // Tweens live in a list shared by the whole process, so it is emptied first; ActiveCount then
    // counts only the test's own.
    void SetUp() override {
        LuaHost::SetUp();
        Engine::Tweens::Clear();
        Started();
    }
    void TearDown() override {
        // Runs before the base tears down the Lua side, because tweens may still hold Lua
        // functions.
        Engine::Tweens::Clear();
        LuaHost::TearDown();
    }
    double Num(const std::string& code) { return Eval(code).AsNumber(); }
};

// An empty component, needed because StartCoroutine is called on a behaviour.
class RoutineHost : public Engine::MonoBehaviour {};

// Half a second in, InCubic gives x = 0.5 cubed = 0.125. The loop's two 0.5 s legs follow a 0.2 s
// delay and end at 1.2 s, which the 5 + 7 frames of 0.1 s just reach. Yoyo plays the second leg
// backwards, so y returns to 0 and steps counts both legs.
TEST_F(TweenLuaTest, AScriptTweensAValueWithItsSettingsAndCallbacks) {
    _lua->DoString(R"(
        local T = Engine.Tween
        x, completes, steps = 0, 0, 0
        t = T.Tweens.To(function() return x end, function(v) x = v end, 1.0, 1.0)
            :SetEase(T.Ease.InCubic)
            :OnComplete(function() completes = completes + 1 end)
        y = 0
        loop = T.Tweens.To(function() return y end, function(v) y = v end, 1.0, 0.5)
            :SetEase(T.Ease.Linear):SetLoops(2, T.LoopType.Yoyo):SetDelay(0.2)
            :OnStepComplete(function() steps = steps + 1 end)
    )");
    _runtime->RunFrames(5, 0.1f);
    EXPECT_NEAR(Num("return x"), 0.125, 1e-4);
    EXPECT_NEAR(Num("return y"), 0.6, 1e-4);  // 0.3 s into a 0.5 s leg
    EXPECT_TRUE(Eval("return t:IsPlaying()").AsBool());
    _runtime->RunFrames(7, 0.1f);
    EXPECT_NEAR(Num("return x"), 1.0, 1e-6);
    EXPECT_EQ(Eval("return completes").AsInteger(), 1);
    EXPECT_NEAR(Num("return y"), 0.0, 1e-5);  // back where it started
    EXPECT_EQ(Eval("return steps").AsInteger(), 2);
    EXPECT_FALSE(Eval("return t:IsActive()").AsBool());
    // Pins the numeric values, so reordering the enum shows up here.
    EXPECT_EQ(Eval("return Engine.Tween.Ease.OutQuad").AsInteger(), 6);
    EXPECT_EQ(Eval("return Engine.Tween.Ease.INTERNAL_Custom").AsInteger(), 37);
}

TEST_F(TweenLuaTest, SequencesShortcutsAndKillByTarget) {
    Engine::GameObject* go = Engine::GameObject::Create("overlay");
    _lua->Set("tr", go->GetTransform());
    // The three joined tweens start together after the 0.1 s interval and end at 1.1 s, when the
    // appended callback runs. At 0.6 s they are halfway, and InCubic gives 0.125 of each change:
    // red falls from 1 to 0.9375 and x reaches 1.25.
    _lua->DoString(R"(
        local T = Engine.Tween
        log = {}
        mat = Engine.Material()
        mat:SetFloat("_BlurSize", 0)
        seq = T.Tweens.Sequence()
        seq:AppendInterval(0.1)
           :Append(T.Tweens.MaterialFloat(mat, "_BlurSize", 1, 1):SetEase(T.Ease.InCubic))
           :Join(T.Tweens.MaterialColor(mat, "_Color", Engine.Color(0.5, 0.5, 0.5, 1), 1):SetEase(T.Ease.InCubic))
           :Join(T.Tweens.LocalMove(tr, Engine.Vector3(10, 0, 0), 1):SetEase(T.Ease.InCubic))
           :AppendCallback(function() log[#log + 1] = "done" end)
        scale = T.Tweens.Scale(tr, 2, 5)
    )");
    _runtime->RunFrames(6, 0.1f);  // 0.6 s
    EXPECT_NEAR(Num("return mat:GetFloat('_BlurSize')"), 0.125, 1e-4);
    EXPECT_NEAR(Num("return mat:GetColor('_Color').r"), 1 - 0.5 * 0.125, 1e-4);
    EXPECT_NEAR(go->GetTransform()->LocalPosition().x, 1.25f, 1e-3f);
    EXPECT_TRUE(Eval("return Engine.Tween.Tweens.IsTweening(tr)").AsBool());
    // LocalMove also targets tr, but it is nested in the sequence and is not counted, so Kill
    // returns 1 and the sequence plays on to its end.
    EXPECT_EQ(Eval("return Engine.Tween.Tweens.Kill(tr)").AsInteger(), 1);  // the scale
    EXPECT_FALSE(Eval("return scale:IsActive()").AsBool());
    _runtime->RunFrames(5, 0.1f);
    EXPECT_NEAR(Num("return mat:GetFloat('_BlurSize')"), 1.0, 1e-6);
    EXPECT_EQ(Eval("return #log").AsInteger(), 1);
    EXPECT_FALSE(Eval("return seq:IsActive()").AsBool());
}

TEST_F(TweenLuaTest, ARoutineYieldingATweenResumesWhenItEnds) {
    Engine::GameObject* go = Inactive("Host");
    auto* host = go->AddComponent<RoutineHost>();
    go->SetActive(true);
    // k is killed before it is yielded, so the routine must resume without waiting out its 10 s.
    _lua->DoString(R"(
        v, order = 0, {}
        function body()
            local t = Engine.Tween.Tweens.To(function() return v end, function(x) v = x end, 5.0, 0.3)
            coroutine.yield(t)
            order[#order + 1] = "after tween " .. v
            local k = Engine.Tween.Tweens.DelayedCall(10, function() end)
            k:Kill()
            coroutine.yield(k)
            order[#order + 1] = "after kill"
        end
    )");
    host->StartCoroutine(Framework::Lua::RunLuaRoutine(_lua->Get<Engine::Lua::Function>("body"), {}));
    _runtime->RunFrames(2, 0.1f);
    EXPECT_EQ(Eval("return #order").AsInteger(), 0);
    // Reaches 0.4 s, past the tween's 0.3 s, and the already killed tween must release the routine
    // within the same time. v is a Lua float, so it joins the text as "5.0".
    _runtime->RunFrames(2, 0.1f);
    EXPECT_EQ(Eval("return order[1]").AsString(), "after tween 5.0");
    EXPECT_EQ(Eval("return order[2]").AsString(), "after kill");
}

TEST_F(TweenLuaTest, LuaCallbacksDoNothingOnceTheStateIsClosed) {
    _lua->DoString(R"(
        x = 0
        Engine.Tween.Tweens.To(function() return x end, function(v) x = v end, 1.0, 1.0)
            :OnUpdate(function() x = x end)
            :OnComplete(function() error("must not run") end)
    )");
    _runtime->RunFrames(3, 0.1f);
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 1);
    // Closing the state does not remove the tween: it runs on to 1.3 s, past its 1 s length, and
    // leaves the active list. Its OnComplete would raise an error if called, so the empty error
    // list shows that it stayed silent.
    _lua->Close();
    _runtime->RunFrames(10, 0.1f);  // the tween ends; its Lua functions are gone
    EXPECT_EQ(Engine::Tweens::ActiveCount(), 0);
    EXPECT_TRUE(_console->Errors().empty());
}

}  // namespace
