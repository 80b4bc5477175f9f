// A body of n triangles over a shared height-field grid, its first half in
// one material and its second half in another: the rebuild of its lists and
// render arrays at 25,000, 50,000 and 100,000 triangles (the fitted
// complexity should come out as n log n), and the first frame of the
// 100,000-triangle body on a GL window: rebuild, one opaque pass and
// glFinish. The counter "drawGroups" is the number of render elements the
// body draws with, one glDrawElements each.
//
// Needs an X display with GLX:  scripts/with-xvfb.sh build/animgraphics/bench/RagBodyDrawBench
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyDrawContext.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagBodyRenderElement.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/bench/RagBenchHeightField.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

struct Scene {
    Scene()
    {
        for (int i = 0; i < 2; ++i) {
            materials[i].reset(new RagMaterial);
            materials[i]->lit = false;
            materials[i]->unlitColour = i == 0 ? 0x0000FF : 0x00FF00;
        }
    }

    // About n triangles: a grid of cells of two triangles each.
    std::unique_ptr<RagBody> body(int n) const
    {
        std::unique_ptr<RagBody> b(new RagBody);
        RagBenchAddHeightField(b.get(), n, materials[0].get(), materials[1].get());
        return b;
    }

    std::unique_ptr<RagMaterial> materials[2];
};

void BM_Rebuild(benchmark::State& state)
{
    Scene scene;
    std::unique_ptr<RagBody> body = scene.body(int(state.range(0)));
    for (auto _ : state) {
        body->rebuild();
        benchmark::DoNotOptimize(body->renderElementCount);
    }
    state.SetComplexityN(body->elementCount);
    state.counters["triangles"] = body->elementCount;
    state.counters["drawGroups"] = body->renderElementCount;
}
BENCHMARK(BM_Rebuild)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(
    benchmark::oNLogN);

void BM_FirstFrame(benchmark::State& state)
{
    static RgTestGlxArea* area = nullptr;
    if (!area) {
        area = new RgTestGlxArea(640, 480);
        area->beginGL();
    }
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<RagBody> body = scene.body(int(state.range(0)));
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlOrtho(-4, 4, -3, 3, -10, 10);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        state.ResumeTiming();

        body->rebuild();
        body->rebuildRenderArraysTree(nullptr);
        RagBodyDrawContext ctx;
        body->drawElements = true;
        body->draw(ctx, true);
        glFinish();

        state.PauseTiming();
        state.counters["drawGroups"] = body->renderElementCount;
        body.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrame)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
