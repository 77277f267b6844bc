#pragma once
// The loading form of a client without a UI: it keeps the two progress values
// and the two texts as the real form does and writes them to the engine log,
// so that a headless run shows what the player would see.
//
// Every new title or text is logged. A progress value is logged when its
// percentage enters a new tenth (and at 100 %), not on every change, so that a
// transfer reporting progress each frame does not flood the log.
#include <string>

#include "api/ui/IUILodingForm.h"

namespace Framework::Updater {

class HeadlessLodingForm : public UI::IUILodingForm {
public:
    HeadlessLodingForm() { Reset(); }

    void Show() override;
    std::string Title() const override { return _title; }
    void SetTitle(std::string title) override;
    std::string Text() const override { return _text; }
    void SetText(std::string text) override;
    float Progress1() const override { return _progress1; }
    void SetProgress1(float value) override { SetProgress(1, _progress1, _text1, _logged1, value); }
    float Progress2() const override { return _progress2; }
    void SetProgress2(float value) override { SetProgress(2, _progress2, _text2, _logged2, value); }

    // Both progresses 0, both texts empty (not logged).
    void Reset();
    bool IsShown() const { return _shown; }
    // The percentage texts, as the real form's labels would read ("37.50%").
    const std::string& ProgressText1() const { return _text1; }
    const std::string& ProgressText2() const { return _text2; }

    // A fraction as a percentage with two decimals: 0.375 -> "37.50%".
    static std::string FormatPercent(float value);

private:
    void SetProgress(int bar, float& value, std::string& text, int& loggedTenth, float next);

    bool _shown = false;
    std::string _title, _text;
    float _progress1 = 0, _progress2 = 0;
    std::string _text1, _text2;
    int _logged1 = -1, _logged2 = -1;
};

}  // namespace Framework::Updater
