#pragma once
// A main for side-by-side benchmarks: repeated runs in random interleaved
// order, and a closing table of median ratios (ours / baseline) per row.
// Flags given on the command line replace the default repetition settings.
#include <benchmark/benchmark.h>

#include <cstdio>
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
