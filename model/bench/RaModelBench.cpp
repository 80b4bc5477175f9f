// Reading and writing a whole v1 model of 100000 polygons of four vertices,
// every third one with flex2 effects on its vertices, spread over a chain
// of bodies. The bare loops convert the same numbers with std::from_chars
// and std::to_chars; the ratios are printed at the end of the run.
#include <benchmark/benchmark.h>

#include <charconv>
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

void setBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_ReadModel(benchmark::State& state)
{
    const std::string& text = modelText();
    for (auto _ : state) {
        RtISStream in(text.c_str());
        RaModel m;
        float version = 0;
        RaModel::checkHeader(in, &version);
        m.fileVersion = version;
        m.readRecords(in);
        if (RtGlobalStatus.newestIsError() || m.polygons.size() != size_t(kPolygons)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(m.polygons.data());
    }
    setBytes(state, text.size());
}

// Into a string stream, whose buffer grows geometrically, so that the time
// is the writer's own.
void BM_WriteModel(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream os;
        model().write(os);
        bytes = size_t(os.tellp());
        benchmark::DoNotOptimize(os.rdbuf());
    }
    setBytes(state, bytes);
}

// Every number of the text converted in place as a double; words are
// stepped over.
void BM_FromCharsModelNumbers(benchmark::State& state)
{
    const std::string& text = modelText();
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    for (auto _ : state) {
        double sum = 0;
        const char* p = begin;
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
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state, text.size());
}

// The same numbers written into one buffer: reals with six decimals,
// integers as they are, one blank or line end after each.
void BM_ToCharsModelNumbers(benchmark::State& state)
{
    const RaModel& m = model();
    std::vector<char> buffer(modelText().size() * 2 + 64);
    size_t bytes = 0;
    for (auto _ : state) {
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
        bytes = size_t(p - buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    setBytes(state, bytes);
}

BENCHMARK(BM_ReadModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromCharsModelNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsModelNumbers)->Unit(benchmark::kMillisecond);

// Keeps the time of each run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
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
    return 0;
}
