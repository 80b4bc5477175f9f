// A whole v2.00 model of a million vertices (ten bodies, each a grid of
// quads over its own vertex set, a tenth of the vertices flexed to the
// parent) read and written beside bare std::from_chars and std::to_chars
// loops over the same numbers, and converted into a v1 model and back at
// a quarter, a half and all of its size, which shows how the conversions
// grow.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/bench/RtBenchRatio.h"
#include "model/RaModel.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/bench/RaBenchSupport.h"

namespace {

// makeData builds the models, data() keeps the full-size one and text() keeps what the model's own
// writer makes of it. The read pair parses that text, the write pair formats data(), and the
// conversion runs take one of three sizes from scaled(). These shared objects are statics built on
// first use and only read afterwards, so each run sees the same input. Runs that check their
// result stop with an error instead of timing a failed operation, and main sets the timings
// against each other by benchmark name.
const int kBodies = 10;
// 316 * 316 = 99,856 vertices a body, so ten bodies make 998,560.
const int kSide = 316;  // a grid of kSide * kSide vertices per body

// The model with side vertices per grid row in every body.
RaModelData makeData(int side)
{
    RaModelData d;
    RaMDMaterial skin;
    skin.name = "skin";
    skin.diffuse = {0.8f, 0.6f, 0.5f, false};
    d.addMaterial(skin);
    for (int b = 0; b < kBodies; ++b) {
        const RtStr name = RtStr("body") + std::to_string(b).c_str();
        RaMDBody body;
        body.name = name;
        body.id = b + 1;
        body.idUnset = false;
        body.translation[1] = float(b) * 0.25f;
        body.rotation[2] = 0.1f;
        // The bodies form one chain: body0 hangs from GLOBAL, body1 from body0, and so on, so a
        // parent is added before its child.
        body.parentName = b == 0 ? RtStr("GLOBAL") : RtStr("body") + std::to_string(b - 1).c_str();
        d.addBody(body);

        RaMDVertices v;
        v.name = RaMDVerticesName(name);
        v.coordinates.resizeStorage(side * side);
        // i counts along the rows: i % side is the column and i / side the row, so with side 316
        // vertex 317 lies at column 1, row 1.
        for (int i = 0; i < side * side; ++i) {
            const float x = float(i % side), y = float(i / side);
            v.coordinates[i] = RtPoint(x * 0.37f + std::sin(y) * 1e-3f, y * 0.21f, std::cos(x * 0.1f) * 2.5f);
        }
        // body0 has no parent body to flex to, so it goes without weights.
        if (b > 0) {
            RaMDFlexVEffects flex;
            flex.bodyName = body.parentName;
            // Weights run from 0.25 to 0.85, as i % 7 goes from 0 to 6. Vertex numbers in the
            // model start at 1: i = 20 gives weight 0.85 for vertex 21.
            for (int i = 0; i < side * side; i += 10)
                flex.weights.append({0.25f + float(i % 7) * 0.1f, i + 1});
            v.appendFlexEffect(flex);
        }
        d.addVertices(v);

        RaMDGeometry g;
        g.bodyName = name;
        // Geometry and vertex set are tied by name, so this has to be the same name as the set
        // added above.
        g.verticesName = v.name;
        RaMDMaterialGroup group;
        group.material = "skin";
        RtDArray<int>& idx = group.polygons.indices;
        RtDArray<unsigned long>& starts = group.polygons.starts;
        // Four corners for each quad, and one start more than there are quads, so that the last
        // one has an end too. Side 316 gives 315 * 315 = 99,225 quads, 396,900 indices and 99,226
        // starts.
        idx.resizeStorage((side - 1) * (side - 1) * 4);
        starts.resizeStorage((side - 1) * (side - 1) + 1);
        // n counts the indices written and k the starts. Storing n after each quad makes quad q
        // span starts[q] up to, but not including, starts[q + 1].
        int n = 0, k = 0;
        starts[k++] = 0;
        for (int r = 0; r + 1 < side; ++r)
            for (int c = 0; c + 1 < side; ++c) {
                // The corners go round the quad, not row by row, or its edges would cross. With
                // side 316 the first quad is 1, 2, 318, 317.
                const int first = r * side + c + 1;
                idx[n++] = first;
                idx[n++] = first + 1;
                idx[n++] = first + side + 1;
                idx[n++] = first + side;
                starts[k++] = (unsigned long)n;
            }
        g.addMaterialGroup(group);
        d.addGeometry(g);
    }
    return d;
}

const RaModelData& data()
{
    static const RaModelData d = makeData(kSide);
    return d;
}

const std::string& text()
{
    static const std::string t = [] {
        std::ostringstream os;
        data().write(os);
        return os.str();
    }();
    return t;
}

// Every number of the text, as the reader finds them: words and the
// punctuation of the syntax are stepped over.
size_t fromCharsNumbers(std::vector<double>& values)
{
    const std::string& t = text();
    const char* p = t.data();
    const char* end = p + t.size();
    size_t n = 0;
    while (p < end) {
        const char c = *p;
        // std::from_chars skips no leading blanks and takes no plus sign, so only these characters
        // can begin a number. If the conversion fails, p has not moved and the text is stepped
        // over below as a word.
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            double v;
            const auto r = std::from_chars(p, end, v);
            if (r.ec == std::errc()) {
                // values is not grown here; the caller must give it room for every number in the
                // text.
                values[n++] = v;
                p = r.ptr;
                continue;
            }
        }
        if (c == ' ' || c == '\n' || c == '{' || c == '}' || c == ':') {
            ++p;
        } else {
            // A word is skipped up to the next blank or line end, so the 3 in body3 is not taken
            // for a number. The first character is neither of these, so p moves on by at least one
            // and the loop ends.
            while (p < end && *p != ' ' && *p != '\n')
                ++p;
        }
    }
    return n;
}

// The numbers the writer writes, through to_chars into one block: the
// coordinates and weights in six significant digits, the indices as they
// are, one separator after each.
size_t toCharsNumbers(std::vector<char>& block)
{
    // Both lambdas below hold p by reference and move it on, so the order of the calls is the
    // order in the block.
    char* p = block.data();
    char* const end = block.data() + block.size();
    const RaModelData& d = data();
    auto real = [&](float x) {
        p = std::to_chars(p, end, x, std::chars_format::general, 6).ptr;
        *p++ = ' ';
    };
    auto integer = [&](int x) {
        p = std::to_chars(p, end, x).ptr;
        *p++ = ' ';
    };
    for (int i = 0; i < d.bodies.count; ++i) {
        const RaMDBody& b = *d.bodies[i];
        integer(b.id);
        for (int k = 0; k < 3; ++k)
            real(b.translation[k]);
        for (int k = 0; k < 3; ++k)
            real(b.rotation[k]);
    }
    for (int i = 0; i < d.vertices.count; ++i) {
        const RaMDVertices& v = *d.vertices[i];
        for (int k = 0; k < v.coordinates.count; ++k) {
            real(v.coordinates[k].x);
            real(v.coordinates[k].y);
            real(v.coordinates[k].z);
            // Turns the blank after the last coordinate into a line end, which keeps the
            // separators at one per number.
            p[-1] = '\n';
        }
        for (RtDLListReadCursor c(v.flexEffects); c.isValid(); c.next()) {
            const RaMDFlexVEffects* f = RaListItem<RaMDFlexVEffects>(c);
            for (int k = 0; k < f->weights.count; ++k) {
                real(f->weights[k].weight);
                integer(f->weights[k].vertexIndex);
            }
        }
    }
    for (int i = 0; i < d.geometries.count; ++i)
        for (RtDLListReadCursor c(d.geometries[i]->materialGroups); c.isValid(); c.next()) {
            const RaMDIndexList& l = RaListItem<RaMDMaterialGroup>(c)->polygons;
            // The last start only closes the last polygon, so the loop stops one short of it; an
            // empty list gives no rounds.
            for (int k = 0; k + 1 < l.starts.count; ++k) {
                for (unsigned long x = l.starts[k]; x < l.starts[k + 1]; ++x)
                    integer(l.indices[int(x)]);
                p[-1] = '\n';
            }
        }
    return size_t(p - block.data());
}

void BM_Read(benchmark::State& state)
{
    const std::string& t = text();
    for (auto _ : state) {
        // Reading uses the stream up, so each iteration needs a new one.
        RtISStream in(t.c_str());
        RaModelData d;
        d.read(in, RtStr("."), false);
        // One vertex set per body is expected; a read that stops early would otherwise pass as a
        // fast one.
        if (RtGlobalStatus.newestIsError() || d.vertices.count != kBodies) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(d.vertices.data);
        // Freeing the data is not part of reading it.
        state.PauseTiming();
        // Replaces the contents while the clock is stopped, so that only an empty model is left to
        // destroy once it runs again.
        d = RaModelData();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

void BM_ReadFromChars(benchmark::State& state)
{
    // A number and its separator take at least two characters, so half the length of the text is
    // room for them all.
    std::vector<double> values(text().size() / 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fromCharsNumbers(values));
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
}
BENCHMARK(BM_ReadFromChars)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state)
{
    const size_t bytes = text().size();
    RaBench::BlockSink sink(bytes + 1024);
    std::ostream os(&sink);
    for (auto _ : state) {
        // Starts again at the front of the block, so that written() can be compared with the size
        // of a single text.
        sink.rewind();
        data().write(os);
        if (!os || sink.written() != bytes) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

void BM_WriteToChars(benchmark::State& state)
{
    // Sized by the writer's whole text, which holds words and syntax besides these numbers.
    std::vector<char> block(text().size() + 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(toCharsNumbers(block));
}
BENCHMARK(BM_WriteToChars)->Unit(benchmark::kMillisecond);

// Grids of side, side / sqrt(2) and side / 2 per body: all, half and a
// quarter of the vertices.
const RaModelData& scaled(int divisor)
{
    // Half the side is a quarter of the vertices: 158 * 158 = 24,964. Both smaller models are
    // built on the first call, whichever size is asked for.
    static const RaModelData quarter = makeData(kSide / 2);
    // 316 / sqrt(2) is cut to 223, and 223 * 223 = 49,729 is close to half of 99,856.
    static const RaModelData half = makeData(int(kSide / std::sqrt(2.0)));
    return divisor == 4 ? quarter : divisor == 2 ? half : data();
}

void BM_ConvertToModel(benchmark::State& state)
{
    // Fetched before the loop, so that building the model is not timed.
    const RaModelData& d = scaled(int(state.range(0)));
    for (auto _ : state) {
        // On the heap, so that it can be deleted while the clock is stopped; a local would be
        // destroyed at the end of the loop body with the clock running.
        RaModel* m = new RaModel;
        d.convertToModel(*m);
        if (RtGlobalStatus.newestIsError() || m->polygons.empty()) {
            state.SkipWithError("conversion failed");
            delete m;
            break;
        }
        state.PauseTiming();
        delete m;
        state.ResumeTiming();
    }
}
// The argument is the divisor and not a size, so 4 is the smallest model and 1 the full one.
BENCHMARK(BM_ConvertToModel)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ConvertFromModel(benchmark::State& state)
{
    RaModel m;
    // The source model is converted once, outside the timing, and serves all iterations.
    scaled(int(state.range(0))).convertToModel(m);
    for (auto _ : state) {
        RaModelData* d = new RaModelData;
        d->convertFromModel(m, true);
        if (RtGlobalStatus.newestIsError() || d->vertices.count != kBodies) {
            state.SkipWithError("conversion failed");
            delete d;
            break;
        }
        state.PauseTiming();
        delete d;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConvertFromModel)->Arg(4)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The names must match the registered ones, argument included. Since /1 is the full model, a
    // conversion that grows linearly gives about 2 against /2 and about 4 against /4.
    RtBenchRunWithRatios(argc, argv, {
        {"v2.00 model read / from_chars", "BM_Read", "BM_ReadFromChars"},
        {"v2.00 model write / to_chars", "BM_Write", "BM_WriteToChars"},
        {"into a model, 2n / n vertices", "BM_ConvertToModel/1", "BM_ConvertToModel/2"},
        {"into a model, 4n / n vertices", "BM_ConvertToModel/1", "BM_ConvertToModel/4"},
        {"from a model, 2n / n vertices", "BM_ConvertFromModel/1", "BM_ConvertFromModel/2"},
        {"from a model, 4n / n vertices", "BM_ConvertFromModel/1", "BM_ConvertFromModel/4"},
    });
    return 0;
}
