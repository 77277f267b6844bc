/*
 * Declares the tip form and the service that holds the messages waiting for one. Each form can
 * link to one neighbour above and one below through _top and _botton, so a stack is a chain of
 * forms rather than a container. TipManager keeps plain strings in a queue and a reference to one
 * current form, with a coroutine handle beside them.
 */
#pragma once
// Tips: short messages that pop up at the bottom of a stack of at most five,
// push the older ones up and vanish a second of real time after opening.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "api/ui/ITipManager.h"
#include "engine/core/Routine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/core/BaseBehaviour.h"
#include "framework/ui/UIForm.h"

namespace Timer {
class ITimer;
}

namespace Framework::Tip {

using UI::BaseUIForm;
using UI::IUIForm;
using UI::UIFormState;

class ITipForm : public virtual IUIForm {
public:
    virtual std::string Str() const = 0;
    virtual void SetStr(std::string message) = 0;
    virtual float PosY() const = 0;
    virtual ITipForm* Top() const = 0;
    virtual void SetTop(ITipForm* value) = 0;
    virtual ITipForm* Botton() const = 0;
    virtual void SetBotton(ITipForm* value) = 0;
};

class UITipForm : public BaseUIForm, public ITipForm {
public:
    static constexpr float kStep = 60;
    static constexpr int kMaxStacked = 5;

    Engine::Ref<Engine::UI::Text> _tipsText;
    Engine::Ref<Engine::UI::RectTransform> _bodyRect;

    // These forwards settle the functions that also arrive through ITipForm on the BaseUIForm
    // versions. The qualified names matter: an unqualified call would dispatch back to the
    // override and recurse without end.
    const std::string& Name() const override { return BaseUIForm::Name(); }
    UIFormState State() const override { return BaseUIForm::State(); }
    bool IsShow() const override { return BaseUIForm::IsShow(); }
    bool IsTop() const override { return BaseUIForm::IsTop(); }
    bool IsDestorying() const override { return BaseUIForm::IsDestorying(); }
    void SetIsDestorying(bool v) override { BaseUIForm::SetIsDestorying(v); }
    void Show() override { BaseUIForm::Show(); }
    void Hide() override { BaseUIForm::Hide(); }
    void Close() override { BaseUIForm::Close(); }
    void ToTop() override { BaseUIForm::ToTop(); }
    void Refresh() override { BaseUIForm::Refresh(); }
    void Dispose() override { BaseUIForm::Dispose(); }

    std::string Str() const override;
    void SetStr(std::string message) override;
    float PosY() const override;
    // Stored as the concrete form but handed out as the interface, so callers need not know
    // UITipForm.
    ITipForm* Top() const override { return _top.Get(); }
    void SetTop(ITipForm* value) override;
    ITipForm* Botton() const override { return _botton.Get(); }
    void SetBotton(ITipForm* value) override;
    float TargetY() const { return _posY; }

    // Just the two component references are registered as fields; the links, _posY and the timers
    // are left out as runtime state.
    EMBER_COMPONENT(UITipForm, "Framework.Tip.UITipForm", EMBER_BASE(BaseUIForm), EMBER_FIELD(_tipsText),
                    EMBER_FIELD(_bodyRect));

protected:
    void OnStateChange(UIFormState state) override;
    void OnDestroy() override;

private:
    void RenewPositions();
    void StopTimer();
    Engine::Ref<UITipForm> _top, _botton;
    float _posY = 0;
    // A shared_ptr may hold a type that is only forward declared, which keeps the timer header out
    // of this one.
    std::shared_ptr<::Timer::ITimer> _timer;
    Engine::Coroutine _fallbackTimer;
};

class TipManager : public Core::Service, public ITipManager {
public:
    ~TipManager() override;
    void Show(const std::string& message) override;
    void Show(const std::vector<std::string>& messages) override;
    void Uninit() override;

    bool IsOpen() const { return _isOpen; }
    std::size_t Queued() const { return _tipMessageQueue.size(); }
    ITipForm* CurrentTip() const;

private:
    void StartRoutine();
    Engine::Routine Display();
    std::deque<std::string> _tipMessageQueue;
    bool _isOpen = false;
    Engine::Coroutine _current;
    Engine::Ref<UITipForm> _currentTip;
    // Shared, so whoever copies this pointer can still read the flag after the manager is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _loggedNoUI = false;
};

}  // namespace Framework::Tip

namespace Framework::UI {
using Tip::ITipForm;
}
