#pragma once
// Entry points of the resumable transfer: the size query, unit factories, one
// transfer per call, and the dialog shown when a download cannot go on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/downloader/DownloadUnit.h"
#include "engine/core/Task.h"

namespace Framework::Downloader {

class HttpDownloadHelper {
public:
    static constexpr std::string_view PATH_TEMP_NAME = ".temp";
    static constexpr const char* DOWNLOAD_FAILED_TITLE = "提示";
    static constexpr const char* DOWNLOAD_FAILED_TEXT = "下载失败，请重启后重试！";

    // What a HEAD request says about a file.
    struct FileSizeInfo {
        bool ok = false;                     // a successful answer arrived
        std::string error;                   // why not, when !ok
        std::optional<std::int64_t> length;  // "Content-Length", when present and valid
        std::string contentEncoding;         // "Content-Encoding", empty when absent
    };

    // HEAD with a 10-second time-out. On a network or HTTP error writes
    // url + "   -------url 异常---   " + error to the error log and gives -1;
    // otherwise the "Content-Length" (0 when absent).
    static Engine::Task<std::int64_t> GetFileSize(std::string url);
    // The same request with the whole answer (logs the same line on failure).
    static Engine::Task<FileSizeInfo> QueryFileSize(std::string url);

    static DownloadFileUnitPtr CreateDownloadFileUnit(std::string url, std::string path);
    static DownloadFileUnitPtr CreateDownloadFileUnit(std::string url, std::string path,
                                                      DownloadUnit::ProgressCallback onProgress,
                                                      DownloadUnit::CompleteCallback onComplete,
                                                      DownloadUnit::ErrorCallback onError);
    static DownloadBuffUnitPtr CreateDownloadBuffUnit(std::string url);
    static DownloadBuffUnitPtr CreateDownloadBuffUnit(std::string url,
                                                      DownloadUnit::ProgressCallback onProgress,
                                                      DownloadUnit::CompleteCallback onComplete,
                                                      DownloadUnit::ErrorCallback onError);

    // One transfer of the unit (HttpDownloader). The task ends when the unit is
    // complete or has an error; a file-system failure ends it with that error.
    static Engine::Task<void> DownloadFile(DownloadFileUnitPtr unit);
    static Engine::Task<void> DownloadBuff(DownloadBuffUnitPtr unit);

    // Title "提示", text "下载失败，请重启后重试！", one button that quits the app.
    static void ShowDownloadFailedDialog();
};

}  // namespace Framework::Downloader
