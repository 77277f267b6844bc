/*
 * Hands the text-reading routine to the global coroutine host, for callers that are not routines
 * themselves.
 */
#include "framework/core/Global.h"
#include "framework/downloader/HttpHelper.h"

namespace Framework::Downloader {

void HttpHelper::ReadUrlEngineToString(const std::string& url, TextCallback callback) {
    Framework::Core::Global::StartCoroutine(ReadUrlRoutine(url, std::move(callback)));
}

}  // namespace Framework::Downloader
