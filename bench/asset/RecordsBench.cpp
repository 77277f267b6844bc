// Reading a realistic 100,000-entry file list in place and building its path
// map, and looking up asset paths in it. Prints time per entry, MB/s, peak heap while
// reading + building, and time per lookup; beside them, rapidjson parsing the
// same list written as JSON, and the same lookups in a plain
// unordered_map<string_view> with the same lower-casing; and the start-up path
// from the list to the bundle manager's map, through records and in place
// (BM_StartupList*). Destruction is timed
// apart; the heap is counted only in the *_Heap run, never in a timed loop.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bench/support/RatioMain.h"
#include "framework/records/AssetPathMaper.h"
#include "framework/records/BinaryFileTools.h"
#include "framework/records/BundleNames.h"
#include "framework/records/FileList.h"

using Framework::Asset::ABFileInfo;
using Framework::Asset::ABLocationType;
using Framework::Asset::AssetPathMaper;
using Framework::Asset::BinaryFileTools;
using Framework::Asset::BundleNames;
using Framework::Asset::FileList;

// ---- heap accounting: live and peak bytes through operator new ----
namespace {
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
// Off in the timed runs: an allocation then records size 0 and costs no atomics.
std::atomic<bool> g_counting{false};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* CountedAlloc(std::size_t size) {
    auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!p) throw std::bad_alloc();
    if (!g_counting.load(std::memory_order_relaxed)) {
        *reinterpret_cast<std::size_t*>(p) = 0;
        return p + kHeader;
    }
    *reinterpret_cast<std::size_t*>(p) = size;
    std::size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p + kHeader;
}

void CountedFree(void* ptr) {
    if (!ptr) return;
    auto* p = static_cast<unsigned char*>(ptr) - kHeader;
    if (std::size_t size = *reinterpret_cast<std::size_t*>(p))
        g_live.fetch_sub(size, std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    return CountedAlloc(size);
}
void* operator new[](std::size_t size) {
    return CountedAlloc(size);
}
// The nothrow forms too, so that every plain delete meets an allocation of ours.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    CountedFree(p);
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    CountedFree(p);
}

namespace {

constexpr int kEntries = 100000;
constexpr int kPathsPerEntry = 5;
constexpr int kDepsPerEntry = 3;
constexpr int kLookups = 1000000;

const char* const kKinds[] = {"ui", "prefabs", "effects", "sounds", "atlas", "textures", "scripts", "data"};
const char* const kExts[] = {".prefab", ".png", ".mat", ".mp3", ".spriteatlas", ".bytes"};

std::string BundleName(int i) {
    return std::string(kKinds[i % 8]) + "/group" + std::to_string(i / 100) + "/bundle" + std::to_string(i) +
           ".ab";
}

std::string AssetPath(int i, int k) {
    return "assets/assetspackages/" + std::string(kKinds[i % 8]) + "/group" + std::to_string(i / 100) +
           "/item" + std::to_string(i) + "/asset_" + std::to_string(k) + kExts[(i + k) % 6];
}

std::vector<ABFileInfo> MakeList() {
    std::mt19937 rng(7);
    std::vector<ABFileInfo> list(kEntries);
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < kEntries; ++i) {
        ABFileInfo& e = list[static_cast<std::size_t>(i)];
        e.ABName = BundleName(i);
        e.Location = static_cast<Framework::Asset::ABLocationType>(i % 3);
        e.DownloadInfo.Priority = i % 10;
        e.DownloadInfo.Crc = rng();
        for (int c = 0; c < 32; ++c)
            e.DownloadInfo.HashCode.push_back(hex[rng() % 16]);
        for (int k = 0; k < kPathsPerEntry; ++k)
            e.LoadInfo.AssetPaths.push_back(AssetPath(i, k));
        for (int d = 1; d <= kDepsPerEntry; ++d)
            e.LoadInfo.AllDependencies.push_back(BundleName((i + d * 7919) % kEntries));
    }
    return list;
}

const BinaryFileTools::ByteList& FileBytes() {
    static const BinaryFileTools::ByteList bytes = [] {
        BinaryFileTools::ByteList data;
        BinaryFileTools::ToBytes(data, MakeList());
        return data;
    }();
    return bytes;
}

void SetEntryCounters(benchmark::State& state) {
    const auto& bytes = FileBytes();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEntries);
    state.counters["per_entry"] = benchmark::Counter(
        kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// The record reader into a vector of records, for reference.
void BM_ReadFileListRecords(benchmark::State& state) {
    const auto& bytes = FileBytes();
    for (auto _ : state) {
        auto* list = new std::vector<ABFileInfo>;
        if (!BinaryFileTools::TryGetABFileInfos(bytes, *list)) state.SkipWithError("list did not read");
        benchmark::DoNotOptimize(list->data());
        state.PauseTiming();
        delete list;
        state.ResumeTiming();
    }
    SetEntryCounters(state);
}
BENCHMARK(BM_ReadFileListRecords)->Unit(benchmark::kMillisecond);

// The list read in place from a buffer that is handed over, as the updater's
// download buffer is: the bytes are already in memory (as rapidjson's text is
// below) and are kept, not copied.
void BM_ReadFileList(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BinaryFileTools::ByteList bytes = FileBytes();
        state.ResumeTiming();
        auto* list = new FileList;
        if (!FileList::TryRead(std::move(bytes), *list)) state.SkipWithError("list did not read");
        benchmark::DoNotOptimize(list->Size());
        state.PauseTiming();
        delete list;
        state.ResumeTiming();
    }
    SetEntryCounters(state);
}
BENCHMARK(BM_ReadFileList)->Unit(benchmark::kMillisecond);

AssetPathMaper* ReadAndMap(benchmark::State& state, BinaryFileTools::ByteList&& bytes) {
    FileList list;
    if (!FileList::TryRead(std::move(bytes), list)) state.SkipWithError("list did not read");
    return new AssetPathMaper(std::move(list));
}

AssetPathMaper* ReadAndMap(benchmark::State& state) {
    return ReadAndMap(state, BinaryFileTools::ByteList(FileBytes()));
}

void BM_ReadFileListAndBuildMap(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BinaryFileTools::ByteList bytes = FileBytes();
        state.ResumeTiming();
        auto* map = ReadAndMap(state, std::move(bytes));
        benchmark::DoNotOptimize(map->AssetCount());
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    SetEntryCounters(state);
}
BENCHMARK(BM_ReadFileListAndBuildMap)->Unit(benchmark::kMillisecond);

// The same from bytes the caller keeps: the copy into the list is timed too.
void BM_ReadFileListAndBuildMap_Copy(benchmark::State& state) {
    for (auto _ : state) {
        FileList list;
        if (!FileList::TryRead(BinaryFileTools::ByteSpan(FileBytes()), list))
            state.SkipWithError("list did not read");
        auto* map = new AssetPathMaper(std::move(list));
        benchmark::DoNotOptimize(map->AssetCount());
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    SetEntryCounters(state);
}
BENCHMARK(BM_ReadFileListAndBuildMap_Copy)->Unit(benchmark::kMillisecond);

// The map from records already in memory, as SetFileInfos builds it (the
// records are written out and indexed).
void BM_BuildMapFromRecords(benchmark::State& state) {
    std::vector<ABFileInfo> records;
    if (!BinaryFileTools::TryGetABFileInfos(FileBytes(), records)) state.SkipWithError("list did not read");
    for (auto _ : state) {
        auto* map = new AssetPathMaper(records);
        benchmark::DoNotOptimize(map->AssetCount());
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    SetEntryCounters(state);
}
BENCHMARK(BM_BuildMapFromRecords)->Unit(benchmark::kMillisecond);

// ---- start-up: from the downloaded list to the map the bundle manager holds,
// with what the updater keeps per bundle it queues (location, hash; two in
// three entries are queued here). Destruction is timed apart.

// With records: the list read into records, unsafe entries dropped, a scan for
// names given twice, a copy of the list kept by the updater, a record copied
// per queued bundle, and the bundle manager's map built from the records.
struct RecordStartup {
    std::vector<ABFileInfo> infos, kept, queued;
    std::unique_ptr<AssetPathMaper> map;
};

RecordStartup* StartupWithRecords(benchmark::State& state) {
    auto* run = new RecordStartup;
    if (!BinaryFileTools::TryGetABFileInfos(FileBytes(), run->infos))
        state.SkipWithError("list did not read");
    BundleNames::RemoveUnsafeEntries(run->infos);
    std::unordered_set<std::string_view> bundles, paths;
    bundles.reserve(run->infos.size());
    for (const ABFileInfo& info : run->infos) {
        if (!bundles.insert(info.ABName).second) state.SkipWithError("bundle twice");
        for (const std::string& path : info.LoadInfo.AssetPaths)
            if (!paths.insert(path).second) state.SkipWithError("path twice");
    }
    run->kept = run->infos;
    for (const ABFileInfo& info : run->infos)
        if (info.Location != ABLocationType::BuiltIn && !info.DownloadInfo.HashCode.empty())
            run->queued.push_back(info);
    run->map = std::make_unique<AssetPathMaper>(run->infos);
    return run;
}

// In place: the download buffer handed to the list, one map shared by the
// updater and the bundle manager, and the map with an entry number per queued
// bundle (its record is made when the record file is written).
struct SharedStartup {
    std::shared_ptr<const AssetPathMaper> map;
    std::vector<std::pair<std::shared_ptr<const AssetPathMaper>, std::size_t>> queued;
};

SharedStartup* StartupInPlace(benchmark::State& state, BinaryFileTools::ByteList&& bytes) {
    auto* run = new SharedStartup;
    FileList list;
    if (!FileList::TryRead(std::move(bytes), list)) state.SkipWithError("list did not read");
    run->map = std::make_shared<const AssetPathMaper>(std::move(list));
    const FileList& entries = run->map->List();
    for (std::size_t i = 0; i < entries.Size(); ++i)
        if (run->map->Maps(i) && entries.Location(i) != ABLocationType::BuiltIn &&
            !entries.HashCode(i).empty())
            run->queued.emplace_back(run->map, i);
    return run;
}

void BM_StartupListRecords(benchmark::State& state) {
    for (auto _ : state) {
        RecordStartup* run = StartupWithRecords(state);
        benchmark::DoNotOptimize(run->map->AssetCount());
        state.PauseTiming();
        delete run;
        state.ResumeTiming();
    }
    SetEntryCounters(state);
}
BENCHMARK(BM_StartupListRecords)->Unit(benchmark::kMillisecond);

void BM_StartupListInPlace(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BinaryFileTools::ByteList bytes = FileBytes();
        state.ResumeTiming();
        SharedStartup* run = StartupInPlace(state, std::move(bytes));
        benchmark::DoNotOptimize(run->map->AssetCount());
        state.PauseTiming();
        delete run;
        state.ResumeTiming();
    }
    SetEntryCounters(state);
}
BENCHMARK(BM_StartupListInPlace)->Unit(benchmark::kMillisecond);

// Destruction alone, which the runs above leave out.
void BM_DestroyFileListMap(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* map = ReadAndMap(state);
        state.ResumeTiming();
        delete map;
    }
}
// A fixed count: each round builds a map outside the timed part.
BENCHMARK(BM_DestroyFileListMap)->Unit(benchmark::kMillisecond)->Iterations(10);

// Peak heap of read + map, counted (not timed); the list's bytes count too.
void BM_ReadFileListAndBuildMap_Heap(benchmark::State& state) {
    const auto& bytes = FileBytes();
    std::size_t peakDelta = 0;
    for (auto _ : state) {
        g_counting.store(true);
        const std::size_t before = g_live.load();
        g_peak.store(before);
        delete ReadAndMap(state);
        peakDelta = std::max(peakDelta, g_peak.load() - before);
        g_counting.store(false);
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peakDelta) / 1e6;
    state.counters["peak_per_list_byte"] = static_cast<double>(peakDelta) / static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadFileListAndBuildMap_Heap)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same list as JSON: one object per entry with the same fields.
const std::string& JsonText() {
    static const std::string text = [] {
        std::vector<ABFileInfo> list;
        BinaryFileTools::TryGetABFileInfos(FileBytes(), list);
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> w(out);
        w.StartArray();
        for (const ABFileInfo& e : list) {
            w.StartObject();
            w.Key("ABName");
            w.String(e.ABName.c_str());
            w.Key("VariantName");
            w.String(e.VariantName.c_str());
            w.Key("Location");
            w.Int(static_cast<int>(e.Location));
            w.Key("Priority");
            w.Int(e.DownloadInfo.Priority);
            w.Key("Crc");
            w.Uint(e.DownloadInfo.Crc);
            w.Key("HashCode");
            w.String(e.DownloadInfo.HashCode.c_str());
            w.Key("AssetPaths");
            w.StartArray();
            for (const auto& p : e.LoadInfo.AssetPaths)
                w.String(p.c_str());
            w.EndArray();
            w.Key("AllDependencies");
            w.StartArray();
            for (const auto& d : e.LoadInfo.AllDependencies)
                w.String(d.c_str());
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        return std::string(out.GetString(), out.GetSize());
    }();
    return text;
}

void BM_RapidjsonParseSameList(benchmark::State& state) {
    const std::string& text = JsonText();
    for (auto _ : state) {
        auto* doc = new rapidjson::Document;
        doc->Parse(text.data(), text.size());
        if (doc->HasParseError()) state.SkipWithError("json did not parse");
        benchmark::DoNotOptimize(doc->Size());
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_RapidjsonParseSameList)->Unit(benchmark::kMillisecond);

void BM_LookupAssetPaths(benchmark::State& state) {
    FileList list;
    if (!FileList::TryRead(BinaryFileTools::ByteSpan(FileBytes()), list)) {
        state.SkipWithError("list did not read");
        return;
    }
    g_counting.store(true);
    const std::size_t before = g_live.load();
    AssetPathMaper map(std::move(list));
    const double mapMB = static_cast<double>(g_live.load() - before) / 1e6;
    g_counting.store(false);

    // Queries as the asset manager makes them: full paths with capitals, and
    // one in ten for an asset that no bundle holds.
    std::mt19937 rng(11);
    std::vector<std::string> queries;
    queries.reserve(kLookups);
    for (int q = 0; q < kLookups; ++q) {
        int i = static_cast<int>(rng() % kEntries);
        int k = static_cast<int>(rng() % kPathsPerEntry);
        std::string path = AssetPath(i, k);
        path.replace(0, 22, "Assets/AssetsPackages/");
        if (q % 10 == 9) path += ".missing";
        queries.push_back(std::move(path));
    }
    std::size_t found = 0;
    for (auto _ : state) {
        std::string_view bundle;
        found = 0;
        for (const auto& query : queries) {
            found += map.TryGetBundleName(query, bundle) ? 1 : 0;
            benchmark::DoNotOptimize(bundle);
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<std::size_t>(kLookups - kLookups / 10))
        state.SkipWithError("unexpected hit count");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLookups);
    state.counters["per_lookup"] = benchmark::Counter(
        kLookups, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["map_heap_MB"] = mapMB;
}
BENCHMARK(BM_LookupAssetPaths)->Unit(benchmark::kMillisecond);

// The same queries in a plain unordered_map<string_view, entry> over the same
// paths, lower-cased the same way (stack buffer, ASCII); both sides hand out
// the bundle name as a view.
void BM_LookupUnorderedMap(benchmark::State& state) {
    std::vector<ABFileInfo> list;
    if (!BinaryFileTools::TryGetABFileInfos(FileBytes(), list)) {
        state.SkipWithError("list did not read");
        return;
    }
    std::unordered_map<std::string_view, std::uint32_t> map;
    map.reserve(list.size() * kPathsPerEntry);
    for (std::size_t i = 0; i < list.size(); ++i)
        for (const auto& p : list[i].LoadInfo.AssetPaths)
            map.emplace(p, static_cast<std::uint32_t>(i));
    std::mt19937 rng(11);
    std::vector<std::string> queries;
    queries.reserve(kLookups);
    for (int q = 0; q < kLookups; ++q) {
        int i = static_cast<int>(rng() % kEntries);
        int k = static_cast<int>(rng() % kPathsPerEntry);
        std::string path = AssetPath(i, k);
        path.replace(0, 22, "Assets/AssetsPackages/");
        if (q % 10 == 9) path += ".missing";
        queries.push_back(std::move(path));
    }
    std::size_t found = 0;
    for (auto _ : state) {
        std::string_view bundle;
        found = 0;
        for (const auto& query : queries) {
            char buffer[256];
            std::size_t n = std::min(query.size(), sizeof buffer);
            for (std::size_t i = 0; i < n; ++i) {
                char c = query[i];
                buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
            auto it = map.find(std::string_view(buffer, n));
            if (it != map.end()) {
                bundle = list[it->second].ABName;
                ++found;
            }
            benchmark::DoNotOptimize(bundle);
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<std::size_t>(kLookups - kLookups / 10))
        state.SkipWithError("unexpected hit count");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLookups);
    state.counters["per_lookup"] = benchmark::Counter(
        kLookups, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LookupUnorderedMap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    BenchSupport::RunWithRatios(
        argc, argv,
        {{"read + path map / rapidjson Parse", "BM_ReadFileListAndBuildMap", "BM_RapidjsonParseSameList",
          "<= 0.33"},
         {"read (copied in) + path map / rapidjson Parse", "BM_ReadFileListAndBuildMap_Copy",
          "BM_RapidjsonParseSameList", "<= 0.33"},
         {"1M lookups / unordered_map<string_view>", "BM_LookupAssetPaths", "BM_LookupUnorderedMap",
          "<= 1.0"},
         {"start-up list: in place / records", "BM_StartupListInPlace", "BM_StartupListRecords", "-"}});
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("file list: %d entries, %d asset paths and %d dependencies each, %.2f MB\n", kEntries,
                kPathsPerEntry, kDepsPerEntry, static_cast<double>(FileBytes().size()) / 1e6);
    std::printf("process peak resident set: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
