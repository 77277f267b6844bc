/*
 * Reads a URL as text or raw bytes, either blocking through the HTTP client or as a routine over
 * an engine web request. The two blocking reads share one helper that sends the request and
 * reduces each failure to an error text, which the caller logs before it returns none. The routine
 * cannot use that helper, so it repeats the same checks on the web request and reports through its
 * callback.
 */
#include "framework/downloader/HttpTools.h"

#include "engine/core/Console.h"
#include "engine/web/HttpClient.h"
#include "engine/web/WebRequest.h"

namespace Framework::Downloader {

namespace {

// One request, no proxy, no kept-alive connection; the error text when it failed.
std::optional<std::string> Read(const std::string& url, const std::string& method,
                                const std::string& contentType, bool decompress,
                                Engine::HttpClientResponse& response) {
    Engine::HttpClientRequest request;
    request.url = url;
    // An empty method is sent as GET, but the log line shows the method as the caller passed it.
    request.method = method.empty() ? "GET" : method;
    request.contentType = contentType;
    request.decompress = decompress;
    request.keepAlive = false;
    request.useProxy = false;
    response = Engine::HttpClient::Send(request);
    if (!response.received) return response.error;
    if (response.IsHttpError()) {
        // The reason is optional: status 404 with reason "Not Found" gives "HTTP 404 Not Found: "
        // and the url, without a reason "HTTP 404: " and the url.
        std::string reason = response.reason.empty() ? "" : " " + response.reason;
        return "HTTP " + std::to_string(response.status) + reason + ": " + url;
    }
    return std::nullopt;
}

void LogFailure(const char* what, const std::string& url, const std::string& method,
                const std::string& contentType, const std::string& error) {
    Engine::Console::LogError(std::string(what) + "(" + url + "," + method + "," + contentType + ") " +
                              error);
}

}  // namespace

std::optional<std::string> HttpTools::HttpReadString(const std::string& url, const std::string& method,
                                                     const std::string& contentType) {
    Engine::HttpClientResponse response;
    if (auto error = Read(url, method, contentType, true, response)) {
        LogFailure("HttpReadString", url, method, contentType, *error);
        return std::nullopt;
    }
    return Engine::DecodeBodyText(response.body);
}

Engine::Routine HttpTools::HttpReadStringRoutine(std::string url, std::string method, std::string contentType,
                                                 StringCallback done) {
    // The guard lives in the coroutine frame, so its destructor also runs when the routine is
    // destroyed while it waits for the answer.
    struct Release {
        std::shared_ptr<Engine::WebRequest> request;
        ~Release() {
            if (request) request->Dispose();
        }
    } release{Engine::WebRequest::Create(url, method.empty() ? "GET" : method,
                                         std::make_unique<Engine::DownloadHandlerBuffer>())};
    Engine::WebRequest& request = *release.request;
    if (!contentType.empty()) request.SetRequestHeader("Content-Type", contentType);
    request.SetTimeout(Engine::HttpClientRequest{}.timeout);
    co_await request.SendWebRequest();
    std::optional<std::string> text;
    // Exactly one branch runs: the two failures log and leave the text unset, and the last one
    // fills it.
    if (request.IsHttpError()) {
        LogFailure("HttpReadString", url, method, contentType,
                   "HTTP " + std::to_string(request.ResponseCode()) + ": " + url);
    } else if (request.IsNetworkError()) {
        LogFailure("HttpReadString", url, method, contentType, request.Error());
    } else {
        text = request.Text();
    }
    // Reached after success and failure alike, so a waiting caller gets its answer either way.
    if (done) done(std::move(text));
}

std::optional<std::vector<std::uint8_t>> HttpTools::HttpReadBytes(const std::string& url,
                                                                  const std::string& method,
                                                                  const std::string& contentType) {
    Engine::HttpClientResponse response;
    // Decoding is off so that the body size can be compared with the announced length, which
    // counts the bytes as sent.
    if (auto error = Read(url, method, contentType, false, response)) {
        LogFailure("HttpReadBytes", url, method, contentType, *error);
        return std::nullopt;
    }
    // The client fails a body that ends before its announced length, so what
    // arrived is the whole body.
    if (response.contentLength && *response.contentLength != response.body.size() && method != "HEAD") {
        LogFailure("HttpReadBytes", url, method, contentType,
                   "body of " + std::to_string(response.body.size()) + " bytes, announced " +
                       std::to_string(*response.contentLength) + ": " + url);
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(response.body.begin(), response.body.end());
}

}  // namespace Framework::Downloader
