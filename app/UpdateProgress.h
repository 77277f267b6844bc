#pragma once
// The executable's side of the updater: it puts the updater into the manager
// table that the "INIT" phase reads, and shows the must queue's progress on
// stderr while it runs (a bar redrawn in place on a terminal, a plain line every
// two seconds otherwise).
#include <memory>

namespace Framework::Updater {
class UpdateProgressBar;
class UpdaterManager;
}  // namespace Framework::Updater

namespace Emberstride {

class UpdateProgress {
public:
    // The updater factory of the manager table.
    static void RegisterUpdater();

    UpdateProgress();
    ~UpdateProgress();
    UpdateProgress(const UpdateProgress&) = delete;
    UpdateProgress& operator=(const UpdateProgress&) = delete;

    // Once per frame, on the main thread.
    void OnFrame();
    // At the end of the run: a bar still running is closed with where it stopped.
    void Close();

private:
    void RestoreSink();

    std::shared_ptr<Framework::Updater::UpdateProgressBar> _bar;
    bool _terminal = false;
    bool _sinkInstalled = false;
    const Framework::Updater::UpdaterManager* _subscribed = nullptr;
};

}  // namespace Emberstride
