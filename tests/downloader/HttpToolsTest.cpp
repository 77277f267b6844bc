// Blocking one-shot reads against loopback servers.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/core/Console.h"
#include "framework/downloader/HttpTools.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FaultServer.h"

using Framework::Downloader::HttpTools;
using TestSupport::Fault;
using TestSupport::FaultServer;

namespace {

// Collects console lines instead of printing them.
class ConsoleCapture : public TestSupport::ConsoleCapture {
public:
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : Lines())
            if (l.type == Engine::LogType::Error) out.push_back(l.raw);
        return out;
    }
    // Counts lines of every type, so a check for 0 asks for complete silence and not merely for no
    // errors.
    std::size_t Count() const { return Size(); }
};

// Bytes above 127 keep their bit pattern in the conversion, so 0xFF stays 255 whether char is
// signed or not.
std::vector<std::uint8_t> AsBytes(std::string_view s) {
    return {s.begin(), s.end()};
}

struct StringCase {
    const char* name;
    std::string served;
    Fault fault;
    std::optional<std::string> expected;
};

// A read gives the decoded text and logs nothing, or gives no value and logs exactly one error
// line. Nothing is thrown to the caller in either case.
TEST(DownloaderHttpTools, ReadStringDecodesAndFailsQuietly) {
    const std::string text = "1.4.2";
    // A byte order mark selects the decoding and is dropped: after FF FE the pairs 31 00, 2E 00,
    // 2D 4E read as 1, a full stop and U+4E2D. The length 8 keeps the embedded zeros, and the
    // big-endian literal is split after its first zero because \01 would be read as one octal
    // escape.
    const StringCase cases[] = {
        {"plain", text, Fault::Normal(), text},
        {"gzip decoded", text + std::string(2000, ' '), Fault::Gzip(), text + std::string(2000, ' ')},
        {"utf-8 mark removed", "\xEF\xBB\xBF" + text, Fault::Normal(), text},
        {"utf-16 LE mark",
         std::string("\xFF\xFE"
                     "1\0.\0\x2D\x4E",
                     8),
         Fault::Normal(), "1.\xE4\xB8\xAD"},
        {"utf-16 BE mark",
         std::string("\xFE\xFF\0"
                     "1\0.\x4E\x2D",
                     8),
         Fault::Normal(), "1.\xE4\xB8\xAD"},
        {"chinese utf-8 untouched", "版本 1", Fault::Normal(), "版本 1"},
        {"404", text, Fault::NotFound(), std::nullopt},
        {"500", text, Fault::ServerErrorFirst(5), std::nullopt},
        {"cut body", text, Fault::LongContentLength(3), std::nullopt},
    };
    FaultServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is served anew for each case on one server, so file and fault both have to
        // be set before the read.
        server.AddFile("/Version.txt", c.served);
        server.SetFault(c.fault);
        // Created inside the loop, so each case starts with no lines from the one before.
        ConsoleCapture console;
        const std::string url = server.Url("/Version.txt");
        auto got = HttpTools::HttpReadString(url, "GET", "text/plain");
        EXPECT_EQ(got, c.expected);
        auto errors = console.Errors();
        if (c.expected) {
            EXPECT_EQ(console.Count(), 0u);
        } else {
            ASSERT_EQ(errors.size(), 1u);
            const std::string prefix = "HttpReadString(" + url + ",GET,text/plain) ";
            EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
            // Something must follow the prefix: the reason of the failure.
            EXPECT_GT(errors[0].size(), prefix.size());
        }
    }
}

// No server answers here, so this covers a failure before any HTTP status exists. An empty content
// type still keeps its place in the line, which then reads ",GET,) ".
TEST(DownloaderHttpTools, ReadStringFromAClosedPortLogsOneLine) {
    TestSupport::ClosedPort closed;
    ConsoleCapture console;
    const std::string url = closed.Url("/Version.txt");
    EXPECT_EQ(HttpTools::HttpReadString(url, "GET", ""), std::nullopt);
    auto errors = console.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("HttpReadString(" + url + ",GET,) ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("Cannot connect"), std::string::npos) << errors[0];
}

// A body that ends early yields no value, not the part that arrived: the dropped case receives
// 5000 of 20000 bytes and still returns nothing. Unlike the string read, this one hands out gzip
// data as it was sent.
TEST(DownloaderHttpTools, ReadBytesIsRawAndNeverShort) {
    const std::string file = TestSupport::PatternBytes(20000, 5);
    struct Case {
        const char* name;
        Fault fault;
        std::optional<std::vector<std::uint8_t>> expected;
    } cases[] = {
        {"whole", Fault::Normal(), AsBytes(file)},
        {"slow pieces", Fault::Trickle(4096, std::chrono::milliseconds(1)), AsBytes(file)},
        {"gzip not decoded", Fault::Gzip(), AsBytes(TestSupport::GzipCompress(file))},
        {"announced longer than sent", Fault::LongContentLength(100), std::nullopt},
        {"dropped", Fault::DropAfter(5000), std::nullopt},
        {"404", Fault::NotFound(), std::nullopt},
    };
    FaultServer server;
    server.AddFile("/b.bin", file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault(c.fault);
        ConsoleCapture console;
        const std::string url = server.Url("/b.bin");
        auto got = HttpTools::HttpReadBytes(url, "GET", "");
        // Stops the test when just one of the two has a value, so expected can be dereferenced
        // below whenever got holds something.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            // Compared inside EXPECT_TRUE so that a failure prints the size and not 20000 numbers.
            EXPECT_TRUE(*got == *c.expected) << "size " << got->size();
            EXPECT_EQ(console.Count(), 0u);
        } else {
            auto errors = console.Errors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].rfind("HttpReadBytes(" + url + ",GET,) ", 0), 0u) << errors[0];
        }
    }
}

// With no announced length there is nothing to compare the received size with, so the end of the
// stream decides. Both writes must come back joined, seven bytes in all.
TEST(DownloaderHttpTools, ReadBytesWithoutAnnouncedLengthReadsToTheEnd) {
    // A chunked answer announces no length: the read goes on until the stream ends.
    Tools::HttpServer server([](const Tools::HttpRequest&, Tools::HttpResponse& rs) {
        rs.SetChunked(true);
        rs.Write("abc");
        rs.Write("defg");
    });
    server.Start();
    auto got = HttpTools::HttpReadBytes(server.Url("/c"), "GET", "");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, AsBytes("abcdefg"));

    // Method and content type reach the server.
    Tools::HttpServer echo([](const Tools::HttpRequest& rq, Tools::HttpResponse& rs) {
        // The echo answers with the method and the content type, or a dash when that header is
        // absent, so a dropped argument shows in the returned text.
        const std::string* type = rq.Header("Content-Type");
        rs.Send(200, rq.method + " " + (type ? *type : "-"));
    });
    echo.Start();
    EXPECT_EQ(HttpTools::HttpReadString(echo.Url("/e"), "POST", "application/json"), "POST application/json");
    EXPECT_EQ(HttpTools::HttpReadBytes(echo.Url("/e"), "PUT", "text/plain"), AsBytes("PUT text/plain"));
}

}  // namespace
