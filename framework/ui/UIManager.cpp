/*
 * Builds the UI tree at startup and moves forms through it: a name becomes a template path, the
 * loaded object is parented to one of five layers, and routines show, hide and destroy it. The
 * form's state ties the routines together: DoShow and DoHide check it again once the animations
 * end, so a routine overtaken by a newer request stops quietly. Full forms that go to the top are
 * stacked by their layer, so hiding one brings back the form it covered. Dialog boxes and tips
 * come from pools and are hidden instead of destroyed. Awake must run before forms are loaded,
 * since it creates the layers.
 */
#include "framework/ui/UIManager.h"

#include <algorithm>
#include <stdexcept>

#include "api/asset/IAssetManager.h"
#include "api/pool/IPrefabPoolManager.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tween/Ease.h"
#include "engine/ui/RectTransform.h"
#include "framework/config/AppConst.h"
#include "framework/core/Global.h"
#include "framework/pool/PrefabPool.h"
#include "framework/ui/UIDialogBox.h"
#include "framework/ui/UILodingForm.h"
#include "framework/ui/UITipForm.h"

namespace Framework::UI {

using Core::Global;
using Engine::Ref;

namespace {

bool ValidLayer(int index) {
    return index >= 0 && index < UIManager::LAYER_COUNT;
}

}  // namespace

UIManager::UIManager() = default;
UIManager::~UIManager() = default;

// Keeps a fixed visible width on screens narrower than 2:1 by growing the size, with 4.5 as the
// floor. For 1920 x 1080 the ratio is 1.778, so 9 / 1.778 gives about 5.06; at 2:1 or wider the
// result stays 4.5. A zero or negative side also gives 4.5, which avoids the division.
float UIManager::CameraSizeFor(float width, float height) {
    if (width <= 0 || height <= 0) return 4.5f;
    return std::max(4.5f, 4.5f * 2.0f / (width / height));
}

// The steps depend on each other: the canvas is found before the layers that hang under it, the
// layers exist before the loading form is put into one, and the wait material is ready before Wait
// resets it.
void UIManager::Awake() {
    Engine::GameObject* go = GetGameObject();
    // Idle dialog boxes wait under a kept, inactive holder: parked at the scene
    // root they would be destroyed by the next scene load.
    Engine::GameObject* holder = Engine::GameObject::Create("[DIALOG_POOL]");
    holder->SetActive(false);
    holder->GetTransform()->SetParent(go->GetTransform(), false);
    _dialogPoolRoot = holder;
    Ref<UIManager> self(this);
    // The factory gives an empty reference when the manager is gone or no template is set;
    // GetDialogBox turns that into an exception. Copies start inactive, so a new box does not
    // appear before it is shown.
    _dialogPool = std::make_unique<Pool::PrefabPool>(
        [self]() -> Ref<Engine::GameObject> {
            if (!self || !self->_dialogBox) return {};
            Engine::GameObject* copy = Engine::Object::Instantiate(self->_dialogBox.Get());
            copy->SetActive(false);
            return copy;
        },
        holder->GetTransform());

    if (Engine::Transform* es = go->GetTransform()->Find("[EventSystem]"))
        _eventSystem = es->GetGameObject()->GetComponent<Engine::UI::EventSystem>();
    _uiCamera = go->GetComponent<Engine::UI::Camera>();
    _cameraSize = CameraSizeFor(static_cast<float>(Engine::Screen::Width()),
                                static_cast<float>(Engine::Screen::Height()));
    if (_uiCamera) _uiCamera->orthographicSize = _cameraSize;

    if (!_mainCanvas) _mainCanvas = go->GetComponentInChildren<Engine::UI::Canvas>(true);
    if (_mainCanvas) _mainCanvasRect = _mainCanvas->Rect();
    Engine::Transform* canvasT = _mainCanvas ? _mainCanvas->GetTransform() : go->GetTransform();

    for (int i = 0; i < LAYER_COUNT; ++i) {
        Engine::GameObject* layerGo =
            Engine::GameObject::CreateWith<Engine::UI::RectTransform>(Core::AppConst::UI_LAYER_NAMES[i]);
        auto* layer = layerGo->AddComponent<UILayer>();
        layerGo->SetLayer(Engine::UI::LayerMask::NameToLayer("UI"));
        layerGo->GetTransform()->SetParent(canvasT, false);
        // Anchors at opposite corners with no extra size stretch the layer over the whole canvas,
        // whatever the resolution.
        if (auto* rect = dynamic_cast<Engine::UI::RectTransform*>(layerGo->GetTransform())) {
            rect->SetAnchorMin({0, 0});
            rect->SetAnchorMax({1, 1});
            rect->SetSizeDelta({0, 0});
            rect->SetAnchoredPosition({0, 0});
        }
        layerGo->GetTransform()->SetSiblingIndex(i);
        layer->SortingLayerID = Engine::UI::SortingLayer::NameToID("UI");
        // Steps of 200 give the layers the base orders 0, 200, 400, 600 and 800. The forms of one
        // layer have to stay within its 200 orders, or they would draw among those of the next
        // layer.
        layer->SortingOrder = i * 200;
        layer->Index = i;
        layer->IsStackLayer = Core::AppConst::UI_LAYER_IS_STACK[i];
        _layers[i] = layer;
    }

    // This copy does not pass through DoLoadForm, so it has no entry in _forms; the name lookup
    // can find it only through the entry that showing it makes. The layer -1 stands for the one in
    // the form's own info.
    if (_lodingForm) {
        Engine::GameObject* copy = Engine::Object::Instantiate(_lodingForm.Get());
        copy->SetName("LodingForm");
        if (auto* form = copy->GetComponent<BaseUIForm>()) {
            _lodingFormInstance = form;
            OnLoadForm(form, -1);
        }
    }

    if (_waitPanle) {
        if (auto* rect = dynamic_cast<Engine::UI::RectTransform*>(_waitPanle->GetTransform()))
            rect->SetSizeDelta({0, 0});
    }
    if (_img) {
        // The overlay gets a material of its own, because Wait animates blur and colour on it and
        // would otherwise change the material that the image came with.
        auto base = _img->GetMaterial();
        _waitMaterial = base ? base->Clone() : std::make_shared<Engine::Material>("UI/Blur");
        _img->SetMaterial(_waitMaterial);
    }
    Wait(false, true);
}

// The tweens are stopped first, so none goes on changing the overlay while the service is torn
// down.
void UIManager::OnDestroy() {
    StopWaitTweens();
    Core::ComponentService::OnDestroy();
}

IUILodingForm* UIManager::LodingForm() {
    // Gone once closed (UnloadAllForms closes it like any form).
    return dynamic_cast<IUILodingForm*>(_lodingFormInstance.Get());
}

Engine::Transform* UIManager::MainCanvas() {
    return _mainCanvas ? _mainCanvas->GetTransform() : nullptr;
}

UILayer* UIManager::Layer(int index) const {
    return ValidLayer(index) ? _layers[index].Get() : nullptr;
}

// An index out of range costs a warning and falls back to the default layer, where the public
// ShowForm overloads throw. Callers replace -1 with the form's own layer beforehand; passed on as
// it is, it would count as out of range.
UILayer* UIManager::LayerOf(BaseUIForm* form, int index) const {
    if (!ValidLayer(index)) {
        Engine::Console::LogWarning(
            "UI layer " + std::to_string(index) + " of form " + (form ? form->Name() : std::string("?")) +
            " is out of range; using layer " + std::to_string(Core::AppConst::UI_LAYER_DEFAULT));
        index = Core::AppConst::UI_LAYER_DEFAULT;
    }
    return _layers[index].Get();
}

BaseUIForm* UIManager::ToBaseUIForm(IUIForm* form) {
    return dynamic_cast<BaseUIForm*>(form);
}

// A plain name stands for a folder and a template of the same name: "Shop" loads "ui/Shop/Shop",
// while "shop/Item" has a slash and loads "ui/shop/Item". The object takes the requested name,
// since forms are looked up by name later, and is left inactive until it is shown. A missing asset
// manager or template throws.
Engine::GameObject* UIManager::LoadPrefab(const std::string& formName) {
    std::string path =
        formName.find('/') != std::string::npos ? "ui/" + formName : "ui/" + formName + "/" + formName;
    Asset::IAssetManager* assets = Global::AssetManager();
    if (!assets) throw std::runtime_error("UIManager: there is no asset manager to load " + path);
    Engine::GameObject* go = assets->LoadPrefab(path, true);
    if (!go) throw std::runtime_error("UIManager: no form template at " + path);
    go->SetName(formName);
    go->SetActive(false);
    return go;
}

BaseUIForm* UIManager::DoLoadForm(const std::string& formName) {
    Engine::GameObject* go = LoadPrefab(formName);
    auto* form = go->GetComponent<BaseUIForm>();
    _forms.emplace_back(form);
    if (!form) throw std::runtime_error("UIManager: the template of " + formName + " has no form");
    return form;
}

// Gives back the existing form if the name is already known. The load pass depends on the state
// being Unknown, so for a form past that state the layer argument has no effect here.
IUIForm* UIManager::LoadForm(const std::string& formName, int layer) {
    BaseUIForm* form = ToBaseUIForm(FindForm(formName));
    if (!form) form = DoLoadForm(formName);
    if (form->State() == UIFormState::Unknown) OnLoadForm(form, layer);
    return form;
}

// The form is placed in its layer before OnLoaded runs, so handlers already find it under its
// parent. It is inactive at that point, which is why the handler pass has to include inactive
// objects.
void UIManager::OnLoadForm(BaseUIForm* form, int layer) {
    if (!form) return;
    form->GetGameObject()->SetActive(false);
    if (layer == -1) layer = form->Info().UILayer;
    UILayer* target = LayerOf(form, layer);
    form->GetTransform()->SetParent(target->GetTransform(), false);
    DoFormHandler<IUIFormLoadHandler>(form, [](IUIFormLoadHandler* h) { h->OnLoaded(); });
}

// The display entries come first, as they also cover forms that are not in _forms, such as dialog
// boxes and tips. An emptied entry falls through to the list of loaded forms, where the one loaded
// last wins if names repeat.
IUIForm* UIManager::FindForm(const std::string& formName) {
    auto it = _displayFormDict.find(formName);
    if (it != _displayFormDict.end() && it->second) return it->second.Get();
    // Going from the end to the front lets dead references be erased on the way without shifting
    // the indexes still to be visited.
    for (std::size_t i = _forms.size(); i-- > 0;) {
        if (!_forms[i]) {
            _forms.erase(_forms.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (_forms[i]->Name() == formName) return _forms[i].Get();
    }
    return nullptr;
}

IUIForm* UIManager::Current() const {
    return _current.Get();
}

// Despite the name, the result holds loaded forms that are still alive, hidden ones included.
// Pooled dialog boxes and tips are missing from it, because _forms is filled by DoLoadForm alone.
std::vector<IUIForm*> UIManager::ShowForms() const {
    std::vector<IUIForm*> out;
    for (const auto& f : _forms)
        if (f) out.push_back(f.Get());
    return out;
}

IUIForm* UIManager::ShowForm(const std::string& formName) {
    return ShowForm(LoadForm(formName));
}

IUIForm* UIManager::ShowForm(const std::string& formName, int layer) {
    // Checked before LoadForm, so a bad layer does not leave a loaded form behind.
    if (!ValidLayer(layer))
        throw std::out_of_range("ShowForm: layer " + std::to_string(layer) + " is not 0 to 4");
    return ShowForm(LoadForm(formName, layer), layer);
}

// The show runs as a routine, so the returned pointer does not mean that the form is visible or
// that its animation has ended. The argument comes back unchanged, null included.
IUIForm* UIManager::ShowForm(IUIForm* form) {
    BaseUIForm* f = ToBaseUIForm(form);
    if (f) Global::StartCoroutine(DoShowForm(Ref<BaseUIForm>(f), -1));
    return form;
}

IUIForm* UIManager::ShowForm(IUIForm* form, int layer) {
    if (!ValidLayer(layer))
        throw std::out_of_range("ShowForm: layer " + std::to_string(layer) + " is not 0 to 4");
    BaseUIForm* f = ToBaseUIForm(form);
    if (f) Global::StartCoroutine(DoShowForm(Ref<BaseUIForm>(f), layer));
    return form;
}

void UIManager::HideForm(const std::string& formName) {
    HideForm(FindForm(formName));
}

void UIManager::HideForm(IUIForm* form) {
    BaseUIForm* f = ToBaseUIForm(form);
    if (f) Global::StartCoroutine(DoHideForm(Ref<BaseUIForm>(f)));
}

// Registers the form with its layer and by name, and then leaves activation and animation to
// DoShow. A form that already counts as shown is left as it is, so it is not pushed on the stack
// twice.
Engine::Routine UIManager::DoShowForm(Ref<BaseUIForm> form, int layerIndex) {
    Ref<UIManager> self(this);
    if (!form || form->IsShow()) co_return;
    UIFormInfo& info = form->Info();
    UILayer* layer = LayerOf(form.Get(), layerIndex == -1 ? info.UILayer : layerIndex);
    layer->AddForm(form.Get());
    _displayFormDict[form->Name()] = form;
    if (info.IsAutoTop) {
        layer->SetFormToTop(form.Get());
        _current = form;
        if (info.IsFullForm) {
            // The covered form goes through DoHide and not DoHideForm: that keeps its name entry
            // and leaves the layer's stack alone, so it can return later. Showing full form B over
            // full form A hides A; hiding B pops the stack and shows A again.
            if (BaseUIForm* covered = form->Layer()->PushForm(form.Get()))
                Global::StartCoroutine(DoHide(Ref<BaseUIForm>(covered)));
        }
    }
    co_await DoShow(form);
}

// Also used directly for a form that returns from under another one, which must not be registered
// or pushed again.
Engine::Routine UIManager::DoShow(Ref<BaseUIForm> form) {
    Ref<UIManager> self(this);
    if (!form || form->IsShow()) co_return;
    Engine::Console::Log("<color=#f0f>窗口打开：" + form->Name() + "</color>");
    // The object is activated before its animations start, and the whole layer is given its
    // sorting orders anew with this form among them.
    form->GetGameObject()->SetActive(true);
    form->SetState(UIFormState::Showing);
    if (UILayer* layer = form->Layer()) layer->SetAllSortingOrder();
    // All animations are started before the first is awaited, so they overlap: one of 0.2 s and
    // one of 0.5 s take 0.5 s together, not 0.7 s.
    std::vector<Engine::Coroutine> running;
    for (IUIFormAmin* amin : form->Amins())
        running.push_back(StartCoroutine(amin->Play("show")));
    for (const auto& c : running)
        if (c) co_await c;
    // A hide begun during the animation has changed the state; the show then ends here, with no
    // OnShowed and no event.
    if (!self || !form || form->State() != UIFormState::Showing) co_return;
    form->SetState(UIFormState::Showed);
    DoFormHandler<IUIFormShowedHandler>(form.Get(), [](IUIFormShowedHandler* h) { h->OnShowed(); });
    // The form is tested again after each call out, because a handler or Refresh may destroy it.
    // Subscribers come last and so see a refreshed form.
    if (!form) co_return;
    form->Refresh();
    if (form) _onShowed.Invoke(form.Get());
}

// Takes the form out of the name entries and the stack before DoHide animates it. A form that is
// already hiding or hidden returns at once, so DestroyUIForm can go straight on to destroying it.
Engine::Routine UIManager::DoHideForm(Ref<BaseUIForm> form) {
    Ref<UIManager> self(this);
    if (!form || form->State() == UIFormState::Hideing || form->State() == UIFormState::Hided) co_return;
    // Only this form's own entry: two tips of one frame share a name, and the
    // hide of one must not empty the entry of the other.
    auto entry = _displayFormDict.find(form->Name());
    if (entry != _displayFormDict.end() && (!entry->second || entry->second.Get() == form.Get()))
        entry->second = nullptr;
    if (_current.Get() == form.Get()) _current = nullptr;
    UIFormInfo& info = form->Info();
    if (info.IsAutoTop && info.IsFullForm) {
        UILayer* layer = form->Layer() ? form->Layer() : LayerOf(form.Get(), info.UILayer);
        // The form uncovered by the pop becomes the current one, or none does if the stack gives
        // nullptr. Its show starts without waiting for this hide, so the two animations overlap.
        BaseUIForm* uncovered = layer->PopForm();
        _current = uncovered;
        if (uncovered) Global::StartCoroutine(DoShow(Ref<BaseUIForm>(uncovered)));
    }
    co_await DoHide(form);
}

Engine::Routine UIManager::DoHide(Ref<BaseUIForm> form) {
    Ref<UIManager> self(this);
    if (!form || form->State() == UIFormState::Hideing || form->State() == UIFormState::Hided) co_return;
    Engine::Console::Log("<color=#f0f>窗口关闭：" + form->Name() + "</color>");
    // Set before the first wait, so a second hide request in the meantime returns at the top and
    // the closing animation is not played twice.
    form->SetState(UIFormState::Hideing);
    // The animations are kept as component references and not as the plain interface pointers,
    // since a component may be destroyed during the frame waited for below. A reference that has
    // died casts to nullptr and is skipped.
    std::vector<Ref<Engine::Component>> amins;
    for (IUIFormAmin* a : form->Amins())
        if (auto* c = dynamic_cast<Engine::Component*>(a)) amins.emplace_back(c);
    co_await Engine::WaitForFrame{};
    if (!self || !form) co_return;
    std::vector<Engine::Coroutine> running;
    for (auto& c : amins)
        if (auto* a = dynamic_cast<IUIFormAmin*>(c.Get())) running.push_back(StartCoroutine(a->Play("hide")));
    for (const auto& c : running)
        if (c) co_await c;
    // If the state is no longer Hideing, something else has taken the form over, and it must not
    // be deactivated.
    if (!self || !form || form->State() != UIFormState::Hideing) co_return;
    form->GetGameObject()->SetActive(false);
    form->SetState(UIFormState::Hided);
    // The object is already inactive here; OnHided still arrives, as the pass includes inactive
    // objects.
    DoFormHandler<IUIFormHidedHandler>(form.Get(), [](IUIFormHidedHandler* h) { h->OnHided(); });
    if (form) _onHided.Invoke(form.Get());
}

void UIManager::UnloadForm(const std::string& formName) {
    UnloadForm(FindForm(formName));
}

void UIManager::UnloadForm(IUIForm* form) {
    BaseUIForm* f = ToBaseUIForm(form);
    if (!f) return;
    // Dialog boxes and tips belong to their pools: closing one hides it, which
    // returns it to its pool, instead of destroying an object the pool still holds.
    if (dynamic_cast<IDialogBox*>(f) || dynamic_cast<Tip::ITipForm*>(f)) {
        HideForm(f);
        return;
    }
    DoCloseForm(f);
}

// The flag makes a repeated close do nothing, even when it comes from an OnUnload handler.
// OnUnload runs before the hide animation, while the form is still there in full.
void UIManager::DoCloseForm(BaseUIForm* form) {
    if (!form || form->IsDestorying()) return;
    form->SetIsDestorying(true);
    auto it = std::find_if(_forms.begin(), _forms.end(),
                           [form](const Ref<BaseUIForm>& r) { return r.Get() == form; });
    if (it != _forms.end()) _forms.erase(it);
    // An OnUnload handler may destroy the form; the reference then turns empty and no closing
    // routine is started.
    Ref<BaseUIForm> keep(form);
    DoFormHandler<IUIFormUnloadHandler>(form, [](IUIFormUnloadHandler* h) { h->OnUnload(); });
    if (keep) Global::StartCoroutine(DestroyUIForm(keep));
}

// Waits for the hide to finish, so the closing animation is seen before the object goes. The form
// is tested afterwards, since it may have been destroyed during the wait.
Engine::Routine UIManager::DestroyUIForm(Ref<BaseUIForm> form) {
    Ref<UIManager> self(this);
    co_await DoHideForm(form);
    if (form) Engine::Object::DestroyImmediate(form->GetGameObject());
}

// Closes the forms found directly under the layers, including the loading form. Pooled dialog
// boxes and tips are passed over and stay as they are, whereas UnloadForm would hide them.
void UIManager::UnloadAllForms() {
    for (auto& layer : _layers) {
        if (!layer) continue;
        Engine::Transform* t = layer->GetTransform();
        for (int i = t->ChildCount() - 1; i >= 0; --i) {
            // Unload handlers may remove further children, so the index is compared with the
            // current count again.
            if (i >= t->ChildCount()) continue;
            auto* form = t->GetChild(i)->GetGameObject()->GetComponent<BaseUIForm>();
            if (!form || dynamic_cast<IDialogBox*>(form) || dynamic_cast<Tip::ITipForm*>(form)) continue;
            UnloadForm(form);
        }
    }
}

// Returns nullptr while there is no pool, which is before Awake and after Uninit; a missing
// template throws. Every request takes a new number, so a reused box is renamed as well and does
// not share a display entry with an earlier one. The load pass is for boxes whose state is still
// Unknown.
IDialogBox* UIManager::GetDialogBox() {
    if (!_dialogPool) return nullptr;
    Ref<Engine::GameObject> item = _dialogPool->Spawn();
    if (!item) throw std::runtime_error("UIManager: there is no dialog box template");
    auto* box = item->GetComponent<UIDialogBox>();
    if (!box) throw std::runtime_error("UIManager: the dialog box template has no UIDialogBox");
    box->GetGameObject()->SetName("[DIALOG:" + std::to_string(dialogBoxCount) + "]");
    ++dialogBoxCount;
    if (box->State() == UIFormState::Unknown) OnLoadForm(box, -1);
    return box;
}

Tip::ITipForm* UIManager::GetShowTip() {
    Pool::IPrefabPoolManager* pools = Global::PrefabPoolManager();
    if (!pools) throw std::runtime_error("UIManager: there is no prefab pool manager for tips");
    Engine::GameObject* go = pools->Spawn(std::string(Core::AppConst::PATH_TIPS_FORM));
    if (!go)
        throw std::runtime_error("UIManager: no tip template at " +
                                 std::string(Core::AppConst::PATH_TIPS_FORM));
    auto* tip = go->GetComponent<Tip::UITipForm>();
    if (!tip) throw std::runtime_error("UIManager: the tip template has no UITipForm");
    go->SetName("[TIPS:" + std::to_string(Engine::Time::FrameCount()) + "]");
    // Unlike a dialog box, a tip goes through the load pass at every spawn, which puts it back
    // under its layer and runs OnLoaded again. Its handlers must therefore cope with repeated
    // calls.
    OnLoadForm(tip, -1);
    return tip;
}

// Killing the sequence is not enough: its callback starts separate tweens, which are found by
// their targets, the panel and the material.
void UIManager::StopWaitTweens() {
    if (_tweeners) {
        _tweeners->Kill(false);
        _tweeners.reset();
    }
    if (_waitPanle) Engine::Tweens::Kill(_waitPanle.Get(), false);
    if (_waitMaterial) Engine::Tweens::Kill(_waitMaterial, false);
}

void UIManager::Wait(bool isShow, bool isAlpha) {
    if (!isShow) {
        // The tweens have to stop before the values are reset, or a running one would write over
        // them.
        StopWaitTweens();
        if (_waitMaterial) {
            _waitMaterial->SetFloat("_BlurSize", 0);
            _waitMaterial->SetColor("_Color", Engine::Color::White());
        }
        if (_waitPanle) _waitPanle->SetAlpha(0);
        if (_img) _img->SetRaycastTarget(false);
        if (_waitPanle) _waitPanle->GetGameObject()->SetActive(false);
        return;
    }
    // The image takes pointer hits from the start, before the fade makes the overlay visible.
    if (_img) _img->SetRaycastTarget(true);
    if (_waitPanle) {
        _waitPanle->SetAlpha(isAlpha ? 0.0f : 1.0f);
        _waitPanle->GetGameObject()->SetActive(true);
    }
    if (!isAlpha) return;
    StopWaitTweens();
    Engine::UI::CanvasGroup* panel = _waitPanle.Get();
    std::shared_ptr<Engine::Material> material = _waitMaterial;
    auto seq = Engine::Tweens::NewSequence();
    // A wait that ends within the first 0.1 s shows no fade, because hiding kills the sequence
    // before its callback runs. Otherwise alpha and blur go to 1 and the colour to half grey over
    // 1 s. With the cubic ease, alpha is only 0.125 halfway through.
    seq->AppendInterval(0.1f);
    Ref<UIManager> self(this);
    seq->AppendCallback([self, panel, material] {
        if (!self) return;
        if (panel) {
            Engine::Tweens::To<float>([panel] { return panel->Alpha(); },
                                      [panel](float a) { panel->SetAlpha(a); }, panel, 1.0f, 1.0f)
                ->SetEase(Engine::Ease::InCubic);
        }
        if (material) {
            Engine::Material* m = material.get();
            Engine::Tweens::To<float>([m] { return m->GetFloat("_BlurSize"); },
                                      [m](float v) { m->SetFloat("_BlurSize", v); }, material, 1.0f, 1.0f)
                ->SetEase(Engine::Ease::InCubic);
            Engine::Tweens::To<Engine::Color>([m] { return m->GetColor("_Color"); },
                                              [m](Engine::Color c) { m->SetColor("_Color", c); }, material,
                                              Engine::Color{0.5f, 0.5f, 0.5f, 1.0f}, 1.0f)
                ->SetEase(Engine::Ease::InCubic);
        }
    });
    seq->Play();
    _tweeners = seq;
}

// Uses two cameras: the main one takes the world point to the screen, the UI camera takes the
// screen point into the canvas. Without a main camera or canvas the result is {0, 0}, which a
// caller cannot tell from a real position.
Engine::Vector2 UIManager::WorldToUGUIPosition(Engine::Vector3 worldPosition) const {
    Engine::UI::Camera* main = Engine::UI::Camera::Main();
    if (!main || !_mainCanvasRect) return {0, 0};
    Engine::Vector3 screen = main->WorldToScreenPoint(worldPosition);
    return ScreenToUGUIPosition(_mainCanvasRect.Get(), {screen.x, screen.y});
}

Engine::Vector2 UIManager::ScreenToUGUIPosition(Engine::UI::RectTransform* rect,
                                                Engine::Vector2 screenPos) const {
    Engine::Vector2 local{0, 0};
    if (rect)
        Engine::UI::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPos, _uiCamera.Get(),
                                                                             local);
    return local;
}

Engine::SubscriptionId UIManager::AddOnUIFormShowedEvent(FormAction action) {
    return _onShowed.Subscribe(std::move(action));
}
void UIManager::RemoveOnUIFormShowedEvent(Engine::SubscriptionId id) {
    _onShowed.Unsubscribe(id);
}
Engine::SubscriptionId UIManager::AddOnUIFormHidedEvent(FormAction action) {
    return _onHided.Subscribe(std::move(action));
}
void UIManager::RemoveOnUIFormHidedEvent(Engine::SubscriptionId id) {
    _onHided.Unsubscribe(id);
}

Engine::Transform* UIManager::DialogPoolRoot() const {
    return _dialogPoolRoot ? _dialogPoolRoot->GetTransform() : nullptr;
}

void UIManager::Uninit() {
    if (_uninit) return;
    // Set before anything is destroyed, so a nested call returns at once. Forms go down with their
    // layers here; this method starts no hide routine and no OnUnload pass. The manager's own
    // object comes last, since no member may be used after it.
    _uninit = true;
    for (auto& layer : _layers)
        if (layer) Engine::Object::DestroyImmediate(layer->GetGameObject());
    if (_waitPanle) Engine::Object::DestroyImmediate(_waitPanle->GetGameObject());
    _forms.clear();
    _displayFormDict.clear();
    _dialogPool.reset();
    if (GetGameObject()) Engine::Object::DestroyImmediate(GetGameObject());
}

}  // namespace Framework::UI
