// The per-frame tween update: ns per tween for 500 and 10,000 playing tweens,
// of plain floats and of transform positions, through the library's update
// and through a whole Runtime::Step (which also runs an empty frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/tween/Shortcuts.h"
#include "engine/tween/Tween.h"

namespace {

void PerTween(benchmark::State& state, std::int64_t tweens) {
    state.counters["per_tween"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(tweens),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Endless yoyo loops, so every frame moves every tween.
void Endless(Engine::Tween& t, int i) {
    t.SetEase(static_cast<Engine::Ease>(1 + i % 35)).SetLoops(-1, Engine::LoopType::Yoyo);
}

void BM_FloatTweens(benchmark::State& state) {
    const auto n = state.range(0);
    Engine::Tweens::Clear();
    std::vector<float> values(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        float* v = &values[static_cast<std::size_t>(i)];
        auto t = Engine::Tweens::To<float>([v] { return *v; }, [v](float x) { *v = x; }, v, 1.0f,
                                           1.0f + static_cast<float>(i % 7));
        Endless(*t, static_cast<int>(i));
    }
    for (auto _ : state) {
        Engine::Tweens::Update(1.0f / 60, 1.0f / 60);
        benchmark::DoNotOptimize(values.data());
    }
    PerTween(state, n);
    Engine::Tweens::Clear();
}
BENCHMARK(BM_FloatTweens)->Arg(500)->Arg(10000);

void BM_TransformMoves(benchmark::State& state) {
    const auto n = state.range(0);
    Engine::Runtime runtime;
    Engine::Tweens::Clear();
    for (std::int64_t i = 0; i < n; ++i) {
        auto* t = Engine::GameObject::Create("t" + std::to_string(i))->GetTransform();
        Endless(*Engine::Tweens::LocalMove(t, {100, 50, 0}, 2.0f), static_cast<int>(i));
    }
    for (auto _ : state)
        Engine::Tweens::Update(1.0f / 60, 1.0f / 60);
    PerTween(state, n);
    Engine::Tweens::Clear();
}
BENCHMARK(BM_TransformMoves)->Arg(500)->Arg(10000);

// The same moves driven by the runtime's frame (the frame's own cost included;
// BM_EmptyFrame shows it alone).
void BM_TransformMovesInFrame(benchmark::State& state) {
    const auto n = state.range(0);
    Engine::Runtime runtime;
    Engine::Tweens::Clear();
    for (std::int64_t i = 0; i < n; ++i) {
        auto* t = Engine::GameObject::Create("t" + std::to_string(i))->GetTransform();
        Endless(*Engine::Tweens::LocalMove(t, {100, 50, 0}, 2.0f), static_cast<int>(i));
    }
    for (auto _ : state)
        runtime.Step(1.0f / 60);
    PerTween(state, n);
    Engine::Tweens::Clear();
}
BENCHMARK(BM_TransformMovesInFrame)->Arg(500)->Arg(10000);

void BM_EmptyFrame(benchmark::State& state) {
    const auto n = state.range(0);
    Engine::Runtime runtime;
    for (std::int64_t i = 0; i < n; ++i)
        Engine::GameObject::Create("t" + std::to_string(i));
    for (auto _ : state)
        runtime.Step(1.0f / 60);
}
BENCHMARK(BM_EmptyFrame)->Arg(500)->Arg(10000);

// Sequences of three joined tweens each: the per-child cost inside a sequence.
void BM_SequenceChildren(benchmark::State& state) {
    const auto n = state.range(0);
    Engine::Tweens::Clear();
    std::vector<float> values(static_cast<std::size_t>(n) * 3);
    for (std::int64_t i = 0; i < n; ++i) {
        auto seq = Engine::Tweens::NewSequence();
        for (int k = 0; k < 3; ++k) {
            float* v = &values[static_cast<std::size_t>(i * 3 + k)];
            seq->Join(Engine::Tweens::To<float>([v] { return *v; }, [v](float x) { *v = x; }, v, 1.0f, 1.0f));
        }
        seq->SetLoops(-1, Engine::LoopType::Yoyo);
    }
    for (auto _ : state)
        Engine::Tweens::Update(1.0f / 60, 1.0f / 60);
    PerTween(state, n * 3);
    Engine::Tweens::Clear();
}
BENCHMARK(BM_SequenceChildren)->Arg(500)->Arg(3334);

}  // namespace

BENCHMARK_MAIN();
