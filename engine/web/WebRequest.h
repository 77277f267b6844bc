#pragma once
// Engine web requests over libcurl.
//
//   auto rq = Engine::WebRequest::Get(url);
//   rq->SetTimeout(10);
//   co_await rq->SendWebRequest();            // in a routine (or rq->SendAsync() in a task)
//   if (rq->Result() == Engine::WebRequestResult::Success) use(rq->Text());
//
// All requests share one curl multi handle that is pumped without blocking,
// once per frame, from the runtime's early-update hook (a request hooks the
// pump into the current runtime when it is sent); PumpAll() does the same for
// code that drives requests itself. Body bytes reach the download handler while
// the pump runs; completion (the AsyncOperation's Completed event and
// OnFinished) is raised by the pump, so on the main thread.
//
// Results keep HTTP failures apart from network failures: a response with
// status >= 400 is a ProtocolError (the body is still received); no response, a
// cut or stalled transfer or a time-out is a ConnectionError; a handler that
// refuses the body is a DataProcessingError. Error() names the address.
//
// Requests are made, sent, read and pumped on the main thread (curl handles are
// not shared across threads); a worker thread that needs HTTP uses HttpClient.
//
// A request is used once. Its owner keeps it alive through a shared_ptr while it
// needs the results; an unowned request in flight runs to its end.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/web/DownloadHandler.h"

namespace Engine {

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

const char* WebRequestResultName(WebRequestResult result);

class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
public:
    static constexpr const char* kGet = "GET";
    static constexpr const char* kHead = "HEAD";
    static constexpr const char* kPost = "POST";
    static constexpr const char* kPut = "PUT";

    // GET into a memory buffer.
    static std::shared_ptr<WebRequest> Get(std::string url);
    // HEAD: no body, headers only.
    static std::shared_ptr<WebRequest> Head(std::string url);
    // POST of `body` with a Content-Type, the answer into a memory buffer.
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body,
                                            std::string contentType = "application/x-www-form-urlencoded");
    // Any method; a null download handler discards the body.
    static std::shared_ptr<WebRequest> Create(std::string url, std::string method,
                                              std::unique_ptr<DownloadHandler> download = nullptr,
                                              std::unique_ptr<UploadHandlerRaw> upload = nullptr);

    ~WebRequest() override;

    // Settings; changing them after SendWebRequest() throws std::logic_error.
    const std::string& Url() const { return _url; }
    void SetUrl(std::string url);
    const std::string& Method() const { return _method; }
    void SetMethod(std::string method);
    // Replaces a header of the same name. Throws std::invalid_argument for names or
    // values that contain line breaks.
    void SetRequestHeader(std::string_view name, std::string value);
    std::optional<std::string> GetRequestHeader(std::string_view name) const;
    // Whole-request time-out; 0 (the default) means none.
    void SetTimeout(int seconds) { SetTimeout(std::chrono::milliseconds(std::int64_t{seconds} * 1000)); }
    void SetTimeout(std::chrono::milliseconds timeout);
    int Timeout() const { return static_cast<int>(_timeout.count() / 1000); }
    std::chrono::milliseconds TimeoutMs() const { return _timeout; }
    // Fail the transfer when it moves fewer than `bytesPerSecond` for `seconds`
    // in a row (0 turns it off).
    void SetLowSpeedLimit(long bytesPerSecond, int seconds);
    // Redirects followed (default 32; 0: none, a redirect answer is the result).
    void SetRedirectLimit(int limit);
    void SetDownloadHandler(std::unique_ptr<DownloadHandler> handler);
    DownloadHandler* GetDownloadHandler() const { return _download.get(); }
    template <typename H>
    H* DownloadHandlerAs() const {
        return dynamic_cast<H*>(_download.get());
    }
    void SetUploadHandler(std::unique_ptr<UploadHandlerRaw> handler);

    // Starts the transfer; returns this request as the operation to wait on.
    // Throws std::logic_error when sent twice or after Dispose().
    WebRequest& SendWebRequest();
    // Sends and returns a task that completes with the request (whatever its result).
    Task<void> SendAsync();
    // Ends a running transfer: result ConnectionError, error "Request aborted",
    // the handler's OnAbort(), completion raised at once (from inside a download
    // handler: by the pump right after). No effect once done.
    void Abort();
    // Abort() if running, then release handlers and buffers.
    void Dispose();

    bool IsSent() const { return _sent; }
    bool IsDisposed() const { return _disposed; }
    WebRequestResult Result() const { return _result; }
    bool IsHttpError() const { return _result == WebRequestResult::ProtocolError; }
    // No usable response: connection failures and handler failures.
    bool IsNetworkError() const {
        return _result == WebRequestResult::ConnectionError ||
               _result == WebRequestResult::DataProcessingError;
    }
    // Empty on success; otherwise a short description and the address.
    const std::string& Error() const { return _error; }
    // The curl code of a connection failure (0 otherwise), for callers that tell
    // time-outs from refusals.
    int TransportCode() const { return _curlCode; }
    bool TimedOut() const;
    // Status of the final response; 0 before one arrived.
    long ResponseCode() const { return _status; }
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    const WebHeaders& ResponseHeaders() const { return _responseHeaders; }

    std::uint64_t DownloadedBytes() const { return _downloaded; }
    // The announced body length of the final response (Content-Length), if any.
    std::optional<std::uint64_t> ExpectedBytes() const { return _expected; }
    // Downloaded / expected while running (0 when the length is unknown); 1 once done.
    float DownloadProgress() const { return Progress(); }
    std::uint64_t UploadedBytes() const { return _uploaded; }
    float UploadProgress() const;

    // The buffer handler's bytes and text; empty for other handlers.
    const std::string& Data() const;
    std::string Text() const { return DecodeBodyText(Data()); }
    // The first bytes (up to 64 KiB) of an error-status body that the download
    // handler did not take.
    const std::string& ErrorBody() const { return _errorBody; }

    // Raised once on completion, after the AsyncOperation's Completed event.
    Event<WebRequest&>& OnFinished() { return _finished; }

    // Moves every running transfer forward without blocking; with `wait` > 0
    // first waits up to that long for network activity. Completions are raised
    // from here. Call on the main thread.
    static void PumpAll(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Pumps (waiting on the network, not on game time) until `request` is done or
    // `limit` of wall time has passed; true when done. For tools and tests.
    static bool PumpUntilDone(const WebRequest& request,
                              std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Number of transfers running.
    static std::size_t ActiveCount();
    // Aborts every running transfer.
    static void AbortAll();

    struct Transfer;  // curl state of a running request

private:
    WebRequest(std::string url, std::string method);
    void RequireNotSent(const char* what) const;
    void Finish(WebRequestResult result, std::string error, int curlCode);
    void FinishAborted();

    std::string _url;
    std::string _method;
    WebHeaders _requestHeaders;
    std::chrono::milliseconds _timeout{0};
    long _lowSpeedBytes = 0;
    int _lowSpeedSeconds = 0;
    int _redirectLimit = 32;
    std::unique_ptr<DownloadHandler> _download;
    std::unique_ptr<UploadHandlerRaw> _upload;

    bool _sent = false;
    bool _disposed = false;
    WebRequestResult _result = WebRequestResult::InProgress;
    std::string _error;
    int _curlCode = 0;
    long _status = 0;
    std::string _statusLine;
    WebHeaders _responseHeaders;
    std::optional<std::uint64_t> _expected;
    std::uint64_t _downloaded = 0;
    std::uint64_t _uploaded = 0;
    std::string _errorBody;
    Event<WebRequest&> _finished;
    std::unique_ptr<Transfer> _transfer;

    friend struct TransferAccess;
};

}  // namespace Engine
