// Reading a v2.00 model file into a drawable model: one body carrying a
// height-field grid of n triangles in one material group, written to text
// once and read back (header, sections, build) at 25,000, 50,000 and
// 100,000 polygons; and smoothing the motion of a 20-body character over
// 2,500, 5,000 and 10,000 frames. Both should come out linear.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRT_BUILD_BENCH=ON
//   cmake --build build-bench --target RagModelLoadBench && build-bench/animgraphics/bench/RagModelLoadBench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "base/RtList.h"
#include "base/RtStatus.h"
#include "model/RaFrame.h"
#include "model/RaMDBody.h"
#include "model/RaMDGeometry.h"
#include "model/RaMDMaterial.h"
#include "model/RaMDVertices.h"
#include "model/RaMapping.h"
#include "model/RaModelData.h"
#include "model/RaMotion.h"

namespace {

// Builds a one-body model in memory and returns it as written by RaModelData, so the load
// benchmark needs no file on disk. n must be at least 2: below that columns comes out 0 and the
// row count divides by it.
std::string gridModelText(int n)
{
    RaModelData data;
    RaMDMaterial material;
    material.name = RtStr("grey");
    data.addMaterial(material);
    RaMDBody body;
    body.name = RtStr("ground");
    body.parentName = RtStr("GLOBAL");
    // The id is set explicitly because BM_LoadV2Model takes its element count from body(1).
    body.id = 1;
    body.idUnset = false;
    data.addBody(body);

    const int columns = int(std::sqrt(n / 2.0));
    // Rounds up so the grid never holds fewer cells than n / 2. For n = 25,000, columns is
    // int(111.8) = 111 and rows is 12,610 / 111 = 113, giving 12,543 cells or 25,086 triangles,
    // slightly more than asked for.
    const int rows = (n / 2 + columns - 1) / columns;
    RaMDVertices vertices;
    vertices.name = RaMDVerticesName(body.name);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            vertices.coordinates.append(RtPoint(8.0f * c / columns - 4, 6.0f * r / rows - 3,
                                                0.3f * std::sin(0.7f * c) * std::cos(0.5f * r)));
    data.addVertices(vertices);
    RaMDMaterialGroup group;
    group.material = material.name;
    // Vertex numbers in the index lists count from 1, hence the + 1. With 111 columns a row holds
    // 112 vertices, so (0, 0) is 1 and (1, 0) is 113.
    auto index = [columns](int r, int c) { return r * (columns + 1) + c + 1; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Both triangles of a cell run counter-clockwise seen from +z and share the diagonal
            // from (r, c) to (r + 1, c + 1). The first cell of a 111-column grid gives 1, 2, 114
            // and then 1, 114, 113.
            for (int k : {index(r, c), index(r, c + 1), index(r + 1, c + 1)})
                group.polygons.indices.append(k);
            // Taken after the three corners are appended, so each entry is the position just past
            // its polygon: 3, 6, 9 and so on. Appending it before the corners would shift every
            // polygon by one.
            group.polygons.starts.append(static_cast<unsigned long>(group.polygons.indices.count));
            for (int k : {index(r, c), index(r + 1, c + 1), index(r + 1, c)})
                group.polygons.indices.append(k);
            group.polygons.starts.append(static_cast<unsigned long>(group.polygons.indices.count));
        }
    RaMDGeometry geometry;
    // Geometry is tied to its body and its vertex table by name, so both strings must equal the
    // ones stored above.
    geometry.bodyName = body.name;
    geometry.verticesName = vertices.name;
    geometry.addMaterialGroup(group);
    data.addGeometry(geometry);
    std::ostringstream out;
    data.write(out);
    return out.str();
}

// The floor for the reader: the same text split into tokens and every
// number converted, with nothing built.
void BM_BareParseV2Model(benchmark::State& state)
{
    const std::string text = gridModelText(int(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.c_str();
        while (*p) {
            while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')
                ++p;
            if (!*p)
                break;
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            // When strtod converts nothing it leaves end at p. That token is a word, and it has to
            // be stepped over by hand or the loop would stay on it for good.
            if (end != p) {
                sum += v;
                p = end;
            } else {
                while (*p && *p != ' ' && *p != '\n' && *p != '\t' && *p != '\r')
                    ++p;
            }
        }
        // Keeps the sum observable, so the compiler cannot drop the conversions being timed.
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}

void BM_LoadV2Model(benchmark::State& state)
{
    const std::string text = gridModelText(int(state.range(0)));
    int elements = 0;
    for (auto _ : state) {
        // Cleared on every pass, so the error check after the loop reflects the last load and not
        // something left by an earlier benchmark.
        RtGlobalStatus.clear();
        std::istringstream in(text);
        // Both the copy of the text into the stream and the destruction of the model fall inside
        // the timed region, because these objects live for one pass.
        RagModel model;
        model.readModel(in, RtStr("."));
        elements = model.body(1) ? model.body(1)->elementCount : 0;
        benchmark::DoNotOptimize(elements);
    }
    if (RtGlobalStatus.newestIsError())
        state.SkipWithError("the model did not load");
    // The counter shows the elements really built, while the complexity fit below uses the
    // requested n; the two differ by the rounding of the grid.
    state.counters["polygons"] = elements;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadV2Model)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(
    benchmark::oN);
BENCHMARK(BM_BareParseV2Model)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(
    benchmark::oN);

// Bodies 1..20 in a chain, each turned and moved by six variables.
struct Character {
    explicit Character(int frames)
    {
        model.createRootBody();
        RagBody* parent = model.body(0);
        for (int id = 1; id <= 20; ++id) {
            // The new body becomes the next parent, which makes a chain 20 deep instead of 20
            // children of the root.
            parent = model.addChildBody(parent, id);
            RtList<int> codes, vars;
            for (int k = 1; k <= 6; ++k) {
                codes.append(k);
                // Gives each body its own block of six variables: body 1 uses 1 to 6 and body 20
                // uses 115 to 120, which is why the frames below hold 120.
                vars.append(6 * (id - 1) + k);
            }
            mapping.addBodyMap(RaUnlockedBodyMap(id, codes, vars));
            codes.deleteAll();
            vars.deleteAll();
        }
        for (int f = 1; f <= frames; ++f) {
            RaFrame frame(f, 120);
            // A slow sine at one of seven rates plus a small jitter that repeats every five
            // frames. For f = 1 and v = 8 the rate factor is 2 and the jitter is 0.03. Variables
            // whose number is a multiple of 5 get no jitter.
            for (int v = 1; v <= 120; ++v)
                frame.setSysVar(v, 0.3f * std::sin(0.01f * f * (v % 7 + 1)) + 0.01f * ((f * v) % 5));
            motion.appendFrame(frame);
        }
        motion.setNumVars(120);
        anim.setModel(&model);
        anim.setMapping(&mapping);
        anim.setMotion(&motion);
    }

    RagModel model;
    RaMapping mapping;
    RaMotion motion;
    // Declared last so that it is destroyed first, while the model, mapping and motion it was
    // pointed at still exist.
    RagAnim anim;
};

void BM_SmoothMotion(benchmark::State& state)
{
    const int frames = int(state.range(0));
    // Built once outside the loop, so generating the frames is not timed.
    Character character(frames);
    for (auto _ : state) {
        RaMotion out;
        // Frames are numbered from 1, so 1 to frames covers the whole motion.
        character.anim.smoothMotionAll(out, 1, frames, 1, nullptr, nullptr);
        benchmark::DoNotOptimize(out.frames.count);
    }
    state.SetComplexityN(frames);
}
BENCHMARK(BM_SmoothMotion)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(
    benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
