// Frame dispatch: what one Runtime::Step costs per behaviour with an Update,
// beside a plain loop of virtual calls over the same objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/RatioMain.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace {

constexpr int kBehaviours = 10000;

class Counter : public Engine::MonoBehaviour {
public:
    void Update() override { ++updates; }
    long updates = 0;
};

struct Scene {
    std::unique_ptr<Engine::Runtime> runtime = std::make_unique<Engine::Runtime>();
    std::vector<Engine::MonoBehaviour*> behaviours;
    Scene() {
        behaviours.reserve(kBehaviours);
        for (int i = 0; i < kBehaviours; ++i)
            behaviours.push_back(
                Engine::GameObject::Create("b" + std::to_string(i))->AddComponent<Counter>());
        runtime->Step(0.0f);  // Start of all
    }
};

void SetCounters(benchmark::State& state) {
    state.counters["per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A frame without fixed steps: Update and LateUpdate passes, queue drain, routine pass, end of frame.
void BM_RuntimeStep(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.runtime->Step(0.0f);
    SetCounters(state);
}
BENCHMARK(BM_RuntimeStep)->Unit(benchmark::kMicrosecond);

// A frame with one fixed step (dt equal to the fixed step): FixedUpdate is dispatched too.
void BM_RuntimeStepWithFixedStep(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.runtime->Step(0.02f);
    SetCounters(state);
}
BENCHMARK(BM_RuntimeStepWithFixedStep)->Unit(benchmark::kMicrosecond);

// The same objects called directly: one virtual Update each.
void BM_PlainVirtualLoop(benchmark::State& state) {
    Scene scene;
    auto& list = scene.behaviours;
    for (auto _ : state) {
        for (Engine::MonoBehaviour* mb : list)
            mb->Update();
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

// Behaviours with both Update and LateUpdate: two passes over the scene, beside
// a plain loop that makes both calls over the same objects in the same order.
class TwoHooks : public Engine::MonoBehaviour {
public:
    void Update() override { ++updates; }
    void LateUpdate() override { ++lateUpdates; }
    long updates = 0, lateUpdates = 0;
};

struct TwoHookScene {
    std::unique_ptr<Engine::Runtime> runtime = std::make_unique<Engine::Runtime>();
    std::vector<Engine::MonoBehaviour*> behaviours;
    TwoHookScene() {
        behaviours.reserve(kBehaviours);
        for (int i = 0; i < kBehaviours; ++i)
            behaviours.push_back(
                Engine::GameObject::Create("b" + std::to_string(i))->AddComponent<TwoHooks>());
        runtime->Step(0.0f);
    }
};

void BM_RuntimeStepTwoHooks(benchmark::State& state) {
    TwoHookScene scene;
    for (auto _ : state)
        scene.runtime->Step(0.0f);
    SetCounters(state);
}
BENCHMARK(BM_RuntimeStepTwoHooks)->Unit(benchmark::kMicrosecond);

void BM_PlainVirtualLoopTwoHooks(benchmark::State& state) {
    TwoHookScene scene;
    auto& list = scene.behaviours;
    for (auto _ : state) {
        for (Engine::MonoBehaviour* mb : list)
            mb->Update();
        for (Engine::MonoBehaviour* mb : list)
            mb->LateUpdate();
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}
BENCHMARK(BM_PlainVirtualLoopTwoHooks)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    int rc = BenchSupport::RunWithRatios(
        argc, argv,
        {{"Step / plain loop, Update only", "BM_RuntimeStep", "BM_PlainVirtualLoop", "<= 1.5"},
         {"Step / plain loop, Update and LateUpdate", "BM_RuntimeStepTwoHooks", "BM_PlainVirtualLoopTwoHooks",
          "<= 1.5"}});
    // One scene at a time (one Runtime may exist): each row alternates the two
    // ways of running the same scene.
    {
        auto scene = std::make_shared<Scene>();
        BenchSupport::PrintPaired({{"Step / plain loop, Update only", [scene] { scene->runtime->Step(0.0f); },
                                    [scene] {
                                        for (Engine::MonoBehaviour* mb : scene->behaviours)
                                            mb->Update();
                                        benchmark::ClobberMemory();
                                    },
                                    kBehaviours, "<= 1.5"}});
    }
    {
        auto scene = std::make_shared<TwoHookScene>();
        BenchSupport::PrintPaired(
            {{"Step / plain loop, Update and LateUpdate", [scene] { scene->runtime->Step(0.0f); },
              [scene] {
                  for (Engine::MonoBehaviour* mb : scene->behaviours)
                      mb->Update();
                  for (Engine::MonoBehaviour* mb : scene->behaviours)
                      mb->LateUpdate();
                  benchmark::ClobberMemory();
              },
              kBehaviours, "<= 1.5"}});
    }
    return rc;
}
