// The v2 build of a large body: a height-field grid of n triangles whose
// first half is one material group and second half another, built from
// model data (material groups of index lists over one vertex table) at
// 25,000, 50,000 and 100,000 triangles; then the same with the passes that
// follow a build (normals, rest copies, main material, grouping by
// material, with the render-array rebuild deferred). Both should come out
// linear.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRT_BUILD_BENCH=ON
//   cmake --build build-bench --target RagBodyBuildBench && build-bench/animgraphics/bench/RagBodyBuildBench
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyDrawContext.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagSliderGroup.h"
#include "base/RtList.h"
#include "model/RaMDGeometry.h"
#include "model/RaMDVertices.h"

namespace {

struct ModelData {
    explicit ModelData(int n)
    {
        const int columns = int(std::sqrt(n / 2.0));
        const int rows = (n / 2 + columns - 1) / columns;
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c)
                vertices.coordinates.append(RtPoint(8.0f * c / columns - 4, 6.0f * r / rows - 3,
                                                    0.3f * std::sin(0.7f * c) * std::cos(0.5f * r)));
        const char* names[2] = {"front", "back"};
        for (int g = 0; g < 2; ++g) {
            owned[g].reset(new RagMaterial);
            owned[g]->name = RtStr(names[g]);
            materials.append(owned[g].get());
            groupData[g].material = RtStr(names[g]);
            groups.append(&groupData[g]);
        }
        auto index = [columns](int r, int c) { return r * (columns + 1) + c + 1; };
        for (int r = 0; r < rows; ++r) {
            RaMDIndexList& list = groupData[r < rows / 2 ? 0 : 1].polygons;
            for (int c = 0; c < columns; ++c) {
                for (int k : {index(r, c), index(r, c + 1), index(r + 1, c + 1)})
                    list.indices.append(k);
                list.starts.append(static_cast<unsigned long>(list.indices.count));
                for (int k : {index(r, c), index(r + 1, c + 1), index(r + 1, c)})
                    list.indices.append(k);
                list.starts.append(static_cast<unsigned long>(list.indices.count));
            }
        }
    }
    ~ModelData() { groups.deleteAll(); }
    ModelData(const ModelData&) = delete;
    ModelData& operator=(const ModelData&) = delete;

    std::unique_ptr<RagBody> build() const
    {
        std::unique_ptr<RagBody> b(new RagBody);
        b->addGeometry(groups, &vertices, textureCoords, bodies, materials, sliderGroups);
        return b;
    }

    RaMDVertices vertices;
    RaMDMaterialGroup groupData[2];
    RtList<RaMDMaterialGroup*> groups;
    std::unique_ptr<RagMaterial> owned[2];
    RtDArray<RagMaterial*> materials;
    RtDArray<RaTextureCoords> textureCoords;
    RtDArray<RagBody*> bodies;
    RtDArray<RagSliderGroup*> sliderGroups;
};

void BM_BuildFromModelData(benchmark::State& state)
{
    const ModelData data(int(state.range(0)));
    int elements = 0;
    for (auto _ : state) {
        std::unique_ptr<RagBody> body = data.build();
        elements = body->elementCount;
        state.PauseTiming();
        body.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(elements);
    state.counters["triangles"] = elements;
}
BENCHMARK(BM_BuildFromModelData)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_BuildAndSettle(benchmark::State& state)
{
    const ModelData data(int(state.range(0)));
    int elements = 0;
    for (auto _ : state) {
        std::unique_ptr<RagBody> body = data.build();
        body->computeNormals();
        body->saveVertices();
        body->chooseMainMaterial();
        RagBodyRebuildBatch batch;
        batch.setDeferred(true);
        body->groupElementsByMaterial(&batch);
        elements = body->elementCount;
        state.PauseTiming();
        body.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(elements);
    state.counters["triangles"] = elements;
}
BENCHMARK(BM_BuildAndSettle)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(
    benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
