// Virtualised lists: scrolling a 100,000-entry list one viewport per frame
// (the recycling render alone, the render with a whole engine frame, and with
// items that register UI entities), and a data change of 100,000 entries.
// The "allocs/frame" counter counts heap allocations over the timed frames,
// after a warm-up pass. Without engine frames the runtime's lists of enabled
// behaviours are never compacted and grow now and then (a few reallocations
// in the whole run); with frames, the allocations left are the engine frame's
// own (the UI pass looking up the canvases).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "framework/ui/DynamicInfinityList.h"
#include "framework/ui/UIEntitys.h"

namespace {
std::atomic<std::size_t> g_allocs{0};
// Out of line, so the compiler does not pair a delete it sees with a malloc.
[[gnu::noinline]] void* RawAlloc(std::size_t size) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void RawFree(void* p) {
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = RawAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return RawAlloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
    return ::operator new(size, t);
}
void operator delete(void* p) noexcept {
    RawFree(p);
}
void operator delete[](void* p) noexcept {
    RawFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    RawFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    RawFree(p);
}

#include "tests/support/ListScene.h"

namespace {

using Engine::GameObject;
using Engine::UI::RectTransform;
using namespace Framework::UI;

constexpr int kEntries = 100000;

// A 400 x 400 viewport, 100 px cells with 10 px gaps in 2 columns: 10 items.
struct Scene {
    Engine::Runtime runtime;
    RectTransform* content = nullptr;
    DynamicInfinityListRender* list = nullptr;
    long filled = 0;
    explicit Scene(bool entities) {
        TestSupport::ListScene scene;
        content = scene.content;
        if (entities)
            scene.itemRect->GetGameObject()->AddComponent<DynamicUIEntity>()->_rawcommand = "item_{0}";
        list = scene.AddList();
        list->InitRendererList({}, [this](int index, DynamicInfinityItem*) { filled += index; });
        list->SetDataCount(kEntries);
        list->UpdateRender();
    }
    ~Scene() { UIEntitys::Clear(); }
    // One viewport further down; back to the top after the end.
    void Scroll() {
        float y = content->AnchoredPosition().y + 400;
        if (y > 110.0f * kEntries / 2 - 400) y = 0;
        content->SetAnchoredPosition({0, y});
        list->UpdateRender();
    }
};

void Run(benchmark::State& state, bool entities, bool step) {
    Scene scene(entities);
    // Warm-up: one pass over the whole list and back to the top.
    for (int i = 0; i < 110 * kEntries / 2 / 400 + 2; ++i) {
        scene.Scroll();
        if (step) scene.runtime.Step(1.0f / 30.0f);
    }
    std::size_t before = g_allocs.load(std::memory_order_relaxed);
    for (auto _ : state) {
        scene.Scroll();
        if (step) scene.runtime.Step(1.0f / 30.0f);
    }
    std::size_t allocs = g_allocs.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(scene.filled);
    state.counters["allocs total"] = static_cast<double>(allocs);
    state.counters["allocs/frame"] =
        static_cast<double>(allocs) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_ScrollViewportPerFrame(benchmark::State& state) {
    Run(state, false, false);
}
void BM_ScrollViewportPerFrameWithEngineFrame(benchmark::State& state) {
    Run(state, false, true);
}
void BM_ScrollViewportPerFrameWithUIEntities(benchmark::State& state) {
    Run(state, true, false);
}

void BM_SetDataCount100k(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) {
        scene.list->SetDataCount(kEntries);
        scene.list->UpdateRender();
    }
}

// The timing loop alone: what the harness itself allocates around the loop.
void BM_HarnessOnly(benchmark::State& state) {
    std::size_t before = g_allocs.load(std::memory_order_relaxed);
    for (auto _ : state)
        benchmark::ClobberMemory();
    state.counters["allocs total"] = static_cast<double>(g_allocs.load(std::memory_order_relaxed) - before);
}

BENCHMARK(BM_HarnessOnly);
BENCHMARK(BM_ScrollViewportPerFrame);
BENCHMARK(BM_ScrollViewportPerFrameWithEngineFrame);
BENCHMARK(BM_ScrollViewportPerFrameWithUIEntities);
BENCHMARK(BM_SetDataCount100k);

}  // namespace

BENCHMARK_MAIN();
