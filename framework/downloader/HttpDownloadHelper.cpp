/*
 * Asks a server for a file's size, builds download units, runs them, and tells the player about a
 * fatal failure. QueryFileSize gives the detailed answer and GetFileSize squeezes it into one
 * number. A unit from one of the Create methods is run by handing it to DownloadFile or
 * DownloadBuff, which drives a downloader of its own to the end.
 */
#include "framework/downloader/HttpDownloadHelper.h"

#include <charconv>
#include <memory>
#include <stdexcept>

#include "api/core/GameQuit.h"
#include "api/ui/IDialogPresenter.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/web/WebRequest.h"
#include "framework/core/Global.h"
#include "framework/downloader/HttpDownloader.h"
#include "framework/downloader/InlineAwait.h"

namespace Framework::Downloader {

namespace {

// Signed 64-bit, so files past 4 GiB fit. The whole text must be the number: "5000000000" is read,
// while "12 ", "-1" and an empty text give none.
std::optional<std::int64_t> ParseContentLength(const std::string& text) {
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty() || n < 0) return std::nullopt;
    return n;
}

}  // namespace

// The URL is taken by value so that it lives in the coroutine's frame across the await; a
// reference could dangle by the time the error is logged.
Engine::Task<HttpDownloadHelper::FileSizeInfo> HttpDownloadHelper::QueryFileSize(std::string url) {
    auto request = Engine::WebRequest::Head(url);
    request->SetTimeout(HttpDownloader::HEAD_TIMEOUT_SECONDS);
    // Asks for the body uncompressed, so that Content-Length is the size of the file itself. A
    // server may compress regardless, which contentEncoding lets the caller notice.
    request->SetRequestHeader("Accept-Encoding", "identity");
    co_await detail::Inline(request->SendAsync());
    FileSizeInfo info;
    if (request->Result() != Engine::WebRequestResult::Success) {
        info.error = request->Error();
        Engine::Console::LogError(url + "   -------url 异常---   " + info.error);
    } else {
        info.ok = true;
        // ok says only that the request succeeded; length stays empty when the header is missing
        // or isn't a valid number.
        if (auto length = request->GetResponseHeader("Content-Length"))
            info.length = ParseContentLength(*length);
        if (auto encoding = request->GetResponseHeader("Content-Encoding")) info.contentEncoding = *encoding;
    }
    request->Dispose();
    co_return info;
}

Engine::Task<std::int64_t> HttpDownloadHelper::GetFileSize(std::string url) {
    FileSizeInfo info = co_await QueryFileSize(std::move(url));
    // -1 is a failed request, while 0 is either an empty file or an unknown length; callers that
    // must tell these apart need QueryFileSize.
    co_return info.ok ? info.length.value_or(0) : std::int64_t{-1};
}

DownloadFileUnitPtr HttpDownloadHelper::CreateDownloadFileUnit(std::string url, std::string path) {
    return std::make_shared<DownloadFileUnit>(std::move(url), std::move(path));
}

DownloadFileUnitPtr HttpDownloadHelper::CreateDownloadFileUnit(std::string url, std::string path,
                                                               DownloadUnit::ProgressCallback onProgress,
                                                               DownloadUnit::CompleteCallback onComplete,
                                                               DownloadUnit::ErrorCallback onError) {
    return std::make_shared<DownloadFileUnit>(std::move(url), std::move(path), std::move(onProgress),
                                              std::move(onComplete), std::move(onError));
}

DownloadBuffUnitPtr HttpDownloadHelper::CreateDownloadBuffUnit(std::string url) {
    return std::make_shared<DownloadBuffUnit>(std::move(url));
}

DownloadBuffUnitPtr HttpDownloadHelper::CreateDownloadBuffUnit(std::string url,
                                                               DownloadUnit::ProgressCallback onProgress,
                                                               DownloadUnit::CompleteCallback onComplete,
                                                               DownloadUnit::ErrorCallback onError) {
    return std::make_shared<DownloadBuffUnit>(std::move(url), std::move(onProgress), std::move(onComplete),
                                              std::move(onError));
}

Engine::Task<void> HttpDownloadHelper::DownloadFile(DownloadFileUnitPtr unit) {
    if (!unit) throw std::invalid_argument("DownloadFile: no unit");
    // The downloader belongs to this coroutine's frame and so lasts until DownloadAsync has
    // finished.
    auto downloader = std::make_unique<HttpFileDownloader>(std::move(unit));
    co_await downloader->DownloadAsync();
}

Engine::Task<void> HttpDownloadHelper::DownloadBuff(DownloadBuffUnitPtr unit) {
    if (!unit) throw std::invalid_argument("DownloadBuff: no unit");
    auto downloader = std::make_unique<HttpBuffDownloader>(std::move(unit));
    co_await downloader->DownloadAsync();
}

void HttpDownloadHelper::ShowDownloadFailedDialog() {
    // The callback asks the game to quit. It captures nothing, so it may run long after this
    // method has returned.
    UI::DialogPresenter::ShowFatal(DOWNLOAD_FAILED_TITLE, DOWNLOAD_FAILED_TEXT, "",
                                   [] { Core::GameQuit::Request(); });
}

}  // namespace Framework::Downloader
