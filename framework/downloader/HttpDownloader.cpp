/*
 * Fetches one unit into a stream that is either a temporary file or memory, then checks the result
 * and hands it over. Transfer drives the whole run: it joins a running transfer of the same path,
 * learns the size, sends one GET for the missing bytes and judges the ending. TransferHandler sits
 * between the request and the stream and accepts or refuses the answer before a byte is stored.
 * The derived downloaders supply the stream, the final move and the clean-up. The table of active
 * paths and the default stall limit are shared by the process and have no lock.
 */
#include "framework/downloader/HttpDownloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/core/Ascii.h"
#include "engine/core/Console.h"
#include "engine/core/Crc32.h"
#include "engine/core/MainThread.h"
#include "engine/web/ContentRange.h"
#include "engine/web/WebRequest.h"
#include "framework/downloader/HttpDownloadHelper.h"
#include "framework/downloader/InlineAwait.h"

namespace Framework::Downloader {

namespace fs = std::filesystem;

namespace {

// Read when a downloader is constructed, so a changed default does not reach downloaders that
// already exist.
int& DefaultLowSpeed() {
    static int seconds = HttpDownloader::LOW_SPEED_SECONDS;
    return seconds;
}

// Must be called straight after the failed system call, before anything else can overwrite errno.
[[noreturn]] void ThrowErrno(const std::string& what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path);
}

std::uint32_t CrcUpdate(std::uint32_t crc, const char* data, std::size_t size) {
    return Engine::Crc32Update(crc, data, size);
}

// The temporary file of a file transfer. Bytes are gathered into pieces of
// WRITE_PIECE before they go to the descriptor; Length counts them all.
class FileStream final : public DownloadStream {
public:
    // Opened without truncation, so bytes left by an earlier run stay and Length gives the offset
    // to resume from.
    explicit FileStream(std::string path) : _path(std::move(path)) {
        fs::path p(_path);
        if (p.has_parent_path()) fs::create_directories(p.parent_path());  // throws fs::filesystem_error
        _fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (_fd < 0) ThrowErrno("cannot open", _path);
        struct stat st {};
        if (::fstat(_fd, &st) != 0) ThrowErrno("cannot read the size of", _path);
        _written = st.st_size;
        _kicked = _written;
        // The running CRC can cover the file only if it starts empty; bytes already there never
        // passed through Write, so Crc has to read them back.
        _crcValid = _written == 0;
    }
    ~FileStream() override {
        // What was accepted but not yet written is kept when it can be: a later
        // try continues from it. A failure here only makes the file shorter.
        try {
            Drain();
        } catch (...) {
        }
        Close();
    }

    // Counts gathered bytes as well, so the size check and the reported progress do not lag behind
    // by an unwritten piece.
    std::int64_t Length() const override { return _written + static_cast<std::int64_t>(_pending.size()); }
    void Truncate(std::int64_t length) override {
        Require();
        _pending.clear();
        if (::ftruncate(_fd, static_cast<off_t>(length)) != 0) ThrowErrno("cannot cut", _path);
        _written = length;
        // Pulled back with the end of the file; otherwise bytes rewritten below the old mark would
        // not count towards the next writeback step.
        _kicked = std::min(_kicked, length);
        // A running CRC cannot be wound back to a shorter length. An empty file restarts at 0, any
        // other length is read again when Crc is asked.
        _crc = 0;
        _crcValid = length == 0;
    }
    void Write(const char* data, std::size_t size) override {
        Require();
        if (_crcValid) _crc = CrcUpdate(_crc, data, size);
        // A large block may skip the gathering only when nothing is pending, or it would land in
        // the file ahead of older bytes. With WRITE_PIECE at 262144, a block of 100000 waits;
        // after 200000 pending bytes the same block makes 300000, and all of it goes out in one
        // call.
        if (_pending.empty() && size >= HttpDownloader::WRITE_PIECE) {
            WriteOut(data, size);
            return;
        }
        if (_pending.capacity() < HttpDownloader::WRITE_PIECE) _pending.reserve(HttpDownloader::WRITE_PIECE);
        _pending.insert(_pending.end(), data, data + size);
        if (_pending.size() >= HttpDownloader::WRITE_PIECE) Drain();
    }
    // A small file's writeback is left to the barrier that follows: started
    // here, each one would pay block allocation and submission on this thread.
    void Flush() override {
        Require();
        Drain();
        Kick();
    }
    void Sync() override {
        Flush();
        // Comes after Flush because fsync covers only what the descriptor has received, not the
        // bytes still in _pending.
        if (::fsync(_fd) != 0) ThrowErrno("cannot sync", _path);
    }
    // Gives the running value when every byte went through Write. For a resumed file it drains
    // first, then reads the whole file back in 1 MiB pieces and keeps the result, so a second call
    // costs nothing.
    std::uint32_t Crc() override {
        if (_crcValid) return _crc;
        Require();
        Drain();
        std::vector<char> buffer(1 << 20);
        std::uint32_t crc = 0;
        std::int64_t at = 0;
        while (at < _written) {
            auto want = static_cast<std::size_t>(std::min<std::int64_t>(_written - at, buffer.size()));
            // Reads by offset; a short read only advances the offset by what arrived and the loop
            // asks for the rest.
            ssize_t n = ::pread(_fd, buffer.data(), want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ThrowErrno("cannot read", _path);
            crc = CrcUpdate(crc, buffer.data(), static_cast<std::size_t>(n));
            at += n;
        }
        _crc = crc;
        _crcValid = true;
        return _crc;
    }
    // Does not write pending bytes, so a caller that wants them must Flush or Sync first. Calling
    // it twice is harmless because the descriptor is set to -1.
    void Close() override {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }
    const std::string& Path() const { return _path; }

private:
    void Require() const {
        if (_fd < 0) throw std::logic_error("the temporary file is closed: " + _path);
    }
    void Drain() {
        // A closed stream is skipped silently, which lets the destructor run after Discard without
        // writing to a removed file.
        if (_pending.empty() || _fd < 0) return;
        WriteOut(_pending.data(), _pending.size());
        _pending.clear();
    }
    void WriteOut(const char* data, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            // Writes at _written, the end of the stored bytes. A partial write moves both
            // counters, so the next round continues exactly behind it.
            ssize_t n = ::pwrite(_fd, data + done, size - done, static_cast<off_t>(_written));
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowErrno("cannot write", _path);
            }
            done += static_cast<std::size_t>(n);
            _written += n;
        }
        Kick();
    }
    // Starts writeback of what was written since the last start, without
    // waiting for it; a hint, so failures are ignored.
    void Kick() {
        // Waits until WRITEBACK_STEP bytes have built up: with full pieces of 256 KiB, the
        // sixteenth one reaches 4 MiB and starts the writeback.
        if (_written - _kicked < HttpDownloader::WRITEBACK_STEP) return;
        ::sync_file_range(_fd, static_cast<off_t>(_kicked), static_cast<off_t>(_written - _kicked),
                          SYNC_FILE_RANGE_WRITE);
        _kicked = _written;
    }
    std::string _path;
    int _fd = -1;
    std::int64_t _written = 0;
    std::int64_t _kicked = 0;
    // Accepted bytes that belong directly after the first _written bytes of the file.
    std::vector<char> _pending;
    std::uint32_t _crc = 0;
    // True while _crc covers all bytes counted by Length.
    bool _crcValid = true;
};

// Keeps its CRC current on each change and has nothing to flush, sync or close.
class MemoryStream final : public DownloadStream {
public:
    std::int64_t Length() const override { return static_cast<std::int64_t>(_bytes.size()); }
    void Truncate(std::int64_t length) override {
        _bytes.resize(static_cast<std::size_t>(length));
        _crc = CrcUpdate(0, _bytes.data(), _bytes.size());
    }
    void Write(const char* data, std::size_t size) override {
        _bytes.append(data, size);
        _crc = CrcUpdate(_crc, data, size);
    }
    void Flush() override {}
    void Sync() override {}
    std::uint32_t Crc() override { return _crc; }
    void Close() override {}
    std::string& Bytes() { return _bytes; }

private:
    std::string _bytes;
    std::uint32_t _crc = 0;
};

// Strict parsing: after outer spaces are removed, the whole text must be one non-negative number.
// " 1024 " gives 1024, while "", "-5", "10x" and a value too large for 64 bits give nothing, which
// callers treat as no length announced.
std::optional<std::int64_t> ParseLength(std::string_view v) {
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size() || v.empty() || n < 0) return std::nullopt;
    return n;
}

using Engine::ContentRange;
using Engine::ParseContentRange;

// Lengths and range offsets match the file's own bytes only without a content encoding; a missing
// header counts as none.
bool IsIdentity(const std::string& encoding) {
    return encoding.empty() || Engine::EqualsIgnoreCase(encoding, "identity");
}

// Streams the body of the GET into the transfer's stream and refuses every
// answer that would put wrong bytes there.
class TransferHandler final : public Engine::DownloadHandler {
public:
    // have must be the length that the Range header was built from. The stream, unit and owner are
    // held by reference and have to outlive the request.
    TransferHandler(DownloadStream& stream, std::int64_t have, std::optional<std::int64_t> size,
                    DownloadUnit& unit, HttpDownloader& owner)
        : _stream(stream),
          _have(have),
          _size(size),
          _unit(unit),
          _owner(owner),
          _started(std::chrono::steady_clock::now()) {}

    bool WantsErrorBodies() const override { return false; }

    bool OnResponse(long status, const Engine::WebHeaders& headers, std::string& error) override {
        return Guard(error, [&] { return Accept(status, headers, error); });
    }

    bool OnData(const char* data, std::size_t size, std::string& error) override {
        return Guard(error, [&] {
            // Checked before writing, so an oversized block is refused whole: with size 1000 and
            // 900 held, a block of 200 leaves the length at 900.
            if (_size && _stream.Length() + static_cast<std::int64_t>(size) > *_size) {
                error = "the body runs past the size of " + std::to_string(*_size) + " bytes";
                return false;
            }
            _stream.Write(data, size);
            _owner.ReceivedBytes += static_cast<std::int64_t>(size);
            // CurrentLength includes resumed bytes, Speed does not. Resuming at 400 and receiving
            // 600 bytes in 2 seconds gives a length of 1000 and a speed of 300.
            _unit.CurrentLength = _stream.Length();
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
            if (seconds > 0)
                _unit.Speed = static_cast<std::int64_t>(static_cast<double>(_owner.ReceivedBytes) / seconds);
            return true;
        });
    }

    bool OnComplete(bool success, std::string& error) override {
        if (!success || !_accepted) return true;
        // Flushed under Guard so that a failed last write is reported as a stream error instead of
        // escaping into the request.
        return Guard(error, [&] {
            _stream.Flush();
            return true;
        });
    }

    // The size the answer announced when the HEAD did not.
    std::optional<std::int64_t> Size() const { return _size; }
    bool Accepted() const { return _accepted; }
    std::exception_ptr StreamError() const { return _streamError; }

private:
    template <typename F>
    bool Guard(std::string& error, F&& f) {
        try {
            return f();
        } catch (const std::exception& e) {
            // Keeps the original exception for Transfer to rethrow. A refused answer returns false
            // without setting it, and that is how the two kinds of failure are told apart.
            _streamError = std::current_exception();
            error = e.what();
            return false;
        }
    }

    // Runs all checks before touching the stream, so a refused answer leaves the held bytes as
    // they were for a later try.
    bool Accept(long status, const Engine::WebHeaders& headers, std::string& error) {
        if (const std::string* enc = Engine::FindWebHeader(headers, "Content-Encoding");
            enc && !IsIdentity(*enc)) {
            error = "the answer is " + *enc + "-encoded, not the file's bytes";
            return false;
        }
        std::optional<std::int64_t> announced;
        if (const std::string* cl = Engine::FindWebHeader(headers, "Content-Length"))
            announced = ParseLength(*cl);
        std::int64_t start = 0;
        if (status == 206) {
            const std::string* value = Engine::FindWebHeader(headers, "Content-Range");
            auto range = value ? ParseContentRange(*value) : std::nullopt;
            if (!range || !range->first) {
                error = "a partial answer without a usable Content-Range";
                return false;
            }
            // The body is appended to what is held. With 400 bytes held, a part starting at 300
            // would repeat bytes and one starting at 500 would leave a gap.
            if (*range->first != _have) {
                error = "the partial answer starts at byte " + std::to_string(*range->first) + ", not at " +
                        std::to_string(_have);
                return false;
            }
            if (range->total && _size && *range->total != *_size) {
                error = "the partial answer is of a file of " + std::to_string(*range->total) +
                        " bytes, not " + std::to_string(*_size);
                return false;
            }
            // The total of the range is used here, because Content-Length of a partial answer
            // counts only the part.
            if (!_size && range->total) _size = range->total;
            start = _have;
        } else if (status == 200) {
            // The whole file: what the temporary file held is replaced (below).
            if (!_size && announced) _size = announced;
        } else {
            error = "unexpected status " + std::to_string(status);
            return false;
        }
        // With size 1000 and 400 held, a 206 must announce 600 and a 200 must announce 1000. An
        // answer without a usable length passes and is measured at the end.
        if (_size && announced && *announced != *_size - start) {
            error = "the answer announces " + std::to_string(*announced) + " bytes where " +
                    std::to_string(*_size - start) + " are missing";
            return false;
        }
        // Takes effect when a 200 answers a range request: start is 0, so the old bytes are cut
        // before the full body arrives.
        if (_stream.Length() != start) _stream.Truncate(start);
        _accepted = true;
        return true;
    }

    DownloadStream& _stream;
    std::int64_t _have;
    std::optional<std::int64_t> _size;
    DownloadUnit& _unit;
    HttpDownloader& _owner;
    std::chrono::steady_clock::time_point _started;
    bool _accepted = false;
    std::exception_ptr _streamError;
};

// Transfers writing a temporary file now, by its path.
struct ActiveTransfer {
    DownloadUnitPtr unit;
    // Signals only that the transfer ended, in whatever way; waiters read the outcome from the
    // unit.
    Engine::TaskCompletionSource<void> done;
};

// Has no lock, so lookups and changes, IsTransferring included, belong on the thread the transfers
// run on.
std::map<std::string, std::shared_ptr<ActiveTransfer>>& Active() {
    static std::map<std::string, std::shared_ptr<ActiveTransfer>> active;
    return active;
}

// Registers the path for the life of a transfer.
class ActiveGuard {
public:
    ActiveGuard(std::string key, DownloadUnitPtr unit) : _key(std::move(key)) {
        // Buffer transfers have an empty key and are not registered.
        if (_key.empty()) return;
        _entry = std::make_shared<ActiveTransfer>();
        _entry->unit = std::move(unit);
        Active()[_key] = _entry;
    }
    ~ActiveGuard() {
        if (!_entry) return;
        auto it = Active().find(_key);
        // Erased before done is set, so a waiter that resumes finds the path free. The comparison
        // keeps the guard from removing an entry that is not its own.
        if (it != Active().end() && it->second == _entry) Active().erase(it);
        _entry->done.TrySetResult();
    }
    ActiveGuard(const ActiveGuard&) = delete;
    ActiveGuard& operator=(const ActiveGuard&) = delete;

private:
    std::string _key;
    std::shared_ptr<ActiveTransfer> _entry;
};

// Makes spellings of one path share a key, such as "a/./b.temp" and "a/b.temp". This is purely
// textual, so symbolic links are not resolved.
std::string KeyOf(const std::string& tempPath) {
    if (tempPath.empty()) return {};
    std::error_code ec;
    fs::path abs = fs::absolute(tempPath, ec);
    return (ec ? fs::path(tempPath) : abs).lexically_normal().string();
}

// Ends nothing by itself: the caller still has to return, and its task then completes normally
// with the error on the unit.
void Fail(DownloadUnit& unit, const std::string& message) {
    Engine::Console::LogWarning("下载失败: " + unit.Url + " " + message);
    unit.SetError(message);
}

// Makes a rename in this folder durable. It is best effort: a folder that cannot be opened is
// skipped, and an empty path means the current one.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int HttpDownloader::DefaultLowSpeedSeconds() {
    return DefaultLowSpeed();
}

void HttpDownloader::SetDefaultLowSpeedSeconds(int seconds) {
    // Negative values become 0, and 0 turns the stall limit off because Transfer sets it only when
    // positive.
    DefaultLowSpeed() = std::max(0, seconds);
}

// Must not be called during a transfer, which still uses _unit and _tempPath. UseSizeQuery has to
// come after it, since a query sent for the previous unit is dropped here.
void HttpDownloader::Reset(DownloadUnitPtr unit) {
    _unit = std::move(unit);
    ReceivedBytes = 0;
    _sizeQuery.reset();
}

Engine::Task<void> HttpDownloader::DownloadAsync() {
    if (!_unit)
        return Engine::Task<void>::FromException(std::logic_error("HttpDownloader: no unit to fetch"));
    return Transfer(_unit);
}

void HttpDownloader::Download() {
    if (Engine::MainThread::IsMainThread())
        throw std::logic_error(
            "HttpDownloader::Download blocks the thread the transfer runs on; use DownloadAsync");
    Engine::TaskCompletionSource<void> tcs;
    // Capturing this is sound because the calling thread stays blocked in this method until the
    // posted work has set the result.
    Engine::MainThread::Post([this, tcs]() mutable {
        try {
            DownloadAsync().ContinueWith(
                [tcs](const Engine::Task<void>& t) mutable {
                    if (t.IsFaulted() || t.IsCanceled()) {
                        tcs.TrySetException(t.Exception());
                    } else {
                        tcs.TrySetResult();
                    }
                },
                Engine::TaskContinuation::Synchronous);
        } catch (...) {
            // Releases the blocked caller even when starting the transfer throws.
            tcs.TrySetException(std::current_exception());
        }
    });
    tcs.Task().Result();
}

// If DoComplete throws, for example on a failed rename, the unit is not marked complete although
// its progress already shows 1.
void HttpDownloader::Complete(DownloadStream& stream) {
    _unit->SetProgress(1.0f);
    DoComplete(stream);
    _unit->Complete();
}

// Protocol failures set an error on the unit and return; exceptions from the stream pass through
// and end the task.
Engine::Task<void> HttpDownloader::Transfer(DownloadUnitPtr unit) {
    const std::string url = unit->Url;
    const std::string key = KeyOf(_tempPath);
    ReceivedBytes = 0;

    if (!key.empty()) {
        auto it = Active().find(key);
        if (it != Active().end()) {
            // Another transfer writes this temporary file: wait for it and take its outcome.
            std::shared_ptr<ActiveTransfer> other = it->second;
            co_await other->done.Task();
            // The same unit already carries the outcome. A different unit gets the lengths and
            // completion, or the error, copied below.
            if (other->unit == unit) co_return;
            if (other->unit->IsComplete()) {
                unit->ContentLength = other->unit->ContentLength;
                unit->CurrentLength = other->unit->CurrentLength;
                unit->SetProgress(1.0f);
                unit->Complete();
            } else {
                // The first transfer may have ended by an exception, which leaves no error text on
                // its unit.
                unit->SetError(other->unit->Error().empty() ? "the transfer of the same file did not complete"
                                                            : other->unit->Error());
            }
            co_return;
        }
    }
    // Nothing suspends between the lookup and this registration, so two transfers on one thread
    // cannot both claim the path. Declared before the stream, it is destroyed after it, and the
    // path stays taken while the stream's destructor writes its last bytes.
    ActiveGuard guard(key, unit);

    std::unique_ptr<DownloadStream> stream = GetStream();
    auto failWith = [&](const std::string& message) {
        // An empty temporary file is of no use to a later try.
        if (stream->Length() == 0) Discard(*stream);
        Fail(*unit, message);
    };

    std::optional<Engine::Task<HttpDownloadHelper::FileSizeInfo>> query = std::move(_sizeQuery);
    // A moved-from optional still holds a value, so this reset is what makes the prepared query
    // single-use.
    _sizeQuery.reset();
    if (!query) query = HttpDownloadHelper::QueryFileSize(url);
    HttpDownloadHelper::FileSizeInfo probe = co_await *query;
    if (!probe.ok || !IsIdentity(probe.contentEncoding)) {
        failWith(probe.ok ? "the server sends the file " + probe.contentEncoding + "-encoded"
                          : "size query failed: " + probe.error);
        co_return;
    }
    std::optional<std::int64_t> size = probe.length;
    if (unit->ExpectedSize) {
        if (size && *size != *unit->ExpectedSize) {
            failWith("the server has " + std::to_string(*size) + " bytes, the list says " +
                     std::to_string(*unit->ExpectedSize));
            co_return;
        }
        // The unit's expected size also fills in when the server gave none; without either, the
        // size stays unknown until the GET answers.
        size = unit->ExpectedSize;
    }
    unit->ContentLength = size.value_or(0);

    std::int64_t have = stream->Length();
    // A file longer than the size cannot be a valid beginning of it, so 1200 held bytes of a
    // 1000-byte file are all dropped.
    if (size && have > *size) {
        Engine::Console::LogWarning("临时文件过大,重新下载: " + _tempPath);
        stream->Truncate(0);
        have = 0;
    }
    unit->CurrentLength = have;

    auto finish = [&]() {
        // The bytes are all there: check them, then move them into place.
        if (size && stream->Length() != *size) {
            Fail(*unit,
                 "holds " + std::to_string(stream->Length()) + " of " + std::to_string(*size) + " bytes");
            return;
        }
        // Resuming would keep the wrong bytes, so a CRC mismatch discards the file, while the
        // short length above leaves it for a later try.
        if (unit->ExpectedCrc && stream->Crc() != *unit->ExpectedCrc) {
            // Taken before Discard, which empties a memory stream and its CRC with it.
            std::uint32_t got = stream->Crc();
            Discard(*stream);
            Fail(*unit,
                 "crc " + std::to_string(got) + " is not the list's " + std::to_string(*unit->ExpectedCrc));
            return;
        }
        unit->ContentLength = stream->Length();
        unit->CurrentLength = stream->Length();
        Complete(*stream);
    };

    // Covers a file fully fetched by an earlier run that stopped before the move, and also an
    // empty file, where 0 of 0 bytes needs no GET.
    if (size && have == *size) {
        finish();
        co_return;
    }

    auto handler = std::make_unique<TransferHandler>(*stream, have, size, *unit, *this);
    // Ownership moves to the request, so what is needed from the handler is read through this
    // pointer before Dispose.
    TransferHandler* h = handler.get();
    auto request = Engine::WebRequest::Create(url, Engine::WebRequest::kGet, std::move(handler));
    request->SetRequestHeader("Accept-Encoding", "identity");
    // With 400 bytes held this asks for "bytes=400-", everything from the 401st byte on; with
    // nothing held, the whole file is requested.
    if (have > 0) request->SetRequestHeader("Range", "bytes=" + std::to_string(have) + "-");
    if (LowSpeedSeconds > 0) request->SetLowSpeedLimit(1, LowSpeedSeconds);
    co_await detail::Inline(request->SendAsync());

    std::exception_ptr streamError = h->StreamError();
    std::string failure;
    bool complete = false;
    if (streamError) {
        // A file-system failure, not the network's: raised to whoever awaits.
    } else if (request->Result() == Engine::WebRequestResult::Success) {
        // May have been learned from the answer. If it is still unknown, a successful end of the
        // body is accepted at whatever length it has.
        size = h->Size();
        if (size && stream->Length() != *size) {
            failure = "the body ended after " + std::to_string(stream->Length()) + " of " +
                      std::to_string(*size) + " bytes";
        } else {
            complete = true;
        }
    } else if (request->ResponseCode() == 416 && have > 0) {
        // A 416 says there is nothing at the requested offset. With 1000 bytes held, a total of
        // 1000 proves the file is whole and a total of 800 drops it. A known size equal to have
        // was finished before the GET, so this succeeds only while the size is unknown.
        std::optional<ContentRange> range;
        if (auto value = request->GetResponseHeader("Content-Range")) range = ParseContentRange(*value);
        if (range && range->total && *range->total == have && (!size || *size == have)) {
            size = have;
            complete = true;
        } else {
            // The server will not continue this file: start over next time.
            Discard(*stream);
            failure = request->Error();
        }
    } else {
        failure = request->Error();
    }
    request->Dispose();
    // Rethrown only after the request is disposed; the guard and stream are then released as the
    // coroutine unwinds.
    if (streamError) std::rethrow_exception(streamError);
    if (complete) {
        finish();
        co_return;
    }
    failWith(failure);
}

// ---------------------------------------------------------------------------

void HttpFileDownloader::Reset(DownloadFileUnitPtr unit) {
    HttpDownloader::Reset(unit);
    _fileUnit = std::move(unit);
    // Beside the destination, so the final rename stays within one folder. A null unit leaves the
    // path empty.
    _tempPath = _fileUnit ? _fileUnit->Path + std::string(HttpDownloadHelper::PATH_TEMP_NAME) : std::string();
}

bool HttpFileDownloader::IsTransferring(const std::string& path) {
    return Active().count(KeyOf(path + std::string(HttpDownloadHelper::PATH_TEMP_NAME))) != 0;
}

std::unique_ptr<DownloadStream> HttpFileDownloader::GetStream() {
    return std::make_unique<FileStream>(_tempPath);
}

// The order matters: the data is synced before the rename, so a crash cannot leave the final name
// on unwritten data, and the folder is synced after it, so the new name lasts. With DeferSync the
// bytes are only handed to the system.
void HttpFileDownloader::DoComplete(DownloadStream& stream) {
    if (_fileUnit->DeferSync)
        stream.Flush();
    else
        stream.Sync();
    stream.Close();
    fs::path destination(_fileUnit->Path);
    fs::rename(_tempPath, destination);  // replaces the destination in one step
    if (!_fileUnit->DeferSync) SyncFolder(destination.parent_path());
}

void HttpFileDownloader::Discard(DownloadStream& stream) {
    // Closed first so that the stream's destructor does not write pending bytes; a file that is
    // already gone is no error.
    stream.Close();
    std::error_code ec;
    fs::remove(_tempPath, ec);
}

void HttpBuffDownloader::Reset(DownloadBuffUnitPtr unit) {
    HttpDownloader::Reset(unit);
    _buffUnit = std::move(unit);
    // An empty path keeps buffer transfers out of the active table, so two of the same URL run
    // independently.
    _tempPath.clear();
}

std::unique_ptr<DownloadStream> HttpBuffDownloader::GetStream() {
    return std::make_unique<MemoryStream>();
}

void HttpBuffDownloader::DoComplete(DownloadStream& stream) {
    // The cast relies on the stream being the one made by this class's GetStream.
    std::string& bytes = static_cast<MemoryStream&>(stream).Bytes();
    _buffUnit->SetBuffer(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // The unit was given its own vector, so the stream's memory is freed at once.
    bytes.clear();
    bytes.shrink_to_fit();
}

void HttpBuffDownloader::Discard(DownloadStream& stream) {
    stream.Truncate(0);
}

}  // namespace Framework::Downloader
