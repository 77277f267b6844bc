// The loopback HTTP server's body reader: Content-Length and chunked framing,
// with the bytes arriving in pieces as a socket delivers them.
#include <algorithm>
#include <string>

#include "fuzz/FuzzCommon.h"
#include "tools/httpserver/HttpServer.h"

// Parses a request head, then reads the body through the same two steps a request needs:
// ReadBodyFraming decides from the headers how the body is delimited, and ReadRequestBody pulls
// the bytes through a ByteReader. The checks hold the status codes to a known set and the body to
// maxBody.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte sets the body limit, the second how many bytes each read delivers.
    const std::uint64_t maxBody = std::uint64_t{data[0]} * 4;
    // Gives 1 to 32 bytes per read, never 0: a data[1] of 33 gives 1 + 1 = 2.
    const std::size_t piece = 1 + data[1] % 32;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string::npos) return 0;
    Tools::HttpRequest request;
    // The + 2 keeps the line break that ends the last header line and drops the blank line's; the
    // body starts at headEnd + 4.
    if (!Tools::ParseRequestHead(text.substr(0, headEnd + 2), request)) return 0;

    const std::string stream = text.substr(headEnd + 4);
    std::size_t offset = 0;
    Tools::ByteReader reader([&](std::string& buffer) {
        // False signals the end of the stream, so a body cut short ends the read.
        if (offset >= stream.size()) return false;
        const std::size_t n = std::min(piece, stream.size() - offset);
        buffer.append(stream, offset, n);
        offset += n;
        return true;
    });
    const Tools::BodyFraming framing = Tools::ReadBodyFraming(request, maxBody);
    if (framing.errorStatus != 0) {
        FuzzSupport::Check(
            framing.errorStatus == 400 || framing.errorStatus == 413 || framing.errorStatus == 501,
            "an unexpected framing status");
        return 0;
    }
    FuzzSupport::Check(framing.length <= maxBody, "a Content-Length over the limit accepted");
    const int status = Tools::ReadRequestBody(framing, reader, request, maxBody, 8192);
    FuzzSupport::Check(status == 0 || status == -1 || status == 400 || status == 413,
                       "an unexpected body status");
    FuzzSupport::Check(request.body.size() <= maxBody, "a body over the limit");
    // A chunked body announces no total in advance, so the length comparison is for the other
    // framing.
    if (status == 0 && !framing.chunked)
        FuzzSupport::Check(request.body.size() == framing.length, "a body shorter or longer than announced");
    return 0;
}
