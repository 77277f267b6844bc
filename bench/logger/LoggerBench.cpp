// Lines per second: the framework's logger writing to a null console sink,
// beside spdlog's synchronous logger writing to its null sink, same message.
#include <benchmark/benchmark.h>
#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "bench/support/RatioMain.h"
#include "engine/core/Console.h"
#include "framework/core/LogManager.h"

// The argument changes with each line through ++i, so no two iterations format the same text.
static void BM_EngineLoggerToNullSink(benchmark::State& state) {
    // Handing the pointer to DoNotOptimize keeps the finished line observable; a sink with an
    // empty body could let the compiler drop work.
    Engine::Console::SetSink(
        [](Engine::LogType, std::string_view line) { benchmark::DoNotOptimize(line.data()); });
    Framework::Logger::EngineLogger log("Bench");
    int i = 0;
    for (auto _ : state)
        log.InfoFormat("player {0} entered city {1}", {++i, "Ashford"});
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The sink is shared by the whole process, so it is put back before another benchmark runs.
    Engine::Console::ResetSink();
}
BENCHMARK(BM_EngineLoggerToNullSink);

// The _st sink uses a null mutex, so this figure contains no locking.
static void BM_SpdlogSyncToNullSink(benchmark::State& state) {
    auto sink = std::make_shared<spdlog::sinks::null_sink_st>();
    spdlog::logger log("Bench", sink);
    log.set_pattern("[%M:%S.%e]-[%l] %n - %v");
    int i = 0;
    for (auto _ : state)
        log.info("player {} entered city {}", ++i, "Ashford");
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpdlogSyncToNullSink);

// spdlog's null sink skips the line pattern; this one formats the line and drops it,
// which is what the framework's logger does before its sink.
class FormattingNullSink : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
protected:
    // base_sink calls this from log() after taking its mutex, which is a no-op here. formatter_
    // holds the pattern that set_pattern passed down from the logger, so the pattern must be set
    // on the logger for the line to have this layout.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        benchmark::DoNotOptimize(line.data());
    }
    // base_sink declares this pure virtual; no line is kept, so there is nothing to flush.
    void flush_() override {}
};

static void BM_SpdlogSyncToFormattingNullSink(benchmark::State& state) {
    auto sink = std::make_shared<FormattingNullSink>();
    spdlog::logger log("Bench", sink);
    log.set_pattern("[%M:%S.%e]-[%l] %n - %v");
    int i = 0;
    for (auto _ : state)
        log.info("player {} entered city {}", ++i, "Ashford");
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpdlogSyncToFormattingNullSink);

// Runs the registered benchmarks first, then times the same two loggers as a pair. The exit code
// comes from the first run alone; the paired row does not change it.
int main(int argc, char** argv) {
    // Time per line: ours / spdlog's is the inverse of the lines-per-second ratio.
    int rc = BenchSupport::RunWithRatios(
        argc, argv,
        {{"logger line, time / spdlog formatting sink", "BM_EngineLoggerToNullSink",
          "BM_SpdlogSyncToFormattingNullSink", "<= 1.0 (lines/s >= 1.0x)"}});
    // The benchmark above ends with ResetSink, so the discarding sink has to be installed again
    // before the paired row logs anything.
    Engine::Console::SetSink(
        [](Engine::LogType, std::string_view line) { benchmark::DoNotOptimize(line.data()); });
    auto ours = std::make_shared<Framework::Logger::EngineLogger>("Bench");
    auto theirs = std::make_shared<spdlog::logger>("Bench", std::make_shared<FormattingNullSink>());
    theirs->set_pattern("[%M:%S.%e]-[%l] %n - %v");
    // Both lambdas advance this one counter, so the numbers they print grow together and have
    // about the same count of digits.
    auto i = std::make_shared<int>(0);
    BenchSupport::PrintPaired({{"logger line, time / spdlog formatting sink",
                                [ours, i] {
                                    ours->InfoFormat("player {0} entered city {1}", {++*i, "Ashford"});
                                },
                                [theirs, i] { theirs->info("player {} entered city {}", ++*i, "Ashford"); },
                                1, "<= 1.0 (lines/s >= 1.0x)"}});
    // Must come after PrintPaired, whose calls still log through the discarding sink.
    Engine::Console::ResetSink();
    return rc;
}
