// Reading and writing camera parameters files of 20000 frames, each beside
// the bare loop over the same numbers (from_chars for reading, to_chars into
// one buffer for writing), each size doubled twice to show that the time
// grows linearly. The ratios are printed at the end; run with
// --benchmark_repetitions to have them taken from the medians.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "base/bench/RtBenchRatio.h"
#include "calib/RhCameraParams.h"
#include "calib/bench/RhBenchSupport.h"

namespace {

using RhBench::Number;

// A camera flown along a path: every frame moves and turns it, every fourth
// changes the focal length and every eighth the fields of view.
void buildParams(RhCameraParams& p, int frames)
{
    p.cameraAperture.set(RhCameraParams::Aperture{0.980f, 0.735f});
    p.rotationOrder.resizeFill(3, 0);
    p.rotationOrder[0] = 3;
    p.rotationOrder[1] = 2;
    p.rotationOrder[2] = 1;
    p.imageSize.set(RhCameraParams::ImageSize{1920, 1080});
    for (int f = 0; f < frames; ++f) {
        RhCameraParams::Frame* frame = new RhCameraParams::Frame;
        frame->frameId = f + 1;
        const float t = float(f) * 0.01f;
        frame->translation.set(RtPoint(100.0f * std::sin(t), 40.0f + std::cos(3 * t), 100.0f * std::cos(t)));
        frame->rotation.set(RtPoint(0.1f * std::sin(7 * t), t, 0.05f * std::cos(5 * t)));
        if (f % 4 == 0)
            frame->focalLength.set(1.0f + 0.25f * std::sin(t));
        if (f % 8 == 0) {
            frame->fovX.set(0.7f + 0.1f * std::cos(t));
            frame->fovY.set(0.5f + 0.1f * std::cos(t));
        }
        p.frames.append(frame);
    }
}

// The numbers of the file as written: frame numbers, the coordinates with
// their 8 digits, the single values in the stream's 6.
std::vector<Number> numbersOf(const std::string& text)
{
    std::vector<Number> out;
    const char* p = text.data();
    const char* end = p + text.size();
    // After the header, each line is a tag, ": " and its values.
    while (p < end) {
        const char* line = p;
        while (p < end && *p != '\n')
            ++p;
        const std::string s(line, p);
        ++p;
        const size_t colon = s.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string tag = s.substr(s.find_first_not_of(' '), colon - s.find_first_not_of(' '));
        const int digits = tag == "FRAME_ID" || tag == "IMAGE_SIZE" || tag == "BASE_FRAME" ? 0
                           : tag == "TRANSLATION" || tag == "ROTATION"                      ? 8
                                                                                             : 6;
        const char* q = s.data() + colon + 1;
        const char* e = s.data() + s.size();
        while (q < e) {
            while (q < e && *q == ' ')
                ++q;
            double v;
            std::from_chars_result r = std::from_chars(q, e, v);
            if (r.ptr == q)
                break;
            out.push_back({v, digits});
            q = r.ptr;
        }
    }
    return out;
}

struct Fixture {
    RhCameraParams params;
    std::string text;
    std::vector<Number> numbers;
    std::string flat;  // the numbers alone
};

const Fixture& fixture(int frames)
{
    static std::map<int, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture>& f = made[frames];
    if (!f) {
        f.reset(new Fixture);
        buildParams(f->params, frames);
        RtOSStream os;
        f->params.writeBody(os);
        f->text.assign(os.c_str(), size_t(os.length()));
        f->numbers = numbersOf(f->text);
        f->flat = RhBench::textOf(f->numbers);
    }
    return *f;
}

void setCounters(benchmark::State& state, const Fixture& f)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
    state.counters["numbers"] = double(f.numbers.size());
}

void BM_Read(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    // The keywords after the header.
    const std::string body = f.text.substr(f.text.find('\n', f.text.find('\n') + 1) + 1);
    for (auto _ : state) {
        RtISStream in(body.c_str());
        RhCameraParams p;
        if (!p.parse(in) || p.frames.count != f.params.frames.count) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(p.frames.data);
    }
    setCounters(state, f);
}

void BM_FromChars(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RhBench::parseAll(f.flat));
    setCounters(state, f);
}

void BM_Write(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    RhBench::BlockSink sink(f.text.size() + 4096);
    for (auto _ : state) {
        sink.rewind();
        std::ostream os(&sink);
        f.params.writeBody(os);
        benchmark::DoNotOptimize(sink.written());
    }
    setCounters(state, f);
}

void BM_ToChars(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    std::vector<char> buffer;
    for (auto _ : state)
        benchmark::DoNotOptimize(RhBench::writeAll(f.numbers, buffer));
    setCounters(state, f);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("frames")->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Read)->Apply(sizes);
BENCHMARK(BM_FromChars)->Apply(sizes);
BENCHMARK(BM_Write)->Apply(sizes);
BENCHMARK(BM_ToChars)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    std::vector<RtBenchRatio> ratios;
    for (const std::string n : {"20000", "40000", "80000"}) {
        ratios.push_back({"read " + n + " / from_chars", "BM_Read/frames:" + n, "BM_FromChars/frames:" + n});
        ratios.push_back({"write " + n + " / to_chars", "BM_Write/frames:" + n, "BM_ToChars/frames:" + n});
    }
    for (const std::string n : {"40000", "80000"}) {
        ratios.push_back({"read " + n + " / 20000", "BM_Read/frames:" + n, "BM_Read/frames:20000"});
        ratios.push_back({"write " + n + " / 20000", "BM_Write/frames:" + n, "BM_Write/frames:20000"});
    }
    RtBenchRunWithRatios(argc, argv, ratios);
    return 0;
}
