// The weight-ordered update queue for scripts: sizes first (all at once), then
// downloads by weight with overall progress, bounded rounds for files that keep
// failing, and the task callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/web/WebRequest.h"
#include "framework/updater/UpdateQueue.h"
#include "tests/downloader/DownloadFixture.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FaultServer.h"
#include "tests/support/TempDir.h"

using Framework::Updater::UpdateQueue;
using Framework::Updater::UpdateTask;
using TestSupport::Fault;
using TestSupport::PatternBytes;
using TestSupport::ReadFileBytes;

using DownloadTest::SameBytes;

namespace {

namespace fs = std::filesystem;

// Drives a real queue against a loopback server by stepping the runtime by hand. Console output is
// collected, because some results, such as a refused path or the number of attempts, are checked
// through the log.
class UpdateQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Errors land in both lists, so lines holds the whole log in order while errors can be
        // checked for being empty. The sink captures this, so TearDown has to reset it before the
        // fixture goes.
        Engine::Console::SetSink([this](Engine::LogType type, std::string_view line) {
            if (type == Engine::LogType::Error) errors.emplace_back(line);
            lines.emplace_back(line);
        });
        host = Engine::GameObject::Create("host")->AddComponent<Engine::MonoBehaviour>();
        // The queue has no host of its own and starts its extra routines through this function.
        // The size queries run side by side only when it returns a started coroutine.
        queue.SetRoutineStarter([this](Engine::Routine r) { return host->StartCoroutine(std::move(r)); });
    }
    // Every test has to end with no web request open, and this check applies to failed downloads
    // as well.
    void TearDown() override {
        Engine::Console::ResetSink();
        EXPECT_EQ(Engine::WebRequest::ActiveCount(), 0u);
    }

    // Puts a file on the server, keeps its bytes for later comparison and returns its URL. The
    // size is also the second argument of PatternBytes, so two files of different sizes are needed
    // where their content must differ.
    std::string File(const std::string& name, std::size_t size) {
        files[name] = PatternBytes(size, static_cast<std::uint32_t>(size));
        server.AddFile("/" + name, files[name]);
        return server.Url("/" + name);
    }
    std::string Path(const std::string& name) { return (dir / name).string(); }

    // Steps the fixture's queue to its end. Each step is a thirtieth of a second of engine time,
    // while the limit of 60 seconds is wall-clock time, so a hung run fails instead of blocking
    // the test program.
    bool Run() {
        auto routine = host->StartCoroutine(queue.StartDownload());
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!routine.IsDone()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the run did not end";
                return false;
            }
            runtime.Step(1.0f / 30.0f);
        }
        return true;
    }

    // Gives the paths of one method in the order the server lists them. The leading slash is cut
    // so that they compare directly with the names passed to File.
    std::vector<std::string> Requests(const std::string& method) {
        std::vector<std::string> out;
        for (auto& r : server.Requests())
            if (r.method == method) out.push_back(r.path.substr(1));
        return out;
    }

    // Members are destroyed in reverse order, so the queue goes before the folder, the server and
    // the runtime it works with.
    Engine::Runtime runtime;
    TestSupport::FaultServer server;
    TestSupport::TempDir dir{"ember-updatequeue"};
    Engine::MonoBehaviour* host = nullptr;
    UpdateQueue queue;
    std::map<std::string, std::string> files;
    std::vector<std::string> errors;
    std::vector<std::string> lines;
};

// The tasks are added with weights 5, 1, 3, so an order of 1, 3, 5 can only come from the weights
// and not from the order of adding.
TEST_F(UpdateQueueTest, SizesComeFirstAllAtOnceThenFilesByWeight) {
    std::vector<std::string> done;
    for (auto [name, weight] : {std::pair{"w5", 5}, {"w1", 1}, {"w3", 3}}) {
        // The callback runs long after this iteration has ended, so it captures its own string by
        // value.
        std::string n = name;
        // The weight is added to the size, giving 1005, 1001 and 1003 bytes. The total of 3009 is
        // then reached only if each file is counted once.
        ASSERT_TRUE(queue.Add(File(n, 1000 + weight), n, Path(n), weight, [&done, n] { done.push_back(n); }));
    }
    int starts = 0, doneAll = 0;
    queue.OnStart().Subscribe([&] {
        ++starts;
        // Every size was asked for before the first download.
        EXPECT_EQ(Requests("HEAD").size(), 3u);
        EXPECT_TRUE(Requests("GET").empty());
        EXPECT_EQ(queue.Size(), 1005u + 1001u + 1003u);
        EXPECT_TRUE(queue.CheckFilePath(Path("w1")));
    });
    queue.OnDoneAll().Subscribe([&] { ++doneAll; });
    ASSERT_TRUE(Run());
    // The size queries run side by side: any arrival order.
    auto heads = Requests("HEAD");
    std::sort(heads.begin(), heads.end());
    EXPECT_EQ(heads, (std::vector<std::string>{"w1", "w3", "w5"}));
    EXPECT_EQ(Requests("GET"), (std::vector<std::string>{"w1", "w3", "w5"}));
    EXPECT_EQ(done, (std::vector<std::string>{"w1", "w3", "w5"}));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(doneAll, 1);
    EXPECT_EQ(queue.CompleteCount(), 3);
    EXPECT_EQ(queue.Progress(), 1.0f);
    EXPECT_EQ(queue.CurrentDownloader(), nullptr);
    EXPECT_TRUE(queue.Tasks().empty());
    for (auto& [name, bytes] : files)
        EXPECT_TRUE(SameBytes(ReadFileBytes(Path(name)), bytes)) << name;
    // Finished files are no longer tracked.
    EXPECT_FALSE(queue.CheckFilePath(Path("w1")));
    EXPECT_EQ(queue.GetTask(Path("w3")), nullptr);
    EXPECT_TRUE(errors.empty());
}

// The slow transfer spreads each file over time, so that progress is also reported in the middle
// of a file and not just at its end.
TEST_F(UpdateQueueTest, ProgressRunsThroughTheFirstHalfForTheFirstOfTwoFiles) {
    server.SetFault(Fault::Trickle(8000, std::chrono::milliseconds(15)));
    queue.Add(File("a", 64000), "a", Path("a"), 1, nullptr);
    queue.Add(File("b", 64000), "b", Path("b"), 2, nullptr);
    std::vector<float> seen;
    queue.OnProgressChange().Subscribe([&](float p) { seen.push_back(p); });
    ASSERT_TRUE(Run());
    // With two files of equal size, the end of the first is exactly 1/2. That value has an exact
    // float form, so searching for it by equality works.
    auto half = std::find(seen.begin(), seen.end(), 0.5f);
    ASSERT_NE(half, seen.end());
    EXPECT_TRUE(std::all_of(seen.begin(), half, [](float p) { return p > 0 && p < 0.5f; }));
    EXPECT_GT(half - seen.begin(), 0) << "no value inside the first file";
    // The range leaves out the 0.5 and the last value. All between them must lie strictly inside
    // the second half, so neither 0.5 nor 1 may be reported twice.
    EXPECT_TRUE(std::all_of(half + 1, seen.end() - 1, [](float p) { return p > 0.5f && p < 1; }));
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// Both events are still raised once, so a script waiting for the end is not left hanging. Progress
// stays at 0 because no file was completed.
TEST_F(UpdateQueueTest, AnEmptyQueueStartsAndEnds) {
    int starts = 0, doneAll = 0;
    queue.OnStart().Subscribe([&] { ++starts; });
    queue.OnDoneAll().Subscribe([&] { ++doneAll; });
    ASSERT_TRUE(Run());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(doneAll, 1);
    EXPECT_EQ(queue.Progress(), 0.0f);
}

// The target path identifies a task: a different URL, name and weight do not make the second one
// acceptable. The refusal logs one error with the path, and the first task still runs.
TEST_F(UpdateQueueTest, TwoTasksOfOnePathAreRefusedAtAdd) {
    EXPECT_TRUE(queue.Add(File("a", 10), "a", Path("a"), 1, nullptr));
    EXPECT_FALSE(queue.Add(File("b", 10), "b", Path("a"), 2, nullptr));
    EXPECT_EQ(queue.Tasks().size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(Path("a")), std::string::npos);
    ASSERT_TRUE(Run());
    EXPECT_TRUE(SameBytes(ReadFileBytes(Path("a")), files["a"]));
}

// A failing file must neither stop the files after it nor be retried forever. An HTTP error costs
// one attempt per round, 3 x 1 = 3, and a network error three per round, 3 x 3 = 9.
TEST_F(UpdateQueueTest, AFileThatKeepsFailingIsGivenUpAfterThreeRoundsAndNamed) {
    TestSupport::ClosedPort closed;
    struct Case {
        const char* name;
        bool network;          // unreachable (retried inside a round) or HTTP 404 (not retried)
        std::size_t attempts;  // GETs (or connection attempts) in the whole run
    };
    const Case cases[] = {{"http error", false, 3}, {"network error", true, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own queue, so subscriptions and the complete count start afresh. The
        // server and the log are shared and have to be cleared instead.
        UpdateQueue q;
        q.SetRoutineStarter([this](Engine::Routine r) { return host->StartCoroutine(std::move(r)); });
        server.ClearRequests();
        errors.clear();
        lines.clear();
        // Nothing is registered under /missing, so the server answers 404. The closed port gives
        // no HTTP answer at all.
        std::string badUrl = c.network ? closed.Url("/bad") : server.Url("/missing");
        int doneCalls = 0;
        q.Add(File("good1", 100), "g1", Path("good1"), 1, nullptr);
        q.Add(badUrl, "bad", Path("bad"), 2, [&] { ++doneCalls; });
        q.Add(File("good2", 100), "g2", Path("good2"), 3, nullptr);
        std::vector<std::string> failed;
        int doneAll = 0;
        q.OnFailed().Subscribe(
            [&](const std::string& url, const std::string& e) { failed.push_back(url + " " + e); });
        q.OnDoneAll().Subscribe([&] { ++doneAll; });
        int attempts = 0;
        q.GetTask(Path("bad"));  // nothing before a run
        auto routine = host->StartCoroutine(q.StartDownload());
        // This is engine time, which the steps move forward, so the long pauses between attempts
        // need not pass in real time.
        float started = Engine::Time::GetTime();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Run drives the fixture's queue, so this local queue needs a loop of its own.
        while (!routine.IsDone() && std::chrono::steady_clock::now() < deadline)
            runtime.Step(1.0f / 30.0f);
        ASSERT_TRUE(routine.IsDone());
        // Attempts are counted from the log line written before each download, because attempts on
        // the closed port never reach the server's request list.
        for (const auto& l : lines)
            if (l == "准备下载:" + Path("bad")) ++attempts;
        // One file given up is enough to withhold OnDoneAll, even though the two others were
        // completed.
        EXPECT_EQ(doneAll, 0);
        EXPECT_EQ(doneCalls, 0);
        // The failure is reported once for the file, not once per round or attempt.
        ASSERT_EQ(failed.size(), 1u);
        // Calling rfind with position 0 can only match at the start, so this checks that the text
        // begins with the URL.
        EXPECT_EQ(failed[0].rfind(badUrl, 0), 0u);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(badUrl), std::string::npos) << errors.back();
        EXPECT_EQ(static_cast<std::size_t>(attempts), c.attempts);
        if (!c.network) {
            EXPECT_EQ(server.RequestsFor("/missing", "GET").size(), c.attempts);
        } else {
            // Three rounds of three attempts, two 3-second pauses inside each round.
            EXPECT_GE(Engine::Time::GetTime() - started, 3 * 2 * 3.0f - 0.01f);
        }
        EXPECT_TRUE(SameBytes(ReadFileBytes(Path("good1")), files["good1"]));
        EXPECT_TRUE(SameBytes(ReadFileBytes(Path("good2")), files["good2"]));
        EXPECT_FALSE(fs::exists(Path("bad")));
        EXPECT_EQ(q.CompleteCount(), 2);
        // Unlike a finished file, one that was given up stays tracked by the queue.
        EXPECT_TRUE(q.CheckFilePath(Path("bad")));
        EXPECT_EQ(q.CurrentDownloader(), nullptr);
    }
}

// Runs the downloaders of single tasks without a queue, to show that the task itself reports its
// completion.
TEST_F(UpdateQueueTest, ATaskCallsItsCallbackAndOnDoneOnlyWhenTheFileIsDone) {
    File("ok", 10);
    auto good = UpdateTask::Create(server.Url("/ok"), "ok", Path("ok"), 1, nullptr);
    int calls = 0, dones = 0;
    auto withCallback = UpdateTask::Create(server.Url("/ok"), "ok", Path("ok2"), 1, [&] { ++calls; });
    withCallback->OnDone().Subscribe([&] { ++dones; });
    // The failing task shares its counters with the successful one, so a final count of 1 shows
    // both that success was reported and that failure was not.
    auto failing = UpdateTask::Create(server.Url("/missing"), "no", Path("no"), 1, [&] { ++calls; });
    failing->OnDone().Subscribe([&] { ++dones; });
    int goodDones = 0;
    good->OnDone().Subscribe([&] { ++goodDones; });
    for (auto& t : {good, withCallback, failing}) {
        auto r = host->StartCoroutine(t->Downloader()->StartDownload(1));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!r.IsDone() && std::chrono::steady_clock::now() < deadline)
            runtime.Step(1.0f / 30.0f);
        ASSERT_TRUE(r.IsDone());
    }
    EXPECT_EQ(goodDones, 0);  // no callback given: OnDone is not raised either
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(withCallback->Weight(), 1);
    EXPECT_EQ(withCallback->Path(), Path("ok2"));
    // No queue owns these tasks, so the test disposes the downloaders itself, before TearDown
    // counts the active requests.
    for (auto& t : {good, withCallback, failing})
        t->Downloader()->Dispose();
}

// Reset drops the tasks, sizes and subscribers but keeps the count of completed files, and the
// queue can run again afterwards.
TEST_F(UpdateQueueTest, ResetClearsEverythingButTheCompleteCount) {
    queue.Add(File("a", 10), "a", Path("a"), 1, nullptr);
    int progressEvents = 0, starts = 0;
    queue.OnProgressChange().Subscribe([&](float) { ++progressEvents; });
    ASSERT_TRUE(Run());
    // The only file is small enough to be reported once. This count is the baseline for showing
    // that Reset raises no further event.
    ASSERT_EQ(progressEvents, 1);
    // Subscribed after the first run and before Reset, so it would count the second run's start if
    // Reset kept subscribers.
    queue.OnStart().Subscribe([&] { ++starts; });
    queue.Reset();
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(queue.Progress(), 0.0f);
    EXPECT_EQ(progressEvents, 1);  // set without the event
    EXPECT_EQ(queue.CompleteCount(), 1);
    EXPECT_FALSE(queue.CheckFilePath(Path("a")));
    EXPECT_TRUE(queue.Tasks().empty());
    EXPECT_TRUE(queue.OnStart().Empty());
    EXPECT_TRUE(queue.OnProgressChange().Empty());
    // Usable again.
    queue.Add(File("b", 10), "b", Path("b"), 1, nullptr);
    ASSERT_TRUE(Run());
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(SameBytes(ReadFileBytes(Path("b")), files["b"]));
}

TEST_F(UpdateQueueTest, WithoutARoutineHostTheSizesAreAskedInTheRunItself) {
    // An empty coroutine tells the queue that nothing was started. It must then fetch the sizes
    // within its own routine, and still reach the total of 10 + 20 = 30 and the order by weight.
    queue.SetRoutineStarter([](Engine::Routine) { return Engine::Coroutine{}; });
    queue.Add(File("a", 10), "a", Path("a"), 2, nullptr);
    queue.Add(File("b", 20), "b", Path("b"), 1, nullptr);
    ASSERT_TRUE(Run());
    EXPECT_EQ(queue.Size(), 30u);
    EXPECT_EQ(Requests("GET"), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(Path("a")), files["a"]));
}

}  // namespace
