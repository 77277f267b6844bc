/*
 * Declares the manager's public calls, the routines behind them and the state they share. Calls
 * that take a name look the form up or load it and pass it to the overload that takes a form,
 * which starts a routine; the result is therefore reported later, through the showed and hided
 * events. The form references can turn empty when an object is destroyed, so they are tested
 * before use.
 */
#pragma once
// The single owner of the user interface: the UI camera, the main canvas, the
// event system, the five layers, the loading form, the dialog box pool and the
// wait overlay. Forms are loaded by name from "ui/", kept by name, shown,
// hidden and closed through routines on the application's routine host.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/ui/IUIManager.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Serialization.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Render.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/ui/UIForm.h"
#include "framework/ui/UILayer.h"

namespace Framework::Pool {
class PrefabPool;
}
namespace Framework::Tip {
class ITipForm;
}

namespace Framework::UI {

class UIDialogBox;
class UILodingForm;
class IDialogBox;

class UIManager : public Core::ComponentService,
                  public IUIManager,
                  public virtual Core::IServerUninitHandler {
public:
    // Sizes _layers and bounds the valid indexes. Awake reads a name and a stack flag for each
    // index from AppConst, so those tables need at least as many entries.
    static constexpr int LAYER_COUNT = 5;

    // Set on the "[UISystem]" template.
    Engine::Ref<Engine::UI::Canvas> _mainCanvas;
    Engine::Ref<Engine::GameObject> _lodingForm;
    Engine::Ref<Engine::GameObject> _dialogBox;
    Engine::Ref<Engine::UI::CanvasGroup> _waitPanle;
    Engine::Ref<Engine::UI::Image> _img;

    UIManager();
    ~UIManager() override;

    // IUIManager
    IUILodingForm* LodingForm() override;
    Engine::Transform* MainCanvas() override;

    Engine::UI::Canvas* MainCanvasComponent() const { return _mainCanvas.Get(); }
    Engine::UI::EventSystem* EeventSystem() const { return _eventSystem.Get(); }
    Engine::UI::Camera* UICamera() const { return _uiCamera.Get(); }
    UILayer* Layer(int index) const;

    // With -1 the form's own info picks the layer; another value outside 0 to 4 is replaced by the
    // default layer with a warning.
    IUIForm* LoadForm(const std::string& formName, int layer = -1);
    IUIForm* Current() const;
    std::vector<IUIForm*> ShowForms() const;
    void HideForm(const std::string& formName);
    void HideForm(IUIForm* form);
    IUIForm* ShowForm(const std::string& formName);
    IUIForm* ShowForm(IUIForm* form);
    // layer 0 to 4; anything else throws std::out_of_range and starts nothing.
    IUIForm* ShowForm(const std::string& formName, int layer);
    IUIForm* ShowForm(IUIForm* form, int layer);
    void UnloadAllForms();
    void UnloadForm(const std::string& formName);
    void UnloadForm(IUIForm* form);
    IUIForm* FindForm(const std::string& formName);
    // With isAlpha the overlay fades in after a short delay; without it the panel is opaque at
    // once. When hiding, isAlpha has no effect.
    void Wait(bool isShow, bool isAlpha = true);
    IDialogBox* GetDialogBox();
    Tip::ITipForm* GetShowTip();
    Engine::Vector2 WorldToUGUIPosition(Engine::Vector3 worldPosition) const;
    Engine::Vector2 WorldToUGUIPosition(Engine::Vector2 worldPosition) const {
        return WorldToUGUIPosition(Engine::Vector3{worldPosition.x, worldPosition.y, 0});
    }
    Engine::Vector2 ScreenToUGUIPosition(Engine::UI::RectTransform* rect, Engine::Vector2 screenPos) const;
    std::vector<std::string> GetOptionData(const std::vector<std::string>& message) const { return message; }
    void Uninit() override;

    using FormAction = std::function<void(IUIForm*)>;
    // Keep the returned id, as the matching Remove call needs it.
    Engine::SubscriptionId AddOnUIFormShowedEvent(FormAction action);
    void RemoveOnUIFormShowedEvent(Engine::SubscriptionId id);
    Engine::SubscriptionId AddOnUIFormHidedEvent(FormAction action);
    void RemoveOnUIFormHidedEvent(Engine::SubscriptionId id);
    Engine::Event<IUIForm*>& OnUIFormShowed() { return _onShowed; }
    Engine::Event<IUIForm*>& OnUIFormHided() { return _onHided; }

    // The object that holds idle dialog boxes (kept across scene loads).
    Engine::Transform* DialogPoolRoot() const;
    float CameraSize() const { return _cameraSize; }
    static float CameraSizeFor(float width, float height);
    std::shared_ptr<Engine::Material> WaitMaterial() const { return _waitMaterial; }
    static int DialogBoxCount() { return dialogBoxCount; }

    // Inside the UI module.
    void OnLoadForm(BaseUIForm* form, int layer);
    static BaseUIForm* ToBaseUIForm(IUIForm* form);
    // The notification pass over a form's subtree (inactive objects included).
    template <typename Handler, typename Op>
    static void DoFormHandler(BaseUIForm* form, Op op);

    EMBER_COMPONENT(UIManager, "Framework.UI.UIManager", EMBER_FIELD(_mainCanvas), EMBER_FIELD(_lodingForm),
                    EMBER_FIELD(_dialogBox), EMBER_FIELD(_waitPanle), EMBER_FIELD(_img));

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // DoShowForm and DoHideForm do the bookkeeping of names, current form and stack, then await
    // DoShow and DoHide, which do the activation and animation. Forms covered or uncovered by the
    // stack use the inner pair directly.
    Engine::Routine DoShowForm(Engine::Ref<BaseUIForm> form, int layerIndex);
    Engine::Routine DoShow(Engine::Ref<BaseUIForm> form);
    Engine::Routine DoHideForm(Engine::Ref<BaseUIForm> form);
    Engine::Routine DoHide(Engine::Ref<BaseUIForm> form);
    Engine::Routine DestroyUIForm(Engine::Ref<BaseUIForm> form);
    void DoCloseForm(BaseUIForm* form);
    BaseUIForm* DoLoadForm(const std::string& formName);
    Engine::GameObject* LoadPrefab(const std::string& formName);
    UILayer* LayerOf(BaseUIForm* form, int index) const;
    void StopWaitTweens();

    Engine::Ref<Engine::UI::EventSystem> _eventSystem;
    Engine::Ref<Engine::UI::Camera> _uiCamera;
    Engine::Ref<Engine::UI::RectTransform> _mainCanvasRect;
    std::array<Engine::Ref<UILayer>, LAYER_COUNT> _layers;
    Engine::Ref<BaseUIForm> _lodingFormInstance;
    Engine::Ref<Engine::GameObject> _dialogPoolRoot;
    std::unique_ptr<Pool::PrefabPool> _dialogPool;
    std::shared_ptr<Engine::Material> _waitMaterial;
    // Holds the delayed start of the wait fade; the tweens started by its callback are not part of
    // it.
    std::shared_ptr<Engine::Sequence> _tweeners;
    // Filled when a form is shown. Hiding sets the entry to null and keeps the key, so a found key
    // does not mean a live form.
    std::map<std::string, Engine::Ref<BaseUIForm>> _displayFormDict;
    // Forms loaded by name, in load order; entries may be dead until FindForm drops them.
    std::vector<Engine::Ref<BaseUIForm>> _forms;
    // The auto-top form shown last, or the one a hidden full form uncovered; empty once that form
    // is hidden with none beneath.
    Engine::Ref<BaseUIForm> _current;
    Engine::Event<IUIForm*> _onShowed, _onHided;
    float _cameraSize = 4.5f;
    bool _uninit = false;
    // Shared by all managers and not reset by Uninit, so box numbers go on rising.
    static inline int dialogBoxCount = 0;
};

// Calls op for the handlers in the form's subtree, and stops if one of them destroys the form. The
// try block surrounds the whole loop: an exception is logged and the remaining handlers are not
// called, but the caller carries on, so a failing script cannot stop a state change halfway.
template <typename Handler, typename Op>
void UIManager::DoFormHandler(BaseUIForm* form, Op op) {
    if (!form || !form->GetGameObject()) return;
    Engine::Ref<BaseUIForm> keep(form);
    try {
        for (Handler* h : form->GetGameObject()->template GetComponentsInChildren<Handler>(true)) {
            if (!keep) return;
            op(h);
        }
    } catch (const std::exception& e) {
        Core::BaseBehaviour::LogError("{0}", {std::string(e.what())});
    } catch (...) {
        Core::BaseBehaviour::LogError("unknown error");
    }
}

}  // namespace Framework::UI
