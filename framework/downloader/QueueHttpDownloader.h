#pragma once
// Fetches a set of file units one after another, in priority order (then id),
// with the resumable transfer, and reports per-unit and overall progress,
// completions and errors.
//
// A unit whose transfer reports an error is fetched again after all the others,
// at most MaxRounds times in one run (3 by default). When a unit has used up
// its rounds, or a transfer raises (a file-system failure), the run gives up:
// OnFailed is raised, the download-failed dialog is shown (ShowFailureDialog),
// the remaining units are not fetched, OnAllComplete is not raised, and the
// run's task ends with DownloadFailedException (or the transfer's error).
// An error "停止下载" is a stop: the unit is neither counted as failed nor
// fetched again.
//
// The overall progress is (CompleteCount + p) / TotalCount, where the unit being
// fetched already counts as complete: it runs one unit ahead and reaches
// (n + 1) / n at the last completion. Clamp it where it is shown.
//
// Main thread only. The queue's state is shared with its running task, so the
// queue object may be destroyed while a run goes on; the run then ends by itself.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/downloader/DownloadUnit.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "framework/downloader/HttpDownloader.h"
#include "framework/pool/Pool.h"

namespace Framework::Downloader {

// The run gave up on a unit after its last round.
class DownloadFailedException : public std::runtime_error {
public:
    DownloadFailedException(DownloadFileUnitPtr unit, const std::string& error)
        : std::runtime_error("download failed: " + (unit ? unit->Url : std::string()) + " (" + error + ")"),
          _unit(std::move(unit)) {}
    const DownloadFileUnitPtr& Unit() const { return _unit; }

private:
    DownloadFileUnitPtr _unit;
};

class QueueHttpDownloader {
public:
    static constexpr int MAX_ROUNDS = 3;

    QueueHttpDownloader();
    explicit QueueHttpDownloader(std::vector<DownloadFileUnitPtr> units);
    ~QueueHttpDownloader();
    QueueHttpDownloader(const QueueHttpDownloader&) = delete;
    QueueHttpDownloader& operator=(const QueueHttpDownloader&) = delete;

    // Settings, read when a run starts.
    int MaxRounds() const;
    void SetMaxRounds(int rounds);  // at least 1
    bool ShowFailureDialog() const;
    void SetShowFailureDialog(bool show);
    // When set, a unit given up leaves the queue's units and the queue goes on
    // with the next one instead of ending with an error (the background queue).
    bool ContinueAfterGiveUp() const;
    void SetContinueAfterGiveUp(bool goOn);
    // Handed to each transfer (which does not apply it).
    int LimitSpeed() const;
    void SetLimitSpeed(int limit);
    // Bytes per second of the current transfer (0 between transfers).
    std::int64_t Speed() const;
    // Bytes received over the network by this queue's runs so far.
    std::int64_t ReceivedBytes() const;

    Engine::Event<float>& OnProgress();
    Engine::Event<const DownloadFileUnitPtr&, float>& OnCurrentUnitProgress();
    Engine::Event<const DownloadFileUnitPtr&, const std::string&>& OnError();
    Engine::Event<const DownloadFileUnitPtr&>& OnComplete();
    Engine::Event<>& OnAllComplete();
    // The run gave up on this unit (its last error).
    Engine::Event<const DownloadFileUnitPtr&, const std::string&>& OnFailed();

    // Replaces the units.
    void Reset(std::vector<DownloadFileUnitPtr> units);
    void Add(DownloadFileUnitPtr unit);
    // Units in the list after the last Add / Reset(units).
    int TotalCount() const;
    // 0 before the first run; otherwise TotalCount minus the units still waiting
    // in the run (the unit being fetched counts as complete).
    int CompleteCount() const;

    // The run over the units there now. Calling it while a run goes on gives the
    // running task.
    Engine::Task<void> Download();
    bool IsRunning() const;
    // Forgets the units and the run's list; a running transfer is not stopped,
    // and the run ends after it (without OnAllComplete).
    void Reset();

    bool HasPath(const std::string& path) const;
    // The first unit with that path, or nullptr.
    DownloadFileUnitPtr GetUnit(const std::string& path) const;
    // The unit being fetched: marked IsStoped and handed out, its transfer goes on
    // (wait on it; never start a second transfer of it). A unit still waiting:
    // removed and handed out; this queue will not fetch it. Otherwise (also before
    // any run) false with `unit` set to nullptr.
    bool TryGetAndRemoveUnit(const std::string& path, DownloadFileUnitPtr& unit);

    // The unit being fetched, or the last one fetched.
    DownloadFileUnitPtr CurrentUnit() const;
    // Every unit added and not yet completed.
    std::vector<DownloadFileUnitPtr> Downloaders() const;
    // A new, empty file transfer (the pool's creation function).
    static std::shared_ptr<HttpFileDownloader> CreateDownloader();

    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace Framework::Downloader
