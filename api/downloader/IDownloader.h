#pragma once
// Downloaders run as engine routines: one address per downloader, state
// changes and progress reported each frame, failed attempts retried after a
// pause, an "over" event at the end. They are pooled: take one from a factory,
// configure it, start it once, and Dispose() it after OnDownOver, which hands
// it back to its pool (the pool clears its state and subscribers).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/pool/IPool.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace Framework::Downloader {

enum class DownloaderState : std::int32_t {
    Unknown = 0,
    Downloading = 1,
    Redownloading = 2,
    Done = 3,
    NetworkError = 4,
    HttpError = 5,
    IoError = 6,
};

inline const char* ToString(DownloaderState state) {
    switch (state) {
        case DownloaderState::Unknown:
            return "Unknown";
        case DownloaderState::Downloading:
            return "Downloading";
        case DownloaderState::Redownloading:
            return "Redownloading";
        case DownloaderState::Done:
            return "Done";
        case DownloaderState::NetworkError:
            return "NetworkError";
        case DownloaderState::HttpError:
            return "HttpError";
        case DownloaderState::IoError:
            return "IoError";
    }
    return "?";
}

// Text encodings a buffer can be decoded from.
enum class TextEncoding { UTF8, Unicode /* UTF-16 little-endian */, BigEndianUnicode, ASCII, Latin1 };

class IDownloader : public virtual Pool::IPoolItem {
public:
    ~IDownloader() override = default;

    // Writes "回收下载器", clears the state and hands the downloader back to its pool.
    virtual void Dispose() = 0;

    virtual const std::string& Url() const = 0;
    virtual void SetUrl(std::string url) = 0;
    virtual const std::string& Name() const = 0;
    virtual void SetName(std::string name) = 0;
    virtual float Progress() const = 0;
    virtual int RetriesCount() const = 0;
    virtual int RetriesNumber() const = 0;
    virtual const std::string& Error() const = 0;
    virtual std::uint32_t ContentLength() const = 0;
    virtual std::uint32_t AlreadyDownloadedLength() const = 0;
    virtual std::uint32_t NotYetDownloadedLength() const = 0;
    virtual DownloaderState State() const = 0;

    virtual Engine::Event<IDownloader&, DownloaderState>& OnStateChange() = 0;
    virtual Engine::Event<IDownloader&, float>& OnProgressChange() = 0;
    virtual Engine::Event<IDownloader&>& OnGetResponseHeaderInfoDone() = 0;
    virtual Engine::Event<IDownloader&>& OnDownOver() = 0;

    // Up to `retriesNumber` attempts, then OnDownOver.
    virtual Engine::Routine StartDownload(int retriesNumber) = 0;
    // HEAD request: ContentLength from the answer's "Content-Length".
    virtual Engine::Routine GetResponseHeaderInfo() = 0;
};

class IFileDownloader : public virtual IDownloader {
public:
    // The destination file.
    virtual const std::string& FilePath() const = 0;
    virtual void SetFilePath(std::string path) = 0;
};

class IBufferDownloader : public virtual IDownloader {
public:
    virtual const std::vector<std::uint8_t>& Data() const = 0;
    virtual std::string ToText(TextEncoding encoding) const = 0;
    // As UTF-8.
    virtual std::string ToText() const = 0;
};

template <typename T>
class IFactory {
public:
    virtual ~IFactory() = default;
    virtual T Create() = 0;
};

template <typename T>
class IDownloaderFactory : public IFactory<T> {};

class IFileDownloaderFactory : public IDownloaderFactory<std::shared_ptr<IFileDownloader>> {};
class IBufferDownloaderFactory : public IDownloaderFactory<std::shared_ptr<IBufferDownloader>> {};

}  // namespace Framework::Downloader
