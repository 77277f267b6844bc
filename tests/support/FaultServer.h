#pragma once
// A loopback file server whose answers can be made to misbehave, for testing
// downloads against the faults real networks and servers produce.
//
// Files are registered by path ("/a/b.bin" -> bytes). With no fault a file is
// served correctly: GET and HEAD, Content-Length, a single byte range answered
// 206 with Content-Range, a range past the end answered 416 "bytes */size", an
// unknown path answered 404. A fault can be set for every path or for one path
// (a per-path fault wins); faults can be changed while the server runs, so a
// test can fail one attempt and let the next succeed.
//
// Every request is recorded (method, target, headers) for the test to inspect.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/httpserver/HttpServer.h"

namespace TestSupport {

enum class FaultKind {
    // Serve correctly (see above).
    None,
    // Send the normal head (full length, or the asked range), then `bytes` body
    // bytes, then close the connection. Every request meets the same fault, so a
    // client that resumes gets `bytes` more each time.
    DropAfterBytes,
    // Answer every GET with 200 and the whole file; Range headers are ignored.
    IgnoreRange,
    // Answer a GET that carries a Range with 206, a Content-Range and bytes that
    // start at `offset` instead of where the client asked (offset + 1 when the
    // client asked for exactly `offset`). A GET without Range is served normally.
    WrongContentRange,
    // Answer every GET that carries a Range with 416 "bytes */size", even when the
    // range is satisfiable. GETs without Range and HEAD are served normally.
    RangeNotSatisfiable,
    // Answer every request with 404.
    NotFound,
    // Answer the first `count` requests for a path (counted from when the fault
    // was set) with 500, then serve normally.
    ServerErrorFirst,
    // Send the normal head and the first `bytes` body bytes, then pause for
    // `stall` (the pause ends early when the client goes away). After the pause
    // the rest is sent when `resume` is set; otherwise the connection is closed.
    StallMidBody,
    // Announce a Content-Length `extra` bytes longer than the body, send the body
    // (range-aware), then close the connection.
    ContentLengthTooLong,
    // Answer HEAD with 200 and no Content-Length; GET is served normally.
    NoContentLengthOnHead,
    // Answer GET and HEAD with the whole file gzip-compressed, "Content-Encoding:
    // gzip" and the compressed length, whatever the request accepts; Range is ignored.
    Gzip,
    // Serve correctly, but write the body in pieces of `bytes` bytes with a pause
    // of `stall` after each piece (for progress that must be seen mid-transfer).
    Trickle,
};

struct Fault {
    FaultKind kind = FaultKind::None;
    std::uint64_t bytes = 0;             // DropAfterBytes, StallMidBody, Trickle
    std::uint64_t offset = 0;            // WrongContentRange
    std::uint64_t extra = 0;             // ContentLengthTooLong
    int count = 0;                       // ServerErrorFirst
    std::chrono::milliseconds stall{0};  // StallMidBody, Trickle
    bool resume = false;                 // StallMidBody

    static Fault Normal() { return {}; }
    static Fault DropAfter(std::uint64_t n) { return {.kind = FaultKind::DropAfterBytes, .bytes = n}; }
    static Fault IgnoreRange() { return {.kind = FaultKind::IgnoreRange}; }
    static Fault WrongContentRange(std::uint64_t start = 0) {
        return {.kind = FaultKind::WrongContentRange, .offset = start};
    }
    static Fault RangeNotSatisfiable() { return {.kind = FaultKind::RangeNotSatisfiable}; }
    static Fault NotFound() { return {.kind = FaultKind::NotFound}; }
    static Fault ServerErrorFirst(int k) { return {.kind = FaultKind::ServerErrorFirst, .count = k}; }
    static Fault Stall(std::uint64_t afterBytes, std::chrono::milliseconds pause, bool thenResume = false) {
        return {.kind = FaultKind::StallMidBody, .bytes = afterBytes, .stall = pause, .resume = thenResume};
    }
    static Fault LongContentLength(std::uint64_t extraBytes) {
        return {.kind = FaultKind::ContentLengthTooLong, .extra = extraBytes};
    }
    static Fault NoContentLengthOnHead() { return {.kind = FaultKind::NoContentLengthOnHead}; }
    static Fault Gzip() { return {.kind = FaultKind::Gzip}; }
    static Fault Trickle(std::uint64_t pieceBytes, std::chrono::milliseconds pause) {
        return {.kind = FaultKind::Trickle, .bytes = pieceBytes, .stall = pause};
    }
};

const char* FaultName(FaultKind kind);

// Answers one request for `content` (nullptr: no such file) under `fault`.
// `requestNumber` is 1 for the first request the fault sees for this path. Usable
// directly as the body of any Tools::HttpServer handler.
void ServeWithFault(const Tools::HttpRequest& request, Tools::HttpResponse& response,
                    const std::string* content, const Fault& fault, int requestNumber);

class FaultServer {
public:
    FaultServer();  // started on an ephemeral loopback port, recording requests
    ~FaultServer();

    void AddFile(std::string path, std::string bytes);
    void RemoveFile(const std::string& path);

    void SetFault(Fault fault);                    // every path
    void SetFault(std::string path, Fault fault);  // one path
    void ClearFaults();                            // back to serving correctly

    std::uint16_t Port() const { return _server.Port(); }
    std::string Url(std::string_view path) const { return _server.Url(path); }
    Tools::HttpServer& Server() { return _server; }
    void Stop() { _server.Stop(); }

    std::vector<Tools::HttpRequest> Requests() const { return _server.Requests(); }
    // Requests whose path equals `path`, optionally only of one method.
    std::vector<Tools::HttpRequest> RequestsFor(std::string_view path, std::string_view method = {}) const;
    void ClearRequests() { _server.ClearRequests(); }

private:
    void Handle(const Tools::HttpRequest& request, Tools::HttpResponse& response);

    struct FaultState {
        Fault fault;
        std::map<std::string, int> seen;  // requests per path since the fault was set
    };

    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<const std::string>, std::less<>> _files;
    FaultState _global;
    std::map<std::string, FaultState, std::less<>> _perPath;
    Tools::HttpServer _server;
};

// gzip (RFC 1952) compression of `data`, for building and checking gzip bodies.
std::string GzipCompress(std::string_view data);
// Inverse of GzipCompress; nullopt on malformed input.
std::optional<std::string> GzipDecompress(std::string_view data);

// `size` bytes of a fixed pseudo-random pattern (same seed, same bytes).
std::string PatternBytes(std::size_t size, std::uint32_t seed = 1);

}  // namespace TestSupport
