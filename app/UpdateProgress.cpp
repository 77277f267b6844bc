/*
 * Polls the updater service once per frame and shows the must queue's progress on stderr. A bar is
 * created on the first frame that finds the queue running, then takes a sample per frame until the
 * state changes. On a terminal the console sink is redirected meanwhile, so log lines and the bar
 * can share stderr. The done event, the frame poll and Close() can all end the bar, so each checks
 * Finished() first and the console sink is put back afterwards.
 */
#include "app/UpdateProgress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "api/updater/IUpdaterManager.h"
#include "engine/core/Console.h"
#include "framework/app/ManagerFactories.h"
#include "framework/core/Services.h"
#include "framework/updater/UpdateProgressBar.h"
#include "framework/updater/UpdaterManager.h"

namespace Emberstride {

using Framework::Updater::UpdateProgressBar;
using Framework::Updater::UpdaterManager;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WriteStderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// A service of another type, or a null one, comes out of the cast as null, so both callers test
// the result.
UpdaterManager* Updater() {
    return dynamic_cast<UpdaterManager*>(
        Framework::Core::Services::GetService<Framework::Updater::IUpdaterManager>());
}

}  // namespace

void UpdateProgress::RegisterUpdater() {
    Framework::GameProcess::ManagerFactories::Current().updaterManager = [] {
        return std::make_shared<UpdaterManager>();
    };
}

UpdateProgress::UpdateProgress() : _terminal(::isatty(2) == 1) {}

UpdateProgress::~UpdateProgress() {
    Close();
}

void UpdateProgress::OnFrame() {
    UpdaterManager* updater = Updater();
    if (!updater) return;
    if (updater != _subscribed) {
        // The summary goes out when the must step ends, before the next phase logs.
        _subscribed = updater;
        updater->OnMustUpdateDone.Subscribe([this, updater] {
            if (_bar && !_bar->Finished()) {
                _bar->Finish(updater->MustProgress(), Now(), true);
                RestoreSink();
            }
        });
    }
    auto state = updater->GetMustState();
    if (!_bar) {
        // No bar until a frame sees the queue running: one that starts and ends between two frames
        // shows nothing.
        if (state != UpdaterManager::MustState::Running) return;
        UpdateProgressBar::Options options;
        options.terminal = _terminal;
        _bar = std::make_shared<UpdateProgressBar>(WriteStderr, options);
        if (_terminal) {
            // Log lines go above the bar, which is drawn again below them.
            std::weak_ptr<UpdateProgressBar> weak = _bar;
            // The sink holds a weak pointer, so the console does not keep the bar alive; once the
            // bar is gone, lines go straight to stderr.
            Engine::Console::SetSink([weak](Engine::LogType, std::string_view line) {
                std::string text = Engine::Console::RichTextToAnsi(line) + "\n";
                if (auto bar = weak.lock())
                    bar->WriteAround([&] { WriteStderr(text); });
                else
                    WriteStderr(text);
            });
            _sinkInstalled = true;
        }
    }
    if (_bar->Finished()) return;
    switch (state) {
        case UpdaterManager::MustState::Running:
            _bar->Update(updater->MustProgress(), Now());
            break;
        case UpdaterManager::MustState::Completed:
            _bar->Finish(updater->MustProgress(), Now(), true);
            break;
        default:
            _bar->Finish(updater->MustProgress(), Now(), false);
            break;
    }
    if (_bar->Finished()) RestoreSink();
}

void UpdateProgress::RestoreSink() {
    // Resets the sink only if this object installed it, which also makes repeated calls harmless.
    if (!_sinkInstalled) return;
    Engine::Console::ResetSink();
    _sinkInstalled = false;
}

void UpdateProgress::Close() {
    if (_bar && !_bar->Finished()) {
        UpdaterManager* updater = Updater();
        // Without an updater the bar closes on an empty sample and counts as not completed.
        bool completed = updater && updater->GetMustState() == UpdaterManager::MustState::Completed;
        _bar->Finish(updater ? updater->MustProgress() : Framework::Updater::UpdateProgressSample{}, Now(),
                     completed);
    }
    RestoreSink();
}

}  // namespace Emberstride
