#pragma once
// A plain TCP client for checking what a loopback HTTP server puts on the wire,
// byte for byte, without an HTTP library in between.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/httpserver/HttpServer.h"

namespace TestSupport {

struct RawResponse {
    int status = 0;
    std::string statusLine;
    Tools::HttpHeaders headers;
    std::string body;  // de-chunked when the response was chunked
    bool chunked = false;
    bool complete = false;  // the body was delimited and fully received
    const std::string* Header(std::string_view name) const { return Tools::FindHeader(headers, name); }
};

class RawConnection {
public:
    // Connects to 127.0.0.1:port; throws std::system_error when that fails.
    explicit RawConnection(std::uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Send(std::string_view bytes);
    void ShutdownWrite();

    // Reads one response. `headRequest`: the response to a HEAD has no body.
    // nullopt when the connection ends or times out before a full head arrives.
    std::optional<RawResponse> ReadResponse(bool headRequest = false);

    // What has arrived (waiting up to the time-out for the first bytes), raw.
    std::string ReadAvailable();

    // Everything until the server closes the connection (or the time-out).
    std::string ReadUntilClose();

    // True when the server has closed the connection (reads end of stream) within the time-out.
    bool ClosedByPeer();

private:
    bool Fill();
    int _fd = -1;
    std::chrono::milliseconds _timeout;
    std::string _buffer;
    bool _eof = false;
};

// Sends "HEAD / HTTP/1.1" on `connection` and reads the answer: true when the
// server still serves that connection (it was kept alive), false when it closed it.
bool StillServes(RawConnection& connection);

}  // namespace TestSupport
