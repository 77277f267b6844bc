// The loopback HTTP server, checked on the wire with a raw socket client.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "tests/support/RawHttp.h"
#include "tools/httpserver/HttpServer.h"

using TestSupport::RawConnection;
using Tools::HttpRequest;
using Tools::HttpResponse;
using Tools::HttpServer;

namespace {

// Checks the embedded HTTP server through a raw socket, so that framing, reuse of connections and
// refusals are seen exactly as sent. Range parsing and percent-decoding are tested first, on their
// own, with tables. The fixture then starts a server that echoes each parsed request, unless the
// test has put a function into the shared handler member, which it must do before it sends
// anything. The last tests build their own servers to check stopping, a second start and a busy
// port.
struct RangeCase {
    const char* header;
    std::uint64_t size;
    // None means that the header is ignored, Unsatisfiable that it is well formed but selects no
    // byte. The two positions below are compared only for Satisfiable.
    Tools::RangeStatus status;
    std::uint64_t first, last;
};

TEST(WebHttpServerHelpers, ParseRangeResolvesAgainstSize) {
    using S = Tools::RangeStatus;
    // With 1000 bytes the last position is 999, so a suffix of 20 starts at 1000 - 20 = 980. A
    // start of 1000 or more, a suffix of 0 and "bytes=0-" on an empty file select nothing. The
    // unit may be in either case, and a list of ranges counts as None.
    const RangeCase cases[] = {
        {"bytes=0-99", 1000, S::Satisfiable, 0, 99},
        {"bytes=400-", 1000, S::Satisfiable, 400, 999},
        {"bytes=-20", 1000, S::Satisfiable, 980, 999},
        {"bytes=-5000", 1000, S::Satisfiable, 0, 999},       // suffix longer than the file: the whole
        {"bytes=900-5000", 1000, S::Satisfiable, 900, 999},  // end clamped
        {"bytes=999-999", 1000, S::Satisfiable, 999, 999},
        {"Bytes=10-19", 1000, S::Satisfiable, 10, 19},
        {"bytes=1000-", 1000, S::Unsatisfiable, 0, 0},
        {"bytes=1000-1200", 1000, S::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, S::Unsatisfiable, 0, 0},
        {"bytes=-0", 1000, S::Unsatisfiable, 0, 0},
        {"bytes=20-10", 1000, S::None, 0, 0},  // invalid: ignored
        {"bytes=0-1,5-6", 1000, S::None, 0, 0},
        {"items=0-1", 1000, S::None, 0, 0},
        {"bytes=abc-", 1000, S::None, 0, 0},
        {"bytes=", 1000, S::None, 0, 0},
        {"bytes=+1-2", 1000, S::None, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        auto r = Tools::ParseRange(c.header, c.size);
        EXPECT_EQ(r.status, c.status);
        if (c.status == S::Satisfiable) {
            EXPECT_EQ(r.range.first, c.first);
            EXPECT_EQ(r.range.last, c.last);
        }
    }
    // Both ends are inclusive: 400 to 999 stands for 600 bytes.
    EXPECT_EQ(Tools::ContentRangeValue({400, 999}, 1000), "bytes 400-999/1000");
}

TEST(WebHttpServerHelpers, PercentDecode) {
    // An empty result means refusal: an escape that is cut short or not hexadecimal, or an encoded
    // NUL. A plus sign is not turned into a space. Encoded dots are decoded but not resolved, so
    // the caller gets "/../x" as it stands.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/a%20b/c.txt", "/a b/c.txt"},
        {"/%E4%B8%AD", "/\xE4\xB8\xAD"},
        {"/a+b", "/a+b"},
        {"/%2e%2E/x", "/../x"},
        {"/bad%2", std::nullopt},
        {"/bad%zz", std::nullopt},
        {"/nul%00", std::nullopt},
        {"%", std::nullopt},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(Tools::PercentDecode(in), out);
    }
}

// A server that echoes what it saw of each request.
class WebEchoServer : public ::testing::Test {
protected:
    // Each test gets a new server, so connection numbers begin at 1 again and the expected texts
    // can contain "conn=1" literally.
    void SetUp() override {
        server = std::make_unique<HttpServer>(
            [this](const HttpRequest& rq, HttpResponse& rs) {
                // Looked at on each request, so a test can set its handler although the server is
                // already running.
                if (handler) {
                    handler(rq, rs);
                    return;
                }
                std::string text = rq.method + " " + rq.path + " q=" + rq.query + " body=" + rq.body +
                                   " conn=" + std::to_string(rq.connectionId) +
                                   " idx=" + std::to_string(rq.indexOnConnection);
                // The tests send this header as X-Test; names match in any case.
                if (auto* x = rq.Header("x-test")) text += " x=" + *x;
                rs.Send(200, text);
            },
            HttpServer::Options{.recordRequests = true});
        server->Start();
    }
    std::unique_ptr<HttpServer> server;
    // Empty by default, which selects the echo.
    HttpServer::Handler handler;
};

TEST_F(WebEchoServer, KeepAliveServesSeveralRequestsOnOneConnection) {
    ASSERT_NE(server->Port(), 0);
    RawConnection c(server->Port());
    // Both requests go out in one write. The server has to keep what it read beyond the first
    // empty line, or the second request would be lost.
    ASSERT_TRUE(
        c.Send("GET /a%20b?x=1 HTTP/1.1\r\nHost: h\r\nX-Test: one\r\n\r\n"
               "GET /second HTTP/1.1\r\nHost: h\r\n\r\n"));
    auto r1 = c.ReadResponse();
    auto r2 = c.ReadResponse();
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(r1->status, 200);
    // The path arrives decoded and without its query. Connections are numbered from 1, requests on
    // a connection from 0.
    EXPECT_EQ(r1->body, "GET /a b q=x=1 body= conn=1 idx=0 x=one");
    EXPECT_EQ(r2->body, "GET /second q= body= conn=1 idx=1");
    // HTTP/1.1 connections stay open by default, so the header is left out.
    EXPECT_EQ(r1->Header("Connection"), nullptr);
    EXPECT_EQ(server->ConnectionsAccepted(), 1u);
    auto seen = server->Requests();
    ASSERT_EQ(seen.size(), 2u);
    // target keeps the text as it was sent, while path above is decoded.
    EXPECT_EQ(seen[0].target, "/a%20b?x=1");
    ASSERT_NE(seen[0].Header("X-TEST"), nullptr);
}

TEST_F(WebEchoServer, ConnectionEndsWhenClientAsksOrSpeaksOldHttp) {
    // The flag says whether the server must close. HTTP/1.1 stays open unless "close" is among the
    // Connection tokens, where it wins over keep-alive; HTTP/1.0 closes unless keep-alive is asked
    // for.
    const std::pair<const char*, bool> cases[] = {
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: Keep-Alive, Close\r\n\r\n", true},
        {"GET / HTTP/1.0\r\n\r\n", true},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
        {"GET / HTTP/1.1\r\n\r\n", false},
    };
    for (const auto& [request, closes] : cases) {
        SCOPED_TRACE(request);
        RawConnection c(server->Port());
        ASSERT_TRUE(c.Send(request));
        auto r = c.ReadResponse();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        const std::string* connection = r->Header("Connection");
        // A close has to be announced in the header as well as carried out.
        EXPECT_EQ(connection != nullptr && *connection == "close", closes);
        EXPECT_EQ(!TestSupport::StillServes(c), closes);
    }
}

TEST_F(WebEchoServer, ReadsContentLengthChunkedAndExpectContinueBodies) {
    RawConnection c(server->Port());
    // The first body must end after exactly 5 bytes, or the next request line would be read from
    // the wrong place. The second arrives as chunks of 3 and 2 bytes, joined to "abcde"; the chunk
    // extension and the trailer do not become part of it.
    ASSERT_TRUE(
        c.Send("POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello"
               "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n"
               "Trailer: x\r\n\r\n"));
    auto r1 = c.ReadResponse();
    auto r2 = c.ReadResponse();
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(r1->body, "POST /p q= body=hello conn=1 idx=0");
    EXPECT_EQ(r2->body, "POST /c q= body=abcde conn=1 idx=1");
}

TEST_F(WebEchoServer, ExpectContinueIsAnsweredBeforeTheBodyArrives) {
    RawConnection c(server->Port());
    ASSERT_TRUE(c.Send("PUT /e HTTP/1.1\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n"));
    // The body has not been sent yet, so the server must answer from the head alone. A client that
    // waits for this answer would otherwise be stuck.
    EXPECT_EQ(c.ReadAvailable(), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(c.Send("xyz"));
    auto r = c.ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "PUT /e q= body=xyz conn=1 idx=0");
}

TEST_F(WebEchoServer, HeadGetsLengthButNoBody) {
    // The handler does not distinguish the methods: the server itself holds back the body for HEAD
    // and still announces its 10 bytes.
    handler = [](const HttpRequest&, HttpResponse& rs) { rs.Send(200, "0123456789"); };
    RawConnection c(server->Port());
    ASSERT_TRUE(c.Send("HEAD /x HTTP/1.1\r\n\r\nGET /x HTTP/1.1\r\n\r\n"));
    auto head = c.ReadResponse(true);
    auto get = c.ReadResponse();
    ASSERT_TRUE(head && get);
    ASSERT_NE(head->Header("Content-Length"), nullptr);
    EXPECT_EQ(*head->Header("Content-Length"), "10");
    EXPECT_EQ(head->body, "");
    // Had the HEAD leaked body bytes, the GET's status line would be garbage.
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->body, "0123456789");
}

// One way for a handler to write its response, and what the client must see. complete and closed
// are separate: without a length, closing is the regular end of the body, so both are true.
struct StreamCase {
    const char* name;
    std::function<void(HttpResponse&)> write;
    int status;
    std::string body;
    bool complete;  // body delimited and fully received
    bool closed;    // server closed the connection afterwards
};

TEST_F(WebEchoServer, StreamedResponsesAreFramedOrTheConnectionCloses) {
    const StreamCase cases[] = {
        {"announced and true",
         [](HttpResponse& rs) {
             rs.SetHeader("Content-Length", "6");
             rs.Write("abc");
             rs.Write("def");
         },
         200, "abcdef", true, false},
        {"no length: closes to end the body",
         [](HttpResponse& rs) {
             // Sending the head without a length or chunking leaves the close as the only mark for
             // the end of the body.
             rs.SendHead();
             rs.Write("abc");
         },
         200, "abc", true, true},
        {"length too long: closes",
         [](HttpResponse& rs) {
             rs.SetHeader("Content-Length", "100");
             // Only 10 of 100 announced bytes. On an open connection the client would take the
             // next response for the missing 90.
             rs.Write("0123456789");
         },
         200, "0123456789", false, true},
        {"chunked",
         [](HttpResponse& rs) {
             rs.SetChunked(true);
             rs.Write("ab");
             // In chunked coding a chunk of size 0 ends the body, so an empty write must not
             // produce one, or "cde" would be lost.
             rs.Write("");
             rs.Write("cde");
         },
         200, "abcde", true, false},
        {"dropped after 4 bytes",
         [](HttpResponse& rs) {
             rs.SetHeader("Content-Length", "10");
             rs.Write("0123");
             rs.Drop();
             // After Drop a write reports failure, which tells a handler to stop, and the client's
             // body stays at "0123".
             EXPECT_FALSE(rs.Write("4567"));
         },
         200, "0123", false, true},
        {"untouched response", [](HttpResponse&) {}, 200, "", true, false},
        {"status only", [](HttpResponse& rs) { rs.SetStatus(404, "Gone Fishing"); }, 404, "", true, false},
        {"handler throws before sending", [](HttpResponse&) { throw std::runtime_error("boom"); }, 500,
         "Internal Server Error\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refers to this round's c, so it is replaced in each round before the request goes out.
        handler = [&](const HttpRequest&, HttpResponse& rs) { c.write(rs); };
        RawConnection conn(server->Port());
        ASSERT_TRUE(conn.Send("GET /s HTTP/1.1\r\n\r\n"));
        auto r = conn.ReadResponse();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(r->complete, c.complete);
        // Only this row sets its own reason phrase, so only here is the full status line compared.
        if (c.status == 404) {
            EXPECT_EQ(r->statusLine, "HTTP/1.1 404 Gone Fishing");
        }
        EXPECT_EQ(!TestSupport::StillServes(conn), c.closed);
    }
}

TEST_F(WebEchoServer, MalformedOrOversizedRequestsAreRefused) {
    // Two Content-Length values that differ leave the end of the body ambiguous, so they give 400.
    // An unsupported transfer coding gives 501, and a header of 70 KiB gives 431.
    const std::pair<std::string, int> cases[] = {
        {"NONSENSE\r\n\r\n", 400},
        {"GET / HTTP/2.0\r\n\r\n", 400},
        {"GET nopath HTTP/1.1\r\n\r\n", 400},
        {"GET /%zz HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nBad Header: x\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"GET / HTTP/1.1\r\nX: " + std::string(70 * 1024, 'a') + "\r\n\r\n", 431},
    };
    for (const auto& [request, status] : cases) {
        SCOPED_TRACE(request.substr(0, 60));
        RawConnection c(server->Port());
        // The result is not checked, because the server may answer and close before it has taken
        // in all of the largest request.
        c.Send(request);
        auto r = c.ReadResponse();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, status);
        // After a refusal it is unclear where a next request would begin, so the connection must
        // not be reused.
        EXPECT_TRUE(c.ClosedByPeer());
    }
}

TEST_F(WebEchoServer, SleepEndsEarlyWhenTheClientLeaves) {
    // Carries the result of Sleep from the handler to the test, which waits for it at the end.
    std::promise<bool> slept;
    handler = [&](const HttpRequest&, HttpResponse& rs) {
        rs.SetHeader("Content-Length", "10");
        rs.Write("01234");
        slept.set_value(rs.Sleep(std::chrono::minutes(10)));
    };
    {
        // The inner scope matters: its end destroys the connection while the handler still owes 5
        // of its 10 bytes.
        RawConnection c(server->Port());
        ASSERT_TRUE(c.Send("GET / HTTP/1.1\r\n\r\n"));
        std::string got;
        // Head and body may arrive in separate pieces, so this reads on until the 5 body bytes are
        // there. The handler has then done its write before the client leaves.
        while (!got.ends_with("01234")) {
            std::string more = c.ReadAvailable();
            ASSERT_FALSE(more.empty());
            got += more;
        }
    }  // the client goes away in the middle of the body
    // A ten-minute pause that returned at all came back early; it must say so.
    EXPECT_FALSE(slept.get_future().get());
}

TEST(WebHttpServer, StopWakesBlockedHandlersAndJoins) {
    // -1 until the handler's Sleep has returned, then 0 if it was cut short and 1 if it lasted the
    // full time.
    std::atomic<int> sleepResult{-1};
    std::promise<void> inHandler;
    HttpServer server([&](const HttpRequest&, HttpResponse& rs) {
        rs.SetHeader("Content-Length", "10");
        rs.Write("01234");
        inHandler.set_value();
        sleepResult = rs.Sleep(std::chrono::minutes(10)) ? 1 : 0;
    });
    server.Start();
    EXPECT_TRUE(server.Running());
    RawConnection c(server.Port());
    ASSERT_TRUE(c.Send("GET / HTTP/1.1\r\n\r\n"));
    // Without this wait Stop could run before the handler had started, and nothing would be
    // tested.
    inHandler.get_future().wait();
    EXPECT_EQ(server.OpenConnections(), 1u);
    server.Stop();
    EXPECT_FALSE(server.Running());
    // Read right after Stop: a 0 instead of -1 shows that Stop waited until the handler's Sleep
    // had returned.
    EXPECT_EQ(sleepResult.load(), 0);
    EXPECT_TRUE(c.ClosedByPeer());
    server.Stop();  // idempotent
}

TEST(WebHttpServer, StartFailsOnABusyPortAndTwice) {
    HttpServer first([](const HttpRequest&, HttpResponse& rs) { rs.Send(200, "x"); });
    first.Start();
    // Starting a running server is a mistake by the caller, hence logic_error; the busy port below
    // is reported as system_error.
    EXPECT_THROW(first.Start(), std::logic_error);
    // Asks for the port that first holds at this moment, so it is certain to be taken.
    HttpServer second([](const HttpRequest&, HttpResponse& rs) { rs.Send(200, "y"); },
                      HttpServer::Options{.port = first.Port()});
    EXPECT_THROW(second.Start(), std::system_error);
    EXPECT_EQ(first.Url("/a"), "http://127.0.0.1:" + std::to_string(first.Port()) + "/a");
}

}  // namespace
