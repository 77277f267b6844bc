/*
 * Serves files from memory over HTTP and breaks the answers in a chosen way, to test how a client
 * copes. Handle looks up the file, the fault and the request's number under the lock, then passes
 * them to ServeWithFault, which works out the correct answer as a Plan and bends it. Some faults
 * change the status or headers, others the way the body is sent. The gzip and pattern helpers at
 * the end make and check test data.
 */
#include "tests/support/FaultServer.h"

#include <zlib.h>

#include <algorithm>

namespace TestSupport {

using Tools::HttpRequest;
using Tools::HttpResponse;

const char* FaultName(FaultKind kind) {
    switch (kind) {
        case FaultKind::None:
            return "None";
        case FaultKind::DropAfterBytes:
            return "DropAfterBytes";
        case FaultKind::IgnoreRange:
            return "IgnoreRange";
        case FaultKind::WrongContentRange:
            return "WrongContentRange";
        case FaultKind::RangeNotSatisfiable:
            return "RangeNotSatisfiable";
        case FaultKind::NotFound:
            return "NotFound";
        case FaultKind::ServerErrorFirst:
            return "ServerErrorFirst";
        case FaultKind::StallMidBody:
            return "StallMidBody";
        case FaultKind::ContentLengthTooLong:
            return "ContentLengthTooLong";
        case FaultKind::NoContentLengthOnHead:
            return "NoContentLengthOnHead";
        case FaultKind::Gzip:
            return "Gzip";
        case FaultKind::Trickle:
            return "Trickle";
    }
    // Reached only by a value that none of the cases names.
    return "?";
}

namespace {

// What a correct server would answer: status and the slice of the file.
struct Plan {
    int status = 200;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
    bool hasRange = false;
};

// For a 100-byte file, bytes=10-19 gives status 206, first 10 and length 10. A range that can't be
// met gives 416 with nothing to send. Without a Range header, or with one that parses as neither,
// the plan stays the whole file with 200.
Plan CorrectPlan(const HttpRequest& request, std::uint64_t size) {
    Plan plan;
    plan.length = size;
    const std::string* range = request.Header("Range");
    if (!range) return plan;
    auto parsed = Tools::ParseRange(*range, size);
    if (parsed.status == Tools::RangeStatus::Satisfiable) {
        plan.status = 206;
        plan.first = parsed.range.first;
        plan.length = parsed.range.Length();
        plan.hasRange = true;
    } else if (parsed.status == Tools::RangeStatus::Unsatisfiable) {
        plan.status = 416;
        plan.length = 0;
    }
    return plan;
}

void SendUnsatisfiable(HttpResponse& response, std::uint64_t size) {
    response.SetHeader("Content-Range", "bytes */" + std::to_string(size));
    response.Send(416, "", "");
}

// The announced length is separate from the plan's, so that Content-Length can differ from what is
// sent. The end in Content-Range is inclusive, so a plan with a range must cover at least one
// byte: first 10 and length 10 give 10 to 19.
void SendHeadFor(HttpResponse& response, const Plan& plan, std::uint64_t size, std::uint64_t announced) {
    response.SetStatus(plan.status);
    response.SetHeader("Content-Type", "application/octet-stream");
    response.SetHeader("Accept-Ranges", "bytes");
    if (plan.hasRange)
        response.SetHeader("Content-Range",
                           Tools::ContentRangeValue({plan.first, plan.first + plan.length - 1}, size));
    response.SetHeader("Content-Length", std::to_string(announced));
}

}  // namespace

void ServeWithFault(const HttpRequest& request, HttpResponse& response, const std::string* content,
                    const Fault& fault, int requestNumber) {
    // A path without a file arrives here as null and gets 404 whatever the fault is, so the code
    // below can use the content freely.
    if (fault.kind == FaultKind::NotFound || !content) {
        response.Send(404, "not found\n");
        return;
    }
    // Request numbers start at 1: with a count of 2, requests 1 and 2 fail and the third is
    // served.
    if (fault.kind == FaultKind::ServerErrorFirst && requestNumber <= fault.count) {
        response.Send(500, "injected server error\n");
        return;
    }
    const std::string& file = *content;
    const std::uint64_t size = file.size();

    // Decided before any range is looked at, so a request for a part also gets the whole file,
    // compressed.
    if (fault.kind == FaultKind::Gzip) {
        std::string packed = GzipCompress(file);
        response.SetHeader("Content-Type", "application/octet-stream");
        response.SetHeader("Content-Encoding", "gzip");
        response.SetHeader("Vary", "Accept-Encoding");
        response.Send(packed);
        return;
    }

    // A HEAD request has no body, so the faults that bend the range or the body do not apply. It
    // gets the true length even when a GET would announce too much.
    if (request.IsHead()) {
        Plan plan = CorrectPlan(request, size);
        if (plan.status == 416) {
            SendUnsatisfiable(response, size);
            return;
        }
        SendHeadFor(response, plan, size, plan.length);
        if (fault.kind == FaultKind::NoContentLengthOnHead) response.RemoveHeader("Content-Length");
        response.SendHead();
        return;
    }

    Plan plan = CorrectPlan(request, size);
    const bool askedRange = request.HasHeader("Range");
    switch (fault.kind) {
        case FaultKind::IgnoreRange:
            // Replaces a 416 plan as well, so even a range past the end gets the whole file with
            // 200.
            plan = Plan{200, 0, size, false};
            break;
        case FaultKind::RangeNotSatisfiable:
            // Refuses ranges that could be met too; a request without a range is served normally.
            if (askedRange) {
                SendUnsatisfiable(response, size);
                return;
            }
            break;
        case FaultKind::WrongContentRange:
            if (askedRange && size > 0) {
                std::uint64_t start = std::min<std::uint64_t>(fault.offset, size - 1);
                // If the configured offset is where the client asked to start, the answer would be
                // right, so it moves on by one, wrapping at the end. For a 100-byte file with
                // offset 40 and a request from 40, the answer starts at 41 and has 59 bytes.
                // Headers and body agree with each other; only the client's request is not met.
                if (plan.hasRange && start == plan.first) start = (start + 1) % size;
                plan = Plan{206, start, size - start, true};
            }
            break;
        default:
            break;
    }
    // Checked after the switch because a fault may have replaced the plan.
    if (plan.status == 416) {
        SendUnsatisfiable(response, size);
        return;
    }

    // A view into the stored file, so the caller must keep the content alive until sending ends,
    // stalls included.
    std::string_view body(file.data() + plan.first, plan.length);
    std::uint64_t announced = plan.length;
    if (fault.kind == FaultKind::ContentLengthTooLong) announced += fault.extra;
    SendHeadFor(response, plan, size, announced);
    if (!response.SendHead()) return;

    switch (fault.kind) {
        case FaultKind::DropAfterBytes:
            // The headers already promised the full length, so the client sees the connection end
            // early. A byte count beyond the body sends all of it before the drop.
            response.Write(body.substr(0, std::min<std::uint64_t>(fault.bytes, body.size())));
            response.Drop();
            return;
        case FaultKind::StallMidBody: {
            auto cut = std::min<std::uint64_t>(fault.bytes, body.size());
            if (!response.Write(body.substr(0, cut))) return;
            // The rest follows only if the whole stall went by and the fault asks to resume;
            // otherwise the connection is dropped.
            bool full = response.Sleep(fault.stall);
            if (full && fault.resume) {
                response.Write(body.substr(cut));
                return;
            }
            response.Drop();
            return;
        }
        case FaultKind::ContentLengthTooLong:
            response.Write(body);
            // The extra bytes never come, so the connection is dropped instead of leaving the
            // client to wait for them.
            response.Drop();
            return;
        case FaultKind::Trickle: {
            // At least one byte, or the loop would never advance. The pause falls between pieces,
            // not after the last: 10 bytes in pieces of 4 go out as 4, 4 and 2 with two pauses.
            std::uint64_t piece = std::max<std::uint64_t>(fault.bytes, 1);
            for (std::uint64_t at = 0; at < body.size(); at += piece) {
                if (!response.Write(body.substr(at, piece))) return;
                if (at + piece < body.size() && !response.Sleep(fault.stall)) return;
            }
            return;
        }
        default:
            response.Write(body);
            return;
    }
}

// ---------------------------------------------------------------------------

FaultServer::FaultServer()
    : _server([this](const HttpRequest& rq, HttpResponse& rs) { Handle(rq, rs); },
              Tools::HttpServer::Options{.idleTimeout = std::chrono::seconds(10), .recordRequests = true}) {
    // Started in the body, once the members the handler uses have been constructed.
    _server.Start();
}

FaultServer::~FaultServer() {
    // Stopped before the members are destroyed, since the handler uses the files, the faults and
    // the mutex.
    _server.Stop();
}

// Adding a path again replaces its bytes. An answer already being sent keeps the old ones through
// its shared pointer.
void FaultServer::AddFile(std::string path, std::string bytes) {
    std::lock_guard lock(_mutex);
    _files[std::move(path)] = std::make_shared<const std::string>(std::move(bytes));
}

void FaultServer::RemoveFile(const std::string& path) {
    std::lock_guard lock(_mutex);
    _files.erase(path);
}

// Sets the fault for paths without one of their own, and restarts its request counts.
void FaultServer::SetFault(Fault fault) {
    std::lock_guard lock(_mutex);
    _global = FaultState{fault, {}};
}

// A path's own fault wins over the general one, so setting None here exempts the path from it.
void FaultServer::SetFault(std::string path, Fault fault) {
    std::lock_guard lock(_mutex);
    _perPath[std::move(path)] = FaultState{fault, {}};
}

void FaultServer::ClearFaults() {
    std::lock_guard lock(_mutex);
    _global = FaultState{};
    _perPath.clear();
}

// An empty method matches any method.
std::vector<HttpRequest> FaultServer::RequestsFor(std::string_view path, std::string_view method) const {
    std::vector<HttpRequest> out;
    for (auto& r : _server.Requests())
        if (r.path == path && (method.empty() || r.method == method)) out.push_back(std::move(r));
    return out;
}

void FaultServer::Handle(const HttpRequest& request, HttpResponse& response) {
    // Copy what this request needs so the lock is not held while the answer is sent.
    std::shared_ptr<const std::string> content;  // shared, not copied: files may be large
    Fault fault;
    int number = 0;
    {
        std::lock_guard lock(_mutex);
        if (auto it = _files.find(request.path); it != _files.end()) content = it->second;
        auto per = _perPath.find(request.path);
        FaultState& state = per != _perPath.end() ? per->second : _global;
        fault = state.fault;
        // Counted per path even under the general fault, so ServerErrorFirst with a count of 1
        // fails the first request to each path. HEAD and GET share the count.
        number = ++state.seen[request.path];
    }
    ServeWithFault(request, response, content.get(), fault, number);
}

// ---------------------------------------------------------------------------

std::string GzipCompress(std::string_view data) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out;
    // Room for the worst case, so a single deflate call with Z_FINISH can complete the stream.
    out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    // An empty result means failure, because even empty input compresses to a gzip header and
    // trailer.
    return rc == Z_STREAM_END ? out : std::string{};
}

std::optional<std::string> GzipDecompress(std::string_view data) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    // Goes on only while inflate makes progress. Input that stops early ends with a buffer error,
    // damaged data with a data error, and a complete stream with Z_STREAM_END.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - zs.avail_out);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
    }
    inflateEnd(&zs);
    // Output from an incomplete or damaged stream is discarded, not returned in part.
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

// A xorshift generator: the same seed gives the same bytes, and a shorter result is a prefix of a
// longer one. The added constant keeps seed 0 from starting at zero, a state xorshift never
// leaves.
std::string PatternBytes(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    std::uint32_t x = seed * 2654435761u + 0x9e3779b9u;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x & 0xff);
    }
    return out;
}

}  // namespace TestSupport
