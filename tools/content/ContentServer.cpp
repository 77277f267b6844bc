/*
 * Serves files from one folder over HTTP. The constructor resolves the folder once and gives
 * HttpServer a handler that calls the static Handle and then logs the outcome. Handle narrows a
 * request step by step: method, path text, existence, real location, file type, and only then
 * headers, range and body. Each refusal answers and returns at once, so later steps can rely on
 * the earlier checks.
 */
#include "tools/content/ContentServer.h"

#include <fstream>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "framework/records/BundleNames.h"
#include "tools/content/Manifest.h"

namespace Tools::Content {

namespace {

namespace fs = std::filesystem;

// Upper bound for one read and write, so memory per request stays the same whatever the file size.
constexpr std::size_t kChunk = 64 * 1024;

void Plain(HttpResponse& response, int status, std::string_view text) {
    response.SetStatus(status);
    response.Send(status, text);
}

bool Inside(const fs::path& root, const fs::path& candidate) {
    auto r = root.begin(), c = candidate.begin();
    for (; r != root.end(); ++r, ++c) {
        if (c == candidate.end() || *r != *c) return false;
    }
    return true;
}

}  // namespace

// The extension comes from LowerExtension, so the match uses the same lowering as the manifest's
// extension keys.
std::string ContentTypeFor(const fs::path& file) {
    const std::string ext = LowerExtension(file.filename().string());
    if (ext == ".txt" || ext == ".lua") return "text/plain; charset=utf-8";
    if (ext == ".json") return "application/json";
    return "application/octet-stream";
}

ContentServer::ContentServer(fs::path root, Options options) : _options(std::move(options)) {
    std::error_code ec;
    // Handle compares this path with canonical file paths, so links in the root's own path have to
    // be resolved here.
    _root = fs::canonical(root, ec);
    if (ec || !fs::is_directory(_root)) throw ContentError(root.string() + ": not a folder");
    // Shared by pointer because a std::mutex cannot be copied; copies of the handler still use one
    // lock.
    auto mutex = std::make_shared<std::mutex>();
    auto log = _options.log;
    // The handler captures copies of the folder and the log function, not this, so it does not
    // depend on the members of the ContentServer object.
    fs::path served = _root;
    _server = std::make_unique<HttpServer>(
        [served, log, mutex](const HttpRequest& request, HttpResponse& response) {
            Handle(served, request, response);
            if (log) {
                // Taken after the response is done, so a slow transfer does not hold up the log
                // lines of other connections.
                std::lock_guard lock(*mutex);
                log(Framework::Asset::BundleNames::Printable(request.method + " " + request.target) + " " +
                    std::to_string(response.Status()) + " " + std::to_string(response.BodyBytesSent()));
            }
        },
        HttpServer::Options{.port = _options.port});
}

ContentServer::~ContentServer() {
    Stop();
}

void ContentServer::Start() {
    _server->Start();
}

void ContentServer::Stop() {
    if (_server) _server->Stop();
}

void ContentServer::Handle(const fs::path& root, const HttpRequest& request, HttpResponse& response) {
    if (request.method != "GET" && request.method != "HEAD") {
        response.SetHeader("Allow", "GET, HEAD");
        Plain(response, 405, "method not allowed\n");
        return;
    }
    const std::string& path = request.path;  // already percent-decoded
    if (path.empty() || path.front() != '/') {
        Plain(response, 400, "bad request target\n");
        return;
    }
    // On Windows a backslash separates folders too, so it could hide a ".." from the split at '/'
    // below.
    if (path.find('\\') != std::string::npos) {
        Plain(response, 403, "forbidden\n");
        return;
    }
    fs::path candidate = root;
    std::size_t start = 1;
    // For "/a/b.txt" the segments are "a" and "b.txt". Empty ones are skipped, so "/a//b.txt"
    // names the same file and "/" ends up at the root folder, which gets a 404 further down.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string_view segment(path.data() + start, slash - start);
        if (segment == "." || segment == "..") {
            Plain(response, 403, "forbidden\n");
            return;
        }
        if (!segment.empty()) candidate /= fs::path(std::u8string(segment.begin(), segment.end()));
        start = slash + 1;
    }

    std::error_code ec;
    if (!fs::exists(candidate, ec)) {
        Plain(response, 404, "not found\n");
        return;
    }
    // The text checks say nothing about symbolic links; only the resolved path shows where the
    // file really lies.
    const fs::path real = fs::canonical(candidate, ec);
    if (ec) {
        Plain(response, 404, "not found\n");
        return;
    }
    if (!Inside(root, real)) {
        Plain(response, 403, "forbidden\n");
        return;
    }
    if (!fs::is_regular_file(real, ec)) {
        Plain(response, 404, "not found\n");
        return;
    }
    std::ifstream in(real, std::ios::binary);
    const std::uint64_t size = fs::file_size(real, ec);
    if (!in || ec) {
        Plain(response, 404, "not found\n");
        return;
    }

    response.SetHeader("Accept-Ranges", "bytes");
    response.SetHeader("Content-Type", ContentTypeFor(real));
    // Starts out as the whole file; only a satisfiable range narrows it, so an ignored Range
    // header needs no branch of its own.
    std::uint64_t first = 0, count = size;
    if (const std::string* range = request.Header("Range")) {
        RangeRequest r = ParseRange(*range, size);
        if (r.status == RangeStatus::Unsatisfiable) {
            response.SetStatus(416);
            response.SetHeader("Content-Range", "bytes */" + std::to_string(size));
            response.Send(std::string_view{});
            return;
        }
        if (r.status == RangeStatus::Satisfiable) {
            response.SetStatus(206);
            response.SetHeader("Content-Range", ContentRangeValue(r.range, size));
            first = r.range.first;
            count = r.range.Length();
        }
    }
    response.SetHeader("Content-Length", std::to_string(count));
    // HEAD stops here, after the same status and headers that GET would send.
    if (!response.SendHead() || request.IsHead()) return;

    in.seekg(static_cast<std::streamoff>(first));
    std::vector<char> buffer(kChunk);
    std::uint64_t left = count;
    while (left > 0) {
        // A count of 150000 goes out as 65536, 65536 and 18928 bytes. The limit also keeps a range
        // from running on past its end.
        const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, kChunk));
        in.read(buffer.data(), want);
        const std::streamsize got = in.gcount();
        if (got <= 0) {
            // The file shrank under us: the announced length cannot be met.
            response.Drop();
            return;
        }
        // A failed write ends the request; there is no one left to send the rest to.
        if (!response.Write(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return;
        left -= static_cast<std::uint64_t>(got);
    }
}

}  // namespace Tools::Content
