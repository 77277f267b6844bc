// What the open log console costs: a frame in which 100 logger lines arrive
// (the feed, the list at its entry limit, the refresh that keeps the view at the
// bottom and re-fills the visible rows), and re-filtering the full list.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/Runtime.h"
#include "framework/core/LogManager.h"
#include "framework/logger/console/LogConsolrForm.h"

namespace {

using Framework::Logger::LogConsolrForm;

struct OpenConsole {
    std::unique_ptr<Engine::Runtime> runtime;
    OpenConsole() {
        Engine::Console::SetSink([](Engine::LogType, std::string_view) {});
        Engine::Screen::SetResolution(1280, 720);
        runtime = std::make_unique<Engine::Runtime>();
        LogConsolrForm::Clear();
        LogConsolrForm::Open();
        for (std::size_t i = 0; i < LogConsolrForm::MAX_LOGS; ++i)
            LogConsolrForm::AddLog("[07:42.118]-[<color=#FFFFFF>INFO</color>] Global - warm-up line", "", 3);
        runtime->Step(1.0f / 30);
        runtime->Step(1.0f / 30);
    }
    ~OpenConsole() {
        LogConsolrForm::DetachFeed();
        runtime.reset();
        LogConsolrForm::Clear();
        LogConsolrForm::SetEnabled(false);
        Engine::Console::ResetSink();
    }
};

void BM_FrameWith100LoggerLines(benchmark::State& state) {
    OpenConsole console;
    Framework::Logger::LogManager loggers;
    auto& asset = loggers.GetLogger("Asset");
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            asset.Warn("找不到指定资源:ui/Login/Login");
        console.runtime->Step(1.0f / 30);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FrameWith100LoggerLines)->Unit(benchmark::kMicrosecond);

void BM_RefilterFullList(benchmark::State& state) {
    OpenConsole console;
    bool on = false;
    for (auto _ : state) {
        LogConsolrForm::SetWarnVisible(on);
        on = !on;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(LogConsolrForm::MAX_LOGS));
}
BENCHMARK(BM_RefilterFullList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
