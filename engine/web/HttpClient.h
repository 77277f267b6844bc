#pragma once
// The platform's blocking HTTP client: one request, answered in full, on the
// calling thread. Each call opens its own connection.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/web/DownloadHandler.h"

namespace Engine {

struct HttpClientRequest {
    std::string url;
    std::string method = "GET";
    std::string contentType;  // sent as Content-Type when not empty
    std::string body;         // sent with methods other than GET and HEAD
    WebHeaders headers;
    std::chrono::milliseconds timeout{100000};  // whole request; 0: none
    bool decompress = false;                    // offer gzip and deflate and decode what comes back
    bool keepAlive = false;                     // false: "Connection: close", the connection is not reused
    bool useProxy = false;                      // false: connect directly whatever the environment says
    int redirectLimit = 50;
};

struct HttpClientResponse {
    // A complete response arrived (whatever its status). False when there was no
    // response, the transfer failed or the body ended before its announced length.
    bool received = false;
    std::string error;  // why received is false; names the address
    long status = 0;
    std::string reason;
    WebHeaders headers;
    std::string body;  // decoded when decompress was asked and the server encoded it
    // The announced body length (Content-Length) as sent.
    std::optional<std::uint64_t> contentLength;

    bool IsHttpError() const { return status >= 400; }
    bool Ok() const { return received && status < 400; }
    const std::string* Header(std::string_view name) const { return FindWebHeader(headers, name); }
};

class HttpClient {
public:
    static HttpClientResponse Send(const HttpClientRequest& request);
};

}  // namespace Engine
