// One-shot reads in engine routines, driven frame by frame with Runtime::Step.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/core/Component.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/web/WebRequest.h"
#include "framework/downloader/HttpHelper.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FaultServer.h"

using Framework::Downloader::HttpHelper;
using TestSupport::Fault;
using TestSupport::FaultServer;

namespace {

using namespace std::chrono_literals;

// The tests start a routine on the host and then step the runtime themselves, so a request makes
// progress in the routine only while a test steps frames. Error lines gathered by the sink are the
// second result next to the callback.
class DownloaderHttpHelper : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Console::SetSink([this](Engine::LogType type, std::string_view line) {
            // The same mutex guards the copy made in Errors(), so a line logged from another
            // thread cannot change the vector while it is read.
            std::lock_guard lock(_m);
            if (type == Engine::LogType::Error) errors.emplace_back(line);
        });
        host = Engine::GameObject::Create("http host")->AddComponent<Engine::MonoBehaviour>();
        // The length 7 is given because the third byte is zero and a plain C string would end
        // there. The literal is split after FF since c and f are hex digits.
        server.AddFile("/cfg.bytes", std::string("\x01\x02\x00\xFF"
                                                 "cfg",
                                                 7));
        // The file starts with the UTF-8 byte order mark, which must not show up in the text
        // handed to the callback.
        server.AddFile("/notice.txt",
                       "\xEF\xBB\xBF"
                       "公告");
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
        Engine::Console::ResetSink();
        EXPECT_EQ(Engine::WebRequest::ActiveCount(), 0u);
    }
    // Steps frames until the routine ends; the network decides how many.
    void StepUntilDone(const Engine::Coroutine& c) {
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!c.IsDone()) {
            // The assertion leaves this helper and not the test that called it, so after a
            // time-out the test goes on with an unfinished routine and its own checks fail too.
            // The deadline is wall time, while each step adds a thirtieth of a second of game
            // time.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "routine did not end";
            runtime.Step(1.0f / 30.0f);
        }
    }
    std::vector<std::string> Errors() {
        std::lock_guard lock(_m);
        return errors;
    }

    Engine::Runtime runtime;
    Engine::MonoBehaviour* host = nullptr;
    FaultServer server;
    std::mutex _m;
    std::vector<std::string> errors;
};

struct TextCase {
    const char* name;
    std::string path;
    Fault fault;
    int code;
    std::string text;  // expected text on success; a part of the error text otherwise
};

// Each case shares the fixture's server and runs its routine to the end before the next one sets
// another fault.
TEST_F(DownloaderHttpHelper, ReadUrlRoutineReportsCodeAndText) {
    // Every failure gives the code -1, not the HTTP status: the status is found in the text alone.
    // The cut body fails as well, although the server answers it, because fewer bytes arrive than
    // were announced. Nine refusals are more than the single read of the 500 case uses up.
    const TextCase cases[] = {
        {"text", "/notice.txt", Fault::Normal(), 200, "公告"},
        {"404", "/notice.txt", Fault::NotFound(), -1, "404 Not Found"},
        {"500", "/notice.txt", Fault::ServerErrorFirst(9), -1, "500"},
        {"cut body", "/notice.txt", Fault::LongContentLength(9), -1, "ended early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault(c.fault);
        errors.clear();
        const std::string url = server.Url(c.path);
        // The callback writes to these by reference, which holds because the routine ends within
        // the same pass of the loop.
        int calls = 0, code = 0;
        std::string text;
        auto routine = host->StartCoroutine(HttpHelper::ReadUrlRoutine(url, [&](int k, const std::string& t) {
            ++calls;
            code = k;
            text = t;
        }));
        ASSERT_TRUE(routine);
        EXPECT_EQ(calls, 0);  // nothing is read before a frame runs
        StepUntilDone(routine);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(code, c.code);
        auto lines = Errors();
        if (c.code == 200) {
            EXPECT_EQ(text, c.text);
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
            EXPECT_NE(text.find(url), std::string::npos) << text;
            ASSERT_EQ(lines.size(), 1u);
            // The error text given to the callback already contains the url, and the log line adds
            // it once more at its end.
            EXPECT_EQ(lines[0], "ReadUrlRoutine->" + text + " path->" + url);
        }
    }
}

// On success the callback gets the raw bytes; on failure it is not called at all, unlike the text
// routine, which reports -1. A caller that waits for the callback would therefore wait for ever
// after a failed read and has to look at the routine instead.
TEST_F(DownloaderHttpHelper, ReadUrlToBytesRoutineGivesBytesOrOnlyALogLine) {
    std::vector<std::uint8_t> got;
    int calls = 0;
    auto ok = host->StartCoroutine(
        HttpHelper::ReadUrlToBytesRoutine(server.Url("/cfg.bytes"), [&](std::span<const std::uint8_t> b) {
            ++calls;
            // A span does not own its bytes, so they are copied while the callback runs.
            got.assign(b.begin(), b.end());
        }));
    StepUntilDone(ok);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{1, 2, 0, 0xFF, 'c', 'f', 'g'}));
    EXPECT_TRUE(Errors().empty());

    struct Case {
        const char* name;
        std::string url;
        const char* errorPart;
    };
    TestSupport::ClosedPort closed;
    // Set after the successful read above. The unreachable case does not use this server, so the
    // fault matters to the second case alone.
    server.SetFault(Fault::NotFound());
    const Case failures[] = {
        {"unreachable", closed.Url("/cfg.bytes"), "Cannot connect to destination host"},
        {"404", server.Url("/cfg.bytes"), "404"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        errors.clear();
        calls = 0;
        auto routine = host->StartCoroutine(
            HttpHelper::ReadUrlToBytesRoutine(c.url, [&](std::span<const std::uint8_t>) { ++calls; }));
        StepUntilDone(routine);
        EXPECT_EQ(routine.Error(), nullptr);  // a failed read raises nothing
        EXPECT_EQ(calls, 0);
        auto lines = Errors();
        ASSERT_EQ(lines.size(), 1u);
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this is a test for the prefix.
        EXPECT_EQ(lines[0].rfind("ReadUrlToBytesRoutine->", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.errorPart), std::string::npos) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(" path->" + c.url)) << lines[0];
    }
}

TEST_F(DownloaderHttpHelper, StoppingTheRoutineReleasesTheRequest) {
    // The answer stops after 3 bytes for 60 seconds, longer than the 20 second wait below, so the
    // request cannot end by itself before the routine is stopped.
    server.SetFault(Fault::Stall(3, 60s));
    int calls = 0;
    auto routine = host->StartCoroutine(
        HttpHelper::ReadUrlRoutine(server.Url("/notice.txt"), [&](int, const std::string&) { ++calls; }));
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (server.RequestsFor("/notice.txt").empty() && std::chrono::steady_clock::now() < deadline)
        runtime.Step(1.0f / 30.0f);
    // Makes sure the request has reached the server. Stopping before that would not show that a
    // running transfer is released.
    ASSERT_EQ(server.RequestsFor("/notice.txt").size(), 1u);
    EXPECT_EQ(Engine::WebRequest::ActiveCount(), 1u);
    routine.Stop();
    // One more frame after the stop gives a late callback the chance to show up in the count.
    runtime.Step(1.0f / 30.0f);
    EXPECT_TRUE(routine.IsDone());
    EXPECT_EQ(Engine::WebRequest::ActiveCount(), 0u);  // aborted and released, not left running
    EXPECT_EQ(calls, 0);
}

TEST_F(DownloaderHttpHelper, EngineToStringNeedsTheEntryComponent) {
    // Without the entry component the framework's routine host starts nothing:
    // no request goes out and the callback is never called.
    int calls = 0;
    HttpHelper::ReadUrlEngineToString(server.Url("/notice.txt"), [&](int, const std::string&) { ++calls; });
    // A few frames are enough for a started routine to create its request, so the three checks
    // would notice one that was begun.
    for (int i = 0; i < 5; ++i)
        runtime.Step(1.0f / 30.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(server.RequestsFor("/notice.txt").empty());
    EXPECT_EQ(Engine::WebRequest::ActiveCount(), 0u);
}

}  // namespace
