/*
 * Decides where a downloaded body ends up and how callers get a downloader. For each attempt the
 * base class asks GetDownloadHandler for a sink, then calls DoEndLoadedHandler once the request
 * has succeeded: the file kind moves its temporary file into place, the buffer kind copies the
 * bytes for Data and ToText. DownloaderHelper takes objects from two process-wide pooled factories
 * and fills in their settings.
 */
#include "framework/downloader/EngineWebDownloaders.h"

#include "engine/core/Utf.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace Framework::Downloader {

namespace fs = std::filesystem;

bool detail::ParseUInt32(const std::string& text, std::uint32_t& out) {
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it can't use, so the end check is what refuses
    // "12a". Leading spaces and signs fail too, as does 4294967296, and out keeps its old value in
    // each of these cases.
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return false;
    out = v;
    return true;
}

std::unique_ptr<Engine::DownloadHandler> EngineWebFileDownloader::GetDownloadHandler(Engine::WebRequest&) {
    const std::string tmp = TempPath();
    Engine::Console::Log("准备下载:" + _filePath);
    Engine::Console::Log("_tmpFilePath:" + tmp);
    std::error_code ec;
    // The error_code overload doesn't throw, and a file that isn't there is no error.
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
        // Replaces the Done set just before by OnDownload. Attempts then treats the failure as one
        // worth another try, which fetches the whole body again.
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

std::string DecodeText(const std::vector<std::uint8_t>& data, TextEncoding encoding) {
    using Engine::Utf::AppendUtf8;
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    switch (encoding) {
        case TextEncoding::UTF8:
            return Engine::Utf::SanitizeUtf8(bytes);
        case TextEncoding::Unicode:
            return Engine::Utf::FromUtf16(bytes, false);
        case TextEncoding::BigEndianUnicode:
            return Engine::Utf::FromUtf16(bytes, true);
        case TextEncoding::ASCII: {
            std::string out;
            out.reserve(data.size());
            for (auto c : data)
                out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            return out;
        }
        // Latin-1 byte values are the code points themselves: 0xE9 becomes U+00E9, two bytes in
        // UTF-8, where the ASCII case would give '?'.
        case TextEncoding::Latin1: {
            std::string out;
            for (auto c : data)
                AppendUtf8(out, c);
            return out;
        }
    }
    // Reached only by a value outside the enumerators handled above.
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
    // An attempt reads the URL and builds its temporary path from the file path, so both have to
    // be set before StartDownload runs.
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
