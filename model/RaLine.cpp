/*
 * Copies, edits and frees a line strip's vertices, keeping vertexCount in step wherever the
 * vertices are replaced or dropped.
 */
#include "model/RaLine.h"

// The default constructor runs first, so the assignment works on initialised members; signature
// comes from there, as assignment does not copy it.
RaLine::RaLine(const RaLine& other) : RaLine()
{
    *this = other;
}

RaLine& RaLine::operator=(const RaLine& other)
{
    if (this != &other) {
        bodyId = other.bodyId;
        materialId = other.materialId;
        setVertices(other.vertices);
    }
    return *this;
}

RaLine::~RaLine()
{
    vertices.freeAll();
}

void RaLine::setVertices(const RtArray<RaVertex>& source)
{
    vertexCount = source.count;
    vertices = source;
}

void RaLine::replaceBodyId(int oldId, int newId)
{
    if (bodyId == oldId)
        bodyId = newId;
    replaceFlex2BodyIdInVertices(oldId, newId);
}

void RaLine::replaceFlex2BodyIdInVertices(int oldId, int newId)
{
    RaReplaceFlex2BodyId(vertices, oldId, newId);
}

void RaLine::reverseVertices()
{
    RaReverseVertexOrder(vertices);
}

void RaLine::clear()
{
    bodyId = 0;
    materialId = 0;
    vertices.freeAll();
    // The count follows the vertices, so that nothing walks past them.
    vertexCount = 0;
}
