// The per-frame scene passes over many objects: the visibility pass over
// renderers (half in a camera's view) and the trigger pass over box colliders
// (one in ten a trigger, each touching its neighbours).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/fx/Triggers.h"
#include "engine/ui/Visibility.h"

namespace {

// Calls the pass directly instead of through a Runtime frame, so the other work of a frame stays
// out of the figure.
void BM_VisibilityPass(benchmark::State& state) {
    auto runtime = std::make_unique<Engine::Runtime>();
    Engine::UI::Visibility::EnsureHooked();
    Engine::GameObject* cam = Engine::GameObject::Create("Camera");
    cam->AddComponent<Engine::UI::Camera>();
    cam->GetTransform()->SetPosition({0, 0, -10});
    const auto n = state.range(0);
    for (int64_t i = 0; i < n; ++i) {
        Engine::GameObject* go = Engine::GameObject::Create("R" + std::to_string(i));
        // Even indices sit at x 0, straight ahead of the camera, odd ones at x 100: n = 100 gives
        // 50 of each.
        go->GetTransform()->SetPosition({i % 2 ? 100.0f : 0.0f, 0, 0});
        go->AddComponent<Engine::UI::MeshRenderer>();
    }
    // One pass is run untimed, so work done just once for the new objects stays out of the loop.
    Engine::UI::Visibility::Step();
    for (auto _ : state)
        Engine::UI::Visibility::Step();
    // Rate plus invert turns the total into time per renderer: 10 passes over 1000 in 1 ms is
    // 10,000 per 0.001 s, shown as 100 ns.
    state.counters["per_renderer"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VisibilityPass)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_TriggerPass(benchmark::State& state) {
    auto runtime = std::make_unique<Engine::Runtime>();
    Engine::Triggers::EnsureHooked();
    const auto n = state.range(0);
    for (int64_t i = 0; i < n; ++i) {
        Engine::GameObject* go = Engine::GameObject::Create("C" + std::to_string(i));
        go->GetTransform()->SetPosition({static_cast<float>(i), 0, 0});
        // Triggers are 5, 15, 25 and so on, so for these sizes each one has a collider on both
        // sides.
        go->AddComponent<Engine::BoxCollider>()->isTrigger = i % 10 == 5;
    }
    // Nothing moves after this, so the timed passes meet the same overlaps as this one.
    Engine::Triggers::Step();
    for (auto _ : state)
        Engine::Triggers::Step();
    state.counters["per_collider"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TriggerPass)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
