#pragma once
// `serve DIR`: a folder served read-only over HTTP/1.1 on 127.0.0.1, the
// content and configuration server of the demo and of the tests.
//
// GET and HEAD (other methods 405), Content-Length always, "Accept-Ranges:
// bytes" and single byte ranges (206 with Content-Range; 416 with
// "Content-Range: bytes */size" when the range starts past the end; several
// ranges or a malformed Range header get the whole file). Missing files and
// folders are 404. A path with a "." or ".." segment or a backslash, before or
// after percent-decoding, is refused with 403, and so is anything whose real
// location (symbolic links resolved) is outside the folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tools/httpserver/HttpServer.h"

namespace Tools::Content {

class ContentServer {
public:
    struct Options {
        std::uint16_t port = 0;  // 0: an ephemeral port
        // One line per request ("GET /a.txt 200 12"); called from connection
        // threads, one call at a time. Empty: no request log.
        std::function<void(const std::string&)> log;
    };

    // Throws ContentError when `root` is not a folder.
    ContentServer(std::filesystem::path root, Options options);
    explicit ContentServer(std::filesystem::path root) : ContentServer(std::move(root), Options{}) {}
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Throws std::system_error when the port cannot be bound.
    void Start();
    void Stop();

    std::uint16_t Port() const { return _server->Port(); }
    // "http://127.0.0.1:PORT/"
    std::string BaseUrl() const { return _server->BaseUrl() + "/"; }
    const std::filesystem::path& Root() const { return _root; }

    // Answers one request from the folder `root` (canonical). Usable as, or
    // inside, any HttpServer handler.
    static void Handle(const std::filesystem::path& root, const HttpRequest& request, HttpResponse& response);

private:
    std::filesystem::path _root;
    Options _options;
    std::unique_ptr<HttpServer> _server;
};

// "text/plain; charset=utf-8" for .txt and .lua, "application/json" for .json,
// "application/octet-stream" for anything else.
std::string ContentTypeFor(const std::filesystem::path& file);

}  // namespace Tools::Content
