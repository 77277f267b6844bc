#pragma once
// Bundles that are verified and in place, waiting for the barrier after which
// their record files are written.
//
// A record file vouches for a bundle across a crash, so it may exist only when
// the bundle's bytes and its name are on disk. Syncing every bundle and its
// folder one by one makes each file creation wait on the journal; instead the
// transfers only start writeback, and a batch issues one barrier (syncfs of the
// bundle folder's file system; fsyncs of every file and folder of the batch
// when that fails) for many bundles, then writes their records, then a second
// barrier for the records. A crash before the first barrier leaves bundles
// without records, which the next run fetches again; a crash between the two
// leaves records that may be lost, which only means the same.
//
// Commit runs when the batch holds MaxBytes or MaxFiles, and whenever the
// owner asks (end of the must step, the end of a background run, destruction).
//
// A batch made with Background::Yes does that work on a thread of its own, so
// that the barriers and record writes of a full batch overlap the transfers
// that follow instead of stalling them. (Starting each bundle's writeback from
// that thread as it was added made the transfers slower: the allocation it
// starts contends with their file creations.) Commits run in the order they
// were asked for; Commit() waits for the work handed over so far, CommitAsync() gives a
// task for it. Add, Commit and CommitAsync are called from one thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Task.h"
#include "framework/records/ABFileInfo.h"

namespace Framework::Updater {

class RecordBatch {
public:
    static constexpr std::int64_t DEFAULT_MAX_BYTES = 64ll * 1024 * 1024;
    static constexpr std::size_t DEFAULT_MAX_FILES = 512;

    enum class Background { No, Yes };

    explicit RecordBatch(std::int64_t maxBytes = DEFAULT_MAX_BYTES, std::size_t maxFiles = DEFAULT_MAX_FILES,
                         Background background = Background::No);
    ~RecordBatch();
    RecordBatch(const RecordBatch&) = delete;
    RecordBatch& operator=(const RecordBatch&) = delete;

    // A bundle renamed into place after its bytes were checked; commits when
    // the batch is full.
    void Add(std::filesystem::path bundlePath, std::filesystem::path recordPath, Asset::ABFileInfo info,
             std::int64_t bytes);
    // Barrier, records, barrier. False (logged) when the barrier failed: no
    // record is written then and the bundles are forgotten (fetched again on
    // the next run). In the background, waits for every commit handed over
    // before it and gives this one's outcome.
    bool Commit();
    // Commit without waiting: the task completes (on the batch's thread) once
    // the records are written. Completed at once without the background.
    Engine::Task<bool> CommitAsync();

    // One barrier for the file system holding the folders (syncfs; each
    // folder alone when that fails). False (logged) when it failed.
    static bool SyncFolders(const std::vector<std::filesystem::path>& folders);

    // Bundles added whose records are not written yet.
    std::size_t Pending() const;
    // Barriers issued so far, for tests and benchmarks.
    int Barriers() const;

private:
    struct Item {
        std::filesystem::path bundlePath;
        std::filesystem::path recordPath;
        Asset::ABFileInfo info;
    };
    // A commit for the batch's thread.
    struct Job {
        std::vector<Item> items;
        Engine::TaskCompletionSource<bool> done;
    };
    bool CommitItems(std::vector<Item> items);
    bool Barrier(const std::vector<std::filesystem::path>& files);
    Engine::Task<bool> HandOver(std::vector<Item> items);
    void Worker();

    std::int64_t _maxBytes;
    std::size_t _maxFiles;
    std::int64_t _bytes = 0;
    std::vector<Item> _items;
    int _barriers = 0;

    // The background thread and what is handed to it.
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::size_t _handedOver = 0;  // items in _jobs or being committed
    bool _stop = false;
    std::thread _worker;
};

// Writes the record file of a bundle: one ABFileInfo record, through a
// temporary file renamed over the old one. With `sync` the file and its folder
// are synced before it returns; RecordBatch syncs many at once instead. False
// (logged) on a file-system failure.
bool WriteRecordFile(const std::filesystem::path& recordPath, const Asset::ABFileInfo& info,
                     bool sync = true);

}  // namespace Framework::Updater
