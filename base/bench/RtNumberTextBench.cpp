// RtFormatGeneral beside std::to_chars on the same numbers: floats of
// camera-file sizes written as doubles with 6, 8 and 9 significant digits,
// as the writers write them. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/RtNumberText.h"
#include "base/bench/RtBenchRatio.h"

namespace {

// Built on the first call and then shared, so both benchmarks format the same values; the fixed
// seed repeats them in later runs.
const std::vector<double>& numbers()
{
    static std::vector<double> values;
    if (values.empty()) {
        uint32_t state = 12345;
        for (int i = 0; i < 100000; ++i) {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits over 2^24 give a unit in [0, 1), so the exponent below runs from
            // -3 to just under 4; a unit of 0.5 gives 10^0.5, about 3.16.
            const double unit = double(state >> 8) / double(1 << 24);
            // Magnitudes from 1e-3 to 1e4, both signs.
            const float f = float((i % 2 ? -1.0 : 1.0) * std::pow(10.0, unit * 7.0 - 3.0));
            values.push_back(double(f));
        }
    }
    return values;
}

void BM_ToChars(benchmark::State& state)
{
    const int digits = int(state.range(0));
    const std::vector<double>& values = numbers();
    // Room for 32 characters a value; the longest here, such as -0.00123456789 with its space,
    // takes 15.
    std::vector<char> buffer(values.size() * 32);
    for (auto _ : state) {
        char* p = buffer.data();
        char* e = p + buffer.size();
        for (double v : values) {
            p = std::to_chars(p, e, v, std::chars_format::general, digits).ptr;
            *p++ = ' ';
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

void BM_Format(benchmark::State& state)
{
    const int digits = int(state.range(0));
    const std::vector<double>& values = numbers();
    std::vector<char> buffer(values.size() * 32);
    for (auto _ : state) {
        char* p = buffer.data();
        char* e = p + buffer.size();
        for (double v : values) {
            // The loop matches BM_ToChars in all but this call, so the ratio compares the two
            // formatters.
            p = RtFormatGeneral(p, e, v, digits);
            *p++ = ' ';
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

// The argument becomes part of the name, as in "BM_ToChars/6", which main looks up. Both need the
// same unit, because the ratio divides times already converted to it.
BENCHMARK(BM_ToChars)->Arg(6)->Arg(8)->Arg(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Format)->Arg(6)->Arg(8)->Arg(9)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    std::vector<RtBenchRatio> ratios;
    // An argument added above needs its digit count here too, or no ratio is printed for it.
    for (const std::string n : {"6", "8", "9"})
        ratios.push_back({"general " + n + " / to_chars", "BM_Format/" + n, "BM_ToChars/" + n});
    RtBenchRunWithRatios(argc, argv, ratios);
    return 0;
}
