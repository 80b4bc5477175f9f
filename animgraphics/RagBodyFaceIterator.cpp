/*
 * Walks a body's faces one per call and, on top of that walk, finds the surface point nearest to a
 * given point. The iterator keeps its place between calls, so a polygon is handed out whole and a
 * strip one triangle at a time. The search passes each face's corner positions to
 * RtClosestPointOnPolygon and keeps the result with the smallest squared distance.
 */
#include "animgraphics/RagBodyFaceIterator.h"

#include <cfloat>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagVertex.h"
#include "base/RtArray.h"
#include "base/RtRay.h"

RagBodyFaceIterator::RagBodyFaceIterator(RagBody* b)
    : body(b), element(0), vertex(0), slot(0), triangle{nullptr, nullptr, nullptr}
{
}

RagVertex* const* RagBodyFaceIterator::next(int& count)
{
    count = 0;
    if (!body)
        return nullptr;
    for (; element < body->elementCount; ++element, vertex = 0) {
        Rag_BodyElement* e = body->elements[element];
        if (!e)
            continue;
        switch (e->kind) {
        case Rag_BodyElement::Polygon:
        case Rag_BodyElement::TexturedPolygon: {
            RagPolygon* poly = static_cast<RagPolygon*>(e);
            ++element;
            vertex = 0;
            // element already points past this polygon, so the recursive call goes on with the
            // following element.
            if (poly->vertexCount <= 0)
                return next(count);
            count = poly->vertexCount;
            return poly->vertices;
        }
        case Rag_BodyElement::TMesh:
        case Rag_BodyElement::TexturedTMesh: {
            RagTMesh* mesh = static_cast<RagTMesh*>(e);
            if (mesh->vertexCount < 3)
                continue;
            if (vertex == 0) {
                triangle[0] = mesh->vertices[0];
                triangle[1] = mesh->vertices[1];
                triangle[2] = mesh->vertices[2];
                slot = 0;
                vertex = 3;
                count = 3;
                return triangle;
            }
            if (vertex < mesh->vertexCount) {
                // Corner 2 is the newest vertex; the one before it moves into slot, which then
                // alternates to keep the winding. Without swaps vertices 0 to 4 give (0, 1, 2),
                // (2, 1, 3), (2, 3, 4). A swap flag on vertex 3 leaves slot at 0, and the last
                // triangle becomes (3, 1, 4).
                triangle[slot] = triangle[2];
                triangle[2] = mesh->vertices[vertex];
                if (!mesh->swapFlags[vertex])
                    slot = 1 - slot;
                ++vertex;
                count = 3;
                return triangle;
            }
            continue;
        }
        default:
            continue;
        }
    }
    return nullptr;
}

RtPoint RagBodyNearestSurfacePoint(RagBody* body, const RtPoint& p, float* signedDistance, RagVertex* triangle[3])
{
    RtPoint best;
    float bestDistance = FLT_MAX, bestSigned = 0.0f;
    bool found = false;
    RagBodyFaceIterator faces(body);
    RtDArray<RtPoint> polygon;
    int count = 0;
    for (RagVertex* const* corners = faces.next(count); corners; corners = faces.next(count)) {
        polygon.resizeStorage(count);
        for (int i = 0; i < count; ++i)
            polygon[i] = *corners[i];
        float along = 0.0f;
        int corner[3] = {0, 0, 0};
        const RtPoint q = RtClosestPointOnPolygon(polygon, p, &along, corner);
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        const float distance = dx * dx + dy * dy + dz * dz;
        // The strict test keeps the first of equal distances; found lets the first face win even
        // if its distance is not below FLT_MAX.
        if (!found || distance < bestDistance) {
            found = true;
            bestDistance = distance;
            bestSigned = along;
            best = q;
            if (triangle)
                for (int k = 0; k < 3; ++k)
                    triangle[k] = corner[k] >= 0 && corner[k] < count ? corners[corner[k]] : nullptr;
        }
    }
    if (!found && triangle)
        triangle[0] = triangle[1] = triangle[2] = nullptr;
    if (signedDistance)
        *signedDistance = found ? bestSigned : 0.0f;
    return best;
}
