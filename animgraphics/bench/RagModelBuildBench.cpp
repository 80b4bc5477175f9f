// Building a model from model data with normals combined across bodies:
// 250, 500 and 1,000 bodies of a 10 x 10 vertex grid each (25,000 to
// 100,000 vertices), in a row whose neighbours share their edge column, so
// that every edge vertex meets one of another body. The pair search puts
// the vertices into boxes and never compares all pairs: the times should
// grow near-linearly.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRT_BUILD_BENCH=ON
//   cmake --build build-bench --target RagModelBuildBench && build-bench/animgraphics/bench/RagModelBuildBench
#include <benchmark/benchmark.h>

#include <string>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "base/RtStatus.h"
#include "model/RaModelData.h"

namespace {

const int Side = 10;

RaModelData rowOfBodies(int bodies)
{
    RaModelData data;
    RaMDMaterial m;
    m.name = RtStr("m");
    data.addMaterial(m);
    for (int k = 0; k < bodies; ++k) {
        const RtStr name(("b" + std::to_string(k)).c_str());
        RaMDBody b;
        b.name = name;
        b.parentName = RtStr("GLOBAL");
        b.translation[0] = float(k * (Side - 1));
        data.addBody(b);

        RaMDVertices v;
        v.name = RaMDVerticesName(name);
        for (int r = 0; r < Side; ++r)
            for (int c = 0; c < Side; ++c)
                v.coordinates.append(RtPoint(float(c), float(r), 0.1f * float((c + r) % 3)));
        data.addVertices(v);

        RaMDGeometry g;
        g.bodyName = name;
        g.verticesName = v.name;
        RaMDMaterialGroup group;
        group.material = m.name;
        for (int r = 0; r + 1 < Side; ++r)
            for (int c = 0; c + 1 < Side; ++c) {
                const int i = r * Side + c + 1;
                for (int corner : {i, i + 1, i + Side + 1, i + Side})
                    group.polygons.indices.append(corner);
                group.polygons.starts.append(static_cast<unsigned long>(group.polygons.indices.count));
            }
        g.addMaterialGroup(group);
        data.addGeometry(g);
    }
    return data;
}

void BM_BuildWithCombinedNormals(benchmark::State& state)
{
    const RaModelData data = rowOfBodies(int(state.range(0)));
    int vertices = 0;
    for (auto _ : state) {
        RagModel model;
        model.buildFromModelData(data);
        state.PauseTiming();
        vertices = 0;
        for (int i = 1; i < model.bodies.count; ++i)
            vertices += model.body(i) ? model.body(i)->vertices.count : 0;
        model.clear();
        RtGlobalStatus.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(vertices);
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_BuildWithCombinedNormals)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
