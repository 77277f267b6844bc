#pragma once
// The file and buffer kinds of the engine web-request downloaders, their pooled
// factories and DownloaderHelper, the entry point.
//
// The file kind fetches into FilePath + ".tmp" (every attempt starts from zero)
// and renames it over the destination when the body is complete; the buffer
// kind keeps the body in memory.
#include <memory>
#include <string>
#include <vector>

#include "framework/downloader/Downloader.h"
#include "framework/pool/Pool.h"

namespace Framework::Downloader {

class EngineWebFileDownloader : public EngineWebDownloader<EngineWebFileDownloader>, public IFileDownloader {
public:
    static constexpr const char* SUFFIX_TMP = ".tmp";

    const std::string& FilePath() const override { return _filePath; }
    void SetFilePath(std::string path) override { _filePath = std::move(path); }
    std::string TempPath() const { return _filePath + SUFFIX_TMP; }

protected:
    // Logs "准备下载:" + FilePath and "_tmpFilePath:" + the temporary path,
    // deletes a temporary file left by an earlier attempt, and streams the body
    // into it (deleted again when the request is aborted).
    std::unique_ptr<Engine::DownloadHandler> GetDownloadHandler(Engine::WebRequest& request) override;
    // Logs "文件下载器下载完成:" + FilePath and renames the temporary file over the
    // destination; a failure is IoError with the error's text.
    void DoEndLoadedHandler(Engine::WebRequest& request) override;
    void OnDispose() override { _filePath.clear(); }

private:
    std::string _filePath;
};

class EngineWebBufferDownloader : public EngineWebDownloader<EngineWebBufferDownloader>,
                                  public IBufferDownloader {
public:
    const std::vector<std::uint8_t>& Data() const override { return _data; }
    std::string ToText(TextEncoding encoding) const override;
    std::string ToText() const override { return ToText(TextEncoding::UTF8); }

protected:
    std::unique_ptr<Engine::DownloadHandler> GetDownloadHandler(Engine::WebRequest& request) override;
    void DoEndLoadedHandler(Engine::WebRequest& request) override;
    void OnDispose() override { _data.clear(); }

private:
    std::vector<std::uint8_t> _data;
};

// Bytes of `data` in `encoding` as UTF-8 (malformed input becomes U+FFFD; ASCII
// bytes above 0x7F become '?').
std::string DecodeText(const std::vector<std::uint8_t>& data, TextEncoding encoding);

// A factory over a pool of T, handing out downloaders as IT.
template <typename T, typename IT, typename IFactoryBase>
class EngineWebDownloaderFactory : public IFactoryBase {
public:
    EngineWebDownloaderFactory() : _pool([this] { return DoCreate(); }) {}
    std::shared_ptr<IT> Create() override { return _pool.Spawn(); }
    Pool::Pool<T>& GetPool() { return _pool; }

protected:
    virtual std::shared_ptr<T> DoCreate() = 0;
    Pool::Pool<T> _pool;
};

class EngineWebFileDownloaderFactory
    : public EngineWebDownloaderFactory<EngineWebFileDownloader, IFileDownloader, IFileDownloaderFactory> {
protected:
    std::shared_ptr<EngineWebFileDownloader> DoCreate() override {
        return std::make_shared<EngineWebFileDownloader>();
    }
};

class EngineWebBufferDownloaderFactory
    : public EngineWebDownloaderFactory<EngineWebBufferDownloader, IBufferDownloader,
                                        IBufferDownloaderFactory> {
protected:
    std::shared_ptr<EngineWebBufferDownloader> DoCreate() override {
        return std::make_shared<EngineWebBufferDownloader>();
    }
};

class DownloaderHelper {
public:
    static std::shared_ptr<IFileDownloader> CreateFileDownloader();
    static std::shared_ptr<IFileDownloader> CreateFileDownloader(std::string url, std::string name,
                                                                 std::string filePath);
    static std::shared_ptr<IBufferDownloader> CreateBufferDownloader();
    static std::shared_ptr<IBufferDownloader> CreateBufferDownloader(std::string url);

    // The two factories, made at first use.
    static EngineWebFileDownloaderFactory& FileDownloaderFactory();
    static EngineWebBufferDownloaderFactory& BufferDownloaderFactory();
};

}  // namespace Framework::Downloader
