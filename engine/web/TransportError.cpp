/*
 * Turns a curl result code into the short phrase that opens a transport error message. Several
 * codes share a phrase where the difference matters little to a caller, and codes not listed get
 * curl's own text.
 */
#include "engine/web/TransportError.h"

#include <curl/curl.h>

#include <cstring>

namespace Engine::detail {

// Short texts for the transport failures callers meet most; the rest use curl's own.
std::string TransportErrorSummary(int code, const char* detail) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
            return "Cannot connect to destination host";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "Cannot resolve destination host";
        case CURLE_OPERATION_TIMEDOUT:
            // curl uses one code both for the overall time limit and for the low-speed limit; only
            // its message, which says "too slow" for the latter, tells them apart. `detail` must
            // therefore not be null.
            return std::strstr(detail, "too slow") ? "Transfer stalled" : "Request timeout";
        case CURLE_PARTIAL_FILE:
            return "Response body ended early";
        case CURLE_GOT_NOTHING:
            return "Empty reply from server";
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return "Connection lost";
        case CURLE_TOO_MANY_REDIRECTS:
            return "Too many redirects";
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "Malformed address";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return "Secure connection failed";
        case CURLE_BAD_CONTENT_ENCODING:
            return "Cannot decode the response body";
        default:
            return curl_easy_strerror(static_cast<CURLcode>(code));
    }
}

}  // namespace Engine::detail
