/*
 * Takes response bodies into memory or into a file, and holds the header and text helpers that go
 * with them. For a file, OnResponse decides from the status how many existing bytes to keep, Open
 * prepares the file at that length, OnData appends, and OnComplete or OnAbort closes it. Data
 * arriving before a successful Open is refused. Failures are returned as false with a text in
 * `error`.
 */
#include "engine/web/DownloadHandler.h"

#include "engine/core/Ascii.h"
#include "engine/core/Utf.h"
#include "engine/web/ContentRange.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>

namespace Engine {

namespace {

// Compares as unsigned char, since a plain char holding 0xEF may be negative and would then not
// equal the mark's byte.
bool StartsWith(std::string_view s, std::initializer_list<unsigned char> bytes) {
    if (s.size() < bytes.size()) return false;
    std::size_t i = 0;
    for (auto b : bytes)
        if (static_cast<unsigned char>(s[i++]) != b) return false;
    return true;
}

std::string Describe(const std::filesystem::path& path, int err) {
    return path.string() + ": " + std::generic_category().message(err);
}

}  // namespace

std::optional<std::uint64_t> ContentRangeStart(const std::string& value) {
    auto range = ParseContentRange(value);
    if (!range || !range->first) return std::nullopt;
    return static_cast<std::uint64_t>(*range->first);
}

const std::string* FindWebHeader(const WebHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (EqualsIgnoreCase(key, name)) return &value;
    return nullptr;
}

std::string DecodeBodyText(std::string_view bytes) {
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) return std::string(bytes.substr(3));
    // The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so it has to be tested first.
    if (StartsWith(bytes, {0xFF, 0xFE, 0x00, 0x00})) return Utf::FromUtf32(bytes.substr(4), false);
    if (StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) return Utf::FromUtf32(bytes.substr(4), true);
    if (StartsWith(bytes, {0xFF, 0xFE})) return Utf::FromUtf16(bytes.substr(2), false);
    if (StartsWith(bytes, {0xFE, 0xFF})) return Utf::FromUtf16(bytes.substr(2), true);
    return std::string(bytes);
}

const std::string& DownloadHandler::Data() const {
    // Static, because the caller receives a reference that must outlive the call.
    static const std::string empty;
    return empty;
}

bool DownloadHandlerBuffer::OnData(const char* data, std::size_t size, std::string&) {
    _data.append(data, size);
    return true;
}

// ---------------------------------------------------------------------------

DownloadHandlerFile::DownloadHandlerFile(std::filesystem::path path) : _path(std::move(path)) {}

DownloadHandlerFile::DownloadHandlerFile(std::filesystem::path path, std::uint64_t appendAt)
    : _path(std::move(path)), _append(true), _offset(appendAt) {}

DownloadHandlerFile::~DownloadHandlerFile() {
    Close();
}

void DownloadHandlerFile::Close() {
    if (_file) std::fclose(_file);
    _file = nullptr;
}

// Leaves the file open with exactly `keep` bytes and the position at its end. The checks run
// before anything is cut, so a refused resume leaves an existing file's content as it was.
bool DownloadHandlerFile::Open(std::uint64_t keep, std::string& error) {
    Close();
    std::error_code ec;
    if (_path.has_parent_path()) std::filesystem::create_directories(_path.parent_path(), ec);
    // "r+b" opens without truncating, which "w+b" would do; the latter is used just when the file
    // does not exist.
    std::FILE* f = std::fopen(_path.c_str(), "r+b");
    if (!f && errno == ENOENT) f = std::fopen(_path.c_str(), "w+b");
    if (!f) {
        error = "cannot open " + Describe(_path, errno);
        return false;
    }
    if (keep > 0) {
        std::fseek(f, 0, SEEK_END);
        long have = std::ftell(f);
        // With 300 bytes on disk and keep 400, continuing would leave a gap of 100 bytes nobody
        // sent, so the resume fails.
        if (have < 0 || static_cast<std::uint64_t>(have) < keep) {
            std::fclose(f);
            error = "cannot resume " + _path.string() + ": it holds " + std::to_string(have < 0 ? 0 : have) +
                    " bytes, fewer than the offset " + std::to_string(keep);
            return false;
        }
    }
    // With keep 400, a file of 1000 bytes loses bytes 400 to 999 and the next write lands at 400.
    if (::ftruncate(::fileno(f), static_cast<off_t>(keep)) != 0 ||
        std::fseek(f, static_cast<long>(keep), SEEK_SET) != 0) {
        error = "cannot prepare " + Describe(_path, errno);
        std::fclose(f);
        return false;
    }
    _file = f;
    _opened = true;
    _fileLength = keep;
    return true;
}

bool DownloadHandlerFile::OnResponse(long status, const WebHeaders& headers, std::string& error) {
    if (!_append) return Open(0, error);
    if (status == 206) {
        const std::string* range = FindWebHeader(headers, "Content-Range");
        auto start = range ? ContentRangeStart(*range) : std::nullopt;
        // With offset 400, "bytes 400-999/1000" is accepted; a missing, unreadable or different
        // start is refused before the file is opened.
        if (!start || *start != _offset) {
            error = "partial answer for " + _path.filename().string() + " starts at " +
                    (range ? "\"" + *range + "\"" : std::string("an unknown place")) + ", not at byte " +
                    std::to_string(_offset);
            return false;
        }
        return Open(_offset, error);
    }
    if (status == 200) {
        // With offset 0 a full answer loses no kept bytes, so it does not count as a restart.
        _restarted = _offset > 0;
        return Open(0, error);
    }
    error = "unexpected status " + std::to_string(status) + " for a resumed download";
    return false;
}

bool DownloadHandlerFile::OnData(const char* data, std::size_t size, std::string& error) {
    if (!_file) {
        error = "file not open: " + _path.string();
        return false;
    }
    if (std::fwrite(data, 1, size, _file) != size) {
        error = "cannot write " + Describe(_path, errno);
        return false;
    }
    _fileLength += size;
    return true;
}

bool DownloadHandlerFile::OnComplete(bool success, std::string& error) {
    if (!_file) return true;
    bool ok = std::fflush(_file) == 0;
    // errno is saved at once, because closing the file may overwrite it before the message is
    // built.
    int err = errno;
    if (ok && success && _sync) {
        ok = ::fsync(::fileno(_file)) == 0;
        err = errno;
    }
    Close();
    // After a failed transfer a flush error is not reported, as the request already has its own
    // reason.
    if (!ok && success) {
        error = "cannot finish " + Describe(_path, err);
        return false;
    }
    return true;
}

void DownloadHandlerFile::OnAbort() {
    // Closes first so that no buffered bytes or open handle remain when the file is removed.
    Close();
    if (_removeOnAbort) {
        std::error_code ec;
        std::filesystem::remove(_path, ec);
        _fileLength = 0;
    }
}

}  // namespace Engine
