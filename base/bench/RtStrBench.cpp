// Time against size for the string work that readers repeat over a whole
// file: a long line read in pieces, a text built by appending, and the
// expansion of $NAME references. Each runs at doubling sizes; the fitted
// complexity and the time per byte show whether the cost stays linear. The
// line reader also runs std::getline over the same line in the same run,
// and "vs_getline" is the ratio of the two times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

#include "base/RtAppDirs.h"
#include "base/RtStr.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void BM_ReadLongLine(benchmark::State& state)
{
    const std::string text = std::string(size_t(state.range(0)), 'n') + "\n";
    double ours = 0, bare = 0;
    for (auto _ : state) {
        std::istringstream in(text);
        Clock::time_point t = Clock::now();
        RtStr line;
        line.readLine(in);
        ours += seconds(t);
        benchmark::DoNotOptimize(line.c_str());

        std::istringstream again(text);
        t = Clock::now();
        std::string plain;
        std::getline(again, plain);
        bare += seconds(t);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["vs_getline"] = ours / bare;
}
BENCHMARK(BM_ReadLongLine)->RangeMultiplier(2)->Range(1 << 20, 1 << 24)->Complexity()->Unit(benchmark::kMillisecond);

void BM_AppendPieces(benchmark::State& state)
{
    const int pieces = int(state.range(0));
    for (auto _ : state) {
        RtStr s("");
        for (int i = 0; i < pieces; ++i)
            s.append("piece, ");
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AppendPieces)->RangeMultiplier(2)->Range(1 << 16, 1 << 20)->Complexity()->Unit(benchmark::kMillisecond);

// Many references to a set variable, and one word of many '$' (each starts
// a reference to a name that is not set).
void expand(benchmark::State& state, const std::string& unit)
{
    setenv("RT_BENCH_DIR", "/data/ws/", 1);
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += unit;
    for (auto _ : state) {
        RtStr s(text.c_str());
        s.expandEnvVars();
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ExpandReferences(benchmark::State& state)
{
    expand(state, "$RT_BENCH_DIR/x ");
}
BENCHMARK(BM_ExpandReferences)->RangeMultiplier(2)->Range(1 << 12, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);

void BM_ExpandDollarWord(benchmark::State& state)
{
    expand(state, "$");
}
BENCHMARK(BM_ExpandDollarWord)->RangeMultiplier(2)->Range(1 << 14, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
