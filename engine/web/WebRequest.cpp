/*
 * Runs web requests side by side on one shared curl multi handle, moved forward by PumpAll on the
 * calling thread. SendWebRequest builds a Transfer, adds its handle and hooks the pump into the
 * runtime; while curl performs, TransferAccess turns its callbacks into response state and handler
 * calls. Ended transfers are collected afterwards, judged in Done and closed by Finish, which
 * drops the Transfer before it tells those waiting. The shared state has no lock, so sending,
 * pumping and aborting belong on one thread.
 */
#include "engine/web/WebRequest.h"
#include "engine/core/Ascii.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeHook.h"
#include "engine/web/TransportError.h"

namespace Engine {

namespace {

// Error body bytes beyond this are dropped but still counted as downloaded, so the transfer runs
// to its end and the status is reported.
constexpr std::size_t kErrorBodyLimit = 64 * 1024;
constexpr long kReceiveBufferBytes = 256 * 1024;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

std::string_view TrimLine(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

}  // namespace

// What curl needs while a request is in flight. curl holds raw pointers to this object and its
// error buffer, so it lives on the heap and must not move; it is made in SendWebRequest and
// destroyed in Finish.
struct WebRequest::Transfer {
    WebRequest* owner = nullptr;
    std::shared_ptr<WebRequest> keep;  // a request in flight stays alive
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    // The response being received (redirects and interim answers come first).
    long status = 0;
    std::string statusLine;
    WebHeaders headerLines;
    bool bodyStarted = false;
    bool toHandler = false;
    bool handlerFailed = false;
    bool abortRequested = false;
    std::string handlerError;

    // A handle must be out of the multi before it is cleaned up; Finish sees to that before it
    // destroys the Transfer.
    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
};

namespace {

// State shared by the requests in flight. The raw pointers in `active` stay valid because each
// such request's Transfer holds a shared pointer to it until Finish has erased the entry.
// `pumping` is true while curl may be calling back.
struct Multi {
    CURLM* handle = nullptr;
    std::unordered_set<WebRequest*> active;
    bool pumping = false;
    bool spin = false;  // the last wait saw an answer within the spin limit
    RuntimeHook hook{&Runtime::OnEarlyUpdate, [] { WebRequest::PumpAll(); }};
};

// Never destroyed: requests may still be in flight when statics go away.
Multi& TheMulti() {
    static Multi* multi = [] {
        GlobalInit();
        auto* m = new Multi;
        m->handle = curl_multi_init();
        return m;
    }();
    return *multi;
}

// Once per runtime: the next send after a runtime change hooks the new one.
void HookIntoRuntime() {
    // Attach returns false when there is nothing new to hook. The idle wait set below blocks in
    // curl for up to `left` while requests are active, and returns false at once when there are
    // none.
    if (!TheMulti().hook.Attach()) return;
    Runtime::Current()->SetIdleWait([](std::chrono::milliseconds left) {
        if (TheMulti().active.empty()) return false;
        WebRequest::PumpAll(left);
        return true;
    });
}

}  // namespace

struct TransferAccess {
    // An exception must not pass through curl's C code, so it is stored as a handler failure.
    // Returning 0 for a line that has bytes makes curl stop, and Done then reports the stored
    // text.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
        try {
            return Header(static_cast<WebRequest::Transfer*>(user), data, size * count);
        } catch (const std::exception& ex) {
            auto* t = static_cast<WebRequest::Transfer*>(user);
            t->handlerFailed = true;
            t->handlerError = ex.what();
            return 0;
        }
    }

    static std::size_t Header(WebRequest::Transfer* t, char* data, std::size_t n) {
        std::string_view line(data, n);
        // A status line opens a new head: the first, one after an interim answer, or one after a
        // redirect. Earlier lines are dropped and bodyStarted is reset, so that the handler is
        // shown the response whose body follows.
        if (line.starts_with("HTTP/")) {
            t->headerLines.clear();
            t->bodyStarted = false;
            t->statusLine = std::string(TrimLine(line));
            auto sp = t->statusLine.find(' ');
            long code = 0;
            if (sp != std::string::npos) {
                const char* b = t->statusLine.data() + sp + 1;
                std::from_chars(b, t->statusLine.data() + t->statusLine.size(), code);
            }
            t->status = code;
            return n;
        }
        auto trimmed = TrimLine(line);
        if (trimmed.empty()) {
            // End of a head. Interim answers (1xx) are not responses.
            if (t->status >= 200) {
                WebRequest& rq = *t->owner;
                rq._status = t->status;
                rq._statusLine = t->statusLine;
                rq._responseHeaders = t->headerLines;
                // Reset for each head, so that the length of a redirect's body is not used for the
                // progress of the final one.
                rq._expected.reset();
                if (const std::string* length = FindWebHeader(t->headerLines, "Content-Length")) {
                    std::uint64_t v = 0;
                    auto [p, ec] = std::from_chars(length->data(), length->data() + length->size(), v);
                    // A value that is not a number to its last character, such as "120x", leaves
                    // the length unknown, and Write then reports no progress.
                    if (ec == std::errc() && p == length->data() + length->size()) rq._expected = v;
                }
            }
            return n;
        }
        auto colon = trimmed.find(':');
        if (colon != std::string_view::npos)
            t->headerLines.emplace_back(std::string(trimmed.substr(0, colon)),
                                        std::string(TrimLine(trimmed.substr(colon + 1))));
        return n;
    }

    // Delivers the head to the handler once per response; false: refuse the body.
    static bool StartBody(WebRequest::Transfer* t) {
        // Write calls this for each block, and Done once more at the end; after the first call for
        // a response it has nothing left to do.
        if (t->bodyStarted) return true;
        t->bodyStarted = true;
        WebRequest& rq = *t->owner;
        DownloadHandler* handler = rq._download.get();
        // A 404 goes to the handler if that wants error bodies, as a buffer does by default.
        // DownloadHandlerFile does not, so its 404 text is kept in _errorBody and the file is not
        // opened.
        t->toHandler = handler && (rq._status < 300 || handler->WantsErrorBodies());
        if (t->toHandler && !handler->OnResponse(rq._status, rq._responseHeaders, t->handlerError)) {
            t->handlerFailed = true;
            return false;
        }
        return true;
    }

    // Keeps exceptions from the handler out of curl's code, in the same way as OnHeader.
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<WebRequest::Transfer*>(user);
        try {
            return Write(t, data, size * count);
        } catch (const std::exception& ex) {
            t->handlerFailed = true;
            t->handlerError = ex.what();
            return 0;
        }
    }

    // Returning fewer bytes than were offered tells curl to end the transfer. That is how an abort
    // or a refusing handler stops a download; the flags tell Done which of the two it was.
    static std::size_t Write(WebRequest::Transfer* t, char* data, std::size_t n) {
        if (t->abortRequested || !StartBody(t)) return 0;
        WebRequest& rq = *t->owner;
        if (t->toHandler) {
            if (!rq._download->OnData(data, n, t->handlerError)) {
                t->handlerFailed = true;
                return 0;
            }
            rq._download->_received += n;
        } else if (rq._errorBody.size() < kErrorBodyLimit) {
            // With 60 KiB held, a block of 10 KiB adds its first 4 KiB and the rest is dropped.
            rq._errorBody.append(data, std::min(n, kErrorBodyLimit - rq._errorBody.size()));
        }
        rq._downloaded += n;
        // The test for more than zero also avoids a division by zero. After 250 of 1000 bytes the
        // progress is 0.25; it is capped at 1 if more arrives than was announced.
        if (rq._expected && *rq._expected > 0)
            rq.SetProgress(std::min(1.0f, static_cast<float>(static_cast<double>(rq._downloaded) /
                                                             static_cast<double>(*rq._expected))));
        return n;
    }

    // A non-zero result makes curl stop the transfer. Since curl calls this even when no body
    // bytes arrive, an abort also takes effect on a request still waiting for its answer.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
        auto* t = static_cast<WebRequest::Transfer*>(user);
        t->owner->_uploaded = static_cast<std::uint64_t>(ulnow);
        return t->abortRequested ? 1 : 0;
    }

    // A transfer that curl reports finished.
    static void Done(WebRequest& rq, CURLcode code) {
        WebRequest::Transfer* t = rq._transfer.get();
        DownloadHandler* handler = rq._download.get();
        // The flags are looked at before `code`, because after a stop from a callback curl's code
        // says merely that a callback ended the transfer, not why.
        if (t->abortRequested) {
            rq.FinishAborted();
            return;
        }
        if (t->handlerFailed) {
            // The handler is still told of the end so that it can release what it holds, such as
            // an open file. Its own error is ignored, as the first failure is the one to report.
            if (handler) {
                std::string ignored;
                handler->OnComplete(false, ignored);
            }
            rq.Finish(WebRequestResult::DataProcessingError,
                      "Download handler failed: " + rq._url + " (" + t->handlerError + ")", code);
            return;
        }
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            if (status > 0) rq._status = status;
            // A response without a body causes no Write, so the handler has not seen the head yet
            // and gets it here, before OnComplete. It can still refuse.
            if (!StartBody(t)) {
                rq.Finish(WebRequestResult::DataProcessingError,
                          "Download handler failed: " + rq._url + " (" + t->handlerError + ")", code);
                return;
            }
            std::string error;
            if (t->toHandler && !handler->OnComplete(true, error)) {
                rq.Finish(WebRequestResult::DataProcessingError,
                          "Download handler failed: " + rq._url + " (" + error + ")", code);
                return;
            }
            // This comes after OnComplete(true) on purpose: the body of a 404 arrived whole, so
            // the transfer ended well for the handler although the request counts as failed.
            if (rq._status >= 400) {
                std::string line =
                    rq._statusLine.empty() ? "HTTP " + std::to_string(rq._status) : rq._statusLine;
                rq.Finish(WebRequestResult::ProtocolError, line + ": " + rq._url, 0);
                return;
            }
            rq.Finish(WebRequestResult::Success, {}, 0);
            return;
        }
        // A handler that was not given this response is not told that it ended.
        if (handler && t->bodyStarted && t->toHandler) {
            std::string ignored;
            handler->OnComplete(false, ignored);
        }
        // When the connection breaks after an error status was received, the status is reported,
        // as it says more than the broken connection.
        if (rq._status >= 400) {
            rq.Finish(WebRequestResult::ProtocolError, rq._statusLine + ": " + rq._url, 0);
            return;
        }
        const char* detail = t->errbuf[0] ? t->errbuf : curl_easy_strerror(code);
        rq.Finish(WebRequestResult::ConnectionError,
                  detail::TransportErrorSummary(code, detail) + ": " + rq._url + " (" + detail + ")", code);
    }
};

// ---------------------------------------------------------------------------

const char* WebRequestResultName(WebRequestResult result) {
    switch (result) {
        case WebRequestResult::InProgress:
            return "InProgress";
        case WebRequestResult::Success:
            return "Success";
        case WebRequestResult::ConnectionError:
            return "ConnectionError";
        case WebRequestResult::ProtocolError:
            return "ProtocolError";
        case WebRequestResult::DataProcessingError:
            return "DataProcessingError";
    }
    // Reached just for a value outside the enumeration, for example one made by a cast.
    return "?";
}

WebRequest::WebRequest(std::string url, std::string method)
    : _url(std::move(url)), _method(std::move(method)) {}

WebRequest::~WebRequest() = default;

// Hands out a shared pointer because SendWebRequest calls shared_from_this, which needs the
// request to be owned by one. Without a download handler, as for Head, body bytes go to the
// limited error body.
std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::string method,
                                               std::unique_ptr<DownloadHandler> download,
                                               std::unique_ptr<UploadHandlerRaw> upload) {
    std::shared_ptr<WebRequest> rq(new WebRequest(std::move(url), std::move(method)));
    rq->_download = std::move(download);
    rq->_upload = std::move(upload);
    return rq;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return Create(std::move(url), kGet, std::make_unique<DownloadHandlerBuffer>());
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
    return Create(std::move(url), kHead);
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
    auto upload = std::make_unique<UploadHandlerRaw>();
    upload->data = std::move(body);
    upload->contentType = std::move(contentType);
    return Create(std::move(url), kPost, std::make_unique<DownloadHandlerBuffer>(), std::move(upload));
}

// Guards the setters. Settings are read once, in SendWebRequest, and curl reads the upload data in
// place afterwards, so a later change would be lost or would pull the data from under curl.
void WebRequest::RequireNotSent(const char* what) const {
    if (_sent || _disposed)
        throw std::logic_error(std::string("WebRequest: cannot ") + what + " after sending");
}

void WebRequest::SetUrl(std::string url) {
    RequireNotSent("change the address");
    _url = std::move(url);
}

void WebRequest::SetMethod(std::string method) {
    RequireNotSent("change the method");
    _method = std::move(method);
}

void WebRequest::SetRequestHeader(std::string_view name, std::string value) {
    RequireNotSent("set a header");
    // A line break would start another header line on the wire, and a colon would move the border
    // between name and value.
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string_view::npos)
        throw std::invalid_argument("WebRequest: bad header " + std::string(name));
    std::string lower = Lowered(name);
    // Setting "accept" and then "Accept" leaves one entry, the second, with its own spelling and
    // at the end of the list.
    std::erase_if(_requestHeaders, [&](const auto& h) { return Lowered(h.first) == lower; });
    _requestHeaders.emplace_back(std::string(name), std::move(value));
}

std::optional<std::string> WebRequest::GetRequestHeader(std::string_view name) const {
    if (const std::string* v = FindWebHeader(_requestHeaders, name)) return *v;
    return std::nullopt;
}

void WebRequest::SetTimeout(std::chrono::milliseconds timeout) {
    RequireNotSent("change the time-out");
    // Negative values become 0, which means no time limit.
    _timeout = std::max(timeout, std::chrono::milliseconds(0));
}

void WebRequest::SetLowSpeedLimit(long bytesPerSecond, int seconds) {
    RequireNotSent("change the low-speed limit");
    // The limit applies when both numbers are above 0; setting either to 0 turns it off.
    _lowSpeedBytes = std::max(0L, bytesPerSecond);
    _lowSpeedSeconds = std::max(0, seconds);
}

void WebRequest::SetRedirectLimit(int limit) {
    RequireNotSent("change the redirect limit");
    _redirectLimit = std::max(0, limit);
}

void WebRequest::SetDownloadHandler(std::unique_ptr<DownloadHandler> handler) {
    RequireNotSent("change the download handler");
    _download = std::move(handler);
}

void WebRequest::SetUploadHandler(std::unique_ptr<UploadHandlerRaw> handler) {
    RequireNotSent("change the upload handler");
    _upload = std::move(handler);
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    if (const std::string* v = FindWebHeader(_responseHeaders, name)) return *v;
    return std::nullopt;
}

const std::string& WebRequest::Data() const {
    static const std::string empty;
    return _download ? _download->Data() : empty;
}

// A finished request reports 1 even if it failed. While one is running without upload data the
// answer is 0, which also avoids dividing by zero.
float WebRequest::UploadProgress() const {
    if (IsDone()) return 1.0f;
    if (!_upload || _upload->data.empty()) return 0.0f;
    return std::min(
        1.0f, static_cast<float>(static_cast<double>(_uploaded) / static_cast<double>(_upload->data.size())));
}

bool WebRequest::TimedOut() const {
    // True for the overall time limit and for the low-speed limit alike, since curl ends both with
    // this code.
    return _curlCode == CURLE_OPERATION_TIMEDOUT;
}

// Starts the request and returns without waiting; the network work happens in later pumps. If curl
// cannot start the transfer, the request is already finished when this returns, and its finished
// event has been raised.
WebRequest& WebRequest::SendWebRequest() {
    if (_disposed) throw std::logic_error("WebRequest: sent after Dispose()");
    if (_sent) throw std::logic_error("WebRequest: sent twice");
    _sent = true;
    Multi& m = TheMulti();
    HookIntoRuntime();

    auto t = std::make_unique<Transfer>();
    t->owner = this;
    // The request holds itself through its Transfer, so a caller may drop its pointer while the
    // transfer runs. Finish breaks this cycle.
    t->keep = shared_from_this();
    t->easy = curl_easy_init();
    CURL* e = t->easy;
    if (!e) {
        // Stored before Finish, which moves the `keep` pointer out of _transfer and so holds the
        // request through the notifications.
        _transfer = std::move(t);
        Finish(WebRequestResult::ConnectionError, "Cannot start a transfer: " + _url, CURLE_FAILED_INIT);
        return *this;
    }
    curl_easy_setopt(e, CURLOPT_URL, _url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // PumpAll reads this pointer back to find the request that belongs to a finished handle.
    curl_easy_setopt(e, CURLOPT_PRIVATE, static_cast<void*>(this));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, _redirectLimit > 0 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(_redirectLimit));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &TransferAccess::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TransferAccess::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &TransferAccess::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    // curl leaves progress calls off by default; without this OnProgress would not run.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    // Each pump reads a bounded number of buffers per transfer: large buffers keep
    // a frame-paced pump from throttling fast downloads.
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (_timeout.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(_timeout.count()));
    if (_lowSpeedBytes > 0 && _lowSpeedSeconds > 0) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, _lowSpeedBytes);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(_lowSpeedSeconds));
    }
    // Loopback never goes through a proxy the environment may name.
    std::string noProxy = "localhost,127.0.0.1,::1";
    // Setting the option replaces the list curl would read from the environment, so that list is
    // appended here to stay in force.
    if (const char* env = std::getenv("no_proxy"); env && *env) noProxy += std::string(",") + env;
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());

    if (_method == kHead) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (_method == kGet && !_upload) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (_upload || _method == kPost || _method == kPut) {
        // curl keeps a pointer to the body and copies nothing. The empty body is therefore static,
        // and an upload's data has to stay in place until the transfer is over.
        static const std::string none;
        const std::string& body = _upload ? _upload->data : none;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
        // The request is set up as a POST so that curl sends the body, then only the method word
        // is replaced. A GET with an upload handler takes this path too and is sent as GET with a
        // body.
        if (_method != kPost) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, _method.c_str());
    } else {
        // Methods such as DELETE without an upload go out under their own name and without a body.
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, _method.c_str());
    }

    bool hasContentType = FindWebHeader(_requestHeaders, "Content-Type") != nullptr;
    for (const auto& [name, value] : _requestHeaders)
        t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    // A Content-Type set through SetRequestHeader wins over the upload handler's, so the header is
    // not sent twice.
    if (_upload && !_upload->contentType.empty() && !hasContentType)
        t->headers = curl_slist_append(t->headers, ("Content-Type: " + _upload->contentType).c_str());
    // A name without a value removes curl's Expect header, which would hold back a larger body
    // until the server agrees or a wait runs out.
    if (_upload || _method == kPost) t->headers = curl_slist_append(t->headers, "Expect:");
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    // The Transfer has to belong to the request before the handle is added, as both the callbacks
    // and Finish reach it through _transfer; `raw` serves after the move.
    Transfer* raw = t.get();
    _transfer = std::move(t);
    if (curl_multi_add_handle(m.handle, raw->easy) != CURLM_OK) {
        Finish(WebRequestResult::ConnectionError, "Cannot start a transfer: " + _url, CURLE_FAILED_INIT);
        return *this;
    }
    // Entered only after curl took the handle, so Finish can tell from `active` whether there is a
    // handle to remove.
    m.active.insert(this);
    return *this;
}

Task<void> WebRequest::SendAsync() {
    SendWebRequest();
    return AsTask();
}

// The common end of a sent request, good or bad. The Transfer goes first, then the result is
// stored, and only then are waiters and listeners told: they see final values, and an Abort from
// their code finds no transfer and returns.
void WebRequest::Finish(WebRequestResult result, std::string error, int curlCode) {
    std::shared_ptr<WebRequest> keep;
    if (_transfer) {
        Multi& m = TheMulti();
        if (m.active.erase(this)) curl_multi_remove_handle(m.handle, _transfer->easy);
        // Moved to a local because resetting the Transfer could otherwise release the last owner
        // and destroy this object midway.
        keep = std::move(_transfer->keep);  // this request lives at least until the end of Finish
        _transfer.reset();
    }
    _result = result;
    _error = std::move(error);
    _curlCode = curlCode;
    Complete();
    _finished.Invoke(*this);
}

void WebRequest::Abort() {
    // Does nothing for a request that was not sent or has ended, so repeated calls are harmless.
    if (!_transfer || IsDone()) return;
    if (TheMulti().pumping) {
        // Inside curl's callbacks the handle cannot be removed: let curl stop the
        // transfer, the pump then finishes it as aborted.
        _transfer->abortRequested = true;
        return;
    }
    FinishAborted();
}

void WebRequest::FinishAborted() {
    // The handler hears of the abort before the listeners do, so a partial file is already closed,
    // and deleted if so set, when their code runs.
    if (_download) _download->OnAbort();
    Finish(WebRequestResult::ConnectionError, "Request aborted: " + _url, CURLE_ABORTED_BY_CALLBACK);
}

void WebRequest::Dispose() {
    Abort();
    _disposed = true;
    _download.reset();
    _upload.reset();
    _errorBody.clear();
    // clear() alone may keep the memory reserved; this asks for it to be given back.
    _errorBody.shrink_to_fit();
}

std::size_t WebRequest::ActiveCount() {
    return TheMulti().active.size();
}

void WebRequest::AbortAll() {
    Multi& m = TheMulti();
    std::vector<std::shared_ptr<WebRequest>> running;
    // Works on a copy, since an abort erases the request from `active` and would invalidate the
    // loop's iterator. The shared pointers keep each request alive until its turn.
    for (WebRequest* rq : m.active)
        running.push_back(rq->shared_from_this());
    for (auto& rq : running)
        rq->Abort();
}

namespace {

// How long a wait may poll without blocking before it sleeps.
constexpr auto kSpinLimit = std::chrono::microseconds(200);

// Waits up to `wait` for curl to have work: socket activity or one of its own
// timers (curl_multi_poll shortens the wait to curl's next time-out). On a fast
// link the answer often follows the request within microseconds, and sleeping
// for it costs a trip through the scheduler each time; so while the last
// waits showed answers that quick, the wait first polls without blocking for
// up to kSpinLimit. A spin that finds nothing turns spinning off until a
// blocking wait again ends sooner than the limit: a slow link or an idle
// transfer never keeps the CPU busy.
void WaitForNetwork(Multi& m, std::chrono::milliseconds wait) {
    using clock = std::chrono::steady_clock;
    if (m.spin) {
        const auto until = clock::now() + kSpinLimit;
        do {
            int ready = 0;
            // A time-out of 0 checks the sockets and returns at once, so the loop stays awake
            // until something is ready or the limit passes.
            if (curl_multi_poll(m.handle, nullptr, 0, 0, &ready) != CURLM_OK) return;
            if (ready > 0) return;
            long curlTimeout = -1;
            curl_multi_timeout(m.handle, &curlTimeout);
            // Polling again would not help here: the due timer is served by the curl_multi_perform
            // that follows in PumpAll.
            if (curlTimeout == 0) return;  // one of curl's timers is due
        } while (clock::now() < until);
        m.spin = false;
    }
    const auto start = clock::now();
    int ready = 0;
    if (curl_multi_poll(m.handle, nullptr, 0, static_cast<int>(wait.count()), &ready) != CURLM_OK) return;
    // An answer after 80 microseconds makes the next wait start by spinning. One after 2
    // milliseconds, or a wait that ran out with `ready` at 0, leaves spinning off.
    m.spin = ready > 0 && clock::now() - start < kSpinLimit;
}

}  // namespace

// One round: an optional wait, one curl_multi_perform in which the callbacks run, then the
// completions. With a wait of zero it does not block for network activity, which suits the call
// made each frame.
void WebRequest::PumpAll(std::chrono::milliseconds wait) {
    Multi& m = TheMulti();
    // curl does not allow its multi functions to be called from its own callbacks, so a pump
    // started from a handler's OnData returns here.
    if (m.pumping || m.active.empty()) return;
    m.pumping = true;
    try {
        if (wait.count() > 0) WaitForNetwork(m, wait);
        int running = 0;
        curl_multi_perform(m.handle, &running);
    } catch (...) {
        // If the flag stayed set, later pumps would return at once and aborts would wait for a
        // pump that does no work.
        m.pumping = false;
        throw;
    }
    // Cleared before the completions run, so code called from them can abort other requests
    // directly and may pump again.
    m.pumping = false;

    // Collect first: completions may start or abort other requests.
    std::vector<std::pair<std::shared_ptr<WebRequest>, CURLcode>> done;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.handle, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        auto* rq = reinterpret_cast<WebRequest*>(priv);
        // The result code is copied because curl's message does not outlive the removal of its
        // handle. The shared pointer keeps the request alive if an earlier completion lets go of
        // it.
        if (rq && m.active.count(rq)) done.emplace_back(rq->shared_from_this(), msg->data.result);
    }
    for (auto& [rq, code] : done) {
        // A completion earlier in this batch may have aborted or finished this request already.
        if (!rq->_transfer || rq->IsDone()) continue;
        try {
            TransferAccess::Done(*rq, code);
        } catch (const std::exception& ex) {
            // Logged here so that one failing handler or listener does not keep the rest of the
            // batch from being completed.
            Console::LogException(ex);
        }
    }
}

// Blocks the caller while pumping the active requests, not just this one. The deadline is checked
// between rounds that wait up to 10 ms, so the limit may be overrun a little. False means time ran
// out; the request itself is left running. A limit of 0 returns false without pumping unless the
// request is already done.
bool WebRequest::PumpUntilDone(const WebRequest& request, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!request.IsDone()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        PumpAll(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace Engine
