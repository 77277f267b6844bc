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
#include <cstdint>
#include <filesystem>
#include <vector>

#include "framework/records/ABFileInfo.h"

namespace Framework::Updater {

class RecordBatch {
public:
    static constexpr std::int64_t DEFAULT_MAX_BYTES = 64ll * 1024 * 1024;
    static constexpr std::size_t DEFAULT_MAX_FILES = 512;

    explicit RecordBatch(std::int64_t maxBytes = DEFAULT_MAX_BYTES, std::size_t maxFiles = DEFAULT_MAX_FILES)
        : _maxBytes(maxBytes), _maxFiles(maxFiles) {}
    ~RecordBatch() { Commit(); }
    RecordBatch(const RecordBatch&) = delete;
    RecordBatch& operator=(const RecordBatch&) = delete;

    // A bundle renamed into place after its bytes were checked; commits when
    // the batch is full.
    void Add(std::filesystem::path bundlePath, std::filesystem::path recordPath, Asset::ABFileInfo info,
             std::int64_t bytes);
    // Barrier, records, barrier. False (logged) when the barrier failed: no
    // record is written then and the bundles are forgotten (fetched again on
    // the next run).
    bool Commit();

    // One barrier for the file system holding the folder (syncfs; the folder
    // alone when that fails). False (logged) when it failed.
    static bool SyncFileSystem(const std::filesystem::path& folder);

    std::size_t Pending() const { return _items.size(); }
    // Barriers issued so far, for tests and benchmarks.
    int Barriers() const { return _barriers; }

private:
    struct Item {
        std::filesystem::path bundlePath;
        std::filesystem::path recordPath;
        Asset::ABFileInfo info;
    };
    bool Barrier(const std::vector<std::filesystem::path>& files);

    std::int64_t _maxBytes;
    std::size_t _maxFiles;
    std::int64_t _bytes = 0;
    std::vector<Item> _items;
    int _barriers = 0;
};

// Writes the record file of a bundle: one ABFileInfo record, through a
// temporary file renamed over the old one. With `sync` the file and its folder
// are synced before it returns; RecordBatch syncs many at once instead. False
// (logged) on a file-system failure.
bool WriteRecordFile(const std::filesystem::path& recordPath, const Asset::ABFileInfo& info,
                     bool sync = true);

}  // namespace Framework::Updater
