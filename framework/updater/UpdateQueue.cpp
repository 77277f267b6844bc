/*
 * Runs a batch of file downloads as one coroutine over a shared State. Add collects tasks;
 * Download first queries all sizes, then sorts by weight and awaits one downloader at a time. The
 * outcome of a transfer does not come back from that await: handlers that SizeRoutine subscribes
 * on each downloader count completions, requeue failures or mark the run as failed, and the loop
 * reads their result from the Run. Reset clears the State but does not stop a run in progress.
 */
#include "framework/updater/UpdateQueue.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

#include "engine/core/Console.h"
#include "framework/core/Global.h"
#include "framework/downloader/EngineWebDownloaders.h"

namespace Framework::Updater {

using Framework::Downloader::DownloaderHelper;
using Framework::Downloader::DownloaderState;
using Framework::Downloader::IDownloader;

std::shared_ptr<UpdateTask> UpdateTask::Create(std::string url, std::string name, std::string path,
                                               int weight, DoneFile doneFile) {
    auto task = std::make_shared<UpdateTask>(weight, DownloaderHelper::CreateFileDownloader(url, name, path));
    task->_path = std::move(path);
    task->_url = std::move(url);
    if (doneFile) {
        // The task owns the downloader and the downloader holds this handler, so a strong
        // reference here would be a cycle that keeps both alive. If the task is already gone,
        // doneFile still runs and only the event is skipped.
        std::weak_ptr<UpdateTask> weak = task;
        task->_downloader->OnDownOver().Subscribe([weak, doneFile = std::move(doneFile)](IDownloader& d) {
            if (d.State() != DownloaderState::Done) return;
            doneFile();
            if (auto t = weak.lock()) t->_onDone.Invoke();
        });
    }
    return task;
}

struct UpdateQueue::State {
    // Unset until a run starts and again after Reset; entries are added once a size query returns
    // and erased when the file is done.
    std::optional<std::map<std::string, std::shared_ptr<UpdateTask>>> checkFielPath;
    std::vector<std::shared_ptr<UpdateTask>> downloadTasks;
    float progress = 0;
    int completeCount = 0;
    std::uint64_t size = 0;
    FileDownloaderPtr currentDownloader;
    Engine::Event<float> onProgressChange;
    Engine::Event<> onDoneAll;
    Engine::Event<> onStart;
    Engine::Event<const std::string&, const std::string&> onFailed;
    RoutineStarter starter;

    void SetProgress(float value) {
        if (value == progress) return;
        // Stored before the event is raised, so a handler that reads Progress() sees the new
        // value.
        progress = value;
        onProgressChange.Invoke(value);
    }

    // What one run needs beside the queue's fields.
    struct Run {
        std::deque<std::shared_ptr<UpdateTask>> fifo;
        // Failed rounds by task; a task without an entry starts at 0.
        std::map<const UpdateTask*, int> rounds;
        std::shared_ptr<UpdateTask> failed;
        std::string failedError;
        // Number of tasks when the run began, the fixed divisor of the progress, because
        // downloadTasks can change or be cleared meanwhile.
        int n = 0;
    };

    static Engine::Routine SizeRoutine(std::shared_ptr<State> s, std::shared_ptr<Run> run,
                                       std::shared_ptr<UpdateTask> task);
    static Engine::Routine Download(std::shared_ptr<State> s);
};

// Takes its shared pointers by value: a coroutine copies its parameters into its frame, so State,
// Run and task stay alive across the await even if the queue object is destroyed.
Engine::Routine UpdateQueue::State::SizeRoutine(std::shared_ptr<State> s, std::shared_ptr<Run> run,
                                                std::shared_ptr<UpdateTask> task) {
    FileDownloaderPtr d = task->Downloader();
    co_await d->GetResponseHeaderInfo();
    s->size += d->ContentLength();
    // Reset may have cleared the map while the header request was pending.
    if (!s->checkFielPath) s->checkFielPath.emplace();
    (*s->checkFielPath)[task->Path()] = task;

    // Weak references again avoid a cycle through task and downloader, and they turn the handlers
    // into no-ops once the run is over.
    std::weak_ptr<State> weak = s;
    std::weak_ptr<Run> weakRun = run;
    std::weak_ptr<UpdateTask> weakTask = task;
    d->OnDownOver().Subscribe([weak, weakRun, weakTask](IDownloader& dl) {
        auto st = weak.lock();
        auto r = weakRun.lock();
        auto t = weakTask.lock();
        if (!st || !r || !t) return;
        switch (dl.State()) {
            case DownloaderState::Done:
                st->completeCount += 1;
                st->SetProgress(static_cast<float>(st->completeCount) / static_cast<float>(r->n));
                // Uses the path kept in the task, and the map is tested because Reset may have
                // dropped it during the transfer.
                if (st->checkFielPath) st->checkFielPath->erase(t->Path());
                dl.Dispose();
                break;
            case DownloaderState::NetworkError:
            case DownloaderState::HttpError:
            case DownloaderState::IoError:
                // The first and second failures count 1 and 2 and send the task to the back of the
                // fifo; the third reaches MAX_ROUNDS and sets failed, which ends the download
                // loop. The error text is copied here because the downloader is disposed of later.
                if (++r->rounds[t.get()] < MAX_ROUNDS) {
                    r->fifo.push_back(t);
                } else if (!r->failed) {
                    r->failed = t;
                    r->failedError = dl.Error();
                }
                break;
            default:
                break;
        }
    });
    d->OnProgressChange().Subscribe([weak, weakRun](IDownloader&, float p) {
        auto st = weak.lock();
        auto r = weakRun.lock();
        if (!st || !r || !(p > 0 && p < 1)) return;
        // With 1 of 4 files done and the current one at 0.5, this gives (1 + 0.5) / 4 = 0.375. The
        // value can fall: if that file fails and the next one reports 0.1, it becomes 0.275.
        // Exactly 1 is left to the Done handler, so a file is not counted before it has succeeded.
        st->SetProgress((static_cast<float>(st->completeCount) + p) / static_cast<float>(r->n));
    });
}

// An empty queue passes straight through and raises OnStart, then OnDoneAll; no division by n
// happens, as no handler was subscribed.
Engine::Routine UpdateQueue::State::Download(std::shared_ptr<State> s) {
    auto run = std::make_shared<Run>();
    run->n = static_cast<int>(s->downloadTasks.size());
    s->checkFielPath.emplace();
    s->completeCount = 0;

    // Every size query runs as a routine of its own, all at the same time; one
    // that cannot be started (no host) runs here instead.
    std::vector<Engine::Coroutine> sizes;
    std::vector<std::shared_ptr<UpdateTask>> inline_;
    for (const auto& task : s->downloadTasks) {
        // An empty starter yields an empty Coroutine and so takes the same inline path as a failed
        // start.
        Engine::Coroutine c = s->starter ? s->starter(SizeRoutine(s, run, task)) : Engine::Coroutine{};
        if (c) {
            sizes.push_back(c);
        } else {
            inline_.push_back(task);
        }
    }
    // The queries are already running, so awaiting them in turn takes about as long as the slowest
    // one.
    for (const auto& c : sizes)
        if (!c.IsDone()) co_await c;
    for (const auto& task : inline_)
        co_await SizeRoutine(s, run, task);

    // Stable, so equal weights keep the order of Add: weights 5, 1, 5 run as 1, first 5, second 5.
    std::stable_sort(s->downloadTasks.begin(), s->downloadTasks.end(),
                     [](const auto& a, const auto& b) { return a->Weight() < b->Weight(); });
    for (const auto& task : s->downloadTasks)
        run->fifo.push_back(task);

    // Raised only after every size query has ended, so handlers can already read the total from
    // Size().
    s->onStart.Invoke();
    s->currentDownloader.reset();
    while (!run->fifo.empty() && !run->failed) {
        // The task is popped before the await, so a failure handler can push it back behind the
        // others without creating a second entry.
        std::shared_ptr<UpdateTask> task = run->fifo.front();
        run->fifo.pop_front();
        s->currentDownloader = task->Downloader();
        co_await task->Downloader()->StartDownload(ATTEMPTS_PER_ROUND);
    }
    s->currentDownloader.reset();

    if (run->failed) {
        Engine::Console::LogError("更新文件下载失败: " + run->failed->Url() + " " + run->failedError);
        std::string url = run->failed->Url(), error = run->failedError;
        // The downloaders that will not run again go back to their pool.
        run->failed->Downloader()->Dispose();
        for (const auto& task : run->fifo)
            task->Downloader()->Dispose();
        run->fifo.clear();
        // Cleared before the event, so a handler can Add the same paths again for another run
        // without being refused and without losing them afterwards. Unfinished files stay in
        // checkFielPath until the next run or Reset.
        s->downloadTasks.clear();
        s->onFailed.Invoke(url, error);
        co_return;
    }
    s->downloadTasks.clear();
    s->onDoneAll.Invoke();
}

UpdateQueue::UpdateQueue() : _state(std::make_shared<State>()) {
    _state->starter = [](Engine::Routine r) { return Core::Global::StartCoroutine(std::move(r)); };
}

UpdateQueue::~UpdateQueue() = default;

bool UpdateQueue::Add(std::string url, std::string name, std::string path, int weight,
                      UpdateTask::DoneFile doneFile) {
    for (const auto& t : _state->downloadTasks) {
        // Compares the exact text, so two spellings of one location count as different paths. The
        // check comes before Create, so a refused call makes no downloader.
        if (t->Path() == path) {
            Engine::Console::LogError("重复的下载路径: " + path + " (" + url + ")");
            return false;
        }
    }
    _state->downloadTasks.push_back(
        UpdateTask::Create(std::move(url), std::move(name), std::move(path), weight, std::move(doneFile)));
    return true;
}

Engine::Routine UpdateQueue::StartDownload() {
    // Hands the run its own reference to the State, which is what lets it outlive the queue.
    return State::Download(_state);
}

bool UpdateQueue::CheckFilePath(const std::string& path) const {
    return _state->checkFielPath && _state->checkFielPath->count(path) != 0;
}

std::shared_ptr<UpdateTask> UpdateQueue::GetTask(const std::string& path) const {
    if (!_state->checkFielPath) return nullptr;
    auto it = _state->checkFielPath->find(path);
    return it == _state->checkFielPath->end() ? nullptr : it->second;
}

void UpdateQueue::Reset() {
    _state->onProgressChange.Clear();
    _state->onDoneAll.Clear();
    _state->onStart.Clear();
    _state->onFailed.Clear();
    _state->size = 0;
    _state->currentDownloader.reset();
    // A run past its size queries goes on regardless, because its fifo holds its own references to
    // the tasks; its later events find no subscribers unless new ones are added.
    _state->downloadTasks.clear();
    _state->progress = 0;
    _state->checkFielPath.reset();
}

float UpdateQueue::Progress() const {
    return _state->progress;
}
void UpdateQueue::SetProgress(float value) {
    _state->SetProgress(value);
}
int UpdateQueue::CompleteCount() const {
    return _state->completeCount;
}
std::uint64_t UpdateQueue::Size() const {
    return _state->size;
}
FileDownloaderPtr UpdateQueue::CurrentDownloader() const {
    return _state->currentDownloader;
}
std::vector<std::shared_ptr<UpdateTask>> UpdateQueue::Tasks() const {
    // Returns a copy, so a caller can keep iterating while a run sorts or clears the queue's own
    // list.
    return _state->downloadTasks;
}
Engine::Event<float>& UpdateQueue::OnProgressChange() {
    return _state->onProgressChange;
}
Engine::Event<>& UpdateQueue::OnDoneAll() {
    return _state->onDoneAll;
}
Engine::Event<>& UpdateQueue::OnStart() {
    return _state->onStart;
}
Engine::Event<const std::string&, const std::string&>& UpdateQueue::OnFailed() {
    return _state->onFailed;
}
void UpdateQueue::SetRoutineStarter(RoutineStarter starter) {
    // Read at the start of each size query, so set it before the run; with an empty starter the
    // queries go one after another inside the run itself.
    _state->starter = std::move(starter);
}

}  // namespace Framework::Updater
