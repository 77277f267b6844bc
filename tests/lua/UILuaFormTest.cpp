// Lua forms on a live UI manager: the order in which a form's script hears of
// its chunk, loading, showing, refreshing, hiding and closing; forms created
// on demand; guarded shutdown; UI entities found by key.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Serialization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "framework/ui/LuaBindings.h"
#include "framework/ui/UIEntitys.h"
#include "framework/ui/UILuaForm.h"
#include "framework/ui/UILuaTriggers.h"
#include "framework/ui/UIManager.h"
#include "tests/lua/LuaHostFixture.h"
#include "tests/support/TemplateAssets.h"

using Engine::GameObject;
using namespace Framework::UI;
using Framework::Core::Global;
using Framework::Core::Services;
using Lines = std::vector<std::string>;

// An empty component, needed because Global::Init in SetUp takes a behaviour that lives on a game
// object.
class UILuaFormHost : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(UILuaFormHost, "Tests.UILuaFormHost");
};

namespace {

using FormTemplates = TestSupport::TemplateAssets;

// Each callback appends one line to the global events table, so the order of the lines is the
// order of the calls. The table must exist before this chunk runs, since the first insert happens
// while it loads. That first line also records which of this, self and gameObject are set at that
// moment; the tests expect true, true, false.
const char* kLoginScript = R"(
table.insert(events, "chunk " .. tostring(this ~= nil) .. " " .. tostring(self ~= nil) .. " " .. tostring(gameObject ~= nil))
function onLoaded() table.insert(events, "onLoaded") end
function onShowed() table.insert(events, "onShowed") end
function onRefresh() table.insert(events, "onRefresh") end
function onHide() table.insert(events, "onHide") end
function onUnloaded() table.insert(events, "onUnloaded") end
function onLogin() table.insert(events, "login clicked") end
function onRemember(toggle, isOn) table.insert(events, "remember " .. tostring(isOn)) end
)";

// Only onUnloaded is defined, and it raises, so the form loads and shows normally and fails at
// shutdown.
const char* kBadScript = R"(
function onUnloaded() error("bad form") end
)";

// The events table is made before ShowForm because the form's chunk writes to it. The "shown" line
// is added after ShowForm returns, so its place behind the form's own lines proves that those
// callbacks ran inside the call.
const char* kEntryScript = R"(
events = {}
local ui = Framework.Core.Global.UIManager
local form = ui:ShowForm("Login")
table.insert(events, "shown " .. form.Name .. " " .. tostring(form.IsShow))
)";

}  // namespace

class UILuaFormTest : public LuaHostTest::LuaHost {
protected:
    // Builds a small UI system on top of the Lua host: the Lua classes and the global host first,
    // then the asset service, then the manager with its canvas.
    void SetUp() override {
        LuaHost::SetUp();
        RegisterLuaClasses();
        GameObject* hostGo = GameObject::Create("Host");
        Global::Init(nullptr, hostGo->AddComponent<UILuaFormHost>(), nullptr, {});
        assets = std::make_shared<FormTemplates>();
        Services::AddService<Framework::Asset::IAssetManager>(assets);
        GameObject* root = GameObject::Create("[UISystem]");
        // The root stays inactive until _mainCanvas has been set, so the manager does not wake
        // without its canvas. Activating it earlier would break that order.
        root->SetActive(false);
        GameObject* canvas = GameObject::CreateWith<Engine::UI::RectTransform>("Canvas");
        canvas->GetTransform()->SetParent(root->GetTransform(), false);
        auto* c = canvas->AddComponent<Engine::UI::Canvas>();
        ui = root->AddComponent<UIManager>();
        ui->_mainCanvas = c;
        root->SetActive(true);
        Services::AddService<IUIManager>(ui);
    }

    // A form template "ui/<name>/<name>" with the show and hide companions, a
    // button trigger calling onLogin and a toggle trigger calling onRemember.
    void AddTemplate(const std::string& name, const std::string& luaName, bool storedActive) {
        // Built under an inactive holder, so nothing wakes before the copy is made.
        GameObject* holder = GameObject::Create("Holder");
        // Inactive before the form is put under it; the form would otherwise be active in the
        // scene while its fields are still unset.
        holder->SetActive(false);
        GameObject* go = GameObject::CreateWith<Engine::UI::RectTransform>(name);
        go->GetTransform()->SetParent(holder->GetTransform(), false);
        // This is the form's own stored state, separate from the holder's. With false, the copy
        // made from the template starts inactive too.
        go->SetActive(storedActive);
        auto* form = go->AddComponent<UILuaForm>();
        form->LuaName = luaName;
        form->_info = std::make_shared<UIFormInfo>();
        form->_info->UILayer = 1;
        go->AddComponent<UILuaFormShowHandler>();
        go->AddComponent<UILuaFormHidedHandler>();
        GameObject* button = GameObject::CreateWith<Engine::UI::RectTransform>("Login");
        button->GetTransform()->SetParent(go->GetTransform(), false);
        auto* trigger = button->AddComponent<UIButtonLuaEventTrigger>();
        trigger->_functionName = "onLogin";
        // The trigger refers to the form in the template by pointer. The first test calls the
        // trigger on the loaded form and expects the script's onLogin to answer, so this link has
        // to survive the copy.
        trigger->_luaForm = form;
        GameObject* toggle = GameObject::CreateWith<Engine::UI::RectTransform>("Remember");
        toggle->GetTransform()->SetParent(go->GetTransform(), false);
        toggle->AddComponent<Engine::UI::Toggle>();
        auto* tt = toggle->AddComponent<UIToggleLuaEventTrigger>();
        tt->_functionName = "onRemember";
        tt->_luaForm = form;
        // The name is used twice in the key: "Login" is stored under "ui/Login/Login". The prefab
        // is taken before the holder and the form below it are destroyed on the next line.
        assets->prefabs["ui/" + name + "/" + name] = Engine::Prefab::FromGameObject(go);
        Engine::Object::DestroyImmediate(holder);
    }

    // Copies the Lua list into C++ strings so that a test can compare it as a whole. Lua lists
    // start at 1, and the first nil ends the reading. A missing events table gives an empty list
    // instead of an error.
    Lines Events() {
        Lines out;
        auto t = _lua->Global()->Get<Engine::Lua::Table>("events");
        if (!t.IsAlive()) return out;
        for (int i = 1;; ++i) {
            auto v = t.Get<Engine::Lua::Value>(i);
            if (v.IsNil()) break;
            out.push_back(v.AsString());
        }
        return out;
    }

    // Each step is a thirtieth of a second, so Frames(2) advances the runtime by about 0.067 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            _runtime->Step(1.0f / 30.0f);
    }

    // The asset service shares this object, so AddTemplate may add prefabs after SetUp, as long as
    // that happens before the form is loaded.
    std::shared_ptr<FormTemplates> assets;
    // Not owned here: the component belongs to the "[UISystem]" object.
    UIManager* ui = nullptr;
};

TEST_F(UILuaFormTest, AScriptShowsLoginAndTheFormHearsEachStepInOrder) {
    UseScripts({{"game/ui/Login.lua", kLoginScript}, {"game/entry.lua", kEntryScript}});
    auto& lua = Started();
    AddTemplate("Login", "Login", true);
    lua.DoFile("entry");
    EXPECT_EQ(Events(),
              (Lines{"chunk true true false", "onLoaded", "onShowed", "onRefresh", "shown Login true"}));
    Frames(1);  // the layer's sorting pass changed the form's canvas: one more refresh
    EXPECT_EQ(Events().back(), "onRefresh");
    auto* form = dynamic_cast<UILuaForm*>(ui->FindForm("Login"));
    ASSERT_NE(form, nullptr);
    // A new table replaces the old one. The script looks events up by name at every call, so later
    // callbacks write into the new table and the expected list starts empty.
    lua.DoString("events = {}");
    // The trigger is called directly, without a pointer event, while the toggle below is driven
    // through its own state. Its new value reaches onRemember as isOn, hence "remember false".
    form->GetTransform()->Find("Login")->GetGameObject()->GetComponent<UIButtonLuaEventTrigger>()->Call();
    form->GetTransform()
        ->Find("Remember")
        ->GetGameObject()
        ->GetComponent<Engine::UI::Toggle>()
        ->SetIsOn(false);
    ui->HideForm("Login");
    Frames(1);
    EXPECT_EQ(Events(), (Lines{"login clicked", "remember false", "onHide"}));
    lua.DoString("events = {}");
    ui->ShowForm("Login");
    // The frame lets the callbacks of showing the form, with any refresh that follows, run before
    // the list is emptied again. Otherwise they would mix with those of unloading.
    Frames(1);
    lua.DoString("events = {}");
    ui->UnloadForm("Login");
    Frames(2);
    // Unloading a visible form gives onUnloaded before onHide, the reverse of what one might
    // expect. Scripts must not count on being hidden first.
    EXPECT_EQ(Events(), (Lines{"onUnloaded", "onHide"}));
    EXPECT_EQ(ui->FindForm("Login"), nullptr);
}

TEST_F(UILuaFormTest, ATemplateStoredInactiveStillGetsOnLoaded) {
    UseScripts({{"game/ui/Login.lua", kLoginScript}});
    auto& lua = Started();
    lua.DoString("events = {}");
    AddTemplate("Login", "Login", false);
    // Loading alone runs the chunk and onLoaded; onShowed and onRefresh wait for ShowForm.
    IUIForm* form = ui->LoadForm("Login");
    EXPECT_EQ(Events(), (Lines{"chunk true true false", "onLoaded"}));
    ui->LoadForm("Login");  // a second load step: onLoaded is gone
    // Still two lines, so the second load ran neither the chunk nor onLoaded again.
    EXPECT_EQ(Events().size(), 2u);
    ui->ShowForm(form);
    EXPECT_EQ(Events(), (Lines{"chunk true true false", "onLoaded", "onShowed", "onRefresh"}));
}

TEST_F(UILuaFormTest, LuaShutdownGivesEveryFormOnUnloadedEvenAfterOneFails) {
    UseScripts({{"game/ui/Login.lua", kLoginScript}, {"game/ui/Bad.lua", kBadScript}});
    auto& lua = Started();
    lua.DoString("events = {}");
    AddTemplate("Bad", "Bad", true);
    AddTemplate("Login", "Login", true);
    ui->ShowForm("Bad");
    auto* login = dynamic_cast<UILuaForm*>(ui->ShowForm("Login"));
    // The handle is taken while the state is open, and the subscriber reads through it during
    // shutdown. The lines are copied into C++ strings because the table cannot be read once Close
    // has finished.
    Engine::Lua::Table events = _lua->Global()->Get<Engine::Lua::Table>("events");
    std::vector<std::string> seen;
    auto id = _lua->OnUninit().Subscribe([&] {
        for (int i = 1;; ++i) {
            auto v = events.Get<Engine::Lua::Value>(i);
            if (v.IsNil()) break;
            seen.push_back(v.AsString());
        }
    });
    lua.Close();
    // The subscriber holds references to locals of this test, so it has to be removed before they
    // go out of scope.
    _lua->OnUninit().Unsubscribe(id);
    // Fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "onUnloaded");
    // After shutdown the form has let go of its script: LuaTable reports that with null, LuaRef by
    // throwing. Callers that may run this late should use the former.
    EXPECT_EQ(login->LuaTable(), nullptr);
    EXPECT_THROW(login->LuaRef(), std::runtime_error);
    login->Refresh();  // nothing held: does nothing
}

TEST_F(UILuaFormTest, EntitiesAreFoundByTheirCurrentKey) {
    // The registry is static, so entries left by earlier tests are removed first.
    UIEntitys::Clear();
    // The object is inactive while its key is set, so that the entity already has "btn" when
    // activation registers it.
    auto keyed = [](const std::string& name) {
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        go->AddComponent<UIEntity>()->_rawKey = "btn";
        go->SetActive(true);
        return go;
    };
    GameObject* a = keyed("A");
    GameObject* b = keyed("B");
    // Two active entities share the key "btn". The one activated last is found, and hiding it
    // brings the earlier one back instead of leaving the key empty.
    EXPECT_EQ(UIEntitys::GetEntity("btn"), b->GetTransform());
    b->SetActive(false);
    EXPECT_EQ(UIEntitys::GetEntity("btn"), a->GetTransform());
    // A recycled, active list item re-keyed from item_5 to item_9.
    GameObject* item = GameObject::Create("Item");
    auto* entity = item->AddComponent<DynamicUIEntity>();
    entity->_rawcommand = "item_{0}";
    // The index fills the placeholder: "item_{0}" with 5 gives "item_5". The change to 9 must also
    // drop the old key, or a recycled item would answer to both.
    entity->OnIndexChange(5);
    EXPECT_EQ(UIEntitys::GetEntity("item_5"), item->GetTransform());
    entity->OnIndexChange(9);
    EXPECT_EQ(UIEntitys::GetEntity("item_5"), nullptr);
    EXPECT_EQ(UIEntitys::GetEntity("item_9"), item->GetTransform());
    // Destroyed while active: still held until looked up.
    GameObject* c = GameObject::Create("C");
    auto* ce = c->AddComponent<InstanceUIEntity>();
    ce->_rawcommand = "hero_{0}";
    ce->OnNameChange("7");
    Engine::Object::DestroyImmediate(c);
    // The order of these three checks matters. HasEntity only reports the entry and leaves it in
    // place; GetEntity finds the object gone, returns null and removes the entry, so the last
    // HasEntity is false.
    EXPECT_TRUE(UIEntitys::HasEntity("hero_7"));
    EXPECT_EQ(UIEntitys::GetEntity("hero_7"), nullptr);
    EXPECT_FALSE(UIEntitys::HasEntity("hero_7"));
}
