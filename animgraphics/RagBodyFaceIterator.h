// The faces of one body: its polygons one by one and the triangles of its
// triangle meshes, in element order; other element kinds are passed over.
#ifndef RAG_BODY_FACE_ITERATOR_H
#define RAG_BODY_FACE_ITERATOR_H

#include <cstdint>

#include "base/RtPoint.h"

class RagBody;
class RagVertex;

class RagBodyFaceIterator
{
public:
    explicit RagBodyFaceIterator(RagBody* body);

    // The corners of the next face and their count; null, count 0, once
    // every element was visited. The array stays valid until the next call.
    RagVertex* const* next(int& count);

private:
    RagBody* body;
    int32_t element;  // the element being walked
    int32_t vertex;   // next strip vertex of a mesh; 0 before its first triangle
    int32_t slot;     // the strip corner the next vertex replaces
    RagVertex* triangle[3];
};

// The point of the body's faces nearest to p (the first of equal
// distances), with the signed distance from the winning triangle's plane
// and, when triangle is given, that triangle's corners. Without faces:
// (0, 0, 0) and distance 0.
RtPoint RagBodyNearestSurfacePoint(RagBody* body, const RtPoint& p, float* signedDistance,
                                   RagVertex* triangle[3]);

#endif
