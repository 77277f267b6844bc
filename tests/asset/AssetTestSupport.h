/*
 * Gives each asset test a fresh world around content that is built only once. WriteContentSource
 * lays out the source files, BuiltContent turns them into bundles and reads the file list back,
 * and AssetWorldTest puts a server, a data folder, a runtime and the managers around the result.
 * Services, settings and paths are process-wide, so SetUp sets them in order and TearDown clears
 * them again. After SetUp the file list has not been announced and no frame has been stepped by
 * the fixture; a test does both through AnnounceFileList and Step.
 */
#pragma once
// The world of the asset manager tests: demo-like content built by the content
// tool into a temporary folder (the server's update folder and the built-in
// bundles), served by the content server on a loopback port; a data folder
// with the Must bundles "downloaded"; a runtime with the entry component (the
// routine host of the framework); an updater stand-in that announces the file
// list and models the background queue; and the bundle and asset managers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/core/BuildSettings.h"
#include "api/updater/IUpdaterManager.h"
#include "engine/assetbundle/AssetBundle.h"
#include "engine/assetbundle/AssetBundleCache.h"
#include "engine/assets/SpriteAtlasManager.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Serialization.h"
#include "engine/core/Time.h"
#include "framework/app/App.h"
#include "framework/app/ManagerFactories.h"
#include "framework/asset/AssetBundleManager.h"
#include "framework/asset/AssetManager.h"
#include "framework/config/AppConstTools.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "framework/records/AssetPathMaper.h"
#include "framework/records/BinaryFileTools.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FrameDriver.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentBuild.h"
#include "tools/content/ContentServer.h"

namespace AssetTest {

using Framework::Asset::ABFileInfo;
using Framework::Asset::AssetBundlePtr;
using Framework::Downloader::DownloadFileUnit;
using Framework::Downloader::DownloadFileUnitPtr;

// A component the test templates carry: counts its wake-ups.
class Marker : public Engine::MonoBehaviour {
public:
    int value = 0;
    std::shared_ptr<Engine::Material> material;
    // One counter shared by all instances. It outlives a test, so SetUp puts it back to 0.
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
    // The registered name and the field names are the strings the prefab sources use: login.prefab
    // names the type "AssetTest.Marker" and sets "value" to 3 and "material" to an asset path.
    EMBER_COMPONENT(Marker, "AssetTest.Marker", EMBER_FIELD(value), EMBER_FIELD(material));
};

// The updater as the bundle manager sees it: the file list announcement and a
// background queue of units keyed by local path.
class FakeUpdater : public Framework::Updater::IUpdaterManager {
public:
    bool CheckUpdateApp() override { return false; }
    // The update phases end as soon as they are run. The co_return is what makes each body a
    // coroutine.
    Engine::Routine UpdateAppVersion() override { co_return; }
    Engine::Routine UpdateFileInfos() override { co_return; }
    Engine::Routine StartMustUpdate() override { co_return; }
    Engine::Routine StartDefaultUpdate() override { co_return; }
    void Uninit() override {}

    // This lookup and GetDownloadUnit need the exact local path, unlike TryGetAndRemoveUnit, which
    // starts from an asset name.
    bool CheckFileDownloading(const std::string& path) override { return queue.count(path) != 0; }
    DownloadFileUnitPtr GetDownloadUnit(const std::string& path) override {
        auto it = queue.find(path);
        return it == queue.end() ? nullptr : it->second;
    }
    // Turns the asset name into a bundle name through the map, then hands over the first queued
    // unit whose local path ends with that name. The unit leaves the queue, so the same entry
    // cannot be handed over twice. On failure unit is null.
    bool TryGetAndRemoveUnit(const std::string& assetName, DownloadFileUnitPtr& unit) override {
        unit = nullptr;
        // Counted before the early returns, so refused requests count too.
        ++takeOverAsks;
        if (!handsOver || !map) return false;
        std::string bundle;
        if (!map->TryGetBundleName(assetName, bundle)) return false;
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            // The size check comes first because the subtraction is unsigned and would wrap for a
            // shorter path. With the bundle "remote/extra.ab" (15 characters) and the key
            // "x/AssetBundles/remote/extra.ab" (30), the comparison starts at 30 - 15 = 15 and
            // matches.
            if (it->first.size() >= bundle.size() &&
                it->first.compare(it->first.size() - bundle.size(), bundle.size(), bundle) == 0) {
                // Copied out before the erase, which invalidates the iterator.
                unit = it->second;
                queue.erase(it);
                return true;
            }
        }
        return false;
    }

    std::map<std::string, DownloadFileUnitPtr> queue;
    // Set to false to make the updater keep its units: every takeover is then refused while the
    // queue stays as it is.
    bool handsOver = true;
    int takeOverAsks = 0;
    // While this is null every takeover is refused, since no asset name can be resolved. The
    // fixture fills it in SetUp.
    std::unique_ptr<Framework::Asset::AssetPathMaper> map;
};

using Console = TestSupport::ConsoleCapture;

// The test content: bundles of every location type with dependencies.
inline void WriteContentSource(const std::filesystem::path& src) {
    namespace fs = std::filesystem;
    // Binary mode keeps the bytes as given on every platform, which the PNG data needs. The stream
    // is a temporary, so the file is closed when the statement ends and can be read by the build.
    auto write = [&](const std::string& rel, const std::string& bytes) {
        fs::path p = src / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    };
    auto png = [](int w, int h, Engine::Color c) {
        Engine::Texture2D t(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                t.SetPixel(x, y, c);
        auto b = t.EncodeToPNG();
        // Built from the iterator range, because PNG data contains zero bytes that would cut a C
        // string short.
        return std::string(b.begin(), b.end());
    };
    // Each location type has two bundles. One reference joins the two Must bundles and another the
    // two Default bundles, so dependencies occur both among files the fixture copies into the data
    // folder and among files it does not.
    write("manifest.json", R"({
      "version": "1.0.0",
      "bundles": [
        { "name": "common/shared.ab", "location": "Must", "assets": ["common/"] },
        { "name": "ui/login.ab", "location": "Must",
          "assets": ["prefabs/ui/", { "path": "ui/login/bg.png", "type": "Sprite" }],
          "references": ["common/shared.ab"] },
        { "name": "data/tables.ab", "location": "Default", "assets": ["data/"] },
        { "name": "remote/extra.ab", "location": "Default", "assets": ["remote/"],
          "references": ["data/tables.ab"] },
        { "name": "builtin/base.ab", "location": "BuiltIn", "assets": ["prefabs/effects/", "atlas/"] },
        { "name": "languages/language.zh-cn.ab", "location": "BuiltIn", "assets": ["languages/"] }
      ]
    })");
    write("assets/common/white.png", png(2, 2, Engine::Color(1, 1, 1, 1)));
    write(
        "assets/common/UIDefault.mat",
        R"({ "shader": "UI/Default", "colors": { "_Color": [1, 1, 1, 1] }, "textures": { "_MainTex": "common/white.png" } })");
    // The material lies in common/shared.ab while the prefab lies in ui/login.ab, so this prefab
    // depends on content across the bundle reference.
    write("assets/prefabs/ui/login.prefab", R"({ "name": "Login", "components": [
        { "type": "AssetTest.Marker", "fields": { "value": 3, "material": { "asset": "common/UIDefault.mat" } } } ],
        "children": [ { "name": "Title" }, { "name": "Button" } ] })");
    write("assets/prefabs/ui/hidden.prefab", R"({ "name": "Hidden", "active": false,
        "components": [ { "type": "AssetTest.Marker" } ] })");
    write("assets/ui/login/bg.png", png(4, 2, Engine::Color(0, 0, 1, 1)));
    write("assets/data/hero.txt", "name=关羽\n");
    write("assets/data/settings.asset", R"({ "type": "GameSettings", "fields": { "maxHeroes": 5 } })");
    write("assets/remote/extra.txt", "remote text");
    write("assets/prefabs/effects/hit.prefab",
          R"({ "name": "Hit", "components": [ { "type": "AssetTest.Marker" } ] })");
    write("assets/atlas/items/items.png", png(4, 2, Engine::Color(0, 1, 0, 1)));
    // The two sprite rectangles split the 4 x 2 texture into halves: "gold" starts at x = 0 and
    // "gem" at x = 2, each 2 x 2.
    write("assets/atlas/items/items.spriteatlas", R"({ "tag": "items", "texture": "atlas/items/items.png",
        "sprites": [ { "name": "gold", "rect": [0, 0, 2, 2] }, { "name": "gem", "rect": [2, 0, 2, 2] } ] })");
    write("assets/languages/zh-cn.txt", "确定=确定\n");
}

// After the prefix, these paths repeat the layout under the source's "assets/" folder:
// "assets/data/hero.txt" there is "Assets/AssetsPackages/data/hero.txt" here. Renaming a source
// file means changing its constant too.
constexpr const char* kLoginPrefab = "Assets/AssetsPackages/prefabs/ui/login.prefab";
constexpr const char* kHeroText = "Assets/AssetsPackages/data/hero.txt";
constexpr const char* kExtraText = "Assets/AssetsPackages/remote/extra.txt";
constexpr const char* kHitPrefab = "Assets/AssetsPackages/prefabs/effects/hit.prefab";
constexpr const char* kBgPng = "Assets/AssetsPackages/ui/login/bg.png";
constexpr const char* kWhitePng = "Assets/AssetsPackages/common/white.png";

// Built once per process: the content does not change between tests.
struct BuiltContent {
    // Owns the folder that the paths below point into, so it has to live as long as they do.
    std::unique_ptr<TestSupport::TempDir> dir;
    std::filesystem::path site, updateFolder, builtin;
    std::vector<ABFileInfo> infos;

    static BuiltContent& Get() {
        // The first caller runs the build and later callers get the same object. If the build
        // throws, the static stays uninitialized and the next call tries again.
        static BuiltContent c = [] {
            BuiltContent b;
            b.dir = std::make_unique<TestSupport::TempDir>("ember-asset-content");
            WriteContentSource(b.dir->Path() / "src");
            Tools::Content::BuildOptions o;
            o.source = b.dir->Path() / "src";
            o.output = b.dir->Path() / "site";
            o.streamingAssets = b.dir->Path() / "builtin";
            auto result = Tools::Content::Build(o);
            b.site = o.output;
            b.updateFolder = result.updateFolder;
            b.builtin = b.dir->Path() / "builtin";
            auto bytes = Tools::Content::ReadFileBytes(result.updateFolder / "fileInfos.bytes");
            // The infos feed the path maps and the copying of Must bundles, so a list that cannot
            // be read stops the setup here instead of leaving it empty.
            if (!Framework::Asset::BinaryFileTools::TryGetABFileInfos(bytes, b.infos))
                throw std::runtime_error("the built file list does not read back");
            return b;
        }();
        return c;
    }
};

class AssetWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        auto& content = BuiltContent::Get();
        _dir = std::make_unique<TestSupport::TempDir>("ember-asset");
        fs::create_directories(_dir->Path() / "data");
        Engine::Application::SetDataPath((_dir->Path() / "data").string());
        Engine::Application::SetStreamingAssetsPath(content.builtin.string());
        Engine::Resources::SetRoot((_dir->Path() / "resources").string());
        Engine::PlayerPrefs::Unload();
        Framework::Core::BuildSettings::Reset();
        Framework::GameProcess::ManagerFactories::Current() = {};
        // This starter ignores both arguments, so a fetch begun through it does nothing and never
        // reports back.
        Framework::Core::AppConstTools::SetFetchStarter([](const std::string&, auto) {});
        Engine::AssetBundleCache::SetRoot({});
        _console = std::make_unique<Console>();

        Tools::Content::ContentServer::Options so;
        // The callback can run while the test thread counts requests, so both sides take the
        // mutex.
        so.log = [this](const std::string& line) {
            std::lock_guard lock(_requestsMutex);
            _requests.push_back(line);
        };
        _server = std::make_unique<Tools::Content::ContentServer>(content.site, so);
        _server->Start();
        // Set after Start, from the port the running server reports.
        Framework::Core::BuildSettings::SetContentRoot("http://127.0.0.1:" + std::to_string(_server->Port()));

        // The Must bundles are where the update phase puts them.
        for (const auto& info : content.infos) {
            // Default and BuiltIn bundles are skipped, so a Default bundle is absent from the data
            // folder when a test begins.
            if (info.Location != Framework::Asset::ABLocationType::Must) continue;
            fs::path to = _dir->Path() / "data" / "AssetBundles" / info.ABName;
            // Bundle names contain folders, and copy_file does not create them: "ui/login.ab"
            // needs "AssetBundles/ui" first.
            fs::create_directories(to.parent_path());
            fs::copy_file(content.updateFolder / info.ABName, to);
        }

        _runtime = std::make_unique<Engine::Runtime>();
        Marker::awakes = 0;
        _updater = std::make_shared<FakeUpdater>();
        _updater->map = std::make_unique<Framework::Asset::AssetPathMaper>(content.infos);
        Framework::Core::Services::AddService<Framework::Updater::IUpdaterManager>(_updater);
        _bundles = MakeBundleManager();
        Framework::Core::Services::AddService<Framework::Asset::IAssetBundleManager>(_bundles);
        _assets = std::make_shared<Framework::Asset::AssetManager>();
        Framework::Core::Services::AddService<Framework::Asset::IAssetManager>(_assets);
        // Init comes after the updater and both managers are registered as services.
        _bundles->Init();
        MakeApp();
    }

    void TearDown() override {
        // The runtime goes first, while the services and managers it may still use exist. The
        // registry then drops its shared pointers before the fixture drops its own.
        _runtime.reset();
        Framework::Core::Services::ClearAllServices();
        Framework::Core::Global::ClearAll();
        _assets.reset();
        _bundles.reset();
        _updater.reset();
        Engine::AssetBundle::UnloadAllAssetBundles(true);
        Engine::SpriteAtlasManager::Reset();
        Framework::GameProcess::ManagerFactories::Current() = {};
        Framework::Core::AppConstTools::SetFetchStarter(nullptr);
        Framework::Core::BuildSettings::Reset();
        Engine::PlayerPrefs::Unload();
        // The log callback uses the mutex and the request list, which are declared after _server
        // and so destroyed before it. The server therefore has to stop here, not in its
        // destructor.
        _server->Stop();
        _console.reset();
        _dir.reset();
    }

    // Lets a derived fixture supply its own manager. SetUp calls it on a fully constructed object,
    // so the override is the one that runs.
    virtual std::shared_ptr<Framework::Asset::AssetBundleManager> MakeBundleManager() {
        return std::make_shared<Framework::Asset::AssetBundleManager>();
    }

    // The entry component hosts the framework's routines.
    void MakeApp() {
        Engine::GameObject* go = Engine::GameObject::Create("App");
        // The object stays inactive while the component is added and its fields are set, so that
        // activation finds them filled in.
        go->SetActive(false);
        auto* app = go->AddComponent<Framework::Core::App>();
        app->_startScriptName = "main";
        app->_channelName = "c";
        app->_target = "t";
        app->_mode = "m";
        app->_area = "a";
        go->SetActive(true);
    }

    void AnnounceFileList() {
        // Passes a new map, separate from the one FakeUpdater holds, so changing the updater's map
        // does not alter what was announced.
        _updater->OnUpdateInfoDone.Invoke(
            std::make_shared<const Framework::Asset::AssetPathMaper>(BuiltContent::Get().infos));
    }

    // Each frame advances by a fixed 1/30 second whatever the real time, so Step(30) adds up to
    // about one second.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            _runtime->Step(1.0f / 30.0f);
    }
    // Worker threads and the loopback server run in wall time: a wall-clock limit.
    bool StepUntil(const std::function<bool()>& pred, std::chrono::seconds limit = std::chrono::seconds(20)) {
        // The qualified name selects the helper; unqualified, it would find this member instead.
        return TestSupport::StepUntil([this] { Step(); }, pred, limit);
    }
    int Frame() const { return Engine::Time::FrameCount(); }

    // Runs a routine on the entry component.
    Engine::Coroutine Run(Engine::Routine r) { return Framework::Core::Global::StartCoroutine(std::move(r)); }

    // Counts log lines that contain part, so a line holding it twice counts once and an empty part
    // counts every line.
    std::size_t RequestsFor(const std::string& part) {
        std::lock_guard lock(_requestsMutex);
        std::size_t n = 0;
        for (const auto& l : _requests)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

    std::string DataPath(const std::string& rel) const {
        // Joins the path without checking that the file exists, and uses forward slashes on every
        // platform.
        return (_dir->Path() / "data" / rel).generic_string();
    }
    std::string RemoteUrl(const std::string& bundle) const {
        // The bundle name is appended as it is and must not start with a slash, since the fixed
        // part already ends in one.
        return _server->BaseUrl() + "game/emberstride/zh_cn/quillmere/android/release/" + bundle;
    }

    std::unique_ptr<TestSupport::TempDir> _dir;
    std::unique_ptr<Console> _console;
    std::unique_ptr<Tools::Content::ContentServer> _server;
    std::mutex _requestsMutex;
    std::vector<std::string> _requests;
    std::unique_ptr<Engine::Runtime> _runtime;
    std::shared_ptr<FakeUpdater> _updater;
    std::shared_ptr<Framework::Asset::AssetBundleManager> _bundles;
    std::shared_ptr<Framework::Asset::AssetManager> _assets;
};

}  // namespace AssetTest
