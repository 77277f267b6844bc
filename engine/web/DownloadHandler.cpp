#include "engine/web/DownloadHandler.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>

namespace Engine {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string FromUtf16(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    auto unit = [&](std::size_t i) -> char32_t {
        auto hi = static_cast<unsigned char>(b[i]), lo = static_cast<unsigned char>(b[i + 1]);
        return bigEndian ? (char32_t(hi) << 8 | lo) : (char32_t(lo) << 8 | hi);
    };
    std::size_t i = 0;
    for (; i + 1 < b.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            char32_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, u);  // lone surrogates become U+FFFD
    }
    if (i < b.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

std::string FromUtf32(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    std::size_t i = 0;
    for (; i + 3 < b.size(); i += 4) {
        char32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            auto byte = static_cast<unsigned char>(b[i + (bigEndian ? k : 3 - k)]);
            cp = (cp << 8) | byte;
        }
        AppendUtf8(out, cp);
    }
    if (i < b.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

bool StartsWith(std::string_view s, std::initializer_list<unsigned char> bytes) {
    if (s.size() < bytes.size()) return false;
    std::size_t i = 0;
    for (auto b : bytes)
        if (static_cast<unsigned char>(s[i++]) != b) return false;
    return true;
}

// "bytes 400-999/1000" -> 400.
std::optional<std::uint64_t> ContentRangeStart(const std::string& value) {
    std::string_view v = value;
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    if (v.size() < 6 || !SameName(v.substr(0, 5), "bytes")) return std::nullopt;
    v.remove_prefix(5);
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    std::uint64_t first = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), first);
    if (ec != std::errc() || ptr == v.data() || ptr == v.data() + v.size() || *ptr != '-')
        return std::nullopt;
    return first;
}

std::string Describe(const std::filesystem::path& path, int err) {
    return path.string() + ": " + std::generic_category().message(err);
}

}  // namespace

const std::string* FindWebHeader(const WebHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (SameName(key, name)) return &value;
    return nullptr;
}

std::string DecodeBodyText(std::string_view bytes) {
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) return std::string(bytes.substr(3));
    if (StartsWith(bytes, {0xFF, 0xFE, 0x00, 0x00})) return FromUtf32(bytes.substr(4), false);
    if (StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) return FromUtf32(bytes.substr(4), true);
    if (StartsWith(bytes, {0xFF, 0xFE})) return FromUtf16(bytes.substr(2), false);
    if (StartsWith(bytes, {0xFE, 0xFF})) return FromUtf16(bytes.substr(2), true);
    return std::string(bytes);
}

const std::string& DownloadHandler::Data() const {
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

bool DownloadHandlerFile::Open(std::uint64_t keep, std::string& error) {
    Close();
    std::error_code ec;
    if (_path.has_parent_path()) std::filesystem::create_directories(_path.parent_path(), ec);
    std::FILE* f = std::fopen(_path.c_str(), "r+b");
    if (!f && errno == ENOENT) f = std::fopen(_path.c_str(), "w+b");
    if (!f) {
        error = "cannot open " + Describe(_path, errno);
        return false;
    }
    if (keep > 0) {
        std::fseek(f, 0, SEEK_END);
        long have = std::ftell(f);
        if (have < 0 || static_cast<std::uint64_t>(have) < keep) {
            std::fclose(f);
            error = "cannot resume " + _path.string() + ": it holds " + std::to_string(have < 0 ? 0 : have) +
                    " bytes, fewer than the offset " + std::to_string(keep);
            return false;
        }
    }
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
        if (!start || *start != _offset) {
            error = "partial answer for " + _path.filename().string() + " starts at " +
                    (range ? "\"" + *range + "\"" : std::string("an unknown place")) + ", not at byte " +
                    std::to_string(_offset);
            return false;
        }
        return Open(_offset, error);
    }
    if (status == 200) {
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
    int err = errno;
    if (ok && success && _sync) {
        ok = ::fsync(::fileno(_file)) == 0;
        err = errno;
    }
    Close();
    if (!ok && success) {
        error = "cannot finish " + Describe(_path, err);
        return false;
    }
    return true;
}

void DownloadHandlerFile::OnAbort() {
    Close();
    if (_removeOnAbort) {
        std::error_code ec;
        std::filesystem::remove(_path, ec);
        _fileLength = 0;
    }
}

}  // namespace Engine
