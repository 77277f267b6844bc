#pragma once
// Blocking one-shot reads over the platform HTTP client: the calling thread
// waits until the whole answer is in (from the main thread that holds up the
// frame). Failures are logged to the engine's error log and return none.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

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

    // HttpReadString without blocking, for code that runs in routines on the
    // main thread: an engine web request that the frame loop pumps, with the
    // same time-out as the blocking read. `done` gets the text, or none after
    // the same log line. The request is released however the routine ends.
    using StringCallback = std::function<void(std::optional<std::string>)>;
    static Engine::Routine HttpReadStringRoutine(std::string url, std::string method, std::string contentType,
                                                 StringCallback done);

    // The raw body bytes, not decoded. Reads until the announced length is
    // filled or the stream ends; a body shorter than its announced length is a
    // failure. None on any failure, after the line
    // "HttpReadBytes({url},{method},{contentType}) {error}".
    static std::optional<std::vector<std::uint8_t>> HttpReadBytes(const std::string& url,
                                                                  const std::string& method = "GET",
                                                                  const std::string& contentType = "");
};

}  // namespace Framework::Downloader
