// Reading and writing large calibrations, each beside the bare loop over
// the same numbers (from_chars for reading, to_chars into one buffer for
// writing): 1000 cameras with every tenth animated by 100 frames, and 10000
// cameras without frames, each size doubled twice to show that the time
// grows linearly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/RtSStream.h"
#include "calib/RhCalFile.h"
#include "calib/bench/RhBenchSupport.h"

namespace {

using RhBench::Number;

void buildCalibration(RhCalFile_t& cal, int cameras, bool animated)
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
        if (animated && i % 10 == 0) {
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

// Every number the writer puts in the file, in file order and with the
// digits it writes them with.
std::vector<Number> numbersOf(const RhCalFile_t& cal)
{
    std::vector<Number> out;
    for (int i = 0; i < cal.cameraCount; ++i) {
        const RtDArray<RtDArray<float>>& frames = cal.frames[i];
        if (frames.count == 0) {
            for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
                out.push_back({cal.dlt[j][i], 9});
        }
        for (int f = 0; f < frames.count; ++f) {
            out.push_back({double(f + 1), 0});
            for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
                out.push_back({frames[f][j], 9});
        }
        const RhExtraParameters& e = cal.extras[i];
        if (e.k != 0.0f)
            out.push_back({e.k, 6});
        else if (e.hasDistortion())
            out.push_back({e.distortion.radial1, 6});
        const RtImageRegion& r = e.imageRegion;
        for (float edge : {r.leftEdgeX, r.rightEdgeX, r.topEdgeY, r.bottomEdgeY})
            out.push_back({edge, 6});
    }
    return out;
}

std::string numberText(const std::vector<Number>& numbers)
{
    std::vector<char> buffer;
    size_t n = RhBench::writeAll(numbers, buffer);
    return std::string(buffer.data(), n);
}

std::string calibrationText(const RhCalFile_t& cal)
{
    RtOSStream os;
    cal.write(os);
    return std::string(os.c_str(), size_t(os.length()));
}

void setCounters(benchmark::State& state, size_t bytes, int cameras, size_t numbers)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["cameras"] = double(cameras);
    state.counters["numbers"] = double(numbers);
}

void BM_Read(benchmark::State& state)
{
    const int cameras = int(state.range(0));
    const bool animated = state.range(1) != 0;
    RhCalFile_t source;
    buildCalibration(source, cameras, animated);
    const std::string text = calibrationText(source);
    const std::vector<Number> numbers = numbersOf(source);
    const std::string flat = numberText(numbers);
    bool failed = false;
    RhBench::runBeside(
        state,
        [&] {
            RtISStream in(text.c_str());
            RhCalFile_t cal;
            cal.read(in);
            failed = failed || RtGlobalStatus.newestIsError() || cal.cameraCount != cameras;
            benchmark::DoNotOptimize(cal.dlt[0].data);
        },
        [&] { benchmark::DoNotOptimize(RhBench::parseAll(flat)); });
    if (failed)
        state.SkipWithError("read failed");
    setCounters(state, text.size(), cameras, numbers.size());
}
BENCHMARK(BM_Read)
    ->ArgNames({"cameras", "animated"})
    ->Args({1000, 1})->Args({2000, 1})->Args({4000, 1})
    ->Args({10000, 0})->Args({20000, 0})->Args({40000, 0})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state)
{
    const int cameras = int(state.range(0));
    const bool animated = state.range(1) != 0;
    RhCalFile_t cal;
    buildCalibration(cal, cameras, animated);
    const std::vector<Number> numbers = numbersOf(cal);
    std::vector<char> buffer;
    size_t bytes = 0;
    RhBench::runBeside(
        state,
        [&] {
            RtOSStream os;
            cal.write(os);
            bytes = size_t(os.length());
            benchmark::DoNotOptimize(os.c_str());
        },
        [&] { benchmark::DoNotOptimize(RhBench::writeAll(numbers, buffer)); });
    setCounters(state, bytes, cameras, numbers.size());
}
BENCHMARK(BM_Write)
    ->ArgNames({"cameras", "animated"})
    ->Args({1000, 1})->Args({2000, 1})->Args({4000, 1})
    ->Args({10000, 0})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// Through the file system, for the cost of the file streams.
void BM_ReadFile(benchmark::State& state)
{
    RhCalFile_t source;
    buildCalibration(source, int(state.range(0)), true);
    const std::string text = calibrationText(source);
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
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    std::remove(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_ReadFile)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WriteFile(benchmark::State& state)
{
    RhCalFile_t cal;
    buildCalibration(cal, int(state.range(0)), true);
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
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(calibrationText(cal).size()));
    std::remove(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_WriteFile)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
