/*
 * Writes progress, title and text to the loading screen's elements and clears them around each
 * showing. Elements that are not assigned are skipped, and their getters give 0 or an empty
 * string. A change to Showing resets the screen, so content has to be set after that change.
 */
#include "framework/ui/UILodingForm.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Console.h"

namespace Framework::UI {

float ProgressUI::Value() const {
    return _progressBarUI ? _progressBarUI->Value() : 0.0f;
}

void ProgressUI::SetValue(float value) {
    // Without a bar the text stays untouched too, since the bar holds the only stored value.
    if (!_progressBarUI || _progressBarUI->Value() == value) return;
    _progressBarUI->SetValue(value);
    if (_progressTestUI) _progressTestUI->SetText(FormatPercent(value));
}

std::string ProgressUI::FormatPercent(float value) {
    // Even the largest float fits: times 100 it has 41 digits before the point.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f%%", static_cast<double>(value) * 100.0);
    return buf;
}

std::string UILodingForm::Title() const {
    return _titleUI ? _titleUI->GetText() : std::string();
}
void UILodingForm::SetTitle(std::string title) {
    if (_titleUI) _titleUI->SetText(title);
    // Logged even when there is no title element; the empty title from Reset is not.
    if (!title.empty()) Engine::Console::Log("LodingForm title: " + title);
}
std::string UILodingForm::Text() const {
    return _textUI ? _textUI->GetText() : std::string();
}
void UILodingForm::SetText(std::string text) {
    if (_textUI) _textUI->SetText(text);
    if (!text.empty()) Engine::Console::Log("LodingForm text: " + text);
}
float UILodingForm::Progress1() const {
    return _progressUI1 ? _progressUI1->Value() : 0.0f;
}
void UILodingForm::SetProgress1(float value) {
    if (_progressUI1) _progressUI1->SetValue(value);
}
float UILodingForm::Progress2() const {
    return _progressUI2 ? _progressUI2->Value() : 0.0f;
}
void UILodingForm::SetProgress2(float value) {
    if (_progressUI2) _progressUI2->SetValue(value);
}

void UILodingForm::Reset() {
    SetProgress1(0);
    SetProgress2(0);
    SetTitle({});
    SetText({});
}

void UILodingForm::OnStateChange(UIFormState state) {
    if (state == UIFormState::Showing || state == UIFormState::Hided) Reset();
}

}  // namespace Framework::UI
