// `serve`: a content folder over HTTP/1.1 on an ephemeral loopback port. The
// wire is checked byte for byte with a raw TCP client, so nothing normalises the
// request targets on the way.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/content/Process.h"
#include "tests/support/RawHttp.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentServer.h"

namespace fs = std::filesystem;
using TestSupport::RawConnection;
using TestSupport::RawResponse;
using TestSupport::TempDir;
using Tools::Content::ContentServer;

namespace {

// The fixed seed gives the same bytes on each run, so a range that fails can be reproduced. The
// cast keeps the low byte of each generator value, so the content covers zero bytes and line
// breaks as well as text.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Builds the folder tree first and starts the server last, so requests meet the finished tree.
// Members are destroyed in reverse order, which stops the server before `dir` goes away; keep
// `server` declared below `dir`.
struct Served {
    TempDir dir{"ember-serve"};
    // 300 * 1024 + 17 is 307217 bytes. The extra 17 keeps the size off a round block boundary, so
    // the last piece is a short one.
    std::string big = RandomBytes(300 * 1024 + 17, 3);  // several write pieces
    std::string text = "1.0.0";
    std::unique_ptr<ContentServer> server;

    Served() {
        // Sits beside `root`, not in it, so a request can reach it only by leaving the served
        // folder. The traversal test searches response bodies for this exact text.
        dir.Write("secret.txt", "outside the served folder");
        dir.Write("root/game/x/Version.txt", text);
        dir.Write("root/game/x/ui/主城.ab", big);
        dir.Write("root/empty.bin", "");
        dir.Write("root/a b.txt", "space");
        fs::create_directories(dir / "root/folder");
        // The three links cover both outcomes: `link-out.txt` resolves outside `root` and must be
        // refused, `link-in.txt` resolves inside and must be served, and `up` is a folder link to
        // the parent, through which the secret would be one step away.
        fs::create_symlink(dir / "secret.txt", dir / "root/link-out.txt");
        fs::create_symlink(dir / "root/game/x/Version.txt", dir / "root/link-in.txt");
        fs::create_directory_symlink(dir.Path(), dir / "root/up");
        server = std::make_unique<ContentServer>(dir / "root");
        server->Start();
    }

    // Opens a new connection per request and sends the target as given, so escapes and dot
    // segments arrive unchanged. Each line in `headers` must bring its own "\r\n", because the
    // blank line that ends the head is appended directly after it.
    RawResponse Request(const std::string& method, const std::string& target,
                        const std::string& headers = "") {
        RawConnection c(server->Port());
        c.Send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
               "\r\n");
        // A HEAD response announces a length but carries no body, so the reader has to be told, or
        // it would wait for bytes that do not come.
        auto r = c.ReadResponse(method == "HEAD");
        EXPECT_TRUE(r.has_value()) << method << " " << target;
        // The failure is already recorded above; the empty response lets the caller's checks run
        // on without dereferencing an empty optional.
        return r ? *r : RawResponse{};
    }
};

std::string H(const RawResponse& r, const char* name) {
    const std::string* v = r.Header(name);
    return v ? *v : std::string("<none>");
}

}  // namespace

TEST(ContentServe, GetAndHeadSendTheFileAndItsLength) {
    Served s;
    struct Case {
        const char* target;
        const std::string* body;
        const char* type;
    };
    // Named variables because the table stores pointers to the bodies; they must outlive the loop.
    const std::string space = "space", empty;
    // Beyond plain files, the rows cover UTF-8 percent escapes (%E4%B8%BB%E5%9F%8E is 主城), an
    // escaped space, a zero-length file, a doubled slash with a query string, and a link that
    // stays inside the folder.
    const Case cases[] = {
        {"/game/x/Version.txt", &s.text, "text/plain; charset=utf-8"},
        {"/game/x/ui/%E4%B8%BB%E5%9F%8E.ab", &s.big, "application/octet-stream"},
        {"/a%20b.txt", &space, "text/plain; charset=utf-8"},
        {"/empty.bin", &empty, "application/octet-stream"},
        {"/game//x/Version.txt?v=3", &s.text, "text/plain; charset=utf-8"},
        {"/link-in.txt", &s.text, "text/plain; charset=utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto get = s.Request("GET", c.target);
        EXPECT_EQ(get.status, 200);
        EXPECT_TRUE(get.complete);
        EXPECT_EQ(get.body, *c.body);
        EXPECT_EQ(H(get, "Content-Length"), std::to_string(c.body->size()));
        EXPECT_EQ(H(get, "Content-Type"), c.type);
        EXPECT_EQ(H(get, "Accept-Ranges"), "bytes");

        // HEAD must report the same length as GET although its own body is empty.
        auto head = s.Request("HEAD", c.target);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.body, "");
        EXPECT_EQ(H(head, "Content-Length"), std::to_string(c.body->size()));
    }
}

TEST(ContentServe, SingleByteRanges) {
    Served s;
    const std::uint64_t size = s.big.size();
    // The part of Content-Range after the range itself, here "/307217".
    const std::string total = "/" + std::to_string(size);
    struct Case {
        std::string range;
        int status;
        // The slice of `big` that the body must equal; `count` is also the expected
        // Content-Length.
        std::uint64_t first, count;  // for 206 and 200
        std::string contentRange;
    };
    // With 307217 bytes, "bytes=-5" means 307212-307216, and "bytes=10-99999999" is cut at the
    // last byte, leaving 307207 bytes. A start equal to the size is the first one past the end, so
    // it gives 416, while size - 1 still yields one byte.
    const std::vector<Case> cases = {
        {"bytes=0-9", 206, 0, 10, "bytes 0-9" + total},
        {"bytes=65530-65545", 206, 65530, 16, "bytes 65530-65545" + total},  // across a write piece
        {"bytes=1000-", 206, 1000, size - 1000, "bytes 1000-" + std::to_string(size - 1) + total},
        {"bytes=-5", 206, size - 5, 5,
         "bytes " + std::to_string(size - 5) + "-" + std::to_string(size - 1) + total},
        {"bytes=10-99999999", 206, 10, size - 10, "bytes 10-" + std::to_string(size - 1) + total},
        {"bytes=" + std::to_string(size - 1) + "-", 206, size - 1, 1,
         "bytes " + std::to_string(size - 1) + "-" + std::to_string(size - 1) + total},
        {"bytes=" + std::to_string(size) + "-", 416, 0, 0, "bytes */" + std::to_string(size)},
        {"bytes=" + std::to_string(size + 100) + "-" + std::to_string(size + 200), 416, 0, 0,
         "bytes */" + std::to_string(size)},
        {"bytes=0-1,5-9", 200, 0, size, "<none>"},  // several ranges: the whole file
        {"bytes=9-2", 200, 0, size, "<none>"},      // malformed: ignored
        {"items=0-9", 200, 0, size, "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        for (const char* method : {"GET", "HEAD"}) {
            auto r = s.Request(method, "/game/x/ui/%E4%B8%BB%E5%9F%8E.ab", "Range: " + c.range + "\r\n");
            EXPECT_EQ(r.status, c.status) << method;
            EXPECT_EQ(H(r, "Content-Range"), c.contentRange) << method;
            EXPECT_EQ(H(r, "Content-Length"), std::to_string(c.count)) << method;
            // For the 416 rows first and count are 0, so this also checks that the error carries
            // no body.
            if (std::string(method) == "GET")
                EXPECT_EQ(r.body, s.big.substr(c.first, c.count));
            else
                EXPECT_EQ(r.body, "");
        }
    }
    // An empty file has no byte 0, so even the widest open range cannot be met and the reported
    // size is 0.
    auto emptyRange = s.Request("GET", "/empty.bin", "Range: bytes=0-\r\n");
    EXPECT_EQ(emptyRange.status, 416);
    EXPECT_EQ(H(emptyRange, "Content-Range"), "bytes */0");
}

TEST(ContentServe, MissingFilesFoldersAndOtherMethods) {
    Served s;
    struct Case {
        const char* method;
        const char* target;
        int status;
    };
    // Folders answer 404 with or without the trailing slash, and so does the root itself: there is
    // no listing and no index page.
    const Case cases[] = {
        {"GET", "/game/x/missing.ab", 404},
        {"HEAD", "/game/x/missing.ab", 404},
        {"GET", "/folder", 404},
        {"GET", "/folder/", 404},
        {"GET", "/", 404},
        {"POST", "/game/x/Version.txt", 405},
        {"DELETE", "/empty.bin", 405},
    };
    for (const auto& c : cases) {
        auto r = s.Request(c.method, c.target);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
        // A 405 has to name the methods that would work.
        if (c.status == 405) {
            EXPECT_EQ(H(r, "Allow"), "GET, HEAD");
        }
    }
    // The refused DELETE must also have left the file in place; the status alone would not show
    // that.
    EXPECT_TRUE(fs::exists(s.dir / "root/empty.bin"));
}

TEST(ContentServe, NothingOutsideTheFolderIsServed) {
    Served s;
    // The escapes hide dots (%2e), slashes (%2f) and backslashes (%5c), so "/%2e%2e%2fsecret.txt"
    // turns into "/../secret.txt" only after decoding. "/./game/x/Version.txt" would stay inside
    // the folder and is still expected to be refused, so dot segments are rejected rather than
    // resolved.
    const char* targets[] = {
        "/../secret.txt",
        "/game/../../secret.txt",
        "/game/x/../../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E/secret.txt",
        "/game/%2e%2e/%2e%2e/secret.txt",
        "/%2e%2e%2fsecret.txt",
        "/game/..%2F..%2Fsecret.txt",
        "/.%2e/secret.txt",
        "/..%5csecret.txt",
        "/game\\..\\..\\secret.txt",
        "/./game/x/Version.txt",
        "/link-out.txt",
        "/up/secret.txt",
    };
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        auto r = s.Request("GET", target);
        EXPECT_EQ(r.status, 403);
        // Checked apart from the status, so a refusal that still carried the file's text would
        // fail.
        EXPECT_EQ(r.body.find("outside the served folder"), std::string::npos);
    }
    // A malformed escape never reaches the folder either.
    auto bad = s.Request("GET", "/%zz/secret.txt");
    // 400 rather than 403: "%zz" is no hex escape, so the request itself is at fault.
    EXPECT_EQ(bad.status, 400);
}

TEST(ContentServe, KeepAliveServesSeveralRequestsOnOneConnection) {
    Served s;
    RawConnection c(s.server->Port());
    for (int i = 0; i < 3; ++i) {
        // Without "Connection: close" an HTTP/1.1 connection stays open. Each round asks for a
        // different suffix ("1.0.0", ".0.0", "0.0"), so a reply left over from an earlier round
        // would not match.
        ASSERT_TRUE(c.Send("GET /game/x/Version.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=" +
                           std::to_string(i) + "-\r\n\r\n"));
        auto r = c.ReadResponse();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 206);
        EXPECT_EQ(r->body, s.text.substr(i));
    }
}

TEST(ContentServe, ToolPrintsItsAddressAndStopsCleanlyOnSignals) {
    // Each signal gets its own folder and child, since the child is gone after the first one.
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        dir.Write("root/Version.txt", "1.0.0");
        const std::string root = (dir / "root").string();
        // Port 0 lets the system choose a free port; the test learns the number from the line the
        // tool prints.
        ContentTest::Child child({"serve", root, "--port", "0"});
        const std::string line = child.ReadLine();
        const std::string prefix = "serving " + root + " on http://127.0.0.1:";
        // An ASSERT because the parsing below depends on it: `stoi` reads the digits right after
        // the prefix and stops at the closing slash.
        ASSERT_EQ(line.substr(0, prefix.size()), prefix) << line;
        ASSERT_EQ(line.back(), '/');
        const int port = std::stoi(line.substr(prefix.size()));
        ASSERT_GT(port, 0);
        ASSERT_LT(port, 65536);

        RawConnection c(static_cast<std::uint16_t>(port));
        c.Send("GET /Version.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        auto r = c.ReadResponse();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "1.0.0");
        // The log line holds method, target, status and body length; "1.0.0" is 5 bytes.
        EXPECT_EQ(child.ReadLine(), "GET /Version.txt 200 5");

        // An idle kept-alive connection must not hold the exit up.
        child.Signal(signal);
        // A child killed by the signal would give -1 here, so 0 shows that the tool caught it and
        // exited by itself.
        EXPECT_EQ(child.Wait(), 0);
        // Text written before the exit stays in the pipe, so it can still be read after the wait.
        EXPECT_NE(child.ReadRest().find("stopped"), std::string::npos);
        EXPECT_TRUE(c.ClosedByPeer());
    }
}

TEST(ContentServe, ToolRefusesAMissingFolderAndABusyPort) {
    TempDir dir;
    auto missing = ContentTest::Run({"serve", (dir / "nothing").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("not a folder"), std::string::npos) << missing.err;

    // An in-process server holds the port. The folder passed to the child exists, which leaves the
    // port as the reason for the failure.
    ContentServer busy(dir.Path());
    busy.Start();
    auto taken = ContentTest::Run({"serve", dir.Path().string(), "--port", std::to_string(busy.Port())});
    EXPECT_EQ(taken.status, 1);
    EXPECT_NE(taken.err.find("cannot listen"), std::string::npos) << taken.err;
}
