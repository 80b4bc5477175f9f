// Reading a known-points file of many distances, at doubling sizes: the
// fitted complexity shows whether the reader stays linear (each distance
// used to be checked against every earlier one). In the same run a bare
// loop reads the same numbers with std::from_chars; "vs_from_chars" is the
// ratio of the two times.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <string>

#include "base/RtSStream.h"
#include "calib/RhCalibParams.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string knownsText(int points)
{
    std::string text = std::to_string(points) + "\n";
    for (int i = 1; i <= points; ++i) {
        text += "x " + std::to_string(i) + " " + std::to_string(i * 0.25) + "\n";
        if (i < points)
            text += "d " + std::to_string(i) + " " + std::to_string(i + 1) + " 1.5\n";
    }
    return text;
}

// Every number of the text, the letters skipped.
double bareNumbers(const std::string& text)
{
    double sum = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
            double v = 0;
            std::from_chars_result r = std::from_chars(p, end, v);
            sum += v;
            p = r.ptr;
        } else {
            ++p;
        }
    }
    return sum;
}

void BM_ReadDistances(benchmark::State& state)
{
    const int points = int(state.range(0));
    const std::string text = knownsText(points);
    double ours = 0, bare = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        RtISStream in(text.c_str());
        RhCalibParams k;
        k.parse(in);
        ours += std::chrono::duration<double>(Clock::now() - t).count();
        if (RtGlobalStatus.hasRecords() || k.params.count != 2 * points - 1) {
            state.SkipWithError("read failed");
            break;
        }
        t = Clock::now();
        benchmark::DoNotOptimize(bareNumbers(text));
        bare += std::chrono::duration<double>(Clock::now() - t).count();
    }
    state.SetComplexityN(points);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["vs_from_chars"] = ours / bare;
}
BENCHMARK(BM_ReadDistances)->RangeMultiplier(2)->Range(1 << 13, 1 << 17)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
