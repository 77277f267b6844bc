/*
 * Runs a list of download units through pooled transfers, one body at a time, in a coroutine that
 * shares its state with the queue object. Download starts the run, which sorts the list, copies it
 * into a deque and, for each unit, subscribes to the unit's events, awaits the transfer and
 * unsubscribes again. The unit's error event decides whether it goes back to the end of the deque
 * or is given up; its completion event takes it off the list. Clearing the queue changes a
 * generation number, by which the run notices that it is out of date.
 */
#include "framework/downloader/QueueHttpDownloader.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>

#include "engine/core/Console.h"
#include "framework/downloader/HttpDownloadHelper.h"

namespace Framework::Downloader {

struct QueueHttpDownloader::State {
    // Units not yet completed. The run works from its own copy in the deque, so erasing from this
    // list does not disturb its loop.
    std::vector<DownloadFileUnitPtr> downloaders;
    // Has no value before the first run and after Reset(); a deque that is present but empty means
    // that the last unit has been taken.
    std::optional<std::deque<DownloadFileUnitPtr>> queue;
    DownloadFileUnitPtr curUnit;
    int totalCount = 0;
    Pool::Pool<HttpFileDownloader> pools{[] { return QueueHttpDownloader::CreateDownloader(); }};

    int maxRounds = MAX_ROUNDS;
    bool showFailureDialog = true;
    bool continueAfterGiveUp = false;
    int limitSpeed = 0;
    // Bytes of finished transfers only; ReceivedBytes() adds those of the current one.
    std::int64_t receivedDone = 0;
    std::shared_ptr<HttpFileDownloader> current;

    std::optional<Engine::Task<void>> running;
    // Raised by Reset(). A run keeps the number it started with and stops when the two differ.
    std::uint64_t generation = 0;

    Engine::Event<float> onProgress;
    Engine::Event<const DownloadFileUnitPtr&, float> onCurrentUnitProgress;
    Engine::Event<const DownloadFileUnitPtr&, const std::string&> onError;
    Engine::Event<const DownloadFileUnitPtr&> onComplete;
    Engine::Event<> onAllComplete;
    Engine::Event<const DownloadFileUnitPtr&, const std::string&> onFailed;

    // A unit leaves the deque when its transfer starts: with 4 units and the first one under way,
    // 3 are waiting and the result is 1. A failed unit put back in the deque lowers the count
    // again.
    int CompleteCount() const {
        if (!queue) return 0;
        return totalCount - static_cast<int>(queue->size());
    }

    void GiveUp(const DownloadFileUnitPtr& unit, const std::string& error) {
        Engine::Console::LogError("下载失败,放弃: " + unit->Url + " " + error);
        // The unit is erased before the event is raised, so a handler that looks it up by path no
        // longer finds it. The parameter refers to the run's own pointer, which keeps the unit
        // alive after the erase.
        if (continueAfterGiveUp) {
            // Nobody waits for it any more.
            if (auto it = std::find(downloaders.begin(), downloaders.end(), unit); it != downloaders.end())
                downloaders.erase(it);
        }
        onFailed.Invoke(unit, error);
        if (showFailureDialog) HttpDownloadHelper::ShowDownloadFailedDialog();
    }

    static Engine::Task<void> Run(std::shared_ptr<State> s, std::uint64_t generation);
};

namespace {

// Rethrowing is how the text is read out of an exception pointer. It must hold an exception, so
// the run calls this only after a catch.
std::string MessageOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

Engine::Task<void> QueueHttpDownloader::State::Run(std::shared_ptr<State> s, std::uint64_t generation) {
    // The sort is stable, so units that compare equal keep the order in which they were added.
    std::stable_sort(s->downloaders.begin(), s->downloaders.end(),
                     [](const DownloadFileUnitPtr& a, const DownloadFileUnitPtr& b) {
                         return DownloadUnit::Compare(*a, *b) < 0;
                     });
    s->queue.emplace(s->downloaders.begin(), s->downloaders.end());
    // Fixed for the whole run, unlike the speed limit and the give-up settings, which are read
    // again when a unit needs them.
    const int maxRounds = std::max(1, s->maxRounds);
    std::map<const DownloadUnit*, int> rounds;
    // The next unit's size query, sent while the current body streams.
    struct SizeQuery {
        DownloadFileUnitPtr unit;
        Engine::Task<HttpDownloadHelper::FileSizeInfo> task;
    };
    std::optional<SizeQuery> next;

    while (s->generation == generation && s->queue && !s->queue->empty()) {
        DownloadFileUnitPtr unit = s->queue->front();
        s->queue->pop_front();
        s->curUnit = unit;
        // Rounds are counted by unit, and a missing entry starts at 0, so the first pass gives 1.
        // Only later passes reset what the earlier attempt left in the unit.
        const int round = ++rounds[unit.get()];
        if (round > 1) unit->ResetState();

        bool gaveUp = false;
        std::string lastError;
        // The handlers hold the state weakly: a unit may outlive the queue.
        std::weak_ptr<State> weak = s;
        // With 4 units, the first at half its size gives (1 + 0.5) / 4 = 0.375 as overall
        // progress.
        auto progressId = unit->OnProgress.Subscribe([weak, unit](float p) {
            auto st = weak.lock();
            if (!st) return;
            st->onCurrentUnitProgress.Invoke(unit, p);
            if (st->totalCount > 0)
                st->onProgress.Invoke((static_cast<float>(st->CompleteCount()) + p) /
                                      static_cast<float>(st->totalCount));
        });
        auto completeId = unit->OnComplete.Subscribe([weak, unit] {
            auto st = weak.lock();
            if (!st) return;
            st->onComplete.Invoke(unit);
            auto& list = st->downloaders;
            if (auto it = std::find(list.begin(), list.end(), unit); it != list.end()) list.erase(it);
        });
        auto errorId = unit->OnError.Subscribe(
            [weak, unit, round, maxRounds, &gaveUp, &lastError](const std::string& e) {
                auto st = weak.lock();
                // A stop leaves both the deque and the give-up flag untouched, so the loop simply
                // moves on to the next unit.
                if (!st || e == StopedDownloadException::MESSAGE) return;
                lastError = e;
                st->onError.Invoke(unit, e);
                // With 3 rounds, errors in rounds 1 and 2 put the unit at the back of the deque
                // and an error in round 3 gives it up. The deque is tested because Reset() may
                // have removed it during the transfer.
                if (round < maxRounds) {
                    if (st->queue) st->queue->push_back(unit);
                } else {
                    gaveUp = true;
                }
            });

        std::shared_ptr<HttpFileDownloader> transfer = s->pools.Spawn();
        transfer->LimitSpeed = s->limitSpeed;
        transfer->Reset(unit);
        unit->IsStartDownLoad = true;
        s->current = transfer;
        std::exception_ptr raised;
        // A query made for a first round of this unit stands in for its own.
        if (next && next->unit == unit && round == 1) transfer->UseSizeQuery(std::move(next->task));
        // A query for some other unit is dropped here, for example when the unit it was made for
        // has since been taken out of the queue.
        next.reset();
        try {
            Engine::Task<void> running = transfer->DownloadAsync();
            // The transfer has sent its own query (or used the one above): the
            // next unit's travels beside its body, one body at a time still.
            if (s->queue && !s->queue->empty()) {
                const DownloadFileUnitPtr& following = s->queue->front();
                // The lookup adds an entry of 0 for a unit not seen yet, which does not change its
                // later count. Units waiting for another round get no early query, since only a
                // first round would use it.
                if (rounds[following.get()] == 0 && !following->IsStoped)
                    next = SizeQuery{following, HttpDownloadHelper::QueryFileSize(following->Url)};
            }
            co_await running;
        } catch (...) {
            // The error is kept, not handled here, so that the clean-up below runs after a failed
            // transfer as well.
            raised = std::current_exception();
        }
        // The bytes are added before the transfer goes back to the pool, and no suspension lies
        // between this and clearing the current transfer, so ReceivedBytes() neither loses nor
        // doubles them.
        s->receivedDone += transfer->ReceivedBytes;
        s->current.reset();
        s->pools.Despawn(transfer);
        // The handlers hold the unit from inside its own events, a cycle that unsubscribing
        // breaks. They also refer to locals of this pass, and if left in place they would run
        // twice in the next round.
        unit->OnProgress.Unsubscribe(progressId);
        unit->OnComplete.Unsubscribe(completeId);
        unit->OnError.Unsubscribe(errorId);

        if (raised) {
            s->GiveUp(unit, MessageOf(raised));
            if (s->continueAfterGiveUp) continue;
            std::rethrow_exception(raised);
        }
        if (gaveUp) {
            s->GiveUp(unit, lastError);
            if (s->continueAfterGiveUp) continue;
            throw DownloadFailedException(unit, lastError);
        }
    }
    if (s->generation != generation) co_return;  // reset while running
    // Raised before the list is cleared, so handlers can still find units that ended without
    // completing, such as stopped ones.
    s->onAllComplete.Invoke();
    s->downloaders.clear();
}

QueueHttpDownloader::QueueHttpDownloader() : _state(std::make_shared<State>()) {}

QueueHttpDownloader::QueueHttpDownloader(std::vector<DownloadFileUnitPtr> units) : QueueHttpDownloader() {
    Reset(std::move(units));
}

QueueHttpDownloader::~QueueHttpDownloader() = default;

int QueueHttpDownloader::MaxRounds() const {
    return _state->maxRounds;
}
void QueueHttpDownloader::SetMaxRounds(int rounds) {
    _state->maxRounds = std::max(1, rounds);
}
bool QueueHttpDownloader::ShowFailureDialog() const {
    return _state->showFailureDialog;
}
void QueueHttpDownloader::SetShowFailureDialog(bool show) {
    _state->showFailureDialog = show;
}
bool QueueHttpDownloader::ContinueAfterGiveUp() const {
    return _state->continueAfterGiveUp;
}
void QueueHttpDownloader::SetContinueAfterGiveUp(bool goOn) {
    _state->continueAfterGiveUp = goOn;
}
int QueueHttpDownloader::LimitSpeed() const {
    return _state->limitSpeed;
}
void QueueHttpDownloader::SetLimitSpeed(int limit) {
    _state->limitSpeed = limit;
}
std::int64_t QueueHttpDownloader::Speed() const {
    return _state->current && _state->curUnit ? _state->curUnit->Speed : 0;
}
std::int64_t QueueHttpDownloader::ReceivedBytes() const {
    return _state->receivedDone + (_state->current ? _state->current->ReceivedBytes : 0);
}

Engine::Event<float>& QueueHttpDownloader::OnProgress() {
    return _state->onProgress;
}
Engine::Event<const DownloadFileUnitPtr&, float>& QueueHttpDownloader::OnCurrentUnitProgress() {
    return _state->onCurrentUnitProgress;
}
Engine::Event<const DownloadFileUnitPtr&, const std::string&>& QueueHttpDownloader::OnError() {
    return _state->onError;
}
Engine::Event<const DownloadFileUnitPtr&>& QueueHttpDownloader::OnComplete() {
    return _state->onComplete;
}
Engine::Event<>& QueueHttpDownloader::OnAllComplete() {
    return _state->onAllComplete;
}
Engine::Event<const DownloadFileUnitPtr&, const std::string&>& QueueHttpDownloader::OnFailed() {
    return _state->onFailed;
}

void QueueHttpDownloader::Reset(std::vector<DownloadFileUnitPtr> units) {
    _state->downloaders.clear();
    // Null units are dropped before the count is taken: a list of two units and a null gives a
    // total of 2.
    for (auto& u : units)
        if (u) _state->downloaders.push_back(std::move(u));
    _state->totalCount = static_cast<int>(_state->downloaders.size());
}

void QueueHttpDownloader::Add(DownloadFileUnitPtr unit) {
    if (!unit) return;
    _state->downloaders.push_back(std::move(unit));
    _state->totalCount = static_cast<int>(_state->downloaders.size());
}

int QueueHttpDownloader::TotalCount() const {
    return _state->totalCount;
}

int QueueHttpDownloader::CompleteCount() const {
    return _state->CompleteCount();
}

Engine::Task<void> QueueHttpDownloader::Download() {
    if (_state->running && !_state->running->IsCompleted()) return *_state->running;
    _state->running = State::Run(_state, _state->generation);
    return *_state->running;
}

bool QueueHttpDownloader::IsRunning() const {
    return _state->running && !_state->running->IsCompleted();
}

// The new generation makes the run's loop condition fail and skips its final event. Without the
// deque, a late error cannot queue its unit again and CompleteCount() returns 0.
void QueueHttpDownloader::Reset() {
    ++_state->generation;
    _state->queue.reset();
    _state->downloaders.clear();
    _state->totalCount = 0;
}

bool QueueHttpDownloader::HasPath(const std::string& path) const {
    return GetUnit(path) != nullptr;
}

DownloadFileUnitPtr QueueHttpDownloader::GetUnit(const std::string& path) const {
    for (const auto& u : _state->downloaders)
        if (u->Path == path) return u;
    return nullptr;
}

bool QueueHttpDownloader::TryGetAndRemoveUnit(const std::string& path, DownloadFileUnitPtr& unit) {
    unit = nullptr;
    if (!_state->queue) return false;
    // The current unit is looked at first because it has already left the deque and the search
    // below would miss it.
    if (_state->curUnit && _state->curUnit->Path == path) {
        _state->curUnit->IsStoped = true;
        unit = _state->curUnit;
        return true;
    }
    auto& queue = *_state->queue;
    auto it = std::find_if(queue.begin(), queue.end(),
                           [&](const DownloadFileUnitPtr& u) { return u->Path == path; });
    if (it == queue.end()) return false;
    unit = *it;
    queue.erase(it);
    // The list is updated along with the deque, so that HasPath and GetUnit no longer report the
    // unit.
    auto& list = _state->downloaders;
    if (auto at = std::find(list.begin(), list.end(), unit); at != list.end()) list.erase(at);
    return true;
}

DownloadFileUnitPtr QueueHttpDownloader::CurrentUnit() const {
    return _state->curUnit;
}

std::vector<DownloadFileUnitPtr> QueueHttpDownloader::Downloaders() const {
    return _state->downloaders;
}

std::shared_ptr<HttpFileDownloader> QueueHttpDownloader::CreateDownloader() {
    return std::make_shared<HttpFileDownloader>();
}

}  // namespace Framework::Downloader
