// The loopback HTTP server's request head reader, with the Range header and the
// percent-decoding of the path.
#include <string>

#include "fuzz/FuzzCommon.h"
#include "tools/httpserver/HttpServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes are the size of the resource the Range is resolved against.
    const std::uint64_t resource = std::uint64_t{data[0]} << 8 | data[1];
    const std::string head(reinterpret_cast<const char*>(data + 2), size - 2);
    (void)Tools::PercentDecode(head);
    Tools::HttpRequest request;
    if (!Tools::ParseRequestHead(head, request)) return 0;
    FuzzSupport::Check(!request.method.empty() && !request.target.empty(), "empty method or target");
    (void)request.WantsKeepAlive();
    if (const std::string* range = request.Header("Range")) {
        Tools::RangeRequest r = Tools::ParseRange(*range, resource);
        if (r.status == Tools::RangeStatus::Satisfiable) {
            FuzzSupport::Check(r.range.first <= r.range.last && r.range.last < resource,
                               "a satisfiable range outside the resource");
            (void)Tools::ContentRangeValue(r.range, resource);
        }
    }
    return 0;
}
