/*
 * Keeps the form's state in plain members and logs changes to it. The setters drop a value equal
 * to the current one, so repeated calls cost no log line.
 */
#include "framework/updater/HeadlessLodingForm.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Console.h"

namespace Framework::Updater {

std::string HeadlessLodingForm::FormatPercent(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", static_cast<double>(value) * 100.0);
    return buf;
}

void HeadlessLodingForm::Show() {
    if (_shown) return;
    _shown = true;
    Reset();
    Engine::Console::Log("LodingForm: shown");
}

void HeadlessLodingForm::Reset() {
    _title.clear();
    _text.clear();
    _progress1 = _progress2 = 0;
    _text1 = _text2 = FormatPercent(0);
    // No progress from 0 to 1 falls in tenth -1, so the first change after a reset is logged even
    // at 0.05.
    _logged1 = _logged2 = -1;
}

void HeadlessLodingForm::SetTitle(std::string title) {
    if (title == _title) return;
    _title = std::move(title);
    Engine::Console::Log("LodingForm title: " + _title);
}

void HeadlessLodingForm::SetText(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    Engine::Console::Log("LodingForm text: " + _text);
}

void HeadlessLodingForm::SetProgress(int bar, float& value, std::string& text, int& loggedTenth, float next) {
    if (next == value) return;
    value = next;
    text = FormatPercent(next);
    // 0.375 gives 3, and 0.39 after it also gives 3: the text changes but nothing is logged. 1.0
    // gives 10. NaN and infinity skip the integer cast and share -2.
    int tenth = std::isfinite(next) ? static_cast<int>(std::floor(next * 10.0f)) : -2;
    if (tenth == loggedTenth) return;
    loggedTenth = tenth;
    Engine::Console::Log("LodingForm progress" + std::to_string(bar) + ": " + text);
}

}  // namespace Framework::Updater
