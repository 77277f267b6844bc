/*
 * Declares a progress bar that keeps a percentage text in step with it, and a loading form built
 * from two such bars and two texts. The form passes each progress value on to its bar and stores
 * no copy.
 */
#pragma once
// The loading screen of the update: two progress bars with percentage texts, a
// title and a text.
#include <string>

#include "api/ui/IUILodingForm.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIForm.h"

namespace Framework::UI {

class ProgressUI : public Engine::MonoBehaviour {
public:
    // The slider is the only store of the value; the text is derived from it and may be left
    // unassigned.
    Engine::Ref<Engine::UI::Slider> _progressBarUI;
    Engine::Ref<Engine::UI::Text> _progressTestUI;

    float Value() const;
    // Renews the percentage text only when the value changes.
    void SetValue(float value);
    // "{0:P2}": 0.375 gives "37.50%".
    static std::string FormatPercent(float value);

    EMBER_COMPONENT(ProgressUI, "Framework.UI.ProgressUI", EMBER_FIELD(_progressBarUI),
                    EMBER_FIELD(_progressTestUI));
};

class UILodingForm : public BaseUIForm, public IUILodingForm {
public:
    Engine::Ref<ProgressUI> _progressUI1, _progressUI2;
    Engine::Ref<Engine::UI::Text> _titleUI, _textUI;

    void Show() override { BaseUIForm::Show(); }
    std::string Title() const override;
    void SetTitle(std::string title) override;
    std::string Text() const override;
    void SetText(std::string text) override;
    float Progress1() const override;
    void SetProgress1(float value) override;
    float Progress2() const override;
    void SetProgress2(float value) override;
    void Reset();

    EMBER_COMPONENT(UILodingForm, "Framework.UI.UILodingForm", EMBER_BASE(BaseUIForm),
                    EMBER_FIELD(_progressUI1), EMBER_FIELD(_progressUI2), EMBER_FIELD(_titleUI),
                    EMBER_FIELD(_textUI));

protected:
    // Clears texts and progress the template may carry before the first showing.
    void Awake() override { Reset(); }
    // Resets on Showing and again on Hided, so a new showing does not start with old progress.
    void OnStateChange(UIFormState state) override;
};

}  // namespace Framework::UI
