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
        const int columns = int(std::sqrt(n / 2.0));
        const int rows = (n / 2 + columns - 1) / columns;
        RtDArray<RagVertex*>& vs = b->vertices;
        vs.resizeFill((columns + 1) * (rows + 1), nullptr);
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c) {
                RagVertex* v = new RagVertex;
                v->x = 8.0f * c / columns - 4;
                v->y = 6.0f * r / rows - 3;
                v->z = 0.3f * std::sin(0.7f * c) * std::cos(0.5f * r);
                v->normal = RtPoint(0, 0, 1);
                vs[r * (columns + 1) + c] = v;
            }
        const int half = rows / 2;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                RagVertex* a = vs[r * (columns + 1) + c];
                RagVertex* bb = vs[r * (columns + 1) + c + 1];
                RagVertex* d = vs[(r + 1) * (columns + 1) + c];
                RagVertex* e = vs[(r + 1) * (columns + 1) + c + 1];
                RagVertex* const corners[2][3] = {{a, bb, e}, {a, e, d}};
                for (const auto& t : corners) {
                    RtDArray<RagVertex*> list;
                    list.resizeStorage(3);
                    for (int k = 0; k < 3; ++k)
                        list[k] = t[k];
                    RagPolygon* p = new RagPolygon;
                    p->setVertices(list);
                    p->computeNormal();
                    p->material = materials[r < half ? 0 : 1].get();
                    b->addElement(p);
                }
            }
        b->trimElementStorage();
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
