#pragma once
// Blocking one-shot reads over the platform HTTP client: the calling thread
// waits until the whole answer is in (from the main thread that holds up the
// frame). Failures are logged to the engine's error log and return none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Framework::Downloader {

class HttpTools {
public:
    // The whole body as text (UTF-8 unless the body starts with another
    // byte-order mark), with gzip or deflate answers decoded. None on any failure
    // (no connection, an HTTP error status, a cut body), after the line
    // "HttpReadString({url},{method},{contentType}) {error}".
    static std::optional<std::string> HttpReadString(const std::string& url,
                                                     const std::string& method = "GET",
                                                     const std::string& contentType = "");

    // The raw body bytes, not decoded. Reads until the announced length is
    // filled or the stream ends; a body shorter than its announced length is a
    // failure. None on any failure, after the line
    // "HttpReadBytes({url},{method},{contentType}) {error}".
    static std::optional<std::vector<std::uint8_t>> HttpReadBytes(const std::string& url,
                                                                  const std::string& method = "GET",
                                                                  const std::string& contentType = "");
};

}  // namespace Framework::Downloader
