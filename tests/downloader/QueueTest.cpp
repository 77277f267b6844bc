// The sequential download queue: order, counts and overall progress, retries
// with their bound, stops, hand-over of units, and faults across whole runs.
#include "engine/core/Application.h"
#include "framework/downloader/HttpDownloadHelper.h"
#include "framework/downloader/HttpDownloader.h"
#include "framework/downloader/QueueHttpDownloader.h"
#include "tests/downloader/DownloadFixture.h"

using Framework::Downloader::DownloadFailedException;
using Framework::Downloader::DownloadFileUnitPtr;
using Framework::Downloader::HttpDownloader;
using Framework::Downloader::HttpDownloadHelper;
using Framework::Downloader::QueueHttpDownloader;
using Framework::Downloader::StopedDownloadException;
using TestSupport::Fault;
using TestSupport::PatternBytes;
using TestSupport::ReadFileBytes;

using DownloadTest::SameBytes;

namespace {

namespace fs = std::filesystem;

// Most tests follow one pattern: Unit() puts a file on the server and makes the matching download
// unit, the queue runs while frames are stepped, and then the server's request log, the raised
// events and the files on disk are compared with what was served.
class QueueTest : public DownloadTest::DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        // The failure dialog's button asks the application to quit. That state outlives a test, so
        // it is reset before and after each one.
        Engine::Application::ResetRunState();
    }
    void TearDown() override {
        Engine::Application::ResetRunState();
        DownloadFixture::TearDown();
    }

    // A file on the server and a unit for it.
    DownloadFileUnitPtr Unit(const std::string& name, std::size_t size, int priority = 0) {
        // The seed comes from the name, so different files hold different bytes and a mix-up
        // between them fails the comparison. The same name and size give the same bytes again,
        // which lets a test recreate a unit for a file it has used before.
        std::string bytes = PatternBytes(size, static_cast<std::uint32_t>(std::hash<std::string>{}(name)));
        files[name] = bytes;
        server.AddFile("/" + name, bytes);
        auto unit = HttpDownloadHelper::CreateDownloadFileUnit(server.Url("/" + name), Dest(name).string());
        unit->Priority = priority;
        return unit;
    }
    // The last part of the path is the name itself, which is how the handlers below turn a unit
    // back into a name.
    fs::path Dest(const std::string& name) { return dir / "AssetBundles" / name; }
    fs::path Temp(const std::string& name) { return fs::path(Dest(name).string() + ".temp"); }

    // Order in which the server saw the GETs of the files.
    std::vector<std::string> GetOrder() {
        // HEAD requests are left out and the leading slash is cut off. The log grows until
        // ClearRequests, so a test with several runs clears it in between.
        std::vector<std::string> out;
        for (auto& r : server.Requests())
            if (r.method == "GET") out.push_back(r.path.substr(1));
        return out;
    }

    // Runs the queue to its end.
    Engine::Task<void> RunQueue(QueueHttpDownloader& queue) {
        // Waits for the end and not for success: a faulted task passes here too, and the caller
        // checks the outcome.
        auto task = queue.Download();
        EXPECT_TRUE(Finish(task));
        return task;
    }

    std::map<std::string, std::string> files;
};

// The units are added as c, a, b, d, so an order by insertion would fail the checks.
TEST_F(QueueTest, UnitsAreFetchedByPriorityThenIdWithCountsAndTheOverallProgressOneUnitAhead) {
    QueueHttpDownloader queue;
    auto c = Unit("c", 300, 3), a = Unit("a", 100, 1), b = Unit("b", 200, 2), d = Unit("d", 50, 3);
    // c and d share priority 3, so the Id has to decide between them; with 1, d comes after c.
    d->Id = 1;
    for (auto& u : {c, a, b, d})
        queue.Add(u);
    EXPECT_EQ(queue.TotalCount(), 4);
    EXPECT_EQ(queue.CompleteCount(), 0);

    std::vector<float> overall;
    std::vector<int> countsAtCompletion;
    std::vector<std::string> completed;
    int allComplete = 0;
    queue.OnProgress().Subscribe([&](float p) { overall.push_back(p); });
    queue.OnComplete().Subscribe([&](const DownloadFileUnitPtr& u) {
        completed.push_back(fs::path(u->Path).filename().string());
        countsAtCompletion.push_back(queue.CompleteCount());
    });
    queue.OnAllComplete().Subscribe([&] { ++allComplete; });
    std::vector<float> current;
    queue.OnCurrentUnitProgress().Subscribe(
        [&](const DownloadFileUnitPtr&, float p) { current.push_back(p); });

    auto task = RunQueue(queue);
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
    EXPECT_EQ(GetOrder(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(completed, (std::vector<std::string>{"a", "b", "c", "d"}));
    // The unit being fetched already counts as complete.
    EXPECT_EQ(countsAtCompletion, (std::vector<int>{1, 2, 3, 4}));
    // The values fit (count + progress of the unit) / total. As the running unit is already in the
    // count, a finished first unit gives (1 + 1) / 4 = 0.5 and the last one (4 + 1) / 4 = 1.25. A
    // display that expects at most 1 has to clamp the value.
    EXPECT_EQ(overall, (std::vector<float>{0.5f, 0.75f, 1.0f, 1.25f}));
    // Each file is small enough to be reported once, at its end.
    EXPECT_EQ(current, (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(allComplete, 1);
    EXPECT_EQ(queue.CompleteCount(), queue.TotalCount());
    EXPECT_TRUE(queue.Downloaders().empty());
    // The last unit stays the current one after the run, although the list of waiting units is
    // empty.
    EXPECT_EQ(queue.CurrentUnit(), d);
    for (auto& [name, bytes] : files)
        EXPECT_TRUE(SameBytes(ReadFileBytes(Dest(name)), bytes)) << name;
    EXPECT_EQ(queue.ReceivedBytes(), 100 + 200 + 300 + 50);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(QueueTest, AnEmptyQueueRaisesAllCompleteAtOnce) {
    QueueHttpDownloader queue;
    int allComplete = 0;
    queue.OnAllComplete().Subscribe([&] { ++allComplete; });
    // No frame is stepped: the task is already complete when Download returns, and the event was
    // raised inside that call. Handlers therefore have to be attached before it.
    auto task = queue.Download();
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(allComplete, 1);
    EXPECT_EQ(queue.CompleteCount(), 0);
}

// The size query of the next unit is sent ahead to save a round trip, while the bodies still go
// one at a time.
TEST_F(QueueTest, TheNextUnitsSizeQueryTravelsWhileTheCurrentBodyStreams) {
    auto a = Unit("a", 20000), b = Unit("b", 100), c = Unit("c", 100);
    // The body of a pauses half-way: b's query arrives meanwhile.
    server.SetFault("/a", Fault::Stall(10000, std::chrono::milliseconds(300), true));
    QueueHttpDownloader queue({a, b, c});
    std::vector<std::size_t> bHeadsWhenAEnded;
    // Takes the count at the moment a ends. A 1 shows that b's query was sent while a's body was
    // still coming, and not after it.
    a->OnComplete.Subscribe([&] { bHeadsWhenAEnded.push_back(server.RequestsFor("/b", "HEAD").size()); });
    std::vector<std::string> completed;
    queue.OnComplete().Subscribe(
        [&](const DownloadFileUnitPtr& u) { completed.push_back(fs::path(u->Path).filename().string()); });
    auto task = RunQueue(queue);
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
    EXPECT_EQ(bHeadsWhenAEnded, (std::vector<std::size_t>{1}));
    EXPECT_EQ(GetOrder(), (std::vector<std::string>{"a", "b", "c"})) << "one body at a time, in order";
    EXPECT_EQ(completed, (std::vector<std::string>{"a", "b", "c"}));
    for (const char* name : {"a", "b", "c"}) {
        // One HEAD for each file: the result of the early query is used when the unit's turn
        // comes, and not asked for again.
        EXPECT_EQ(server.RequestsFor(std::string("/") + name, "HEAD").size(), 1u) << name;
        EXPECT_TRUE(SameBytes(ReadFileBytes(Dest(name)), files[name])) << name;
    }
}

// The failed unit waits until the rest of the round is through, so one bad file does not hold up
// the others.
TEST_F(QueueTest, AFailedUnitIsFetchedAgainAfterTheOthers) {
    auto a = Unit("a", 100), b = Unit("b", 100), c = Unit("c", 100);
    server.SetFault("/a", Fault::ServerErrorFirst(1));  // the HEAD of the first try
    QueueHttpDownloader queue({a, b, c});
    std::vector<std::string> errors, completed;
    queue.OnError().Subscribe([&](const DownloadFileUnitPtr& u, const std::string& e) {
        errors.push_back(fs::path(u->Path).filename().string() + ": " + e);
    });
    queue.OnComplete().Subscribe(
        [&](const DownloadFileUnitPtr& u) { completed.push_back(fs::path(u->Path).filename().string()); });
    auto task = RunQueue(queue);
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
    ASSERT_EQ(errors.size(), 1u);
    // The error came from the HEAD, so no GET was sent for a in the first round.
    EXPECT_EQ(errors[0].rfind("a: size query failed", 0), 0u) << errors[0];
    EXPECT_EQ(completed, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("a")), files["a"]));
    EXPECT_TRUE(a->IsComplete());
    EXPECT_EQ(a->Error(), "");  // the retry started clean
}

// The same interruption with two messages. The stop message raises no error and leads to no second
// fetch, while any other text makes the queue count the unit as failed and fetch it again after b.
TEST_F(QueueTest, AStopIsNotAFailureButAnyOtherErrorIsFetchedAgain) {
    struct Case {
        std::string error;
        int errorsRaised;
        std::vector<std::string> gets;
    };
    const Case cases[] = {
        {StopedDownloadException::MESSAGE, 0, {"a", "b"}},
        {"cut by the network", 1, {"a", "b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        server.ClearRequests();
        // Without this the second case would find the finished files of the first one.
        for (auto n : {"a", "b"}) {
            fs::remove(Dest(n));
            fs::remove(Temp(n));
        }
        auto a = Unit("a", 40000), b = Unit("b", 100);
        // Five pieces of 8000 bytes with pauses leave time to set the error while the body is
        // still arriving.
        server.SetFault("/a", Fault::Trickle(8000, std::chrono::milliseconds(30)));
        QueueHttpDownloader queue({a, b});
        int errors = 0;
        queue.OnError().Subscribe([&](const DownloadFileUnitPtr&, const std::string&) { ++errors; });
        auto task = queue.Download();
        // Someone reports the error while the first unit's body is arriving.
        ASSERT_TRUE(StepUntil([&] { return server.RequestsFor("/a", "GET").size() == 1; }));
        a->SetError(c.error);
        ASSERT_TRUE(Finish(task));
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
        EXPECT_EQ(errors, c.errorsRaised);
        EXPECT_EQ(GetOrder(), c.gets);
        // The file is whole in both cases. After the stop message this holds with a single GET, so
        // setting an error does not by itself cut the transfer short.
        EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("a")), files["a"]));
        // The next case creates its files before it sets its own fault, so the server starts from
        // a clean state.
        server.ClearFaults();
    }
}

// A unit that fails in each of the three rounds makes the task fail. The error event comes once
// for each round, the failed event and the dialog once for the whole run.
TEST_F(QueueTest, AUnitThatFailsEveryRoundEndsTheRunWithTheDialog) {
    auto a = Unit("a", 100, 1), bad = Unit("bad", 100, 2), c = Unit("c", 100, 3);
    server.SetFault("/bad", Fault::NotFound());
    // Given in reverse; the priorities bring the order back to a, bad, c.
    QueueHttpDownloader queue({c, bad, a});
    EXPECT_EQ(queue.MaxRounds(), 3);
    int errors = 0, allComplete = 0;
    std::vector<std::string> failed;
    queue.OnError().Subscribe([&](const DownloadFileUnitPtr&, const std::string&) { ++errors; });
    queue.OnFailed().Subscribe(
        [&](const DownloadFileUnitPtr& u, const std::string& e) { failed.push_back(u->Url + " " + e); });
    queue.OnAllComplete().Subscribe([&] { ++allComplete; });
    auto task = RunQueue(queue);
    // Checked before Result() is called: if that call did not throw, the checks in the catch block
    // would be skipped without a word.
    ASSERT_TRUE(task.IsFaulted());
    try {
        task.Result();
    } catch (const DownloadFailedException& e) {
        EXPECT_EQ(e.Unit(), bad);
        EXPECT_NE(std::string(e.what()).find(bad->Url), std::string::npos);
    }
    EXPECT_EQ(errors, 3);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].rfind(bad->Url, 0), 0u);
    // A failed run does not raise the all-complete event, so an owner has to listen to the failed
    // event or look at the task as well.
    EXPECT_EQ(allComplete, 0);
    // Three rounds of "bad" (HEAD each time), "c" never reached after the last one.
    EXPECT_EQ(server.RequestsFor("/bad", "HEAD").size(), 3u);
    EXPECT_TRUE(a->IsComplete());
    EXPECT_FALSE(bad->IsComplete());
    EXPECT_TRUE(c->IsComplete());  // fetched between the rounds
    EXPECT_FALSE(fs::exists(Dest("bad")));
    EXPECT_TRUE(Logged(bad->Url));

    ASSERT_EQ(dialogs->shown.size(), 1u);
    const auto& dialog = dialogs->shown[0];
    EXPECT_EQ(dialog.title, "提示");
    EXPECT_EQ(dialog.text, "下载失败，请重启后重试！");
    ASSERT_EQ(dialog.buttons.size(), 1u);
    ASSERT_TRUE(dialog.buttons[0].onClick);
    // Showing the dialog does not quit anything; the request to quit is made by the button's
    // handler, which the test calls itself.
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
    dialog.buttons[0].onClick();
    EXPECT_TRUE(Engine::Application::IsQuitRequested());

    // Without the dialog when the owner shows its own.
    dialogs->shown.clear();
    auto again = Unit("bad2", 10);
    server.SetFault("/bad2", Fault::NotFound());
    QueueHttpDownloader quiet({again});
    quiet.SetShowFailureDialog(false);
    // With a bound of 1 the first failure is final, so one HEAD is sent. The task still faults
    // without the dialog, which leaves the message to the owner.
    quiet.SetMaxRounds(1);
    auto t2 = RunQueue(quiet);
    EXPECT_TRUE(t2.IsFaulted());
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(server.RequestsFor("/bad2", "HEAD").size(), 1u);
}

// What a hand-over does depends on where the unit stands: before a run it is refused, a waiting
// unit is taken out, and a unit in transfer is marked and handed out but stays with the queue
// until its transfer ends.
TEST_F(QueueTest, HandingOverUnits) {
    auto a = Unit("a", 60000, 1), b = Unit("b", 100, 2), c = Unit("c", 100, 3);
    QueueHttpDownloader queue({a, b, c});
    // Set to a beforehand, so that the null checked below shows that a refused hand-over clears
    // the output.
    DownloadFileUnitPtr out = a;
    // Before any run there is nothing to hand over.
    EXPECT_FALSE(queue.TryGetAndRemoveUnit(a->Path, out));
    EXPECT_EQ(out, nullptr);
    // The refusal does not mean that the path is unknown: the queue can be asked for its units
    // before a run.
    EXPECT_TRUE(queue.HasPath(b->Path));
    EXPECT_EQ(queue.GetUnit(b->Path), b);

    // Six pieces of 10000 bytes with pauses keep a in transfer during all the hand-overs that
    // follow.
    server.SetFault("/a", Fault::Trickle(10000, std::chrono::milliseconds(30)));
    auto task = queue.Download();
    ASSERT_TRUE(StepUntil([&] { return server.RequestsFor("/a", "GET").size() == 1; }));
    // The unit in transfer: handed out, marked, its transfer goes on.
    ASSERT_TRUE(queue.TryGetAndRemoveUnit(a->Path, out));
    EXPECT_EQ(out, a);
    // The mark tells the queue that the unit has a new owner. A waiting unit does not need it, as
    // it simply leaves the list.
    EXPECT_TRUE(a->IsStoped);
    EXPECT_EQ(queue.CurrentUnit(), a);
    EXPECT_TRUE(queue.HasPath(a->Path));
    // Taking it over must not start a second transfer into the same file.
    auto takeover = HttpDownloadHelper::DownloadFile(a);
    // A waiting unit: removed; this queue will not fetch it.
    ASSERT_TRUE(queue.TryGetAndRemoveUnit(c->Path, out));
    EXPECT_EQ(out, c);
    EXPECT_FALSE(c->IsStoped);
    EXPECT_FALSE(queue.HasPath(c->Path));
    EXPECT_FALSE(queue.TryGetAndRemoveUnit(dir.Path().string() + "/none", out));
    EXPECT_EQ(out, nullptr);

    // The two tasks may end in different frames, so both are waited for.
    ASSERT_TRUE(StepUntil([&] { return task.IsCompleted() && takeover.IsCompleted(); }));
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
    // A single GET for a shows that the takeover joined the running transfer, and c is missing
    // because it was removed in time.
    EXPECT_EQ(GetOrder(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(a->IsComplete());
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("a")), files["a"]));
    EXPECT_FALSE(fs::exists(Dest("c")));
    // A finished unit is no longer the queue's.
    EXPECT_EQ(queue.GetUnit(b->Path), nullptr);
}

// The set of units is fixed when a run starts. Three things are tried against it: adding a unit,
// resetting the queue and destroying the queue object.
TEST_F(QueueTest, UnitsAddedDuringARunOrAResetDoNotJoinIt) {
    // late has the lowest priority number and would go ahead of b if it joined the run.
    auto a = Unit("a", 30000, 1), b = Unit("b", 100, 2), late = Unit("late", 100, 0);
    server.SetFault("/a", Fault::Trickle(10000, std::chrono::milliseconds(20)));
    QueueHttpDownloader queue({a, b});
    int allComplete = 0;
    queue.OnAllComplete().Subscribe([&] { ++allComplete; });
    auto task = queue.Download();
    EXPECT_EQ(queue.Download().StatePtr(), task.StatePtr());  // one run at a time
    EXPECT_TRUE(queue.IsRunning());
    queue.Add(late);
    // The added unit is counted at once although this run will not fetch it.
    EXPECT_EQ(queue.TotalCount(), 3);
    ASSERT_TRUE(Finish(task));
    EXPECT_EQ(GetOrder(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(allComplete, 1);
    EXPECT_TRUE(queue.Downloaders().empty());  // dropped with the end of the run

    // A reset during a run: the transfer in progress ends, nothing after it.
    server.ClearRequests();
    for (auto n : {"a", "b"})
        fs::remove(Dest(n));
    // New units for the same names: Unit() serves the same bytes again, so the later comparison
    // still holds.
    QueueHttpDownloader second({Unit("a", 30000, 1), Unit("b", 100, 2)});
    int secondAll = 0;
    second.OnAllComplete().Subscribe([&] { ++secondAll; });
    auto t2 = second.Download();
    // Waits for the body to start, since a reset before that would not catch a transfer in
    // progress.
    ASSERT_TRUE(StepUntil([&] { return server.RequestsFor("/a", "GET").size() == 1; }));
    second.Reset();
    // Both counts fall to 0 at once, while the transfer of a is still going on in the background.
    EXPECT_EQ(second.TotalCount(), 0);
    EXPECT_EQ(second.CompleteCount(), 0);
    ASSERT_TRUE(Finish(t2));
    EXPECT_TRUE(t2.IsCompletedSuccessfully());
    // A reset run ends as a success but stays silent, so a completed task alone does not mean that
    // every unit was fetched.
    EXPECT_EQ(secondAll, 0);
    EXPECT_EQ(GetOrder(), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("a")), files["a"]));

    // The queue object may go while its run goes on.
    server.ClearRequests();
    fs::remove(Dest("b"));
    // Declared outside the block, because the task has to outlive the queue that started it.
    Engine::Task<void> t3;
    {
        // The queue is destroyed at the end of this block with its run still going, so whatever
        // the run needs must not live in the queue object alone.
        QueueHttpDownloader gone({Unit("b", 100)});
        t3 = gone.Download();
    }
    ASSERT_TRUE(Finish(t3));
    EXPECT_TRUE(SameBytes(ReadFileBytes(Dest("b")), files["b"]));
}

// Whole runs under each fault: every unit ends complete with the source's bytes
// or not complete with no destination; a run after the fault is gone completes
// every unit, continuing from what the temporary files kept.
TEST_F(QueueTest, FaultMatrixOverWholeRuns) {
    // This default is shared by all downloaders in the process, so it is put back at the end of
    // the test.
    HttpDownloader::SetDefaultLowSpeedSeconds(1);
    struct Case {
        const char* name;
        Fault fault;
        bool completes;
    };
    // The limit of three rounds explains several results. Refused twice, a file still has its
    // third round; refused three times, it has none left. With a cut after 4000 bytes, the big
    // file gets at most 3 * 4000 = 12000 of its 30000 bytes, while the small one needs 3500 more
    // and fits into one round.
    const Case cases[] = {
        {"drop after bytes", Fault::DropAfter(4000), false},  // 3 rounds are not enough for the big file
        {"ignore range", Fault::IgnoreRange(), true},
        {"wrong content range", Fault::WrongContentRange(0), false},
        {"416", Fault::RangeNotSatisfiable(), true},
        {"404", Fault::NotFound(), false},
        {"500 twice", Fault::ServerErrorFirst(2), true},
        {"500 three times", Fault::ServerErrorFirst(3), false},
        // The server gives up on the stalled answer after a second (the low-speed
        // time-out itself is shown by the transfer tests).
        {"stall", Fault::Stall(3000, std::chrono::seconds(1)), false},
        {"content length too long", Fault::LongContentLength(10), false},
        {"no content length on HEAD", Fault::NoContentLengthOnHead(), true},
        {"gzip", Fault::Gzip(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearFaults();
        server.ClearRequests();
        // With an error code the removal does not throw, so a folder that cannot be removed does
        // not end the whole matrix.
        std::error_code ec;
        fs::remove_all(dir / "AssetBundles", ec);
        // A partial temporary file of the small one, as an earlier run would leave.
        auto small = Unit("small", 6000, 1), big = Unit("big", 30000, 2), tiny = Unit("tiny", 10, 3);
        // Written after Unit() because that call fills files. These are the true first 2500 of
        // 6000 bytes, so a transfer that continues there gives the right file, and one that gets
        // the whole body must not append it to them.
        dir.Write("AssetBundles/small.temp", files["small"].substr(0, 2500));
        server.SetFault(c.fault);
        dialogs->shown.clear();

        QueueHttpDownloader queue({small, big, tiny});
        auto task = RunQueue(queue);
        EXPECT_EQ(task.IsCompletedSuccessfully(), c.completes) << task.ErrorMessage();
        // A failed run shows one dialog, however many of its units are incomplete.
        EXPECT_EQ(dialogs->shown.size(), c.completes ? 0u : 1u);
        for (const auto& u : {small, big, tiny}) {
            std::string name = fs::path(u->Path).filename().string();
            if (u->IsComplete()) {
                EXPECT_TRUE(SameBytes(ReadFileBytes(u->Path), files[name])) << name;
            } else {
                EXPECT_FALSE(fs::exists(u->Path)) << name;
                if (fs::exists(Temp(name))) {
                    std::string held = ReadFileBytes(Temp(name));
                    // What is held must be an exact beginning of the source, whatever its length,
                    // because the restart asks for the bytes after it and appends them. One wrong
                    // byte here would end up in the finished file.
                    EXPECT_TRUE(SameBytes(held, files[name].substr(0, held.size()))) << name;
                }
            }
        }
        if (c.completes) continue;

        // The restart.
        std::map<std::string, std::size_t> held;
        for (auto n : {"small", "big", "tiny"})
            if (fs::exists(Temp(n))) held[n] = fs::file_size(Temp(n));
        server.ClearFaults();
        server.ClearRequests();
        std::vector<DownloadFileUnitPtr> again;
        for (auto n : {"small", "big", "tiny"}) {
            // Finished files are left out, as the application would do after a restart.
            if (fs::exists(Dest(n))) continue;
            // Made directly and not with Unit(), since the files are still on the server and only
            // new units are wanted.
            again.push_back(HttpDownloadHelper::CreateDownloadFileUnit(server.Url(std::string("/") + n),
                                                                       Dest(n).string()));
        }
        QueueHttpDownloader restart(again);
        auto t2 = RunQueue(restart);
        EXPECT_TRUE(t2.IsCompletedSuccessfully()) << t2.ErrorMessage();
        for (auto n : {"small", "big", "tiny"}) {
            EXPECT_TRUE(SameBytes(ReadFileBytes(Dest(n)), files[n])) << n;
            EXPECT_FALSE(fs::exists(Temp(n))) << n;
            auto gets = GetRanges(std::string("/") + n);
            // A held file must be continued with a single request: 4000 bytes on disk give
            // "bytes=4000-". An empty temporary file or none at all is left unchecked, as there is
            // nothing to continue.
            if (held.count(n) && held[n] > 0) {
                EXPECT_EQ(gets, (std::vector<std::string>{"bytes=" + std::to_string(held[n]) + "-"})) << n;
            }
        }
    }
    // The loop above uses EXPECT and no ASSERT, so a failed check does not leave the test before
    // the default is restored. Keep it that way when adding checks.
    HttpDownloader::SetDefaultLowSpeedSeconds(HttpDownloader::LOW_SPEED_SECONDS);
}

}  // namespace
