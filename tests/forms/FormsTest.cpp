// The form system on a live UI root: layers, sorting slots, full-form stacks,
// form loading by name, dialog boxes from their pool, tips, the loading form and
// the wait overlay, driven frame by frame.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Serialization.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Render.h"
#include "engine/ui/Text.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "framework/pool/PrefabPoolManager.h"
#include "framework/timer/TimerHelper.h"
#include "framework/ui/UIDialogBox.h"
#include "framework/ui/UILodingForm.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UITipForm.h"
#include "tests/support/TemplateAssets.h"

using Engine::GameObject;
using namespace Framework::UI;
using Framework::Core::Global;
using Framework::Core::Services;

namespace {

// The log is one function-local static because the forms that write to it are made by the UI
// manager from prefabs and hold no link to the fixture. It outlives each test, so SetUp clears it,
// and a test may clear it midway to look at later notifications alone.
std::vector<std::string>& Events() {
    static std::vector<std::string> log;
    return log;
}

}  // namespace

// A form that writes every notification it gets.
class LoggingForm : public BaseUIForm,
                    public IUIFormLoadHandler,
                    public IUIFormShowedHandler,
                    public IUIFormHidedHandler,
                    public IUIFormUnloadHandler {
public:
    EMBER_COMPONENT(LoggingForm, "Tests.LoggingForm", EMBER_BASE(BaseUIForm));
    // The entry is built from the name at the moment of the call. Templates are created as "T", so
    // an expected "Bag.loaded" also proves that the form was given its name before it was told
    // that it is loaded.
    void OnLoaded() override { Events().push_back(Name() + ".loaded"); }
    void OnShowed() override { Events().push_back(Name() + ".showed"); }
    void OnHided() override { Events().push_back(Name() + ".hided"); }
    void OnUnload() override { Events().push_back(Name() + ".unload"); }
};

// An animation that lasts a given number of frames.
class FrameAmin : public Engine::MonoBehaviour, public IUIFormAmin {
public:
    int frames = 3;
    // FormTemplate sets this number on the template object before the prefab is made, so the value
    // has to travel through the prefab to the forms made from it.
    EMBER_COMPONENT(FrameAmin, "Tests.FrameAmin", EMBER_FIELD(frames));
    // The argument is ignored, so opening and closing take the same time. Each pass of the loop
    // suspends for one frame: 3 means three waits, while 0 finishes without waiting at all.
    Engine::Routine Play(std::string) override {
        for (int i = 0; i < frames; ++i)
            co_await Engine::WaitForFrame{};
    }
};

// Has no behaviour of its own; it is just the component that Global::Init is given, on an object
// that has to outlive scene loads.
class Host : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(Host, "Tests.FormsHost");
};

namespace {

using Templates = TestSupport::TemplateAssets;

// The new object becomes the last child of its parent. Tests that count sorting slots rely on
// this: children added in a loop get sibling indices in loop order. It is made with a
// RectTransform, which the tip template later casts to.
GameObject* Child(GameObject* parent, const std::string& name) {
    GameObject* go = GameObject::CreateWith<Engine::UI::RectTransform>(name);
    go->GetTransform()->SetParent(parent->GetTransform(), false);
    return go;
}

// Builds a live object, takes a prefab from it and destroys the original. The layer is passed on
// unchecked, so that a record with a layer that does not exist can be made. With animFrames at 0
// no animation component is added, and such a form reaches Showed within the ShowForm call.
std::shared_ptr<Engine::Prefab> FormTemplate(int layer, bool autoTop, bool full, int animFrames = 0) {
    GameObject* go = GameObject::CreateWith<Engine::UI::RectTransform>("T");
    auto* form = go->AddComponent<LoggingForm>();
    form->_info = std::make_shared<UIFormInfo>();
    form->_info->UILayer = layer;
    form->_info->IsAutoTop = autoTop;
    form->_info->IsFullForm = full;
    if (animFrames > 0) go->AddComponent<FrameAmin>()->frames = animFrames;
    auto prefab = Engine::Prefab::FromGameObject(go);
    // Destroyed at once rather than at the end of the frame: tests call ShowForm straight after
    // building their templates, with no frame in between, so a delayed destroy would leave the
    // original in the scene next to its copies.
    Engine::Object::DestroyImmediate(go);
    return prefab;
}

}  // namespace

class FormsTest : public ::testing::Test {
protected:
    // The order matters: the log and the time scale are reset, then Global and the asset and pool
    // services are set up, then the UI root is built while inactive, and the manager is registered
    // as a service last, once it is active and has its references.
    void SetUp() override {
        Events().clear();
        // The time scale is shared by the whole process and one of the tip tests sets it to 0, so
        // each test starts from 1 whatever ran before it.
        Engine::Time::SetTimeScale(1);
        GameObject* hostGo = GameObject::Create("Host");
        Engine::Object::DontDestroyOnLoad(hostGo);
        Global::Init(nullptr, hostGo->AddComponent<Host>(), nullptr, {});
        assets = std::make_shared<Templates>();
        Services::AddService<Framework::Asset::IAssetManager>(assets);
        pools = std::make_shared<Framework::Pool::PrefabPoolManager>();
        Services::AddService<Framework::Pool::IPrefabPoolManager>(pools);

        root = GameObject::Create("[UISystem]");
        Engine::Object::DontDestroyOnLoad(root);
        // Kept inactive while it is put together. The manager component is added before its
        // canvas, overlay and template references are filled in, so its start-up must wait until
        // SetActive(true) below, when all five are in place.
        root->SetActive(false);
        root->AddComponent<Engine::UI::Camera>();
        GameObject* canvas = Child(root, "Canvas");
        auto* mainCanvas = canvas->AddComponent<Engine::UI::Canvas>();
        Child(root, "[EventSystem]")->AddComponent<Engine::UI::EventSystem>();
        GameObject* wait = Child(canvas, "Wait");
        auto* group = wait->AddComponent<Engine::UI::CanvasGroup>();
        auto* img = wait->AddComponent<Engine::UI::Image>();
        GameObject* dialog = MakeDialogTemplate(root);
        GameObject* loding = MakeLodingTemplate(root);
        ui = root->AddComponent<UIManager>();
        ui->_mainCanvas = mainCanvas;
        ui->_waitPanle = group;
        ui->_img = img;
        ui->_dialogBox = dialog;
        ui->_lodingForm = loding;
        root->SetActive(true);
        Services::AddService<IUIManager>(ui);
    }

    void TearDown() override {
        // Services are removed before Global is cleared, so that what they do while closing down
        // still finds the state that Global holds.
        Services::ClearAllServices();
        Global::ClearAll();
    }

    GameObject* MakeDialogTemplate(GameObject* parent) {
        GameObject* go = Child(parent, "DialogBox");
        // Switched off through its own flag, so it stays off when SetUp activates the root above
        // it and acts purely as a template for the boxes.
        go->SetActive(false);
        auto* box = go->AddComponent<UIDialogBox>();
        box->_info = std::make_shared<UIFormInfo>();
        box->_info->UILayer = 3;
        box->_titleUI = Child(go, "Title")->AddComponent<Engine::UI::Text>();
        box->_dialogBoxText = Child(go, "Text")->AddComponent<Engine::UI::Text>();
        // Buttons, caption texts and default captions are parallel lists: index i in each
        // describes slot i, so they must be filled together. Three slots are made, which is why
        // four captions are refused in the argument test.
        for (int i = 0; i < 3; ++i) {
            GameObject* b = Child(go, "Button" + std::to_string(i));
            box->_buttons.emplace_back(b->AddComponent<Engine::UI::Button>());
            box->_buttonTitles.emplace_back(Child(b, "Caption")->AddComponent<Engine::UI::Text>());
            box->_defaultTitles.push_back(i == 0 ? "确定" : i == 1 ? "取消" : "其他");
        }
        return go;
    }

    GameObject* MakeLodingTemplate(GameObject* parent) {
        GameObject* go = Child(parent, "LodingTemplate");
        go->SetActive(false);
        auto* form = go->AddComponent<UILodingForm>();
        form->_info = std::make_shared<UIFormInfo>();
        form->_info->UILayer = 4;
        // Pass 0 builds "Progress1" for _progressUI1 and pass 1 builds "Progress2" for
        // _progressUI2; the conditional at the end of the loop picks the member that is assigned.
        // Slider and percent text are wired here because the form reaches them through these
        // fields.
        for (int i = 0; i < 2; ++i) {
            GameObject* p = Child(go, "Progress" + std::to_string(i + 1));
            auto* progress = p->AddComponent<ProgressUI>();
            progress->_progressBarUI = p->AddComponent<Engine::UI::Slider>();
            progress->_progressTestUI = Child(p, "Percent")->AddComponent<Engine::UI::Text>();
            (i == 0 ? form->_progressUI1 : form->_progressUI2) = progress;
        }
        form->_titleUI = Child(go, "Title")->AddComponent<Engine::UI::Text>();
        form->_textUI = Child(go, "Text")->AddComponent<Engine::UI::Text>();
        return go;
    }

    // Counts frames, not time: each is 1/30 s, so Frames(8) is about 0.27 s. Tests that depend on
    // seconds call runtime.Step with their own step instead.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime.Step(1.0f / 30.0f);
    }

    // Declared first, so it is built before the members below and destroyed after them: the pool
    // and the assets are released while the runtime still exists.
    Engine::Runtime runtime;
    std::shared_ptr<Templates> assets;
    std::shared_ptr<Framework::Pool::PrefabPoolManager> pools;
    // This pointer and the next are not owned by the fixture. Removing the manager service tears
    // the UI root down, and neither may be used after that.
    GameObject* root = nullptr;
    UIManager* ui = nullptr;
};

// Bases lie 200 apart, giving 0, 200, 400, 600 and 800, and the first two layers are the ones that
// stack full forms. The tests below take their expected sorting orders from these numbers.
TEST_F(FormsTest, FiveLayersSitAtSiblingsZeroToFourWithTheirBaseOrders) {
    const char* names[] = {"[BOTTOM]", "[DEFAULT]", "[ANIMATE]", "[SYSTEM]", "[TOP]"};
    for (int i = 0; i < 5; ++i) {
        UILayer* layer = ui->Layer(i);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->Name(), names[i]);
        EXPECT_EQ(layer->GetTransform()->GetSiblingIndex(), i);
        EXPECT_EQ(layer->SortingOrder, i * 200);
        EXPECT_EQ(layer->IsStackLayer, i < 2);
        EXPECT_EQ(layer->GetTransform()->Parent(), ui->MainCanvas());
    }
    // Both results fit 9 * height / width: 9 * 1080 / 1920 = 5.0625 and 9 * 1000 / 2000 = 4.5.
    EXPECT_FLOAT_EQ(UIManager::CameraSizeFor(1920, 1080), 5.0625f);
    EXPECT_FLOAT_EQ(UIManager::CameraSizeFor(2000, 1000), 4.5f);
}

// A form's order is the layer's base plus 10 for each sibling index, and renderers inside it lie 5
// above. On layer 1 the form at index 1 gets 200 + 10 = 210 and its renderer 215; index 2 gives
// 220 and 225.
TEST_F(FormsTest, SortingOrdersPerSlotAtTheEndOfTheFrameRenderersOneFrameApart) {
    UILayer* layer = ui->Layer(1);
    std::vector<LoggingForm*> forms;
    for (int i = 0; i < 3; ++i) {
        GameObject* go = Child(layer->GetGameObject(), "F" + std::to_string(i));
        forms.push_back(go->AddComponent<LoggingForm>());
        Child(go, "R")->AddComponent<Engine::UI::MeshRenderer>();
    }
    // The inactive form is given no canvas but still takes up index 0, so F1 stays at 210 instead
    // of moving down to 200.
    forms[0]->GetGameObject()->SetActive(false);
    Child(layer->GetGameObject(), "Foreign");  // no form: skipped, keeps its slot
    layer->SetAllSortingOrder();
    EXPECT_EQ(forms[1]->GetComponent<Engine::UI::Canvas>(), nullptr);  // not before the end of the frame
    Frames(1);
    auto order = [](LoggingForm* f) { return f->GetComponent<Engine::UI::Canvas>()->SortingOrder(); };
    auto rorder = [](LoggingForm* f) {
        return f->GetComponentInChildren<Engine::UI::Renderer>(true)->SortingOrder();
    };
    EXPECT_EQ(forms[0]->GetComponent<Engine::UI::Canvas>(), nullptr);
    EXPECT_EQ(order(forms[1]), 210);
    EXPECT_EQ(rorder(forms[1]), 215);
    EXPECT_EQ(order(forms[2]), 220);
    EXPECT_EQ(rorder(forms[2]), 225);
    EXPECT_TRUE(forms[1]->GetComponent<Engine::UI::Canvas>()->OverrideSorting());
    // Neither the canvas nor the raycaster was on the form when it was made above; the sorting
    // pass adds both.
    EXPECT_NE(forms[1]->GetComponent<Engine::UI::GraphicRaycaster>(), nullptr);
}

// With 10 per slot a layer has room for twenty forms: index 19 gives base + 190, and index 20
// gives base + 200, the next layer's base. So the last form gets 400 + 200 = 600 on layer 2 and
// 200 + 200 = 400 on layer 1.
TEST_F(FormsTest, TheTwentyFirstFormOfALayerReachesTheNextLayersBase) {
    UILayer* layer = ui->Layer(2);
    LoggingForm* last = nullptr;
    for (int i = 0; i < 21; ++i)
        last = Child(layer->GetGameObject(), "F" + std::to_string(i))->AddComponent<LoggingForm>();
    layer->SetAllSortingOrder();
    Frames(1);
    EXPECT_EQ(last->GetComponent<Engine::UI::Canvas>()->SortingOrder(), 600);
    UILayer* def = ui->Layer(1);
    for (int i = 0; i < 21; ++i)
        last = Child(def->GetGameObject(), "G" + std::to_string(i))->AddComponent<LoggingForm>();
    def->SetAllSortingOrder();
    Frames(1);
    EXPECT_EQ(last->GetComponent<Engine::UI::Canvas>()->SortingOrder(), 400);
}

// A name without a slash is doubled into folder and file, "Bag" to "ui/Bag/Bag", while "Shop/Main"
// is used as it stands below "ui/". The form keeps the name as it was asked for, and later
// look-ups go by that name.
TEST_F(FormsTest, LoadFormByNameUsesTheUiFolderAndNamesTheForm) {
    assets->prefabs["ui/Bag/Bag"] = FormTemplate(2, false, false);
    assets->prefabs["ui/Shop/Main"] = FormTemplate(2, false, false);
    IUIForm* bag = ui->LoadForm("Bag");
    IUIForm* shop = ui->LoadForm("Shop/Main");
    EXPECT_EQ(bag->Name(), "Bag");
    EXPECT_EQ(shop->Name(), "Shop/Main");
    // Compared before "Bag" is asked for again, so the list holds exactly one request for each
    // form, in call order.
    EXPECT_EQ(assets->calls, (std::vector<std::string>{"ui/Bag/Bag cached", "ui/Shop/Main cached"}));
    EXPECT_EQ(ui->LoadForm("Bag"), bag);  // found again, loaded once more (never shown)
    EXPECT_EQ(Events(), (std::vector<std::string>{"Bag.loaded", "Shop/Main.loaded", "Bag.loaded"}));
    EXPECT_THROW(ui->LoadForm("Missing"), std::runtime_error);
}

// These forms have no animation, so ShowForm returns with the form already Showed. HideForm just
// starts the hiding: the state is Hideing until a frame has run, and code that needs the form gone
// must wait for that frame.
TEST_F(FormsTest, ShowReachesShowedInTheSameFrameAndHideTakesOneFrame) {
    assets->prefabs["ui/Bag/Bag"] = FormTemplate(2, false, false);
    IUIForm* bag = ui->ShowForm("Bag");
    EXPECT_EQ(bag->State(), UIFormState::Showed);
    EXPECT_EQ(ui->FindForm("Bag"), bag);
    ui->HideForm("Bag");
    EXPECT_EQ(bag->State(), UIFormState::Hideing);
    Frames(1);
    EXPECT_EQ(bag->State(), UIFormState::Hided);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Bag.loaded", "Bag.showed", "Bag.hided"}));
    ui->ShowForm("Bag");  // reused: no second load
    EXPECT_EQ(Events().back(), "Bag.showed");
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "Bag.loaded"), 1);
}

// Showing B covers A, and hiding B brings A back within the same call, although B itself needs one
// more frame to become Hided. So for a moment A is Showed and current while B is still on its way
// out.
TEST_F(FormsTest, FullFormsStackOnLayerOneWithCurrentAtEachStep) {
    assets->prefabs["ui/A/A"] = FormTemplate(1, true, true);
    assets->prefabs["ui/B/B"] = FormTemplate(1, true, true);
    IUIForm* a = ui->ShowForm("A");
    EXPECT_EQ(ui->Current(), a);
    IUIForm* b = ui->ShowForm("B");
    EXPECT_EQ(ui->Current(), b);
    Frames(1);
    EXPECT_EQ(a->State(), UIFormState::Hided);
    EXPECT_EQ(b->State(), UIFormState::Showed);
    ui->HideForm(b);
    EXPECT_EQ(ui->Current(), a);
    EXPECT_EQ(a->State(), UIFormState::Showed);
    Frames(1);
    EXPECT_EQ(b->State(), UIFormState::Hided);
    // Hiding the only full form leaves no current form, and it stays hidden later.
    ui->HideForm(a);
    EXPECT_EQ(ui->Current(), nullptr);
    Frames(1);
    assets->prefabs["ui/C/C"] = FormTemplate(1, true, true);
    IUIForm* c = ui->ShowForm("C");
    Frames(1);
    ui->HideForm(c);
    // A was hidden by request, not covered by C, so it is no longer in the stack and hiding C must
    // not bring it back. The frames give a mistaken re-show time to appear.
    Frames(2);
    EXPECT_EQ(ui->Current(), nullptr);
    EXPECT_EQ(a->State(), UIFormState::Hided);
}

// Stacking depends on the layer as well as on the full-form flag. Layer 2 is not a stack layer, so
// A stays Showed under B and no current form is recorded, even though both records say full.
TEST_F(FormsTest, FullFormsOnANonStackLayerHideNothing) {
    assets->prefabs["ui/A/A"] = FormTemplate(2, true, true);
    assets->prefabs["ui/B/B"] = FormTemplate(2, true, true);
    IUIForm* a = ui->ShowForm("A");
    IUIForm* b = ui->ShowForm("B");
    Frames(1);
    EXPECT_EQ(a->State(), UIFormState::Showed);
    ui->HideForm(b);
    Frames(1);
    EXPECT_EQ(ui->Current(), nullptr);
    EXPECT_EQ(a->State(), UIFormState::Showed);
}

// The animation lasts three frames, so a request can arrive while the opposite one is still
// running. The later request wins, and the overtaken one must not send its final notification.
TEST_F(FormsTest, ShowAndHideRacesDecidedByTheState) {
    assets->prefabs["ui/A/A"] = FormTemplate(2, false, false, 3);
    IUIForm* a = ui->ShowForm("A");
    ui->HideForm(a);
    Frames(8);
    EXPECT_EQ(a->State(), UIFormState::Hided);
    // There is no "A.showed": the hide came in before the opening animation ended. Eight frames
    // leave room for three frames of opening and three of closing.
    EXPECT_EQ(Events(), (std::vector<std::string>{"A.loaded", "A.hided"}));
    Events().clear();
    ui->ShowForm(a);
    Frames(5);
    ASSERT_EQ(a->State(), UIFormState::Showed);
    ui->HideForm(a);
    Frames(2);  // close animation running
    // Two of the three closing frames have run, so the form is still Hideing. Showing it now must
    // cancel the pending end of the hide; otherwise the form would vanish after the new show and
    // "A.hided" would be logged.
    ui->ShowForm(a);
    Frames(8);
    EXPECT_EQ(a->State(), UIFormState::Showed);
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "A.hided"), 0);
}

// A bad layer is handled by where it comes from. The 9 in the record is tolerated and the form
// lands on layer 1, while the 7 passed by the caller throws, even though the form is already
// loaded.
TEST_F(FormsTest, RecordLayerOutOfRangeFallsBackAndExplicitLayerIsAnError) {
    assets->prefabs["ui/Odd/Odd"] = FormTemplate(9, false, false);
    IUIForm* odd = ui->ShowForm("Odd");
    EXPECT_EQ(dynamic_cast<BaseUIForm*>(odd)->GetTransform()->Parent(), ui->Layer(1)->GetTransform());
    EXPECT_THROW(ui->ShowForm("Odd", 7), std::out_of_range);
}

TEST_F(FormsTest, CloseSendsUnloadThenHidesAndDestroys) {
    assets->prefabs["ui/A/A"] = FormTemplate(2, false, false);
    IUIForm* a = ui->ShowForm("A");
    // The Ref turns false once the form is destroyed, whereas the plain pointer a would be left
    // dangling. It has to be taken while the form is alive.
    Engine::Ref<BaseUIForm> ref(dynamic_cast<BaseUIForm*>(a));
    ui->UnloadForm("A");
    ui->UnloadForm(a);  // ignored
    Frames(2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Events(), (std::vector<std::string>{"A.loaded", "A.showed", "A.unload", "A.hided"}));
    EXPECT_EQ(ui->FindForm("A"), nullptr);
}

TEST_F(FormsTest, UnloadAllFormsClosesTheLoadingFormAndKeepsDialogs) {
    // Asking for the loading form here also makes sure that it exists before everything is
    // unloaded; without that, the null check at the end would prove nothing.
    ASSERT_NE(ui->LodingForm(), nullptr);
    IDialogBox* box = DialogBoxHelper::Show("t", "x", DialogCallback{});
    ui->UnloadAllForms();
    Frames(2);
    EXPECT_EQ(ui->LodingForm(), nullptr);
    EXPECT_EQ(box->State(), UIFormState::Showed);
}

// Two captions with one callback fill slots 0 and 1 and switch slot 2 off. Pressing slot 0 runs
// the callback with true and begins the hide in the same call; one frame later the box is Hided
// and back below the pool root.
TEST_F(FormsTest, DialogTwoCaptionsOnThreeSlotsClickHidesCallsBackAndPools) {
    bool answer = false;
    int calls = 0;
    IDialogBox* box = DialogBoxHelper::Show("标题", "内容", "好", "", [&](bool v) {
        answer = v;
        ++calls;
    });
    auto* d = dynamic_cast<UIDialogBox*>(box);
    // The counter has already moved on when the box is returned, so the number in the name is the
    // count minus one.
    EXPECT_EQ(d->Name(), "[DIALOG:" + std::to_string(UIManager::DialogBoxCount() - 1) + "]");
    EXPECT_TRUE(d->Slot(0).ButtonUI->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(d->Slot(1).ButtonUI->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(d->Slot(2).ButtonUI->GetGameObject()->ActiveSelf());
    EXPECT_EQ(d->Slot(0).TitleUI->GetText(), "好");
    EXPECT_EQ(d->Slot(1).TitleUI->GetText(), "取消");  // empty caption: the default
    EXPECT_EQ(box->State(), UIFormState::Showed);
    d->Slot(0).ButtonUI->Press();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(answer);
    EXPECT_EQ(box->State(), UIFormState::Hideing);
    Frames(1);
    EXPECT_EQ(box->State(), UIFormState::Hided);
    EXPECT_EQ(d->GetTransform()->Parent(), ui->DialogPoolRoot());
    // Read before the box is taken again, because taking it raises the count. The same object
    // comes back under a new number, so a box's name does not identify the object over time.
    int before = UIManager::DialogBoxCount();
    IDialogBox* again = ui->GetDialogBox();
    EXPECT_EQ(again, box);
    EXPECT_EQ(again->Name(), "[DIALOG:" + std::to_string(before) + "]");
}

TEST_F(FormsTest, DialogArgumentErrorsAndTheBoxGoesBack) {
    struct Case {
        std::vector<std::string> titles;
        std::size_t callbacks;
        const char* error;
    };
    // The first case has two captions for one callback, the others have matching counts that are
    // out of range: zero, and four for three slots. The two kinds of mistake carry different
    // messages.
    const Case cases[] = {
        {{"a", "b"}, 1, "标题和回调的数量不对称"},
        {{}, 0, "标题和回调的数量不对"},
        {{"a", "b", "c", "d"}, 4, "标题和回调的数量不对"},
    };
    for (const auto& c : cases) {
        // The callbacks are empty. That is enough, since the counts are checked and the call
        // throws before a callback could be run.
        std::vector<DialogCallback> cbs(c.callbacks);
        try {
            DialogBoxHelper::ShowWith("t", "x", &c.titles, cbs);
            ADD_FAILURE() << c.error;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    IDialogBox* box = ui->GetDialogBox();
    EXPECT_THROW(box->SetButton(nullptr, nullptr), std::invalid_argument);
    try {
        // Called a second time because EXPECT_THROW keeps the exception to itself, and the message
        // has to be read too. A null list has its own message, different from that of an empty
        // list.
        box->SetButton(nullptr, nullptr);
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "标题或回调不能为空");
    }
    // The boxes of the failed calls went back to the pool: one box was ever made.
    auto* d = dynamic_cast<UIDialogBox*>(box);
    // A box sits on layer 3, the layer in its record, as soon as it is handed out; it has not been
    // shown here.
    EXPECT_EQ(d->GetTransform()->Parent(), ui->Layer(3)->GetTransform());
}

TEST_F(FormsTest, DialogBoxesSurviveASceneLoad) {
    IDialogBox* box = DialogBoxHelper::Show("t", "x", DialogCallback{});
    // Pressing a button hides the box, and the frame after it lets the box return to the pool, so
    // it is the pooled, idle box that has to live through the scene load.
    dynamic_cast<UIDialogBox*>(box)->Slot(0).ButtonUI->Press();
    Frames(1);
    runtime.LoadScene();
    Frames(1);
    IDialogBox* next = ui->GetDialogBox();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next, box);
    EXPECT_NE(dynamic_cast<UIDialogBox*>(next)->GetGameObject(), nullptr);
}

TEST_F(FormsTest, LoadingFormPercentTextAndReset) {
    auto* form = dynamic_cast<UILodingForm*>(ui->LodingForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Name(), "LodingForm");
    form->SetProgress1(0.375f);
    EXPECT_EQ(form->_progressUI1->_progressTestUI->GetText(), "37.50%");
    // A marker written behind the form's back: if setting an equal value renewed the text, the "x"
    // would be replaced by "37.50%" again.
    form->_progressUI1->_progressTestUI->SetText("x");
    form->SetProgress1(0.375f);  // same value: the text is not renewed
    EXPECT_EQ(form->_progressUI1->_progressTestUI->GetText(), "x");
    form->SetTitle("T");
    // Show clears the title and the progress, so values set before it are lost. Callers have to
    // show the form first and fill it in afterwards.
    form->Show();
    EXPECT_EQ(form->Title(), "");
    EXPECT_FLOAT_EQ(form->Progress1(), 0);
    EXPECT_EQ(ui->FindForm("LodingForm"), form);
}

TEST_F(FormsTest, WaitOverlayFadesInAfterAPauseAndResetsAtOnce) {
    ui->Wait(true, true);
    auto* group = ui->_waitPanle.Get();
    auto material = ui->WaitMaterial();
    ASSERT_TRUE(material);
    EXPECT_TRUE(ui->_img->RaycastTarget());
    EXPECT_TRUE(group->GetGameObject()->ActiveSelf());
    auto stepTo = [&](float t) {
        // The tolerance keeps float rounding from costing a step: twelve steps of 0.05 may add up
        // to a hair less than 0.6, and a plain comparison would then run a thirteenth.
        while (Engine::Time::GetTime() < t - 1e-4f)
            runtime.Step(0.05f);
    };
    float start = Engine::Time::GetTime();
    // Still inside the pause before the fade, so a wait that ends quickly would not have shown
    // anything on the screen.
    stepTo(start + 0.05f);
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
    EXPECT_FLOAT_EQ(material->GetFloat("_BlurSize"), 0);
    stepTo(start + 0.6f);
    float mid = group->Alpha();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 0.5f);  // cubic ease-in: slow at first
    EXPECT_NEAR(material->GetFloat("_BlurSize"), mid, 1e-3);
    stepTo(start + 1.2f);
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
    // The colour is darkened from 1 to 0.5 while alpha and blur rise from 0 to 1. Switching the
    // overlay off puts all three back without a frame in between, although animation is asked for
    // there as well.
    EXPECT_NEAR(material->GetColor("_Color").r, 0.5f, 1e-3);
    ui->Wait(false, true);
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
    EXPECT_FLOAT_EQ(material->GetFloat("_BlurSize"), 0);
    EXPECT_FLOAT_EQ(material->GetColor("_Color").r, 1);
    EXPECT_FALSE(ui->_img->RaycastTarget());
    EXPECT_FALSE(group->GetGameObject()->ActiveSelf());
    // Without animation the overlay is at full alpha when the call returns, with no frame run.
    ui->Wait(true, false);
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
}

class TipsTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        ::Timer::TimerHelper::Init();
        GameObject* holder = GameObject::Create("Holder");
        // The holder is switched off, not the tip. The tip's component therefore does not start
        // before its fields are set, while its own active flag stays on and goes into the prefab.
        holder->SetActive(false);
        GameObject* go = Child(holder, "TipsForm");
        auto* tip = go->AddComponent<Framework::Tip::UITipForm>();
        tip->_info = std::make_shared<UIFormInfo>();
        tip->_info->UILayer = 4;
        tip->_tipsText = Child(go, "Text")->AddComponent<Engine::UI::Text>();
        tip->_bodyRect = dynamic_cast<Engine::UI::RectTransform*>(Child(go, "Body")->GetTransform());
        tipTemplate = Engine::Prefab::FromGameObject(go);
        Engine::Object::DestroyImmediate(holder);
        // Each call gives a new copy of the template, or null for any other path. The lambda reads
        // tipTemplate through the fixture at the time of the call, so the template must be kept
        // for as long as the pool may load.
        pools->SetPrefabLoader([this](const std::string& path) -> GameObject* {
            return path == "ui/TipsForm/TipsForm" ? Engine::Object::Instantiate(tipTemplate) : nullptr;
        });
        tips = std::make_shared<Framework::Tip::TipManager>();
    }
    void TearDown() override {
        // The tip manager is closed before the base fixture removes the services, since it works
        // through the UI manager found there.
        tips->Uninit();
        FormsTest::TearDown();
    }
    std::vector<Framework::Tip::UITipForm*> Shown() {
        std::vector<Framework::Tip::UITipForm*> out;
        for (auto* t : GameObject::FindObjectsOfType<Framework::Tip::UITipForm>(true))
            if (t->IsShow()) out.push_back(t);
        return out;
    }
    std::shared_ptr<Engine::Prefab> tipTemplate;
    std::shared_ptr<Framework::Tip::TipManager> tips;
};

// Each new tip pushes the older ones up by 60, so the newest is at 0. Top() leads from a tip to
// the one shown before it: c, then b, then a.
TEST_F(TipsTest, ThreeTipsStackAtZeroSixtyAndOneTwenty) {
    tips->Show(std::vector<std::string>{"a", "b", "c"});
    for (int i = 0; i < 40; ++i)
        runtime.Step(0.02f);  // 0.8 s: all three shown 0.2 s apart, their 0.2 s moves done, none timed out
    auto* newest = dynamic_cast<Framework::Tip::UITipForm*>(tips->CurrentTip());
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->Str(), "c");
    auto* middle = dynamic_cast<Framework::Tip::UITipForm*>(newest->Top());
    ASSERT_NE(middle, nullptr);
    auto* oldest = dynamic_cast<Framework::Tip::UITipForm*>(middle->Top());
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->Str(), "a");
    EXPECT_FLOAT_EQ(newest->PosY(), 0);
    EXPECT_FLOAT_EQ(middle->PosY(), 60);
    EXPECT_FLOAT_EQ(oldest->PosY(), 120);
}

TEST_F(TipsTest, ASixthTipHidesTheOldestAndTipsHideAfterOneSecondOfRealTime) {
    Engine::Time::SetTimeScale(0);
    // Game time stands still: the 0.2 s pauses of the queue never end, so each
    // tip is asked for by hand, as the routine would.
    std::vector<ITipForm*> made;
    ITipForm* previous = nullptr;
    for (int i = 0; i < 6; ++i) {
        ITipForm* tip = ui->GetShowTip();
        tip->SetStr("t" + std::to_string(i));
        // A tip is linked to its predecessor in both directions before it is shown, because
        // showing it has to reach the older tips through the chain, up to the one that is pushed
        // out. The first tip has no predecessor.
        if (previous) {
            tip->SetTop(previous);
            previous->SetBotton(tip);
        }
        tip->Show();
        made.push_back(tip);
        previous = tip;
    }
    EXPECT_EQ(made[0]->State(), UIFormState::Hideing);  // pushed out by the sixth
    runtime.Step(0.1f);
    EXPECT_EQ(made[0]->State(), UIFormState::Hided);
    EXPECT_EQ(made[5]->State(), UIFormState::Showed);
    // Together with the step above this makes 0.1 + 8 * 0.1 = 0.9 s, just short of the one-second
    // limit. The three steps that follow reach 1.2 s, which leaves time for the hide to finish
    // too.
    for (int i = 0; i < 8; ++i)
        runtime.Step(0.1f);  // 0.9 s of real time
    EXPECT_EQ(made[5]->State(), UIFormState::Showed);
    for (int i = 0; i < 3; ++i)
        runtime.Step(0.1f);
    EXPECT_EQ(made[5]->State(), UIFormState::Hided);
    Engine::Time::SetTimeScale(1);
}

// The first timer would end at 1.0 s. The tip is shown again at 0.6 s, so at 1.2 s the old end has
// passed but the new one, at 1.6 s, has not. At 1.8 s the new timer has run out, and one more
// frame finishes the hide.
TEST_F(TipsTest, AReusedTipIsNotHiddenByTheTimerOfItsEarlierShowing) {
    ITipForm* first = ui->GetShowTip();
    first->Show();
    runtime.Step(0.5f);  // its 1 s timer runs
    first->Hide();
    runtime.Step(0.1f);
    ASSERT_EQ(first->State(), UIFormState::Hided);
    ITipForm* again = ui->GetShowTip();
    ASSERT_EQ(again, first);  // handed out again by the pool
    again->Show();
    runtime.Step(0.6f);  // past the old timer's end
    EXPECT_EQ(again->State(), UIFormState::Showed);
    runtime.Step(0.6f);
    runtime.Step(0.1f);
    EXPECT_EQ(again->State(), UIFormState::Hided);
}

TEST_F(TipsTest, WithoutAUiManagerTheMessagesAreDropped) {
    Services::RemoveServices<IUIManager>();  // its Uninit tears the UI root down
    tips->Show("x");
    // Longer than the queue's 0.2 s pause, so the routine has had its turn. It must empty the
    // queue and close rather than keep the message for a manager that may come later.
    runtime.Step(0.3f);
    EXPECT_FALSE(tips->IsOpen());
    EXPECT_EQ(tips->Queued(), 0u);
}

// The forms are loaded but not shown, so the comparison takes the layer from the record and not
// from where the form hangs. On equal layers the sibling index decides, which here is the order of
// loading.
TEST_F(FormsTest, CompareOrdersByRecordLayerThenSiblingAndRejectsNonForms) {
    assets->prefabs["ui/One/One"] = FormTemplate(1, false, false);
    assets->prefabs["ui/Three/Three"] = FormTemplate(3, false, false);
    assets->prefabs["ui/OneB/OneB"] = FormTemplate(1, false, false);
    IUIForm* one = ui->LoadForm("One");
    IUIForm* three = ui->LoadForm("Three");
    IUIForm* oneB = ui->LoadForm("OneB");
    EXPECT_EQ(BaseUIForm::Compare(one, three), -1);
    EXPECT_EQ(BaseUIForm::Compare(three, one), 1);
    EXPECT_EQ(BaseUIForm::Compare(one, oneB), -1);  // same layer: sibling order
    EXPECT_EQ(BaseUIForm::Compare(one, one), 0);
    EXPECT_THROW(BaseUIForm::Compare(one, nullptr), std::invalid_argument);
}

TEST_F(FormsTest, ToTopBeforeAnyShowDoesNothingAndAfterAShowReappliesTheOrders) {
    assets->prefabs["ui/A/A"] = FormTemplate(2, false, false);
    assets->prefabs["ui/B/B"] = FormTemplate(2, false, false);
    auto* a = dynamic_cast<BaseUIForm*>(ui->LoadForm("A"));
    a->ToTop();  // no layer yet: nothing
    ui->ShowForm(a);
    ui->ShowForm("B");
    Frames(1);
    EXPECT_EQ(a->GetComponent<Engine::UI::Canvas>()->SortingOrder(), 400);
    // A moves from sibling index 0 to 1, behind B, so its order goes from 400 to 400 + 10 = 410.
    // As with any sorting pass, the number is in place after a frame.
    a->ToTop();
    Frames(1);
    EXPECT_EQ(a->GetComponent<Engine::UI::Canvas>()->SortingOrder(), 410);
}

TEST_F(TipsTest, TwoTipsOfOneFrameShareANameAndHidingOneKeepsTheOther) {
    ITipForm* a = ui->GetShowTip();
    ITipForm* b = ui->GetShowTip();
    ASSERT_NE(a, b);
    EXPECT_EQ(a->Name(), b->Name());
    a->Show();
    b->Show();
    // The second tip has taken over the entry for the shared name. When A is hidden, the manager
    // must check that the entry really is A before removing it; removing by name alone would lose
    // B.
    EXPECT_EQ(ui->FindForm(b->Name()), b);
    a->Hide();
    runtime.Step(0.05f);
    EXPECT_EQ(ui->FindForm(b->Name()), b);
}
