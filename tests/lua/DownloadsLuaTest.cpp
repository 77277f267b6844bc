// Downloads, the update queue, the bundle loader's routines, the background
// queue's units and CoroutineUitlitys from Lua, with the names and argument
// orders scripts use; HTTP through the fault server on loopback.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/gameprocess/IGameProcess.h"
#include "api/updater/IUpdaterManager.h"
#include "framework/app/App.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "tests/lua/LuaHostFixture.h"
#include "tests/support/FaultServer.h"
#include "tests/support/FrameDriver.h"
#include "tests/support/TempDir.h"

using namespace LuaHostTest;
namespace fs = std::filesystem;
using TestSupport::Fault;

namespace {

// Has no logic of its own; SetUp needs a concrete component to add to an object and pass to
// Global::Init as the host.
class RoutineHost : public Engine::MonoBehaviour {};

// The updater as the loader and the scripts see it: a background queue of units
// by local path.
class QueueUpdater : public Framework::Updater::IUpdaterManager {
public:
    bool CheckUpdateApp() override { return false; }
    // The update steps are coroutines that reach co_return at once, so a caller that runs one
    // finds it finished without work. The co_return is also what makes the body a coroutine; with
    // empty braces the function would have to return a Routine itself.
    Engine::Routine UpdateAppVersion() override { co_return; }
    Engine::Routine UpdateFileInfos() override { co_return; }
    Engine::Routine StartMustUpdate() override { co_return; }
    Engine::Routine StartDefaultUpdate() override { co_return; }
    void Uninit() override {}
    // Being listed in the map counts as downloading. The unit's own state is not asked, so a
    // completed unit still answers true until it is erased.
    bool CheckFileDownloading(const std::string& path) override { return units.count(path) != 0; }
    // Looks up with find rather than operator[], so an unknown path gives a null pointer and
    // leaves no empty entry behind that CheckFileDownloading would then count.
    Framework::Downloader::DownloadFileUnitPtr GetDownloadUnit(const std::string& path) override {
        auto it = units.find(path);
        return it == units.end() ? nullptr : it->second;
    }
    // The unit is copied into the caller's pointer before the erase, so the caller keeps it alive
    // once the map lets go. An unknown name sets the pointer to null, erases nothing and returns
    // false, which is also what a second call for the same name gets.
    bool TryGetAndRemoveUnit(const std::string& assetName,
                             Framework::Downloader::DownloadFileUnitPtr& unit) override {
        unit = GetDownloadUnit(assetName);
        units.erase(assetName);
        return unit != nullptr;
    }
    // Tests fill this map directly. The key is whatever the lookup will use and need not equal the
    // unit's own path: the loader test files one unit under its full path and later under "x".
    std::map<std::string, Framework::Downloader::DownloadFileUnitPtr> units;
};

class DownloadsLuaTest : public LuaHost {
protected:
    // The base fixture and its scripts come first, then the host. The component is added while the
    // object is still inactive, and the object is switched on before Global::Init receives the
    // host.
    void SetUp() override {
        LuaHost::SetUp();
        UseScripts({{"game/probe.lua", "return 1"}});
        Started();
        Engine::GameObject* go = Inactive("Host");
        auto* host = go->AddComponent<RoutineHost>();
        go->SetActive(true);
        Framework::Core::Global::Init(nullptr, host, nullptr, {});
        // Scripts build their target paths by appending to this string, so a download to dir ..
        // "/a.bin" is read back in C++ from data/a.bin below the temporary directory.
        _lua->Set("dir", (_dir->Path() / "data").string());
    }
    // The condition is pasted after "return", so it has to be a Lua expression, not a statement.
    // It may be evaluated many times while frames are stepped, so it should have no side effects.
    // The result tells whether it came true, which is why callers assert on it before reading any
    // values.
    bool Until(const std::string& condition) {
        return TestSupport::StepUntil(*_runtime, [&] { return Eval("return " + condition).AsBool(); });
    }
    std::string Text(const std::string& expression) { return Eval("return " + expression).AsString(); }

    // GoogleTest builds a new fixture object for each test, so the files and faults one test
    // registers on its server are not seen by the next.
    TestSupport::FaultServer _server;
};

TEST_F(DownloadsLuaTest, FileAndBufferDownloadersReportStatesProgressAndTheirEnd) {
    // The length and the content are checked separately below: ContentLength has to report 3000,
    // and the file on disk has to match these bytes.
    const std::string body = TestSupport::PatternBytes(3000, 7);
    _server.AddFile("/pack/a.bin", body);
    _server.AddFile("/notice.txt", "公告 text");
    _lua->Set("fileUrl", _server.Url("/pack/a.bin"));
    _lua->Set("textUrl", _server.Url("/notice.txt"));
    _lua->Set("missingUrl", _server.Url("/nothing.bin"));
    // Three downloads run side by side: one to a file, one to a buffer and one for a path the
    // server does not have. The handlers are added before StartDownload, so no state change can
    // slip past them and the recorded list is complete. The header request in head is a routine of
    // its own, started before the file download.
    _lua->DoString(R"LUA(
        local H = Framework.Downloader.DownloaderHelper
        local S = Framework.Downloader.DownloaderState
        states, overs = {}, 0
        -- CreateFileDownloader(url, name, filePath)
        file = H.CreateFileDownloader(fileUrl, "a", dir .. "/a.bin")
        assert(file.Url == fileUrl and file.Name == "a" and file.State == S.Unknown)
        file.OnStateChange:Add(function(d, state) states[#states + 1] = state end)
        file.OnDownOver:Add(function(d) overs = overs + 1; overState = d.State end)
        head = file:GetResponseHeaderInfo()
        -- StartDownload(retriesNumber)
        run = file:StartDownload(3)

        text = H.CreateBufferDownloader()
        text.Url = textUrl
        text.OnDownOver:Add(function(d) textDone = d:ToText(); textUtf8 = d:ToText("UTF8"); textData = d.Data end)
        text:StartDownload(1)

        missing = H.CreateBufferDownloader(missingUrl)
        missing.OnDownOver:Add(function(d) missingState = d.State; missingError = d.Error end)
        missing:StartDownload(3)
    )LUA");
    // Waits for the header routine as well as the three ends, since it runs independently of them
    // and could otherwise still be working on file when the downloader is disposed below.
    ASSERT_TRUE(Until("overs == 1 and textDone ~= nil and missingState ~= nil and not head:IsRunning()"));
    // The state the downloader had before the start is not in the list, because the event reports
    // changes. A retry or a repeated notification would show up as extra entries here.
    EXPECT_EQ(Text("table.concat(states, ',')"), "1,3") << "Downloading, then Done";
    EXPECT_EQ(Eval("return overState").AsInteger(), 3);
    EXPECT_EQ(Eval("return file.ContentLength").AsInteger(), 3000);
    EXPECT_EQ(TestSupport::ReadFileBytes(_dir->Path() / "data" / "a.bin"), body);
    EXPECT_EQ(Text("textDone"), "公告 text");
    EXPECT_EQ(Text("textUtf8"), "公告 text");
    EXPECT_EQ(Text("textData"), "公告 text");
    EXPECT_EQ(Eval("return missingState").AsInteger(), 5) << "HttpError, never retried";
    EXPECT_NE(Text("missingError").find("404"), std::string::npos) << Text("missingError");
    // The script allowed three retries with StartDownload(3), so a count of 0 shows that the 404
    // ended the download on its first answer.
    EXPECT_EQ(Eval("return missing.RetriesCount").AsInteger(), 0);
    EXPECT_EQ(Eval("return file.FilePath").AsString(), (_dir->Path() / "data" / "a.bin").string());

    // Back to the pool: the state is cleared with the subscribers.
    _lua->DoString("file:Dispose()");
    // The script global still refers to the downloader after Dispose, so the cleared values can be
    // read through it.
    EXPECT_EQ(Eval("return file.State").AsInteger(), 0);
    EXPECT_EQ(Eval("return file.OnDownOver.Count").AsInteger(), 0);
    EXPECT_EQ(Eval("return file.FilePath").AsString(), "");
}

TEST_F(DownloadsLuaTest, HttpHelperReadsIntoCallbacks) {
    // The length is passed explicitly because the data holds a zero byte. Built from the literal
    // alone, the string would stop there and serve one byte instead of three.
    _server.AddFile("/cfg.bytes", std::string("\x01\x00\xFF", 3));
    _server.AddFile("/v.txt", "2.0.1");
    _lua->Set("bytesUrl", _server.Url("/cfg.bytes"));
    _lua->Set("textUrl", _server.Url("/v.txt"));
    _lua->Set("missingUrl", _server.Url("/none.txt"));
    // Five requests are started together and each callback writes its own keys in got, so the
    // order in which they finish does not matter.
    _lua->DoString(R"LUA(
        local H = Framework.Downloader.HttpHelper
        got = {}
        -- ReadUrlToBytesRoutine(url, callback(bytes)), ReadUrlRoutine(url, callback(code, text))
        bytesRun = H.ReadUrlToBytesRoutine(bytesUrl, function(bytes) got.bytes = bytes end)
        H.ReadUrlRoutine(textUrl, function(code, text) got.code, got.text = code, text end)
        H.ReadUrlRoutine(missingUrl, function(code, text) got.missing, got.why = code, text end)
        H.ReadUrlToBytesRoutine(missingUrl, function(bytes) got.never = true end)
        -- ReadUrlEngineToString(url, callback(code, text))
        H.ReadUrlEngineToString(textUrl, function(code, text) got.engine = code .. " " .. text end)
    )LUA");
    ASSERT_TRUE(Until("got.bytes and got.text and got.missing and got.engine and not bytesRun:IsRunning()"));
    // A callback that must not come cannot be waited for. These extra frames give a late one the
    // chance to set got.never before it is checked.
    _runtime->RunFrames(3, 0.1f);
    EXPECT_EQ(Text("got.bytes"), std::string("\x01\x00\xFF", 3));
    EXPECT_EQ(Eval("return got.code").AsInteger(), 200);
    EXPECT_EQ(Text("got.text"), "2.0.1");
    // On failure the callback gets -1 as its code, not the HTTP status; the 404 is found in the
    // text instead.
    EXPECT_EQ(Eval("return got.missing").AsInteger(), -1);
    EXPECT_NE(Text("got.why").find("404"), std::string::npos);
    EXPECT_TRUE(Eval("return got.never == nil").AsBool()) << "a failed byte read never calls back";
    EXPECT_EQ(Text("got.engine"), "200 2.0.1");
}

TEST_F(DownloadsLuaTest, TheUpdateQueueRunsByWeightWithItsEventsTaskLookupAndCurrentDownloader) {
    _server.AddFile("/u/one.bin", TestSupport::PatternBytes(500, 1));
    _server.AddFile("/u/two.bin", TestSupport::PatternBytes(700, 2));
    // Slows the transfer of one.bin so that it spans several frames. The watcher polls once a
    // frame and needs at least one in which this download is the current one.
    _server.SetFault("/u/one.bin", Fault::Trickle(100, std::chrono::milliseconds(20)));
    _lua->Set("base", _server.Url("/u/"));
    // The heavier task is added first on purpose: running in order of insertion would give
    // "one,two", so the expected "two,one" can come only from the weights. The watcher is a
    // coroutine that looks at the queue, yields and repeats until OnDoneAll sets doneAll. It
    // overwrites seenOne on every look while "one" is running, so the last look decides.
    _lua->DoString(R"LUA(
        q = Framework.Updater.UpdateQueue()
        order, progress = {}, {}
        -- Add(url, name, path, weight, doneFile)
        q:Add(base .. "one.bin", "one", dir .. "/one.bin", 5, function() order[#order + 1] = "one" end)
        q:Add(base .. "two.bin", "two", dir .. "/two.bin", 1, function() order[#order + 1] = "two" end)
        q.OnStart:Add(function() started = true; currentAtStart = q.CurrentDownloader == nil end)
        q.OnProgressChange:Add(function(p) progress[#progress + 1] = p end)
        q.OnDoneAll:Add(function() doneAll = true end)
        run = q:StartDownload()
        seenOne = false
        watcher = Framework.Thread.ThreadUtilitys.StartCoroutine(function()
            while not doneAll do
                local d = q.CurrentDownloader
                if d and d.Name == "one" then
                    local t = q:GetTask(dir .. "/one.bin")
                    seenOne = t ~= nil and t.Weight == 5 and t.Downloader.Name == "one" and t.Path == dir .. "/one.bin"
                end
                coroutine.yield()
            end
        end)
    )LUA");
    ASSERT_TRUE(Until("doneAll == true"));
    // currentAtStart was taken inside OnStart, so this also shows that the event fires before the
    // queue has picked its first downloader.
    EXPECT_TRUE(Eval("return started and currentAtStart").AsBool());
    EXPECT_EQ(Text("table.concat(order, ',')"), "two,one") << "weight 1 before weight 5";
    EXPECT_TRUE(Eval("return seenOne").AsBool()) << "the running task is found by its path";
    EXPECT_TRUE(Eval("return q:GetTask(dir .. '/one.bin') == nil").AsBool()) << "a finished task is gone";
    EXPECT_TRUE(Eval("return q.CurrentDownloader == nil").AsBool());
    EXPECT_DOUBLE_EQ(Eval("return progress[#progress]").AsNumber(), 1.0);
    // The sizes of both files, 500 + 700 bytes, still readable after the queue has emptied.
    EXPECT_EQ(Eval("return q.Size").AsInteger(), 1200);

    // UpdateTask.Create(url, name, path, weight, doneFile) on its own.
    _lua->DoString(R"LUA(
        task = Framework.Updater.UpdateTask.Create(base .. "two.bin", "again", dir .. "/again.bin", 2,
                                                   function() taskFile = true end)
        task.OnDone:Add(function() taskDone = true end)
        task.Downloader:StartDownload(1)
    )LUA");
    // Waits for OnDone alone. The doneFile flag is then checked without another frame, so that
    // callback has to have run by the time the condition holds.
    ASSERT_TRUE(Until("taskDone == true"));
    EXPECT_TRUE(Eval("return taskFile").AsBool());
    // The task fetches the same source as "two" but into a new file, so the bytes cannot be left
    // over from the queue's run.
    EXPECT_EQ(TestSupport::ReadFileBytes(_dir->Path() / "data" / "again.bin"),
              TestSupport::PatternBytes(700, 2));
}

TEST_F(DownloadsLuaTest, TheBundleLoaderLoadsAsynchronouslyAndWaitsForABackgroundUnit) {
    QueueUpdater updater;
    // Registered by address: the service refers to the local updater, whose map the test goes on
    // changing below.
    Framework::Core::Services::AddService<Framework::Updater::IUpdaterManager>(&updater);
    // The downloaded copy of this bundle is still in the background queue.
    const fs::path downloaded = _dir->Path() / "data" / "AssetBundles" / "scripts" / "game.ab";
    // This unit is never started, so its URL is not requested. It stays unfinished until the test
    // calls Complete() by hand, which fixes the moment the loader may go on.
    auto unit =
        std::make_shared<Framework::Downloader::DownloadFileUnit>("http://127.0.0.1/x", downloaded.string());
    // Filed under the full local path, while the script names the bundle as "scripts/game.ab". The
    // loader has to turn that name into this path to find the unit and wait for it.
    updater.units[downloaded.string()] = unit;
    _lua->Set("bundlePath", downloaded.string());
    _lua->DoString(R"LUA(
        local U = Framework.Core.Global.UpdaterManager
        u = U:GetDownloadUnit(bundlePath)
        assert(u ~= nil and u.Path == bundlePath and not u.IsDone)
        u.OnComplete:Add(function() unitCompleted = true end)
        loader = Framework.Asset.AssetBundleLoader("scripts/game.ab")
        loads = 0
        loader.OnLoaded:Add(function(l) loads = loads + 1; loadedSame = l == loader end)
        loading = loader:LoadAsync()
        waiting = loader:Wait()
    )LUA");
    // Nothing completes the unit during these frames, so a loader that ignored the queue would
    // have the time to load or fail here.
    _runtime->RunFrames(5, 0.1f);
    EXPECT_TRUE(Eval("return loader.IsDownloading and loader.IsLoading and loads == 0").AsBool())
        << "it waits for the unit";
    EXPECT_TRUE(Eval("return waiting:IsRunning()").AsBool());

    // The unit completes: the file is in place and the loader goes on.
    fs::create_directories(downloaded.parent_path());
    // The file is copied before Complete(), because the loader resumes on completion and then
    // expects to find the bundle at this path.
    fs::copy_file(_dir->Path() / "StreamingAssets" / "AssetBundles" / "scripts" / "game.ab", downloaded);
    unit->Complete();
    // The load routine and the separate Wait routine both have to end, and OnLoaded has to have
    // fired exactly once.
    ASSERT_TRUE(Until("loads == 1 and not waiting:IsRunning() and not loading:IsRunning()"));
    EXPECT_TRUE(Eval("return unitCompleted and loadedSame").AsBool());
    EXPECT_TRUE(Eval("return loader.AB ~= nil and #loader.AB:GetAllAssetNames() == 1").AsBool());

    // TryGetAndRemoveUnit(assetName) -> found, unit
    updater.units["x"] = unit;
    // The C++ out parameter reaches Lua as a second result after the bool. The first call removes
    // the entry, so the same call below gives false, with the null pointer arriving as nil.
    EXPECT_TRUE(Eval("local ok, u = Framework.Core.Global.UpdaterManager:TryGetAndRemoveUnit('x') "
                     "return ok and u.Path == bundlePath")
                    .AsBool());
    EXPECT_TRUE(Eval("local ok, u = Framework.Core.Global.UpdaterManager:TryGetAndRemoveUnit('x') "
                     "return not ok and u == nil")
                    .AsBool());
    // The updater is a local object, so its registration is taken back before it goes out of
    // scope.
    Framework::Core::Services::RemoveServices<Framework::Updater::IUpdaterManager>();
}

TEST_F(DownloadsLuaTest, CoroutineUitlitysFromTheAppStartsNumbersAndStopsRoutines) {
    Engine::GameObject* go = Inactive("App");
    auto* app = go->AddComponent<Framework::Core::TestApp>();
    go->SetActive(true);
    Framework::Core::Services::RemoveServices<Framework::GameProcess::IGameProcessManager>();
    _lua->Set("app", static_cast<Framework::Core::App*>(app));
    // Both routines loop forever and count in the slot given by their argument, so a counter that
    // stands still means its routine was stopped and did not simply end. Item counts from 0 in the
    // order of the starts: first is number 0 and second is number 1.
    _lua->DoString(R"LUA(
        cu = app:CreateCoroutineUitlitys()
        ticks = {0, 0}
        -- Start(fn, ...) -> handle; Item(index) -> handle or nil
        first = cu:Start(function(i) while true do ticks[i] = ticks[i] + 1 coroutine.yield() end end, 1)
        second = cu:Start(function(i) while true do ticks[i] = ticks[i] + 1 coroutine.yield() end end, 2)
        assert(cu:Item(0):IsRunning() and cu:Item(1):IsRunning())
    )LUA");
    ASSERT_TRUE(Until("ticks[1] >= 2 and ticks[2] >= 2"));
    _lua->DoString("cu:Stop(first)");
    // Taken right after Stop with no frame in between, so a single further resume would change the
    // count and fail the comparison below.
    const auto stopped = Eval("return ticks[1]").AsInteger();
    _runtime->RunFrames(3, 0.1f);
    EXPECT_EQ(Eval("return ticks[1]").AsInteger(), stopped);
    EXPECT_TRUE(Eval("return cu:Item(0) ~= nil").AsBool()) << "held by the script, the handle is still there";
    // The global first is the script's hold on the handle. Once it is nil and the garbage is
    // collected, Item(0) finds nothing. Lua frees an object that has a finalizer in a later cycle
    // than the one that finalizes it, which the second collectgarbage covers.
    EXPECT_TRUE(Eval("first = nil collectgarbage() collectgarbage() return cu:Item(0) == nil").AsBool())
        << "a finished routine that nobody holds gives nil";
    _lua->DoString("cu:StopAll(function() allStopped = true end)");
    const auto second = Eval("return ticks[2]").AsInteger();
    _runtime->RunFrames(3, 0.1f);
    EXPECT_EQ(Eval("return ticks[2]").AsInteger(), second);
    EXPECT_TRUE(Eval("return allStopped").AsBool());
    // Unlike number 0, which was handed out and now gives nil, 7 was never given to a routine, so
    // Item raises an error.
    EXPECT_FALSE(Eval("return pcall(function() return cu:Item(7) end)").AsBool())
        << "an unknown number fails";
    // The third start takes number 2, so the next is 3: neither Stop nor StopAll gives numbers
    // back. The "and" makes Lua run Start before it reads NextNumber.
    EXPECT_EQ(Eval("return cu:Start(function() end) ~= nil and cu.NextNumber").AsInteger(), 3);
}

TEST_F(DownloadsLuaTest, ACallWithArgumentsNoFormTakesNamesTheMemberAndTheTypes) {
    struct Case {
        const char* call;
        const char* message;
    };
    // Two kinds of message are covered. One lists the argument types that no overload accepts; the
    // other points to a single argument by position. Positions leave out the object before the
    // colon, so the missing path in GetTask() is argument #1.
    const Case cases[] = {
        {"Framework.Downloader.DownloaderHelper.CreateFileDownloader(true, true, true)",
         "no overload of 'Framework.Downloader.DownloaderHelper.CreateFileDownloader' takes (boolean, "
         "boolean, "
         "boolean)"},
        {"Framework.Downloader.HttpHelper.ReadUrlRoutine('x', 5)",
         "bad argument #2 to 'Framework.Downloader.HttpHelper.ReadUrlRoutine'"},
        {"Framework.Updater.UpdateQueue():GetTask()",
         "bad argument #1 to 'Framework.Updater.UpdateQueue.GetTask' (string expected, got no value)"},
        {"Framework.Downloader.DownloaderHelper.CreateBufferDownloader():ToText(1, 2)",
         "no overload of 'Framework.Downloader.IBufferDownloader.ToText' takes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // The pcall turns the failure into two results, false and the message. A call that went
        // through and returned one value would also give two, so the first result is checked as
        // well.
        auto r = _lua->DoString(std::string("return pcall(function() return ") + c.call + " end)");
        ASSERT_EQ(r.size(), 2u);
        ASSERT_FALSE(r[0].AsBool());
        EXPECT_NE(r[1].AsString().find(c.message), std::string::npos) << r[1].AsString();
    }
}

}  // namespace
