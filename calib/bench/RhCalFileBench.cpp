// Reading and writing large calibrations, each beside the bare loop over
// the same numbers (from_chars for reading, to_chars into one buffer for
// writing): 1000 cameras with every tenth animated by 100 frames, and 10000
// cameras without frames, each size doubled twice to show that the time
// grows linearly. The ratios are printed at the end; run with
// --benchmark_repetitions to have them taken from the medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/RtSStream.h"
#include "base/bench/RtBenchRatio.h"
#include "calib/RhCalFile.h"
#include "calib/bench/RhBenchSupport.h"

namespace {

using RhBench::Number;

// The values follow from the indices alone, so one size gives the same text in each run and in
// each benchmark that builds it.
void buildCalibration(RhCalFile_t& cal, int cameras, bool animated)
{
    cal.setCameraCount(cameras);
    for (int i = 0; i < cameras; ++i) {
        for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
            cal.dlt[j][i] = std::sin(float(i * 11 + j + 1)) * 1000.0f;
        cal.extras[i].name.format("Camera %d", i + 1);
        // K and the distortion block go to different cameras because the reader refuses a camera
        // that has both: camera 0 gets K 1e-4, camera 1 gets RADIAL1 4e-5, camera 2 gets neither.
        if (i % 3 == 0)
            cal.extras[i].k = 1e-4f * float(i % 7 + 1);
        else if (i % 3 == 1)
            cal.extras[i].distortion.radial1 = 2e-5f * float(i % 5 + 1);
        // numbersOf() lists four edges for each camera without comparing them to the default
        // region, so each camera needs a region of its own here.
        cal.extras[i].imageRegion = RtImageRegion(0.5f, 511.5f, 0.25f, 439.75f);
        // Frames dominate this shape: 1000 cameras give 100 animated ones with 100 * 100 * 11 =
        // 110000 frame coefficients, against 900 * 11 = 9900 in the others.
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
        // The writer leaves out a camera's own coefficients once it has frames. Counting both
        // would hand the bare loops more numbers than the file holds.
        if (frames.count == 0) {
            for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
                out.push_back({cal.dlt[j][i], 9});
        }
        for (int f = 0; f < frames.count; ++f) {
            // Frame numbers are written from 1. The 0 digits send them through the integer branch
            // of RhBench::writeAll().
            out.push_back({double(f + 1), 0});
            for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
                out.push_back({frames[f][j], 9});
        }
        const RhExtraParameters& e = cal.extras[i];
        // K is tested first, as in the writer. Only radial1 is listed because buildCalibration()
        // sets no other distortion field; one added there has to be added here too.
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

std::string calibrationText(const RhCalFile_t& cal)
{
    RtOSStream os;
    cal.write(os);
    return std::string(os.c_str(), size_t(os.length()));
}

// The calibration of a size, built once.
struct Fixture {
    RhCalFile_t cal;
    std::string text;
    std::vector<Number> numbers;
    std::string flat;  // the numbers alone
};

// The first call for a size builds its data, before the caller's timed loop starts; later calls
// share it, so a reader and its bare loop work on the same numbers. Returned references stay valid
// while other sizes are added, since each Fixture is held by its own pointer.
const Fixture& fixture(int cameras, bool animated)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture>& f = made[{cameras, animated}];
    if (!f) {
        f.reset(new Fixture);
        buildCalibration(f->cal, cameras, animated);
        f->text = calibrationText(f->cal);
        f->numbers = numbersOf(f->cal);
        f->flat = RhBench::textOf(f->numbers);
    }
    return *f;
}

void setCounters(benchmark::State& state, const Fixture& f)
{
    // The bare loops also report the size of the full text, not of the numbers they handle, so
    // that bytes per second compare directly between the benchmarks of one size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
    state.counters["cameras"] = double(f.cal.cameraCount);
    state.counters["numbers"] = double(f.numbers.size());
}

void BM_Read(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        RtISStream in(f.text.c_str());
        RhCalFile_t cal;
        cal.read(in);
        // A read that stops early would pass for a fast one. The calibration is new in each round
        // because a camera count left from the last round would be taken as the one required.
        if (RtGlobalStatus.newestIsError() || cal.cameraCount != f.cal.cameraCount) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(cal.dlt[0].data);
    }
    setCounters(state, f);
}

void BM_FromChars(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(RhBench::parseAll(f.flat));
    setCounters(state, f);
}

void BM_Write(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)), state.range(1) != 0);
    // BlockSink does not override overflow(), so text past the block would put the stream in a
    // failed state instead of growing it. The block holds the known text and 4096 bytes to spare.
    RhBench::BlockSink sink(f.text.size() + 4096);
    for (auto _ : state) {
        // Without this the second round would go on where the first ended and run out of room.
        sink.rewind();
        std::ostream os(&sink);
        f.cal.write(os);
        benchmark::DoNotOptimize(sink.written());
    }
    setCounters(state, f);
}

void BM_ToChars(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)), state.range(1) != 0);
    // Kept outside the loop, so that only the first round pays for the growth to 32 bytes a
    // number.
    std::vector<char> buffer;
    for (auto _ : state)
        benchmark::DoNotOptimize(RhBench::writeAll(f.numbers, buffer));
    setCounters(state, f);
}

// 1000 cameras with every tenth animated, 10000 without frames; each size
// doubled twice.
void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"cameras", "animated"});
    // The same sizes and flags are listed again in main(), which looks the runs up by name; change
    // both together.
    for (int n : {1000, 2000, 4000})
        b->Args({n, 1});
    for (int n : {10000, 20000, 40000})
        b->Args({n, 0});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Read)->Apply(sizes);
BENCHMARK(BM_FromChars)->Apply(sizes);
BENCHMARK(BM_Write)->Apply(sizes);
BENCHMARK(BM_ToChars)->Apply(sizes);

// Through the file system, for the cost of the file streams.
void BM_ReadFile(benchmark::State& state)
{
    RhCalFile_t source;
    buildCalibration(source, int(state.range(0)), true);
    const std::string text = calibrationText(source);
    // mkdtemp() writes the chosen name over the six X's, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/RhCalFileBench.XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string path = std::string(dir) + "/bench.cal";
    {
        // The inner block closes the stream, which flushes the text to disk before the first read.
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
    // Also reached after a failed read, since the loop is left with break. The file goes first
    // because rmdir() only removes an empty directory.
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
    // The text is made once more in memory just for its length, after the loop and so outside the
    // measured time.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(calibrationText(cal).size()));
    std::remove(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_WriteFile)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::vector<RtBenchRatio> ratios;
    // Rebuilds the run name that the library forms from the function and the ArgNames in sizes(),
    // such as "BM_Read/cameras:1000/animated:1". The two spellings have to agree.
    auto name = [](const char* bm, int n, int animated) {
        return std::string(bm) + "/cameras:" + std::to_string(n) + "/animated:" + std::to_string(animated);
    };
    for (auto size : {std::make_pair(1000, 1), std::make_pair(2000, 1), std::make_pair(4000, 1),
                      std::make_pair(10000, 0), std::make_pair(20000, 0), std::make_pair(40000, 0)}) {
        const std::string what = std::to_string(size.first) + (size.second ? " animated" : "");
        ratios.push_back({"read " + what + " / from_chars", name("BM_Read", size.first, size.second),
                          name("BM_FromChars", size.first, size.second)});
        ratios.push_back({"write " + what + " / to_chars", name("BM_Write", size.first, size.second),
                          name("BM_ToChars", size.first, size.second)});
    }
    // Time that grows linearly gives ratios near 2 and 4 here: 2000 / 1000 and 4000 / 1000 for the
    // animated shape, 20000 / 10000 and 40000 / 10000 for the other.
    for (auto base : {std::make_pair(1000, 1), std::make_pair(10000, 0)}) {
        for (int k : {2, 4}) {
            const int n = base.first * k;
            const std::string what = std::to_string(n) + " / " + std::to_string(base.first);
            ratios.push_back({"read " + what, name("BM_Read", n, base.second),
                              name("BM_Read", base.first, base.second)});
            ratios.push_back({"write " + what, name("BM_Write", n, base.second),
                              name("BM_Write", base.first, base.second)});
        }
    }
    RtBenchRunWithRatios(argc, argv, ratios);
    return 0;
}
