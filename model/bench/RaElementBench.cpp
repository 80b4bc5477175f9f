// Reading and writing large element records: one triangle mesh of 200000
// vertices, each with a flex2 effect, and one polygon of as many vertices.
// The bare loops convert the same numbers with std::from_chars and
// std::to_chars, to show how much of a read or write goes to anything but
// numbers; the ratios are printed at the end of the run.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/bench/RtBenchRatio.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

// Both the records built here and the count check in readRecord use this number, so changing it
// keeps the two in step.
const int kVertices = 200000;

// The index alone fixes a vertex, so a rerun builds the same record. For i = 1001, z is (1001 %
// 977) * 0.125 = 3, the weight is 0.01 and the body is 1001 % 40 + 1 = 2; body ids run from 1 to
// 40.
RaVertex vertexAt(int i)
{
    RaVertex v(RtPoint(std::sin(float(i)) * 100.0f, std::cos(float(i) * 0.5f) * 50.0f, float(i % 977) * 0.125f));
    v.addEffect(new RaVertexFlex2Effect(float(i % 100) / 100.0f, i % 40 + 1));
    return v;
}

// Filled on the first call and recognised later by its nonzero vertex count, so the benchmarks
// share one mesh.
const RaTMesh& mesh()
{
    static RaTMesh m;
    if (m.vertices.count == 0) {
        m.bodyId = 3;
        m.materialId = 1;
        m.vertices.resize(kVertices);
        // One flag per vertex: BM_ToCharsMeshNumbers indexes both arrays with the same i.
        m.swapFlags.resize(kVertices);
        for (int i = 0; i < kVertices; ++i) {
            m.vertices[i] = vertexAt(i);
            m.swapFlags[i] = i % 2;
        }
    }
    return m;
}

// Takes its vertices from mesh(), which is therefore built first if it was not yet there; mesh and
// polygon hold the same coordinates and effects.
const RaPolygon& polygon()
{
    static RaPolygon p;
    if (p.vertices.count == 0) {
        p.bodyId = 3;
        p.materialId = 1;
        p.setVertices(mesh().vertices);
    }
    return p;
}

template <class T>
std::string textOf(const T& record)
{
    RtOSStream os;
    record.write(os);
    // The length is passed along, so the copy does not depend on a terminating zero.
    return std::string(os.c_str(), size_t(os.length()));
}

void setBytes(benchmark::State& state, size_t bytes)
{
    // Both factors are widened to 64 bits before the product is formed.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

template <class T>
void readRecord(benchmark::State& state, const T& source)
{
    const std::string text = textOf(source);
    for (auto _ : state) {
        // Reading starts at the second character of the written text; BM_FromCharsMeshNumbers
        // skips the same one.
        RtISStream in(text.c_str() + 1);
        // A new record per iteration, so that no storage from the previous read is reused; making
        // and destroying it is part of the measured time.
        T r;
        r.read(in);
        if (RtGlobalStatus.newestIsError() || r.vertices.count != kVertices) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(r.vertices.data);
    }
    setBytes(state, text.size());
}

// Into a string stream, whose buffer grows geometrically, so that the time
// is the writer's own.
template <class T>
void writeRecord(benchmark::State& state, const T& source)
{
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream os;
        source.write(os);
        // The stream starts empty, so the position after the write is the length of the text. It
        // is the same in each iteration, and the last one serves for the rate.
        bytes = size_t(os.tellp());
        benchmark::DoNotOptimize(os.rdbuf());
    }
    setBytes(state, bytes);
}

// Into a file, as a model is saved.
void BM_WriteMeshFile(benchmark::State& state)
{
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/RaElementBench.XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string path = std::string(dir) + "/mesh.txt";
    size_t bytes = 0;
    for (auto _ : state) {
        // Constructed inside the loop, so opening the file is timed along with the writing.
        RtOFStream out(path.c_str());
        mesh().write(out);
        bytes = size_t(out.tellp());
    }
    setBytes(state, bytes);
    // The file goes first, because rmdir removes only an empty directory.
    std::remove(path.c_str());
    rmdir(dir);
}

void BM_ReadMesh(benchmark::State& state) { readRecord(state, mesh()); }
void BM_WriteMesh(benchmark::State& state) { writeRecord(state, mesh()); }
void BM_ReadPolygon(benchmark::State& state) { readRecord(state, polygon()); }
void BM_WritePolygon(benchmark::State& state) { writeRecord(state, polygon()); }

// Every number of the mesh text, converted in place as a double.
void BM_FromCharsMeshNumbers(benchmark::State& state)
{
    const std::string text = textOf(mesh());
    const char* begin = text.c_str() + 1;
    const char* end = text.c_str() + text.size();
    for (auto _ : state) {
        double sum = 0;
        const char* p = begin;
        while (p < end) {
            // std::from_chars does not skip leading white space, so blanks and line ends are
            // stepped over here.
            while (p < end && (*p == ' ' || *p == '\n'))
                ++p;
            double v;
            std::from_chars_result r = std::from_chars(p, end, v);
            // After the last line end p equals end, and the conversion of an empty range fails,
            // which ends the loop. v is unset in that case and must not be added.
            if (r.ec != std::errc())
                break;
            sum += v;
            p = r.ptr;
        }
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state, text.size());
}

// The same numbers written into one buffer: the floats with six decimals,
// the integers as they are.
void BM_ToCharsMeshNumbers(benchmark::State& state)
{
    const RaTMesh& m = mesh();
    // Twice the length of the written record, plus a little. The separators below are stored
    // without comparing p to end, so the room has to be ensured here.
    std::vector<char> buffer(size_t(textOf(m).size()) * 2 + 64);
    size_t bytes = 0;
    for (auto _ : state) {
        char* p = buffer.data();
        char* end = buffer.data() + buffer.size();
        for (int i = 0; i < m.vertices.count; ++i) {
            const RaVertex& v = m.vertices[i];
            // The cast holds because vertexAt gives each vertex a flex2 effect as its first;
            // another kind of effect there, or none, would break this loop.
            const RaVertexFlex2Effect* f = static_cast<const RaVertexFlex2Effect*>(v.effects[0]);
            // One line per vertex. Vertex 0 gives "0 0.000000 50.000000 0.000000 3 0.000000 1 -1".
            p = std::to_chars(p, end, m.swapFlags[i]).ptr;
            *p++ = ' ';
            for (float x : {v.x, v.y, v.z}) {
                p = std::to_chars(p, end, x, std::chars_format::fixed, 6).ptr;
                *p++ = ' ';
            }
            p = std::to_chars(p, end, 3).ptr;
            *p++ = ' ';
            p = std::to_chars(p, end, f->weight, std::chars_format::fixed, 6).ptr;
            *p++ = ' ';
            p = std::to_chars(p, end, f->bodyId).ptr;
            *p++ = ' ';
            p = std::to_chars(p, end, -1).ptr;
            *p++ = '\n';
        }
        bytes = size_t(p - buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    setBytes(state, bytes);
}

BENCHMARK(BM_ReadMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromCharsMeshNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsMeshNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMeshFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPolygon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePolygon)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Each row is a label, the benchmark to be judged and the bare loop it is divided by. The
    // names must match the functions registered above. The polygon rows use the mesh loops too, as
    // the polygon has no bare loop of its own.
    RtBenchRunWithRatios(argc, argv, {
        {"read mesh / from_chars", "BM_ReadMesh", "BM_FromCharsMeshNumbers"},
        {"read polygon / from_chars", "BM_ReadPolygon", "BM_FromCharsMeshNumbers"},
        {"write mesh / to_chars", "BM_WriteMesh", "BM_ToCharsMeshNumbers"},
        {"write mesh file / to_chars", "BM_WriteMeshFile", "BM_ToCharsMeshNumbers"},
        {"write polygon / to_chars", "BM_WritePolygon", "BM_ToCharsMeshNumbers"},
    });
    return 0;
}
