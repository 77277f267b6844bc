// The updater manager against real content built by the content tool, served on
// loopback by the fault server, with a real data folder; driven frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <unordered_map>

#include "framework/asset/AssetBundleLoader.h"
#include "framework/asset/AssetBundleManager.h"
#include "framework/core/Services.h"
#include "framework/downloader/HttpDownloadHelper.h"
#include "framework/updater/PartialOwners.h"
#include "framework/updater/UpdaterManager.h"
#include "tests/updater/UpdaterFixture.h"

namespace UpdaterTest {
namespace {

using Framework::Asset::BinaryFileTools;
using Framework::Downloader::DownloadFileUnitPtr;
using Framework::Updater::PartialOwners;
using Framework::Updater::UpdateFailedException;
using Framework::Updater::UpdaterManager;
using Framework::Updater::WriteRecordFile;
using TestSupport::Fault;
using TestSupport::PatternBytes;
using TestSupport::ReadFileBytes;

// Shifts just the bytes 'a' to 'z' down by 32 ('a' is 97, 'A' is 65), whatever the locale, so the
// bytes of a multi-byte UTF-8 character pass through unchanged. The argument is a copy and the
// caller's string keeps its case.
std::string ToUpperAscii(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return s;
}

// Dialogs are counted by comparing with this text. Taking it from the helper's constant keeps the
// counts right when the message is reworded.
const std::string kFailedText = Framework::Downloader::HttpDownloadHelper::DOWNLOAD_FAILED_TEXT;

// Adds a loopback server and the content it serves to the base fixture, from which the temp
// folder, log, dialogs and coroutine host come. Call ServeSite first: Gets, ServeList and
// PlaceCurrent read `_site`, which has no content before that.
class UpdaterManagerTest : public UpdaterFixture {
protected:
    // The loading form's titles in the order they were set.
    std::vector<std::string> Titles() const {
        std::vector<std::string> out;
        // This prefix has to match the logged line letter for letter. With another spelling no
        // line is picked and the result is just an empty list.
        const std::string key = "LodingForm title: ";
        // Searching backwards from position 0 can match at the start of the line only, so a line
        // that quotes the prefix further on is not taken for a title.
        for (const auto& l : _log->All())
            if (l.rfind(key, 0) == 0) out.push_back(l.substr(key.size()));
        return out;
    }
    // Counts downloads alone. The size queries are HEAD requests and stay out of this number, so a
    // unit that failed at its size query shows 0 here.
    std::size_t Gets(const std::string& name) const {
        return _server.RequestsFor(_site.urlPrefix + name, "GET").size();
    }
    // Builds the content, offers it on the server and then points the updater there. It may be
    // called again within a test: the files are offered anew, which undoes a replaced or removed
    // file, but `_site` is assigned over, so references into its old maps must not be kept.
    void ServeSite(const std::vector<BundleDef>& bundles) {
        _site = BuildSite(_dir.Path() / "content", bundles);
        Serve(_server, _site);
        UseServer(_server);
    }
    // Replaces the served file list with `infos`.
    void ServeList(const std::vector<ABFileInfo>& infos) {
        // The regular encoder writes the bytes, so an edited list is still well formed. The
        // bundles on the server stay as ServeSite left them, which lets a test make list and
        // content disagree.
        BinaryFileTools::ByteList bytes;
        BinaryFileTools::ToBytes(bytes, infos);
        _server.AddFile(_site.urlPrefix + "fileInfos.bytes", std::string(bytes.begin(), bytes.end()));
    }
    // A bundle counts as current when both its bytes and a record equal to the list entry are on
    // disk, so both are written. A failed ASSERT here leaves this helper only: the test is marked
    // as failed but runs on.
    void PlaceCurrent(const std::string& name) {
        _dir.Write(fs::relative(BundlePath(name), _dir.Path()).string(), _site.bundleBytes.at(name));
        ASSERT_TRUE(WriteRecordFile(RecordPath(name), _site.Info(name)));
    }

    // Faults, files and logged requests last for the whole test. Tests that loop over cases
    // therefore clear them at the top of the loop, or one case would see what another left.
    TestSupport::FaultServer _server;
    // What the server offers and also the source of expected bytes, hashes and records, so the
    // tests hold no copies of them.
    Site _site;
};

// The first number alone decides. 1.9.0 against 2.0.0 compares 1 with 2 and is old; 2.0 against
// 2.99.99 compares 2 with 2 and is not, however far the rest is behind; 3.0.0 against 2.0.0 is
// ahead and not old either.
TEST_F(UpdaterManagerTest, AppIsOldOnlyWhenTheServerHasANewerMajor) {
    struct Case {
        const char* installed;
        const char* server;
        // The expected answer. In the last row the server's 1.0.0 is wrapped in a UTF-8 byte order
        // mark, a space and a line end, which must not stop it from being read: 0 against 1 gives
        // true.
        bool old;
    } cases[] = {
        {"1.9.0", "2.0.0", true}, {"2.0.0", "2.5.3", false}, {"3.0.0", "2.0.0", false},
        {"2.9.9.9", "3.0", true}, {"2.0", "2.99.99", false}, {"0.1", "\xEF\xBB\xBF 1.0.0\r\n", true},
    };
    ServeSite({{"a.ab", ABLocationType::Must, 0, "x"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " vs " + c.server);
        Engine::Application::SetVersion(c.installed);
        _server.AddFile(_site.urlPrefix + "Version.txt", c.server);
        // Drops the requests of the previous row, so that the count of one below belongs to this
        // row's blocking check.
        _server.ClearRequests();
        UpdaterManager m;
        EXPECT_EQ(m.CheckUpdateApp(), c.old);
        EXPECT_EQ(m.AppIsOld(), c.old);
        // Checked before the routine form runs, because that form reads the document as well and
        // would raise the count.
        EXPECT_EQ(_server.RequestsFor(_site.urlPrefix + "Version.txt", "GET").size(), 1u);
        // The routine form gives the same answer.
        UpdaterManager r;
        // Starts as the opposite of the expected answer, so a routine that never writes its result
        // fails the comparison instead of passing by luck.
        bool old = !c.old;
        Engine::Coroutine run = RunToEnd(r.CheckUpdateAppRoutine(&old));
        EXPECT_EQ(ErrorOf(run), "");
        EXPECT_EQ(old, c.old);
        EXPECT_EQ(r.AppIsOld(), c.old);
    }
    // Being out of date is an answer and not a failure: after both forms have run on the six rows,
    // no dialog may have been opened.
    EXPECT_TRUE(_dialogs->requests.empty());
}

// A version document that is slow to come does not hold up the frame: frames
// go on while it is awaited, and the answer is used when it arrives.
TEST_F(UpdaterManagerTest, TheVersionRoutineWaitsForASlowServerFrameByFrame) {
    // A 1.0.0 install against a 2.0.0 document makes the right answer true while `old` starts as
    // false, so the last check also shows that the late answer was used.
    ServeSite({{"a.ab", ABLocationType::Must, 0, "x"}});
    Engine::Application::SetVersion("1.0.0");
    _server.AddFile(_site.urlPrefix + "Version.txt", "2.0.0");
    // Without the stall a loopback answer could arrive within the first frame, and the frame count
    // below would say nothing about waiting.
    _server.SetFault(_site.urlPrefix + "Version.txt", Fault::Stall(2, std::chrono::milliseconds(500), true));
    UpdaterManager m;
    bool old = false;
    Engine::Coroutine run = _host->StartCoroutine(m.CheckUpdateAppRoutine(&old));
    int frames = 0;
    ASSERT_TRUE(StepUntil([&] {
        // Counts the calls of the condition. A total above 1 means that at least one call found
        // the routine unfinished, so control came back to the frame loop in between.
        ++frames;
        return run.IsDone();
    }));
    EXPECT_GT(frames, 1) << "the read finished inside the first frame";
    EXPECT_EQ(ErrorOf(run), "");
    EXPECT_TRUE(old);
}

// A failure has to come out of both forms, as an exception from the blocking call and as the
// coroutine's error. The dialog belongs to a bad or missing server document; an installed version
// that can't be read fails without it.
TEST_F(UpdaterManagerTest, AnUnreadableVersionStopsWithTheRestartDialog) {
    struct Case {
        const char* name;
        std::optional<std::string> document;  // none: 404
        const char* installed;
        bool dialog;
    } cases[] = {
        {"missing document", std::nullopt, "1.0.0", true},
        {"not a version", "release-2", "1.0.0", true},
        {"empty document", "", "1.0.0", true},
        {"installed version unreadable", "1.0.0", "one", false},
    };
    ServeSite({{"a.ab", ABLocationType::Must, 0, "x"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _dialogs->requests.clear();
        // The rows share one server, so each sets up the document for itself. The last row, for
        // instance, has to replace the empty document that the row before it left.
        if (c.document)
            _server.AddFile(_site.urlPrefix + "Version.txt", *c.document);
        else
            _server.RemoveFile(_site.urlPrefix + "Version.txt");
        Engine::Application::SetVersion(c.installed);
        UpdaterManager m;
        EXPECT_THROW(m.CheckUpdateApp(), UpdateFailedException);
        EXPECT_EQ(_dialogs->CountText(kFailedText), c.dialog ? 1u : 0u);
        // A check that failed must not look like an answer: the manager goes on reporting that the
        // app is not old.
        EXPECT_FALSE(m.AppIsOld());
        // The routine below opens a dialog of its own. Without this clearing the second count
        // would be 2 where 1 is expected.
        _dialogs->requests.clear();
        // The caller may pass null when it doesn't want the result; the failure still has to be
        // reported through the coroutine.
        Engine::Coroutine run = RunToEnd(m.CheckUpdateAppRoutine(nullptr));
        EXPECT_NE(ErrorOf(run), "");
        EXPECT_EQ(_dialogs->CountText(kFailedText), c.dialog ? 1u : 0u);
    }
}

// The coroutine is done as soon as StartCoroutine returns, with no frame stepped and no button
// pressed, so whoever runs it can't take its end as a sign that the player has answered.
TEST_F(UpdaterManagerTest, StoreDialogQuitsFromItsOnlyButtonAndTheRoutineDoesNotWait) {
    UpdaterManager m;
    Engine::Coroutine c = _host->StartCoroutine(m.UpdateAppVersion());
    EXPECT_TRUE(c.IsDone());
    ASSERT_EQ(_dialogs->requests.size(), 1u);
    // A reference into the recorded requests, good as long as no further dialog is added or
    // cleared.
    const auto& box = _dialogs->requests[0];
    EXPECT_EQ(box.title, "提示");
    EXPECT_EQ(box.text, "你的游戏版本不是最新的，请及时前往对应商城更新");
    ASSERT_EQ(box.buttons.size(), 1u);
    // Showing the dialog must not ask for the quit. The request has to come from the click, hence
    // one check before it and one after.
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
    box.buttons[0].onClick();
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
}

// Follows a whole must update: list step, queue, files, records, request order, form titles and
// progress numbers. Three must bundles are listed, one of them already current, so the counts
// below are out of 2 and not 3.
TEST_F(UpdaterManagerTest, MustBundlesArriveWithRecordsAndTheFormCountsThem) {
    // Lower priority numbers go first. The list names a.ab (2) before ui/b.ab (1), so fetching in
    // list order would give a different result from fetching by priority. ui/b.ab also needs a
    // subfolder below the bundle folder.
    ServeSite({{"a.ab", ABLocationType::Must, 2, PatternBytes(20000, 1)},
               {"ui/b.ab", ABLocationType::Must, 1, PatternBytes(30000, 2)},
               {"c.ab", ABLocationType::Must, 0, PatternBytes(40000, 3)},
               {"d.ab", ABLocationType::Default, 0, PatternBytes(5000, 4)}});
    // Has to come before the list step, which is where local records are compared and the queues
    // are filled.
    PlaceCurrent("c.ab");

    UpdaterManager m;
    std::vector<std::vector<ABFileInfo>> lists;
    int mustDone = 0;
    // Copies the entries out of the announced map, so the size of `lists` also tells how often the
    // event was raised.
    m.OnUpdateInfoDone.Subscribe([&](const auto& map) { lists.push_back(map->List().Infos()); });
    m.OnMustUpdateDone.Subscribe([&] { ++mustDone; });

    auto list = RunToEnd(m.UpdateFileInfos());
    EXPECT_EQ(ErrorOf(list), "");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], _site.infos);
    ASSERT_NE(m.MustQueue(), nullptr);
    // Three must entries less the current c.ab leave 2. The single default entry, d.ab, goes to
    // the other queue.
    EXPECT_EQ(m.MustQueue()->TotalCount(), 2);
    EXPECT_EQ(m.DefaultQueue()->TotalCount(), 1);
    // After this step the entries are to be had from the announced map; this member is expected to
    // hold none.
    EXPECT_TRUE(m.AssetsBundleFileInfos().AllFileInfo.empty());

    auto must = RunToEnd(m.StartMustUpdate());
    EXPECT_EQ(ErrorOf(must), "");
    EXPECT_EQ(mustDone, 1);
    EXPECT_EQ(m.GetMustState(), UpdaterManager::MustState::Completed);
    // Includes c.ab, which was not fetched: a bundle that was already there and one that was
    // downloaded must look alike in the end, with matching bytes, a matching record and no temp
    // file.
    for (const std::string name : {"a.ab", "ui/b.ab", "c.ab"}) {
        SCOPED_TRACE(name);
        // Comparing inside EXPECT_TRUE keeps a failure message short. EXPECT_EQ would print tens
        // of thousands of binary bytes.
        EXPECT_TRUE(ReadFileBytes(BundlePath(name)) == _site.bundleBytes.at(name));
        ABFileInfo record;
        ASSERT_TRUE(ReadRecord(name, record));
        EXPECT_EQ(record, _site.Info(name));
        EXPECT_FALSE(fs::exists(TempPath(name)));
    }
    // Priority order, and nothing fetched for the bundle that was current.
    auto gets = _server.Requests();
    // The server's log gives the order of the transfers. Filtering by GET and ".ab" leaves out
    // size queries and the file list.
    std::vector<std::string> order;
    for (const auto& r : gets)
        if (r.method == "GET" && r.path.find(".ab") != std::string::npos) order.push_back(r.path);
    EXPECT_EQ(order, (std::vector<std::string>{_site.urlPrefix + "ui/b.ab", _site.urlPrefix + "a.ab"}));
    // The background bundle waits for its own step.
    EXPECT_FALSE(fs::exists(BundlePath("d.ab")));

    // The counter starts at 0/2 and takes one step for each finished bundle. The total is the
    // queue's 2, so the bundle that was current is never counted on the form.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"正在检查资源更新...", "资源更新...", "资源更新进度( 0/2 )",
                                                  "资源更新进度( 1/2 )", "资源更新进度( 2/2 )",
                                                  "资源更新完成,开始游戏"}));
    EXPECT_EQ(m.OwnLodingForm().Progress1(), 1.0f);
    EXPECT_EQ(m.OwnLodingForm().Progress2(), 1.0f);

    auto p = m.MustProgress();
    EXPECT_EQ(p.filesDone, 2);
    EXPECT_EQ(p.filesTotal, 2);
    // The sizes come from the built bundles, not from the payload lengths given above. c.ab has no
    // part in the sum because it was never queued.
    const auto expectBytes = static_cast<std::int64_t>(_site.bundleBytes.at("a.ab").size() +
                                                       _site.bundleBytes.at("ui/b.ab").size());
    EXPECT_EQ(p.bytesDone, expectBytes);
    EXPECT_EQ(p.bytesTotal, expectBytes);
    EXPECT_FALSE(p.totalIsEstimate);
    EXPECT_EQ(p.receivedBytes, expectBytes);
}

// What is in the bundle folder before the list arrives, and what the updater
// makes of it.
TEST_F(UpdaterManagerTest, LocalStateDecidesWhatIsFetched) {
    const std::string name = "x.ab";
    ServeSite({{name, ABLocationType::Must, 0, PatternBytes(64 * 1024, 9)}});
    const std::string& bytes = _site.bundleBytes.at(name);
    ABFileInfo older = _site.Info(name);
    // The entry differs from the listed one in its hash alone, so the hash by itself must be
    // enough to make a record count as other content.
    older.DownloadInfo.HashCode = "0123456789abcdef0123456789abcdef";

    // One state of the bundle folder and what should follow from it. The two flags are read
    // between the list step and the must step, the request fields after the must step.
    struct Case {
        const char* name;
        std::function<void()> setup;
        bool currentAfterList;                 // record kept by the file-list step
        bool tempAfterList;                    // ".temp" still there after the file-list step
        std::optional<std::size_t> rangeFrom;  // resumed GET from this byte
        bool fetched;
    };
    auto place = [&](const fs::path& p, const std::string& b) {
        _dir.Write(fs::relative(p, _dir.Path()).string(), b);
    };
    // Half of the built file serves both as the length of the partial download and as the offset
    // at which the resumed request has to start.
    const std::size_t half = bytes.size() / 2;
    // Of the six states just two keep anything. A current record with its bundle needs no request,
    // and a partial with no record beside it is resumed. A record without its bundle, of other
    // content or unreadable is removed by the list step, and the bundle is fetched from its first
    // byte.
    std::vector<Case> cases = {
        {"record and bundle current", [&] { PlaceCurrent(name); }, true, false, std::nullopt, false},
        {"record current, bundle missing",
         [&] {
             PlaceCurrent(name);
             fs::remove(BundlePath(name));
         },
         false, false, std::nullopt, true},
        {"record of other content, stale partial",
         [&] {
             // Bundle, record and partial all stem from the older content here. The partial has to
             // go along with the record: continuing it would join the start of one version to the
             // end of another.
             place(BundlePath(name), "old bundle");
             ASSERT_TRUE(WriteRecordFile(RecordPath(name), older));
             place(TempPath(name), bytes.substr(0, half));
         },
         false, false, std::nullopt, true},
        {"unreadable record", [&] { place(RecordPath(name), "ABFI garbage"); }, false, false, std::nullopt,
         true},
        {"no record, partial download", [&] { place(TempPath(name), bytes.substr(0, half)); }, false, true,
         half, true},
        {"nothing", [] {}, false, false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row an empty start. The local state is then set up before the manager is
        // created, as it would be found by a newly started game.
        fs::remove_all(Bundles());
        _server.ClearRequests();
        c.setup();
        UpdaterManager m;
        EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
        // Queue and record are two sides of one decision: a kept record means 0 queued units, a
        // removed one means 1.
        EXPECT_EQ(m.MustQueue()->TotalCount(), c.currentAfterList ? 0 : 1);
        EXPECT_EQ(fs::exists(RecordPath(name)), c.currentAfterList);
        EXPECT_EQ(fs::exists(TempPath(name)), c.tempAfterList);

        EXPECT_EQ(ErrorOf(RunToEnd(m.StartMustUpdate())), "");
        // From here on the starting state no longer matters: each row must end with the served
        // bytes and a record equal to the list entry.
        EXPECT_TRUE(ReadFileBytes(BundlePath(name)) == bytes);
        ABFileInfo record;
        ASSERT_TRUE(ReadRecord(name, record));
        EXPECT_EQ(record, _site.Info(name));
        auto gets = _server.RequestsFor(_site.urlPrefix + name, "GET");
        // An ASSERT, because the code below reads gets[0] and must not get there with an empty
        // list.
        ASSERT_EQ(gets.size(), c.fetched ? 1u : 0u);
        if (c.fetched) {
            const std::string* range = gets[0].Header("Range");
            // A resumed transfer asks for the rest from its offset: for a bundle of 65536 bytes
            // with half on disk the header reads "bytes=32768-". A whole fetch sends no Range
            // header at all.
            if (c.rangeFrom) {
                ASSERT_NE(range, nullptr);
                EXPECT_EQ(*range, "bytes=" + std::to_string(*c.rangeFrom) + "-");
            } else {
                EXPECT_EQ(range, nullptr);
            }
        }
    }
}

TEST_F(UpdaterManagerTest, ChangedBackgroundBundleLosesItsRecordUntilItsDownloadCompletes) {
    ServeSite({{"m.ab", ABLocationType::Must, 0, PatternBytes(3000, 1)},
               {"d.ab", ABLocationType::Default, 0, PatternBytes(50000, 2)}});
    // Old bundle, old record and a foreign partial are laid out together, so the list step has
    // something to clear away for a background bundle too, long before that bundle is downloaded.
    ABFileInfo older = _site.Info("d.ab");
    older.DownloadInfo.HashCode = "ffffffffffffffffffffffffffffffff";
    _dir.Write(fs::relative(BundlePath("d.ab"), _dir.Path()).string(), "old content");
    ASSERT_TRUE(WriteRecordFile(RecordPath("d.ab"), older));
    _dir.Write(fs::relative(TempPath("d.ab"), _dir.Path()).string(), "half of something else");

    UpdaterManager m;
    int allDone = 0;
    m.OnAllUpdateDone.Subscribe([&] { ++allDone; });
    const std::string dPath = BundlePath("d.ab").string();
    // With no list read there is no queue, and the question is answered with false instead of
    // failing.
    EXPECT_FALSE(m.CheckFileDownloading(dPath));

    EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    // Record and partial go in the list step already. If the game stopped before the background
    // download, no record would be left to claim that the old bytes are current.
    EXPECT_FALSE(fs::exists(RecordPath("d.ab")));
    EXPECT_FALSE(fs::exists(TempPath("d.ab")));
    // "Downloading" covers waiting as well: the background queue has not been started yet, but the
    // unit is in it.
    EXPECT_TRUE(m.CheckFileDownloading(dPath));
    // The test holds its own shared pointer, because the manager stops handing the unit out once
    // it is finished and the result is still to be checked.
    DownloadFileUnitPtr unit = m.GetDownloadUnit(dPath);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Path, dPath);
    EXPECT_EQ(m.GetDownloadUnit(BundlePath("m.ab").string()), nullptr)
        << "must bundles are not background ones";

    EXPECT_EQ(ErrorOf(RunToEnd(m.StartMustUpdate())), "");
    EXPECT_FALSE(fs::exists(RecordPath("d.ab"))) << "the game starts before the background bundle is there";

    Engine::Coroutine background = _host->StartCoroutine(m.StartDefaultUpdate());
    // The event tells that the background step has begun, not that its files are there. It is
    // raised on the next frame and not inside the start call, and the unit is waited for
    // separately afterwards.
    EXPECT_EQ(allDone, 0);
    _runtime->Step(1.0f / 30.0f);
    EXPECT_EQ(allDone, 1) << "raised one frame after the start";
    EXPECT_TRUE(background.IsDone());

    ASSERT_TRUE(StepUntil([&] { return unit->IsDone(); }));
    EXPECT_TRUE(unit->IsComplete()) << unit->Error();
    EXPECT_TRUE(ReadFileBytes(BundlePath("d.ab")) == _site.bundleBytes.at("d.ab"));
    ABFileInfo record;
    ASSERT_TRUE(ReadRecord("d.ab", record));
    EXPECT_EQ(record, _site.Info("d.ab"));
    // A finished unit is forgotten, so a later question about this path finds nothing left to wait
    // for.
    EXPECT_EQ(m.GetDownloadUnit(dPath), nullptr);
    EXPECT_FALSE(m.CheckFileDownloading(dPath));
    // Still 1: the end of the last background download must not raise the event a second time.
    EXPECT_EQ(allDone, 1);
}

// Neither kind of entry can be fetched: built-in bundles are not downloaded, and an entry without
// a hash gives no unit. No record may appear for them either, as it would vouch for a bundle that
// isn't on disk.
TEST_F(UpdaterManagerTest, BuiltInAndHashlessEntriesGetNoUnitAndNoRecord) {
    ServeSite({{"in.ab", ABLocationType::BuiltIn, 0, "built in"},
               {"f.ab", ABLocationType::Must, 0, PatternBytes(1000, 5)},
               {"g.ab", ABLocationType::Default, 0, PatternBytes(1000, 6)}});
    auto infos = _site.infos;
    // in.ab keeps its hash, so its location type is the sole reason left for it to be passed over.
    for (auto& i : infos)
        if (i.ABName != "in.ab") i.DownloadInfo.HashCode.clear();
    ServeList(infos);

    UpdaterManager m;
    int mustDone = 0;
    m.OnMustUpdateDone.Subscribe([&] { ++mustDone; });
    EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    EXPECT_EQ(m.MustQueue()->TotalCount(), 0);
    EXPECT_EQ(m.DefaultQueue()->TotalCount(), 0);
    // An empty queue still has to finish the step, raise the event and set the last title, or a
    // player with nothing to fetch would never reach the game.
    EXPECT_EQ(ErrorOf(RunToEnd(m.StartMustUpdate())), "");
    EXPECT_EQ(mustDone, 1);
    EXPECT_EQ(m.OwnLodingForm().Title(), "资源更新完成,开始游戏");
    RunToEnd(m.StartDefaultUpdate());
    for (const std::string name : {"in.ab", "f.ab", "g.ab"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::exists(RecordPath(name)));
        EXPECT_FALSE(fs::exists(BundlePath(name)));
        // Asked without a method, so a mere size query would be noticed too.
        EXPECT_TRUE(_server.RequestsFor(_site.urlPrefix + name).empty());
    }
}

// Another owner can take a background unit out of the queue by asset path. A unit already in
// transfer finishes where it is, a waiting one is skipped by the queue and left to its new owner.
TEST_F(UpdaterManagerTest, HandingOverBackgroundUnits) {
    ServeSite({{"d1.ab", ABLocationType::Default, 1, PatternBytes(40000, 1)},
               {"d2.ab", ABLocationType::Default, 2, PatternBytes(40000, 2)},
               {"d3.ab", ABLocationType::Default, 3, PatternBytes(40000, 3)}});
    auto asset = [&](const std::string& name) { return _site.Info(name).LoadInfo.AssetPaths.at(0); };
    UpdaterManager m;
    // Assets are found through the bundle manager's map, the one of the run.
    auto bundles = std::make_shared<Framework::Asset::AssetBundleManager>();
    Framework::Core::Services::AddService<Framework::Asset::IAssetBundleManager>(bundles);
    m.OnUpdateInfoDone.Subscribe([&](const auto& map) { bundles->SetPathMap(map); });
    // The unit starts out non-null on purpose: a refused call has to set it to null and not leave
    // the caller with what was there before.
    DownloadFileUnitPtr unit = std::make_shared<Framework::Downloader::DownloadFileUnit>("u", "p");
    EXPECT_FALSE(m.TryGetAndRemoveUnit(asset("d2.ab"), unit)) << "no queue yet";
    EXPECT_EQ(unit, nullptr);

    EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    // Refilled because the refused call above has just reset it; otherwise the null check below
    // would prove nothing.
    unit = std::make_shared<Framework::Downloader::DownloadFileUnit>("u", "p");
    EXPECT_FALSE(m.TryGetAndRemoveUnit(asset("d2.ab"), unit)) << "the queue has not run";
    EXPECT_EQ(unit, nullptr);

    // Priorities 1, 2 and 3 fix the order, so d1 is the unit in transfer while the requests below
    // are made, with no frame stepped in between.
    _host->StartCoroutine(m.StartDefaultUpdate());
    // d1 is in transfer now, d2 and d3 wait.
    DownloadFileUnitPtr inTransfer, waiting, unknown;
    ASSERT_TRUE(m.TryGetAndRemoveUnit(asset("d1.ab"), inTransfer));
    EXPECT_EQ(inTransfer->Path, BundlePath("d1.ab").string());
    // Marked as stopped for the queue, yet its transfer is not broken off: further down it is
    // complete after a single GET.
    EXPECT_TRUE(inTransfer->IsStoped);
    ASSERT_TRUE(m.TryGetAndRemoveUnit(ToUpperAscii(asset("d3.ab")), waiting))
        << "asset paths match in any case";
    EXPECT_EQ(waiting->Path, BundlePath("d3.ab").string());
    EXPECT_FALSE(m.TryGetAndRemoveUnit("assets/assetspackages/nowhere.bin", unknown));
    EXPECT_EQ(unknown, nullptr);
    // Once handed over, a unit no longer counts as downloading here; waiting for it is the new
    // owner's affair.
    EXPECT_FALSE(m.CheckFileDownloading(waiting->Path));

    // The queue can end although d3 was never fetched, because the unit it gave away is no longer
    // part of its work.
    ASSERT_TRUE(StepUntil([&] { return !m.DefaultQueue()->IsRunning(); }));
    EXPECT_TRUE(inTransfer->IsComplete()) << "its transfer went on";
    EXPECT_EQ(Gets("d1.ab"), 1u);
    EXPECT_EQ(Gets("d2.ab"), 1u);
    EXPECT_EQ(Gets("d3.ab"), 0u) << "the queue skipped the unit it handed over";
    // Nobody has run the unit since it was taken, so it is neither done nor recorded.
    EXPECT_FALSE(waiting->IsDone());
    EXPECT_FALSE(fs::exists(RecordPath("d3.ab")));
    EXPECT_TRUE(fs::exists(RecordPath("d2.ab")));
}

// Whatever goes wrong with one must bundle, the step fails with one dialog and without the done
// event. good.ab keeps its file and record, so a later start has less to fetch.
TEST_F(UpdaterManagerTest, FailedMustBundleStopsBeforeTheGameWithTheDialog) {
    struct Case {
        const char* name;
        // Runs after ServeSite, which offers bad.ab afresh and would undo a change made earlier.
        std::function<void(TestSupport::FaultServer&, const Site&)> breakIt;
    } cases[] = {
        {"404", [](auto& s, const Site& site) { s.SetFault(site.urlPrefix + "bad.ab", Fault::NotFound()); }},
        {"bytes differ from the list",
         [](auto& s, const Site& site) {
             std::string wrong = site.bundleBytes.at("bad.ab");
             // Flips bits in one byte and keeps the length, so a size comparison can't notice it;
             // the content itself has to be checked.
             wrong[wrong.size() / 2] ^= 0x5a;
             s.AddFile(site.urlPrefix + "bad.ab", wrong);
         }},
        {"server error every time",
         [](auto& s, const Site& site) {
             s.SetFault(site.urlPrefix + "bad.ab", Fault::ServerErrorFirst(1000));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Bundles());
        _dialogs->requests.clear();
        // The faults of the row before would otherwise stay on bad.ab and hide what this row is
        // meant to show.
        _server.ClearFaults();
        _server.ClearRequests();
        ServeSite({{"good.ab", ABLocationType::Must, 0, PatternBytes(9000, 1)},
                   {"bad.ab", ABLocationType::Must, 1, PatternBytes(9000, 2)}});
        c.breakIt(_server, _site);

        UpdaterManager m;
        int mustDone = 0;
        m.OnMustUpdateDone.Subscribe([&] { ++mustDone; });
        EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
        auto must = RunToEnd(m.StartMustUpdate());
        EXPECT_NE(ErrorOf(must), "");
        EXPECT_EQ(mustDone, 0);
        EXPECT_EQ(m.GetMustState(), UpdaterManager::MustState::Failed);
        EXPECT_EQ(_dialogs->CountText(kFailedText), 1u);
        EXPECT_FALSE(fs::exists(RecordPath("bad.ab")));
        // Bytes that don't match the list must not reach the final path, where they would look
        // like a finished bundle.
        EXPECT_FALSE(fs::exists(BundlePath("bad.ab")));
        EXPECT_TRUE(ReadFileBytes(BundlePath("good.ab")) == _site.bundleBytes.at("good.ab"));
        EXPECT_TRUE(fs::exists(RecordPath("good.ab")));
        // One size query is made per round, so 3 of them mean three rounds, also in the row where
        // the transfer succeeds and the content is wrong.
        EXPECT_EQ(_server.RequestsFor(_site.urlPrefix + "bad.ab", "HEAD").size(), 3u) << "three rounds";
    }
}

// Three attempts are made in all. Two errors leave the third to succeed; three errors use them up.
// A list that arrives but can't be read, or breaks off, fails the step in the same way as one that
// never arrives.
TEST_F(UpdaterManagerTest, FileListIsTriedThreeTimesAndMustRead) {
    struct Case {
        const char* name;
        std::function<void(TestSupport::FaultServer&, const Site&)> setup;
        bool reads;
    } cases[] = {
        {"500 twice, then served",
         [](auto& s, const Site& site) {
             s.SetFault(site.urlPrefix + "fileInfos.bytes", Fault::ServerErrorFirst(2));
         },
         true},
        {"500 three times",
         [](auto& s, const Site& site) {
             s.SetFault(site.urlPrefix + "fileInfos.bytes", Fault::ServerErrorFirst(3));
         },
         false},
        {"404", [](auto& s, const Site& site) { s.RemoveFile(site.urlPrefix + "fileInfos.bytes"); }, false},
        {"not a list",
         [](auto& s, const Site& site) { s.AddFile(site.urlPrefix + "fileInfos.bytes", "ABFIS\x05"); },
         false},
        {"cut short by the server",
         [](auto& s, const Site& site) {
             s.SetFault(site.urlPrefix + "fileInfos.bytes", Fault::DropAfter(10));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _dialogs->requests.clear();
        _server.ClearFaults();
        // Offers the list again after a row that removed it or replaced it, and so has to come
        // before the row's own setup.
        ServeSite({{"a.ab", ABLocationType::Must, 0, PatternBytes(100, 1)}});
        c.setup(_server, _site);
        UpdaterManager m;
        int lists = 0;
        m.OnUpdateInfoDone.Subscribe([&](const auto&) { ++lists; });
        auto routine = RunToEnd(m.UpdateFileInfos());
        EXPECT_EQ(ErrorOf(routine).empty(), c.reads) << ErrorOf(routine);
        EXPECT_EQ(lists, c.reads ? 1 : 0);
        EXPECT_EQ(m.MustQueue() != nullptr, c.reads);
        // One dialog for the whole step and not one per attempt, and none when a later attempt
        // succeeds. It is counted before StartMustUpdate runs.
        EXPECT_EQ(_dialogs->CountText(kFailedText), c.reads ? 0u : 1u);
        if (!c.reads) {
            EXPECT_NE(ErrorOf(RunToEnd(m.StartMustUpdate())), "") << "no list, no way to the game";
        }
    }
}

TEST_F(UpdaterManagerTest, UnsafeEntriesAreRefusedOnceAndTheBundleManagerSharesTheUpdatersMap) {
    ServeSite({{"a.ab", ABLocationType::Must, 0, PatternBytes(100, 1)},
               {"b.ab", ABLocationType::Default, 1, PatternBytes(100, 2)},
               {"c.ab", ABLocationType::Must, 0, PatternBytes(100, 3)}});
    auto infos = _site.infos;
    for (auto& i : infos) {
        // The entry's own name leads out of the bundle folder, so the entry is refused.
        if (i.ABName == "a.ab") i.ABName = "../escape.ab";
        // b.ab's name is harmless, but one absolute path among its dependencies is enough to
        // refuse the whole entry. c.ab, the other dependency, is not affected and stays in the
        // list.
        if (i.ABName == "b.ab") i.LoadInfo.AllDependencies = {"c.ab", "/etc/x.ab"};
    }
    ServeList(infos);
    const std::string cAsset = _site.Info("c.ab").LoadInfo.AssetPaths.at(0);
    const std::string bAsset = _site.Info("b.ab").LoadInfo.AssetPaths.at(0);

    auto bundles = std::make_shared<Framework::Asset::AssetBundleManager>();
    Framework::Core::Services::AddService<Framework::Asset::IAssetBundleManager>(bundles);
    UpdaterManager m;
    std::shared_ptr<const Framework::Asset::AssetPathMaper> announced;
    m.OnUpdateInfoDone.Subscribe([&](const auto& map) {
        // Keeps the announced map alive, so that its address can be compared with the one the
        // bundle manager returns.
        announced = map;
        bundles->SetPathMap(map);
    });
    EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    ASSERT_NE(announced, nullptr);
    EXPECT_EQ(bundles->GetAssetPathMaper(), announced.get()) << "one map, not a copy";
    // Three entries less the two refused ones.
    EXPECT_EQ(announced->BundleCount(), 1u);
    EXPECT_EQ(bundles->AssetPathToBundlePath(cAsset), "c.ab");
    // An asset of a refused bundle is unknown to the map, and the answer for an unknown asset path
    // is the empty string.
    EXPECT_EQ(bundles->AssetPathToBundlePath(bAsset), "");
    // Only c.ab is queued; each refused entry is logged once, by the one map.
    EXPECT_EQ(m.MustQueue()->TotalCount(), 1);
    EXPECT_EQ(m.DefaultQueue()->TotalCount(), 0);
    std::size_t escape = 0, dependency = 0;
    for (const auto& l : _log->Lines(Engine::LogType::Error)) {
        // The comparison counts as 0 or 1, so this adds up the lines that name the path. A second
        // line would mean that the list had been checked twice.
        escape += l.find("../escape.ab") != std::string::npos;
        dependency += l.find("/etc/x.ab") != std::string::npos;
    }
    EXPECT_EQ(escape, 1u);
    EXPECT_EQ(dependency, 1u);
    EXPECT_EQ(ErrorOf(RunToEnd(m.StartMustUpdate())), "");
    EXPECT_TRUE(fs::exists(RecordPath("c.ab")));
    EXPECT_TRUE(_server.RequestsFor(_site.urlPrefix + "b.ab").empty());
}

// Unlike a refused entry, a repeated name spoils the whole list: two entries would claim the same
// bundle or asset, and the step ends without announcing a map or making a queue.
TEST_F(UpdaterManagerTest, AListNamingABundleOrAnAssetPathTwiceFailsTheStepWithTheDialog) {
    struct Case {
        const char* name;
        std::function<void(std::vector<ABFileInfo>&)> spoil;
        const char* says;
    } cases[] = {
        {"bundle twice", [](auto& infos) { infos.push_back(infos.at(0)); }, "names bundle \"a.ab\" twice"},
        {"asset path twice",
         [](auto& infos) {
             infos.at(1).LoadInfo.AssetPaths.push_back(infos.at(0).LoadInfo.AssetPaths.at(0));
         },
         "twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _dialogs->requests.clear();
        ServeSite({{"a.ab", ABLocationType::Must, 0, PatternBytes(100, 1)},
                   {"b.ab", ABLocationType::Default, 1, PatternBytes(100, 2)}});
        std::vector<ABFileInfo> infos = _site.infos;
        c.spoil(infos);
        // Written by the regular encoder, so the failure stems from the repetition and not from
        // damaged bytes.
        BinaryFileTools::ByteList list;
        BinaryFileTools::ToBytes(list, infos);
        _server.AddFile(_site.urlPrefix + "fileInfos.bytes", std::string(list.begin(), list.end()));
        UpdaterManager m;
        int lists = 0;
        m.OnUpdateInfoDone.Subscribe([&](const auto&) { ++lists; });
        const std::string error = ErrorOf(RunToEnd(m.UpdateFileInfos()));
        // The error text is compared as well, since a failure for some other reason would satisfy
        // the remaining checks too.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(lists, 0) << "no list reaches the bundle manager";
        EXPECT_EQ(_dialogs->CountText(kFailedText), 1u);
        EXPECT_EQ(m.MustQueue(), nullptr);
        EXPECT_NE(ErrorOf(RunToEnd(m.StartMustUpdate())), "") << "no way on to the game";
    }
}

TEST_F(UpdaterManagerTest, ABackgroundUnitWhoseSizeQueryFailsIsPassedAtOnceAndFetchedInALaterRound) {
    ServeSite({{"first.ab", ABLocationType::Default, 1, PatternBytes(4000, 1)},
               {"second.ab", ABLocationType::Default, 2, PatternBytes(4000, 2)}});
    // Only the first request for first.ab, its size query, fails.
    _server.SetFault(_site.urlPrefix + "first.ab", Fault::ServerErrorFirst(1));
    // Registered for the loader; the registry owns it.
    auto& m = *Framework::Core::Services::AddService<Framework::Updater::IUpdaterManager>(
        std::make_shared<UpdaterManager>());
    EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    // A script loads the bundle while it waits in the queue.
    Framework::Asset::AssetBundleLoader loader("first.ab");
    int loads = 0;
    loader.OnLoaded.Subscribe([&](Framework::Asset::AssetBundleLoader&) { ++loads; });
    // Started before the queue runs, so the load finds a unit that is waiting and not yet in
    // transfer.
    Engine::Coroutine load = _host->StartCoroutine(loader.LoadAsync());
    _runtime->Step(0.1f);
    EXPECT_TRUE(loader.IsDownloading());

    _host->StartCoroutine(m.StartDefaultUpdate());
    // Waits for both, as the load may end some frames after the queue. The cast is needed because
    // the registry returns the interface and the test reads the queue itself.
    ASSERT_TRUE(StepUntil(
        [&] { return !static_cast<UpdaterManager&>(m).DefaultQueue()->IsRunning() && load.IsDone(); }));
    EXPECT_EQ(_dialogs->CountText(kFailedText), 0u);
    bool logged = false;
    for (const auto& l : _log->Lines(Engine::LogType::Error))
        logged = logged || (l.find("first.ab") != std::string::npos &&
                            l.find("-------url 异常---") != std::string::npos);
    EXPECT_TRUE(logged) << "the failed size query is logged";
    // The queue went on to second.ab at once and came back for first.ab.
    std::vector<std::string> gets;
    // first.ab has the better priority but comes second here: its failed size query led to no GET,
    // and the round went on with second.ab.
    for (const auto& r : _server.Requests())
        if (r.method == "GET" && r.path.find(".ab") != std::string::npos)
            gets.push_back(r.path.substr(_site.urlPrefix.size()));
    EXPECT_EQ(gets, (std::vector<std::string>{"second.ab", "first.ab"}));
    EXPECT_TRUE(fs::exists(RecordPath("first.ab")));
    EXPECT_TRUE(fs::exists(RecordPath("second.ab")));
    // The load waited through the failed round and got the bundle.
    EXPECT_EQ(loads, 1);
    ASSERT_TRUE(loader.AB());
    loader.AB()->Unload(true);
}

TEST_F(UpdaterManagerTest, TheBundleLoaderNeverWaitsForEverOnAUnitTheQueueGaveUp) {
    ServeSite({{"bad.ab", ABLocationType::Default, 1, PatternBytes(3000, 1)},
               {"good.ab", ABLocationType::Default, 2, PatternBytes(3000, 2)}});
    _server.SetFault(_site.urlPrefix + "bad.ab", Fault::NotFound());
    // Registered for the loader; the registry owns it.
    auto& m = *Framework::Core::Services::AddService<Framework::Updater::IUpdaterManager>(
        std::make_shared<UpdaterManager>());
    EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    const std::string path = BundlePath("bad.ab").string();

    // Started while the unit waits: it waits through every failed round, then ends.
    Framework::Asset::AssetBundleLoader early("bad.ab");
    int earlyLoads = 0;
    bool givenUpWhenLoaded = false;
    // OnLoaded is raised at the end of the load, also when there is no bundle to show for it; a
    // listener has to look at AB(). The state of the unit is read inside the callback, since by
    // the time the test looks it could have changed.
    early.OnLoaded.Subscribe([&](Framework::Asset::AssetBundleLoader&) {
        ++earlyLoads;
        givenUpWhenLoaded = !m.CheckFileDownloading(path);
    });
    Engine::Coroutine earlyLoad = _host->StartCoroutine(early.LoadAsync());
    _host->StartCoroutine(m.StartDefaultUpdate());
    ASSERT_TRUE(StepUntil([&] { return earlyLoad.IsDone(); }));
    EXPECT_EQ(earlyLoads, 1);
    EXPECT_TRUE(givenUpWhenLoaded) << "it waited until the queue gave the unit up";
    // At least one size query per round shows that the load outlasted the full number of rounds
    // and didn't give up after the first.
    EXPECT_GE(_server.RequestsFor(_site.urlPrefix + "bad.ab", "HEAD").size(),
              static_cast<std::size_t>(static_cast<UpdaterManager&>(m).DefaultQueue()->MaxRounds()));
    EXPECT_FALSE(early.AB()) << "no copy of the bundle exists";
    EXPECT_FALSE(early.IsDownloading());

    // Started after the unit was given up: nothing to wait for.
    Framework::Asset::AssetBundleLoader late("bad.ab");
    Engine::Coroutine lateLoad = _host->StartCoroutine(late.LoadAsync());
    // Checked with no frame stepped: for a unit that was given up the loader must not begin to
    // wait at all.
    EXPECT_FALSE(late.IsDownloading());
    ASSERT_TRUE(StepUntil([&] { return lateLoad.IsDone(); }));
    EXPECT_FALSE(late.AB());
    // The loads may be over while good.ab is still on its way, so the queue is run to its end
    // before the record is looked for.
    ASSERT_TRUE(StepUntil([&] { return !static_cast<UpdaterManager&>(m).DefaultQueue()->IsRunning(); }));
    EXPECT_TRUE(fs::exists(RecordPath("good.ab")));
}

TEST_F(UpdaterManagerTest, AFailingBackgroundUnitIsLeftWithoutTheDialogAndTheQueueGoesOn) {
    ServeSite({{"bad.ab", ABLocationType::Default, 9, PatternBytes(5000, 1)},
               {"good.ab", ABLocationType::Default, 1, PatternBytes(5000, 2)}});
    _server.SetFault(_site.urlPrefix + "bad.ab", Fault::NotFound());
    UpdaterManager m;
    EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    // Waiting counts as downloading, which makes the false after the last round a real change.
    EXPECT_TRUE(m.CheckFileDownloading(BundlePath("bad.ab").string()));
    _host->StartCoroutine(m.StartDefaultUpdate());
    // The queue has to come to an end by itself although bad.ab can never succeed; endless rounds
    // would make this wait fail.
    ASSERT_TRUE(StepUntil([&] { return !m.DefaultQueue()->IsRunning(); }));
    EXPECT_EQ(_dialogs->CountText(kFailedText), 0u) << "the background queue shows no failure dialog";
    EXPECT_TRUE(fs::exists(RecordPath("good.ab"))) << "the queue went on after the failing unit";
    EXPECT_FALSE(m.CheckFileDownloading(BundlePath("bad.ab").string())) << "nobody waits for a unit given up";
    EXPECT_FALSE(fs::exists(RecordPath("bad.ab")));
    EXPECT_GE(_server.RequestsFor(_site.urlPrefix + "bad.ab", "HEAD").size(), 2u) << "tried again later";
}

namespace {
// Binary mode writes the bytes as given on each platform. The folder must exist already, because a
// stream doesn't create one, and a failed write is not reported.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}
}  // namespace

TEST_F(UpdaterManagerTest, APartialDownloadOfOtherContentIsNeverResumed) {
    // The list carries no Crc, so only the hash beside the partial file can
    // tell that it belongs to other content.
    ServeSite({{"a.ab", ABLocationType::Must, 0, PatternBytes(30000, 7)}});
    std::vector<ABFileInfo> infos = _site.infos;
    infos.at(0).DownloadInfo.Crc = 0;
    BinaryFileTools::ByteList list;
    BinaryFileTools::ToBytes(list, infos);
    _server.AddFile(_site.urlPrefix + "fileInfos.bytes", std::string(list.begin(), list.end()));
    struct Case {
        const char* name;
        // An empty string stands for the hash in the served list, which is known only once the
        // site is built.
        const char* owner;  // the hash file beside the partial file; nullptr: none
        bool resumed;
    } cases[] = {
        {"no hash beside it, and no Crc to check a resumed file", nullptr, false},
        {"left by an older version", "an-older-hash", false},
        {"left by this very content", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Bundles());
        // The manager that would make this folder is created further down, and WriteText needs it
        // now.
        fs::create_directories(Bundles());
        _server.ClearRequests();
        // Wrong bytes make a resume visible. With no Crc to object, a resumed bundle begins with
        // 1000 times 'x', while one fetched whole equals the served bytes.
        const std::string partial(1000, 'x');  // not the served bytes
        WriteText(TempPath("a.ab"), partial);
        fs::path owner = TempPath("a.ab");
        // Appends to the file name itself; the / operator would make a folder of the temp file.
        owner += ".hash";
        if (c.owner) WriteText(owner, *c.owner ? std::string(c.owner) : infos.at(0).DownloadInfo.HashCode);
        UpdaterManager m;
        EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
        EXPECT_EQ(ErrorOf(RunToEnd(m.StartMustUpdate())), "");
        const std::string got = ReadFileBytes(BundlePath("a.ab"));
        if (c.resumed) {
            EXPECT_EQ(got.substr(0, partial.size()), partial) << "resumed from the partial file";
        } else {
            EXPECT_TRUE(got == _site.bundleBytes.at("a.ab")) << "fetched whole, not resumed";
        }
        EXPECT_FALSE(fs::exists(owner)) << "the hash goes with the finished download";
    }
}

// A run that stopped mid-transfer (killed, or the game closed) leaves a
// partial download and the owners file its list step wrote; the next run
// resumes it only into the content that file names, and only when nothing else
// on disk disagrees.
TEST_F(UpdaterManagerTest, APartialDownloadIsResumedOnlyIntoTheContentItsOwnersName) {
    ServeSite({{"a.ab", ABLocationType::Must, 0, PatternBytes(30000, 7)}});
    std::vector<ABFileInfo> infos = _site.infos;
    infos.at(0).DownloadInfo.Crc = 0;  // nothing checks a resumed file
    const std::string hash = infos.at(0).DownloadInfo.HashCode;
    auto serveList = [&](const std::string& withHash) {
        std::vector<ABFileInfo> served = infos;
        served.at(0).DownloadInfo.HashCode = withHash;
        BinaryFileTools::ByteList list;
        BinaryFileTools::ToBytes(list, served);
        _server.AddFile(_site.urlPrefix + "fileInfos.bytes", std::string(list.begin(), list.end()));
    };
    const fs::path ownersFile = PartialOwners::PathIn(Bundles());
    // Two sources can name the content of a partial, the owners file and a hash beside it. In the
    // fourth row the owners name this content but the hash beside names another, so the partial is
    // dropped; in the fifth both agree and it is resumed.
    struct Case {
        const char* name;
        const char* firstHash;  // the content the first run queued; "": this one
        const char* legacy;     // a hash file beside the partial file; nullptr: none, "": this content
        bool tornOwners;
        bool resumed;
    } cases[] = {
        {"started for this very content", "", nullptr, false, true},
        {"started for content the list has since replaced", "an-older-hash", nullptr, false, false},
        {"the owners file is torn", "", nullptr, true, false},
        {"an earlier version ran since, for other content", "", "an-older-hash", false, false},
        {"an earlier version ran since, for this content", "", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Bundles());
        _server.ClearRequests();
        {
            // The first run queues its units and stops before any transfer
            // ends; what it leaves is a partial file of other bytes.
            serveList(*c.firstHash ? std::string(c.firstHash) : hash);
            // Only the list step runs, which is enough to write the owners file. The manager is
            // gone at the end of the block, so the second one starts from what is on disk, as
            // after a restart.
            UpdaterManager first;
            EXPECT_EQ(ErrorOf(RunToEnd(first.UpdateFileInfos())), "");
        }
        const std::string partial(1000, 'x');
        WriteText(TempPath("a.ab"), partial);
        fs::path legacy = TempPath("a.ab");
        legacy += ".hash";
        if (c.legacy) WriteText(legacy, *c.legacy ? std::string(c.legacy) : hash);
        // Half the file stands for a write that was cut off. With the owners unreadable and
        // nothing else naming the content, the partial can't be resumed.
        if (c.tornOwners) fs::resize_file(ownersFile, fs::file_size(ownersFile) / 2);

        // The second run is offered the same hash in each row; what differs is solely what the
        // first run and the row's setup left behind.
        serveList(hash);
        UpdaterManager m;
        EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
        EXPECT_EQ(ErrorOf(RunToEnd(m.StartMustUpdate())), "");
        const std::string got = ReadFileBytes(BundlePath("a.ab"));
        if (c.resumed) {
            EXPECT_EQ(got.substr(0, partial.size()), partial) << "resumed from the partial file";
        } else {
            EXPECT_TRUE(got == _site.bundleBytes.at("a.ab")) << "fetched whole, not resumed";
        }
        std::unordered_map<std::string, std::string> owners;
        // Must be readable also after the torn row, so the second run has written the file anew.
        ASSERT_TRUE(PartialOwners::Read(ownersFile, owners));
        // Indexing adds an empty entry when the name is absent, so a missing owner shows up as a
        // mismatch and not as an exception.
        EXPECT_EQ(owners["a.ab"], hash) << "the owners name what this run queued";
        EXPECT_FALSE(fs::exists(legacy)) << "an earlier version's hash goes once the owners say it";
    }
}

// A fresh install has no folders below the bundle folder yet: the hash of a
// partial download is still written beside it, so a crash mid-download leaves
// a partial file that can be resumed without a Crc in the list.
TEST_F(UpdaterManagerTest, AFreshInstallKeepsTheHashBesideEachPartialDownload) {
    ServeSite({{"bundles/a.ab", ABLocationType::Must, 0, PatternBytes(30000, 7)},
               {"bundles/b.ab", ABLocationType::Default, 0, PatternBytes(20000, 8)}});
    fs::remove_all(Data());
    // The first bytes, then the transfer hangs until the client goes away.
    _server.SetFault(_site.urlPrefix + "bundles/a.ab", Fault::Stall(1000, std::chrono::minutes(5)));
    UpdaterManager m;
    EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    Engine::Coroutine must = _host->StartCoroutine(m.StartMustUpdate());
    // Waits for the request and the temp file together, as the request can reach the server before
    // the client has created the file.
    ASSERT_TRUE(StepUntil([&] { return Gets("bundles/a.ab") > 0 && fs::exists(TempPath("bundles/a.ab")); }))
        << "the download did not start";
    std::unordered_map<std::string, std::string> owners;
    ASSERT_TRUE(PartialOwners::Read(PartialOwners::PathIn(Bundles()), owners));
    for (const char* name : {"bundles/a.ab", "bundles/b.ab"}) {
        SCOPED_TRACE(name);
        // Holds for b.ab too, although its background queue was never started: the owners are
        // written for both queues before any transfer.
        EXPECT_EQ(owners[name], _site.Info(name).DownloadInfo.HashCode);
        fs::path beside = TempPath(name);
        beside += ".hash";
        EXPECT_FALSE(fs::exists(beside)) << "one file for the step, none beside each bundle";
    }
    EXPECT_FALSE(fs::exists(BundlePath("bundles/a.ab")));
    // Turns each logged warning into a failure, so an attempt to write into a folder that doesn't
    // exist yet can't go unnoticed.
    for (const auto& line : _log->Lines(Engine::LogType::Warning))
        ADD_FAILURE() << "warning: " << line;
    // The server goes away: the stalled transfer ends and the step fails.
    _server.Stop();
    // The routine works on `m`, so it is run to its end before `m` goes out of scope.
    EXPECT_TRUE(StepUntil([&] { return must.IsDone(); }));
    EXPECT_NE(ErrorOf(must), "");
}

TEST_F(UpdaterManagerTest, UninitForgetsTheQueues) {
    ServeSite({{"d.ab", ABLocationType::Default, 0, PatternBytes(100, 1)}});
    UpdaterManager m;
    EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    const std::string path = BundlePath("d.ab").string();
    EXPECT_TRUE(m.CheckFileDownloading(path));
    // Reset empties the manager but leaves it usable: the next list step fills the queues again.
    m.Reset();
    EXPECT_FALSE(m.CheckFileDownloading(path));
    EXPECT_EQ(ErrorOf(RunToEnd(m.UpdateFileInfos())), "");
    EXPECT_TRUE(m.CheckFileDownloading(path));
    // After Uninit the queues are gone and not merely empty. Questions about a path still get
    // false or null, and the must step reports an error.
    m.Uninit();
    EXPECT_EQ(m.MustQueue(), nullptr);
    EXPECT_EQ(m.DefaultQueue(), nullptr);
    EXPECT_FALSE(m.CheckFileDownloading(path));
    EXPECT_EQ(m.GetDownloadUnit(path), nullptr);
    EXPECT_NE(ErrorOf(RunToEnd(m.StartMustUpdate())), "");
}

TEST_F(UpdaterManagerTest, ConstructorMakesTheBundleFolder) {
    // Without the removal the check could pass on a folder that was there before the constructor
    // ran.
    fs::remove_all(Bundles());
    UpdaterManager m;
    EXPECT_TRUE(fs::is_directory(Bundles()));
}

}  // namespace
}  // namespace UpdaterTest
