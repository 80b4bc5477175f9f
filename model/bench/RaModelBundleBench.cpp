// Writing a model bundle whose bulk is a long text motion, into a file as
// the bundle writer saves it, beside a bare std::to_chars loop over the same
// numbers (each value and its id), and the ratio of the two.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/RtStatus.h"
#include "base/bench/RtBenchRatio.h"
#include "model/RaBodyScaling.h"
#include "model/RaMapping.h"
#include "model/RaModelBundle.h"
#include "model/RaModelData.h"
#include "model/RaMotion.h"
#include "model/bench/RaBenchSupport.h"

namespace {

// Two benchmarks share the one motion that motion() builds on its first call and keeps. One saves
// it as a bundle with an otherwise empty model, mapping and scaling set; the other formats the
// same frames into memory. Both report 2000 * 60 = 120,000 values an iteration, and main asks for
// their ratio by name.
const int kFrames = 2000;
const int kVars = 60;

const RaMotion& motion()
{
    static const RaMotion m = [] {
        RaMotion out(kVars, kFrames);
        out.format = RaMotion::TextFormat;
        // The sine of a running index gives the same values on each run, all within 250 of zero.
        // Variable ids start at 1, hence v + 1 below.
        for (int f = 0; f < kFrames; ++f)
            for (int v = 0; v < kVars; ++v)
                out.frames[f]->setSysVar(v + 1, std::sin(float(f * kVars + v) * 0.37f) * 250.0f);
        return out;
    }();
    return m;
}

std::string benchPath()
{
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/RaModelBundleBench.XXXXXX";
    const char* made = mkdtemp(dir);
    // If no directory could be made, the file goes straight into /tmp.
    return std::string(made ? made : "/tmp") + "/take.bundle";
}

void BM_BundleWrite(benchmark::State& state)
{
    const std::string path = benchPath();
    const RaModelData model;
    const RaMapping mapping;
    const RaBodyScalingSet scaling;
    for (auto _ : state) {
        RaWriteModelBundle(RtStr(path.c_str()), model, mapping, motion(), scaling);
        if (RtGlobalStatus.newestIsError()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    unlink(path.c_str());
    state.counters["values/s"] =
        benchmark::Counter(double(kFrames) * kVars, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BundleWrite)->Unit(benchmark::kMillisecond);

void BM_ToChars(benchmark::State& state)
{
    const std::vector<const RaFrame*> frames(motion().frames.data, motion().frames.data + kFrames);
    // The numbers are formatted once beforehand, only to learn how much room they take.
    std::vector<char> block(RaBench::valuesText(frames).size() + 1024);
    for (auto _ : state) {
        char* p = block.data();
        char* end = block.data() + block.size();
        for (const RaFrame* f : frames)
            p = RaBench::toCharsValues(p, end, *f);
        benchmark::DoNotOptimize(p);
    }
    state.counters["values/s"] =
        benchmark::Counter(double(kFrames) * kVars, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ToChars)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    RtBenchRunWithRatios(argc, argv, {{"bundle write / to_chars", "BM_BundleWrite", "BM_ToChars"}});
    return 0;
}
