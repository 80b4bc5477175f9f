// The geometric rectangle hit test against one body of 100,000 triangles
// (a height field over a shared vertex grid, seen in perspective), beside a
// bare loop that projects the same triangle corners with the same matrix:
// the hit test's cost over the cost of the projections it cannot avoid.
// The argument is the rectangle's width in pixels of a 640-pixel view
// centred on the body: 5 (a click), 64 and 640 (the whole view, every
// triangle reported). Ratio = BM_HitTestRectCounted / BM_ProjectCorners;
// BM_HitTestRect adds the collection of the hits into an array as the
// scene's picking keeps them.
//
//   build/animgraphics/bench/RagSceneHitTestBench
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagScene.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/bench/RagBenchHeightField.h"

namespace {

class BenchScene : public RagScene
{
public:
    void toolkitDraw(RgGLConfig*, RagSceneOverlayCallback, void*) override {}
};

struct Setup {
    explicit Setup(int triangles)
    {
        model.createRootBody();
        model.addChildBody(model.body(0), 1);
        RagBody* b = model.body(1);
        RagBenchAddHeightField(b, triangles);
        b->computeBoundingBox();
        anim.setModel(&model);
        scene.addChild(&anim);

        // The eye at z = 10 looking down -z, near 1, far 20: the body fills
        // most of the view.
        const float n = 1, f = 20;
        float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
        float frustum[16] = {n / 0.5f, 0, 0, 0, 0, n / 0.375f, 0, 0, 0, 0, -(f + n) / (f - n), -1,
                             0, 0, -2 * f * n / (f - n), 0};
        RtMultiplyCoordSystem(matrix, RtCoordSystem(view), RtCoordSystem(frustum));
    }
    ~Setup() { scene.removeChild(&anim); }

    RagModel model;
    RagAnim anim;
    BenchScene scene;
    RtCoordSystem matrix;  // body to clip: the body has the identity placement
};

void collect(const RagScene::HitFaceData_t& hit, void* data, const RtCoordSystem&, float, const float*)
{
    static_cast<RtDArray<RagScene::HitFaceData_t>*>(data)->append(hit);
}

void count(const RagScene::HitFaceData_t&, void* data, const RtCoordSystem&, float, const float*)
{
    ++*static_cast<int*>(data);
}

// The test alone, each hit only counted.
void BM_HitTestRectCounted(benchmark::State& state)
{
    Setup s(100000);
    const float half = float(state.range(0)) / 640.0f;
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        s.scene.hitTestQuery(&s.scene, 1, false, &s.matrix, count, nullptr, -half, -half, half, half, &hits);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["faces"] = hits;
}
BENCHMARK(BM_HitTestRectCounted)->Arg(5)->Arg(64)->Arg(640)->Unit(benchmark::kMillisecond);

// The hits collected into an array, as the scene's picking does.
void BM_HitTestRect(benchmark::State& state)
{
    Setup s(100000);
    const float half = float(state.range(0)) / 640.0f;
    RtDArray<RagScene::HitFaceData_t> hits;
    for (auto _ : state) {
        hits.freeAll();
        s.scene.hitTestQuery(&s.scene, 1, false, &s.matrix, collect, nullptr, -half, -half, half, half, &hits);
        benchmark::DoNotOptimize(hits.count);
    }
    state.counters["triangles"] = s.model.body(1)->elementCount;
    state.counters["faces"] = hits.count;
}
BENCHMARK(BM_HitTestRect)->Arg(5)->Arg(64)->Arg(640)->Unit(benchmark::kMillisecond);

// Every corner of every triangle to normalised device coordinates, as the
// hit test does before it decides anything.
void BM_ProjectCorners(benchmark::State& state)
{
    Setup s(100000);
    const RagBody* b = s.model.body(1);
    const float* m = s.matrix.m;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < b->elementCount; ++i) {
            const RagPolygon* p = static_cast<const RagPolygon*>(b->elements[i]);
            for (int k = 0; k < p->vertexCount; ++k) {
                const RagVertex& v = *p->vertices[k];
                const float w = v.x * m[3] + v.y * m[7] + v.z * m[11] + m[15];
                if (!(w > 0.0f))
                    continue;
                const float r = 1.0f / w;
                sum += (v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12]) * r;
                sum += (v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13]) * r;
                sum += (v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]) * r;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["triangles"] = b->elementCount;
}
BENCHMARK(BM_ProjectCorners)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
