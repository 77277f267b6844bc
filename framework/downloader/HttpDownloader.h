#pragma once
// The resumable transfer of one download unit over engine web requests.
//
// A transfer asks the server for the size (HEAD), then fetches what is missing
// with one GET, streaming the body into its stream as it arrives: for a file,
// the temporary file Path + ".temp" beside the destination, continued from
// where an earlier run stopped (a range request); for a buffer, memory.
//
// What is accepted, so that a unit never completes with wrong bytes:
//  - a resumed GET only as a 206 whose Content-Range starts at the held length
//    and whose total matches the size; a 200 answer cuts the temporary file and
//    writes from byte 0; a 416 completes only when the temporary file already
//    holds the size (otherwise the file is dropped so the next try starts over);
//  - any other status, an encoded (compressed) body, more bytes than the size,
//    or a body that ends short is an error on the unit, and the error page never
//    reaches the file;
//  - a temporary file longer than the size is deleted and fetched again;
//  - when the unit carries ExpectedSize / ExpectedCrc the finished bytes are
//    checked against them; a mismatch deletes the temporary file and is an error;
//  - the finished file is written out, synced, renamed over the destination
//    (same folder), and the folder is synced; a unit with DeferSync skips both
//    syncs, its caller covers it with a later barrier.
// Writes reach the file in pieces of at least WRITE_PIECE bytes, and the kernel
// is asked to start writing back every WRITEBACK_STEP bytes, so that a later
// sync finds little left to do; a shorter tail is left to that sync.
// A stalled GET ends after less than 1 byte/s for LowSpeedSeconds (30 by default).
// Protocol failures end the transfer with an error on the unit (SetError) and a
// normally completed task, so that a queue can try the unit again; file-system
// failures raise and end the task with that error.
//
// Two transfers of the same destination never write the same temporary file:
// a transfer started while another one of that path runs waits for it and
// takes over its outcome.
//
// Main thread: the continuations resume there (the engine's synchronisation
// context) and the unit's callbacks run there.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "api/downloader/DownloadUnit.h"
#include "engine/core/Task.h"
#include "framework/downloader/HttpDownloadHelper.h"

namespace Framework::Downloader {

// Where the bytes of a transfer go. Methods throw on file-system failures.
class DownloadStream {
public:
    virtual ~DownloadStream() = default;
    // Bytes held.
    virtual std::int64_t Length() const = 0;
    // Keeps the first `length` bytes; further writes go after them.
    virtual void Truncate(std::int64_t length) = 0;
    virtual void Write(const char* data, std::size_t size) = 0;
    // What Write holds goes to the file, and its writeback is started.
    virtual void Flush() = 0;
    // Flush, then wait until the bytes are on disk.
    virtual void Sync() = 0;
    // CRC-32 (zlib) of the bytes held.
    virtual std::uint32_t Crc() = 0;
    virtual void Close() = 0;
};

class HttpDownloader {
public:
    static constexpr int HEAD_TIMEOUT_SECONDS = 10;
    static constexpr int LOW_SPEED_SECONDS = 30;
    static constexpr std::size_t WRITE_PIECE = 256 * 1024;
    static constexpr std::int64_t WRITEBACK_STEP = 4 * 1024 * 1024;

    HttpDownloader() = default;
    virtual ~HttpDownloader() = default;
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    // Carried for callers; the transfer does not limit its speed.
    int LimitSpeed = 0;
    // A GET that moves less than 1 byte/s for this long fails.
    int LowSpeedSeconds = DefaultLowSpeedSeconds();
    // Bytes received over the network by the current (or last) transfer.
    std::int64_t ReceivedBytes = 0;

    // Process-wide default of LowSpeedSeconds for new transfers.
    static int DefaultLowSpeedSeconds();
    static void SetDefaultLowSpeedSeconds(int seconds);

    void Reset(DownloadUnitPtr unit);
    const DownloadUnitPtr& Unit() const { return _unit; }
    // The size query of the next transfer, already sent (a queue asks for the
    // next unit's size while the current body streams); used once, in place of
    // a query of its own. Reset forgets it.
    void UseSizeQuery(Engine::Task<HttpDownloadHelper::FileSizeInfo> query) { _sizeQuery = std::move(query); }

    // The transfer. The downloader and its unit must stay alive until the task ends.
    Engine::Task<void> DownloadAsync();
    // Starts DownloadAsync() on the main thread and blocks until it ends; throws
    // std::logic_error on the main thread (the transfer needs it to run).
    void Download();
    // Progress 1, DoComplete, then the unit's Complete().
    void Complete(DownloadStream& stream);

protected:
    virtual std::unique_ptr<DownloadStream> GetStream() = 0;
    virtual void DoComplete(DownloadStream& stream) = 0;
    // Forgets what a failed transfer left (the temporary file).
    virtual void Discard(DownloadStream& stream) = 0;

    DownloadUnitPtr _unit;
    std::string _tempPath;

private:
    Engine::Task<void> Transfer(DownloadUnitPtr unit);
    std::optional<Engine::Task<HttpDownloadHelper::FileSizeInfo>> _sizeQuery;
};

class HttpFileDownloader : public HttpDownloader {
public:
    HttpFileDownloader() = default;
    explicit HttpFileDownloader(DownloadFileUnitPtr unit) { Reset(std::move(unit)); }

    void Reset(DownloadFileUnitPtr unit);
    const DownloadFileUnitPtr& FileUnit() const { return _fileUnit; }
    const std::string& TempPath() const { return _tempPath; }

    // Paths whose temporary file a transfer is writing now.
    static bool IsTransferring(const std::string& path);

protected:
    // The temporary file, its folder made when missing, opened for writing with
    // its content kept.
    std::unique_ptr<DownloadStream> GetStream() override;
    // Flush, sync, close, rename over the destination, sync the folder (without
    // the syncs for a DeferSync unit).
    void DoComplete(DownloadStream& stream) override;
    void Discard(DownloadStream& stream) override;

private:
    DownloadFileUnitPtr _fileUnit;
};

class HttpBuffDownloader : public HttpDownloader {
public:
    HttpBuffDownloader() = default;
    explicit HttpBuffDownloader(DownloadBuffUnitPtr unit) { Reset(std::move(unit)); }

    void Reset(DownloadBuffUnitPtr unit);
    const DownloadBuffUnitPtr& BuffUnit() const { return _buffUnit; }

protected:
    // A new, empty memory stream.
    std::unique_ptr<DownloadStream> GetStream() override;
    // The bytes go to the unit with SetBuffer.
    void DoComplete(DownloadStream& stream) override;
    void Discard(DownloadStream& stream) override;

private:
    DownloadBuffUnitPtr _buffUnit;
};

}  // namespace Framework::Downloader
