#pragma once
// Where the body of an engine web request goes. A handler sees the status and
// headers of the final response before its first body byte, and may refuse to
// take that body (the request then fails with a data-processing error).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive lookup of the first header of that name; nullptr when absent.
const std::string* FindWebHeader(const WebHeaders& headers, std::string_view name);

// Text of a body: a UTF-8 byte-order mark is removed, a UTF-16 or UTF-32 one
// (either byte order) selects that encoding, which is converted to UTF-8.
// Without a mark the bytes are taken as UTF-8 unchanged.
std::string DecodeBodyText(std::string_view bytes);

// The first byte of a Content-Range value: "bytes 400-999/1000" -> 400; none
// when the value does not start that way.
std::optional<std::uint64_t> ContentRangeStart(const std::string& value);

class DownloadHandler {
public:
    virtual ~DownloadHandler() = default;

    // Whether the body of a response with status >= 300 goes to this handler.
    // When not, the request keeps such a body (up to a small limit) as its
    // ErrorBody() and the handler sees none of it.
    virtual bool WantsErrorBodies() const { return true; }

    // Before the first byte of a body this handler takes (and before OnComplete
    // when the body is empty). Returning false fails the request with `error`.
    virtual bool OnResponse(long status, const WebHeaders& headers, std::string& error) {
        (void)status;
        (void)headers;
        (void)error;
        return true;
    }
    // Body bytes as they arrive. Returning false fails the request with `error`.
    virtual bool OnData(const char* data, std::size_t size, std::string& error) = 0;
    // The transfer ended; `success` tells whether it ended well. Returning false
    // turns a success into a data-processing failure with `error`.
    virtual bool OnComplete(bool success, std::string& error) {
        (void)success;
        (void)error;
        return true;
    }
    // The request was aborted by its owner.
    virtual void OnAbort() {}

    // Bytes taken from bodies so far.
    std::uint64_t ReceivedBytes() const { return _received; }

    // Bytes kept in memory (buffer handlers); empty for handlers that keep none.
    virtual const std::string& Data() const;
    std::string Text() const { return DecodeBodyText(Data()); }

protected:
    friend struct TransferAccess;
    std::uint64_t _received = 0;
};

// Keeps the whole body in memory.
class DownloadHandlerBuffer : public DownloadHandler {
public:
    bool OnData(const char* data, std::size_t size, std::string& error) override;
    const std::string& Data() const override { return _data; }
    std::string TakeData() { return std::exchange(_data, {}); }

private:
    std::string _data;
};

// Streams the body into a file as it arrives. Bodies of error statuses (>= 300)
// never touch the file.
//
// Plain mode (no offset): the file is created or truncated when a successful
// response starts and written from byte 0.
//
// Append mode (an offset): for resuming. A 206 answer whose Content-Range starts
// at the offset is written from the offset on (bytes after the offset that the
// file held are cut first); a 206 starting anywhere else fails the request and
// leaves the file as it was; a 200 answer (the server sent the whole file) cuts
// the file to 0 and writes from the start, and RestartedFromStart() becomes true.
//
// The file is flushed and, unless turned off, synced to disk when the transfer
// ends well. With SetRemoveFileOnAbort the file is deleted when the request is
// aborted; it is kept after other failures so that a later request can resume.
class DownloadHandlerFile : public DownloadHandler {
public:
    explicit DownloadHandlerFile(std::filesystem::path path);
    DownloadHandlerFile(std::filesystem::path path, std::uint64_t appendAt);
    ~DownloadHandlerFile() override;

    void SetRemoveFileOnAbort(bool remove) { _removeOnAbort = remove; }
    void SetSyncOnComplete(bool sync) { _sync = sync; }

    const std::filesystem::path& Path() const { return _path; }
    bool AppendMode() const { return _append; }
    std::uint64_t AppendOffset() const { return _offset; }
    bool RestartedFromStart() const { return _restarted; }
    // Bytes the file holds now that this handler wrote or kept.
    std::uint64_t FileLength() const { return _fileLength; }

    bool WantsErrorBodies() const override { return false; }
    bool OnResponse(long status, const WebHeaders& headers, std::string& error) override;
    bool OnData(const char* data, std::size_t size, std::string& error) override;
    bool OnComplete(bool success, std::string& error) override;
    void OnAbort() override;

private:
    bool Open(std::uint64_t keep, std::string& error);
    void Close();

    std::filesystem::path _path;
    bool _append = false;
    std::uint64_t _offset = 0;
    bool _removeOnAbort = false;
    bool _sync = true;
    bool _restarted = false;
    bool _opened = false;
    std::FILE* _file = nullptr;
    std::uint64_t _fileLength = 0;
};

// The body sent with POST or PUT.
struct UploadHandlerRaw {
    std::string data;
    std::string contentType;  // empty: none is sent
};

}  // namespace Engine
