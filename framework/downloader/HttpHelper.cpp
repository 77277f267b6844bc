/*
 * Runs a GET request as an engine routine and turns its outcome into a callback. Both routines
 * build the request through one helper that sets the time-out, suspend until the answer is in,
 * then check for failure before they touch the body. A local guard object owns the request, so
 * releasing it needs no code on the separate exits.
 */
#include "framework/downloader/HttpHelper.h"

#include <memory>

#include "engine/core/Console.h"
#include "engine/web/WebRequest.h"

namespace Framework::Downloader {

namespace {

// Releases the request when the routine's frame goes away: at its end, when it
// is stopped, or when it fails.
struct RequestRelease {
    std::shared_ptr<Engine::WebRequest> request;
    ~RequestRelease() {
        if (request) request->Dispose();
    }
};

std::shared_ptr<Engine::WebRequest> MakeRequest(const std::string& url) {
    auto request = Engine::WebRequest::Get(url);
    request->SetTimeout(HttpHelper::TIMEOUT_SECONDS);
    return request;
}

bool Failed(const Engine::WebRequest& request) {
    return request.IsHttpError() || request.IsNetworkError();
}

void LogFailure(const char* routine, const Engine::WebRequest& request, const std::string& url) {
    Engine::Console::LogError(std::string(routine) + "->" + request.Error() + " path->" + url);
}

}  // namespace

// The strings and the callback are taken by value because the routine's frame outlives the call
// that created it; a reference could dangle after the first suspension.
Engine::Routine HttpHelper::ReadUrlToBytesRoutine(std::string url, BytesCallback callback) {
    RequestRelease release{MakeRequest(url)};
    Engine::WebRequest& request = *release.request;
    co_await request.SendWebRequest();
    if (Failed(request)) {
        LogFailure("ReadUrlToBytesRoutine", request, url);
        co_return;
    }
    // The span is a view of the request's data, which is released when this routine ends, so a
    // callback that wants to keep the bytes must copy them.
    const std::string& data = request.Data();
    if (callback)
        callback(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

Engine::Routine HttpHelper::ReadUrlRoutine(std::string url, TextCallback callback) {
    RequestRelease release{MakeRequest(url)};
    Engine::WebRequest& request = *release.request;
    co_await request.SendWebRequest();
    if (Failed(request)) {
        LogFailure("ReadUrlRoutine", request, url);
        // The code is -1 for HTTP errors too; the real status is not passed on.
        if (callback) callback(-1, request.Error());
        co_return;
    }
    if (callback) callback(200, request.Text());
}

}  // namespace Framework::Downloader
