#pragma once
// A weight-ordered queue of file downloads for scripts, on the engine
// web-request downloaders: it asks for the size of every file at once, then
// fetches one file after another by ascending weight (each with up to three
// attempts), putting a failed file back behind the others, and reports the
// overall progress.
//
// A file that still fails after MAX_ROUNDS rounds is not tried again: the run
// logs an error naming its address, raises OnFailed and ends without OnDoneAll.
// Two tasks with the same local path are refused at Add.
//
// Main thread only. The queue's state is shared with its running routine, so
// the queue object may go away while a run goes on.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/downloader/IDownloader.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace Framework::Updater {

using FileDownloaderPtr = std::shared_ptr<Framework::Downloader::IFileDownloader>;

class IUpdateTask {
public:
    virtual ~IUpdateTask() = default;
    virtual int Weight() const = 0;
    virtual const FileDownloaderPtr& Downloader() const = 0;
    virtual Engine::Event<>& OnDone() = 0;
};

class UpdateTask : public IUpdateTask {
public:
    using DoneFile = std::function<void()>;

    // A task whose downloader is DownloaderHelper::CreateFileDownloader(url, name,
    // path). When the downloader is over in the state Done, `doneFile` runs and
    // OnDone is raised; both only when a `doneFile` was given.
    static std::shared_ptr<UpdateTask> Create(std::string url, std::string name, std::string path, int weight,
                                              DoneFile doneFile);

    UpdateTask(int weight, FileDownloaderPtr downloader)
        : _weight(weight), _downloader(std::move(downloader)) {}

    int Weight() const override { return _weight; }
    const FileDownloaderPtr& Downloader() const override { return _downloader; }
    Engine::Event<>& OnDone() override { return _onDone; }
    // The local path and address, kept from creation (the downloader forgets
    // them when it goes back to its pool).
    const std::string& Path() const { return _path; }
    const std::string& Url() const { return _url; }

private:
    int _weight;
    FileDownloaderPtr _downloader;
    Engine::Event<> _onDone;
    std::string _path;
    std::string _url;
};

class UpdateQueue {
public:
    static constexpr int MAX_ROUNDS = 3;
    // Attempts of one round (the downloader's own retries).
    static constexpr int ATTEMPTS_PER_ROUND = 3;
    // Starts a routine of its own; by default on the framework's host (Global).
    using RoutineStarter = std::function<Engine::Coroutine(Engine::Routine)>;

    UpdateQueue();
    ~UpdateQueue();
    UpdateQueue(const UpdateQueue&) = delete;
    UpdateQueue& operator=(const UpdateQueue&) = delete;

    // Appends a task; false (and an error line) when a task of that local path
    // is there already.
    bool Add(std::string url, std::string name, std::string path, int weight, UpdateTask::DoneFile doneFile);

    // The run: sizes, then downloads by weight. Start it as a routine.
    Engine::Routine StartDownload();

    // Whether a task of that path had its size asked for and has not finished
    // (false before the first run).
    bool CheckFilePath(const std::string& path) const;
    // That task, or nullptr.
    std::shared_ptr<UpdateTask> GetTask(const std::string& path) const;

    // Drops the subscribers of the events, Size 0, no current downloader, no
    // tasks, progress 0 (without the event), and forgets the sizes asked for.
    // CompleteCount stays.
    void Reset();

    float Progress() const;
    // A different value is stored and OnProgressChange raised.
    void SetProgress(float value);
    int CompleteCount() const;
    // Sum of the content lengths reported for the tasks.
    std::uint64_t Size() const;
    // The downloader running now, or nullptr.
    FileDownloaderPtr CurrentDownloader() const;
    // The tasks, in the order of Add (by weight once a run sorted them).
    std::vector<std::shared_ptr<UpdateTask>> Tasks() const;

    Engine::Event<float>& OnProgressChange();
    Engine::Event<>& OnDoneAll();
    Engine::Event<>& OnStart();
    // (address, last error) of a file given up after MAX_ROUNDS rounds.
    Engine::Event<const std::string&, const std::string&>& OnFailed();

    void SetRoutineStarter(RoutineStarter starter);

    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace Framework::Updater
