// The asset path end to end: synchronous loads of 10,000 small text assets out
// of 10 bundles through the asset manager (per asset), the cache-hit path of
// LoadAsset (per call), and instantiating a template of 100 objects (per
// instance). Figures only; nothing here asserts a time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assetbundle/AssetBundle.h"
#include "engine/assetbundle/AssetBundleFile.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Serialization.h"
#include "framework/asset/AssetBundleManager.h"
#include "framework/asset/AssetManager.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"

namespace fs = std::filesystem;
using Framework::Asset::ABFileInfo;
using Framework::Asset::ABLocationType;

namespace {

// Writes ten bundles of generated assets to a temporary folder, then times loading them through
// the asset manager and instantiating a 100-object template. The folder is built once per process,
// on first use, and shared by the benchmarks; each benchmark makes its own managers over it and
// clears the global registries when they go. BenchItem is the component that the generated
// template puts on its objects, so its registered type and field names have to agree with the JSON
// text. Setup is kept out of the timed loops except in the cold-bundle run, where building the
// managers is part of the pass.
class BenchItem : public Engine::MonoBehaviour {
public:
    int index = 0;
    float speed = 1;
    std::string label;
    Engine::Ref<Engine::GameObject> next;
    EMBER_COMPONENT(BenchItem, "Bench.Item", EMBER_FIELD(index), EMBER_FIELD(speed), EMBER_FIELD(label),
                    EMBER_FIELD(next));
};

constexpr int kBundles = 10;
constexpr int kPerBundle = 1000;
// Only reported as a counter, not measured: it has to be kept equal to what TemplateJson builds, 1
// + 9 * 11 = 100.
constexpr int kObjects = 100;

// Gives the short name that callers pass to LoadAsset, e.g. (3, 42) gives "bench/b3/t42.txt". The
// bundles store it under a lower-cased "Assets/AssetsPackages/" prefix.
std::string AssetName(int bundle, int i) {
    return "bench/b" + std::to_string(bundle) + "/t" + std::to_string(i) + ".txt";
}

// 100 objects: a root, 9 groups of 11 (a group object with 10 leaves).
std::string TemplateJson() {
    std::string j =
        R"({ "name": "Panel", "id": 1, "components": [ { "type": "Bench.Item", "fields": { "index": 0 } } ], "children": [)";
    // The root has id 1, so numbering goes on from 2 and ends at 100. Group g gets id 2 + 11 * g
    // and its leaves the next ten: group 1 is 13, its leaves 14 to 23.
    int id = 2;
    for (int g = 0; g < 9; ++g) {
        if (g) j += ",";
        int groupId = id++;
        j += R"({ "name": "Group)" + std::to_string(g) + R"(", "id": )" + std::to_string(groupId) +
             R"(, "components": [ { "type": "Transform", "fields": { "localPosition": [1, 2, 0] } },)"
             R"( { "type": "Bench.Item", "fields": { "index": )" +
             std::to_string(groupId) + R"(, "label": "group" } } ], "children": [)";
        for (int k = 0; k < 10; ++k) {
            if (k) j += ",";
            int leaf = id++;
            // Each leaf's "next" refers to the id of its own group, so the template holds 90
            // references between its objects besides the parent-child links.
            j += R"({ "name": "Leaf)" + std::to_string(k) + R"(", "id": )" + std::to_string(leaf) +
                 R"(, "components": [ { "type": "Bench.Item", "fields": { "index": )" + std::to_string(leaf) +
                 R"(, "speed": 2.5, "label": "leaf", "next": { "ref": )" + std::to_string(groupId) +
                 R"( } } } ] })";
        }
        j += "] }";
    }
    return j + "] }";
}

// Bundles on disk with the file list that maps them, in a temporary folder.
struct World {
    fs::path dir;
    std::vector<ABFileInfo> infos;
    std::vector<std::string> names;

    World() {
        // The process id keeps two runs at the same time out of each other's folder; the removal
        // below clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("ember-asset-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // The "bench" subfolder is needed because the bundle names themselves contain it
        // ("bench/b0.ab").
        fs::create_directories(dir / "data/AssetBundles/bench");
        Engine::Application::SetDataPath((dir / "data").string());
        Engine::Application::SetStreamingAssetsPath((dir / "builtin").string());
        for (int b = 0; b < kBundles; ++b) {
            std::string bundle = "bench/b" + std::to_string(b) + ".ab";
            Engine::AssetBundleFileWriter w(bundle);
            ABFileInfo info;
            info.ABName = bundle;
            info.Location = ABLocationType::Must;
            for (int i = 0; i < kPerBundle; ++i) {
                std::string name = AssetName(b, i);
                std::string full = Engine::ToLowerBundlePath("Assets/AssetsPackages/" + name);
                w.Add(full, Engine::BundleAssetType::TextAsset,
                      std::string_view("line " + std::to_string(i) +
                                       ": a small text asset of about sixty bytes"));
                // The file list must carry the same full path that was put in the bundle, since it
                // is what maps an asset to its bundle.
                info.LoadInfo.AssetPaths.push_back(full);
                names.push_back(name);
            }
            // The template goes into bundle 0 only and is left out of names, so the text loads
            // cover exactly 10 * 1000 assets.
            if (b == 0) {
                std::string full = "assets/assetspackages/prefabs/bench/panel.prefab";
                w.Add(full, Engine::BundleAssetType::Prefab, TemplateJson());
                info.LoadInfo.AssetPaths.push_back(full);
            }
            w.WriteFile(dir / "data/AssetBundles" / bundle);
            infos.push_back(std::move(info));
        }
    }
    ~World() {
        // The error_code overload reports a failed removal instead of throwing, which from a
        // destructor would end the process.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

World& TheWorld() {
    static World w;
    return w;
}

// The managers registered as the framework finds them.
struct Managers {
    std::shared_ptr<Framework::Asset::AssetBundleManager> bundles;
    std::shared_ptr<Framework::Asset::AssetManager> assets;
    Managers() {
        // A process-wide setting that is not restored afterwards; it keeps messages below warning
        // level out of the timed loops.
        Engine::Console::SetMinimumLevel(Engine::LogType::Warning);
        bundles = std::make_shared<Framework::Asset::AssetBundleManager>();
        bundles->SetFileInfos(TheWorld().infos);
        assets = std::make_shared<Framework::Asset::AssetManager>();
        Framework::Core::Services::AddService<Framework::Asset::IAssetBundleManager>(bundles);
        Framework::Core::Services::AddService<Framework::Asset::IAssetManager>(assets);
    }
    // The shared pointers are members, so they are released after this body: both managers still
    // exist while the registries are cleared, and the next Managers can register afresh.
    ~Managers() {
        Framework::Core::Services::ClearAllServices();
        Framework::Core::Global::ClearAll();
    }
};

// Every asset once, bundles opened on first use (a new manager per pass).
void BM_SyncLoad10kTextAssets_ColdBundles(benchmark::State& state) {
    // Reached before the loop, so that writing the bundles to disk is not timed.
    const auto& names = TheWorld().names;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Built and destroyed inside the timed loop, so the pass includes setting the file list.
        // Cold refers to the manager: the system may still have the files cached.
        Managers m;
        for (const auto& name : names) {
            auto text = m.assets->LoadAsset<Engine::TextAsset>(name, false);
            bytes += text->Size();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
    // An inverted rate is time per item: 5 passes over 10,000 names in 0.5 s of CPU time show as
    // 10 microseconds.
    state.counters["per_asset"] =
        benchmark::Counter(static_cast<double>(state.iterations() * names.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncLoad10kTextAssets_ColdBundles)->Unit(benchmark::kMillisecond);

// Every asset once with the bundles already cached by the manager.
void BM_SyncLoad10kTextAssets_WarmBundles(benchmark::State& state) {
    const auto& names = TheWorld().names;
    Managers m;
    // An untimed pass that opens the bundles, so the loop below measures loads alone.
    for (const auto& name : names)
        m.assets->LoadAsset<Engine::TextAsset>(name, false);
    for (auto _ : state) {
        for (const auto& name : names) {
            auto text = m.assets->LoadAsset<Engine::TextAsset>(name, false);
            benchmark::DoNotOptimize(text.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
    state.counters["per_asset"] =
        benchmark::Counter(static_cast<double>(state.iterations() * names.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SyncLoad10kTextAssets_WarmBundles)->Unit(benchmark::kMillisecond);

// LoadAsset of an asset the weak cache holds (someone keeps it alive).
void BM_LoadAssetCacheHit(benchmark::State& state) {
    Managers m;
    const std::string name = AssetName(3, 42);
    // Must outlive the loop: without it the weak cache entry would expire whenever hit is
    // released, and the next call would load again.
    auto held = m.assets->LoadAsset<Engine::TextAsset>(name, true);
    for (auto _ : state) {
        auto hit = m.assets->LoadAsset<Engine::TextAsset>(name, true);
        benchmark::DoNotOptimize(hit.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["per_call"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadAssetCacheHit);

// Instances of a held 100-object template (the copies are destroyed outside the timing).
void BM_Instantiate100ObjectTemplate(benchmark::State& state) {
    // Declared first so that it is destroyed last, after the template and the managers.
    Engine::Runtime runtime;
    Managers m;
    auto prefab = m.assets->LoadAsset<Engine::Prefab>("prefabs/bench/panel.prefab", true);
    if (!prefab) {
        state.SkipWithError("the template did not load");
        return;
    }
    std::vector<Engine::GameObject*> made;
    for (auto _ : state) {
        made.push_back(Engine::Object::Instantiate(prefab));
        // Pausing the timer has a cost of its own, so it is paid once per 256 instances; the batch
        // also limits live objects to 25,600. After 600 iterations two batches are gone and 88
        // instances remain for the loop below.
        if (made.size() == 256) {
            state.PauseTiming();
            for (auto* go : made)
                Engine::Object::DestroyImmediate(go);
            made.clear();
            state.ResumeTiming();
        }
    }
    for (auto* go : made)
        Engine::Object::DestroyImmediate(go);
    state.SetItemsProcessed(state.iterations());
    state.counters["objects"] = kObjects;
    state.counters["per_instance"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Instantiate100ObjectTemplate)->Unit(benchmark::kMicrosecond);

// LoadPrefab through the asset manager with nobody holding the template: the
// template is read out of its bundle and built again for every instance.
void BM_LoadPrefab100ObjectTemplate(benchmark::State& state) {
    Engine::Runtime runtime;
    Managers m;
    std::vector<Engine::GameObject*> made;
    for (auto _ : state) {
        // Takes the name without the "prefabs/" folder and the extension, unlike the LoadAsset
        // call above.
        made.push_back(m.assets->LoadPrefab("bench/panel", false));
        if (made.size() == 256) {
            state.PauseTiming();
            for (auto* go : made)
                Engine::Object::DestroyImmediate(go);
            made.clear();
            state.ResumeTiming();
        }
    }
    for (auto* go : made)
        Engine::Object::DestroyImmediate(go);
    state.SetItemsProcessed(state.iterations());
    state.counters["per_instance"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadPrefab100ObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
