// The runtime texture packer on 500 sprites of mixed sizes (350 icons of 16 to
// 96 px, 120 of 96 to 256, 30 of 256 to 512 per side): a whole Process run
// (placement, pixel copies, sprites) and the placement alone, with the sheets
// made and how full they are as counters.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/NewAssetPacker.h"
#include "game/RectanglePacker.h"

namespace {

struct Mix {
    std::vector<std::shared_ptr<Engine::Texture2D>> textures;
    std::vector<std::string> names;
    std::int64_t area = 0;
    Mix() {
        std::mt19937 rng(2026);
        auto add = [&](int count, int lo, int hi) {
            std::uniform_int_distribution<int> side(lo, hi);
            for (int i = 0; i < count; ++i) {
                const int w = side(rng), h = side(rng);
                textures.push_back(std::make_shared<Engine::Texture2D>(w, h));
                names.push_back("sprite" + std::to_string(names.size()));
                area += static_cast<std::int64_t>(w) * h;
            }
        };
        add(350, 16, 96);
        add(120, 96, 256);
        add(30, 256, 512);
        std::shuffle(textures.begin(), textures.end(), rng);
    }
};

const Mix& TheMix() {
    static const Mix mix;
    return mix;
}

void BM_Process500MixedSprites(benchmark::State& state) {
    Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
    Engine::Runtime runtime;
    const Mix& mix = TheMix();
    SheetOccupancy last;
    for (auto _ : state) {
        auto* go = Engine::GameObject::Create("packer");
        auto* packer = go->AddComponent<NewAssetPacker>();
        packer->AddTexturesToPack(mix.textures, mix.names);
        packer->Process(false);
        last = packer->Occupancy();
        benchmark::DoNotOptimize(packer->GetSprite("sprite0"));
        state.PauseTiming();
        Engine::Object::DestroyImmediate(go);
        state.ResumeTiming();
    }
    state.counters["sheets"] = last.sheets;
    state.counters["occupancy"] = last.Ratio();
    state.counters["first_sheet"] = last.perSheet.empty() ? 0 : last.perSheet.front();
    // The least number of sheets the area could fit on, for comparison.
    state.counters["area_in_sheets"] = static_cast<double>(mix.area) / (2048.0 * 2048.0);
}
BENCHMARK(BM_Process500MixedSprites)->Unit(benchmark::kMillisecond);

// The rectangle placement alone, sheet after sheet as Process does it.
void BM_Place500MixedRectangles(benchmark::State& state) {
    const Mix& mix = TheMix();
    int sheets = 0;
    for (auto _ : state) {
        std::vector<int> left(mix.textures.size());
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = static_cast<int>(i);
        sheets = 0;
        while (!left.empty()) {
            Game::RectanglePacker packer(2048, 2048, NewAssetPacker::padding);
            for (int i : left)
                packer.InsertRectangle(mix.textures[i]->Width(), mix.textures[i]->Height(), i);
            packer.PackRectangles();
            std::vector<char> placed(mix.textures.size(), 0);
            for (int r = 0; r < packer.RectangleCount(); ++r)
                placed[packer.GetRectangleId(r)] = 1;
            std::erase_if(left, [&](int i) { return placed[i] != 0; });
            ++sheets;
        }
        benchmark::ClobberMemory();
    }
    state.counters["sheets"] = sheets;
}
BENCHMARK(BM_Place500MixedRectangles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
