// The asset manager over bundles built by the content tool: the weak cache,
// shared asynchronous loads, templates, atlases and their requests,
// presence checks, preloading, unloading, and the pooled loaders.
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "framework/asset/AssetLoaderHelper.h"
#include "framework/asset/PrefabLoader.h"
#include "tests/asset/AssetTestSupport.h"

using namespace AssetTest;
using Engine::AssetType;
using Framework::Asset::AssetLoaderHelper;
using Framework::Asset::AssetPtr;

namespace {

// Counts what the asset manager asks of the bundle manager.
class CountingBundleManager : public Framework::Asset::AssetBundleManager {
public:
    AssetBundlePtr GetAssetBundleAtAssetName(const std::string& assetPath, bool& isCache) override {
        // Counted before forwarding to the real manager, so a call that finds nothing counts as
        // well and behaviour is otherwise unchanged.
        ++syncCalls;
        return AssetBundleManager::GetAssetBundleAtAssetName(assetPath, isCache);
    }
    Engine::Routine GetAssetBundleAtAssetNameAsync(std::string assetPath,
                                                   BundleRoutineCallback callback) override {
        ++asyncCalls;
        return AssetBundleManager::GetAssetBundleAtAssetNameAsync(std::move(assetPath), std::move(callback));
    }
    int syncCalls = 0;
    int asyncCalls = 0;
};

class AssetManagerTest : public AssetWorldTest {
protected:
    std::shared_ptr<Framework::Asset::AssetBundleManager> MakeBundleManager() override {
        auto m = std::make_shared<CountingBundleManager>();
        // A plain pointer beside the shared one: the fixture gets ownership, and the tests keep
        // this typed view only to read the counters.
        _counting = m.get();
        return m;
    }
    void SetUp() override {
        AssetWorldTest::SetUp();
        AnnounceFileList();
    }
    CountingBundleManager* _counting = nullptr;
};

TEST_F(AssetManagerTest, ACachedAssetIsReturnedWithoutTheBundleManagerUntilEveryHolderDropsIt) {
    auto first = _assets->LoadAsset<Engine::Sprite>("ui/login/bg.png", true);
    ASSERT_TRUE(first);
    EXPECT_EQ(_counting->syncCalls, 1);
    // The same object comes back and the counter stays at 1, so the cache answered before the
    // bundle manager was asked.
    EXPECT_EQ(_assets->LoadAsset<Engine::Sprite>("ui/login/bg.png", true), first);
    EXPECT_EQ(_counting->syncCalls, 1);
    std::shared_ptr<Engine::Sprite> hit;
    EXPECT_TRUE(_assets->TryGetCacheAsset("ui/login/bg.png", hit));
    EXPECT_EQ(hit, first);

    // Every holder lets go: the cache does not keep it alive.
    const auto firstId = first->GetInstanceID();
    first.reset();
    // The successful lookup made "hit" a second owner, so it has to let go too before the asset
    // can die.
    hit.reset();
    EXPECT_FALSE(_assets->TryGetCacheAsset("ui/login/bg.png", hit));
    EXPECT_EQ(_assets->CacheCount(), 0u);  // the dead entry is dropped when met
    auto second = _assets->LoadAsset<Engine::Sprite>("ui/login/bg.png", true);
    ASSERT_TRUE(second);
    EXPECT_NE(second->GetInstanceID(), firstId);
    EXPECT_EQ(_counting->syncCalls, 2);
}

TEST_F(AssetManagerTest, WithoutCachingEveryLoadAsksTheBundleManager) {
    auto a = _assets->LoadAsset<Engine::TextAsset>("data/hero.txt", false);
    EXPECT_FALSE(a);  // a Default bundle that is not downloaded: the synchronous path gives none
    auto b = _assets->LoadAsset<Engine::Material>("common/UIDefault.mat", false);
    ASSERT_TRUE(b);
    auto c = _assets->LoadAsset<Engine::Material>("common/UIDefault.mat", false);
    EXPECT_EQ(b, c);  // the bundle still hands out the object it holds
    // The load that found nothing is counted as well: one for the text and two for the material.
    EXPECT_EQ(_counting->syncCalls, 3);
    // Not even a dead entry may be there, so loading with caching off adds nothing to the cache.
    EXPECT_EQ(_assets->CacheCount(), 0u);
}

TEST_F(AssetManagerTest, ACachedAssetAskedForAsAnotherTypeIsLoadedAnewAndReplacesTheEntry) {
    auto texture = _assets->LoadAsset<Engine::Texture2D>("ui/login/bg.png", true);
    ASSERT_TRUE(texture);
    // An entry holds one object per path. The cached texture cannot serve as a sprite, so the
    // bundle manager is asked a second time.
    auto sprite = _assets->LoadAsset<Engine::Sprite>("ui/login/bg.png", true);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(_counting->syncCalls, 2);
    std::shared_ptr<Engine::Texture2D> asTexture;
    // The texture is still held by the test, so this miss comes from the type of the entry and not
    // from an expired object.
    EXPECT_FALSE(_assets->TryGetCacheAsset("ui/login/bg.png", asTexture));
    std::shared_ptr<Engine::Sprite> asSprite;
    EXPECT_TRUE(_assets->TryGetCacheAsset("ui/login/bg.png", asSprite));
    EXPECT_EQ(_assets->CacheCount(), 1u);  // another type answers false and the entry stays
}

TEST_F(AssetManagerTest, TwoAsynchronousRequestsShareOneLoadAndCacheWhenEitherAsks) {
    struct Case {
        bool firstCaches, secondCaches;
    };
    // The two requests disagree about caching in the first two rounds and both decline it in the
    // third, where no entry may appear.
    const Case cases[] = {{false, true}, {true, false}, {false, false}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(round++);
        // Each round needs an empty cache, or the request would be answered at once from the round
        // before and no load would be shared.
        _assets->UnloadAllAsset();
        const int asyncBefore = _counting->asyncCalls;
        std::vector<std::string> order;
        std::shared_ptr<Engine::Material> a, b;
        _assets->AsynLoadAsset<Engine::Material>(
            "common/UIDefault.mat",
            [&](std::shared_ptr<Engine::Material> m) {
                order.push_back("first");
                a = m;
            },
            c.firstCaches);
        _assets->AsynLoadAsset<Engine::Material>(
            "common/UIDefault.mat",
            [&](std::shared_ptr<Engine::Material> m) {
                order.push_back("second");
                b = m;
            },
            c.secondCaches);
        // Neither callback can have run yet: the load only goes on while StepUntil steps the
        // world.
        EXPECT_TRUE(_assets->IsLoading("common/UIDefault.mat"));
        ASSERT_TRUE(StepUntil([&] { return order.size() == 2; })) << _console->All();
        // Callbacks run in the order of the requests, whichever of them asked for caching.
        EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
        ASSERT_TRUE(a);
        EXPECT_EQ(a, b);
        // One call for two requests: the second joined the load that was already running.
        EXPECT_EQ(_counting->asyncCalls, asyncBefore + 1);
        EXPECT_FALSE(_assets->IsLoading("common/UIDefault.mat"));
        std::shared_ptr<Engine::Material> cached;
        // Both results are still held here, so a miss means that no entry was made and not that it
        // expired. With true and false the entry exists; with false twice it does not.
        EXPECT_EQ(_assets->TryGetCacheAsset("common/UIDefault.mat", cached), c.firstCaches || c.secondCaches);
    }
}

TEST_F(AssetManagerTest, AnAsynchronousRequestForACachedAssetCallsBackBeforeItReturns) {
    auto held = _assets->LoadAsset<Engine::Material>("common/UIDefault.mat", true);
    ASSERT_TRUE(held);
    std::shared_ptr<Engine::Material> got;
    // The last argument only declines to store the result; an existing entry is still used.
    _assets->AsynLoadAsset<Engine::Material>(
        "common/UIDefault.mat", [&](auto m) { got = m; }, false);
    // There is no step between the request and this check. Callers must be ready for their
    // callback to run before AsynLoadAsset returns.
    EXPECT_EQ(got, held);
    EXPECT_EQ(_counting->asyncCalls, 0);
}

TEST_F(AssetManagerTest, AsynchronousLoadsReachRemoteBundlesAndGiveNoneForMissingAssets) {
    std::shared_ptr<Engine::TextAsset> remote;
    bool remoteDone = false, missingDone = false;
    // Starts as a real object, so that null at the end proves the callback delivered null.
    AssetPtr missing = std::make_shared<Engine::TextAsset>("x", std::vector<std::uint8_t>{});
    _assets->AsynLoadAsset<Engine::TextAsset>(
        "remote/extra.txt",
        [&](auto t) {
            remote = t;
            remoteDone = true;
        },
        true);
    _assets->AsynLoadAssetOfType(
        "nothing/at/all.txt", AssetType::Of<Engine::TextAsset>(),
        [&](AssetPtr a) {
            missing = a;
            missingDone = true;
        },
        false);
    // The callback runs for the missing asset too; otherwise this wait would never succeed.
    ASSERT_TRUE(StepUntil([&] { return remoteDone && missingDone; })) << _console->All();
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->Text(), "remote text");
    EXPECT_FALSE(missing);
    // Its dependency came along.
    EXPECT_TRUE(_bundles->CachedBundle("data/tables.ab"));
}

TEST_F(AssetManagerTest, LoadPrefabInstantiatesWithTheTemplatesFlagAndNeverCachesTheTemplate) {
    struct Case {
        const char* name;
        const char* target;
        bool active;
        const char* expectedName;
    };
    // A target name replaces the name of the instance. An empty one leaves the name of the clone,
    // so the template "Login" gives "Login(Clone)".
    const Case cases[] = {
        {"ui/login", "LoginForm", true, "LoginForm"},
        {"ui/login", "", true, "Login(Clone)"},
        {"ui/hidden", "HiddenForm", false, "HiddenForm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedName);
        // The counter is shared by all markers, so only the difference counts: an active instance
        // adds 1, while the hidden one adds 0 because Awake does not run on an inactive object.
        const int awakes = Marker::awakes;
        Engine::GameObject* go = _assets->LoadPrefab(c.name, true, c.target);
        ASSERT_TRUE(go);
        EXPECT_EQ(go->Name(), c.expectedName);
        EXPECT_EQ(go->ActiveSelf(), c.active);
        EXPECT_TRUE(go->IsInScene());
        EXPECT_EQ(Marker::awakes, awakes + (c.active ? 1 : 0));
        // The count includes entries whose object has died until they are met or swept, so 0 means
        // that no entry was made at all.
        EXPECT_EQ(_assets->CacheCount(), 0u);
    }
    // The template keeps its own flag afterwards.
    auto prefab = _assets->LoadAsset<Engine::Prefab>("prefabs/ui/login.prefab", false);
    ASSERT_TRUE(prefab);
    EXPECT_TRUE(prefab->Root()->ActiveSelf());
    // Its material reference resolved into the dependency bundle.
    auto* marker = _assets->LoadPrefab<Marker>("ui/login", false);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->value, 3);
    ASSERT_TRUE(marker->material);
    // The width of 2 shows that the material's own texture was reached as well, not just the
    // material.
    EXPECT_EQ(marker->material->GetTexture("_MainTex")->Width(), 2);
}

TEST_F(AssetManagerTest, AMissingTemplateWarnsForLoadPrefabAndFailsForTheTypedForm) {
    EXPECT_FALSE(_assets->LoadPrefab("ui/nothing", true));
    EXPECT_EQ(_console->Count("找不到指定资源:ui/nothing"), 1u) << _console->All();
    // The typed form promises a component and has no object to take it from, so it throws where
    // the plain form returns null.
    EXPECT_THROW(_assets->LoadPrefab<Marker>("ui/nothing", true), Framework::Asset::MissingTemplateError);
    // A missing asset otherwise gives none without a warning.
    EXPECT_FALSE(_assets->LoadAsset<Engine::TextAsset>("ui/nothing.txt", true));
    // One warning from each form of LoadPrefab: the typed one has also warned by the time it
    // throws, and the text asset added none.
    EXPECT_EQ(_console->Count("找不到指定资源"), 2u);
}

TEST_F(AssetManagerTest, AsynchronousTemplatesAreInstantiatedOnCompletion) {
    Engine::GameObject* plain = nullptr;
    Engine::GameObject* named = nullptr;
    Marker* typed = nullptr;
    bool plainDone = false, namedDone = false, typedDone = false;
    _assets->AsynLoadPrefab(
        "ui/login",
        [&](Engine::GameObject* go) {
            plain = go;
            plainDone = true;
        },
        false);
    // The name given here goes to the template before it is cloned, so the instance carries the
    // "(Clone)" suffix, unlike an instance named through LoadPrefab.
    _assets->AsynLoadPrefab(
        "effects/hit", "Spark",
        [&](Engine::GameObject* go) {
            named = go;
            namedDone = true;
        },
        false);
    _assets->AsynLoadPrefab<Marker>(
        "ui/hidden",
        [&](Marker* m) {
            typed = m;
            typedDone = true;
        },
        false);
    ASSERT_TRUE(StepUntil([&] { return plainDone && namedDone && typedDone; })) << _console->All();
    ASSERT_TRUE(plain && named && typed);
    EXPECT_EQ(plain->Name(), "Login(Clone)");
    EXPECT_EQ(named->Name(), "Spark(Clone)");  // the template itself was renamed first
    EXPECT_FALSE(typed->GetGameObject()->ActiveSelf());
    // The typed form always caches its template.
    std::shared_ptr<Engine::Prefab> cached;
    EXPECT_FALSE(_assets->TryGetCacheAsset("prefabs/ui/hidden.prefab", cached));  // nobody holds it now
    // Loaded without caching, only to keep the template alive. The weak cache can then show an
    // entry that the next typed load makes.
    auto holder = _assets->LoadAsset<Engine::Prefab>("prefabs/ui/hidden.prefab", false);
    bool again = false;
    _assets->AsynLoadPrefab<Marker>(
        "ui/hidden", [&](Marker*) { again = true; }, false);
    ASSERT_TRUE(StepUntil([&] { return again; }));
    // The typed load was given false, yet the entry is there and points at the held template.
    EXPECT_TRUE(_assets->TryGetCacheAsset("prefabs/ui/hidden.prefab", cached));
    EXPECT_EQ(cached, holder);
}

TEST_F(AssetManagerTest, UnloadAllAssetSkipsTemplatesButClearsEveryEntry) {
    // Both objects stay held through the test, so a different pointer later on means a new object
    // and not a reused address.
    auto texture = _assets->LoadAsset<Engine::Texture2D>("common/white.png", true);
    auto prefab = _assets->LoadAsset<Engine::Prefab>("prefabs/ui/login.prefab", true);
    ASSERT_TRUE(texture && prefab);
    EXPECT_EQ(_assets->CacheCount(), 2u);
    _assets->UnloadAllAsset();
    EXPECT_EQ(_assets->CacheCount(), 0u);
    // The texture was unloaded through the engine: the next load is a new object.
    EXPECT_NE(_assets->LoadAsset<Engine::Texture2D>("common/white.png", false), texture);
    // The template was not.
    EXPECT_EQ(_assets->LoadAsset<Engine::Prefab>("prefabs/ui/login.prefab", false), prefab);
}

TEST_F(AssetManagerTest, UnloadUnusedAssetsDropsEntriesWhoseTargetIsGone) {
    auto kept = _assets->LoadAsset<Engine::Texture2D>("common/white.png", true);
    // The result is discarded, so the material dies here, but its entry is still counted until
    // UnloadUnusedAssets sweeps it.
    _assets->LoadAsset<Engine::Material>("common/UIDefault.mat", true);  // dropped at once
    EXPECT_EQ(_assets->CacheCount(), 2u);
    _assets->UnloadUnusedAssets();
    EXPECT_EQ(_assets->CacheCount(), 1u);
    std::shared_ptr<Engine::Texture2D> hit;
    EXPECT_TRUE(_assets->TryGetCacheAsset("common/white.png", hit));
    // An asset explicitly unloaded comes back as a new object.
    _assets->UnloadAsset(kept);
    _assets->RemoveCacheAsset("common/white.png");
    EXPECT_NE(_assets->LoadAsset<Engine::Texture2D>("common/white.png", false), kept);
}

TEST_F(AssetManagerTest, PresenceDependsOnWhereTheBundleLives) {
    struct Case {
        std::string path;
        bool present;
    };
    // Presence means that the asset can be loaded from local content now. The hero text is known
    // but not downloaded, so it counts as absent, just as its synchronous load gives none.
    const Case cases[] = {
        {"Assets/AssetsPackages/data/hero.txt", false},  // Default, not downloaded
        {kHitPrefab, true},                              // built in
        {kLoginPrefab, true},                            // Must, downloaded
        {"Assets/AssetsPackages/prefabs/ui/none.prefab", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(_assets->HasAsset(c.path), c.present);
    }
    EXPECT_TRUE(_assets->HasPrefab("ui/login"));
    EXPECT_TRUE(_assets->HasPrefab("effects/hit"));
    EXPECT_FALSE(_assets->HasPrefab(""));
    // Short names are completed with folder and extension: "hit" becomes
    // prefabs/effects/hit.prefab. These paths stay relative; GetAssetFullPath adds the root
    // folder.
    EXPECT_EQ(_assets->GetEffectPath("hit"), "prefabs/effects/hit.prefab");
    EXPECT_EQ(_assets->GetPrefabPath("ui/login"), "prefabs/ui/login.prefab");
    EXPECT_EQ(_assets->GetSpriteAtlasPath("items/items"), "atlas/items/items.spriteatlas");
    EXPECT_EQ(AssetLoaderHelper::GetAssetFullPath("data/hero.txt"), kHeroText);
}

TEST_F(AssetManagerTest, SpritesComeOutOfAtlasesAndAtlasRequestsAreAnswered) {
    auto gold = _assets->LoadSpriteAtAtlas("gold", "items");
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->Name(), "gold");
    EXPECT_FALSE(_assets->LoadSpriteAtAtlas("silver", "items"));
    // An unknown atlas gives null just like an unknown sprite in a known atlas, so callers need a
    // single check.
    EXPECT_FALSE(_assets->LoadSpriteAtAtlas("gold", "nothing"));
    // The engine asks for an atlas by tag; the manager loads it (with caching).
    auto atlas = Engine::SpriteAtlasManager::RequestAtlas("items");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->SpriteCount(), 2);
    std::shared_ptr<Engine::SpriteAtlas> cached;
    EXPECT_TRUE(_assets->TryGetCacheAsset("Atlas/items/items.spriteatlas", cached));
    EXPECT_EQ(cached, atlas);
    EXPECT_EQ(Engine::SpriteAtlasManager::GetSprite("items", "gem"), atlas->GetSprite("gem"));
}

TEST_F(AssetManagerTest, PreloadingLoadsOnlyTheTemplatesBundle) {
    auto r = Run(_assets->PreloadPrefab("ui/login"));
    ASSERT_TRUE(StepUntil([&] { return r.IsDone(); }));
    EXPECT_TRUE(_bundles->CachedBundle("ui/login.ab"));
    // Preloading does not bring in the shared bundle, so it shortens a later load of the template
    // without finishing all of its work.
    EXPECT_FALSE(_bundles->CachedBundle("common/shared.ab"));

    auto all = Run(_assets->PreloadPrefabs({"effects/hit", "ui/hidden"}));
    ASSERT_TRUE(StepUntil([&] { return all.IsDone(); }));
    EXPECT_TRUE(_bundles->CachedBundle("builtin/base.ab"));

    // Nothing is stepped after these two calls, so both messages must already be logged when Run
    // returns.
    Run(_assets->PreloadPrefab(""));
    Run(_assets->PreloadPrefabs({}));
    EXPECT_EQ(_console->Count("预加载对象名称为空"), 1u);
    EXPECT_EQ(_console->Count("预加载列表为空"), 1u);
}

TEST_F(AssetManagerTest, AReusedLoaderStartsWithoutSubscribersOrAsset) {
    auto first = AssetLoaderHelper::CreateAsynAssetLoader("common/UIDefault.mat");
    int firstDone = 0;
    // The test never unsubscribes. Dispose has to clear the list, or the next user of this pooled
    // loader would trigger the old callback.
    first->OnDone.Subscribe([&] { ++firstDone; });
    first->StartLoad<Engine::Material>();
    ASSERT_TRUE(StepUntil([&] { return first->IsDone(); }));
    ASSERT_TRUE(first->To<Engine::Material>());
    // Asking for the loaded asset as another type gives null and leaves the asset in place.
    EXPECT_FALSE(first->To<Engine::Texture2D>());
    EXPECT_EQ(first->Progress(), 1.0f);
    first->Dispose();
    EXPECT_FALSE(first->Asset());  // an idle loader keeps nothing alive

    auto second = AssetLoaderHelper::CreateAsynAssetLoader("common/white.png");
    // The checks below only mean something if the pool really handed out the same object, so the
    // test stops here otherwise.
    ASSERT_EQ(second.get(), first.get());  // the same pooled object
    EXPECT_EQ(second->OnDone.Count(), 0u);
    EXPECT_FALSE(second->Asset());
    EXPECT_FALSE(second->IsDone());
    EXPECT_EQ(second->FullPath(), kWhitePng);
    second->StartLoad<Engine::Texture2D>();
    ASSERT_TRUE(StepUntil([&] { return second->IsDone(); }));
    // Still 1 after the second load has finished: the first user's callback did not run again.
    EXPECT_EQ(firstDone, 1);
    EXPECT_TRUE(second->To<Engine::Texture2D>());
    second->Dispose();

    // The synchronous loader too.
    auto sync = AssetLoaderHelper::CreateAssetLoader("common/white.png");
    ASSERT_TRUE(sync->Load<Engine::Texture2D>());
    sync->Dispose();
    EXPECT_FALSE(sync->Asset());
    auto sync2 = AssetLoaderHelper::CreateAssetLoader("common/UIDefault.mat");
    EXPECT_EQ(sync2.get(), sync.get());
    EXPECT_FALSE(sync2->Asset());
    EXPECT_EQ(sync2->AssetName(), "common/UIDefault.mat");
    sync2->Dispose();
}

TEST_F(AssetManagerTest, ThePlainLoadersLoadFromTheirOwnSources) {
    namespace fs = std::filesystem;
    fs::path res = _dir->Path() / "resources";
    fs::create_directories(res / "ui");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the loader reads it.
    std::ofstream(res / "ui" / "Toast.json")
        << R"({ "name": "Toast", "components": [ { "type": "AssetTest.Marker" } ] })";
    std::ofstream(res / "notes.txt") << "built-in notes";

    Framework::Asset::ResourcesAssetLoader resources;
    // Templates are named without their extension, so "ui/Toast" finds Toast.json, while the text
    // asset below is named in full.
    resources.SetFullPath("ui/Toast");
    auto toast = resources.Load<Engine::Prefab>();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->Root()->Name(), "Toast");
    EXPECT_TRUE(resources.IsDone());
    resources.SetFullPath("notes.txt");
    auto notes = resources.Load<Engine::TextAsset>();
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->Text(), "built-in notes");
    resources.SetFullPath("ui/Missing");
    // The same loader has just delivered the notes; a failed load must give null and not the
    // earlier result.
    EXPECT_FALSE(resources.Load<Engine::Prefab>());

    auto bundle = std::make_shared<Framework::Asset::BundleAssetLoader>();
    bundle->SetFullPath(kWhitePng);
    auto white = bundle->Load<Engine::Texture2D>();
    ASSERT_TRUE(white);
    EXPECT_EQ(white->Width(), 2);
    // The file exists but is no audio clip, so the type decides and the result is null.
    EXPECT_FALSE(bundle->Load<Engine::AudioClip>());
    bundle->Dispose();
    EXPECT_FALSE(bundle->Asset());
    EXPECT_EQ(bundle->FullPath(), "");
    EXPECT_EQ(bundle->AssetType(), nullptr);

    Framework::Asset::AssetdatabaseLoader database;
    database.SetFullPath(kWhitePng);
    // This loader finds nothing even for a path that the bundle loader has just served. It still
    // reports that it is done, so code waiting on it can go on.
    EXPECT_FALSE(database.Load<Engine::Texture2D>());
    EXPECT_TRUE(database.IsDone());
}

TEST_F(AssetManagerTest, TheHelpersAsynchronousLoadHandsItsLoaderBack) {
    auto& pool = AssetLoaderHelper::AsynLoaderFactory().GetPool();
    std::shared_ptr<Engine::Texture2D> got;
    AssetLoaderHelper::AsynLoadAsset<Engine::Texture2D>("common/white.png", [&](auto t) { got = t; });
    // Taken after the first request, so the loader made for that request is included in the
    // number.
    const auto made = pool.AllObjects().size();
    ASSERT_TRUE(StepUntil([&] { return got != nullptr; }));
    EXPECT_GE(pool.Objects().size(), 1u);
    // Loads one after another reuse the same loader instead of making new ones.
    for (int i = 0; i < 3; ++i) {
        bool done = false;
        AssetLoaderHelper::AsynLoadAsset<Engine::Texture2D>("common/white.png", [&](auto) { done = true; });
        // Waiting for each load lets its loader return to the pool before the next request;
        // overlapping loads would need more than one.
        ASSERT_TRUE(StepUntil([&] { return done; }));
    }
    EXPECT_EQ(pool.AllObjects().size(), made);
}

TEST_F(AssetManagerTest, ThePrefabLoaderComponentParentsItsInstanceKeepingItsWorldPosition) {
    Engine::GameObject* root = Engine::GameObject::Create("Root");
    root->GetTransform()->SetPosition(Engine::Vector3(10, 0, 0));
    Engine::GameObject* host = Engine::GameObject::Create("Host");
    // Switched off before the component is added, so that Awake does not run until the path and
    // the root have been set.
    host->SetActive(false);
    auto* loader = host->AddComponent<Framework::Asset::PrefabLoader>();
    loader->_path = "ui/login";
    loader->_root = root->GetTransform();
    host->SetActive(true);
    Step();
    Engine::GameObject* instance = loader->Instance();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetTransform()->Parent(), root->GetTransform());
    EXPECT_FLOAT_EQ(instance->GetTransform()->Position().x, 0.0f);
    // The instance keeps its world position x = 0 under a parent at x = 10, so its local x is 0 -
    // 10 = -10.
    EXPECT_FLOAT_EQ(instance->GetTransform()->LocalPosition().x, -10.0f);
}

TEST_F(AssetManagerTest, ObjectNamesComeFromTheEffectFolderOfTheDataFolder) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(Engine::Application::DataPath()) / "AssetsPackages/prefabs/effects/skill_fire";
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "b.prefab") << "{}";
    std::ofstream(folder / "sub" / "a.prefab") << "{}";
    std::ofstream(folder / "notes.txt") << "x";
    // "fire" stands for the folder skill_fire. Subfolders are searched, only .prefab files count,
    // and the names lose their extension. The order goes by name and not by path: sub/a.prefab
    // comes before b.prefab.
    EXPECT_EQ(_assets->GetObjectName("fire"), (std::vector<std::string>{"a", "b"}));
    // A folder that does not exist gives an empty list and no error, and so does a name that
    // contains path parts.
    EXPECT_TRUE(_assets->GetObjectName("ice").empty());
    EXPECT_TRUE(_assets->GetObjectName("../skill_fire").empty());
}

TEST_F(AssetManagerTest, ShutdownEmptiesTheCacheAndDisposesRunningLoaders) {
    // Held to the end, so the empty cache after Uninit comes from clearing a live entry and not
    // from an expired one.
    auto texture = _assets->LoadAsset<Engine::Texture2D>("common/white.png", true);
    _assets->AsynLoadAsset<Engine::Material>(
        "common/UIDefault.mat", [](auto) {}, true);
    // No step has run since the request, so the load is certainly still unfinished when Uninit is
    // called.
    EXPECT_TRUE(_assets->IsLoading("common/UIDefault.mat"));
    _assets->Uninit();
    EXPECT_EQ(_assets->CacheCount(), 0u);
    EXPECT_FALSE(_assets->IsLoading("common/UIDefault.mat"));
}

}  // namespace
