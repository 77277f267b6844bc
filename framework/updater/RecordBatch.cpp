/*
 * Collects finished bundles and turns them into record files in groups. Add and the commit calls
 * work on _items and _bytes without a lock, since they belong to the calling thread; a group then
 * goes either straight to CommitItems or through HandOver into the job queue that Worker empties
 * one job at a time. The mutex guards what both threads touch: the jobs, the handed-over count,
 * the barrier count and the stop flag.
 */
#include "framework/updater/RecordBatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <system_error>

#include "engine/core/AtomicFile.h"
#include "engine/core/Console.h"
#include "framework/records/BinaryFileTools.h"

namespace Framework::Updater {

namespace fs = std::filesystem;

namespace {

// Opens the path for syncing; -1 when it is gone (nothing to make durable).
int OpenForSync(const fs::path& path, bool folder) {
    // The parent of a bare file name is an empty path, which stands for the current folder.
    return ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
}

bool SyncOne(const fs::path& path, bool folder, std::string& why) {
    int fd = OpenForSync(path, folder);
    if (fd < 0) {
        why = path.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    // Taken before close, which may change errno.
    if (!ok) why = path.string() + ": " + std::strerror(errno);
    ::close(fd);
    return ok;
}

}  // namespace

bool WriteRecordFile(const fs::path& recordPath, const Asset::ABFileInfo& info, bool sync) {
    Asset::BinaryFileTools::ByteList data;
    Asset::BinaryFileTools::ToBytes(data, info);
    // Without sync the batch's barrier (SyncFolders) makes the file durable later.
    auto written = Engine::WriteFileAtomically(recordPath, data,
                                               {.tempSuffix = ".part", .syncFile = sync, .syncFolder = sync});
    if (written) return true;
    Engine::Console::LogError("cannot write the record file " + recordPath.string() + ": " + written.reason);
    return false;
}

RecordBatch::RecordBatch(std::int64_t maxBytes, std::size_t maxFiles, Background background)
    : _maxBytes(maxBytes), _maxFiles(maxFiles) {
    // Started in the constructor body, when every member the thread uses is already built.
    if (background == Background::Yes) _worker = std::thread([this] { Worker(); });
}

// Commit comes first so the last items are written, then the worker is stopped and joined.
// Destroying a thread that is still joinable would end the process.
RecordBatch::~RecordBatch() {
    Commit();
    if (!_worker.joinable()) return;
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _worker.join();
}

void RecordBatch::Add(fs::path bundlePath, fs::path recordPath, Asset::ABFileInfo info, std::int64_t bytes) {
    _items.push_back({std::move(bundlePath), std::move(recordPath), std::move(info)});
    _bytes += bytes;
    // Either limit is enough, and the item that reaches it is part of the commit: with maxFiles 2
    // the second Add commits both.
    if (_bytes < _maxBytes && _items.size() < _maxFiles) return;
    if (_worker.joinable()) {
        // Nobody waits for a full batch: the transfers go on meanwhile.
        HandOver(std::move(_items));
        _items.clear();
        _bytes = 0;
        return;
    }
    Commit();
}

std::size_t RecordBatch::Pending() const {
    std::lock_guard lock(_mutex);
    // Items still being collected plus those given to the worker. _items belongs to the adding
    // thread, so ask from there.
    return _items.size() + _handedOver;
}

int RecordBatch::Barriers() const {
    std::lock_guard lock(_mutex);
    return _barriers;
}

Engine::Task<bool> RecordBatch::HandOver(std::vector<Item> items) {
    Engine::TaskCompletionSource<bool> done;
    {
        std::lock_guard lock(_mutex);
        _handedOver += items.size();
        _jobs.push_back(Job{std::move(items), done});
    }
    _wake.notify_one();
    return done.Task();
}

void RecordBatch::Worker() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return _stop || !_jobs.empty(); });
        // Waking with no job means _stop is set. Jobs queued before the stop are still run,
        // because the queue is tested rather than the flag.
        if (_jobs.empty()) return;
        Job job = std::move(_jobs.front());
        _jobs.pop_front();
        // Released during the disk work so HandOver does not wait for it. CommitItems also needs
        // this: Barrier locks the same mutex, which is not recursive.
        lock.unlock();
        // Counted now because the items are moved out below.
        const std::size_t count = job.items.size();
        bool ok = false;
        // An exception leaving the thread would end the process. Caught here, it becomes a false
        // result, so a waiter is still released.
        try {
            ok = CommitItems(std::move(job.items));
        } catch (const std::exception& e) {
            Engine::Console::LogError(std::string("cannot write the record files: ") + e.what());
        }
        lock.lock();
        // Lowered before the task completes, so whoever waited for it no longer finds these items
        // in Pending.
        _handedOver -= count;
        // Completed without the lock: continuations may run here.
        lock.unlock();
        job.done.TrySetResult(ok);
        lock.lock();
    }
}

Engine::Task<bool> RecordBatch::CommitAsync() {
    if (!_worker.joinable()) return Engine::Task<bool>::FromResult(Commit());
    std::vector<Item> items = std::move(_items);
    _items.clear();
    _bytes = 0;
    return HandOver(std::move(items));
}

// The first folder stands for all of them in syncfs, so they must share one file system. The
// fallback goes on after a failure, so each folder that cannot be synced is logged.
bool RecordBatch::SyncFolders(const std::vector<fs::path>& folders) {
    if (folders.empty()) return true;
    int fd = OpenForSync(folders.front(), true);
    if (fd >= 0) {
        bool ok = ::syncfs(fd) == 0;
        ::close(fd);
        if (ok) return true;
    }
    bool all = true;
    for (const fs::path& folder : folders) {
        std::string why;
        if (SyncOne(folder, true, why)) continue;
        Engine::Console::LogError("cannot sync " + why);
        all = false;
    }
    return all;
}

bool RecordBatch::Barrier(const std::vector<fs::path>& files) {
    {
        std::lock_guard lock(_mutex);
        ++_barriers;
    }
    std::string why;
    if (files.empty()) return true;
    // One call for the whole file system: one journal commit for every file.
    int fd = OpenForSync(files.front().parent_path(), true);
    if (fd >= 0) {
        bool ok = ::syncfs(fd) == 0;
        ::close(fd);
        if (ok) return true;
    }
    // Without syncfs: every file, then every folder, in one go.
    std::set<fs::path> folders;
    // The set syncs each folder once: three files in one folder take four fsyncs, not six. Unlike
    // SyncFolders, this stops at the first failure.
    for (const fs::path& file : files) {
        if (!SyncOne(file, false, why)) {
            Engine::Console::LogError("cannot make the downloaded files durable: " + why);
            return false;
        }
        folders.insert(file.parent_path());
    }
    for (const fs::path& folder : folders) {
        if (!SyncOne(folder, true, why)) {
            Engine::Console::LogError("cannot make the downloaded files durable: " + why);
            return false;
        }
    }
    return true;
}

// Must not run on the worker thread, for instance from a continuation of CommitAsync: it would
// wait for a job that only this thread can run.
bool RecordBatch::Commit() {
    if (_worker.joinable()) {
        // Also waits for the commits handed over before (an empty one included).
        return CommitAsync().Result();
    }
    if (_items.empty()) return true;
    std::vector<Item> items = std::move(_items);
    _items.clear();
    _bytes = 0;
    return CommitItems(std::move(items));
}

bool RecordBatch::CommitItems(std::vector<Item> items) {
    if (items.empty()) return true;
    std::vector<fs::path> files;
    files.reserve(items.size());
    for (const Item& item : items)
        files.push_back(item.bundlePath);
    // Returning here keeps the rule that a record exists only for a durable bundle.
    if (!Barrier(files)) return false;
    files.clear();
    // The list now gathers the records for the second barrier. One that cannot be written is left
    // out, and the rest still go ahead.
    for (const Item& item : items)
        if (WriteRecordFile(item.recordPath, item.info, false)) files.push_back(item.recordPath);
    return Barrier(files);
}

}  // namespace Framework::Updater
