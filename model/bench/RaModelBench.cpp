// Reading and writing a whole v1 model of 100000 polygons of four vertices,
// every third one with flex2 effects on its vertices, spread over a chain
// of bodies. The bare loops convert the same numbers with std::from_chars
// and std::to_chars. Every run starts with the text and the model out of the
// caches, as reading or writing a file does (the text alone would fit in a
// large last-level cache for the bare loops, but not beside the model).
//
// The ratios are printed at the end in two forms: from the shortest run of
// each benchmark, and as the median over pairs run one right after the
// other (BM_Pairs), which a machine load that comes and goes disturbs less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"

namespace {

const int kPolygons = 100000;
const int kBodies = 20;

const RaModel& model()
{
    static RaModel m;
    if (m.isEmpty()) {
        m.addReferenceBody();
        for (int b = 1; b <= kBodies; ++b) {
            RtCoordSystem at;
            at.setTranslation(0, float(b) * 0.25f, 0);
            m.addBody(b, b - 1, ("body" + std::to_string(b)).c_str(), at);
        }
        RaMaterial mat;
        mat.id = 1;
        mat.name = "skin";
        mat.newDiffuseAttr()->red = 0.8f;
        m.addMaterial(mat);
        for (int i = 0; i < kPolygons; ++i) {
            const int body = i % kBodies + 1;
            RaPolygon p;
            p.bodyId = body;
            p.materialId = 1;
            RtDArray<RaVertex> v;
            for (int k = 0; k < 4; ++k) {
                const float a = float(i * 4 + k);
                RaVertex x(RtPoint(std::sin(a) * 100.0f, std::cos(a * 0.5f) * 50.0f, float(k) + float(i % 977) * 0.125f));
                if (i % 3 == 0) {
                    x.addEffect(new RaVertexFlex2Effect(0.75f, body));
                    x.addEffect(new RaVertexFlex2Effect(0.25f, body % kBodies + 1));
                }
                v.append(x);
            }
            p.setVertices(v);
            m.addPolygon(body, p);
        }
    }
    return m;
}

const std::string& modelText()
{
    static std::string text;
    if (text.empty()) {
        std::ostringstream os;
        model().write(os);
        text = os.str();
    }
    return text;
}

void evictCaches()
{
    static std::vector<char> other(size_t(128) << 20);
    for (size_t i = 0; i < other.size(); i += 64)
        other[i] = char(other[i] + 1);
    benchmark::DoNotOptimize(other.data());
}

// A stream over one buffer of a fixed size, as the bare loop writes into.
class BufferSink : public std::streambuf {
public:
    explicit BufferSink(std::vector<char>& buffer) { setp(buffer.data(), buffer.data() + buffer.size()); }
    size_t written() const { return size_t(pptr() - pbase()); }
};

std::vector<char>& outputBuffer()
{
    static std::vector<char> buffer(modelText().size() * 2 + 64);
    return buffer;
}

// The model read from the text; null when the read failed.
RaModel* readModel()
{
    RtISStream in(modelText().c_str());
    RaModel* m = new RaModel;
    float version = 0;
    RaModel::checkHeader(in, &version);
    m->fileVersion = version;
    m->readRecords(in);
    if (RtGlobalStatus.newestIsError() || m->polygons.size() != size_t(kPolygons)) {
        delete m;
        return nullptr;
    }
    return m;
}

// Every number of the text converted in place as a double; words are
// stepped over.
double fromCharsNumbers()
{
    const std::string& text = modelText();
    const char* p = text.c_str();
    const char* end = p + text.size();
    double sum = 0;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
        double v;
        std::from_chars_result r = std::from_chars(p, end, v);
        if (r.ec == std::errc()) {
            sum += v;
            p = r.ptr;
        } else {
            while (p < end && *p != ' ' && *p != '\n')
                ++p;
        }
    }
    return sum;
}

// The bytes written; 0 when the write failed.
size_t writeModel()
{
    BufferSink sink(outputBuffer());
    std::ostream os(&sink);
    model().write(os);
    const size_t bytes = sink.written();
    return RtGlobalStatus.newestIsError() || bytes != modelText().size() ? 0 : bytes;
}

// The same numbers written into one buffer: reals with six decimals,
// integers as they are, one blank or line end after each.
size_t toCharsNumbers()
{
    const RaModel& m = model();
    std::vector<char>& buffer = outputBuffer();
    char* p = buffer.data();
    char* const end = buffer.data() + buffer.size();
    auto real = [&](float x) {
        p = std::to_chars(p, end, x, std::chars_format::fixed, 6).ptr;
        *p++ = ' ';
    };
    auto integer = [&](int x) {
        p = std::to_chars(p, end, x).ptr;
        *p++ = ' ';
    };
    for (int b = 1; b < m.bodies.count; ++b) {
        const RtCoordSystem c = m.bodies[b]->matrix();
        integer(b);
        integer(b - 1);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k)
                real(c(r, k));
    }
    for (const RaPolygon* poly : m.polygons) {
        integer(poly->bodyId);
        integer(poly->materialId);
        integer(poly->vertices.count);
        p[-1] = '\n';
        for (int i = 0; i < poly->vertices.count; ++i) {
            const RaVertex& v = poly->vertices[i];
            real(v.x);
            real(v.y);
            real(v.z);
            for (int e = 0; e < v.effects.count; ++e) {
                const RaVertexFlex2Effect* f = static_cast<const RaVertexFlex2Effect*>(v.effects[e]);
                integer(3);
                real(f->weight);
                integer(f->bodyId);
            }
            integer(-1);
            p[-1] = '\n';
        }
    }
    benchmark::DoNotOptimize(buffer.data());
    return size_t(p - buffer.data());
}

void setBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The model, its text and the output buffer are made before any timing.
void prepare()
{
    outputBuffer();
}


void BM_ReadModel(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        RaModel* m = readModel();
        // Freeing the model is not part of reading it.
        state.PauseTiming();
        delete m;
        state.ResumeTiming();
        if (!m) {
            state.SkipWithError("read failed");
            break;
        }
    }
    setBytes(state, modelText().size());
}

void BM_FromCharsModelNumbers(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fromCharsNumbers());
    }
    setBytes(state, modelText().size());
}

void BM_WriteModel(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        if (writeModel() == 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    setBytes(state, modelText().size());
}

void BM_ToCharsModelNumbers(benchmark::State& state)
{
    prepare();
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        bytes = toCharsNumbers();
    }
    setBytes(state, bytes);
}

// Seconds that f takes, the caches evicted first.
template <class F>
double timed(F f)
{
    evictCaches();
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::map<std::string, double> pairRatios;

void BM_Pairs(benchmark::State& state)
{
    prepare();
    const int pairs = 15;
    std::vector<double> reads, writes;
    for (auto _ : state) {
        for (int i = 0; i < pairs; ++i) {
            RaModel* m = nullptr;
            const double read = timed([&] { m = readModel(); });
            delete m;
            const double bare = timed([] { benchmark::DoNotOptimize(fromCharsNumbers()); });
            reads.push_back(read / bare);
            const double write = timed([] { benchmark::DoNotOptimize(writeModel()); });
            const double toChars = timed([] { benchmark::DoNotOptimize(toCharsNumbers()); });
            writes.push_back(write / toChars);
        }
    }
    pairRatios["read"] = median(reads);
    pairRatios["write"] = median(writes);
    state.counters["read_ratio"] = pairRatios["read"];
    state.counters["write_ratio"] = pairRatios["write"];
}

BENCHMARK(BM_ReadModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromCharsModelNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsModelNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pairs)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps the shortest CPU time of each benchmark over its repetitions
// (--benchmark_repetitions), for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration)
                continue;
            auto it = times.find(r.run_name.function_name);
            const double t = r.GetAdjustedCPUTime();
            if (it == times.end() || t < it->second)
                times[r.run_name.function_name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        auto x = reporter.times.find(a), y = reporter.times.find(b);
        if (x != reporter.times.end() && y != reporter.times.end() && y->second > 0)
            std::printf("%-14s / %-24s %6.2f\n", a, b, x->second / y->second);
    };
    ratio("BM_ReadModel", "BM_FromCharsModelNumbers");
    ratio("BM_WriteModel", "BM_ToCharsModelNumbers");
    for (const auto& r : pairRatios)
        std::printf("%-5s ratio, median of pairs %6.2f\n", r.first.c_str(), r.second);
    return 0;
}
