// Shared by the benchmarks that measure a reader or writer beside a bare loop
// over the same numbers: runs the benchmarks of the command line, keeps each
// one's time (the median when --benchmark_repetitions gives one, else the
// last run) and prints the ratios at the end.
#ifndef RT_BENCH_RATIO_H
#define RT_BENCH_RATIO_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct RtBenchRatio {
    std::string what;  // the line's label
    std::string run;   // benchmark measured, e.g. "BM_ReadSet/10000"
    std::string bare;  // the one it is divided by
};

class RtBenchRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration)
                times_[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        for (const auto& m : medians_)
            times_[m.first] = m.second;
        ConsoleReporter::Finalize();
    }

    void printRatio(const RtBenchRatio& r) const
    {
        auto x = times_.find(r.run), y = times_.find(r.bare);
        if (x != times_.end() && y != times_.end() && y->second > 0)
            std::printf("%-44s %7.2fx\n", r.what.c_str(), x->second / y->second);
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
};

inline void RtBenchRunWithRatios(int argc, char** argv, const std::vector<RtBenchRatio>& ratios)
{
    benchmark::Initialize(&argc, argv);
    RtBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const RtBenchRatio& r : ratios)
        reporter.printRatio(r);
    benchmark::Shutdown();
}

#endif
