// Engine web requests against loopback servers: results, headers, handlers,
// progress, time-outs, and the ways of waiting for a request.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/core/Task.h"
#include "engine/web/WebRequest.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FaultServer.h"
#include "tests/support/FrameDriver.h"
#include "tests/support/TempDir.h"

using Engine::DownloadHandlerFile;
using Engine::WebRequest;
using Engine::WebRequestResult;
using TestSupport::Fault;
using TestSupport::FaultServer;
using TestSupport::ReadFileBytes;

namespace {

using namespace std::chrono_literals;

// Waits on the network (not on game time) until the request is done.
void SendAndWait(WebRequest& rq) {
    rq.SendWebRequest();
    // The 20 seconds are real time, so a hung transfer fails the test instead of blocking the run.
    // A fatal assertion leaves only this helper: the calling test goes on, so its own checks on
    // the request still run and may fail as well.
    ASSERT_TRUE(WebRequest::PumpUntilDone(rq, 20s)) << "request did not finish: " << rq.Url();
}

// gtest builds a new fixture for each test, so faults, files and recorded requests on the server
// do not carry over. The static count of active requests does, which is why TearDown demands zero:
// a request left running could be pumped along with those of the next test.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 10000 bytes are relied on below: the HEAD case expects the length "10000", and the
        // resume offset 4000 and the stall at 2000 bytes must lie inside the file.
        file = TestSupport::PatternBytes(10000, 11);
        server.AddFile("/data/f.bin", file);
        server.AddFile("/t.txt", "hello text");
    }
    void TearDown() override { EXPECT_EQ(WebRequest::ActiveCount(), 0u); }
    FaultServer server;
    std::string file;
};

TEST_F(WebRequestTest, GetIntoMemoryWithHeadersAndCompletion) {
    auto rq = WebRequest::Get(server.Url("/data/f.bin"));
    rq->SetRequestHeader("X-Client", "ember");
    rq->SetRequestHeader("x-client", "ember-2");  // same name, replaced
    int completed = 0, finished = 0;
    rq->Completed().Subscribe([&](Engine::AsyncOperation& op) {
        ++completed;
        EXPECT_TRUE(op.IsDone());
    });
    rq->OnFinished().Subscribe([&](WebRequest& r) {
        ++finished;
        EXPECT_EQ(r.Result(), WebRequestResult::Success);
        EXPECT_EQ(completed, 1);  // the operation's event first
    });
    EXPECT_FALSE(rq->IsSent());
    SendAndWait(*rq);
    EXPECT_EQ(rq->Result(), WebRequestResult::Success);
    EXPECT_FALSE(rq->IsHttpError());
    EXPECT_FALSE(rq->IsNetworkError());
    EXPECT_EQ(rq->Error(), "");
    EXPECT_EQ(rq->ResponseCode(), 200);
    EXPECT_TRUE(rq->Data() == file);
    EXPECT_EQ(rq->DownloadedBytes(), file.size());
    EXPECT_EQ(rq->ExpectedBytes(), file.size());
    EXPECT_FLOAT_EQ(rq->DownloadProgress(), 1.0f);
    // Response header lookup ignores case: the name is asked for in lower case here and in mixed
    // case on the next line. A header that was not sent gives nullopt, not an empty string.
    EXPECT_EQ(rq->GetResponseHeader("content-type"), "application/octet-stream");
    EXPECT_EQ(rq->GetResponseHeader("Content-Length"), std::to_string(file.size()));
    EXPECT_EQ(rq->GetResponseHeader("X-Nothing"), std::nullopt);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(finished, 1);
    // A subscriber that comes late is called at once.
    int late = 0;
    rq->OnCompleted([&](Engine::AsyncOperation&) { ++late; });
    EXPECT_EQ(late, 1);

    auto seen = server.RequestsFor("/data/f.bin");
    // Fatal, because seen[0] below would read past the end of an empty vector. One entry also
    // shows that the request went out once, without a retry.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    ASSERT_NE(seen[0].Header("X-Client"), nullptr);
    EXPECT_EQ(*seen[0].Header("X-Client"), "ember-2");
    EXPECT_FALSE(seen[0].HasHeader("Accept-Encoding"));
}

TEST_F(WebRequestTest, EncodedBodiesArriveAsSent) {
    // Engine requests offer no encodings and decode none: a server that
    // compresses anyway delivers exactly its compressed bytes.
    server.SetFault(Fault::Gzip());
    auto rq = WebRequest::Get(server.Url("/data/f.bin"));
    SendAndWait(*rq);
    ASSERT_EQ(rq->Result(), WebRequestResult::Success) << rq->Error();
    EXPECT_EQ(rq->GetResponseHeader("Content-Encoding"), "gzip");
    // The expected bytes come from compressing the same file again, so GzipCompress has to give
    // equal output for equal input. The byte count on the next line is the compressed size, not
    // 10000.
    EXPECT_TRUE(rq->Data() == TestSupport::GzipCompress(file));
    EXPECT_EQ(rq->DownloadedBytes(), rq->Data().size());
}

TEST_F(WebRequestTest, HeadGivesHeadersOnly) {
    struct Case {
        Fault fault;
        std::optional<std::string> length;
    } cases[] = {{Fault::Normal(), "10000"}, {Fault::NoContentLengthOnHead(), std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(TestSupport::FaultName(c.fault.kind));
        server.SetFault(c.fault);
        auto rq = WebRequest::Head(server.Url("/data/f.bin"));
        SendAndWait(*rq);
        EXPECT_EQ(rq->Result(), WebRequestResult::Success);
        EXPECT_EQ(rq->ResponseCode(), 200);
        EXPECT_EQ(rq->GetResponseHeader("Content-Length"), c.length);
        // The length announced in the first case must not be taken as a promise of a body: a
        // client that waited for those 10000 bytes would run into the time limit of SendAndWait.
        EXPECT_EQ(rq->DownloadedBytes(), 0u);
        EXPECT_EQ(rq->Data(), "");
    }
    // Both requests are recorded under HEAD, one for each case, so a change of fault between them
    // does not clear the record. A client that fetched the headers with GET would leave this list
    // empty.
    auto heads = server.RequestsFor("/data/f.bin", "HEAD");
    EXPECT_EQ(heads.size(), 2u);
}

// One row of the failure table: the fault the server plays, the limits set on the request, and
// what the request must report. errorPart is only searched for within Error(), so the full message
// may hold more, such as the URL.
struct OutcomeCase {
    const char* name;
    Fault fault;
    std::chrono::milliseconds timeout;
    int lowSpeedSeconds;  // 0: no low-speed limit
    WebRequestResult result;
    long status;
    const char* errorPart;
    bool timedOut;
};

TEST_F(WebRequestTest, HttpErrorsAreKeptApartFromNetworkErrors) {
    // A ConnectionError can carry the status 200: the headers arrived before the body broke off,
    // so the response code alone does not tell success. In the two stall rows the limits of 300 ms
    // and 1 s end the request long before the 60 s stall or the 20 s of SendAndWait are over.
    const OutcomeCase cases[] = {
        {"404", Fault::NotFound(), 0ms, 0, WebRequestResult::ProtocolError, 404, "404 Not Found", false},
        {"500", Fault::ServerErrorFirst(9), 0ms, 0, WebRequestResult::ProtocolError, 500, "500", false},
        {"short body", Fault::LongContentLength(500), 0ms, 0, WebRequestResult::ConnectionError, 200,
         "Response body ended early", false},
        {"dropped", Fault::DropAfter(4000), 0ms, 0, WebRequestResult::ConnectionError, 200,
         "Response body ended early", false},
        {"stall past the time-out", Fault::Stall(1000, 60s), 300ms, 0, WebRequestResult::ConnectionError, 200,
         "Request timeout", true},
        {"stall below the low-speed limit", Fault::Stall(0, 60s), 0ms, 1, WebRequestResult::ConnectionError,
         200, "Transfer stalled", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault(c.fault);
        auto rq = WebRequest::Get(server.Url("/data/f.bin"));
        if (c.timeout.count() > 0) rq->SetTimeout(c.timeout);
        if (c.lowSpeedSeconds > 0) rq->SetLowSpeedLimit(1, c.lowSpeedSeconds);
        SendAndWait(*rq);
        EXPECT_EQ(rq->Result(), c.result) << Engine::WebRequestResultName(rq->Result()) << " " << rq->Error();
        EXPECT_EQ(rq->IsHttpError(), c.result == WebRequestResult::ProtocolError);
        EXPECT_EQ(rq->IsNetworkError(), c.result == WebRequestResult::ConnectionError);
        EXPECT_EQ(rq->ResponseCode(), c.status);
        EXPECT_NE(rq->Error().find(c.errorPart), std::string::npos) << rq->Error();
        EXPECT_NE(rq->Error().find(rq->Url()), std::string::npos) << rq->Error();
        EXPECT_EQ(rq->TimedOut(), c.timedOut);
        EXPECT_TRUE(rq->IsDone());
        if (c.result == WebRequestResult::ProtocolError) {
            EXPECT_EQ(rq->TransportCode(), 0);
            EXPECT_FALSE(rq->Data().empty());  // the error page is kept in the buffer
        }
    }
}

TEST_F(WebRequestTest, ClosedPortIsANetworkErrorWithoutStatus) {
    TestSupport::ClosedPort closed;
    auto rq = WebRequest::Get(closed.Url("/x"));
    SendAndWait(*rq);
    EXPECT_EQ(rq->Result(), WebRequestResult::ConnectionError);
    EXPECT_TRUE(rq->IsNetworkError());
    EXPECT_FALSE(rq->IsHttpError());
    // No response came, so there is no status to report. The 0 keeps this case apart from a
    // connection that broke after a 200 had arrived.
    EXPECT_EQ(rq->ResponseCode(), 0);
    EXPECT_NE(rq->Error().find("Cannot connect to destination host"), std::string::npos) << rq->Error();
    EXPECT_NE(rq->Error().find(closed.Url("/x")), std::string::npos) << rq->Error();

    // A malformed URL does not make Get or SendWebRequest throw. It goes through the same send and
    // wait and ends as a ConnectionError, so callers can handle it like other failed requests.
    auto bad = WebRequest::Get("not a url");
    SendAndWait(*bad);
    EXPECT_EQ(bad->Result(), WebRequestResult::ConnectionError);
}

TEST_F(WebRequestTest, FileHandlerStreamsAndNeverWritesErrorPages) {
    TestSupport::TempDir dir;
    const auto path = dir / "sub/f.bin";  // the folder is made on demand

    auto ok = WebRequest::Get(server.Url("/data/f.bin"));
    // The handler is set before sending and belongs to the request from then on; it is reached
    // again through DownloadHandlerAs.
    ok->SetDownloadHandler(std::make_unique<DownloadHandlerFile>(path));
    SendAndWait(*ok);
    ASSERT_EQ(ok->Result(), WebRequestResult::Success) << ok->Error();
    EXPECT_TRUE(ReadFileBytes(path) == file);
    EXPECT_EQ(ok->Data(), "");  // nothing kept in memory
    EXPECT_EQ(ok->DownloadHandlerAs<DownloadHandlerFile>()->FileLength(), file.size());

    // An error status leaves the existing file alone and keeps the page apart.
    dir.Write("sub/f.bin", "previous");
    server.SetFault(Fault::NotFound());
    auto missing = WebRequest::Get(server.Url("/data/f.bin"));
    missing->SetDownloadHandler(std::make_unique<DownloadHandlerFile>(path));
    SendAndWait(*missing);
    EXPECT_EQ(missing->Result(), WebRequestResult::ProtocolError);
    EXPECT_EQ(ReadFileBytes(path), "previous");
    EXPECT_EQ(missing->ErrorBody(), "not found\n");

    // Nor is a file created for an error status.
    auto fresh = WebRequest::Get(server.Url("/data/f.bin"));
    fresh->SetDownloadHandler(std::make_unique<DownloadHandlerFile>(dir / "never.bin"));
    SendAndWait(*fresh);
    EXPECT_FALSE(std::filesystem::exists(dir / "never.bin"));
}

struct ResumeCase {
    const char* name;
    Fault fault;
    std::size_t held;  // bytes of the file already on disk
    WebRequestResult result;
    // True when the server answered with the whole file and the handler went back to the start
    // although it was given a larger offset.
    bool restarted;
    bool fileComplete;  // else: unchanged
};

TEST_F(WebRequestTest, FileHandlerResumesOnlyFromTheRightPlace) {
    const ResumeCase cases[] = {
        {"206 from the offset", Fault::Normal(), 4000, WebRequestResult::Success, false, true},
        {"200 restarts from the start", Fault::IgnoreRange(), 4000, WebRequestResult::Success, true, true},
        {"206 from elsewhere is refused", Fault::WrongContentRange(0), 4000,
         WebRequestResult::DataProcessingError, false, false},
        {"416 is an error and keeps the file", Fault::RangeNotSatisfiable(), 4000,
         WebRequestResult::ProtocolError, false, false},
        {"offset zero is a plain download", Fault::Normal(), 0, WebRequestResult::Success, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        // Hold the right first bytes plus some stale bytes past the offset.
        const std::string held = file.substr(0, c.held) + "STALE";
        // For an offset of 4000 the disk holds 4005 bytes. A finished resume must write from 4000
        // on, over the five stale bytes, to end with 10000 bytes equal to the file. At offset 0
        // the file is just "STALE" and has to be replaced.
        const auto path = dir.Write("f.bin.temp", held);
        server.SetFault(c.fault);
        auto rq = WebRequest::Get(server.Url("/data/f.bin"));
        // The offset is given twice, to the server in the header ("bytes=4000-") and to the
        // handler below, and both must agree, since an answer from another place is refused.
        // Offset 0 sends no Range header at all.
        if (c.held > 0) rq->SetRequestHeader("Range", "bytes=" + std::to_string(c.held) + "-");
        rq->SetDownloadHandler(std::make_unique<DownloadHandlerFile>(path, c.held));
        SendAndWait(*rq);
        EXPECT_EQ(rq->Result(), c.result) << rq->Error();
        auto* handler = rq->DownloadHandlerAs<DownloadHandlerFile>();
        EXPECT_EQ(handler->RestartedFromStart(), c.restarted);
        std::string now = ReadFileBytes(path);
        if (c.fileComplete) {
            EXPECT_TRUE(now == file) << "file size " << now.size();
        } else {
            // Compared with all 4005 bytes, stale tail included: a refused answer must not even
            // cut the file at the offset.
            EXPECT_EQ(now, held);
        }
    }
}

TEST_F(WebRequestTest, ProgressIsSeenMidTransfer) {
    server.SetFault(Fault::Trickle(1000, 5ms));
    auto rq = WebRequest::Get(server.Url("/data/f.bin"));
    rq->SendWebRequest();
    std::vector<float> seen;
    std::vector<std::uint64_t> bytes;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // The loop pumps in small steps instead of calling SendAndWait, so that it can take a sample
    // after each one. The deadline keeps a broken transfer from looping for ever.
    while (!rq->IsDone() && std::chrono::steady_clock::now() < deadline) {
        WebRequest::PumpAll(5ms);
        seen.push_back(rq->DownloadProgress());
        bytes.push_back(rq->DownloadedBytes());
    }
    ASSERT_TRUE(rq->IsDone());
    EXPECT_EQ(rq->Result(), WebRequestResult::Success);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end()));
    // The band from 0.05 to 0.95 leaves out values near the ends, so a jump from 0 straight to 1
    // fails, while the exact size of the steps does not matter.
    bool midway = std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0.05f && p < 0.95f; });
    EXPECT_TRUE(midway) << "no progress value between the ends";
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
}

TEST_F(WebRequestTest, PostSendsBodyAndContentType) {
    // The echo server puts method, content type and body into one answer, split by "|", so a
    // single comparison checks all three. A missing Content-Type would show as "-".
    Tools::HttpServer echo([](const Tools::HttpRequest& rq, Tools::HttpResponse& rs) {
        const std::string* type = rq.Header("Content-Type");
        rs.Send(201, rq.method + "|" + (type ? *type : "-") + "|" + rq.body);
    });
    echo.Start();
    const std::string big(100000, 'e');  // large enough that a client would ask to continue
    struct Case {
        std::shared_ptr<WebRequest> rq;
        std::string expected;
    } cases[] = {
        {WebRequest::Post(echo.Url("/r"), "a=1&b=2"), "POST|application/x-www-form-urlencoded|a=1&b=2"},
        {WebRequest::Post(echo.Url("/r"), "{}", "application/json"), "POST|application/json|{}"},
        {WebRequest::Post(echo.Url("/r"), big, "text/plain"), "POST|text/plain|" + big},
    };
    for (auto& c : cases) {
        SendAndWait(*c.rq);
        EXPECT_EQ(c.rq->Result(), WebRequestResult::Success) << c.rq->Error();
        EXPECT_EQ(c.rq->ResponseCode(), 201);
        EXPECT_TRUE(c.rq->Text() == c.expected);
        // What follows the last "|" is the body, so this is its length. For
        // "POST|application/json|{}" the size is 24 and the last bar is at 21: 24 - 21 - 1 = 2. It
        // works because no body here contains a bar.
        EXPECT_EQ(c.rq->UploadedBytes(), c.expected.size() - c.expected.rfind('|') - 1);
    }
}

TEST_F(WebRequestTest, RedirectsAreFollowedToTheFinalAnswer) {
    // The lambda holds the fixture's server by reference, which works because hop is local to the
    // test and is destroyed before the fixture.
    Tools::HttpServer hop([&](const Tools::HttpRequest& rq, Tools::HttpResponse& rs) {
        rs.SetHeader("Location", server.Url("/t.txt"));
        rs.Send(302, "moved " + rq.path);
    });
    hop.Start();
    auto rq = WebRequest::Get(hop.Url("/old"));
    SendAndWait(*rq);
    EXPECT_EQ(rq->Result(), WebRequestResult::Success) << rq->Error();
    EXPECT_EQ(rq->ResponseCode(), 200);
    EXPECT_EQ(rq->Text(), "hello text");

    auto noFollow = WebRequest::Get(hop.Url("/old"));
    // With a limit of 0 the 302 itself becomes the answer, body included.
    noFollow->SetRedirectLimit(0);
    SendAndWait(*noFollow);
    EXPECT_EQ(noFollow->ResponseCode(), 302);
    EXPECT_EQ(noFollow->Text(), "moved /old");
}

TEST_F(WebRequestTest, AbortEndsTheTransferAndCanRemoveTheFile) {
    TestSupport::TempDir dir;
    server.SetFault(Fault::Stall(2000, 60s));
    auto rq = WebRequest::Get(server.Url("/data/f.bin"));
    auto handler = std::make_unique<DownloadHandlerFile>(dir / "part.bin");
    handler->SetRemoveFileOnAbort(true);
    rq->SetDownloadHandler(std::move(handler));
    int finished = 0;
    rq->OnFinished().Subscribe([&](WebRequest&) { ++finished; });
    rq->SendWebRequest();
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // Pumps until the bytes that come before the stall have arrived. The server then goes quiet,
    // so the abort below hits a transfer that is still under way.
    while (rq->DownloadedBytes() < 2000 && std::chrono::steady_clock::now() < deadline)
        WebRequest::PumpAll(5ms);
    ASSERT_EQ(rq->DownloadedBytes(), 2000u);
    // Without this check the later one could pass simply because the file had not been created
    // yet.
    EXPECT_TRUE(std::filesystem::exists(dir / "part.bin"));
    EXPECT_EQ(WebRequest::ActiveCount(), 1u);
    rq->Abort();
    // No pump runs between Abort and these checks, so Abort itself must set the result, remove the
    // file and take the request off the active list.
    EXPECT_TRUE(rq->IsDone());
    EXPECT_EQ(rq->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(rq->Error().find("Request aborted"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "part.bin"));
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
    rq->Abort();  // no effect once done
    WebRequest::PumpAll();
    EXPECT_EQ(finished, 1);
    rq->Dispose();
    EXPECT_TRUE(rq->IsDisposed());
    EXPECT_EQ(rq->GetDownloadHandler(), nullptr);
}

TEST_F(WebRequestTest, MisuseIsRefused) {
    auto rq = WebRequest::Get(server.Url("/t.txt"));
    // A line break in a value would end the header and start a new one, here "Injected: 1", and a
    // colon in a name would shift the place where the value starts. Both are refused when set, and
    // the request can still be sent afterwards.
    EXPECT_THROW(rq->SetRequestHeader("X-Bad", "a\r\nInjected: 1"), std::invalid_argument);
    EXPECT_THROW(rq->SetRequestHeader("Bad:Name", "v"), std::invalid_argument);
    SendAndWait(*rq);
    // From sending on the request is fixed. A second send or a late change is a mistake in the
    // calling code, hence a logic_error and not a failed result.
    EXPECT_THROW(rq->SendWebRequest(), std::logic_error);
    EXPECT_THROW(rq->SetRequestHeader("X-Late", "1"), std::logic_error);
    EXPECT_THROW(rq->SetTimeout(5), std::logic_error);
    auto disposed = WebRequest::Get(server.Url("/t.txt"));
    disposed->Dispose();
    EXPECT_THROW(disposed->SendWebRequest(), std::logic_error);
}

TEST_F(WebRequestTest, ManyRequestsShareThePump) {
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int i = 0; i < 24; ++i) {
        std::string path = "/many/" + std::to_string(i);
        // Size and seed both depend on i (1000 bytes for 0, 1851 for 23), so a body delivered to
        // the wrong request shows up as a difference.
        server.AddFile(path, TestSupport::PatternBytes(1000 + i * 37, i));
        requests.push_back(WebRequest::Get(server.Url(path)));
        requests.back()->SendWebRequest();
    }
    // All 24 count as active although nothing has been pumped yet: sending registers a request at
    // once, and completion waits for the pump.
    EXPECT_EQ(WebRequest::ActiveCount(), requests.size());
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (WebRequest::ActiveCount() > 0 && std::chrono::steady_clock::now() < deadline)
        WebRequest::PumpAll(10ms);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i]->Result(), WebRequestResult::Success);
        EXPECT_TRUE(requests[i]->Data() == TestSupport::PatternBytes(1000 + i * 37, i));
    }
}

// ---------------------------------------------------------------------------
// Waiting through the runtime: the pump runs in each frame's early update.

Engine::Routine FetchRoutine(std::shared_ptr<WebRequest> rq, std::string* text) {
    // The routine's own shared_ptr keeps the request alive while it is suspended. The text is read
    // only after the await, when the body is complete, and the string it goes to must outlive the
    // routine.
    co_await rq->SendWebRequest();
    *text = rq->Text();
}

// Steps frames of fixed game time until `done`; only the network decides how many.
bool StepUntil(Engine::Runtime& runtime, const std::function<bool()>& done, int* frames = nullptr) {
    return TestSupport::StepUntil(runtime, done, 20s, frames);
}

// The URL is taken by value because the coroutine can outlive the call: a reference to the
// caller's temporary would dangle after a suspension.
Engine::Task<std::string> FetchTask(std::string url) {
    auto rq = WebRequest::Get(std::move(url));
    // An HTTP error does not throw out of the await: the missing file below still reaches the
    // co_return and gives "404:not found\n".
    co_await rq->SendAsync();
    co_return std::to_string(rq->ResponseCode()) + ":" + rq->Text();
}

TEST_F(WebRequestTest, RuntimeFramesPumpRequestsForRoutinesAndTasks) {
    Engine::Runtime runtime;
    auto* host = Engine::GameObject::Create("web host")->AddComponent<Engine::MonoBehaviour>();
    auto rq = WebRequest::Get(server.Url("/t.txt"));
    int frames = 0;
    std::string routineText;
    Engine::Coroutine handle = host->StartCoroutine(FetchRoutine(rq, &routineText));
    ASSERT_TRUE(handle);
    Engine::Task<std::string> task = FetchTask(server.Url("/data/missing"));

    // The routine and the task wait at the same time, so the same frames have to serve both ways
    // of waiting.
    ASSERT_TRUE(StepUntil(
        runtime, [&] { return handle.IsDone() && task.IsCompleted(); }, &frames));
    EXPECT_EQ(handle.Error(), nullptr);
    EXPECT_EQ(routineText, "hello text");
    EXPECT_GE(frames, 1);
    EXPECT_EQ(task.Result(), "404:not found\n");

    // A request sent later in the same runtime is pumped too.
    auto later = WebRequest::Get(server.Url("/t.txt"));
    later->SendWebRequest();
    EXPECT_TRUE(StepUntil(runtime, [&] { return later->IsDone(); }));
    EXPECT_EQ(later->Result(), WebRequestResult::Success);
}

TEST_F(WebRequestTest, ANewRuntimeIsHookedAgain) {
    // The runtime of the first round is destroyed at the end of the loop body. A hook made only
    // once per process would be lost with it, and the second round's request would then not finish
    // within the limit of StepUntil.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Engine::Runtime runtime;
        auto rq = WebRequest::Get(server.Url("/t.txt"));
        rq->SendWebRequest();
        EXPECT_TRUE(StepUntil(runtime, [&] { return rq->IsDone(); }));
        EXPECT_EQ(rq->Text(), "hello text");
    }
}

}  // namespace
