/*
 * Performs one HTTP exchange on a curl easy handle created and destroyed within Send. While curl
 * performs, it calls OnHeader and OnWrite on the same thread; both work on an Exchange that points
 * to the response being built. Each finished head replaces the one before, so after redirects the
 * last one remains. Failures are reported in `error` rather than thrown, and the response may then
 * still hold a status and part of a body.
 */
#include "engine/web/HttpClient.h"

#include <curl/curl.h>

#include "engine/web/TransportError.h"

#include <charconv>
#include <mutex>

namespace Engine {

namespace {

// The head being read is kept apart from the response, and is copied over when its blank line
// arrives. An interim answer therefore leaves no trace in the response.
struct Exchange {
    HttpClientResponse* response = nullptr;
    long status = 0;
    std::string statusLine;
    WebHeaders lines;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// curl passes one header line at a time, without a terminating zero. Returning anything but the
// full byte count would make curl abort the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* x = static_cast<Exchange*>(user);
    std::size_t n = size * count;
    std::string_view line = Trim(std::string_view(data, n));
    if (line.starts_with("HTTP/")) {
        x->lines.clear();
        x->statusLine = std::string(line);
        x->status = 0;
        auto sp = line.find(' ');
        // For "HTTP/1.1 404 Not Found" parsing starts after the first space and stops at the next
        // one, giving 404.
        if (sp != std::string_view::npos)
            std::from_chars(line.data() + sp + 1, line.data() + line.size(), x->status);
        return n;
    }
    if (line.empty()) {
        // A blank line ends a head. Those with a 1xx status, such as 100 Continue, are not answers
        // and are passed over.
        if (x->status >= 200) {
            HttpClientResponse& r = *x->response;
            r.status = x->status;
            r.headers = x->lines;
            auto sp1 = x->statusLine.find(' ');
            // The reason follows the second space; "HTTP/2 200" has none and gives an empty
            // reason.
            auto sp2 = sp1 == std::string::npos ? sp1 : x->statusLine.find(' ', sp1 + 1);
            r.reason = sp2 == std::string::npos ? std::string() : x->statusLine.substr(sp2 + 1);
            r.contentLength.reset();
            if (const std::string* cl = FindWebHeader(r.headers, "Content-Length")) {
                std::uint64_t v = 0;
                auto [p, ec] = std::from_chars(cl->data(), cl->data() + cl->size(), v);
                // The number must fill the whole value: "120" is taken, "120x" leaves the length
                // unset.
                if (ec == std::errc() && p == cl->data() + cl->size()) r.contentLength = v;
            }
            r.body.clear();  // a redirect's body is not the answer
        }
        return n;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos)
        x->lines.emplace_back(std::string(Trim(line.substr(0, colon))),
                              std::string(Trim(line.substr(colon + 1))));
    return n;
}

std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* x = static_cast<Exchange*>(user);
    x->response->body.append(data, size * count);
    return size * count;
}

}  // namespace

HttpClientResponse HttpClient::Send(const HttpClientRequest& request) {
    static std::once_flag once;
    // curl's global setup must happen once before handles are used; call_once also covers first
    // calls from several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    HttpClientResponse response;
    CURL* e = curl_easy_init();
    if (!e) {
        response.error = "Cannot start a transfer: " + request.url;
        return response;
    }
    Exchange x;
    x.response = &response;
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    // Keeps curl from using signals for time-outs, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With a limit of 0 redirects are not followed and the 3xx answer itself is returned.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.redirectLimit > 0 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(request.redirectLimit));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &x);
    if (request.timeout.count() > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    if (!request.useProxy) curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (!request.keepAlive) {
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        headers = curl_slist_append(headers, "Connection: close");
    }
    // An empty string offers every encoding curl can decode (gzip, deflate) and decodes the answer.
    if (request.decompress) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");

    const std::string& method = request.method.empty() ? std::string("GET") : request.method;
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. curl reads the body in place without
        // copying, which works because the request outlives this blocking call.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
        // Replaces just the method word: a PUT is set up like a POST and sent under its own name.
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        // A header name without a value removes curl's own Expect header, so a larger body is not
        // held back waiting for 100 Continue.
        headers = curl_slist_append(headers, "Expect:");
    }
    if (!request.contentType.empty())
        headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
    for (const auto& [name, value] : request.headers) {
        if (name.find_first_of("\r\n:") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            continue;  // never let a value split the request
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);

    CURLcode code = curl_easy_perform(e);
    if (code == CURLE_OK) {
        response.received = true;
    } else {
        // curl does not fill the buffer for every failure; the general text for the code stands in
        // when it is empty.
        const char* detail = errbuf[0] ? errbuf : curl_easy_strerror(code);
        response.error =
            detail::TransportErrorSummary(code, detail) + ": " + request.url + " (" + detail + ")";
    }
    // curl keeps a pointer to the list instead of a copy, so it can be freed only after the
    // transfer has run.
    if (headers) curl_slist_free_all(headers);
    curl_easy_cleanup(e);
    return response;
}

}  // namespace Engine
