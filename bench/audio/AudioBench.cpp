// Figures, no assertions:
//  - Mix32Voices60s: 60 s of audio from 32 looping voices (44.1 kHz clips, so
//    every voice is resampled, pitches 0.8..1.2), rendered in frame-sized
//    blocks; the counter RealTimeFactor is audio seconds per second of work.
//  - SnapshotFrame32Sources: the main thread's share of the mix, one frame's
//    snapshot of 32 playing sources handed to the worker (which mixes and
//    drops the result).
//  - EffectSpawnReturn: effects from a prefab pool, 1,000 per batch, each
//    placed, played with Duration 0 and handed back by its life routine in the
//    next frame; time per spawn (the frame that returns them included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Serialization.h"
#include "engine/fx/ParticleSystem.h"
#include "framework/effect/EffectManager.h"
#include "framework/pool/PrefabPoolManager.h"

namespace {

std::shared_ptr<Engine::AudioClip> Tone(float seconds, int rate, float hz) {
    auto frames = static_cast<std::size_t>(seconds * static_cast<float>(rate));
    std::vector<float> data(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        data[2 * i] = data[2 * i + 1] =
            0.02f * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return Engine::AudioClip::Create("tone", 2, rate, std::move(data));
}

void Mix32Voices60s(benchmark::State& state) {
    std::vector<std::shared_ptr<Engine::AudioClip>> clips;
    for (int i = 0; i < 32; ++i)
        clips.push_back(Tone(2.0f, 44100, 200.0f + 20.0f * static_cast<float>(i)));
    const std::size_t blockFrames = Engine::AudioMixer::kOutputRate / 30;
    const std::size_t blocks = 60 * 30;
    std::vector<float> out(blockFrames * 2);
    std::vector<double> positions(32, 0.0);
    double audioSeconds = 0;
    auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t b = 0; b < blocks; ++b) {
            Engine::AudioBlock block;
            block.frames = blockFrames;
            for (int v = 0; v < 32; ++v) {
                Engine::AudioVoice voice;
                voice.samples = clips[static_cast<std::size_t>(v)]->GetSamples();
                double pitch = 0.8 + 0.4 * v / 31.0;
                voice.step = pitch * 44100.0 / Engine::AudioMixer::kOutputRate;
                voice.startFrame = positions[static_cast<std::size_t>(v)];
                voice.gainStart = voice.gainEnd = 0.5f;
                voice.loop = true;
                positions[static_cast<std::size_t>(v)] += voice.step * static_cast<double>(blockFrames);
                block.voices.push_back(std::move(voice));
            }
            Engine::AudioMixer::Render(block, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        audioSeconds += 60.0;
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["RealTimeFactor"] = audioSeconds / elapsed;
}
BENCHMARK(Mix32Voices60s)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void SnapshotFrame32Sources(benchmark::State& state) {
    Engine::Runtime runtime;
    auto clip = Tone(2.0f, 48000, 440.0f);
    for (int i = 0; i < 32; ++i) {
        auto* s = Engine::GameObject::Create("S")->AddComponent<Engine::AudioSource>();
        s->SetClip(clip);
        s->SetLoop(true);
        s->Play();
    }
    Engine::AudioSystem::SetSink([](const float*, std::size_t) {});
    Engine::AudioSystem::StartCapture("");
    for (auto _ : state)
        Engine::AudioSystem::EndOfFrame(1.0 / 30.0);
    auto stats = Engine::AudioSystem::StopCapture();
    Engine::AudioSystem::SetSink(nullptr);
    state.counters["BlocksMixed"] = static_cast<double>(stats.blocks);
}
BENCHMARK(SnapshotFrame32Sources)->Unit(benchmark::kMicrosecond);

void EffectSpawnReturn(benchmark::State& state) {
    Engine::Runtime runtime;
    Engine::GameObject* go = Engine::GameObject::Create("Boom");
    auto* p = go->AddComponent<Engine::ParticleSystem>();
    p->playOnAwake = false;
    auto prefab = Engine::Prefab::FromGameObject(go);
    Engine::Object::DestroyImmediate(go);
    auto pools = std::make_shared<Framework::Pool::PrefabPoolManager>();
    pools->SetPrefabLoader([&](const std::string&) { return Engine::Object::Instantiate(prefab); });
    auto effects = Framework::Effect::EffectManager::Create(
        std::static_pointer_cast<Framework::Pool::IPrefabPoolManager>(pools));
    constexpr int kBatch = 1000;
    Engine::Console::SetMinimumLevel(Engine::LogType::Warning);  // the position log line
    // Warm the pool so the figure is reuse, not instantiation.
    for (int i = 0; i < kBatch; ++i)
        effects->Get("Boom", Engine::Vector3{0, 0, 0}, 0.0f, true);
    runtime.Step(1.0f / 30.0f);
    runtime.Step(1.0f / 30.0f);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(effects->Get("Boom", Engine::Vector3{1, 2, 3}, 0.0f, true));
        runtime.Step(1.0f / 30.0f);  // every one of them goes back
    }
    Engine::Console::SetMinimumLevel(Engine::LogType::Log);
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["PoolObjects"] = static_cast<double>(pools->GetPool("effects/Boom")->AllObjects().size());
    state.counters["ns/spawn"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBatch),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(EffectSpawnReturn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
