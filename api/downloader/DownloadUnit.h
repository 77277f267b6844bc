#pragma once
// Download units: the record of one download job (what to fetch, where the
// result goes, its progress, completion and error) with its callbacks. Units
// are shared (std::shared_ptr) between the queue that runs them, the updater
// and whoever waits on them; every member is used on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"

namespace Framework::Downloader {

// A unit error with this message is a stop, not a failure.
class StopedDownloadException : public std::runtime_error {
public:
    static constexpr const char* MESSAGE = "停止下载";
    StopedDownloadException() : std::runtime_error(MESSAGE) {}
};

class DownloadUnit {
public:
    using ProgressCallback = std::function<void(float)>;
    using CompleteCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::string&)>;

    explicit DownloadUnit(std::string url) : Url(std::move(url)) {}
    DownloadUnit(std::string url, ProgressCallback onProgress, CompleteCallback onComplete,
                 ErrorCallback onError)
        : Url(std::move(url)) {
        if (onProgress) OnProgress.Subscribe(std::move(onProgress));
        if (onComplete) OnComplete.Subscribe(std::move(onComplete));
        if (onError) OnError.Subscribe([cb = std::move(onError)](const std::string& e) { cb(e); });
        ResetState();
    }
    virtual ~DownloadUnit() = default;
    DownloadUnit(const DownloadUnit&) = delete;
    DownloadUnit& operator=(const DownloadUnit&) = delete;

    std::string Url;
    int Id = 0;
    int Priority = 0;
    // Set by whoever starts a transfer of the unit; cleared on completion.
    bool IsStartDownLoad = false;
    // A request to stop, set by the queue when the unit is handed over.
    bool IsStoped = false;
    // Bytes per second of the running transfer, the size being fetched (0 while
    // unknown) and the bytes held so far; kept up to date by the transfers.
    std::int64_t Speed = 0;
    std::int64_t ContentLength = 0;
    std::int64_t CurrentLength = 0;
    // What the file list says the result must be. When set, the transfer checks
    // the finished bytes against them before it reports completion.
    std::optional<std::int64_t> ExpectedSize;
    std::optional<std::uint32_t> ExpectedCrc;

    Engine::Event<float> OnProgress;
    Engine::Event<> OnComplete;
    Engine::Event<const std::string&> OnError;

    float Progress() const { return _progress; }
    // An unchanged value does nothing; otherwise stores it and raises OnProgress.
    void SetProgress(float value) {
        if (value == _progress) return;
        _progress = value;
        OnProgress.Invoke(value);
    }
    bool IsComplete() const { return _isComplete; }
    bool IsDone() const { return _isDone; }
    const std::string& Error() const { return _error; }

    void ResetState() {
        _isComplete = false;
        _isDone = false;
        _error.clear();
    }
    void Complete() {
        IsStartDownLoad = false;
        _isComplete = true;
        _isDone = true;
        OnComplete.Invoke();
    }
    // Done with an error; IsStartDownLoad and IsComplete stay as they are.
    void SetError(const std::string& message) {
        _isDone = true;
        _error = message;
        OnError.Invoke(_error);
    }

    // Priority ascending, then Id ascending: negative, zero or positive.
    static int Compare(const DownloadUnit& x, const DownloadUnit& y) {
        if (x.Priority != y.Priority) return x.Priority < y.Priority ? -1 : 1;
        if (x.Id != y.Id) return x.Id < y.Id ? -1 : 1;
        return 0;
    }
    int CompareTo(const DownloadUnit& other) const { return Compare(*this, other); }

private:
    float _progress = 0;
    bool _isComplete = false;
    bool _isDone = false;
    std::string _error;
};

class DownloadFileUnit : public DownloadUnit {
public:
    DownloadFileUnit(std::string url, std::string path)
        : DownloadUnit(std::move(url)), Path(std::move(path)) {}
    DownloadFileUnit(std::string url, std::string path, ProgressCallback onProgress,
                     CompleteCallback onComplete, ErrorCallback onError)
        : DownloadUnit(std::move(url), std::move(onProgress), std::move(onComplete), std::move(onError)),
          Path(std::move(path)) {}

    // The destination file.
    std::string Path;
    // The caller makes the finished file durable with a barrier of its own (one
    // sync for many files); the transfer then verifies and renames but does not
    // sync the file or its folder.
    bool DeferSync = false;

    bool operator==(const DownloadFileUnit& other) const { return Path == other.Path; }
    // Equal when both exist and their paths are equal.
    static bool Equals(const DownloadFileUnit* a, const DownloadFileUnit* b) { return a && b && *a == *b; }
};

class DownloadBuffUnit : public DownloadUnit {
public:
    using DownloadUnit::DownloadUnit;

    std::vector<std::uint8_t> Buff;
    void SetBuffer(std::vector<std::uint8_t> data) { Buff = std::move(data); }
};

using DownloadUnitPtr = std::shared_ptr<DownloadUnit>;
using DownloadFileUnitPtr = std::shared_ptr<DownloadFileUnit>;
using DownloadBuffUnitPtr = std::shared_ptr<DownloadBuffUnit>;

}  // namespace Framework::Downloader
