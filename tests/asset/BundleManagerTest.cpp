// The bundle manager over bundles built by the content tool: the file list
// arriving, the cache shared by synchronous and asynchronous loads,
// dependencies, language bundles, every location type (downloaded, built in,
// remote through the download cache), the updater's background queue, and
// the stand-alone bundle loader.
#include <gtest/gtest.h>

#include "framework/asset/AssetBundleLoader.h"
#include "framework/asset/AssetBundleUtility.h"
#include "framework/records/AssetPathMaper.h"
#include "tests/asset/AssetTestSupport.h"

using namespace AssetTest;
using Framework::Asset::ABLocationType;
using Framework::Asset::AssetBundleUtility;
using Framework::Asset::AssetPathMaper;

namespace {

// Adds a bundle counter and an asynchronous starter to the shared asset world, which supplies the
// manager, the updater and the console used here. A test starts without a bundle file list: until
// AnnounceFileList or the updater's event delivers one, lookups give nothing. Asynchronous work
// moves forward only when the test steps frames with Step or StepUntil.
class BundleManagerTest : public AssetWorldTest {
protected:
    // Counts the bundles the engine holds open, not the manager's cache, which has its own
    // CachedCount. Tests take a value beforehand and compare the difference.
    std::size_t LoadedCount() const { return Engine::AssetBundle::GetAllLoadedAssetBundles().size(); }

    // Starts GetAssetBundleAsync on the entry component; the callback stores its bundle.
    struct AsyncResult {
        Engine::Coroutine routine;
        // The bundle and the call count live behind shared pointers because the result is returned
        // by value while the load may still be running. The callback keeps its own copies, so a
        // later frame writes to the same objects the test looks at.
        std::shared_ptr<AssetBundlePtr> bundle = std::make_shared<AssetBundlePtr>();
        std::shared_ptr<int> calls = std::make_shared<int>(0);
    };
    // Starts the load and returns at once. For a cached or unknown bundle the callback has already
    // run by then; for a real load the count is still 0 and the test has to step frames until the
    // routine is done.
    AsyncResult StartAsync(const std::string& name) {
        AsyncResult r;
        auto bundle = r.bundle;
        auto calls = r.calls;
        r.routine = Run(_bundles->GetAssetBundleAsync(name, [bundle, calls](AssetBundlePtr b) {
            *bundle = std::move(b);
            ++*calls;
        }));
        return r;
    }
};

TEST_F(BundleManagerTest, BeforeTheFileListEveryLookupGivesNoneAndLogsOnce) {
    bool isCache = false;
    // isCache is set back to false before each lookup, so that true afterwards is known to come
    // from this call. It turns true even though nothing was found.
    EXPECT_FALSE(_bundles->LoadAssetBundle("ui/login.ab", isCache));
    EXPECT_TRUE(isCache);
    isCache = false;
    EXPECT_FALSE(_bundles->GetAssetBundleAtAssetName(kLoginPrefab, isCache));
    EXPECT_TRUE(isCache);
    EXPECT_EQ(_bundles->AssetPathToBundlePath(kLoginPrefab), "");
    EXPECT_EQ(_bundles->GetBundleLocation("ui/login.ab"), ABLocationType::Default);
    auto r = StartAsync("ui/login.ab");
    EXPECT_EQ(*r.calls, 1);
    EXPECT_FALSE(*r.bundle);
    bool called = false;
    // The lookup by asset name takes a callback that is itself a coroutine, while the lookup by
    // bundle name takes a plain function. Hence the Routine return type and the co_return.
    auto byName =
        Run(_bundles->GetAssetBundleAtAssetNameAsync(kLoginPrefab, [&](AssetBundlePtr b) -> Engine::Routine {
            called = true;
            EXPECT_FALSE(b);
            co_return;
        }));
    EXPECT_TRUE(called);
    // Six lookups were made above, by bundle name, by asset name, for path and location, and in
    // both asynchronous forms. Together they may leave this message only once.
    EXPECT_EQ(_console->Count("before the bundle file list arrived"), 1u) << _console->All();
}

TEST_F(BundleManagerTest, OnlyTheFirstFileListOfARunIsTaken) {
    auto first = BuiltContent::Get().infos;
    // The second list differs in a way that can be seen from outside: it has only one bundle and a
    // path that the first list lacks. Finding other.txt later would mean that it had been taken.
    std::vector<ABFileInfo> second = {first.front()};
    second.front().LoadInfo.AssetPaths = {"assets/assetspackages/other.txt"};
    _updater->OnUpdateInfoDone.Invoke(std::make_shared<const AssetPathMaper>(first));
    EXPECT_EQ(_updater->OnUpdateInfoDone.Count(), 0u);  // unsubscribed after the first
    _updater->OnUpdateInfoDone.Invoke(std::make_shared<const AssetPathMaper>(second));
    EXPECT_EQ(_bundles->AssetPathToBundlePath(kLoginPrefab), "ui/login.ab");
    EXPECT_EQ(_bundles->AssetPathToBundlePath("Assets/AssetsPackages/other.txt"), "");
    // Handing the list over directly, without the event, is refused as well. The rule therefore
    // belongs to the manager and does not depend on the unsubscribing alone.
    EXPECT_FALSE(_bundles->SetFileInfos(second));
}

TEST_F(BundleManagerTest, SynchronousLoadsShareTheCacheAndLoadDependenciesFirst) {
    AnnounceFileList();
    const auto before = LoadedCount();
    bool isCache = false;
    auto a = _bundles->GetAssetBundleAtAssetName(kLoginPrefab, isCache);
    ASSERT_TRUE(a);
    EXPECT_TRUE(isCache);
    // Loading through an asset name brings in the dependencies too, so one request opens two
    // bundles. The next check finds the dependency in the manager's cache under its own name.
    EXPECT_EQ(LoadedCount(), before + 2);  // ui/login.ab and its dependency
    EXPECT_TRUE(_bundles->CachedBundle("common/shared.ab"));
    isCache = false;
    // This picture is another asset of ui/login.ab. The same pointer comes back and the engine's
    // count stays the same, so the file was not opened twice.
    auto b = _bundles->GetAssetBundleAtAssetName(kBgPng, isCache);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(isCache);
    EXPECT_EQ(LoadedCount(), before + 2);
    // The bundle is the downloaded copy.
    EXPECT_EQ(a->SourcePath().generic_string(), DataPath("AssetBundles/ui/login.ab"));
    EXPECT_EQ(_bundles->GetBundleLocation("ui/login.ab"), ABLocationType::Must);
}

TEST_F(BundleManagerTest, IsCacheIsTrueAfterEveryCall) {
    AnnounceFileList();
    struct Case {
        const char* what;
        std::function<AssetBundlePtr(bool&)> call;
        bool found;
    };
    // The table mixes hits and misses on purpose. Since isCache ends up true in all four cases, it
    // cannot tell a caller whether a bundle was found; only the returned pointer does.
    const Case cases[] = {
        {"asset of a downloaded bundle",
         [&](bool& c) { return _bundles->GetAssetBundleAtAssetName(kLoginPrefab, c); }, true},
        {"asset no bundle holds",
         [&](bool& c) { return _bundles->GetAssetBundleAtAssetName("Assets/AssetsPackages/none.txt", c); },
         false},
        {"Default bundle not downloaded",
         [&](bool& c) { return _bundles->LoadAssetBundle("data/tables.ab", c); }, false},
        {"built-in bundle", [&](bool& c) { return _bundles->LoadAssetBundle("builtin/base.ab", c); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool isCache = false;
        EXPECT_EQ(c.call(isCache) != nullptr, c.found);
        EXPECT_TRUE(isCache);
    }
}

TEST_F(BundleManagerTest, ADefaultBundleWithoutADownloadedCopyIsFetchedOnlyAsynchronously) {
    AnnounceFileList();
    bool isCache = false;
    // A synchronous call cannot wait for the network, so it gives none and sends no request. The
    // failure must not be remembered either, as the asynchronous request that follows has to
    // succeed.
    EXPECT_FALSE(_bundles->LoadAssetBundle("data/tables.ab", isCache));
    EXPECT_EQ(RequestsFor("data/tables.ab"), 0u);
    const auto downloads = Engine::AssetBundleCache::DownloadCount();
    auto r = StartAsync("data/tables.ab");
    ASSERT_TRUE(StepUntil([&] { return r.routine.IsDone(); }));
    ASSERT_TRUE(*r.bundle) << _console->All();
    EXPECT_EQ(*r.calls, 1);
    // The engine's download counter and the server's request log are checked separately. One shows
    // that the file went through the engine cache, the other that it was fetched exactly once.
    EXPECT_EQ(Engine::AssetBundleCache::DownloadCount(), downloads + 1);
    EXPECT_EQ(RequestsFor("GET /game/emberstride/zh_cn/quillmere/android/release/data/tables.ab 200"), 1u);
    // Kept in the engine's cache under the bundle key and its version hash.
    const auto& info = _bundles->GetAssetPathMaper()->GetAssetBundleInfo("data/tables.ab");
    EXPECT_TRUE(Engine::AssetBundleCache::IsCached(
        {"data/tables.ab", Engine::Hash128::Parse(info.DownloadInfo.HashCode)}));
    // The synchronous path now finds it in the manager's cache.
    EXPECT_EQ(_bundles->LoadAssetBundle("data/tables.ab", isCache), *r.bundle);
    auto text = (*r.bundle)->LoadAsset<Engine::TextAsset>(kHeroText);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "name=关羽\n");
}

TEST_F(BundleManagerTest, SynchronousAndAsynchronousLoadsFindEachOther) {
    AnnounceFileList();
    // Asynchronous first, then synchronous.
    auto r = StartAsync("ui/login.ab");
    ASSERT_TRUE(StepUntil([&] { return r.routine.IsDone(); }));
    ASSERT_TRUE(*r.bundle);
    bool isCache = false;
    EXPECT_EQ(_bundles->LoadAssetBundle("ui/login.ab", isCache), *r.bundle);
    // Synchronous first, then asynchronous: the callback runs at once from the cache.
    auto shared = _bundles->LoadAssetBundle("common/shared.ab", isCache);
    ASSERT_TRUE(shared);
    // No frame is stepped between this call and the checks. The routine must finish and the
    // callback must run within the start itself.
    auto again = StartAsync("common/shared.ab");
    EXPECT_TRUE(again.routine.IsDone());
    EXPECT_EQ(*again.calls, 1);
    EXPECT_EQ(*again.bundle, shared);
}

TEST_F(BundleManagerTest, ThreeAsynchronousRequestsInOneFrameShareOneLoad) {
    AnnounceFileList();
    const auto before = LoadedCount();
    // The first request starts the load and stays unfinished. The two after it join the waiting
    // callbacks and end at once, so a finished routine does not mean that the bundle is there;
    // only the callback does.
    auto r1 = StartAsync("ui/login.ab");
    auto r2 = StartAsync("ui/login.ab");
    auto r3 = StartAsync("ui/login.ab");
    EXPECT_FALSE(r1.routine.IsDone());
    EXPECT_TRUE(r2.routine.IsDone());  // they only add their callbacks
    EXPECT_TRUE(r3.routine.IsDone());
    EXPECT_TRUE(_bundles->IsLoading("ui/login.ab"));
    EXPECT_EQ(*r2.calls + *r3.calls, 0);
    ASSERT_TRUE(StepUntil([&] { return r1.routine.IsDone(); }));
    EXPECT_FALSE(_bundles->IsLoading("ui/login.ab"));
    ASSERT_TRUE(*r1.bundle);
    EXPECT_EQ(*r2.bundle, *r1.bundle);
    EXPECT_EQ(*r3.bundle, *r1.bundle);
    EXPECT_EQ(*r1.calls + *r2.calls + *r3.calls, 3);
    // Only one bundle is added although ui/login.ab has a dependency. GetAssetBundleAsync loads
    // just the named bundle, while the lookups by asset name also see to the dependencies.
    EXPECT_EQ(LoadedCount(), before + 1);
}

TEST_F(BundleManagerTest, LanguageBundleNamesMeanTheCurrentLanguage) {
    AnnounceFileList();
    bool isCache = false;
    // The name without language or extension is also the cache key, and the file behind it is the
    // one for zh-cn. A request for the English file therefore ends at the same cache entry and
    // gets the Chinese bundle, without a second load.
    auto a = _bundles->LoadAssetBundle("languages/language", isCache);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->SourcePath().filename(), "language.zh-cn.ab");
    EXPECT_TRUE(_bundles->CachedBundle("languages/language"));
    auto b = StartAsync("languages/language.en.ab");
    EXPECT_TRUE(b.routine.IsDone());
    EXPECT_EQ(*b.bundle, a);
    // The text after the common beginning does not matter: even languageXYZ is taken as the
    // current language bundle and gets its location.
    EXPECT_EQ(_bundles->GetBundleLocation("languages/languageXYZ"), ABLocationType::BuiltIn);
    auto text = a->LoadAsset<Engine::TextAsset>("Assets/AssetsPackages/languages/zh-cn.txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "确定=确定\n");
}

TEST_F(BundleManagerTest, AnEmptyNameEndsWithoutCallingBack) {
    AnnounceFileList();
    // An empty name differs from an unknown one: the routine ends but the callback is never run.
    // Code that waits for the callback and not for the routine would wait forever here.
    auto r = StartAsync("");
    EXPECT_TRUE(r.routine.IsDone());
    EXPECT_EQ(*r.calls, 0);
}

TEST_F(BundleManagerTest, AnUnknownNameCallsEveryWaiterWithNoneAndLeavesNothingBusy) {
    AnnounceFileList();
    auto r1 = StartAsync("nothing/here.ab");
    EXPECT_TRUE(r1.routine.IsDone());
    EXPECT_EQ(*r1.calls, 1);
    EXPECT_FALSE(*r1.bundle);
    EXPECT_FALSE(_bundles->IsLoading("nothing/here.ab"));
    // A later request is answered too, not left waiting.
    auto r2 = StartAsync("nothing/here.ab");
    EXPECT_EQ(*r2.calls, 1);
    EXPECT_EQ(_console->Count("is not in the file list"), 2u);
    bool isCache = false;
    // The synchronous call throws for the same name that the asynchronous one answers with none,
    // so callers of the two forms need different handling.
    EXPECT_THROW(_bundles->LoadAssetBundle("nothing/here.ab", isCache), std::out_of_range);
}

TEST_F(BundleManagerTest, TheAssetNamePathWaitsForLoadsRunningElsewhere) {
    AnnounceFileList();
    // The dependency and the bundle itself are already loading for someone else.
    auto dep = StartAsync("common/shared.ab");
    auto own = StartAsync("ui/login.ab");
    ASSERT_TRUE(_bundles->IsLoading("common/shared.ab"));
    bool depCachedAtCallback = false;
    AssetBundlePtr got;
    int calls = 0;
    auto r =
        Run(_bundles->GetAssetBundleAtAssetNameAsync(kLoginPrefab, [&](AssetBundlePtr b) -> Engine::Routine {
            ++calls;
            got = b;
            // Looked up inside the callback, since this is the moment a caller would start to use
            // the bundle. A check after the loop would also pass if the dependency arrived a few
            // frames too late.
            depCachedAtCallback = _bundles->CachedBundle("common/shared.ab") != nullptr;
            co_await Engine::WaitForFrame{};  // the callback's routine runs to its end inside
        }));
    ASSERT_TRUE(StepUntil([&] { return r.IsDone(); }));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got, *own.bundle);
    EXPECT_TRUE(depCachedAtCallback);

    // An asset no bundle holds: the callback gets none.
    bool noneCalled = false;
    Run(_bundles->GetAssetBundleAtAssetNameAsync("Assets/AssetsPackages/none.txt",
                                                 [&](AssetBundlePtr b) -> Engine::Routine {
                                                     noneCalled = !b;
                                                     co_return;
                                                 }));
    // No frame was stepped, so a path that no bundle holds is answered while the routine starts.
    EXPECT_TRUE(noneCalled);
}

TEST_F(BundleManagerTest, AQueuedBackgroundUnitIsTakenOverAndRunHere) {
    AnnounceFileList();
    // The updater's queue is keyed by the local target path, so this string serves as the key, as
    // the unit's destination and later as the expected source of the loaded bundle.
    const std::string local = AssetBundleUtility::GetPersistentDataPath("data/tables.ab");
    auto unit = std::make_shared<DownloadFileUnit>(RemoteUrl("data/tables.ab"), local);
    int completions = 0;
    unit->OnComplete.Subscribe([&] { ++completions; });  // the updater writes the record here
    // The unit is queued but its transfer has not started, so the manager can take it out and run
    // it. Its subscribers stay attached, which is why the completion above is still counted.
    _updater->queue[local] = unit;
    const auto downloads = Engine::AssetBundleCache::DownloadCount();

    AssetBundlePtr got;
    // The asset belongs to remote/extra.ab, which depends on data/tables.ab. One lookup thus goes
    // both ways: the dependency through the queued unit and the bundle itself through the engine's
    // download cache.
    auto r =
        Run(_bundles->GetAssetBundleAtAssetNameAsync(kExtraText, [&](AssetBundlePtr b) -> Engine::Routine {
            got = b;
            co_return;
        }));
    ASSERT_TRUE(StepUntil([&] { return r.IsDone(); })) << _console->All();
    EXPECT_TRUE(_updater->queue.empty());
    EXPECT_TRUE(unit->IsComplete());
    EXPECT_EQ(completions, 1);
    // The dependency came through the unit into the downloaded copy, not the engine cache.
    auto tables = _bundles->CachedBundle("data/tables.ab");
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->SourcePath().generic_string(), local);
    EXPECT_TRUE(AssetBundleUtility::FileExists(local));
    // remote/extra.ab itself was in no queue: fetched through the engine cache.
    ASSERT_TRUE(got);
    // The counter grows by one, for remote/extra.ab alone. A growth of two would mean that
    // data/tables.ab was fetched into the engine cache in addition to its unit.
    EXPECT_EQ(Engine::AssetBundleCache::DownloadCount(), downloads + 1);
    EXPECT_EQ(RequestsFor("GET /game/emberstride/zh_cn/quillmere/android/release/data/tables.ab"), 1u);
}

TEST_F(BundleManagerTest, AUnitTheQueueIsTransferringIsWaitedForNotFetchedAgain) {
    AnnounceFileList();
    // The updater keeps its units in this test, and the unit is marked as started below. The
    // manager can then neither take it over nor fetch a second copy, and waiting is all that is
    // left.
    _updater->handsOver = false;
    const std::string local = AssetBundleUtility::GetPersistentDataPath("data/tables.ab");
    auto unit = std::make_shared<DownloadFileUnit>(RemoteUrl("data/tables.ab"), local);
    unit->IsStartDownLoad = true;
    _updater->queue[local] = unit;
    const auto downloads = Engine::AssetBundleCache::DownloadCount();

    auto r = StartAsync("data/tables.ab");
    // Several frames pass without an end to the transfer, to show that the wait neither gives up
    // nor turns to the remote copy.
    Step(5);
    EXPECT_FALSE(r.routine.IsDone());
    EXPECT_EQ(*r.calls, 0);
    // The queue's transfer ends: the file is in place and the unit completes.
    std::filesystem::create_directories(std::filesystem::path(local).parent_path());
    std::filesystem::copy_file(BuiltContent::Get().updateFolder / "data/tables.ab", local);
    // The file is copied before the unit completes, because completion is what tells the waiting
    // load that the local copy can be opened. The queue is emptied before the next frame, as a
    // path that is still queued counts as not ready.
    unit->Complete();
    _updater->queue.clear();
    ASSERT_TRUE(StepUntil([&] { return r.routine.IsDone(); }));
    ASSERT_TRUE(*r.bundle);
    EXPECT_EQ((*r.bundle)->SourcePath().generic_string(), local);
    EXPECT_EQ(Engine::AssetBundleCache::DownloadCount(), downloads);
    // The test put the file in place by hand, so the server must not have seen any request for it.
    EXPECT_EQ(RequestsFor("data/tables.ab"), 0u);
}

TEST_F(BundleManagerTest, AFailedBackgroundUnitFallsBackToTheRemoteCopy) {
    AnnounceFileList();
    _updater->handsOver = false;
    const std::string local = AssetBundleUtility::GetPersistentDataPath("data/tables.ab");
    auto unit = std::make_shared<DownloadFileUnit>(RemoteUrl("data/tables.ab"), local);
    unit->IsStartDownLoad = true;
    _updater->queue[local] = unit;
    auto r = StartAsync("data/tables.ab");
    Step(2);
    // The transfer ends with an error and leaves no local file. The request that was waiting does
    // not fail with it but fetches the bundle from the server, once.
    unit->SetError("connection reset");
    ASSERT_TRUE(StepUntil([&] { return r.routine.IsDone(); }));
    ASSERT_TRUE(*r.bundle);
    EXPECT_EQ(RequestsFor("release/data/tables.ab 200"), 1u);
}

TEST_F(BundleManagerTest, ShutdownUnloadsEveryCachedBundleWithItsObjects) {
    AnnounceFileList();
    bool isCache = false;
    auto bundle = _bundles->GetAssetBundleAtAssetName(kBgPng, isCache);
    ASSERT_TRUE(bundle);
    auto sprite = bundle->LoadAsset<Engine::Sprite>(kBgPng);
    // The handle follows the engine object and does not rely on the pointer. After the shutdown it
    // must be empty although `sprite` is still in scope, which shows that the objects go together
    // with their bundle.
    Engine::Ref<Engine::Sprite> handle(sprite.get());
    ASSERT_TRUE(handle);
    // ui/login.ab and its dependency common/shared.ab, both brought in by the one asset lookup
    // above.
    EXPECT_EQ(_bundles->CachedCount(), 2u);
    _bundles->Uninit();
    EXPECT_EQ(_bundles->CachedCount(), 0u);
    EXPECT_TRUE(bundle->IsUnloaded());
    EXPECT_FALSE(handle);
}

TEST_F(BundleManagerTest, FilePlacesAreBuiltOnlyForSafeNames) {
    struct Case {
        const char* name;
        std::string persistent, streaming;
    };
    const auto builtin = BuiltContent::Get().builtin.generic_string();
    // Names that climb out of the folder, start at the root or contain a backslash give an empty
    // path instead of an error. Callers have to check for the empty string before they use the
    // result, and the remote address follows the same rule.
    const Case cases[] = {
        {"ui/login.ab", DataPath("AssetBundles/ui/login.ab"), builtin + "/AssetBundles/ui/login.ab"},
        {"../escape.ab", "", ""},
        {"/abs.ab", "", ""},
        {"a\\b.ab", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssetBundleUtility::GetPersistentDataPath(c.name), c.persistent);
        EXPECT_EQ(AssetBundleUtility::GetStreamingAssetsPath(c.name), c.streaming);
        EXPECT_EQ(AssetBundleUtility::GetRemoteUrl(c.name).empty(), c.persistent.empty());
    }
    EXPECT_EQ(AssetBundleUtility::GetRemoteUrl("ui/login.ab"), RemoteUrl("ui/login.ab"));
    // The language in the name is replaced by the current one, so fr turns into zh-cn, and the key
    // drops the language altogether. Another bundle in the same folder keeps its name.
    EXPECT_EQ(AssetBundleUtility::AmendAssetBundleName("languages/language.fr.ab"),
              "languages/language.zh-cn.ab");
    EXPECT_EQ(AssetBundleUtility::GetBundleKey("languages/language.fr.ab"), "languages/language");
    EXPECT_EQ(AssetBundleUtility::AmendAssetBundleName("languages/other.ab"), "languages/other.ab");

    // The file to load: downloaded copy, else built-in copy; false while downloading.
    struct FileCase {
        const char* name;
        bool queued;
        bool result;
        std::string path;
    };
    // The path goes in as a bundle name and comes out as a file path. It is rewritten even when
    // the result is false, so the queued case still learns where the file is going to be.
    const FileCase files[] = {
        {"ui/login.ab", false, true, DataPath("AssetBundles/ui/login.ab")},
        {"builtin/base.ab", false, true, builtin + "/AssetBundles/builtin/base.ab"},
        {"data/tables.ab", true, false, DataPath("AssetBundles/data/tables.ab")},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // Cleared for each case, so that a unit queued by one cannot make a later one look as if
        // it were downloading.
        _updater->queue.clear();
        if (f.queued)
            _updater->queue[f.path] = std::make_shared<DownloadFileUnit>("http://127.0.0.1:1/x", f.path);
        std::string path = f.name;
        EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl(path), f.result);
        EXPECT_EQ(path, f.path);
    }
}

TEST_F(BundleManagerTest, TheStandAloneLoaderLoadsOutsideTheCacheAndWaitsForDownloads) {
    using Framework::Asset::AssetBundleLoader;
    // Built in, synchronously.
    AssetBundleLoader builtIn("builtin/base.ab");
    int loaded = 0;
    builtIn.OnLoaded.Subscribe([&](AssetBundleLoader& l) {
        ++loaded;
        EXPECT_EQ(&l, &builtIn);
    });
    // The event is raised before Load returns, and it passes the loader itself, so a subscriber
    // can reach the bundle through it.
    ASSERT_TRUE(builtIn.Load(ABLocationType::BuiltIn));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(_bundles->CachedCount(), 0u);
    // The manager's cache holds no entry for this bundle, so nothing there would release it;
    // whoever uses the loader has to unload it.
    builtIn.AB()->Unload(false);

    // Being downloaded: none now, loaded when the unit completes.
    const std::string local = AssetBundleUtility::GetPersistentDataPath("data/tables.ab");
    auto unit = std::make_shared<DownloadFileUnit>(RemoteUrl("data/tables.ab"), local);
    _updater->queue[local] = unit;
    AssetBundleLoader waiting("data/tables.ab");
    AssetBundlePtr announced;
    waiting.OnLoaded.Subscribe([&](AssetBundleLoader& l) { announced = l.AB(); });
    // The unit in the queue makes the synchronous Load return false without raising the event. The
    // request is not lost: the loader stays tied to the unit and finishes later.
    EXPECT_FALSE(waiting.Load(ABLocationType::Default));
    EXPECT_FALSE(announced);
    std::filesystem::create_directories(std::filesystem::path(local).parent_path());
    std::filesystem::copy_file(BuiltContent::Get().updateFolder / "data/tables.ab", local);
    _updater->queue.clear();
    // The loader opens the file inside Complete, as the next check follows without a frame in
    // between. For that reason the copy has to exist and the queue has to be empty before this
    // call, not after it.
    unit->Complete();
    ASSERT_TRUE(announced);
    EXPECT_EQ(waiting.AB(), announced);
    announced->Unload(false);

    // Asynchronously, waiting for a download first.
    std::filesystem::remove(local);
    auto unit2 = std::make_shared<DownloadFileUnit>(RemoteUrl("data/tables.ab"), local);
    _updater->queue[local] = unit2;
    AssetBundleLoader async("data/tables.ab");
    int asyncLoaded = 0;
    async.OnLoaded.Subscribe([&](AssetBundleLoader&) { ++asyncLoaded; });
    auto routine = Run(async.LoadAsync());
    // Wait is a second routine that runs beside LoadAsync. It has to stay open through the
    // download as well as the load, so both are stepped together until they are done.
    auto waiter = Run(async.Wait());
    Step(3);
    EXPECT_TRUE(async.IsLoading());
    EXPECT_TRUE(async.IsDownloading());
    EXPECT_FALSE(waiter.IsDone());
    std::filesystem::copy_file(BuiltContent::Get().updateFolder / "data/tables.ab", local);
    _updater->queue.clear();
    unit2->Complete();
    ASSERT_TRUE(StepUntil([&] { return routine.IsDone() && waiter.IsDone(); }));
    EXPECT_EQ(asyncLoaded, 1);
    ASSERT_TRUE(async.AB());
    EXPECT_FALSE(async.IsLoading());
    EXPECT_EQ(async.AB()->SourcePath().generic_string(), local);
}

}  // namespace

namespace {

// Case beyond ASCII, through every piece that lower-cases: the content tool
// writes the file list and the bundle, the path map answers the bundle manager,
// the bundle answers the asset load.
TEST(BundleNameCase, AnAssetPathWithCapitalsBeyondAsciiIsFoundInAnyCase) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir("ember-asset-case");
    const fs::path src = dir.Path() / "src";
    fs::create_directories(src / "assets" / "ui");
    // The stream is a temporary, so the manifest is flushed and closed at the end of this
    // statement and is complete on disk when the build reads it. The same holds for the text file
    // below.
    std::ofstream(src / "manifest.json") << R"({ "version": "1.0.0", "bundles": [
        { "name": "ui/été.ab", "location": "BuiltIn", "assets": ["ui/"] } ] })";
    std::ofstream(src / "assets" / "ui" / "Été.txt", std::ios::binary) << "summer";
    Tools::Content::BuildOptions o;
    o.source = src;
    o.output = dir.Path() / "site";
    o.streamingAssets = dir.Path() / "builtin";
    auto result = Tools::Content::Build(o);
    std::vector<ABFileInfo> infos;
    ASSERT_TRUE(Framework::Asset::BinaryFileTools::TryGetABFileInfos(
        Tools::Content::ReadFileBytes(result.updateFolder / "fileInfos.bytes"), infos));
    ASSERT_EQ(infos.size(), 1u);
    ASSERT_EQ(infos[0].LoadInfo.AssetPaths.size(), 1u);
    // The file was created as Été.txt. Lower-casing that handled only ASCII would keep the capital
    // É in the stored path, and the lookups below would then miss it.
    EXPECT_EQ(infos[0].LoadInfo.AssetPaths[0], "assets/assetspackages/ui/été.txt") << "stored lower-cased";

    Framework::Asset::AssetPathMaper map(infos);
    for (const char* query : {"Assets/AssetsPackages/ui/Été.txt", "ASSETS/ASSETSPACKAGES/UI/ÉTÉ.TXT",
                              "assets/assetspackages/ui/été.txt"}) {
        SCOPED_TRACE(query);
        std::string bundle;
        ASSERT_TRUE(map.TryGetBundleName(query, bundle));
        EXPECT_EQ(bundle, "ui/été.ab");
        // The location in the manifest is BuiltIn, so the built bundle lies in the streaming
        // assets folder, under AssetBundles and its own name. The name found by the path map is
        // used directly as the relative path.
        auto ab = Engine::AssetBundle::LoadFromFile(dir.Path() / "builtin" / "AssetBundles" / bundle);
        ASSERT_TRUE(ab);
        // The bundle is asked with the query as it was typed and not with the stored path, so it
        // must fold the case by itself. An asset of another type would make the cast give null and
        // stop at the assertion.
        auto text =
            std::dynamic_pointer_cast<Engine::TextAsset>(ab->LoadAsset(query, Engine::AssetType::Any()));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->Text(), "summer");
        // The next round opens the same file again, so the bundle is unloaded with its objects
        // first and the three spellings are tested independently.
        ab->Unload(true);
    }
}

}  // namespace
