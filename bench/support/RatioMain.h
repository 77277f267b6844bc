#pragma once
// A main for side-by-side benchmarks: repeated runs in random interleaved
// order, and a closing table of median ratios (ours / baseline) per row.
// Flags given on the command line replace the default repetition settings.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace BenchSupport {

struct Ratio {
    const char* row;
    const char* ours;      // benchmark name, as registered
    const char* baseline;  // benchmark name, as registered
    const char* goal;      // printed beside the figure, e.g. "<= 1.15"
};

class MedianCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.str()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

// Paired measurement for a noisy (shared) machine: ours and the baseline run
// alternately in short slices of thread CPU time, and the figure is the median
// of the per-round ratios, so that load changing between runs cancels out.
struct PairedRow {
    const char* row;
    std::function<void()> ours;  // one operation (or one fixed batch)
    std::function<void()> baseline;
    double opsPerCall;  // operations one call does, for the ns/op columns
    const char* goal;
};

inline double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double TimeCalls(const std::function<void()>& f, long calls) {
    double t0 = ThreadSeconds();
    for (long i = 0; i < calls; ++i)
        f();
    return ThreadSeconds() - t0;
}

inline long Calibrate(const std::function<void()>& f, double slice) {
    long calls = 1;
    for (;;) {
        double t = TimeCalls(f, calls);
        if (t >= slice / 4 || calls > (1L << 40))
            return std::max(1L, static_cast<long>(calls * slice / std::max(t, 1e-9)));
        calls *= 4;
    }
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

inline void PrintPaired(const std::vector<PairedRow>& rows, int rounds = 155, double slice = 0.002) {
    std::printf("\npaired: median of %d alternating rounds of ~%.0f ms CPU time each\n", rounds, slice * 1e3);
    std::printf("%-44s %10s %10s %8s  %s\n", "row (ns per operation)", "ours", "baseline", "ratio", "goal");
    for (const auto& r : rows) {
        long a = Calibrate(r.ours, slice), b = Calibrate(r.baseline, slice);
        std::vector<double> ta, tb, ratio;
        for (int i = 0; i < rounds; ++i) {
            double x = TimeCalls(r.ours, a) / static_cast<double>(a);
            double y = TimeCalls(r.baseline, b) / static_cast<double>(b);
            ta.push_back(x);
            tb.push_back(y);
            ratio.push_back(x / y);
        }
        double scale = 1e9 / r.opsPerCall;
        std::printf("%-44s %10.1f %10.1f %8.2f  %s\n", r.row, Median(ta) * scale, Median(tb) * scale,
                    Median(ratio), r.goal);
    }
}

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=9", inter = "--benchmark_enable_random_interleaving=true",
                agg = "--benchmark_report_aggregates_only=true", minTime = "--benchmark_min_time=0.2";
    bool custom = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) custom = true;
    if (!custom) {
        args.push_back(reps.data());
        args.push_back(inter.data());
        args.push_back(agg.data());
        args.push_back(minTime.data());
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bool header = false;
    for (const auto& r : ratios) {
        auto a = reporter.medians.find(r.ours), b = reporter.medians.find(r.baseline);
        if (a == reporter.medians.end() || b == reporter.medians.end() || b->second <= 0) continue;
        if (!header) {
            std::printf("\n%-44s %10s %10s %8s  %s\n", "row (median CPU time per iteration)", "ours",
                        "baseline", "ratio", "goal");
            header = true;
        }
        std::printf("%-44s %10.1f %10.1f %8.2f  %s\n", r.row, a->second, b->second, a->second / b->second,
                    r.goal);
    }
    return 0;
}

}  // namespace BenchSupport
