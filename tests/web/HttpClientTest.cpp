// The blocking HTTP client against loopback servers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/web/HttpClient.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FaultServer.h"

using Engine::HttpClient;
using Engine::HttpClientRequest;
using TestSupport::Fault;
using TestSupport::FaultServer;

namespace {

using namespace std::chrono_literals;

// Sends requests through the blocking client over real loopback connections and checks how each
// outcome is reported. A table pairs server faults with the expected flags, body and error text;
// further tests cover a closed port, the parts of a request as the server sees them, and proxies
// from the environment. One rule runs through them: received means that the response arrived
// whole, whatever its status, while Ok also needs a status below 400.
struct ClientCase {
    const char* name;
    Fault fault;
    bool decompress;
    std::chrono::milliseconds timeout;
    // False for a transfer that broke off, even though its status line had come: those rows expect
    // false together with status 200.
    bool received;
    long status;
    // What the body must be (given the served text), when received.
    enum class Body { Text, GzipOfText, Any } body;
    const char* errorPart;  // must appear in the error when not received
};

TEST(WebHttpClient, FaultsAndEncodings) {
    // The stall of 20 s is far longer than that row's time-out of 300 ms, so the client has to
    // give up first. ServerErrorFirst(1) fails one request, which is all that its row sends.
    const ClientCase cases[] = {
        {"plain", Fault::Normal(), false, 5s, true, 200, ClientCase::Body::Text, nullptr},
        {"gzip decoded", Fault::Gzip(), true, 5s, true, 200, ClientCase::Body::Text, nullptr},
        {"gzip kept when not asked", Fault::Gzip(), false, 5s, true, 200, ClientCase::Body::GzipOfText,
         nullptr},
        {"404 is a response", Fault::NotFound(), false, 5s, true, 404, ClientCase::Body::Any, nullptr},
        {"500 is a response", Fault::ServerErrorFirst(1), false, 5s, true, 500, ClientCase::Body::Any,
         nullptr},
        {"announced length longer than body", Fault::LongContentLength(10), false, 5s, false, 200,
         ClientCase::Body::Any, "ended early"},
        {"dropped mid-body", Fault::DropAfter(100), false, 5s, false, 200, ClientCase::Body::Any,
         "ended early"},
        {"stalled past the time-out", Fault::Stall(100, 20s), false, 300ms, false, 200, ClientCase::Body::Any,
         "Request timeout"},
    };
    FaultServer server;
    const std::string text = "version 1.2.3\n" + std::string(3000, 'x');
    server.AddFile("/v.txt", text);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault(c.fault);
        HttpClientRequest rq;
        rq.url = server.Url("/v.txt");
        rq.decompress = c.decompress;
        rq.timeout = c.timeout;
        auto r = HttpClient::Send(rq);
        EXPECT_EQ(r.received, c.received) << r.error;
        EXPECT_EQ(r.status, c.status);
        // Looks at the status alone. A 404 is received and an HTTP error; a body dropped after
        // status 200 is neither.
        EXPECT_EQ(r.IsHttpError(), c.status >= 400);
        EXPECT_EQ(r.Ok(), c.received && c.status < 400);
        if (c.received) {
            EXPECT_TRUE(r.error.empty());
            if (c.body == ClientCase::Body::Text) {
                EXPECT_EQ(r.body, text);
            }
            if (c.body == ClientCase::Body::GzipOfText) {
                // Without decompress the client must hand over the encoded bytes as they came, so
                // they differ from the text until they are decoded here.
                EXPECT_NE(r.body, text);
                EXPECT_EQ(TestSupport::GzipDecompress(r.body), text);
            }
        } else {
            // The message has to name both the cause and the URL that failed.
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
            EXPECT_NE(r.error.find(rq.url), std::string::npos) << r.error;
        }
        // What the request offered: encodings only when decoding was asked.
        auto seen = server.RequestsFor("/v.txt");
        ASSERT_FALSE(seen.empty());
        // The log covers earlier rows too, so the last entry is the one this row sent.
        EXPECT_EQ(seen.back().HasHeader("Accept-Encoding"), c.decompress);
    }
}

TEST(WebHttpClient, ClosedPortIsARefusalNamingTheAddress) {
    TestSupport::ClosedPort closed;
    HttpClientRequest rq;
    rq.url = closed.Url("/x");
    auto r = HttpClient::Send(rq);
    EXPECT_FALSE(r.received);
    // No status line was ever read, so the status stays 0, unlike the broken transfers above,
    // which keep their 200.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("Cannot connect to destination host"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(rq.url), std::string::npos) << r.error;
}

TEST(WebHttpClient, MethodContentTypeBodyAndNoKeepAlive) {
    // The handler joins method, content type, body and Connection header with bars and writes "-"
    // for a missing header, so one string shows all that the client sent.
    Tools::HttpServer server(
        [](const Tools::HttpRequest& rq, Tools::HttpResponse& rs) {
            const std::string* type = rq.Header("Content-Type");
            const std::string* connection = rq.Header("Connection");
            rs.Send(200, rq.method + "|" + (type ? *type : "-") + "|" + rq.body + "|" +
                             (connection ? *connection : "-"));
        },
        Tools::HttpServer::Options{.recordRequests = true});
    server.Start();
    // An empty contentType must send no header at all, not an empty one. A given type goes out
    // even with a GET that has no body.
    struct Case {
        const char* method;
        const char* contentType;
        const char* body;
        const char* expected;
    } cases[] = {
        {"GET", "", "", "GET|-||close"},
        {"POST", "application/json", "{\"a\":1}", "POST|application/json|{\"a\":1}|close"},
        {"PUT", "text/plain", "abc", "PUT|text/plain|abc|close"},
        {"GET", "text/plain", "", "GET|text/plain||close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        HttpClientRequest rq;
        rq.url = server.Url("/echo");
        rq.method = c.method;
        rq.contentType = c.contentType;
        rq.body = c.body;
        auto r = HttpClient::Send(rq);
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(r.body, c.expected);
    }
    // No connection was reused.
    EXPECT_EQ(server.ConnectionsAccepted(), std::size(cases));

    HttpClientRequest head;
    head.url = server.Url("/echo");
    head.method = "HEAD";
    auto h = HttpClient::Send(head);
    ASSERT_TRUE(h.Ok()) << h.error;
    EXPECT_TRUE(h.body.empty());
    ASSERT_TRUE(h.contentLength.has_value());
    // The length comes from the header, as there is no body to measure: 13 for this echo text.
    EXPECT_EQ(*h.contentLength, std::string("HEAD|-||close").size());
}

// Environment proxies are ignored unless asked for.
TEST(WebHttpClient, IgnoresTheEnvironmentProxy) {
    FaultServer server;
    server.AddFile("/p", "direct");
    TestSupport::ClosedPort deadProxy;
    // Sets one variable, or removes it when value is null, and restores the earlier state at the
    // end of the scope. The environment belongs to the whole process, so without this later tests
    // would see the dead proxy.
    struct EnvGuard {
        std::string name;
        std::optional<std::string> old;
        EnvGuard(std::string n, const char* value) : name(std::move(n)) {
            // Copied into a string before the change, because setenv may invalidate the pointer
            // from getenv. If old stays empty the variable did not exist, and the destructor
            // removes it again.
            if (const char* v = std::getenv(name.c_str())) old = v;
            if (value)
                ::setenv(name.c_str(), value, 1);
            else
                ::unsetenv(name.c_str());
        }
        ~EnvGuard() {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    };
    std::string proxy = "http://127.0.0.1:" + std::to_string(deadProxy.Port());
    EnvGuard a("http_proxy", proxy.c_str()), b("no_proxy", nullptr), c("NO_PROXY", nullptr);

    HttpClientRequest rq;
    rq.url = server.Url("/p");
    // Nothing listens at the proxy's port, so a success means that the client connected directly.
    auto direct = HttpClient::Send(rq);
    ASSERT_TRUE(direct.Ok()) << direct.error;
    EXPECT_EQ(direct.body, "direct");

    rq.useProxy = true;
    auto viaProxy = HttpClient::Send(rq);
    EXPECT_FALSE(viaProxy.received);  // the environment's proxy refuses: it really was used
}

}  // namespace
