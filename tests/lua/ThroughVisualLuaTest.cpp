// Scripts driving the pass-through overlays and the visual helpers: a mask's
// script hearing what its click reached, notifier subscriptions, raycast and
// angle helpers, a parabolic move and a material fade started from Lua.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Render.h"
#include "framework/core/Global.h"
#include "framework/lua/LuaBehaviour.h"
#include "framework/ui/LuaBindings.h"
#include "framework/ui/UIThrough.h"
#include "game/GameScene.h"
#include "tests/lua/LuaHostFixture.h"

using namespace LuaHostTest;
using Engine::GameObject;
using Engine::Lua::Table;
using Engine::Lua::Value;
namespace UI = Engine::UI;

// Has no behaviour of its own: it serves as the component handed to Global::Init.
class ThroughVisualHost : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(ThroughVisualHost, "Tests.ThroughVisualHost");
};

namespace {

// Writes the string "nil" when there is no object, because storing a real nil at #log + 1 would
// leave the table unchanged and the call unrecorded.
const char* kMaskScript = R"(
function onDetectClickEvents(go)
    log[#log + 1] = go and go.name or "nil"
end
)";

class ThroughVisualLuaTest : public LuaHost {
protected:
    // The script-visible classes are registered before a test calls Started. The clicks rely on
    // the objects built here: an event system, a canvas and a raycaster on that canvas.
    void SetUp() override {
        LuaHost::SetUp();
        Framework::UI::RegisterLuaClasses();
        Game::RegisterLuaClasses();
        Framework::Core::Global::Init(nullptr, GameObject::Create("Host")->AddComponent<ThroughVisualHost>(),
                                      nullptr, {});
        GameObject::Create("[EventSystem]")->AddComponent<UI::EventSystem>();
        canvas = GameObject::CreateWith<UI::RectTransform>("Canvas")->AddComponent<UI::Canvas>();
        canvas->GetGameObject()->AddComponent<UI::GraphicRaycaster>();
    }
    // An inactive image on the canvas (activate it once its components are on).
    UI::Image* Box(const char* name, Engine::Vector2 size) {
        GameObject* go = GameObject::CreateWith<UI::RectTransform>(name);
        go->SetActive(false);
        auto* rt = static_cast<UI::RectTransform*>(go->GetTransform());
        rt->SetParent(canvas->GetTransform(), false);
        // No position is set. The tests rely on each box covering 640, 360, the middle of the 1280
        // by 720 mask.
        rt->SetSizeDelta(size);
        return go->AddComponent<UI::Image>();
    }
    // Press and release each get a frame of their own. Without the Step between them the second
    // call would overwrite the first before a frame had seen the button down.
    void Click(Engine::Vector2 at) {
        Engine::Input::SetMousePosition({at.x, at.y, 0});
        Engine::Input::SetMouseButton(0, true);
        _runtime->Step(1.0f / 30);
        Engine::Input::SetMouseButton(0, false);
        _runtime->Step(1.0f / 30);
    }
    // Copies the global log table out in order, counting from 1 as Lua arrays do. The state must
    // still be open.
    std::vector<std::string> Log() {
        std::vector<std::string> out;
        Table log = _lua->Get<Table>("log");
        for (std::int64_t i = 1; i <= log.Length(); ++i)
            out.push_back(log.Get<std::string>(i));
        return out;
    }
    UI::Canvas* canvas = nullptr;
};

// The first click goes through the mask to Target: the button's listener runs, the script logs
// "Target", and the mask's Target becomes nil. The second click therefore has nothing to reach and
// logs "nil", which leaves clicks at 1.
TEST_F(ThroughVisualLuaTest, TheMaskScriptHearsWhatEachClickReached) {
    UseScripts({{"game/mask.lua", kMaskScript}});
    auto& lua = Started();
    lua.DoString("log = {}; clicks = 0");
    UI::Image* target = Box("Target", {200, 100});
    target->GetGameObject()->AddComponent<UI::Button>();
    target->GetGameObject()->SetActive(true);
    UI::Image* mask = Box("Mask", {1280, 720});
    auto* behaviour = mask->GetGameObject()->AddComponent<Framework::Lua::LuaBehaviour>();
    // Set while the object is still inactive, so the name is in place when SetActive(true) brings
    // the behaviour up. It selects game/mask.lua, supplied by UseScripts above.
    behaviour->LuaName = "mask";
    mask->GetGameObject()->AddComponent<Framework::UI::PenetrationClickEvent>();
    mask->GetGameObject()->SetActive(true);
    lua.DoString(R"(
        local button = Engine.GameObject.Find("Target"):GetComponent("Button")
        button.onClick:AddListener(function() clicks = clicks + 1 end)
        local pass = Engine.GameObject.Find("Mask"):GetComponent("Framework.UI.PenetrationClickEvent")
        pass.Target = Engine.GameObject.Find("Target")
    )");
    _runtime->Step(1.0f / 30);
    Click({640, 360});
    Click({640, 360});
    EXPECT_EQ(Log(), (std::vector<std::string>{"Target", "nil"}));
    EXPECT_EQ(Eval("return clicks").AsInteger(), 1);
    EXPECT_TRUE(
        Eval(
            R"(return Engine.GameObject.Find("Mask"):GetComponent("Framework.UI.PenetrationClickEvent").Target == nil)")
            .AsBool());
    EXPECT_TRUE(_console->Errors().empty());

    // Once the state closes the mask forgets the function; clicks still pass through.
    auto* pass = mask->GetGameObject()->GetComponent<Framework::UI::PenetrationClickEvent>();
    EXPECT_TRUE(pass->HasDetectFunction());
    // Takes the Lua listener off the button before the state closes, so that only the C++ listener
    // added below answers the last click.
    lua.DoString(R"(Engine.GameObject.Find("Target"):GetComponent("Button").onClick:RemoveAllListeners())");
    lua.Close();
    EXPECT_FALSE(pass->HasDetectFunction());
    // Assigned again because the first click cleared it. The click below uses it up in the same
    // way, hence the null check at the end.
    pass->Target = target->GetGameObject();
    int before = 0;
    target->GetGameObject()->GetComponent<UI::Button>()->onClick.AddListener([&before] { ++before; });
    Click({640, 360});
    EXPECT_EQ(before, 1);
    EXPECT_EQ(pass->Target.Get(), nullptr);
    EXPECT_TRUE(_console->Errors().empty());
}

TEST_F(ThroughVisualLuaTest, NotifiersRaycastsAndAnglesFromScripts) {
    Started();
    UI::Image* panel = Box("ItemPanel", {400, 400});
    panel->GetGameObject()->AddComponent<Framework::UI::UIEventNotifier>();
    panel->GetGameObject()->SetActive(true);
    _runtime->Step(1.0f / 30);
    // handler and notifier are globals so that the later Eval calls can pass the very same
    // function to RemoveListener. The first removal finds it and returns true, the second returns
    // false.
    Value v = Eval(R"(
        codes = {}
        local n = Engine.GameObject.Find("ItemPanel"):GetComponent("Framework.UI.UIEventNotifier")
        handler = function(code, data) codes[#codes + 1] = code end
        n:AddListener(handler)
        notifier = n
        local raycaster = Engine.GameObject.Find("Canvas"):GetComponent("GraphicRaycaster")
        local hit = Framework.UI.ChangeRayCast.GetTransformInGrid(raycaster, Engine.Vector2(640, 360), "Item")
        return hit.gameObject.name .. " " ..
            Framework.UI.MathUIFun.GetAnglePos(Engine.Vector3(0, 0, 0), Engine.Vector3(0, 1, 0))
    )");
    // The search text "Item" is only part of "ItemPanel", so the helper does not need an exact
    // match. From the origin, (0, 1, 0) lies straight up, hence 90 degrees.
    EXPECT_EQ(v.AsString(), "ItemPanel 90.0");
    Click({640, 360});
    // One click delivers three codes. After the removal another click adds none, so the count
    // stays at 3.
    EXPECT_EQ(Eval("return #codes").AsInteger(), 3);
    EXPECT_TRUE(Eval("return notifier:RemoveListener(handler)").AsBool());
    EXPECT_FALSE(Eval("return notifier:RemoveListener(handler)").AsBool());
    Click({640, 360});
    EXPECT_EQ(Eval("return #codes").AsInteger(), 3);
}

TEST_F(ThroughVisualLuaTest, AScriptThrowsAShellAndFadesTheScene) {
    Started();
    _runtime->Step(0.05f);
    Value v = Eval(R"(
        shell = Engine.GameObject("Shell")
        move = CoordinateUtilitys.MoveAtParabolic(shell.transform, Engine.Vector3(10, 0, 0), 10, 3)
        return move ~= nil
    )");
    EXPECT_TRUE(v.AsBool());
    // The height is sampled before each step, and thirty steps of 0.05 s cover 1.5 s, by which
    // time the move is over. The peak matches the last argument, 3, and the shell rests exactly on
    // x = 10, y = 0.
    float peak = 0;
    for (int i = 0; i < 30; ++i) {
        peak = std::max(peak, static_cast<float>(Eval("return shell.transform.position.y").AsNumber()));
        _runtime->Step(0.05f);
    }
    EXPECT_NEAR(peak, 3, 1e-3f);
    EXPECT_EQ(Eval("return shell.transform.position.x").AsNumber(), 10);
    EXPECT_EQ(Eval("return shell.transform.position.y").AsNumber(), 0);

    // The test keeps its own reference to the material given to the renderer, so reading _Alpha
    // shows that the fade writes to this shared instance and not to a copy.
    auto material = std::make_shared<Engine::Material>();
    material->SetFloat("_Alpha", 1);
    GameObject* hero = GameObject::Create("Hero");
    hero->AddComponent<UI::MeshRenderer>()->SetSharedMaterials({material});
    Eval(R"(
        fader = Engine.GameObject("Fader"):AddComponent("ModelRendererMatrielFadeInOut.ModelRendererMatrielFadeInOut")
        fader.maskVal = 0.5
        fader:FadeIn({ Engine.GameObject.Find("Hero").transform })
        return fader.IsFaded
    )");
    // 31 frames of 1/30 s make about 1.03 s, one frame past a second. _Alpha goes from 1 down to
    // maskVal, 0.5, and FadeOut brings it back to 1.
    _runtime->RunFrames(31, 1.0f / 30);
    EXPECT_NEAR(material->GetFloat("_Alpha"), 0.5f, 1e-5f);
    Eval("fader:FadeOut() return true");
    _runtime->RunFrames(31, 1.0f / 30);
    EXPECT_FLOAT_EQ(material->GetFloat("_Alpha"), 1);
    EXPECT_TRUE(_console->Errors().empty());
}

}  // namespace
