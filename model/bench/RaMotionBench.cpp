// Reading and writing a motion of 10,000 frames of 200 system variables in
// the text and the binary form of the system-variable file, beside bare
// std::from_chars and std::to_chars loops over the same numbers (each value
// and its id, as the text form holds them); the ratios are printed at the
// end. A second size of half the frames shows that time grows linearly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/bench/RtBenchRatio.h"
#include "model/RaMotion.h"
#include "model/bench/RaBenchSupport.h"

namespace {

// motion() keeps two motions, and the benchmark argument chooses between them by frame count.
// write() and read() are the common bodies of the text and binary runs, which differ only in the
// format they pass on. fileOf() gives the file image that read() parses and whose size write()
// expects, while the bare loops work on the text from RaBench::valuesText. Each run ends in
// setCounters, so all report bytes and values per second alike, and main compares them by name.
const int kVars = 200;

RaMotion makeMotion(int frames)
{
    RaMotion m(kVars, frames);
    for (int f = 0; f < frames; ++f) {
        RaFrame& frame = *m.frames[f];
        for (int v = 0; v < kVars; ++v) {
            const float x = std::sin(float(f * kVars + v) * 0.37f);
            // Angles, lengths and small corrections, as a mapping has them.
            frame[v] = v % 3 == 0 ? x * 3.1f : v % 3 == 1 ? x * 250.0f : x * 1e-3f;
        }
    }
    m.setFrameRate(60.0f);
    return m;
}

const RaMotion& motion(int frames)
{
    static const RaMotion full = makeMotion(10000);
    static const RaMotion half = makeMotion(5000);
    // Any count other than 10000 gets the 5000 frames, so a new benchmark size needs its own
    // motion here.
    return frames == 10000 ? full : half;
}

std::string fileOf(const RaMotion& m, int format)
{
    // The format is a member of the motion and the shared ones are const, so it is set on a copy.
    RaMotion copy(m);
    copy.format = format;
    std::ostringstream os;
    copy.write(os, &RtGlobalStatus);
    return os.str();
}

void setCounters(benchmark::State& state, size_t bytes, int frames)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["values/s"] =
        benchmark::Counter(double(frames) * kVars, benchmark::Counter::kIsIterationInvariantRate);
}

void write(benchmark::State& state, int format)
{
    const int frames = int(state.range(0));
    RaMotion m(motion(frames));
    m.format = format;
    // One write ahead of the timing gives the exact length, used both to size the sink and to
    // check each iteration.
    const size_t bytes = fileOf(m, format).size();
    RaBench::BlockSink sink(bytes + 1024);
    std::ostream os(&sink);
    for (auto _ : state) {
        sink.rewind();
        // The flags of a newly made stream, so that nothing an earlier write left set can change
        // the output or its length.
        os.flags(std::ios_base::dec | std::ios_base::skipws);
        if (!m.write(os, &RtGlobalStatus) || sink.written() != bytes) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::DoNotOptimize(sink.data());
    }
    setCounters(state, bytes, frames);
}

void read(benchmark::State& state, int format)
{
    const int frames = int(state.range(0));
    const std::string file = fileOf(motion(frames), format);
    for (auto _ : state) {
        // The binary form holds zero bytes, which RtISStream would stop at.
        std::istringstream binary;
        RtISStream text(file.c_str());
        std::istream* in = &text;
        if (format == RaMotion::BinaryFormat) {
            // Takes the length from the string, so zero bytes are kept.
            binary.str(file);
            in = &binary;
        }
        RaMotion m;
        // A file cut short could still read as a smaller motion, so the frame count is checked as
        // well.
        if (!m.read(*in) || m.frames.count != frames) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(m.frames.data);
    }
    setCounters(state, file.size(), frames);
}

void BM_TextWrite(benchmark::State& state) { write(state, RaMotion::TextFormat); }
void BM_BinaryWrite(benchmark::State& state) { write(state, RaMotion::BinaryFormat); }
void BM_TextRead(benchmark::State& state) { read(state, RaMotion::TextFormat); }
void BM_BinaryRead(benchmark::State& state) { read(state, RaMotion::BinaryFormat); }

std::vector<const RaFrame*> framesOf(const RaMotion& m)
{
    // The pointers are borrowed: m must outlive the vector, which the static motions do.
    return std::vector<const RaFrame*>(m.frames.data, m.frames.data + m.frames.count);
}

void BM_ToChars(benchmark::State& state)
{
    const int frames = int(state.range(0));
    const RaMotion& m = motion(frames);
    std::vector<char> block(RaBench::valuesText(framesOf(m)).size() + 1024);
    for (auto _ : state) {
        char* p = block.data();
        char* end = block.data() + block.size();
        for (int f = 0; f < m.frames.count; ++f)
            p = RaBench::toCharsValues(p, end, *m.frames[f]);
        benchmark::DoNotOptimize(p);
    }
    // Takes off the 1024 spare bytes again, leaving the length of the text itself.
    setCounters(state, block.size() - 1024, frames);
}

void BM_FromChars(benchmark::State& state)
{
    const int frames = int(state.range(0));
    const std::string text = RaBench::valuesText(framesOf(motion(frames)));
    // One slot per value: 10,000 frames of 200 make 2,000,000.
    std::vector<float> values(size_t(frames) * kVars);
    for (auto _ : state) {
        RaBench::fromCharsValues(text, values);
        benchmark::DoNotOptimize(values.data());
    }
    setCounters(state, text.size(), frames);
}

// Each measured run beside its bare loop, at both sizes.
#define RA_MOTION_BENCH(name) BENCHMARK(name)->Arg(10000)->Arg(5000)->Unit(benchmark::kMillisecond)
RA_MOTION_BENCH(BM_TextRead);
RA_MOTION_BENCH(BM_FromChars);
RA_MOTION_BENCH(BM_TextWrite);
RA_MOTION_BENCH(BM_ToChars);
RA_MOTION_BENCH(BM_BinaryRead);
RA_MOTION_BENCH(BM_BinaryWrite);

} // namespace

int main(int argc, char** argv)
{
    // The argument is part of each registered name, so these strings change with the sizes in the
    // macro. The binary runs have no bare loop of their own and are set against the text ones. In
    // the last two rows, linear growth shows as a ratio of about 2.
    RtBenchRunWithRatios(argc, argv, {
        {"text read / from_chars", "BM_TextRead/10000", "BM_FromChars/10000"},
        {"text write / to_chars", "BM_TextWrite/10000", "BM_ToChars/10000"},
        {"binary read / from_chars", "BM_BinaryRead/10000", "BM_FromChars/10000"},
        {"binary write / to_chars", "BM_BinaryWrite/10000", "BM_ToChars/10000"},
        {"text read, 10000 / 5000 frames", "BM_TextRead/10000", "BM_TextRead/5000"},
        {"text write, 10000 / 5000 frames", "BM_TextWrite/10000", "BM_TextWrite/5000"},
    });
    return 0;
}
