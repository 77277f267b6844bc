// The whole must update against every fault of the fault server. Each run
// either completes with every bundle byte-identical to the source, or stops
// with the restart dialog; in no case is there a record file (or a bundle file)
// whose bytes differ from the list's. A restart against a healthy server then
// completes, continuing from a ".temp" file where the faulty run left one.
#include <gtest/gtest.h>

#include <map>

#include "framework/downloader/HttpDownloadHelper.h"
#include "framework/updater/UpdaterManager.h"
#include "tests/updater/UpdaterFixture.h"

namespace UpdaterTest {
namespace {

using namespace std::chrono_literals;
using Framework::Updater::UpdaterManager;
using TestSupport::Fault;
using TestSupport::FaultKind;
using TestSupport::PatternBytes;
using TestSupport::ReadFileBytes;

// Each parameter pairs one fault with the outcome it must lead to, and the test plays two starts
// of the updater over one data folder. The first start meets the fault on every bundle URL, the
// second a healthy server. Between them only the files on disk matter, so the sizes of the
// temporary files are noted there and later compared with the Range headers the server saw. One
// helper checks that whatever exists is right, which holds after a failure too; a stricter one
// checks that everything exists.
struct FaultCase {
    Fault fault;
    bool completes;
    const char* note;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of FaultCase.
// Failure messages then carry the note instead of a dump of the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.note;
}

class FaultMatrix : public UpdaterFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    // The event and the error text are recorded separately, so the test can require that they
    // agree: a completed run raises the event and leaves the error empty.
    struct Outcome {
        bool mustDone = false;
        std::string error;
    };

    // The manager is a local, so the second call starts with a fresh one, as a restarted game
    // would. The list has to be fetched before the must step, which works from it.
    Outcome RunMustUpdate() {
        UpdaterManager m;
        Outcome o;
        m.OnMustUpdateDone.Subscribe([&] { o.mustDone = true; });
        o.error = ErrorOf(RunToEnd(m.UpdateFileInfos()));
        EXPECT_EQ(o.error, "") << "the list itself is served without faults";
        // EXPECT does not leave the function, so without this return the must step would run
        // without a good list and its error would hide the first one.
        if (!o.error.empty()) return o;
        o.error = ErrorOf(RunToEnd(m.StartMustUpdate()));
        return o;
    }

    // Nothing in the bundle folder claims bytes the list does not have.
    void CheckNoWrongBytes() {
        // None of the three files has to exist, since a run may stop at any bundle; those that do
        // exist must match the list.
        for (const auto& [name, bytes] : _site.bundleBytes) {
            SCOPED_TRACE(name);
            if (fs::exists(BundlePath(name))) {
                EXPECT_TRUE(ReadFileBytes(BundlePath(name)) == bytes);
            }
            if (fs::exists(RecordPath(name))) {
                ABFileInfo record;
                ASSERT_TRUE(ReadRecord(name, record));
                EXPECT_EQ(record, _site.Info(name));
                EXPECT_TRUE(fs::exists(BundlePath(name))) << "a record without its bundle";
            }
            if (fs::exists(TempPath(name))) {
                std::string partial = ReadFileBytes(TempPath(name));
                EXPECT_LE(partial.size(), bytes.size());
                // Only the first partial.size() bytes of the bundle are compared: 20000 held bytes
                // of m1 are checked against the first 20000 of its 60000. An empty partial file
                // passes.
                EXPECT_TRUE(bytes.compare(0, partial.size(), partial) == 0)
                    << "a partial file of other bytes";
            }
        }
    }

    // Here a missing file is a failure as well: each bundle needs its bytes and its record, and no
    // temporary file may remain.
    void CheckComplete() {
        for (const auto& [name, bytes] : _site.bundleBytes) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(ReadFileBytes(BundlePath(name)) == bytes);
            ABFileInfo record;
            ASSERT_TRUE(ReadRecord(name, record));
            EXPECT_EQ(record, _site.Info(name));
            EXPECT_FALSE(fs::exists(TempPath(name)));
        }
    }

    TestSupport::FaultServer _server;
    Site _site;
};

TEST_P(FaultMatrix, MustUpdateCompletesOrStopsWithTheDialogAndARestartFinishes) {
    const FaultCase& c = GetParam();
    _site = BuildSite(_dir.Path() / "content", {{"m1.ab", ABLocationType::Must, 1, PatternBytes(60000, 1)},
                                                {"m2.ab", ABLocationType::Must, 2, PatternBytes(80000, 2)},
                                                {"m3.ab", ABLocationType::Must, 3, PatternBytes(100000, 3)}});
    Serve(_server, _site);
    UseServer(_server);
    // Faults are set per bundle path, so the requests for the list stay healthy, as RunMustUpdate
    // expects.
    for (const auto& [name, bytes] : _site.bundleBytes)
        _server.SetFault(_site.urlPrefix + name, c.fault);
    // m1 was interrupted by an earlier run: its requests are range requests.
    const std::string& m1 = _site.bundleBytes.at("m1.ab");
    // This leaves 20000 of 60000 bytes, a true prefix, so a resumed download can still end in the
    // right file. Without it the faults that concern ranges would have no range request to act on
    // at the start. Write is given a path relative to the test folder, hence fs::relative.
    _dir.Write(fs::relative(TempPath("m1.ab"), _dir.Path()).string(), m1.substr(0, m1.size() / 3));

    Outcome faulty = RunMustUpdate();
    EXPECT_EQ(faulty.mustDone, c.completes) << faulty.error;
    EXPECT_EQ(faulty.error.empty(), c.completes) << faulty.error;
    const std::string failed = Framework::Downloader::HttpDownloadHelper::DOWNLOAD_FAILED_TEXT;
    // One dialog is expected for the whole run, even when all three bundles fail.
    EXPECT_EQ(_dialogs->CountText(failed), c.completes ? 0u : 1u);
    CheckNoWrongBytes();
    if (c.completes) CheckComplete();

    // The player restarts; the server is healthy again.
    std::map<std::string, std::size_t> held;
    // The sizes have to be read before the restart, because a completed update leaves no temporary
    // files. After a completed first run the map stays empty and the last loop has nothing to
    // check.
    for (const auto& [name, bytes] : _site.bundleBytes)
        if (fs::exists(TempPath(name))) held[name] = fs::file_size(TempPath(name));
    // operator[] adds a missing name with size 0, so a lost temporary file of m1 fails the
    // comparison with 20000 instead of going unnoticed.
    if (!c.completes) {
        // A failed run keeps what it had: the restart below continues from it.
        EXPECT_GE(held["m1.ab"], m1.size() / 3);
    }
    // Faults, recorded requests and dialogs are all cleared, so that what is checked below belongs
    // to the restart alone.
    _server.ClearFaults();
    _server.ClearRequests();
    _dialogs->requests.clear();
    Outcome restart = RunMustUpdate();
    EXPECT_TRUE(restart.mustDone) << restart.error;
    EXPECT_TRUE(_dialogs->requests.empty());
    CheckComplete();
    for (const auto& [name, size] : held) {
        SCOPED_TRACE(name + " restarted from its temporary file");
        auto gets = _server.RequestsFor(_site.urlPrefix + name, "GET");
        if (size == _site.bundleBytes.at(name).size()) {
            EXPECT_TRUE(gets.empty()) << "a whole temporary file needs no request";
            continue;
        }
        ASSERT_FALSE(gets.empty());
        // The first GET shows where the restart began. With 20000 bytes held it must ask for
        // "bytes=20000-"; an empty temporary file must lead to a plain request without the header.
        const std::string* range = gets[0].Header("Range");
        if (size == 0) {
            EXPECT_EQ(range, nullptr);
        } else {
            ASSERT_NE(range, nullptr);
            EXPECT_EQ(*range, "bytes=" + std::to_string(size) + "-");
        }
    }
}

// The two 500 cases mark the limit on both sides: two errors are survived, three are not. The cut
// after 5000 bytes cannot be outlasted in three rounds either: m1 would get from 20000 to 35000 of
// its 60000 bytes.
INSTANTIATE_TEST_SUITE_P(
    EveryFault, FaultMatrix,
    ::testing::Values(FaultCase{Fault::Normal(), true, "healthy"},
                      FaultCase{Fault::DropAfter(5000), false, "each answer cut after 5000 bytes"},
                      FaultCase{Fault::IgnoreRange(), true, "200 with the whole file to a range request"},
                      FaultCase{Fault::WrongContentRange(0), false, "206 from the wrong offset"},
                      FaultCase{Fault::RangeNotSatisfiable(), true, "416 to a satisfiable range: start over"},
                      FaultCase{Fault::NotFound(), false, "404"},
                      FaultCase{Fault::ServerErrorFirst(2), true, "500 twice, then served"},
                      FaultCase{Fault::ServerErrorFirst(3), false, "500 for every round"},
                      FaultCase{Fault::Stall(3000, 100ms, false), false, "stall, then the connection closes"},
                      FaultCase{Fault::Stall(3000, 100ms, true), true, "stall, then the rest"},
                      FaultCase{Fault::LongContentLength(100), false, "announces more than it sends"},
                      FaultCase{Fault::NoContentLengthOnHead(), true, "HEAD without a length"},
                      FaultCase{Fault::Gzip(), false, "compressed whatever was asked"},
                      FaultCase{Fault::Trickle(16384, 1ms), true, "slow pieces"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        // gtest needs a unique name for each case. Two kinds occur twice in the table, so the
        // error count or the way the stall ends is added to tell them apart.
        std::string name = TestSupport::FaultName(info.param.fault.kind);
        if (info.param.fault.kind == FaultKind::ServerErrorFirst)
            name += std::to_string(info.param.fault.count);
        if (info.param.fault.kind == FaultKind::StallMidBody)
            name += info.param.fault.resume ? "Resume" : "Close";
        // gtest takes only letters, digits and underscores in these names. The cast is needed
        // because isalnum is undefined for negative char values.
        std::string clean;
        for (char ch : name)
            if (std::isalnum(static_cast<unsigned char>(ch))) clean += ch;
        return clean;
    });

}  // namespace
}  // namespace UpdaterTest
