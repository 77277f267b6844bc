/*
 * Shows short messages one after another as tips that push the earlier ones upwards and vanish by
 * themselves. TipManager queues the messages; its Display routine takes a tip for each, links it
 * below the previous one and shows it. The links set each tip's height, while the form's state
 * changes cap the stack, start the expiry timer and, on hiding, unlink the tip and return it to
 * the pool. A tip must be linked before it is shown, because the cap is counted along the chain.
 */
#include "framework/ui/UITipForm.h"

#include "api/pool/IPrefabPoolManager.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "framework/config/AppConst.h"
#include "framework/core/Global.h"
#include "framework/timer/TimerHelper.h"
#include "framework/ui/UIManager.h"

namespace Framework::Tip {

using Core::Global;

std::string UITipForm::Str() const {
    return _tipsText ? _tipsText->GetText() : std::string();
}
void UITipForm::SetStr(std::string message) {
    if (_tipsText) _tipsText->SetText(std::move(message));
}
float UITipForm::PosY() const {
    return _bodyRect ? _bodyRect->AnchoredPosition().y : 0.0f;
}

// Clears the old neighbour's link back but sets none on the new one; SetBotton on the upper tip
// links both ways.
void UITipForm::SetTop(ITipForm* value) {
    if (_top) _top->_botton = nullptr;
    _top = dynamic_cast<UITipForm*>(value);
}

void UITipForm::SetBotton(ITipForm* value) {
    auto* v = dynamic_cast<UITipForm*>(value);
    // The same value again changes nothing (and leaves the chain linked).
    if (v == _botton.Get()) return;
    if (_botton) _botton->_top = nullptr;
    _botton = v;
    if (v) {
        v->_top = this;
        RenewPositions();
    }
}

// Goes upwards because each height builds on the one below: with the new tip at 0, its neighbour
// goes to kStep and the next to 2 * kStep.
void UITipForm::RenewPositions() {
    for (UITipForm* t = this; t; t = t->_top.Get()) {
        t->_posY = t->_botton ? t->_botton->_posY + kStep : 0.0f;
        Engine::UI::RectTransform* body = t->_bodyRect.Get();
        if (!body) continue;
        // A slide still running would fight the new one over the same position.
        Engine::Tweens::Kill(body, false);
        Engine::Tweens::To<float>([body] { return body->AnchoredPosition().y; },
                                  [body](float y) {
                                      Engine::Vector2 p = body->AnchoredPosition();
                                      body->SetAnchoredPosition({p.x, y});
                                  },
                                  body, t->_posY, 0.2f);
    }
}

void UITipForm::StopTimer() {
    if (_timer) {
        _timer->Stop();
        _timer.reset();
    }
    if (_fallbackTimer) {
        _fallbackTimer.Stop();
        _fallbackTimer = {};
    }
}

void UITipForm::OnStateChange(UIFormState state) {
    switch (state) {
        case UIFormState::Showing: {
            UITipForm* t = this;
            // Climbs kMaxStacked links: if that were 3, the third tip above would be hidden,
            // leaving this one and two more.
            for (int i = 0; i < kMaxStacked && t; ++i)
                t = t->_top.Get();
            if (t) t->Hide();
            break;
        }
        case UIFormState::Showed: {
            StopTimer();
            // The tip may be destroyed before the second is over, so the callback holds a
            // reference it can test.
            Engine::Ref<UITipForm> self(this);
            auto expire = [self] {
                if (self && self->State() != UIFormState::Hided) self->Hide();
            };
            try {
                _timer = ::Timer::TimerHelper::StartTimerAtUnscaled(1.0f, expire);
            } catch (const std::logic_error&) {
                // No timer runtime (a bare UI): a real-time wait on the tip itself.
                auto wait = [](std::function<void()> fn) -> Engine::Routine {
                    // `fn` is a parameter and so lives in the coroutine frame; a capture would be
                    // lost with the local lambda.
                    co_await Engine::WaitForSecondsRealtime{1.0f};
                    fn();
                };
                _fallbackTimer = StartCoroutine(wait(expire));
            }
            break;
        }
        case UIFormState::Hided: {
            // The timer of this showing ends here: a reused tip must not be hidden by it.
            StopTimer();
            if (_bodyRect) {
                Engine::Tweens::Kill(_bodyRect.Get(), false);
                _bodyRect->SetAnchoredPosition({0, 0});
            }
            _posY = 0;
            // Both neighbours are let go but not joined to each other, so the chain splits here.
            SetBotton(nullptr);
            SetTop(nullptr);
            if (auto* pools = Global::PrefabPoolManager())
                pools->Despawn(std::string(Core::AppConst::PATH_TIPS_FORM), GetGameObject());
            break;
        }
        default:
            break;
    }
}

void UITipForm::OnDestroy() {
    StopTimer();
    BaseUIForm::OnDestroy();
}

TipManager::~TipManager() {
    *_alive = false;
    if (_current) _current.Stop();
}

ITipForm* TipManager::CurrentTip() const {
    return _currentTip.Get();
}

void TipManager::Show(const std::string& message) {
    if (message.empty()) return;
    _tipMessageQueue.push_back(message);
    if (!_isOpen) StartRoutine();
}

void TipManager::Show(const std::vector<std::string>& messages) {
    for (const auto& m : messages)
        _tipMessageQueue.push_back(m);
    if (!_isOpen) StartRoutine();
}

void TipManager::Uninit() {
    if (_current) _current.Stop();
    _current = {};
    // A stopped routine never reaches its own last line; without this, Show would only queue.
    _isOpen = false;
    _tipMessageQueue.clear();
}

void TipManager::StartRoutine() {
    _current = Global::StartCoroutine(Display());
}

Engine::Routine TipManager::Display() {
    // The routine shares the flag, so it can still read it once the manager is gone.
    std::shared_ptr<bool> alive = _alive;
    _isOpen = true;
    while (*alive) {
        if (_tipMessageQueue.empty()) break;
        std::string message = _tipMessageQueue.front();
        _tipMessageQueue.pop_front();
        auto* ui = dynamic_cast<UI::UIManager*>(Global::UIManager());
        if (!ui) {
            // Teardown, or a build without a UI: the messages are dropped.
            if (!_loggedNoUI)
                Engine::Console::LogWarning("TipManager: there is no UI manager; tips are dropped");
            _loggedNoUI = true;
            _tipMessageQueue.clear();
            break;
        }
        ITipForm* tip = ui->GetShowTip();
        tip->SetStr(message);
        // Linking a tip to itself would make RenewPositions loop without end.
        if (_currentTip.Get() == tip) _currentTip = nullptr;
        if (_currentTip && _currentTip->State() != UIFormState::Hided) {
            tip->SetTop(_currentTip.Get());
            _currentTip->SetBotton(tip);
        }
        _currentTip = dynamic_cast<UITipForm*>(tip);
        tip->Show();
        // The pause lasts as long as the slide in RenewPositions.
        co_await Engine::WaitForSeconds{0.2f};
    }
    // When the flag is false the manager no longer exists, so no member may be written.
    if (*alive) _isOpen = false;
}

}  // namespace Framework::Tip
