#pragma once
// A small HTTP/1.1 server for loopback use: the content tool's `serve` command
// and the test servers are built on it.
//
// It binds 127.0.0.1 only (port 0 picks an ephemeral port, read it back with
// Port()), runs an accept thread plus one thread per connection, honours
// keep-alive and "Connection: close", and stops cleanly: Stop() wakes every
// blocked read, write and HttpResponse::Sleep and joins all threads.
//
// The handler gets full control of the response so that faults can be written:
// status and headers, a body sent whole or written in pieces, pauses between
// pieces, dropping the connection after any number of bytes, and any
// Content-Length value, true or not.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Tools {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive ASCII comparison, as header names need.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The first header of that name, or nullptr.
const std::string* FindHeader(const HttpHeaders& headers, std::string_view name);

// The standard reason phrase of a status code ("Not Found"); "Unknown" for others.
const char* ReasonPhrase(int status);

// Percent-decoding of a path ("%20" -> " "); '+' stays '+'. Returns nullopt on a
// malformed escape or an encoded NUL.
std::optional<std::string> PercentDecode(std::string_view text);

// One parsed request, as the handler sees it.
struct HttpRequest {
    std::string method;              // "GET", "HEAD", "POST", ... as sent
    std::string target;              // raw request target: "/a%20b/c.txt?x=1"
    std::string path;                // percent-decoded path part of target, not normalised: "/a b/c.txt"
    std::string query;               // raw text after '?', empty when there is none
    std::string version;             // "HTTP/1.1" or "HTTP/1.0"
    HttpHeaders headers;             // in arrival order, names as sent
    std::string body;                // decoded body (Content-Length or chunked)
    std::uint64_t connectionId = 0;  // 1, 2, ... per accepted connection
    unsigned indexOnConnection = 0;  // 0 for the first request of a connection

    const std::string* Header(std::string_view name) const { return FindHeader(headers, name); }
    bool HasHeader(std::string_view name) const { return Header(name) != nullptr; }
    bool IsHead() const { return method == "HEAD"; }
    // Whether the client wants the connection kept open after this request.
    bool WantsKeepAlive() const;
};

// Reads a request head (the request line and the header lines, CRLF-separated,
// without the empty line) into `request`: method, target, version, path
// (percent-decoded), query and headers. False when it is not a valid head.
bool ParseRequestHead(const std::string& head, HttpRequest& request);

// Bytes of one connection with a buffer that keeps pipelined bytes. `fill`
// appends what arrives to the buffer and returns false when the stream ends
// (end of stream, error, stop or time-out).
class ByteReader {
public:
    explicit ByteReader(std::function<bool(std::string&)> fill);

    std::string buffer;

    bool Fill();
    // A line ending in CRLF (or LF), without the ending; nullopt when the stream
    // ends first or the line grows past `limit`.
    std::optional<std::string> Line(std::size_t limit);
    // Moves `count` bytes to `out`; false when the stream ends first.
    bool Take(std::size_t count, std::string& out);

private:
    std::function<bool(std::string&)> _fill;
};

// How a request's body is delimited, as its head says.
struct BodyFraming {
    int errorStatus = 0;  // 400, 413 or 501 when the head's framing is refused
    bool chunked = false;
    std::uint64_t length = 0;  // Content-Length when not chunked
};

BodyFraming ReadBodyFraming(const HttpRequest& request, std::uint64_t maxBodyBytes);

// Reads the body that `framing` announces into request.body (chunks decoded,
// trailers skipped). 0 when it is complete, -1 when the stream ended first, else
// the status to answer (400 for bad chunk framing, 413 past `maxBodyBytes`).
int ReadRequestBody(const BodyFraming& framing, ByteReader& reader, HttpRequest& request,
                    std::uint64_t maxBodyBytes, std::size_t maxHeaderBytes);

// A single byte range resolved against a resource size (inclusive bounds).
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t Length() const { return last - first + 1; }
};

enum class RangeStatus {
    None,           // no Range header, a unit other than bytes, bad syntax or several ranges: send the whole
    Satisfiable,    // answer 206 with `range`
    Unsatisfiable,  // answer 416 with "Content-Range: bytes */size"
};

struct RangeRequest {
    RangeStatus status = RangeStatus::None;
    ByteRange range;
};

// Resolves a Range header value ("bytes=0-99", "bytes=100-", "bytes=-20") against
// `size`. An end past the last byte is clamped to it.
RangeRequest ParseRange(std::string_view headerValue, std::uint64_t size);

// "bytes first-last/size".
std::string ContentRangeValue(const ByteRange& range, std::uint64_t size);

class HttpServer;

// The response under construction. Two ways to use it:
//  - whole: set status and headers, then Send(body) once; Content-Length is the
//    body's length unless the handler set a Content-Length header itself (which
//    is then sent as given, true or not);
//  - streamed: set status and headers, SendHead(), then Write() pieces, with
//    Sleep() between them if wanted, and optionally Drop() at any point.
// A HEAD request never gets body bytes: Send() and Write() send none for it.
// Whatever the handler leaves unsent is completed when it returns: an untouched
// response goes out as its status with an empty body. If the body written does not
// match the Content-Length announced, or no length was announced, the connection
// is closed after the response so the client is not left out of step.
class HttpResponse {
public:
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    // Defaults: 200, no headers. The reason phrase defaults to the standard one.
    void SetStatus(int status, std::string reason = {});
    int Status() const { return _status; }

    void SetHeader(std::string_view name, std::string value);  // replaces headers of that name
    void AddHeader(std::string_view name, std::string value);  // adds one more
    void RemoveHeader(std::string_view name);
    const HttpHeaders& Headers() const { return _headers; }

    // Frame the body with "Transfer-Encoding: chunked"; each Write() is one chunk.
    void SetChunked(bool chunked) { _chunked = chunked; }

    // Close the connection after this response (adds "Connection: close").
    void CloseAfter() { _closeAfter = true; }

    // Whole response. Returns false when the client has gone.
    bool Send(std::string_view body);
    bool Send(int status, std::string_view body, std::string_view contentType = "text/plain; charset=utf-8");

    // Streamed response. SendHead() sends the status line and headers exactly as
    // set (no Content-Length is added). Write() sends raw body bytes (one chunk
    // when chunked; an empty piece sends nothing). End() finishes a chunked body.
    // All return false once the client has gone or the server is stopping.
    bool SendHead();
    bool Write(std::string_view bytes);
    bool End();

    // Close the socket at once: nothing more reaches the client and the
    // connection ends (a dropped transfer as the client sees it).
    void Drop();

    // Pause inside the response. Returns early with false when the server stops
    // or the client closes its side; true after the full pause.
    bool Sleep(std::chrono::milliseconds pause);

    bool HeadSent() const { return _headSent; }
    bool Dropped() const { return _dropped; }
    std::uint64_t BodyBytesSent() const { return _bodySent; }
    const HttpRequest& Request() const { return _request; }

private:
    friend class HttpServer;
    HttpResponse(HttpServer& server, int fd, const HttpRequest& request);
    bool SendRaw(std::string_view bytes);
    bool Finish();  // complete what the handler left; false: close the connection
    bool MayHaveBody() const;

    HttpServer& _server;
    int _fd;
    const HttpRequest& _request;
    int _status = 200;
    std::string _reason;
    HttpHeaders _headers;
    bool _chunked = false;
    bool _closeAfter = false;
    bool _headSent = false;
    bool _ended = false;
    bool _dropped = false;
    bool _failed = false;
    std::optional<std::uint64_t> _announcedLength;
    std::uint64_t _bodySent = 0;
};

class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

    struct Options {
        std::uint16_t port = 0;                        // 0: an ephemeral port
        std::size_t maxHeaderBytes = 64 * 1024;        // larger request heads get 431
        std::size_t maxBodyBytes = 64 * 1024 * 1024;   // larger request bodies get 413
        std::chrono::milliseconds idleTimeout{30000};  // a kept-alive connection idle this long is closed
        bool recordRequests = false;                   // keep every request (without body) for Requests()
    };

    // A handler that throws gets a 500 if nothing was sent yet; otherwise the
    // connection is dropped. The exception text is not sent to the client.
    explicit HttpServer(Handler handler);
    HttpServer(Handler handler, Options options);
    ~HttpServer();  // Stop()
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1 and starts serving. Throws std::system_error when the port
    // cannot be bound; throws std::logic_error when already started.
    void Start();
    // Idempotent. Ends every connection (handlers blocked in Write or Sleep
    // return false) and joins all threads.
    void Stop();

    bool Running() const { return _running.load(); }
    std::uint16_t Port() const { return _port; }
    // "http://127.0.0.1:PORT"
    std::string BaseUrl() const;
    // BaseUrl() + path; path should start with '/'.
    std::string Url(std::string_view path) const;

    std::uint64_t ConnectionsAccepted() const { return _connectionsAccepted.load(); }
    std::uint64_t RequestsHandled() const { return _requestsHandled.load(); }
    std::size_t OpenConnections() const;

    // With Options::recordRequests: every request seen so far, bodies left out.
    std::vector<HttpRequest> Requests() const;
    void ClearRequests();

private:
    friend class HttpResponse;
    struct Connection {
        int fd = -1;
        std::uint64_t id = 0;
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void AcceptLoop();
    void Serve(Connection& connection);
    void ReapFinished();
    // Waits until `fd` is readable (or the peer hung up); false on stop or time-out.
    bool WaitReadable(int fd, std::chrono::milliseconds timeout);
    bool SleepFor(int fd, std::chrono::milliseconds pause);
    bool Stopping() const { return _stopping.load(); }

    Handler _handler;
    Options _options;
    int _listenFd = -1;
    int _wakeFd = -1;  // eventfd, readable once Stop() begins
    std::uint16_t _port = 0;
    std::atomic<bool> _running{false};
    std::atomic<bool> _stopping{false};
    std::thread _acceptThread;

    mutable std::mutex _mutex;
    std::list<std::unique_ptr<Connection>> _connections;
    std::vector<HttpRequest> _requests;
    std::atomic<std::uint64_t> _connectionsAccepted{0};
    std::atomic<std::uint64_t> _requestsHandled{0};
};

}  // namespace Tools
