#include "framework/downloader/EngineWebDownloaders.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace Framework::Downloader {

namespace fs = std::filesystem;

bool detail::ParseUInt32(const std::string& text, std::uint32_t& out) {
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return false;
    out = v;
    return true;
}

std::unique_ptr<Engine::DownloadHandler> EngineWebFileDownloader::GetDownloadHandler(Engine::WebRequest&) {
    const std::string tmp = TempPath();
    Engine::Console::Log("准备下载:" + _filePath);
    Engine::Console::Log("_tmpFilePath:" + tmp);
    std::error_code ec;
    fs::remove(tmp, ec);
    auto handler = std::make_unique<Engine::DownloadHandlerFile>(tmp);
    handler->SetRemoveFileOnAbort(true);
    return handler;
}

void EngineWebFileDownloader::DoEndLoadedHandler(Engine::WebRequest&) {
    Engine::Console::Log("文件下载器下载完成:" + _filePath);
    try {
        fs::path destination(_filePath);
        if (destination.has_parent_path()) fs::create_directories(destination.parent_path());
        // One step: the destination is replaced, never missing in between.
        fs::rename(TempPath(), destination);
    } catch (const std::exception& e) {
        _state = DownloaderState::IoError;
        _error = e.what();
    }
}

std::unique_ptr<Engine::DownloadHandler> EngineWebBufferDownloader::GetDownloadHandler(Engine::WebRequest&) {
    return std::make_unique<Engine::DownloadHandlerBuffer>();
}

void EngineWebBufferDownloader::DoEndLoadedHandler(Engine::WebRequest& request) {
    const std::string& bytes = request.Data();
    _data.assign(bytes.begin(), bytes.end());
}

std::string EngineWebBufferDownloader::ToText(TextEncoding encoding) const {
    return DecodeText(_data, encoding);
}

namespace {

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

// Valid UTF-8 is kept; each byte of a malformed sequence becomes U+FFFD.
std::string FromUtf8(const std::vector<std::uint8_t>& b) {
    std::string out;
    out.reserve(b.size());
    std::size_t i = 0;
    while (i < b.size()) {
        std::uint8_t c = b[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + len <= b.size();
        for (int k = 1; ok && k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // Overlong forms and surrogates are malformed.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                   cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        out.append(reinterpret_cast<const char*>(b.data() + i), static_cast<std::size_t>(len));
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::string FromUtf16(const std::vector<std::uint8_t>& b, bool bigEndian) {
    std::string out;
    auto unit = [&](std::size_t i) -> char32_t {
        return bigEndian ? (char32_t(b[i]) << 8 | b[i + 1]) : (char32_t(b[i + 1]) << 8 | b[i]);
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
        AppendUtf8(out, u);
    }
    if (i < b.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

}  // namespace

std::string DecodeText(const std::vector<std::uint8_t>& data, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::UTF8:
            return FromUtf8(data);
        case TextEncoding::Unicode:
            return FromUtf16(data, false);
        case TextEncoding::BigEndianUnicode:
            return FromUtf16(data, true);
        case TextEncoding::ASCII: {
            std::string out;
            out.reserve(data.size());
            for (auto c : data)
                out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            return out;
        }
        case TextEncoding::Latin1: {
            std::string out;
            for (auto c : data)
                AppendUtf8(out, c);
            return out;
        }
    }
    return {};
}

EngineWebFileDownloaderFactory& DownloaderHelper::FileDownloaderFactory() {
    static EngineWebFileDownloaderFactory factory;
    return factory;
}

EngineWebBufferDownloaderFactory& DownloaderHelper::BufferDownloaderFactory() {
    static EngineWebBufferDownloaderFactory factory;
    return factory;
}

std::shared_ptr<IFileDownloader> DownloaderHelper::CreateFileDownloader() {
    return FileDownloaderFactory().Create();
}

std::shared_ptr<IFileDownloader> DownloaderHelper::CreateFileDownloader(std::string url, std::string name,
                                                                        std::string filePath) {
    auto d = CreateFileDownloader();
    d->SetUrl(std::move(url));
    d->SetName(std::move(name));
    d->SetFilePath(std::move(filePath));
    return d;
}

std::shared_ptr<IBufferDownloader> DownloaderHelper::CreateBufferDownloader() {
    return BufferDownloaderFactory().Create();
}

std::shared_ptr<IBufferDownloader> DownloaderHelper::CreateBufferDownloader(std::string url) {
    auto d = CreateBufferDownloader();
    d->SetUrl(std::move(url));
    return d;
}

}  // namespace Framework::Downloader
