// Benchmark bodies: a height field of about n triangles over a shared vertex
// grid, x in [-4, 4] and y in [-3, 3], two triangles a cell, normals up.
#ifndef RAG_BENCH_HEIGHT_FIELD_H
#define RAG_BENCH_HEIGHT_FIELD_H

#include <cmath>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagVertex.h"

// The cells of the lower half of the rows take lowerHalf, the others
// upperHalf.
inline void RagBenchAddHeightField(RagBody* b, int n, RagMaterial* lowerHalf = nullptr,
                                   RagMaterial* upperHalf = nullptr)
{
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
                p->material = r < half ? lowerHalf : upperHalf;
                b->addElement(p);
            }
        }
    b->trimElementStorage();
}

#endif
