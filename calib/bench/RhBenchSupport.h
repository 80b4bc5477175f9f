// Shared by the calibration benchmarks: a reader or writer timed beside the
// bare loop over the same numbers, in turn within every iteration, so that
// a busy machine slows both alike and the ratio of the two is what counts.
#ifndef RH_BENCH_SUPPORT_H
#define RH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>
#include <vector>

namespace RhBench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The iteration time is the work's (register with UseManualTime()); the
// counters give the bare loop's median time and the ratio of the medians.
template <class Work, class Bare>
void runBeside(benchmark::State& state, Work work, Bare bare)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> w, b;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        work();
        Clock::time_point t1 = Clock::now();
        bare();
        Clock::time_point t2 = Clock::now();
        double dw = std::chrono::duration<double>(t1 - t0).count();
        w.push_back(dw);
        b.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(dw);
    }
    const double bareMedian = median(b);
    state.counters["bare_ms"] = bareMedian * 1e3;
    state.counters["ratio"] = bareMedian > 0 ? median(w) / bareMedian : 0.0;
}

// The bare read: every number of a text of numbers and white space through
// std::from_chars.
inline float parseAll(const std::string& numbers)
{
    const char* p = numbers.data();
    const char* e = p + numbers.size();
    float sum = 0.0f;
    for (;;) {
        while (p < e && (*p == ' ' || *p == '\n'))
            ++p;
        if (p == e)
            break;
        float v = 0.0f;
        std::from_chars_result r = std::from_chars(p, e, v);
        if (r.ptr == p)
            break;
        p = r.ptr;
        sum += v;
    }
    return sum;
}

// A number to write: its value and the significant digits ("%.*g") it is
// written with; 0 digits for an integer.
struct Number {
    double value;
    int digits;
};

// The bare write: the numbers through std::to_chars into one buffer, each
// followed by a line feed.
inline size_t writeAll(const std::vector<Number>& numbers, std::vector<char>& buffer)
{
    if (buffer.size() < numbers.size() * 32)
        buffer.resize(numbers.size() * 32);
    char* p = buffer.data();
    char* e = p + buffer.size();
    for (const Number& n : numbers) {
        std::to_chars_result r =
            n.digits > 0 ? std::to_chars(p, e, n.value, std::chars_format::general, n.digits)
                         : std::to_chars(p, e, static_cast<long long>(n.value));
        p = r.ptr;
        *p++ = '\n';
    }
    return size_t(p - buffer.data());
}

} // namespace RhBench

#endif
