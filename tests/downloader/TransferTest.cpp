// The resumable transfer of one unit against the fault server: what reaches the
// temporary file and the destination, what the unit reports, and what a later
// transfer of the same destination continues from.
#include <zlib.h>

#include <thread>

#include "framework/downloader/HttpDownloadHelper.h"
#include "framework/downloader/HttpDownloader.h"
#include "tests/downloader/DownloadFixture.h"

using Framework::Downloader::DownloadBuffUnit;
using Framework::Downloader::DownloadFileUnit;
using Framework::Downloader::DownloadFileUnitPtr;
using Framework::Downloader::HttpDownloader;
using Framework::Downloader::HttpDownloadHelper;
using Framework::Downloader::HttpFileDownloader;
using TestSupport::Fault;
using TestSupport::PatternBytes;
using TestSupport::ReadFileBytes;

using DownloadTest::SameBytes;

namespace {

namespace fs = std::filesystem;

// Starts from 0, zlib's initial CRC value, so the result is the plain CRC-32 of all the bytes and
// can be handed to a unit as ExpectedCrc.
std::uint32_t Crc(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// What a unit went through.
struct Outcome {
    int progressCalls = 0;
    std::vector<float> progress;
    // Counted rather than flagged, so that a completion callback fired twice shows up as 2.
    int completes = 0;
    std::vector<std::string> errors;
};

// Gives each test one 20000-byte file on the server, one destination for it and the matching
// temporary path. MakeUnit builds a unit for that pair and Run drives it to its end. Tests seed or
// remove the two files on disk to choose the state a transfer starts from.
class TransferTest : public DownloadTest::DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        // The length is repeated as a literal in the tests below (ranges such as "bytes=20000-",
        // an expected size of 19999), so changing it means changing them too.
        source = PatternBytes(20000, 7);
        server.AddFile("/b/file.ab", source);
        dest = dir / "AssetBundles" / "b" / "file.ab";
        // Has to match the name the downloader gives its temporary file: otherwise WriteTemp would
        // seed a file nobody reads and the checks that it is gone would pass for nothing.
        temp = dest.string() + ".temp";
    }

    // The callbacks hold the Outcome by reference, so it must outlive the unit's transfer. Every
    // call makes a new unit for the same address and destination, which is what lets a test model
    // a restart or two rival transfers.
    DownloadFileUnitPtr MakeUnit(Outcome& o) {
        return HttpDownloadHelper::CreateDownloadFileUnit(
            server.Url("/b/file.ab"), dest.string(),
            [&o](float p) {
                ++o.progressCalls;
                o.progress.push_back(p);
            },
            [&o] { ++o.completes; }, [&o](const std::string& e) { o.errors.push_back(e); });
    }

    // One transfer of a fresh unit; the task must end without raising.
    DownloadFileUnitPtr Run(Outcome& o, const std::function<void(DownloadFileUnit&)>& prepare = {}) {
        auto unit = MakeUnit(o);
        // Runs before the transfer is started, so expectations set here, such as ExpectedSize and
        // ExpectedCrc, are in place from its first step.
        if (prepare) prepare(*unit);
        auto task = HttpDownloadHelper::DownloadFile(unit);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_TRUE(Finish(task));
        // Holds for failed downloads too: a 404 or a dropped connection is reported through the
        // unit, and the task still ends successfully. Callers therefore judge the outcome by
        // IsComplete() and Error().
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
        return unit;
    }

    // dir.Write takes a path below the test directory, so the absolute temporary path is made
    // relative first.
    void WriteTemp(const std::string& bytes) { dir.Write(fs::relative(temp, dir.Path()).string(), bytes); }

    std::string source;
    fs::path dest;
    fs::path temp;
};

TEST_F(TransferTest, AFreshDownloadStreamsTheWholeFileWithoutRangeAndMovesItIntoPlace) {
    Outcome o;
    auto unit = Run(o);
    EXPECT_TRUE(unit->IsComplete());
    EXPECT_TRUE(unit->IsDone());
    EXPECT_FALSE(unit->IsStartDownLoad);
    EXPECT_EQ(unit->Error(), "");
    EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
    EXPECT_FALSE(fs::exists(temp));
    // GetRanges yields one entry per GET, and an empty string stands for a GET without a Range
    // header. This therefore checks both that there was a single GET and that it asked for the
    // whole file.
    EXPECT_EQ(GetRanges("/b/file.ab"), (std::vector<std::string>{""}));
    EXPECT_EQ(server.RequestsFor("/b/file.ab", "HEAD").size(), 1u);
    // Progress is reported once, as 1, when the unit completes.
    EXPECT_EQ(o.progress, (std::vector<float>{1.0f}));
    EXPECT_EQ(o.completes, 1);
    EXPECT_TRUE(o.errors.empty());
    EXPECT_EQ(unit->ContentLength, 20000);
    EXPECT_EQ(unit->CurrentLength, 20000);
}

TEST_F(TransferTest, WhatTheTemporaryFileHoldsDecidesTheRequest) {
    struct Case {
        const char* name;
        std::size_t held;               // bytes of the source already in the temporary file
        std::string extra;              // garbage after them
        // An empty list means that no GET was made at all, while a list holding one empty string
        // means one GET for the whole file.
        std::vector<std::string> gets;  // Range headers of the GETs made
    };
    // The held length is weighed against the server's 20000. 400 is less, so the rest is asked for
    // from offset 400; 20000 is equal, so the file is moved without a GET; 20003 is more, so it is
    // thrown away and fetched anew, although its first 20000 bytes are right; 0 leaves nothing to
    // continue from.
    const Case cases[] = {
        {"part", 400, "", {"bytes=400-"}},
        {"all", 20000, "", {}},
        {"longer than the file", 20000, "xyz", {""}},
        {"empty", 0, "", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        // Without this the file from the previous case would satisfy the byte comparison even if
        // nothing had been moved.
        fs::remove(dest);
        WriteTemp(source.substr(0, c.held) + c.extra);
        Outcome o;
        auto unit = Run(o);
        EXPECT_TRUE(unit->IsComplete()) << unit->Error();
        EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_EQ(GetRanges("/b/file.ab"), c.gets);
        EXPECT_EQ(o.completes, 1);
    }
}

TEST_F(TransferTest, AnOldDestinationIsReplacedInOneStep) {
    // The same path as dest, given relative to dir. A file already standing there must neither
    // block the final move nor pass for a finished download.
    dir.Write("AssetBundles/b/file.ab", "old bytes of an earlier version");
    Outcome o;
    auto unit = Run(o);
    EXPECT_TRUE(unit->IsComplete());
    EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
}

// For every fault: the unit completes with the source's bytes, or ends with an
// error and no destination; then a transfer with the fault gone completes,
// continuing from what the temporary file kept.
TEST_F(TransferTest, FaultMatrixNeverCompletesWithWrongBytesAndRestartsContinue) {
    // A process-wide default, lowered so that the stall case, where the server pauses for 8
    // seconds, ends by the time-out well before the body would go on. It is put back at the end of
    // the test.
    HttpDownloader::SetDefaultLowSpeedSeconds(1);
    struct Case {
        const char* name;
        Fault fault;
        std::size_t held;       // temporary file before the transfer
        bool completes;         // under the fault
        std::int64_t keptTemp;  // after a failed transfer: bytes left in the temporary file (-1: none)
    };
    // Kept bytes are the held ones plus those received: 5000 held and 3000 sent before the drop
    // leave 8000. Answers whose body cannot be appended (wrong content range, 404, gzip) leave the
    // 5000 untouched. When the range is ignored the whole body arrives, so the file has to be
    // started over; appending would give 25000 bytes. A single 500 is enough to fail, as a
    // transfer does not retry by itself.
    const Case cases[] = {
        {"drop after bytes", Fault::DropAfter(3000), 0, false, 3000},
        {"drop after bytes, resumed", Fault::DropAfter(3000), 5000, false, 8000},
        {"ignore range", Fault::IgnoreRange(), 5000, true, -1},
        {"wrong content range", Fault::WrongContentRange(0), 5000, false, 5000},
        {"416 while the file is not all there", Fault::RangeNotSatisfiable(), 5000, false, -1},
        {"404", Fault::NotFound(), 0, false, -1},
        {"404, resumed", Fault::NotFound(), 5000, false, 5000},
        {"500 once", Fault::ServerErrorFirst(1), 0, false, -1},
        {"stall mid-body", Fault::Stall(2000, std::chrono::seconds(8)), 0, false, 2000},
        {"content length too long", Fault::LongContentLength(100), 0, false, -1},
        {"no content length on HEAD", Fault::NoContentLengthOnHead(), 0, true, -1},
        {"no content length on HEAD, resumed", Fault::NoContentLengthOnHead(), 5000, true, -1},
        {"gzip", Fault::Gzip(), 0, false, -1},
        {"gzip, resumed", Fault::Gzip(), 5000, false, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearFaults();
        server.ClearRequests();
        fs::remove(dest);
        // A temporary file left by one case would turn the next one into a resumed transfer.
        fs::remove(temp);
        // Zero means no temporary file at all, unlike the "empty" case of the test above, which
        // has one of zero length.
        if (c.held) WriteTemp(source.substr(0, c.held));
        server.SetFault(c.fault);

        Outcome o;
        auto unit = Run(o);
        if (c.completes) {
            EXPECT_TRUE(unit->IsComplete()) << unit->Error();
            EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
            EXPECT_FALSE(fs::exists(temp));
            continue;
        }
        EXPECT_FALSE(unit->IsComplete());
        // Done but not complete is how a unit shows that it ended with an error.
        EXPECT_TRUE(unit->IsDone());
        EXPECT_FALSE(unit->Error().empty());
        // A stalled server ends in the low-speed time-out, not in a hang.
        if (c.fault.kind == TestSupport::FaultKind::StallMidBody) {
            EXPECT_NE(unit->Error().find("stalled"), std::string::npos) << unit->Error();
        }
        // The error callback fires exactly once, with the same text that the unit keeps.
        EXPECT_EQ(o.errors, (std::vector<std::string>{unit->Error()}));
        EXPECT_EQ(o.completes, 0);
        // Holds even where thousands of bytes arrived before the fault: partial progress is not
        // sent to the callback.
        EXPECT_TRUE(o.progress.empty());
        EXPECT_FALSE(fs::exists(dest));
        if (c.keptTemp < 0) {
            EXPECT_FALSE(fs::exists(temp));
        } else {
            ASSERT_TRUE(fs::exists(temp));
            // Only bytes of the source, never an error page.
            EXPECT_TRUE(
                SameBytes(ReadFileBytes(temp), source.substr(0, static_cast<std::size_t>(c.keptTemp))));
        }

        // The restart.
        server.ClearFaults();
        // Drops the requests of the failed run, so that the range check below sees the restart
        // alone.
        server.ClearRequests();
        Outcome again;
        auto next = Run(again);
        EXPECT_TRUE(next->IsComplete()) << next->Error();
        EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
        EXPECT_FALSE(fs::exists(temp));
        // With 8000 bytes kept the restart must ask for "bytes=8000-"; with -1 there is no file,
        // so it must send no Range.
        std::string range = c.keptTemp > 0 ? "bytes=" + std::to_string(c.keptTemp) + "-" : "";
        EXPECT_EQ(GetRanges("/b/file.ab"), (std::vector<std::string>{range}));
    }
    // The setting outlives the test, so later tests in the same process would otherwise run with
    // the one-second limit.
    HttpDownloader::SetDefaultLowSpeedSeconds(HttpDownloader::LOW_SPEED_SECONDS);
}

TEST_F(TransferTest, A416IsCompletionOnlyWhenTheTemporaryFileHoldsTheWholeFile) {
    // Without a size from the HEAD the transfer asks for the rest and the server
    // answers that nothing is left.
    server.SetFault(Fault::NoContentLengthOnHead());
    // All 20000 bytes are there, but with no size to compare them with the transfer cannot know
    // it, and asks from offset 20000, just past the end.
    WriteTemp(source);
    Outcome o;
    auto unit = Run(o);
    EXPECT_TRUE(unit->IsComplete()) << unit->Error();
    EXPECT_EQ(GetRanges("/b/file.ab"), (std::vector<std::string>{"bytes=20000-"}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));

    // A 416 for a partial file drops it, so the next transfer starts over and
    // completes even while the server keeps refusing ranges.
    fs::remove(dest);
    server.SetFault(Fault::RangeNotSatisfiable());
    WriteTemp(source.substr(0, 700));
    Outcome first, second;
    // Here 700 of 20000 bytes are held, so the same status that meant completion above has to
    // count as a failure.
    EXPECT_FALSE(Run(first)->IsComplete());
    EXPECT_FALSE(fs::exists(temp));
    server.ClearRequests();
    EXPECT_TRUE(Run(second)->IsComplete());
    // With the temporary file gone the request carries no Range, and so gives the server nothing
    // to refuse.
    EXPECT_EQ(GetRanges("/b/file.ab"), (std::vector<std::string>{""}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
}

TEST_F(TransferTest, TheListsSizeAndCrcAreCheckedBeforeTheMove) {
    struct Case {
        const char* name;
        std::string held;  // temporary file before the transfer
        // Size and crc are optional on their own: nullopt leaves that check out.
        std::optional<std::int64_t> size;
        std::optional<std::uint32_t> crc;
        bool completes;
    };
    // 300 wrong bytes followed by source bytes 300 to 999, so 1000 in all. The transfer resumes at
    // 1000 and reaches the right length, and only a checksum that also covers the held part can
    // notice the damage.
    const std::string corrupt = std::string(300, 'x') + source.substr(300, 700);
    // Flipping the lowest bit with ^ 1u guarantees a value other than the true one. The 20000
    // bytes of 'q' have exactly the server's size, so the length comparison lets them through and
    // the crc alone must refuse them.
    const Case cases[] = {
        {"right crc and size", "", 20000, Crc(source), true},
        {"right crc, resumed", source.substr(0, 999), std::nullopt, Crc(source), true},
        {"wrong crc", "", std::nullopt, Crc(source) ^ 1u, false},
        {"corrupt part held", corrupt, std::nullopt, Crc(source), false},
        {"size differs from the server's", "", 19999, std::nullopt, false},
        {"a held file of the size with the wrong crc", std::string(20000, 'q'), std::nullopt, Crc(source),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dest);
        fs::remove(temp);
        if (!c.held.empty()) WriteTemp(c.held);
        Outcome o;
        // Sets the expectations on the unit between its creation and the start of the transfer.
        auto unit = Run(o, [&](DownloadFileUnit& u) {
            u.ExpectedSize = c.size;
            u.ExpectedCrc = c.crc;
        });
        EXPECT_EQ(unit->IsComplete(), c.completes) << unit->Error();
        if (c.completes) {
            EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
            continue;
        }
        // All that is asked of the size mismatch, which has no crc: the destination must not
        // appear. The restart below is for checksum failures.
        EXPECT_FALSE(fs::exists(dest));
        // A checksum failure throws the bytes away so that the next try starts over.
        if (c.crc) {
            EXPECT_FALSE(fs::exists(temp));
            EXPECT_NE(unit->Error().find("crc"), std::string::npos) << unit->Error();
            Outcome again;
            auto next = Run(again, [&](DownloadFileUnit& u) { u.ExpectedCrc = Crc(source); });
            EXPECT_TRUE(next->IsComplete()) << next->Error();
            EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
        }
    }
}

TEST_F(TransferTest, ABufferTransferKeepsTheBodyInTheUnitOrReportsAnError) {
    // The length is given explicitly because the first byte is zero; built from the bare literal
    // the string would be empty.
    server.AddFile("/list.bytes", std::string("\x00\x01\x02\xFF", 4));
    int completes = 0;
    std::vector<std::string> errors;
    // The progress callback may be null; Progress() still reads 1 at the end.
    auto unit = HttpDownloadHelper::CreateDownloadBuffUnit(
        server.Url("/list.bytes"), nullptr, [&] { ++completes; },
        [&](const std::string& e) { errors.push_back(e); });
    auto task = HttpDownloadHelper::DownloadBuff(unit);
    ASSERT_TRUE(Finish(task));
    EXPECT_TRUE(unit->IsComplete());
    EXPECT_EQ(unit->Buff, (std::vector<std::uint8_t>{0, 1, 2, 0xFF}));
    EXPECT_EQ(unit->Progress(), 1.0f);
    EXPECT_EQ(completes, 1);

    // A body shorter than announced: an error, never a short buffer (and no
    // waiting for ever).
    server.SetFault(Fault::LongContentLength(10));
    // All callbacks are left out here, so the error has to be read from the unit itself.
    auto shortUnit = HttpDownloadHelper::CreateDownloadBuffUnit(server.Url("/list.bytes"));
    auto shortTask = HttpDownloadHelper::DownloadBuff(shortUnit);
    ASSERT_TRUE(Finish(shortTask));
    EXPECT_FALSE(shortUnit->IsComplete());
    EXPECT_TRUE(shortUnit->IsDone());
    // The bytes that did arrive are not exposed, so a caller cannot take a truncated body for a
    // whole one.
    EXPECT_TRUE(shortUnit->Buff.empty());
    EXPECT_TRUE(dialogs->shown.empty());  // the transfer leaves the dialog to the queue
}

TEST_F(TransferTest, TwoTransfersOfOneDestinationWriteTheTemporaryFileOnce) {
    // Slows the body down so that the first transfer is still running when the other two are
    // started.
    server.SetFault(Fault::Trickle(4000, std::chrono::milliseconds(20)));
    Outcome o1, o2, o3;
    auto unit = MakeUnit(o1);
    auto first = HttpDownloadHelper::DownloadFile(unit);
    // True as soon as DownloadFile has returned, before the test steps anything: the destination
    // is claimed at the start of the call, which is what lets the next calls find the transfer
    // already running.
    EXPECT_TRUE(HttpFileDownloader::IsTransferring(dest.string()));
    // The same unit handed over, and another unit of the same file.
    auto second = HttpDownloadHelper::DownloadFile(unit);
    // Its own unit with its own callbacks: it must be completed in its own right although it
    // causes no request.
    auto other = MakeUnit(o3);
    auto third = HttpDownloadHelper::DownloadFile(other);
    ASSERT_TRUE(
        StepUntil([&] { return first.IsCompleted() && second.IsCompleted() && third.IsCompleted(); }));
    EXPECT_TRUE(unit->IsComplete());
    EXPECT_TRUE(other->IsComplete());
    EXPECT_EQ(o1.completes, 1);  // completed once, not once per transfer
    EXPECT_EQ(o3.completes, 1);
    // Three calls, one GET: the later two wait for the running transfer instead of opening the
    // temporary file a second time.
    EXPECT_EQ(server.RequestsFor("/b/file.ab", "GET").size(), 1u);
    EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
    // The claim on the destination is released at the end; otherwise later downloads of the path
    // would wait on a transfer that no longer exists.
    EXPECT_FALSE(HttpFileDownloader::IsTransferring(dest.string()));

    // The outcome of a failed transfer is passed on as well.
    fs::remove(dest);
    server.SetFault(Fault::NotFound());
    Outcome o4, o5;
    auto a = MakeUnit(o4);
    auto b = MakeUnit(o5);
    auto ta = HttpDownloadHelper::DownloadFile(a);
    auto tb = HttpDownloadHelper::DownloadFile(b);
    ASSERT_TRUE(StepUntil([&] { return ta.IsCompleted() && tb.IsCompleted(); }));
    EXPECT_FALSE(b->IsComplete());
    // The waiting unit takes over the error text of the one that did the work.
    EXPECT_EQ(b->Error(), a->Error());
}

TEST_F(TransferTest, GetFileSizeGivesTheLengthZeroOrMinusOneWithTheErrorLine) {
    struct Case {
        const char* name;
        Fault fault;
        std::int64_t size;
    };
    // 0 and -1 must stay apart: 0 is an answered request that named no length and logs nothing, -1
    // is a failed request and logs one error line.
    const Case cases[] = {
        {"length", Fault::Normal(), 20000},
        {"no length", Fault::NoContentLengthOnHead(), 0},
        {"404", Fault::NotFound(), -1},
        {"500", Fault::ServerErrorFirst(5), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault(c.fault);
        // Log lines gathered in one case would otherwise be counted in the next.
        ClearLines();
        const std::string url = server.Url("/b/file.ab");
        auto task = HttpDownloadHelper::GetFileSize(url);
        ASSERT_TRUE(Finish(task));
        EXPECT_EQ(task.Result(), c.size);
        auto errors = Lines(Engine::LogType::Error);
        if (c.size >= 0) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            // rfind with position 0 can only match at the very start, so this is a "begins with"
            // test; what follows the prefix is left open.
            EXPECT_EQ(errors[0].rfind(url + "   -------url 异常---   ", 0), 0u) << errors[0];
        }
    }
    // The HEAD of a transfer is a 10-second request.
    EXPECT_EQ(HttpDownloader::HEAD_TIMEOUT_SECONDS, 10);
}

TEST_F(TransferTest, AFileSystemFailureEndsTheTaskWithTheError) {
    // The destination's folder cannot be made: a file sits where it should be.
    dir.Write("blocked", "a file");
    Outcome o;
    auto unit = HttpDownloadHelper::CreateDownloadFileUnit(server.Url("/b/file.ab"),
                                                           (dir / "blocked" / "file.ab").string());
    auto task = HttpDownloadHelper::DownloadFile(unit);
    ASSERT_TRUE(Finish(task));
    // Unlike an HTTP failure, which ends up in the unit while the task succeeds, a file system
    // error faults the task itself.
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_FALSE(unit->IsComplete());
    // No method is named, so this covers HEAD and GET alike: the folder is tried before the server
    // is contacted.
    EXPECT_TRUE(server.RequestsFor("/b/file.ab").empty());
}

TEST_F(TransferTest, TheBlockingFormRunsTheTransferOnTheMainThreadAndRefusesToRunThere) {
    Outcome o;
    auto unit = MakeUnit(o);
    HttpFileDownloader downloader(unit);
    // The test body runs on the main thread, which is also the one that steps the transfer.
    // Blocking it would wait for work that only it can do, so the call throws instead.
    EXPECT_THROW(downloader.Download(), std::logic_error);

    // Written by the worker and polled by the main thread, hence atomic.
    std::atomic<bool> done{false};
    std::string error;
    std::thread worker([&] {
        // An exception that left the thread function would end the whole process through
        // std::terminate, so its text is carried over to the main thread.
        try {
            downloader.Download();
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Set after the error text and on both paths, so that a failing download also ends the
        // stepping below.
        done = true;
    });
    // The main thread has to keep stepping here: the worker is blocked in Download() until the
    // transfer has been run from this side.
    bool finished = StepUntil([&] { return done.load(); });
    // Comes before the ASSERT, which returns from the test on failure: destroying a thread that is
    // still joinable would terminate the process. Joining also makes the plain string error
    // readable here without a race.
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(unit->IsComplete());
    EXPECT_TRUE(SameBytes(ReadFileBytes(dest), source));
}

TEST(DownloadUnit, OrderingProgressAndStateChanges) {
    using Framework::Downloader::DownloadUnit;
    std::vector<std::shared_ptr<DownloadUnit>> units;
    for (auto [priority, id] : {std::pair{2, 0}, {1, 5}, {1, 3}}) {
        auto u = std::make_shared<DownloadUnit>("u");
        u->Priority = priority;
        u->Id = id;
        units.push_back(u);
    }
    // Compare is three-way, and "< 0" turns it into the less-than that std::sort needs. Lower
    // priority numbers come first and ties go to the lower id: (2,0), (1,5), (1,3) becomes (1,3),
    // (1,5), (2,0).
    std::sort(units.begin(), units.end(),
              [](const auto& a, const auto& b) { return DownloadUnit::Compare(*a, *b) < 0; });
    std::vector<std::pair<int, int>> order;
    for (auto& u : units)
        order.emplace_back(u->Priority, u->Id);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 3}, {1, 5}, {2, 0}}));
    EXPECT_EQ(units[0]->CompareTo(*units[0]), 0);
    EXPECT_GT(units[2]->CompareTo(*units[0]), 0);

    std::vector<float> seen;
    std::vector<std::string> errors;
    int completes = 0;
    DownloadUnit u(
        "addr", [&](float p) { seen.push_back(p); }, [&] { ++completes; },
        [&](const std::string& e) { errors.push_back(e); });
    u.SetProgress(0.5f);
    u.SetProgress(0.5f);  // unchanged: no event
    u.SetProgress(1.0f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
    u.IsStartDownLoad = true;
    u.SetError("boom");
    EXPECT_TRUE(u.IsDone());
    EXPECT_FALSE(u.IsComplete());
    EXPECT_TRUE(u.IsStartDownLoad);  // an error leaves the start mark
    EXPECT_EQ(u.Error(), "boom");
    // Clears the done state and the error text, so that the same unit can go through another run.
    u.ResetState();
    EXPECT_FALSE(u.IsDone());
    EXPECT_EQ(u.Error(), "");
    // Unlike SetError, completing also takes the start mark away.
    u.Complete();
    EXPECT_TRUE(u.IsComplete());
    EXPECT_TRUE(u.IsDone());
    EXPECT_FALSE(u.IsStartDownLoad);
    EXPECT_EQ(completes, 1);
    // Still the single entry from SetError: neither the reset nor the completion calls the error
    // callback.
    EXPECT_EQ(errors, (std::vector<std::string>{"boom"}));

    // Equality rests on the destination path alone: a and b have different addresses but one path
    // and are equal, a and c share the address and are not. A null argument compares unequal.
    DownloadFileUnit a("x", "/p"), b("y", "/p"), c("x", "/q");
    EXPECT_TRUE(DownloadFileUnit::Equals(&a, &b));
    EXPECT_FALSE(DownloadFileUnit::Equals(&a, &c));
    EXPECT_FALSE(DownloadFileUnit::Equals(&a, nullptr));
    EXPECT_STREQ(Framework::Downloader::StopedDownloadException().what(), "停止下载");
}

}  // namespace
