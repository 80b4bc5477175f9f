// Reading and writing a large calibration: 1000 cameras by default, every
// tenth animated with 100 frames. The number-parsing baseline extracts the
// same count of coefficients from one flat text, to show how much of a read
// goes to anything but numbers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>

#include "base/RtSStream.h"
#include "calib/RhCalFile.h"

namespace {

void buildCalibration(RhCalFile_t& cal, int cameras)
{
    cal.setCameraCount(cameras);
    for (int i = 0; i < cameras; ++i) {
        for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
            cal.dlt[j][i] = std::sin(float(i * 11 + j + 1)) * 1000.0f;
        cal.extras[i].name.format("Camera %d", i + 1);
        if (i % 3 == 0)
            cal.extras[i].k = 1e-4f * float(i % 7 + 1);
        else if (i % 3 == 1)
            cal.extras[i].distortion.radial1 = 2e-5f * float(i % 5 + 1);
        cal.extras[i].imageRegion = RtImageRegion(0.5f, 511.5f, 0.25f, 439.75f);
        if (i % 10 == 0) {
            RtDArray<float> c;
            c.resizeFill(RhCalFile_t::CoefficientCount, 0.0f);
            for (int f = 0; f < 100; ++f) {
                for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
                    c[j] = std::cos(float(f * 13 + j + i)) * 500.0f;
                cal.frames[i].append(c);
            }
        }
    }
}

std::string calibrationText(int cameras)
{
    RhCalFile_t cal;
    buildCalibration(cal, cameras);
    std::ostringstream os;
    cal.write(os);
    return os.str();
}

int coefficientCount(int cameras)
{
    int animated = (cameras + 9) / 10;
    return ((cameras - animated) + animated * 100) * RhCalFile_t::CoefficientCount;
}

void setCounters(benchmark::State& state, size_t bytes, int cameras)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["cameras/s"] =
        benchmark::Counter(double(cameras), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["numbers/s"] = benchmark::Counter(double(coefficientCount(cameras)),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadMemory(benchmark::State& state)
{
    const int cameras = int(state.range(0));
    const std::string text = calibrationText(cameras);
    for (auto _ : state) {
        RtISStream in(text.c_str());
        RhCalFile_t cal;
        cal.read(in);
        if (RtGlobalStatus.newestIsError() || cal.cameraCount != cameras) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(cal.dlt[0].data);
    }
    setCounters(state, text.size(), cameras);
}
BENCHMARK(BM_ReadMemory)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ReadFile(benchmark::State& state)
{
    const int cameras = int(state.range(0));
    const std::string text = calibrationText(cameras);
    char dir[] = "/tmp/RhCalFileBench.XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string path = std::string(dir) + "/bench.cal";
    {
        RtOFStream out(path.c_str());
        out << text;
    }
    for (auto _ : state) {
        RhCalFile_t cal;
        cal.read(path.c_str());
        if (RtGlobalStatus.newestIsError()) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(cal.dlt[0].data);
    }
    setCounters(state, text.size(), cameras);
    std::remove(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_ReadFile)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WriteMemory(benchmark::State& state)
{
    const int cameras = int(state.range(0));
    RhCalFile_t cal;
    buildCalibration(cal, cameras);
    size_t bytes = 0;
    for (auto _ : state) {
        RtOSStream os;
        cal.write(os);
        bytes = size_t(os.length());
        benchmark::DoNotOptimize(os.c_str());
    }
    setCounters(state, bytes, cameras);
}
BENCHMARK(BM_WriteMemory)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WriteFile(benchmark::State& state)
{
    const int cameras = int(state.range(0));
    RhCalFile_t cal;
    buildCalibration(cal, cameras);
    char dir[] = "/tmp/RhCalFileBench.XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string path = std::string(dir) + "/bench.cal";
    for (auto _ : state) {
        cal.write(path.c_str());
        if (RtGlobalStatus.newestIsError()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    setCounters(state, calibrationText(cameras).size(), cameras);
    std::remove(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_WriteFile)->Arg(1000)->Unit(benchmark::kMillisecond);

// The floor of any reader: the same coefficients, extracted as the reader
// extracts them, from one flat text.
void BM_ParseNumbersOnly(benchmark::State& state)
{
    const int cameras = int(state.range(0));
    const int count = coefficientCount(cameras);
    std::ostringstream os;
    os.precision(9);
    for (int i = 0; i < count; ++i)
        os << std::sin(float(i)) * 1000.0f << "\n";
    const std::string text = os.str();
    for (auto _ : state) {
        RtISStream in(text.c_str());
        float v = 0, sum = 0;
        for (int i = 0; i < count; ++i) {
            in >> v;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    setCounters(state, text.size(), cameras);
}
BENCHMARK(BM_ParseNumbersOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
