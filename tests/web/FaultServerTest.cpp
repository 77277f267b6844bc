// Each fault of the fault server, as it appears on the wire.
#include <gtest/gtest.h>

#include "tests/support/FaultServer.h"
#include "tests/support/RawHttp.h"

using TestSupport::Fault;
using TestSupport::FaultServer;
using TestSupport::RawConnection;

namespace {

// Runs a loopback server that misbehaves on demand and checks what a client receives from it. The
// main test walks a table: for each row it sets a fault, opens a new connection, sends one literal
// request and compares status, headers, body and the state of the connection afterwards. The other
// tests cover a fault that counts requests, a fault bound to one path, gzip bodies and the
// generator of file contents. All rows share one server, so its request log grows in table order,
// and the checks after the loop rely on that order.
constexpr std::size_t kSize = 1000;

// One request and the response it must get. For status 404 neither the body nor contentLength is
// compared, so what those rows hold there has no effect.
struct WireCase {
    const char* name;
    Fault fault;
    std::string request;
    int status;
    std::size_t bodyFrom, bodyCount;  // expected body: file.substr(bodyFrom, bodyCount)
    const char* contentLength;        // nullptr: header absent
    const char* contentRange;         // nullptr: header absent
    // Whether the whole announced body arrived: a drop after 300 of 1000 bytes makes it false.
    bool complete;
    // Whether the server ended the connection. In this table that is true exactly where complete
    // is false, because closing is what ends a body that falls short of its length.
    bool closed;
};

// The range text goes out unchanged, and a null range leaves the header out. The last empty line
// ends the request head.
std::string Get(const char* range = nullptr, const char* path = "/f.bin") {
    std::string r = std::string("GET ") + path + " HTTP/1.1\r\nHost: t\r\n";
    if (range) r += std::string("Range: ") + range + "\r\n";
    return r + "\r\n";
}
std::string Head() {
    return "HEAD /f.bin HTTP/1.1\r\nHost: t\r\n\r\n";
}

TEST(WebFaultServer, EachFaultOnTheWire) {
    using namespace std::chrono_literals;
    // Bodies are slices of the 1000-byte file: "bytes=400-" means 400 to 999, so 600 bytes.
    // WrongContentRange(0) answers that request from byte 0; WrongContentRange(400) would hit the
    // requested start by chance, so it moves on to 401 and sends 599 bytes. LongContentLength(50)
    // announces 1050 and sends 1000.
    const WireCase cases[] = {
        {"normal GET", Fault::Normal(), Get(), 200, 0, kSize, "1000", nullptr, true, false},
        {"normal range", Fault::Normal(), Get("bytes=400-"), 206, 400, 600, "600", "bytes 400-999/1000", true,
         false},
        {"normal closed range", Fault::Normal(), Get("bytes=10-19"), 206, 10, 10, "10", "bytes 10-19/1000",
         true, false},
        {"normal range past end", Fault::Normal(), Get("bytes=1000-"), 416, 0, 0, "0", "bytes */1000", true,
         false},
        {"normal HEAD", Fault::Normal(), Head(), 200, 0, 0, "1000", nullptr, true, false},
        {"normal missing path", Fault::Normal(), Get(nullptr, "/nope"), 404, 0, 0, nullptr, nullptr, true,
         false},
        {"drop after 300", Fault::DropAfter(300), Get(), 200, 0, 300, "1000", nullptr, false, true},
        {"drop after 300 of a range", Fault::DropAfter(300), Get("bytes=400-"), 206, 400, 300, "600",
         "bytes 400-999/1000", false, true},
        {"ignore range", Fault::IgnoreRange(), Get("bytes=400-"), 200, 0, kSize, "1000", nullptr, true,
         false},
        {"wrong content range from 0", Fault::WrongContentRange(0), Get("bytes=400-"), 206, 0, kSize, "1000",
         "bytes 0-999/1000", true, false},
        {"wrong content range never where asked", Fault::WrongContentRange(400), Get("bytes=400-"), 206, 401,
         599, "599", "bytes 401-999/1000", true, false},
        {"wrong content range without Range", Fault::WrongContentRange(0), Get(), 200, 0, kSize, "1000",
         nullptr, true, false},
        {"416 for a satisfiable range", Fault::RangeNotSatisfiable(), Get("bytes=0-"), 416, 0, 0, "0",
         "bytes */1000", true, false},
        {"416 fault leaves plain GET alone", Fault::RangeNotSatisfiable(), Get(), 200, 0, kSize, "1000",
         nullptr, true, false},
        {"404", Fault::NotFound(), Get(), 404, 0, 0, nullptr, nullptr, true, false},
        {"stall then resume", Fault::Stall(200, 20ms, true), Get(), 200, 0, kSize, "1000", nullptr, true,
         false},
        {"stall then close", Fault::Stall(200, 20ms, false), Get(), 200, 0, 200, "1000", nullptr, false,
         true},
        {"content length too long", Fault::LongContentLength(50), Get(), 200, 0, kSize, "1050", nullptr,
         false, true},
        {"no length on HEAD", Fault::NoContentLengthOnHead(), Head(), 200, 0, 0, nullptr, nullptr, true,
         false},
        {"no length on HEAD leaves GET alone", Fault::NoContentLengthOnHead(), Get(), 200, 0, kSize, "1000",
         nullptr, true, false},
        {"trickle", Fault::Trickle(128, 1ms), Get("bytes=100-"), 206, 100, 900, "900", "bytes 100-999/1000",
         true, false},
    };
    FaultServer server;
    const std::string file = TestSupport::PatternBytes(kSize, 7);
    server.AddFile("/f.bin", file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault(c.fault);
        // Several faults end their connection, so no row may depend on the one before.
        RawConnection conn(server.Port());
        ASSERT_TRUE(conn.Send(c.request));
        // A HEAD response can announce 1000 bytes and carry none, so the reader has to be told not
        // to expect a body.
        auto r = conn.ReadResponse(c.request.starts_with("HEAD"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        const bool checkBody = c.status != 404;  // 404 pages carry a short text of their own
        if (checkBody) {
            EXPECT_EQ(r->body, file.substr(c.bodyFrom, c.bodyCount)) << "body size " << r->body.size();
            const std::string* length = r->Header("Content-Length");
            if (c.contentLength) {
                ASSERT_NE(length, nullptr);
                EXPECT_EQ(*length, c.contentLength);
            } else {
                EXPECT_EQ(length, nullptr);
            }
        }
        // Checked for the 404 rows too, which must not carry this header.
        const std::string* range = r->Header("Content-Range");
        if (c.contentRange) {
            ASSERT_NE(range, nullptr);
            EXPECT_EQ(*range, c.contentRange);
        } else {
            EXPECT_EQ(range, nullptr);
        }
        EXPECT_EQ(r->complete, c.complete);
        // Whatever this check sends must not be a GET for /f.bin, or the count after the loop
        // would be off.
        EXPECT_EQ(!TestSupport::StillServes(conn), c.closed);
    }
    // Every request above reached the server and was recorded with its headers.
    auto seen = server.RequestsFor("/f.bin", "GET");
    // 21 rows give 18 entries. A new row with HEAD or another path changes the 3.
    EXPECT_EQ(seen.size(), std::size(cases) - 3);  // two HEAD cases, one other path
    // Index 1 is the second row of the table, the first one with a range.
    ASSERT_NE(seen[1].Header("Range"), nullptr);
    EXPECT_EQ(*seen[1].Header("Range"), "bytes=400-");
}

TEST(WebFaultServer, ServerErrorForTheFirstRequestsThenSuccess) {
    FaultServer server;
    server.AddFile("/a", "alpha");
    server.AddFile("/b", "beta");
    server.SetFault(Fault::ServerErrorFirst(2));
    server.SetFault("/b", Fault::NotFound());  // a per-path fault wins over the global one
    RawConnection conn(server.Port());
    std::vector<int> statuses;
    // The global fault counts requests over the whole loop: two fail, the next two succeed, and /b
    // gets the 404 of its own fault.
    for (const char* path : {"/a", "/a", "/a", "/a", "/b"}) {
        ASSERT_TRUE(conn.Send(Get(nullptr, path)));
        auto r = conn.ReadResponse();
        ASSERT_TRUE(r);
        statuses.push_back(r->status);
        if (r->status == 200) {
            EXPECT_EQ(r->body, "alpha");
        }
    }
    EXPECT_EQ(statuses, (std::vector<int>{500, 500, 200, 200, 404}));
    // Setting the fault again restarts its count.
    server.SetFault(Fault::ServerErrorFirst(1));
    // The first fault had used up its two failures, so a 500 here can only come from a new count.
    ASSERT_TRUE(conn.Send(Get(nullptr, "/a")));
    auto again = conn.ReadResponse();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 500);
    server.ClearFaults();
    // /b gave 404 before, so this shows that per-path faults are cleared as well.
    ASSERT_TRUE(conn.Send(Get(nullptr, "/b")));
    auto cleared = conn.ReadResponse();
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, 200);
    EXPECT_EQ(cleared->body, "beta");
}

TEST(WebFaultServer, GzipBodyDecodesToTheFile) {
    FaultServer server;
    const std::string text(5000, 'z');
    server.AddFile("/t.txt", text + "end");
    server.SetFault(Fault::Gzip());
    RawConnection conn(server.Port());
    // This fault disregards the range: the answer is 200 with the whole file, not 206 from byte
    // 10.
    ASSERT_TRUE(conn.Send("GET /t.txt HTTP/1.1\r\nRange: bytes=10-\r\n\r\n"));
    auto r = conn.ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    ASSERT_NE(r->Header("Content-Encoding"), nullptr);
    EXPECT_EQ(*r->Header("Content-Encoding"), "gzip");
    // A long run of one letter shrinks a lot, so a small body shows that the bytes were really
    // compressed and not just labelled so.
    EXPECT_LT(r->body.size(), text.size());
    EXPECT_EQ(TestSupport::GzipDecompress(r->body), text + "end");
    // The length counts the encoded bytes on the wire, not the decoded text.
    EXPECT_EQ(*r->Header("Content-Length"), std::to_string(r->body.size()));
    // Bad input gives an empty optional, which differs from a valid stream that decodes to an
    // empty string.
    EXPECT_EQ(TestSupport::GzipDecompress("not gzip"), std::nullopt);
}

TEST(WebFaultServer, PatternBytesDependOnSeed) {
    EXPECT_EQ(TestSupport::PatternBytes(64, 3), TestSupport::PatternBytes(64, 3));
    EXPECT_NE(TestSupport::PatternBytes(64, 3), TestSupport::PatternBytes(64, 4));
    // The length does not influence the bytes: a short pattern is the start of a longer one with
    // the same seed.
    EXPECT_EQ(TestSupport::PatternBytes(10, 3), TestSupport::PatternBytes(64, 3).substr(0, 10));
}

}  // namespace
