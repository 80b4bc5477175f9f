// Shared by the model benchmarks: bytes per second, and the ratios of a
// reader or writer to the bare loop over the same numbers, printed after
// the run from the shortest CPU time of each benchmark over its repetitions
// (--benchmark_repetitions): on a busy machine the least disturbed run is
// the one to compare.
#ifndef RA_BENCH_SUPPORT_H
#define RA_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace RaBench {

inline void setBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration)
                continue;
            auto it = times_.find(r.run_name.function_name);
            const double t = r.GetAdjustedCPUTime();
            if (it == times_.end() || t < it->second)
                times_[r.run_name.function_name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const char* a, const char* b) const
    {
        auto x = times_.find(a), y = times_.find(b);
        if (x != times_.end() && y != times_.end() && y->second > 0)
            std::printf("%-16s / %-24s %6.2f\n", a, b, x->second / y->second);
    }

private:
    std::map<std::string, double> times_;
};

// Runs the benchmarks and prints the ratios of the named pairs.
inline int runAndPrintRatios(int argc, char** argv, const std::vector<std::pair<const char*, const char*>>& pairs)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& p : pairs)
        reporter.printRatio(p.first, p.second);
    return 0;
}

}  // namespace RaBench

#endif
