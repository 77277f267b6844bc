#pragma once
// One-shot reads of a whole document with an engine web request inside an
// engine routine; the result goes to a callback on the main thread. A failed
// request is logged to the engine's error log and never raises an error.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/core/Routine.h"

namespace Framework::Downloader {

class HttpHelper {
public:
    using BytesCallback = std::function<void(std::span<const std::uint8_t>)>;
    using TextCallback = std::function<void(int code, const std::string& text)>;

    // Time-out of the requests, in seconds.
    static constexpr int TIMEOUT_SECONDS = 10;

    // GET `url`; on success the callback gets the body. On an HTTP or network
    // error the line "ReadUrlToBytesRoutine->{error} path->{url}" is logged and
    // the callback is not called. The request is released however the routine ends.
    static Engine::Routine ReadUrlToBytesRoutine(std::string url, BytesCallback callback);

    // GET `url`; the callback gets (200, body as text) on success, or
    // (-1, error text) after the line "ReadUrlRoutine->{error} path->{url}".
    static Engine::Routine ReadUrlRoutine(std::string url, TextCallback callback);

    // Starts ReadUrlRoutine(url, callback) through the framework's routine host
    // and returns at once.
    static void ReadUrlEngineToString(const std::string& url, TextCallback callback);
};

}  // namespace Framework::Downloader
