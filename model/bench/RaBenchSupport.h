// Shared by the model benchmarks: a preallocated output block, and a
// reporter that keeps each benchmark's time (the median when it is
// repeated) so that the ratios to the bare loops can be printed at the end.
#ifndef RA_BENCH_SUPPORT_H
#define RA_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

namespace RaBench {

// A put area over one block, so that writers pay for their formatting and
// not for a growing buffer.
class BlockSink : public std::streambuf {
public:
    explicit BlockSink(size_t size) : block_(size) { rewind(); }
    void rewind() { setp(block_.data(), block_.data() + block_.size()); }
    size_t written() const { return size_t(pptr() - pbase()); }
    const char* data() const { return block_.data(); }

private:
    std::vector<char> block_;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // "BM_Name" or "BM_Name/arg".
            const std::string name =
                r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : !medians_.count(name)) {
                times_[name] = r.GetAdjustedRealTime();
                if (r.run_type == Run::RT_Aggregate)
                    medians_.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "what ratio" when both benchmarks ran.
    void printRatio(const char* what, const char* run, const char* bare) const
    {
        auto a = times_.find(run);
        auto b = times_.find(bare);
        if (a != times_.end() && b != times_.end() && b->second > 0)
            std::printf("%-28s %.2f\n", what, a->second / b->second);
    }

private:
    std::set<std::string> medians_;
    std::map<std::string, double> times_;
};

} // namespace RaBench

#endif
