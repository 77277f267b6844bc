/*
 * Runs a small HTTP/1.0 and 1.1 server on the IPv4 loopback address, with one accept thread and
 * one thread per connection. Serve reads head and body through a ByteReader, passes the parsed
 * request and an HttpResponse to the handler, and goes round again when Finish says the connection
 * can be reused. The connection list and the request log share one mutex, and an eventfd written
 * by Stop wakes the waiting polls. Stop joins the threads before closing their sockets. The
 * parsing, framing and range functions need no running server.
 */
#include "tools/httpserver/HttpServer.h"
#include "engine/core/Ascii.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace Tools {

namespace {

// Removes a carriage return only at the end, where a split line can leave one. The result is a
// view into the caller's text and lives no longer than that text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Digits only, so signs and inner spaces fail. A number above 64 bits, such as
// 18446744073709551616, fails too instead of wrapping.
bool ParseUnsigned(std::string_view s, std::uint64_t& out) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

bool ParseHex(std::string_view s, std::uint64_t& out) {
    // At most 15 hex digits keep the value below 2^60, so adding it to the body size in
    // ReadRequestBody cannot wrap around.
    if (s.empty() || s.size() > 15) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// True when a comma-separated header value lists `token` (case-insensitive).
bool HasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        auto comma = value.find(',');
        // Without a comma the count is npos and the part is the whole rest. "keep-alive, Close" is
        // compared as "keep-alive" and then "Close", which matches the token "close".
        auto part = Trim(value.substr(0, comma));
        if (EqualsIgnoreCase(part, token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

bool IsTokenChar(char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    // strchr also finds the terminating zero of its string, so a NUL character has to be excluded
    // separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

enum class ParseResult { Ok, Closed, BadRequest, HeadTooLarge, BodyTooLarge, NotImplemented };

// Fills the request while it parses, so after a result other than Ok the request may be half
// filled and should be dropped.
ParseResult ParseHead(const std::string& head, HttpRequest& request) {
    auto lineEnd = head.find("\r\n");
    std::string_view requestLine(head.data(), lineEnd == std::string::npos ? head.size() : lineEnd);
    auto sp1 = requestLine.find(' ');
    if (sp1 == std::string_view::npos) return ParseResult::BadRequest;
    auto sp2 = requestLine.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos) return ParseResult::BadRequest;
    request.method = std::string(requestLine.substr(0, sp1));
    request.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    // Takes everything after the second space, so a request line with a third space fails the
    // version comparison below.
    request.version = std::string(requestLine.substr(sp2 + 1));
    if (request.method.empty() || request.target.empty()) return ParseResult::BadRequest;
    for (char c : request.method)
        if (!IsTokenChar(c)) return ParseResult::BadRequest;
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") return ParseResult::BadRequest;

    std::string_view pathPart = request.target;
    if (pathPart.starts_with("http://") || pathPart.starts_with("https://")) {
        auto hostStart = pathPart.find("//") + 2;
        auto slash = pathPart.find('/', hostStart);
        pathPart = slash == std::string_view::npos ? std::string_view("/") : pathPart.substr(slash);
    }
    if (pathPart != "*" && !pathPart.starts_with('/')) return ParseResult::BadRequest;
    // The query is cut off before decoding, so an escaped question mark stays in the path:
    // "/a%3Fb?c" gives path "/a?b" and query "c". The query itself is stored undecoded.
    auto q = pathPart.find('?');
    if (q != std::string_view::npos) {
        request.query = std::string(pathPart.substr(q + 1));
        pathPart = pathPart.substr(0, q);
    }
    auto decoded = PercentDecode(pathPart);
    if (!decoded) return ParseResult::BadRequest;
    request.path = std::move(*decoded);

    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    // Reads one header per line up to an empty line or the end of the text. Headers keep their
    // order and duplicates, which ReadBodyFraming relies on to compare repeated lengths.
    while (pos < head.size()) {
        auto end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string_view line(head.data() + pos, end - pos);
        pos = end + 2;
        if (line.empty()) break;
        if (line.front() == ' ' || line.front() == '\t') return ParseResult::BadRequest;  // folded lines
        auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return ParseResult::BadRequest;
        // The name is not trimmed, so a space before the colon fails the token check and rejects
        // the request.
        auto name = line.substr(0, colon);
        for (char c : name)
            if (!IsTokenChar(c)) return ParseResult::BadRequest;
        request.headers.emplace_back(std::string(name), std::string(Trim(line.substr(colon + 1))));
    }
    return ParseResult::Ok;
}

// Loops because send may accept only part of the bytes. MSG_NOSIGNAL makes a closed peer an error
// return instead of a SIGPIPE that would end the process. Errors are dropped, as there is nobody
// left to tell.
void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Used by Serve when there is no usable request to build an HttpResponse for. It announces
// "Connection: close", so the caller has to return right after it.
void SendSimpleError(int fd, int status) {
    std::string body = std::string(ReasonPhrase(status)) + "\n";
    std::string text =
        "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    SendAll(fd, text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

bool ParseRequestHead(const std::string& head, HttpRequest& request) {
    return ParseHead(head, request) == ParseResult::Ok;
}

ByteReader::ByteReader(std::function<bool(std::string&)> fill) : _fill(std::move(fill)) {}

bool ByteReader::Fill() {
    return _fill(buffer);
}

// Returns the next line without its "\n" or "\r\n" and removes it from the buffer. The limit is
// tested only while no newline is buffered; nullopt means that limit was passed or the source gave
// no more bytes.
std::optional<std::string> ByteReader::Line(std::size_t limit) {
    for (;;) {
        auto nl = buffer.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            buffer.erase(0, nl + 1);
            return line;
        }
        if (buffer.size() > limit || !Fill()) return std::nullopt;
    }
}

// Appends to `out`, which lets ReadRequestBody join chunks. When the source ends early `out` is
// left unchanged and the bytes read so far stay in the buffer.
bool ByteReader::Take(std::size_t count, std::string& out) {
    while (buffer.size() < count)
        if (!Fill()) return false;
    out.append(buffer, 0, count);
    buffer.erase(0, count);
    return true;
}

// Decides how the body is delimited without reading it. A nonzero errorStatus is the response
// status to send, and no body should be read then.
BodyFraming ReadBodyFraming(const HttpRequest& request, std::uint64_t maxBodyBytes) {
    BodyFraming framing;
    if (const std::string* transferEncoding = request.Header("Transfer-Encoding")) {
        std::string_view te = Trim(*transferEncoding);
        auto lastComma = te.rfind(',');
        auto last = Trim(lastComma == std::string_view::npos ? te : te.substr(lastComma + 1));
        // Only the last coding counts, because it delimits the message: "gzip, chunked" is read as
        // chunks and kept compressed, while "chunked, gzip" yields 501. Content-Length is not
        // looked at on this path.
        if (!EqualsIgnoreCase(last, "chunked")) framing.errorStatus = 501;
        framing.chunked = true;
        return framing;
    }
    // Every Content-Length given must be a number and all must agree.
    bool first = true;
    for (const auto& [name, value] : request.headers) {
        if (!EqualsIgnoreCase(name, "Content-Length")) continue;
        std::uint64_t v = 0;
        // The first value has nothing to be compared with. After it, "5" and "5" agree, whereas
        // "5" and "6" give 400, since the end of the body would be ambiguous.
        if (!ParseUnsigned(value, v) || (!first && v != framing.length)) {
            framing.errorStatus = 400;
            return framing;
        }
        framing.length = v;
        first = false;
    }
    if (framing.length > maxBodyBytes) framing.errorStatus = 413;
    return framing;
}

// Returns 0 when the body is complete, -1 when the connection gave out and no answer is useful, or
// a status to send. The chunks "5", "hello", "0" and an empty line give the body "hello".
int ReadRequestBody(const BodyFraming& framing, ByteReader& reader, HttpRequest& request,
                    std::uint64_t maxBodyBytes, std::size_t maxHeaderBytes) {
    if (!framing.chunked) {
        if (framing.length > 0 && !reader.Take(static_cast<std::size_t>(framing.length), request.body))
            return -1;
        return 0;
    }
    for (;;) {
        auto line = reader.Line(4096);
        if (!line) return -1;
        std::string_view sizeText = *line;
        // Drops a chunk extension, so "5;x=1" is read as size 5.
        sizeText = Trim(sizeText.substr(0, sizeText.find(';')));
        std::uint64_t size = 0;
        if (!ParseHex(sizeText, size)) return 400;
        if (size == 0) {
            // Trailers, up to the empty line.
            for (;;) {
                auto trailer = reader.Line(maxHeaderBytes);
                if (!trailer) return -1;
                if (trailer->empty()) return 0;
            }
        }
        // Checked before Take, so a chunk that is too large is refused without being collected in
        // memory.
        if (request.body.size() + size > maxBodyBytes) return 413;
        if (!reader.Take(static_cast<std::size_t>(size), request.body)) return -1;
        // Each chunk's data is followed by a line break of its own, which must read as an empty
        // line. Anything else means that the size and the data disagree.
        auto crlf = reader.Line(2);
        if (!crlf || !crlf->empty()) return 400;
    }
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return Engine::EqualsIgnoreCase(a, b);
}

// Gives the first match when a name is repeated. The pointer refers into the list and is valid
// only until that list changes.
const std::string* FindHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (EqualsIgnoreCase(key, name)) return &value;
    return nullptr;
}

const char* ReasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 416:
            return "Range Not Satisfiable";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Unknown";
    }
}

// Returns nullopt for a cut-off or non-hex escape and for "%00", so a decoded path holds no NUL
// from an escape. A "+" stays a plus.
std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be present: "%41" has length 3 and passes at i = 0, while "%4" has
        // length 2 and fails.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0') return std::nullopt;
        out.push_back(c);
        i += 2;
    }
    return out;
}

// An explicit "close" wins over everything else. HTTP/1.1 then keeps the connection by default,
// while HTTP/1.0 has to ask with "keep-alive".
bool HttpRequest::WantsKeepAlive() const {
    const std::string* connection = Header("Connection");
    if (connection && HasToken(*connection, "close")) return false;
    if (version == "HTTP/1.0") return connection && HasToken(*connection, "keep-alive");
    return true;
}

// Three outcomes: a header it cannot use returns the untouched result, a range outside the content
// is Unsatisfiable, and the rest is Satisfiable with both ends inclusive. For 1000 bytes,
// "bytes=0-99" gives 0 to 99 and "bytes=900-" gives 900 to 999.
RangeRequest ParseRange(std::string_view value, std::uint64_t size) {
    RangeRequest result;
    value = Trim(value);
    constexpr std::string_view unit = "bytes=";
    if (value.size() < unit.size() || !EqualsIgnoreCase(value.substr(0, unit.size()), unit)) return result;
    value.remove_prefix(unit.size());
    value = Trim(value);
    if (value.find(',') != std::string_view::npos) return result;  // several ranges: send the whole
    auto dash = value.find('-');
    if (dash == std::string_view::npos) return result;
    auto firstText = Trim(value.substr(0, dash));
    auto lastText = Trim(value.substr(dash + 1));
    std::uint64_t first = 0, last = 0;
    if (firstText.empty()) {
        // Suffix range: the final N bytes.
        if (!ParseUnsigned(lastText, last)) return result;
        if (last == 0 || size == 0) {
            result.status = RangeStatus::Unsatisfiable;
            return result;
        }
        // Asking for more than there is means the whole content. With size 1000, a suffix of 200
        // gives 800 to 999 and one of 5000 gives 0 to 999.
        std::uint64_t count = std::min(last, size);
        result.status = RangeStatus::Satisfiable;
        result.range = {size - count, size - 1};
        return result;
    }
    if (!ParseUnsigned(firstText, first)) return result;
    if (lastText.empty()) {
        // Guards the subtraction, as size - 1 would wrap for empty content. With size 0 every
        // first position then fails the check below.
        last = size == 0 ? 0 : size - 1;
    } else {
        if (!ParseUnsigned(lastText, last)) return result;
        if (last < first) return result;  // invalid: ignore the header
        if (size > 0) last = std::min(last, size - 1);
    }
    if (first >= size) {
        result.status = RangeStatus::Unsatisfiable;
        return result;
    }
    result.status = RangeStatus::Satisfiable;
    result.range = {first, last};
    return result;
}

// Both positions are inclusive, so the first 100 of 1000 bytes read "bytes 0-99/1000".
std::string ContentRangeValue(const ByteRange& range, std::uint64_t size) {
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
           std::to_string(size);
}

// ---------------------------------------------------------------------------
// HttpResponse

HttpResponse::HttpResponse(HttpServer& server, int fd, const HttpRequest& request)
    : _server(server), _fd(fd), _request(request) {}

// With an empty reason SendHead fills in the standard phrase. The change has an effect on the
// status line only before the head is sent.
void HttpResponse::SetStatus(int status, std::string reason) {
    _status = status;
    _reason = std::move(reason);
}

void HttpResponse::SetHeader(std::string_view name, std::string value) {
    RemoveHeader(name);
    _headers.emplace_back(std::string(name), std::move(value));
}

// Keeps existing headers of the same name, unlike SetHeader, which suits headers that may be
// repeated.
void HttpResponse::AddHeader(std::string_view name, std::string value) {
    _headers.emplace_back(std::string(name), std::move(value));
}

void HttpResponse::RemoveHeader(std::string_view name) {
    std::erase_if(_headers, [&](const auto& h) { return EqualsIgnoreCase(h.first, name); });
}

// Responses with 1xx, 204 and 304 end at their head by the HTTP rules. Body bytes after them would
// be taken for the start of the next response.
bool HttpResponse::MayHaveBody() const {
    return _status >= 200 && _status != 204 && _status != 304;
}

// The single way out for response bytes. A failure sticks in _failed, so later writes return at
// once and Finish refuses to reuse the connection.
bool HttpResponse::SendRaw(std::string_view bytes) {
    if (_dropped || _failed) return false;
    if (_server.Stopping()) {
        _failed = true;
        return false;
    }
    while (!bytes.empty()) {
        ssize_t n = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            _failed = true;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Runs once and fixes the status, the headers and how the body ends; later calls only report
// whether the connection still works.
bool HttpResponse::SendHead() {
    if (_headSent) return !_failed && !_dropped;
    _headSent = true;
    _announcedLength.reset();
    if (const std::string* length = FindHeader(_headers, "Content-Length")) {
        std::uint64_t value = 0;
        if (ParseUnsigned(Trim(*length), value)) _announcedLength = value;
    }
    // The client must be able to tell where the response ends: no body, chunks or a known length.
    // If none applies, closing the connection is the only end mark, hence _closeAfter.
    bool delimited = !MayHaveBody() || _request.IsHead() || _chunked || _announcedLength.has_value();
    if (!delimited || !_request.WantsKeepAlive() || _server.Stopping()) _closeAfter = true;
    if (_chunked) SetHeader("Transfer-Encoding", "chunked");
    if (_closeAfter && !FindHeader(_headers, "Connection")) _headers.emplace_back("Connection", "close");

    std::string head = "HTTP/1.1 " + std::to_string(_status) + " " +
                       (_reason.empty() ? std::string(ReasonPhrase(_status)) : _reason) + "\r\n";
    for (const auto& [name, value] : _headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    return SendRaw(head);
}

// Sends the head first if needed. For HEAD requests and bodiless statuses the bytes are swallowed
// and true is returned, so a handler can use the same code for GET and HEAD.
bool HttpResponse::Write(std::string_view bytes) {
    if (!_headSent && !SendHead()) return false;
    if (_dropped || _failed) return false;
    // Empty writes must stop here, because in chunked mode a chunk of size 0 would end the body.
    if (_request.IsHead() || !MayHaveBody() || bytes.empty()) return true;
    bool ok;
    if (_chunked) {
        char size[32];
        // The chunk size is written in hex, so 255 bytes are announced as "ff".
        auto [end, ec] = std::to_chars(size, size + sizeof size, bytes.size(), 16);
        (void)ec;
        std::string frame(size, end);
        frame += "\r\n";
        frame.append(bytes);
        frame += "\r\n";
        ok = SendRaw(frame);
    } else {
        ok = SendRaw(bytes);
    }
    if (ok) _bodySent += bytes.size();
    return ok;
}

// Sends the closing zero chunk at most once, since a second one would be read as part of the next
// response.
bool HttpResponse::End() {
    if (!_headSent && !SendHead()) return false;
    if (_ended) return !_failed && !_dropped;
    _ended = true;
    if (_chunked && !_request.IsHead() && MayHaveBody()) return SendRaw("0\r\n\r\n");
    return !_failed && !_dropped;
}

bool HttpResponse::Send(std::string_view body) {
    if (!_headSent) {
        // Adds the length only if the handler set none. A HEAD response gets it too, so it
        // announces the size that a GET would have while Write leaves out the body.
        if (!_chunked && MayHaveBody() && !FindHeader(_headers, "Content-Length"))
            _headers.emplace_back("Content-Length", std::to_string(body.size()));
        if (!SendHead()) return false;
    }
    if (!Write(body)) return false;
    return End();
}

bool HttpResponse::Send(int status, std::string_view body, std::string_view contentType) {
    SetStatus(status);
    if (!contentType.empty() && !FindHeader(_headers, "Content-Type"))
        SetHeader("Content-Type", std::string(contentType));
    return Send(body);
}

// Shuts the socket down without closing it. The descriptor belongs to the connection and is closed
// by ReapFinished or Stop after its thread has been joined.
void HttpResponse::Drop() {
    if (_dropped) return;
    _dropped = true;
    ::shutdown(_fd, SHUT_RDWR);
}

bool HttpResponse::Sleep(std::chrono::milliseconds pause) {
    if (_dropped || _failed) return false;
    return _server.SleepFor(_fd, pause);
}

// Completes whatever the handler left open and tells Serve whether another request may follow. A
// handler that wrote nothing gets an empty response sent.
bool HttpResponse::Finish() {
    if (_dropped || _failed) return false;
    if (!_headSent) {
        if (!Send(std::string_view{})) return false;
    } else if (!End()) {
        return false;
    }
    bool bodyExpected = MayHaveBody() && !_request.IsHead();
    // If 100 bytes were announced and 60 written, the client would take the next response as the
    // missing 40, so the connection must end here.
    if (bodyExpected && !_chunked && (!_announcedLength || *_announcedLength != _bodySent)) return false;
    return !_closeAfter;
}

// ---------------------------------------------------------------------------
// HttpServer

HttpServer::HttpServer(Handler handler) : HttpServer(std::move(handler), Options{}) {}

HttpServer::HttpServer(Handler handler, Options options) : _handler(std::move(handler)), _options(options) {}

// The threads use this object, and destroying a joinable std::thread ends the program, so they
// must be joined before the members go away.
HttpServer::~HttpServer() {
    Stop();
}

// Throws if the server is already started or a socket step fails. Stop resets the descriptors, so
// the server can be started again afterwards.
void HttpServer::Start() {
    if (_running.load() || _listenFd >= 0) throw std::logic_error("HttpServer already started");
    _stopping = false;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(_options.port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(fd, 128) < 0) {
        // Saved first because close may overwrite errno.
        int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(),
                                "cannot listen on 127.0.0.1:" + std::to_string(_options.port));
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // With port 0 the system picks a free port, so the real number is read back from the socket
    // for BaseUrl.
    _port = ntohs(addr.sin_port);
    _wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (_wakeFd < 0) {
        int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(), "eventfd");
    }
    _listenFd = fd;
    _running = true;
    _acceptThread = std::thread([this] { AcceptLoop(); });
}

void HttpServer::Stop() {
    if (_listenFd < 0) return;
    // The flag has to be set before the wake-up, so that a thread woken by the eventfd finds it.
    _stopping = true;
    std::uint64_t one = 1;
    // No code reads this counter back, so the descriptor stays readable and one write wakes every
    // poll that watches it, including those that begin later.
    [[maybe_unused]] auto w = ::write(_wakeFd, &one, sizeof one);
    // Joined before the list is taken, so no new connection can be added after the swap below.
    if (_acceptThread.joinable()) _acceptThread.join();
    // The list is moved out under the lock and joined outside it, because a connection thread may
    // need the same mutex to record its request. Joining while holding it could deadlock.
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(_mutex);
        for (auto& c : _connections)
            ::shutdown(c->fd, SHUT_RDWR);
        connections.swap(_connections);
    }
    for (auto& c : connections) {
        if (c->thread.joinable()) c->thread.join();
        ::close(c->fd);
    }
    ::close(_listenFd);
    ::close(_wakeFd);
    _listenFd = -1;
    _wakeFd = -1;
    _running = false;
}

std::string HttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(_port);
}

std::string HttpServer::Url(std::string_view path) const {
    return BaseUrl() + std::string(path);
}

// Skips connections whose thread is done but which the accept thread has not yet removed from the
// list.
std::size_t HttpServer::OpenConnections() const {
    std::lock_guard lock(_mutex);
    std::size_t open = 0;
    for (const auto& c : _connections)
        if (!c->finished.load()) ++open;
    return open;
}

std::vector<HttpRequest> HttpServer::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

void HttpServer::ClearRequests() {
    std::lock_guard lock(_mutex);
    _requests.clear();
}

// Returns true when a read will not block, which includes the peer having closed; recv then
// reports that. Timeout, stop and poll errors all return false.
bool HttpServer::WaitReadable(int fd, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (Stopping()) return false;
        // Recomputed on every round, so an interrupted poll does not start the full timeout again.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fds[2] = {{fd, POLLIN, 0}, {_wakeFd, POLLIN, 0}};
        // Capped at 1 << 30 milliseconds so that the cast to int cannot overflow; a longer wait
        // simply polls again.
        int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (fds[1].revents) return false;
        if (fds[0].revents) return true;
    }
}

// True means that the full pause has passed; false means that the server is stopping, the peer has
// gone or poll failed.
bool HttpServer::SleepFor(int fd, std::chrono::milliseconds pause) {
    auto deadline = std::chrono::steady_clock::now() + pause;
    for (;;) {
        if (Stopping()) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        // Watches for hang-up rather than for input, so request bytes sent ahead do not cut the
        // pause short.
        pollfd fds[2] = {{fd, POLLRDHUP, 0}, {_wakeFd, POLLIN, 0}};
        int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (fds[1].revents) return false;
        if (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) return false;
    }
}

// Called on the accept thread. Finished entries are moved out under the lock, then joined and
// closed without it, so other threads are not held up.
void HttpServer::ReapFinished() {
    std::list<std::unique_ptr<Connection>> done;
    {
        std::lock_guard lock(_mutex);
        for (auto it = _connections.begin(); it != _connections.end();) {
            if ((*it)->finished.load()) {
                done.push_back(std::move(*it));
                it = _connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : done) {
        if (c->thread.joinable()) c->thread.join();
        ::close(c->fd);
    }
}

void HttpServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{_listenFd, POLLIN, 0}, {_wakeFd, POLLIN, 0}};
        // The one-second limit lets finished connections be reaped even when no new client
        // arrives.
        int n = ::poll(fds, 2, 1000);
        if (Stopping()) return;
        if (n < 0 && errno != EINTR) return;
        ReapFinished();
        if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->id = ++_connectionsAccepted;
        Connection* raw = connection.get();
        // Held until the thread member is assigned, so code that walks the list under the mutex
        // does not meet an entry whose thread is still being set.
        std::lock_guard lock(_mutex);
        if (Stopping()) {
            ::close(fd);
            return;
        }
        _connections.push_back(std::move(connection));
        raw->thread = std::thread([this, raw] {
            Serve(*raw);
            ::shutdown(raw->fd, SHUT_RDWR);
            // Set last, since ReapFinished takes it as leave to join the thread and close the
            // socket.
            raw->finished = true;
        });
    }
}

void HttpServer::Serve(Connection& connection) {
    const int fd = connection.fd;
    // Feeds the reader with whatever one recv returns, after waiting at most idleTimeout. The same
    // limit applies between requests and in the middle of a head or body.
    ByteReader reader([this, fd](std::string& buffer) {
        if (!WaitReadable(fd, _options.idleTimeout)) return false;
        char chunk[16384];
        for (;;) {
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
    });
    // Bytes left in the reader after one request are the start of the next, so requests sent
    // without waiting are answered in order.
    for (unsigned index = 0;; ++index) {
        // Request head.
        std::size_t headEnd;
        for (;;) {
            headEnd = reader.buffer.find("\r\n\r\n");
            if (headEnd != std::string::npos) break;
            if (reader.buffer.size() > _options.maxHeaderBytes) {
                SendSimpleError(fd, 431);
                return;
            }
            if (!reader.Fill()) return;
        }
        // A head that arrives complete in one read skips the check inside the loop, so its length
        // with the blank line is tested again here.
        if (headEnd + 4 > _options.maxHeaderBytes) {
            SendSimpleError(fd, 431);
            return;
        }
        // Keeps the line break of the last header and drops the blank line. For "GET / HTTP/1.1"
        // without headers this leaves just the request line with its break.
        std::string head = reader.buffer.substr(0, headEnd + 2);
        reader.buffer.erase(0, headEnd + 4);

        HttpRequest request;
        request.connectionId = connection.id;
        request.indexOnConnection = index;
        if (ParseHead(head, request) != ParseResult::Ok) {
            SendSimpleError(fd, 400);
            return;
        }

        // Request body.
        const BodyFraming framing = ReadBodyFraming(request, _options.maxBodyBytes);
        if (framing.errorStatus != 0) {
            SendSimpleError(fd, framing.errorStatus);
            return;
        }
        const std::string* expect = request.Header("Expect");
        // A client that sent this header may hold its body back until it gets the interim answer.
        // If body bytes are already buffered it is not waiting, and the answer is left out.
        if (expect && EqualsIgnoreCase(Trim(*expect), "100-continue") &&
            (framing.chunked || framing.length > 0) && reader.buffer.empty())
            SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        if (int status =
                ReadRequestBody(framing, reader, request, _options.maxBodyBytes, _options.maxHeaderBytes);
            status != 0) {
            if (status > 0) SendSimpleError(fd, status);
            return;
        }

        // The log gets a copy without the body, so recorded uploads do not pile up in memory.
        if (_options.recordRequests) {
            HttpRequest copy = request;
            copy.body.clear();
            std::lock_guard lock(_mutex);
            _requests.push_back(std::move(copy));
        }
        ++_requestsHandled;

        HttpResponse response(*this, fd, request);
        try {
            _handler(request, response);
        } catch (...) {
            // While no head has gone out, a new response can still report 500, free of any headers
            // the handler had set. After that the status cannot be changed, so the connection is
            // cut and the client sees an incomplete response.
            if (!response.HeadSent()) {
                HttpResponse fresh(*this, fd, request);
                fresh.CloseAfter();
                fresh.Send(500, "Internal Server Error\n");
            } else {
                response.Drop();
            }
            return;
        }
        if (!response.Finish() || Stopping()) return;
    }
}

}  // namespace Tools
