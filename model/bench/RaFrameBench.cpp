// Reading and writing many frames in the text form and as binary records,
// beside bare std::from_chars and std::to_chars loops over the same numbers
// (each value and its id), and the ratios of the two. Motion files are read
// and written through these frame forms, so their speed is the motion
// files' speed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "base/bench/RtBenchRatio.h"
#include "model/RaFrame.h"
#include "model/bench/RaBenchSupport.h"

namespace {

// Also the id of the last frame, which the read benchmarks compare against.
const int kFrames = 2000;
const int kVars = 60;

// Ids run from 1 to kFrames. The argument of the sine counts on across frames: f = 2, v = 5 gives
// 125 * 0.37, so neighbouring frames do not repeat one another.
std::vector<RaFrame> makeFrames()
{
    std::vector<RaFrame> frames;
    frames.reserve(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        RaFrame frame(f + 1, kVars);
        for (int v = 0; v < kVars; ++v) {
            const float x = std::sin(float(f * kVars + v) * 0.37f);
            // Angles, lengths and small corrections, as a mapping has them.
            frame[v] = v % 3 == 0 ? x * 3.1f : v % 3 == 1 ? x * 250.0f : x * 1e-3f;
        }
        frames.push_back(frame);
    }
    return frames;
}

// Built once, on the first call, and constant from then on, so that writers, readers and bare
// loops work on the same numbers.
const std::vector<RaFrame>& frames()
{
    static const std::vector<RaFrame> all = makeFrames();
    return all;
}

std::string framesText()
{
    std::ostringstream os;
    // BM_TextWrite sets the same alignment on its stream; the two must agree, because it compares
    // its byte count with the length of this text.
    os << std::left;
    for (const RaFrame& f : frames())
        f.writeText(os, nullptr, &RtGlobalStatus);
    return os.str();
}

// Bytes per frame: four for each variable and seven more, 4 * 60 + 7 = 247. Encoding and decoding
// have to be given the same size.
const int kRecordSize = 4 * kVars + 5 + 2;

std::string framesBinary()
{
    std::ostringstream os;
    for (const RaFrame& f : frames())
        f.encode(os, kRecordSize, false);
    return os.str();
}

void setCounters(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    // The count is for one iteration, 2000 * 60 = 120000 values; the flag makes the library
    // multiply it by the iterations and divide by the time. Unlike bytes, this rate can be
    // compared between the text and binary forms.
    state.counters["values/s"] = benchmark::Counter(double(kFrames) * kVars,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TextWrite(benchmark::State& state)
{
    // A trial write gives the expected length, and it also builds the frames before the timing
    // starts.
    const size_t bytes = framesText().size();
    RaBench::BlockSink sink(bytes + 1024);
    std::ostream os(&sink);
    os << std::left;
    for (auto _ : state) {
        // Back to the start of the same block, so that no iteration pays for a growing buffer.
        sink.rewind();
        for (const RaFrame& f : frames())
            f.writeText(os, nullptr, &RtGlobalStatus);
        // A failed stream stays failed, so one look after the last frame covers the whole pass.
        if (!os || sink.written() != bytes) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::DoNotOptimize(sink.data());
    }
    setCounters(state, bytes);
}
BENCHMARK(BM_TextWrite)->Unit(benchmark::kMillisecond);

void BM_ToChars(benchmark::State& state)
{
    std::vector<char> block(RaBench::valuesText(frames()).size() + 1024);
    for (auto _ : state) {
        char* p = block.data();
        char* end = block.data() + block.size();
        for (const RaFrame& f : frames())
            p = RaBench::toCharsValues(p, end, f);
        benchmark::DoNotOptimize(p);
    }
    // Without the 1024 spare characters, this is the length of valuesText() again.
    setCounters(state, block.size() - 1024);
}
BENCHMARK(BM_ToChars)->Unit(benchmark::kMillisecond);

void BM_TextRead(benchmark::State& state)
{
    const std::string text = framesText();
    for (auto _ : state) {
        RtISStream in(text.c_str());
        // One frame object takes the 2000 reads in turn, so its storage can serve again from one
        // frame to the next.
        RaFrame f;
        for (int i = 0; i < kFrames; ++i)
            f.readText(in, kVars);
        // The frames were written in the order of their ids, so after the last read the id must be
        // 2000; a reader that lost its place would be caught here.
        if (RtGlobalStatus.newestIsError() || f.id != kFrames) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(f.data);
    }
    setCounters(state, text.size());
}
BENCHMARK(BM_TextRead)->Unit(benchmark::kMillisecond);

void BM_FromChars(benchmark::State& state)
{
    const std::string text = RaBench::valuesText(frames());
    // One slot per value, 120000 in all, allocated ahead of the timed loop.
    std::vector<float> values(size_t(kFrames) * kVars);
    for (auto _ : state) {
        RaBench::fromCharsValues(text, values);
        benchmark::DoNotOptimize(values.data());
    }
    setCounters(state, text.size());
}
BENCHMARK(BM_FromChars)->Unit(benchmark::kMillisecond);

void BM_BinaryWrite(benchmark::State& state)
{
    RaBench::BlockSink sink(size_t(kFrames) * kRecordSize + 1024);
    std::ostream os(&sink);
    for (auto _ : state) {
        sink.rewind();
        for (const RaFrame& f : frames())
            f.encode(os, kRecordSize, false);
        if (!os) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::DoNotOptimize(sink.data());
    }
    // The records have a fixed size, so the byte count is computed, 2000 * 247 = 494000, and needs
    // no trial write as the text does.
    setCounters(state, size_t(kFrames) * kRecordSize);
}
BENCHMARK(BM_BinaryWrite)->Unit(benchmark::kMillisecond);

void BM_BinaryRead(benchmark::State& state)
{
    const std::string bytes = framesBinary();
    for (auto _ : state) {
        // The string stream copies the bytes when it is constructed, and that copy is within the
        // measured time.
        std::istringstream in(bytes);
        RaFrame f;
        for (int i = 0; i < kFrames; ++i)
            f.decode(in, kVars, false, kRecordSize);
        if (RtGlobalStatus.newestIsError() || f.id != kFrames) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(f.data);
    }
    setCounters(state, bytes.size());
}
BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The binary rows are divided by the text conversions as well, so they show what the binary
    // form costs beside converting text, not beside a bare copy. The names must match the
    // registered functions.
    RtBenchRunWithRatios(argc, argv, {
        {"text read / from_chars", "BM_TextRead", "BM_FromChars"},
        {"text write / to_chars", "BM_TextWrite", "BM_ToChars"},
        {"binary read / from_chars", "BM_BinaryRead", "BM_FromChars"},
        {"binary write / to_chars", "BM_BinaryWrite", "BM_ToChars"},
    });
    return 0;
}
