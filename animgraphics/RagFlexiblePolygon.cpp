/*
 * Builds a polygon from a model flexible polygon and draws it smooth, flat or as an outline. build
 * passes the vertices through a shared pool, and the extents and draw methods read the pointers it
 * leaves. Vertices that the pool holds are not deleted here, so they have to live as long as the
 * polygon is used.
 */
#include "animgraphics/RagFlexiblePolygon.h"

#include <cfloat>
#include <vector>

#include "animgraphics/RagMaterial.h"
#include "base/RtRedBlackTree.h"
#include "graphics/RgGl.h"
#include "model/RaFlexiblePolygon.h"

RagFlexibleVertex::RagFlexibleVertex(const RaFlexibleVertex& vertex, const RtArray<RagSliderGroup*>& groups)
    : RagVertex(vertex, groups), flexibleIndex(vertex.mode)
{
}

RagFlexiblePolygon::RagFlexiblePolygon()
    : Rag_BodyElement(FlexiblePolygon), vertices(nullptr), vertexCount(0)
{
}

RagFlexiblePolygon::~RagFlexiblePolygon()
{
    delete[] vertices;
    for (int i = 0; i < unwelded.count; ++i)
        delete unwelded[i];
}

void RagFlexiblePolygon::build(const RaFlexiblePolygon& polygon, RtRedBlackTree& pool,
                               const RtArray<RagSliderGroup*>& groups)
{
    const int n = polygon.vertices.count;
    RagFlexibleVertex** list = n > 0 ? new RagFlexibleVertex*[n] : nullptr;
    for (int i = 0; i < n; ++i) {
        RagFlexibleVertex* fresh = new RagFlexibleVertex(polygon.vertices[i], groups);
        // stored is either fresh itself or a vertex the pool already had, which may be a plain
        // one; the cast below tells which.
        RagVertex* stored = RagWeldVertex(pool, fresh);
        if (stored == fresh) {
            list[i] = fresh;
        } else if (RagFlexibleVertex* f = dynamic_cast<RagFlexibleVertex*>(stored)) {
            list[i] = f;  // fresh was deleted by the weld
        } else {
            // A plain vertex holds the position: this polygon cannot share it.
            list[i] = new RagFlexibleVertex(polygon.vertices[i], groups);
            unwelded.append(list[i]);
        }
    }
    delete[] vertices;
    vertices = list;
    vertexCount = n;
    // RagFlexibleVertex** does not convert to RagVertex**, so the pointers are copied into an
    // array of the base type.
    std::vector<RagVertex*> plain(vertices, vertices + n);
    normal = RagPolygonNormal(plain.data(), n);
}

float RagFlexiblePolygon::extent(int axis, bool maximum) const
{
    // Starts from the opposite limit, so that ordinary coordinates replace it. With no vertices
    // the minimum stays FLT_MAX and the maximum -FLT_MAX.
    float m = maximum ? -FLT_MAX : FLT_MAX;
    for (int i = 0; i < vertexCount; ++i) {
        const RagVertex& v = *vertices[i];
        const float c = axis == 0 ? v.x : axis == 1 ? v.y : v.z;
        if (maximum ? c > m : c < m)
            m = c;
    }
    return m;
}

void RagFlexiblePolygon::draw() const
{
    RgGlBeginPolygon();
    for (int i = 0; i < vertexCount; ++i) {
        RgGlNormal3fv(&vertices[i]->normal.x);
        RgGlVertex3fv(&vertices[i]->x);
    }
    RgGlEndPolygon();
}

void RagFlexiblePolygon::drawFlat() const
{
    RgGlBeginPolygon();
    // One normal set before the vertices stays current for all of them, which gives the flat
    // shading.
    RgGlNormal3fv(&normal.x);
    for (int i = 0; i < vertexCount; ++i)
        RgGlVertex3fv(&vertices[i]->x);
    RgGlEndPolygon();
}

void RagFlexiblePolygon::drawOutline() const
{
    RagMaterial::applyColor(0xFFFFFF, 255);
    RgGlBeginLineLoop();
    for (int i = 0; i < vertexCount; ++i)
        RgGlVertex3fv(&vertices[i]->x);
    RgGlEndLineLoop();
}
