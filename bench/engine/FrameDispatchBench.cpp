// Frame dispatch: what one Runtime::Step costs per behaviour with an Update,
// beside a plain loop of virtual calls over the same objects.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Remembers the time per iteration of each benchmark for the summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                perIteration[r.benchmark_name()] = r.GetAdjustedRealTime();  // in the benchmark's unit
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.perIteration;
    auto get = [&](const char* name) { return t.count(name) ? t[name] : 0.0; };
    double step = get("BM_RuntimeStep"), fixed = get("BM_RuntimeStepWithFixedStep"),
           plain = get("BM_PlainVirtualLoop");
    if (step > 0 && plain > 0) {
        std::printf("\n%d behaviours with an Update\n", kBehaviours);
        std::printf("  Runtime::Step, no fixed step : %8.2f ns per behaviour\n", step * 1000.0 / kBehaviours);
        if (fixed > 0)
            std::printf("  Runtime::Step, one fixed step: %8.2f ns per behaviour\n",
                        fixed * 1000.0 / kBehaviours);
        std::printf("  plain virtual Update loop    : %8.2f ns per behaviour\n",
                    plain * 1000.0 / kBehaviours);
        std::printf("  ratio Step / plain loop      : %8.2f\n", step / plain);
    }
    benchmark::Shutdown();
    return 0;
}
